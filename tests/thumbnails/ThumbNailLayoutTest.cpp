// SPDX-License-Identifier: GPL-2.0-or-later
#include "framella/thumbnails/ThumbNailLayout.h"

#include <gtest/gtest.h>

#include <climits>

using namespace thumbnails;

namespace {

// Builds the browser's 105 x 113 cell with the chosen parts shown; the default padding of 4 is
// where every picture rectangle below starts.
CellLayoutInputs cell(bool nameBox, bool checkBox, int padding = 4) {
    CellLayoutInputs in;
    in.width = 105;
    in.height = 113;
    in.padding = padding;
    in.fileNameBox = nameBox;
    in.checkBox = checkBox;
    return in;
}

// Cell width, cell height and spacing: each column takes 105 + 5 = 110 pixels across and each row
// 113 + 5 = 118 down.
const GridMetrics kBrowserGrid{105, 113, 5};

} // namespace

TEST(CellLayoutTest, EveryCombinationOfNameBoxAndCheckBox) {
    // The start layout holds values no case would compute, so each case shows which parts are
    // replaced and which are carried over: a hidden name box keeps (2, 2, 2, 2) and a hidden check
    // box keeps (7, 7), while the picture is always recomputed.
    const CellLayout start{QRect(1, 1, 1, 1), QPointF(7, 7), QRect(2, 2, 2, 2), QRect()};
    struct Case {
        bool nameBox;
        bool checkBox;
        QRect picture;
        QPointF checkBoxAt;
        QRect nameBoxAt;
    };
    // With either box shown the picture gives up a bottom row: 4 + 82 + 4 puts the row at y 90,
    // and its 19 pixels plus 4 of padding end at 113. With both shown the name box starts 17
    // pixels further right, at 21, and still ends at 101.
    const Case cases[] = {
        {false, false, QRect(4, 4, 97, 105), QPointF(7, 7), QRect(2, 2, 2, 2)},
        {true, false, QRect(4, 4, 97, 82), QPointF(7, 7), QRect(4, 90, 97, 19)},
        // Alone, the check box is centred in the bottom row both ways.
        {false, true, QRect(4, 4, 97, 82), QPointF(46, 93), QRect(2, 2, 2, 2)},
        {true, true, QRect(4, 4, 97, 82), QPointF(4, 93), QRect(21, 90, 80, 19)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "name box " << c.nameBox << ", check box " << c.checkBox);
        const CellLayout layout = computeCellLayout(cell(c.nameBox, c.checkBox), start);
        EXPECT_EQ(layout.picture, c.picture);
        EXPECT_EQ(layout.checkBox, c.checkBoxAt);
        EXPECT_EQ(layout.nameBox, c.nameBoxAt);
        // The focus frame covers the whole cell whichever parts are shown.
        EXPECT_EQ(layout.focusFrame, QRect(0, 0, 105, 113));
    }
}

TEST(CellLayoutTest, HalfPixelsStayAndNoPaddingFillsTheCell) {
    CellLayoutInputs in = cell(false, true);
    in.width = 104;
    // A width of 104 puts the lone check box at 45.5 where 105 gave 46: the centre keeps its half
    // pixel instead of being rounded.
    EXPECT_EQ(computeCellLayout(in, {}).checkBox, QPointF(45.5, 93));
    EXPECT_EQ(computeCellLayout(cell(false, false, 0), {}).picture, QRect(0, 0, 105, 113));
}

TEST(CellLayoutTest, CellTooSmallForItsPaddingGetsEmptyParts) {
    CellLayoutInputs in = cell(true, true, 40);
    in.width = 30;
    in.height = 20;
    const CellLayout layout = computeCellLayout(in, {});
    // Padding of 40 on each side is more than both 30 and 20, so the parts shrink to nothing
    // rather than getting negative sizes, while the focus frame still covers the cell.
    EXPECT_EQ(layout.picture.size(), QSize(0, 0));
    EXPECT_EQ(layout.nameBox.width(), 0);
    EXPECT_EQ(layout.focusFrame, QRect(0, 0, 30, 20));
}

TEST(CellLayoutTest, PartsAboveTheSurface) {
    const CellLayout layout = computeCellLayout(cell(true, true), {});
    const QSize size(105, 113);
    EXPECT_EQ(cellPartAt(layout, size, true, true, QPoint(50, 40)), CellPart::Picture);
    EXPECT_EQ(cellPartAt(layout, size, true, true, QPoint(8, 98)), CellPart::CheckBox);
    EXPECT_EQ(cellPartAt(layout, size, true, true, QPoint(60, 98)), CellPart::NameBox);
    EXPECT_EQ(cellPartAt(layout, size, true, true, QPoint(1, 1)), CellPart::Surface);
    // x 105 is one past the last pixel column of a 105-wide cell, so it is outside.
    EXPECT_EQ(cellPartAt(layout, size, true, true, QPoint(105, 10)), CellPart::Outside);
    // Hidden parts are not hit; the place shows the cell's surface.
    EXPECT_EQ(cellPartAt(layout, size, false, false, QPoint(60, 98)), CellPart::Surface);
}

