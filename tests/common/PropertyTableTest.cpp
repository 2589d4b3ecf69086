// SPDX-License-Identifier: GPL-2.0-or-later
#include "common/PropertyTable.h"
#include "common/Colour.h"
#include "common/Font.h"

#include <gtest/gtest.h>

namespace {

// A control with a few persisted properties of the kinds the programs store.
class Gauge {
public:
    int Padding() const { return m_padding; }
    void SetPadding(int value) { m_padding = value; }
    COLORREF Colour() const { return m_colour; }
    void SetColour(COLORREF value) { m_colour = value; }
    FontValue Font() const { return m_font; }
    void SetFont(const FontValue& value) { m_font = value; }
    bool Flat() const { return m_flat; }
    void SetFlat(bool value) { m_flat = value; }
    QString Caption() const { return m_caption; }
    void SetCaption(const QString& value) { m_caption = value; }
    double Ratio() const { return m_ratio; }
    void SetRatio(double value) { m_ratio = value; }

    // Public so the table's default lambda can read it. It serves as the Font default that depends
    // on the instance.
    FontValue ambient;

    // Built once on the first call, as a function-local static. The order of the add calls is the
    // order write stores entries in. add takes a fixed default, while addWithDefault takes a
    // function of the instance.
    static const PropertyTable<Gauge>& table() {
        static const PropertyTable<Gauge> t =
            PropertyTable<Gauge>()
                .add<int>("Padding", 4, &Gauge::Padding, &Gauge::SetPadding)
                .add<COLORREF>("Colour", 0x00C0E0FFu, &Gauge::Colour, &Gauge::SetColour)
                .addWithDefault<FontValue>(
                    "Font", [](const Gauge& g) { return g.ambient; }, &Gauge::Font, &Gauge::SetFont)
                .add<bool>("Flat", false, &Gauge::Flat, &Gauge::SetFlat)
                .add<QString>("Caption", QString(), &Gauge::Caption, &Gauge::SetCaption)
                .add<double>("Ratio", 1.5, &Gauge::Ratio, &Gauge::SetRatio);
        return t;
    }

private:
    // These start values differ from every table default, so a test can tell whether initialise or
    // read actually set each property.
    int m_padding = -1;
    COLORREF m_colour = 0;
    FontValue m_font{QStringLiteral("Nothing"), 1};
    bool m_flat = true;
    QString m_caption = QStringLiteral("unset");
    double m_ratio = 0;
};

} // namespace

// An all-default instance writes nothing. Changed values are stored in table order, not in the
// order they were set: Ratio, Caption, Padding were set, but Padding, Caption, Ratio are stored.
// read restores them into a fresh instance.
TEST(PropertyTable, InitialiseReadAndWriteFollowTheOneTable) {
    Gauge g;
    g.ambient = FontValue{QStringLiteral("Verdana"), 8.25};
    Gauge::table().initialise(g);
    EXPECT_EQ(g.Padding(), 4);
    EXPECT_EQ(g.Colour(), 0x00C0E0FFu);
    EXPECT_EQ(g.Font().name, "Verdana") << "a default may follow the instance";
    EXPECT_FALSE(g.Flat());
    EXPECT_EQ(g.Caption(), "");

    PropertyBag bag;
    Gauge::table().write(g, bag);
    EXPECT_TRUE(bag.isEmpty()) << "defaults are not stored";

    g.SetRatio(2.25);
    g.SetCaption(QStringLiteral("OK"));
    g.SetPadding(9);
    Gauge::table().write(g, bag);
    EXPECT_EQ(bag.names(), (QStringList{"Padding", "Caption", "Ratio"})) << "written in table order";

    Gauge h;
    h.ambient = g.ambient;
    // h's Colour starts at 0, so ending at 0x00C0E0FF shows that read assigns the default for a
    // name missing from the bag rather than leaving the field alone.
    Gauge::table().read(h, bag);
    EXPECT_EQ(h.Padding(), 9);
    EXPECT_EQ(h.Caption(), "OK");
    EXPECT_DOUBLE_EQ(h.Ratio(), 2.25);
    EXPECT_EQ(h.Colour(), 0x00C0E0FFu) << "a missing value reads as its default";

    g.SetPadding(4);
    Gauge::table().write(g, bag);
    EXPECT_FALSE(bag.contains("Padding")) << "writing the default again removes the stored value";
}

