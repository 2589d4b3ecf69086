// SPDX-License-Identifier: GPL-2.0-or-later
#include "framella/widgets/FieldLayout.h"
#include "framella/widgets/WindowFrameLayout.h"

#include <gtest/gtest.h>

using namespace fields;

namespace {

// Tests the pure layout functions behind the labelled text box, the file browser field and the
// window frame, so no widgets are needed. Each function takes an inputs struct, plus the current
// places where a part may keep its rectangle, and returns new rectangles. When a part's computed
// size would be negative, it keeps its previous rectangle while the other parts are still placed.
// toWidgetRect turns the fractional rectangles into QRects, and computeWindowFrameLayout must
// never give a negative width or height. expectRect compares each edge with EXPECT_DOUBLE_EQ and
// tags failures with the case name.
void expectRect(const QRectF& actual, const QRectF& expected, const char* what) {
    EXPECT_DOUBLE_EQ(actual.left(), expected.left()) << what;
    EXPECT_DOUBLE_EQ(actual.top(), expected.top()) << what;
    EXPECT_DOUBLE_EQ(actual.width(), expected.width()) << what;
    EXPECT_DOUBLE_EQ(actual.height(), expected.height()) << what;
}

} // namespace

// In "beside", the label starts at outline 1 + padding 2 = 3. Its width is 113 − 2 × 1 − 3 × 2 −
// 40 = 65, and it sits at y (27 − 14) / 2 = 6.5. The box sits at 113 − 1 − 2 − 40 = 70, with
// height 27 − 2 × 3 = 21. In "above", the label is at x (73 − 52) / 2 = 10.5 and the box at x (73
// − 60) / 2 = 6.5. The box's y is 3 + 14 + 2 = 19, and its height is 43 − 19 − 3 = 21.
TEST(LabelTextBoxLayout, BothLayoutsPlaceThePartsToTheHalfPixel) {
    struct Case {
        const char* name;
        LabelTextBoxInputs in;
        QRectF labelBefore;
        QRectF label, box;
    };
    const Case cases[] = {
        // Label beside the box: it fills the room on the left and is centred vertically.
        {"beside", {{113, 27}, 1, 2, 40, {30, 14}, 0}, {0, 0, 30, 14}, {3, 6.5, 65, 14}, {70, 3, 40, 21}},
        // Label above: both centred horizontally, the label at its caption size.
        {"above", {{73, 43}, 1, 2, 60, {52, 14}, 1}, {0, 0, 80, 14}, {10.5, 3, 52, 14}, {6.5, 19, 60, 21}},
        {"any other value is above", {{73, 43}, 1, 2, 60, {52, 14}, -7}, {}, {10.5, 3, 52, 14}, {6.5, 19, 60, 21}},
        // A wider outline and no padding move everything by the outline alone.
        {"outline counts", {{100, 20}, 3, 0, 50, {20, 10}, 0}, {0, 0, 20, 10}, {3, 5, 44, 10}, {47, 3, 50, 14}},
    };
    // labelBefore seeds the current places. When every step fits it plays no part, and the border
    // always covers the whole control.
    for (const Case& c : cases) {
        LabelTextBoxPlaces current;
        current.label = c.labelBefore;
        const LabelTextBoxPlaces out = computeLabelTextBoxLayout(c.in, current);
        expectRect(out.label, c.label, c.name);
        expectRect(out.box, c.box, c.name);
        expectRect(out.border, QRectF(QPointF(0, 0), c.in.control), c.name);
    }
}

TEST(LabelTextBoxLayout, StepsThatDoNotFitAreSkippedAndTheRestStillRun) {
    LabelTextBoxPlaces current;
    current.label = QRectF(5, 5, 30, 14);
    current.box = QRectF(40, 2, 60, 20);
    // Too narrow for the box: the label's width would be negative, so it keeps its place; the box
    // still moves, measured from the label's old width.
    const LabelTextBoxPlaces narrow = computeLabelTextBoxLayout({{40, 27}, 1, 2, 40, {30, 14}, 0}, current);
    expectRect(narrow.label, current.label, "label kept");
    expectRect(narrow.box, QRectF(35, 3, 40, 21), "box placed");
    expectRect(narrow.border, QRectF(0, 0, 40, 27), "border placed");

    // Too low: the box's height would be negative; it keeps its place, the label moves.
    const LabelTextBoxPlaces low = computeLabelTextBoxLayout({{80, 8}, 1, 4, 40, {30, 14}, 0}, current);
    expectRect(low.box, current.box, "box kept");
    EXPECT_DOUBLE_EQ(low.label.width(), 80 - 2 - 12 - 40);

    // In the above layout, the label is at x (80 − 30) / 2 = 25, y 1 + 4 = 5. The box would start
    // at y 5 + 14 + 4 = 23 in a 20-high control, so it is kept.
    const LabelTextBoxPlaces above = computeLabelTextBoxLayout({{80, 20}, 1, 4, 40, {30, 14}, 1}, current);
    expectRect(above.box, current.box, "box kept above");
    expectRect(above.label, QRectF(25, 5, 30, 14), "label placed above");

    // A negative control size fails every step and changes nothing.
    const LabelTextBoxPlaces none = computeLabelTextBoxLayout({{-5, -5}, 1, 2, 40, {30, 14}, 0}, current);
    expectRect(none.box, current.box, "nothing placed");
}

