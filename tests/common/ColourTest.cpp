// SPDX-License-Identifier: GPL-2.0-or-later
#include "common/Colour.h"

#include <gtest/gtest.h>

using namespace colours;

// Colour numbers keep blue in the high byte and red in the low byte: 0xC0E0FF is red 0xFF, green
// 0xE0, blue 0xC0. rgb packs its arguments the same way.
TEST(Colour, PlainValuesAreBgr) {
    EXPECT_EQ(toQColor(0xC0E0FF), QColor(0xFF, 0xE0, 0xC0));
    EXPECT_EQ(toQColor(0xC00000), QColor(0x00, 0x00, 0xC0));
    EXPECT_EQ(fromQColor(QColor(0xFF, 0xE0, 0xC0)), 0xC0E0FFu);
    EXPECT_EQ(rgb(0xFF, 0xC0, 0xC0), 0xC0C0FFu);
}

// Numbers with the top bit set name system colours. A palette role is used where one matches;
// otherwise a fixed table applies, and numbers outside that table give black.
TEST(Colour, SystemColoursFollowThePaletteThenTheClassicTable) {
    QPalette p;
    p.setColor(QPalette::Active, QPalette::Base, QColor(1, 2, 3));
    p.setColor(QPalette::Active, QPalette::Highlight, QColor(4, 5, 6));
    p.setColor(QPalette::Active, QPalette::Button, QColor(7, 8, 9));
    EXPECT_EQ(toQColor(0x80000005, p), QColor(1, 2, 3));
    EXPECT_EQ(toQColor(0x8000000D, p), QColor(4, 5, 6));
    EXPECT_EQ(toQColor(0x8000000F, p), QColor(7, 8, 9));
    // No palette role for the desktop colour: the classic teal.
    EXPECT_EQ(toQColor(0x80000001, p), QColor(0x00, 0x80, 0x80));
    EXPECT_EQ(toQColor(0x800000FE, p), QColor(0, 0, 0)) << "unknown numbers are black, not a crash";
    EXPECT_TRUE(isSystemColour(0x80000000));
    EXPECT_FALSE(isSystemColour(0x00FFFFFF));
}