// Each case stores one unreadable value under one name, then compares every property against a
// freshly initialised instance. The damaged property and all the missing ones must come out at
// their defaults.
TEST(PropertyTable, DamagedStoredValuesReadAsTheirDefaults) {
    struct Case {
        const char* name;
        QVariant stored;
    };
    const Case cases[] = {
        {"Padding", QStringLiteral("lots")},    {"Padding", QStringLiteral("99999999999")},
        {"Colour", QStringLiteral("-5")},       {"Colour", QVariant::fromValue(FontValue{})},
        {"Font", QStringLiteral("Arial,bold")}, {"Font", 12},
        {"Flat", QStringLiteral("perhaps")},    {"Ratio", QStringLiteral("1.5.7")},
    };
    for (const Case& c : cases) {
        PropertyBag bag;
        bag.writeVariant(QString::fromLatin1(c.name), c.stored, QVariant());
        Gauge g;
        g.ambient = FontValue{QStringLiteral("Verdana"), 8.25};
        Gauge::table().read(g, bag);
        Gauge d;
        d.ambient = g.ambient;
        Gauge::table().initialise(d);
        EXPECT_EQ(g.Padding(), d.Padding()) << c.name << " " << c.stored.toString().toStdString();
        EXPECT_EQ(g.Colour(), d.Colour()) << c.name;
        EXPECT_EQ(g.Font(), d.Font()) << c.name;
        EXPECT_EQ(g.Flat(), d.Flat()) << c.name;
        EXPECT_DOUBLE_EQ(g.Ratio(), d.Ratio()) << c.name;
    }
}

// Text values are parsed: surrounding spaces are ignored, "0xFF" reads as hexadecimal, and "-1"
// reads as true. Names match without regard to case, and nameOf returns the table's spelling.
TEST(PropertyTable, NumbersStoredAsTextReadBackAndNamesIgnoreCase) {
    PropertyBag bag;
    bag.writeVariant(QStringLiteral("padding"), QStringLiteral(" 12 "), QVariant());
    bag.writeVariant(QStringLiteral("COLOUR"), QStringLiteral("0xFF"), QVariant());
    bag.writeVariant(QStringLiteral("flat"), QStringLiteral("-1"), QVariant());
    Gauge g;
    Gauge::table().read(g, bag);
    EXPECT_EQ(g.Padding(), 12);
    EXPECT_EQ(g.Colour(), 0xFFu);
    EXPECT_TRUE(g.Flat());
    EXPECT_EQ(Gauge::table().nameOf(QStringLiteral("RATIO")), "Ratio");
    EXPECT_FALSE(Gauge::table().contains(QStringLiteral("Width")));
}

// addAlwaysStored takes a fallback function instead of a fixed default, and its value is written
// even when it equals the fallback. Here the fallback returns the instance's own value, so on read
// a missing or unreadable entry leaves that value as it was.
TEST(PropertyTable, AnAlwaysStoredPropertyIsWrittenEvenAtItsFallback) {
    struct Box {
        short align = 0;
        short Align() const { return align; }
        void SetAlign(short v) { align = v; }
    };
    const PropertyTable<Box> table = PropertyTable<Box>().addAlwaysStored<short>(
        "Align", [](const Box& b) { return b.Align(); }, &Box::Align, &Box::SetAlign);
    Box b;
    PropertyBag bag;
    table.write(b, bag);
    ASSERT_TRUE(bag.contains(QStringLiteral("Align")));
    EXPECT_EQ(bag.find(QStringLiteral("Align"))->toInt(), 0);

    // Missing or damaged, it keeps what the instance had.
    Box c;
    c.align = 2;
    table.read(c, PropertyBag());
    EXPECT_EQ(c.align, 2);
    PropertyBag damaged;
    damaged.writeVariant(QStringLiteral("align"), QStringLiteral("centre"), QVariant());
    table.read(c, damaged);
    EXPECT_EQ(c.align, 2);
}
