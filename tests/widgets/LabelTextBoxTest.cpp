// SPDX-License-Identifier: GPL-2.0-or-later
#include "framella/widgets/ctlLabelTextBox.h"

#include "common/PropertyBag.h"
#include "common/PropertyTable.h"

#include <QLabel>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// A box as the page-layout editor holds it: 113 x 27, outline 1, padding 2, box 40 wide.
void setUpSmall(ctlLabelTextBox& c) {
    c.resize(113, 27);
    c.SetCellPadding(2);
    c.SetWidthTextBox(40);
}

} // namespace

TEST(LabelTextBox, LayoutWritesMovePartsAtOnceOthersWaitForTheNextLayout) {
    ctlLabelTextBox c;
    setUpSmall(c);
    const int labelHeight = c.label()->height();
    // With outline 1 and padding 2 the box is inset 3 from the edges: x = 113 - 1 - 2 - 40 = 70, y
    // = 3, height = 27 - 2 * 3 = 21. The label starts at 3 and ends one padding short of the box:
    // 70 - 3 - 2 = 65.
    EXPECT_EQ(c.textBox()->geometry(), QRect(70, 3, 40, 21));
    EXPECT_EQ(c.label()->geometry().left(), 3);
    EXPECT_EQ(c.label()->width(), 65);
    // The label is centred vertically, and its top is kept as a double, so an odd difference gives
    // a half pixel.
    EXPECT_DOUBLE_EQ(c.places().label.top(), (27 - labelHeight) / 2.0);

    // Outline width, caption and caption font change sizes the layout uses but do not lay out.
    c.SetBorderWidth(3);
    c.SetCaption(QStringLiteral("A much longer caption"));
    c.SetFontCaption(FontValue{QStringLiteral("Arial"), 14});
    EXPECT_EQ(c.textBox()->geometry(), QRect(70, 3, 40, 21));
    // A layout with outline 3 would move the label to 5; it stays at 3 because none of these
    // writes lays out.
    EXPECT_EQ(c.label()->pos(), QPoint(3, c.label()->pos().y())) << "the label keeps its place";

    // A layout write moves them, with the new outline width counted (the border itself is off).
    c.SetWidthTextBox(50);
    EXPECT_FALSE(c.Border());
    // With outline 3 now counted the inset is 3 + 2 = 5: x = 113 - 5 - 50 = 58, y = 5, height = 27
    // - 2 * 5 = 17.
    EXPECT_EQ(c.textBox()->geometry(), QRect(113 - 3 - 2 - 50, 5, 50, 17));

    c.resize(113, 60);
    // Layout 1 places the label above the box. At outline 3 and padding 2, the box starts 7 pixels
    // plus the caption's height from the top.
    c.SetLayout(1);
    const QSize caption = c.label()->sizeHint();
    EXPECT_EQ(c.label()->size(), caption) << "above the box the label is sized to its caption";
    EXPECT_EQ(c.textBox()->y(), 3 + 4 + caption.height());

    // Too small for its parts: no error, the parts that cannot be placed stay where they were.
    const QRect before = c.textBox()->geometry();
    // At 20 x 10 the parts cannot be placed, so the box keeps its earlier geometry.
    c.resize(20, 10);
    EXPECT_EQ(c.textBox()->geometry(), before);
}

