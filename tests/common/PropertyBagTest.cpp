// SPDX-License-Identifier: GPL-2.0-or-later
#include "common/PropertyBag.h"
#include "common/Font.h"

#include <gtest/gtest.h>

// write takes the value, then the default. A value equal to its default is never stored and
// removes any entry already there. read returns the given default for a missing name.
TEST(PropertyBag, DefaultsAreNotStoredAndMissingReadsAsDefault) {
    PropertyBag bag;
    bag.write<int>("CellPadding", 5, 5);
    bag.write<QString>("ExternalViewer", "", "");
    EXPECT_TRUE(bag.isEmpty());
    EXPECT_EQ(bag.read<int>("CellPadding", 5), 5);

    bag.write<int>("HeightThumbNail", 150, 113);
    EXPECT_EQ(bag.read<int>("heightthumbnail", 113), 150) << "names compare without case";
    bag.write<int>("HeightThumbNail", 113, 113);
    EXPECT_FALSE(bag.contains("HeightThumbNail")) << "writing the default again removes the entry";
}

// names() lists entries in first-write order, spelled as written. A copied bag compares equal
// until one of the two changes.
TEST(PropertyBag, KeepsWriteOrderAndCustomTypes) {
    PropertyBag bag;
    FontValue verdana;
    verdana.name = "Verdana";
    bag.write<quint32>("BackColor", 0xFFFFFF, 0xC0C0FF);
    bag.write<FontValue>("FontFileName", verdana, FontValue{});
    bag.write<bool>("AutoVerbMenu", true, false);
    EXPECT_EQ(bag.names(), (QStringList{"BackColor", "FontFileName", "AutoVerbMenu"}));
    EXPECT_EQ(bag.read<FontValue>("FontFileName", FontValue{}).name, "Verdana");
    EXPECT_EQ(bag.read<quint32>("BackColor", 0), 0xFFFFFFu);

    PropertyBag copy = bag;
    EXPECT_TRUE(copy == bag);
    copy.write<bool>("AutoVerbMenu", false, false);
    EXPECT_FALSE(copy == bag);
}

// A stored value that can't be read as the requested type gives back the default rather than an
// error.
TEST(PropertyBag, AValueOfTheWrongTypeReadsAsDefault) {
    PropertyBag bag;
    bag.write<QString>("CellPadding", "lots", "");
    EXPECT_EQ(bag.read<FontValue>("CellPadding", FontValue{}), FontValue{});
}