TEST(GridTest, BrowserCellsInA400PixelViewport) {
    // The counts match (viewport width − 5) / 110 rounded down: 395 / 110 gives 3 here, 415 / 110
    // gives 3 at 420 and 440 / 110 gives 4 at 445.
    EXPECT_EQ(columnCount(400, kBrowserGrid), 3);
    EXPECT_EQ(rowCount(7, 3), 3);
    EXPECT_EQ(rowCount(6, 3), 2);
    EXPECT_EQ(rowCount(0, 3), 0);
    // Cell indexes start at 1: cell 7 is in row (7 − 1) / 3 = 2, column 0, so y = 5 + 2 × 118 =
    // 241; cell 3 is in column 2, so x = 5 + 2 × 110 = 225.
    EXPECT_EQ(cellPosition(7, 3, kBrowserGrid), QPoint(5, 241));
    EXPECT_EQ(cellPosition(3, 3, kBrowserGrid), QPoint(225, 5));
    // Three columns give 5 + 3 × 110 = 335 and three rows 5 + 3 × 118 = 359, spacing included on
    // both sides.
    EXPECT_EQ(surfaceSize(3, 3, kBrowserGrid), QSize(335, 359));
    EXPECT_EQ(scrollMaximum(359, 300), 59);
    // A surface lower than the viewport gives a negative maximum, not zero.
    EXPECT_EQ(scrollMaximum(359, 400), -41);
    EXPECT_EQ(columnCount(420, kBrowserGrid), 3);
    EXPECT_EQ(columnCount(445, kBrowserGrid), 4);
}

TEST(GridTest, ViewportNarrowerThanOneCellGivesOneColumn) {
    EXPECT_EQ(columnCount(50, kBrowserGrid), 1);
    EXPECT_EQ(columnCount(0, kBrowserGrid), 1);
    EXPECT_EQ(columnCount(-30, kBrowserGrid), 1);
    // Zero-sized metrics must not divide by zero; they also give one column.
    EXPECT_EQ(columnCount(400, GridMetrics{0, 0, 0}), 1);
    EXPECT_EQ(rowCount(7, 1), 7);
}

TEST(GridTest, LargeFoldersDoNotOverflow) {
    // 100,000 cells in three columns reach far beyond 16 bits.
    const int rows = rowCount(100000, 3);
    EXPECT_EQ(rows, 33334);
    const QSize surface = surfaceSize(3, rows, kBrowserGrid);
    EXPECT_EQ(surface.height(), 118 * 33334 + 5);
    EXPECT_EQ(scrollMaximum(surface.height(), 300), 118 * 33334 + 5 - 300);
    EXPECT_EQ(cellPosition(100000, 3, kBrowserGrid).y(), 5 + 118 * 33333);
    // Beyond the int range the values saturate rather than wrap.
    EXPECT_EQ(surfaceSize(1, INT_MAX, kBrowserGrid).height(), INT_MAX);
    EXPECT_EQ(rowCount(INT_MAX, 1), INT_MAX);
    // INT_MIN − INT_MAX would wrap around; the result is held at INT_MIN instead.
    EXPECT_EQ(scrollMaximum(INT_MIN, INT_MAX), INT_MIN);
}

TEST(GridTest, ArrowKeysMoveThroughTheGrid) {
    struct Case {
        int current;
        GridMove move;
        int expected;
    };
    // Seven cells in three columns. Current 0 means no cell is current yet, so Right and End start
    // from it. A move that would leave the grid, such as Down from 5 to a cell 8, keeps the
    // current index.
    const Case cases[] = {
        {0, GridMove::Right, 1}, {0, GridMove::End, 7},  {1, GridMove::Left, 1}, {1, GridMove::Right, 2},
        {7, GridMove::Right, 7}, {2, GridMove::Down, 5}, {5, GridMove::Down, 5}, {5, GridMove::Up, 2},
        {2, GridMove::Up, 2},    {4, GridMove::Home, 1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(movedIndex(c.current, c.move, 3, 7), c.expected) << c.current << " " << int(c.move);
    // With no cells the index stays 0.
    EXPECT_EQ(movedIndex(0, GridMove::Down, 3, 0), 0);
}