// Change fires once per real text change: "1.5" gives 1, the same text again gives nothing, then
// "2", "5" and a backspace add 3, for a total of 4 and the text "1.52".
TEST(LabelTextBox, ChangeOnEveryTypedEditAndOnWritingADifferentText) {
    ctlLabelTextBox c;
    QSignalSpy change(&c, &ctlLabelTextBox::Change);
    c.SetText(QStringLiteral("1.5"));
    EXPECT_EQ(change.count(), 1);
    c.SetText(QStringLiteral("1.5"));
    EXPECT_EQ(change.count(), 1) << "the same text is no change";
    c.show();
    c.textBox()->setFocus();
    // end(false) moves the caret to the end without selecting anything, so the typed keys append
    // instead of replacing.
    c.textBox()->end(false);
    QTest::keyClicks(c.textBox(), QStringLiteral("25"));
    QTest::keyClick(c.textBox(), Qt::Key_Backspace);
    EXPECT_EQ(change.count(), 4);
    EXPECT_EQ(c.Text(), QStringLiteral("1.52"));

    // Locked: typing changes nothing, writing still does.
    c.SetLocked(true);
    QTest::keyClicks(c.textBox(), QStringLiteral("9"));
    EXPECT_EQ(c.Text(), QStringLiteral("1.52"));
    c.SetText(QStringLiteral("2"));
    // SetText("2") differs from "1.52", so Change fires even while locked, bringing the count to
    // 5.
    EXPECT_EQ(change.count(), 5);
}

TEST(LabelTextBox, ForwardedLookReachesTheParts) {
    ctlLabelTextBox c;
    c.SetText(QStringLiteral("abc"));
    // With "#" as the password character each of the three characters shows as "#"; an empty
    // password character shows the text itself.
    c.SetPasswordChar(QStringLiteral("#"));
    EXPECT_EQ(c.textBox()->displayText(), QStringLiteral("###"));
    c.SetPasswordChar(QString());
    EXPECT_EQ(c.textBox()->displayText(), QStringLiteral("abc"));

    // Codes 0, 1 and 2 map to left, right and centre; an unknown 9 falls back to left.
    const std::pair<int, Qt::Alignment> alignments[] = {
        {0, Qt::AlignLeft}, {1, Qt::AlignRight}, {2, Qt::AlignHCenter}, {9, Qt::AlignLeft}};
    for (const auto& [value, expected] : alignments) {
        c.SetAlignmentText(value);
        // Only the horizontal bits are compared, so any vertical alignment the box also carries
        // does not matter.
        EXPECT_EQ(c.textBox()->alignment() & Qt::AlignHorizontal_Mask, expected) << value;
    }
    c.SetColorText(colours::rgb(0, 128, 0));
    c.SetBackColorTextBox(colours::rgb(255, 255, 192));
    c.SetColorCaption(colours::rgb(128, 0, 0));
    EXPECT_EQ(c.textBox()->palette().color(QPalette::Text), QColor(0, 128, 0));
    EXPECT_EQ(c.textBox()->palette().color(QPalette::Base), QColor(255, 255, 192));
    EXPECT_EQ(c.label()->palette().color(QPalette::WindowText), QColor(128, 0, 0));
    c.SetBorderStyleTextBox(1);
    EXPECT_TRUE(c.textBox()->hasFrame());
    c.SetBorderStyleLabel(1);
    EXPECT_NE(c.label()->frameShape(), QFrame::NoFrame);
    // No caption was set here, so the box is named by the default caption "Label".
    EXPECT_EQ(c.textBox()->accessibleName(), QStringLiteral("Label")) << "the caption names the box";
}

TEST(LabelTextBox, BorderIsDrawnInsideTheControlOnlyWhenOn) {
    ctlLabelTextBox c;
    c.resize(120, 30);
    c.SetBackColor(colours::rgb(255, 255, 255));
    c.SetBorderColor(colours::rgb(0, 0, 255));
    c.SetBorderWidth(2);
    // With Border off, the 2-pixel outline width draws nothing: the edge pixel keeps the white
    // background.
    QImage off = c.grab().toImage();
    EXPECT_EQ(off.pixelColor(0, 15), QColor(255, 255, 255));
    c.SetBorder(true);
    QImage on = c.grab().toImage();
    // Pixels at x 0, 1 and 119 on the middle row and at the top and bottom rows are all in the
    // border colour.
    for (const QPoint p : {QPoint(0, 15), QPoint(1, 15), QPoint(119, 15), QPoint(60, 0), QPoint(60, 29)})
        EXPECT_EQ(on.pixelColor(p), QColor(0, 0, 255)) << p.x() << "," << p.y();
    EXPECT_EQ(on.pixelColor(2, 15), QColor(255, 255, 255)) << "two pixels wide, no more";

    // An outline width below 1 draws nothing and breaks nothing.
    c.SetBorderWidth(-3);
    EXPECT_EQ(c.grab().toImage().pixelColor(0, 15), QColor(255, 255, 255));
}