// The label is centred at y (21 − 14) / 2 = 3.5. The box starts at 83 + 5 = 88. The button sits at
// 417 − 25 = 392, so the box is 392 − 88 = 304 wide and meets the button.
TEST(FileBrowserLayout, TheBoxStartsFivePixelsRightOfTheLabelAndReachesTheButton) {
    FileBrowserPlaces current;
    const FileBrowserPlaces out = computeFileBrowserLayout({{417, 21}, {83, 14}, 25}, current);
    expectRect(out.label, QRectF(0, 3.5, 83, 14), "label");
    expectRect(out.box, QRectF(88, 0, 304, 21), "box");
    expectRect(out.button, QRectF(392, 0, 25, 21), "button");
    EXPECT_DOUBLE_EQ(out.box.right(), out.button.left());

    // Narrower than label and button: the box keeps its place, the button and label still move.
    const FileBrowserPlaces narrow = computeFileBrowserLayout({{100, 21}, {83, 14}, 25}, out);
    expectRect(narrow.box, out.box, "box kept");
    expectRect(narrow.button, QRectF(75, 0, 25, 21), "button placed");
    expectRect(narrow.label, QRectF(0, 3.5, 83, 14), "label centred on the kept box");
}

// Halves go to the even neighbour: 6.5 to 6, 10.5 to 10, 7.5 to 8. A negative width becomes 0.
TEST(FieldLayout, WidgetRectanglesRoundEachEdgeHalfToEven) {
    EXPECT_EQ(toWidgetRect({3, 6.5, 65, 14}), QRect(3, 6, 65, 14));
    EXPECT_EQ(toWidgetRect({10.5, 3, 52, 14}), QRect(10, 3, 52, 14));
    EXPECT_EQ(toWidgetRect({7.5, 0, 10, 3}), QRect(8, 0, 10, 3));
    EXPECT_EQ(toWidgetRect({0, 0, -4, 3}), QRect(0, 0, 0, 3));
}

// For each mix of allowed boxes, the close box sits at the right within the bar. Maximize and
// minimize follow leftwards without overlap, and the caption ends before the leftmost box and
// before the pictureRight width. The 4-pixel borders run under the 22-pixel bar: 167 − 22 = 145
// high, the right border at 449 − 4 = 445, and the bottom at 167 − 4 = 163.
TEST(WindowFrameLayout, BoxesOnlyWhereAllowedAndTheCaptionStopsBeforeThem) {
    struct Case {
        const char* name;
        bool maximize, minimize;
        int pictureRight;
    };
    const Case cases[] = {{"settings", false, false, 46}, {"properties", false, true, 102}, {"all", true, true, 0}};
    for (const Case& c : cases) {
        frame::WindowFrameInputs in;
        in.window = QSize(449, 167);
        in.pictureRightWidth = c.pictureRight;
        in.maximizeBox = c.maximize;
        in.minimizeBox = c.minimize;
        const frame::WindowFramePlaces p = frame::computeWindowFrameLayout(in);
        EXPECT_EQ(p.bar, QRect(0, 0, 449, 22)) << c.name;
        EXPECT_FALSE(p.closeBox.isEmpty()) << c.name;
        EXPECT_LE(p.closeBox.right(), 448) << c.name;
        EXPECT_EQ(p.maximizeBox.isEmpty(), !c.maximize) << c.name;
        EXPECT_EQ(p.minimizeBox.isEmpty(), !c.minimize) << c.name;
        int leftmostBox = p.closeBox.left();
        for (const QRect& box : {p.maximizeBox, p.minimizeBox}) {
            if (!box.isEmpty()) {
                EXPECT_LT(box.right(), leftmostBox) << c.name << ": boxes do not overlap";
                leftmostBox = box.left();
            }
        }
        EXPECT_LT(p.caption.right(), leftmostBox) << c.name;
        EXPECT_LE(p.caption.right(), 449 - c.pictureRight) << c.name;
        EXPECT_EQ(p.leftBorder, QRect(0, 22, 4, 145)) << c.name;
        EXPECT_EQ(p.rightBorder, QRect(445, 22, 4, 145)) << c.name;
        EXPECT_EQ(p.bottomBorder, QRect(0, 163, 449, 4)) << c.name;
    }
}

TEST(WindowFrameLayout, ZeroAndNegativeSizesGiveEmptyPartsNeverNegativeOnes) {
    // The inputs mix zero and negative window sizes with negative or oversized values in the other
    // fields.
    const frame::WindowFrameInputs inputs[] = {
        {QSize(0, 0), 22, 4, 4, 4, 46, true, true},
        {QSize(-10, -3), 22, 4, 4, 4, 0, true, true},
        {QSize(30, 10), 22, -4, -9, -1, 5000, true, true},
        {QSize(449, 167), -5, 400, 400, 400, -20, false, false},
    };
    for (const auto& in : inputs) {
        const frame::WindowFramePlaces p = frame::computeWindowFrameLayout(in);
        for (const QRect& r : {p.bar, p.caption, p.closeBox, p.maximizeBox, p.minimizeBox, p.leftBorder, p.rightBorder,
                               p.bottomBorder}) {
            EXPECT_GE(r.width(), 0);
            EXPECT_GE(r.height(), 0);
        }
        // The bar never reaches below the window, with a negative height counting as 0.
        EXPECT_LE(p.bar.height(), std::max(0, in.window.height()));
    }
}