TEST(LabelTextBox, StoredPropertiesFollowTheirDefaultsAndOrder) {
    ctlLabelTextBox placed;
    PropertyBag fresh;
    // The control is never given InitProperties here; it is written as placed.
    placed.WriteProperties(fresh);
    // Placed new, the box has no border line (the stored default is one), and the alignment is
    // always stored.
    EXPECT_EQ(fresh.names(), (QStringList{"AlignmentText", "BorderStyleTextBox"}));
    // A box placed new has border style 0, which differs from the stored default of 1, so it is
    // written.
    EXPECT_EQ(fresh.find(QStringLiteral("BorderStyleTextBox"))->toInt(), 0);

    ctlLabelTextBox c;
    c.SetLayout(1);
    c.SetCaption(QStringLiteral("Top"));
    c.SetWidthTextBox(60);
    c.SetBorder(true);
    c.SetAlignmentText(1);
    c.SetFontText(FontValue{QStringLiteral("Arial"), 8.25, true});
    c.SetPasswordChar(QStringLiteral("*"));
    PropertyBag bag;
    c.WriteProperties(bag);
    // The order is fixed by the control: Layout, set first, is written fifth, and Caption leads.
    EXPECT_EQ(bag.names(), (QStringList{"Caption", "PasswordChar", "Border", "FontText", "Layout", "WidthTextBox",
                                        "AlignmentText", "BorderStyleTextBox"}));

    ctlLabelTextBox d;
    d.ReadProperties(bag);
    EXPECT_EQ(d.Layout(), 1);
    EXPECT_EQ(d.Caption(), QStringLiteral("Top"));
    EXPECT_EQ(d.WidthTextBox(), 60);
    EXPECT_TRUE(d.Border());
    EXPECT_EQ(d.AlignmentText(), 1);
    EXPECT_TRUE(d.FontText().bold);
    // Text and BackColor are not in the bag, so they read as their defaults.
    EXPECT_EQ(d.Text(), QStringLiteral("TextBox"));
    EXPECT_EQ(d.BackColor(), colours::systemColour(colours::kButtonFace));
    EXPECT_EQ(d.BorderStyleTextBox(), 0);

    // A single-precision width rounds half to even; a missing alignment keeps the box's own.
    PropertyBag stored;
    // 52.5 as a float rounds half to even, giving 52.
    stored.writeVariant(QStringLiteral("WidthTextBox"), QVariant::fromValue(52.5f), QVariant());
    // "wide" cannot be read as a number, so CellPadding falls back to its default of 4.
    stored.writeVariant(QStringLiteral("CellPadding"), QStringLiteral("wide"), QVariant());
    ctlLabelTextBox e;
    // AlignmentText is not in this bag, so the 2 set here survives the read.
    e.SetAlignmentText(2);
    e.ReadProperties(stored);
    EXPECT_EQ(e.WidthTextBox(), 52);
    EXPECT_EQ(e.AlignmentText(), 2);
    EXPECT_EQ(e.CellPadding(), 4) << "a damaged value reads as the default";
    // With nothing stored and no InitProperties call, the stored default of 1 applies, unlike the
    // 0 of a box placed new.
    EXPECT_EQ(e.BorderStyleTextBox(), 1) << "read, not placed new: the stored default";

    QSignalSpy changed(&e, &ctlLabelTextBox::PropertyChanged);
    e.SetCellPadding(3);
    ASSERT_EQ(changed.count(), 1);
    // PropertyChanged carries the property's name as its first argument.
    EXPECT_EQ(changed.at(0).at(0).toString(), QStringLiteral("CellPadding"));
    // The property table answers to the all-lower-case name.
    EXPECT_TRUE(ctlLabelTextBox::properties().contains(QStringLiteral("bordercolor")));
}
