// SPDX-License-Identifier: GPL-2.0-or-later
#include "framella/shell/BrowserLayout.h"
#include "framella/shell/ctlQEXHProgress.h"

#include <gtest/gtest.h>

using namespace BrowserLayout;

namespace {

using Rect = std::optional<QRect>;
// An expected rectangle of nullopt means the step could not place that part; in these cases a
// width or height came out negative.
const Rect kFailed = std::nullopt;

// The toolbar is 30 high, the status bar 20 and the splitter 5 wide, so the panes get H - 50 in
// height: for H = 452 that is 402, for H = 40 it is -10.
MainInputs mainInputs(int W, int H, int L) {
    MainInputs in;
    in.clientWidth = W;
    in.clientHeight = H;
    in.toolbarHeight = 30;
    in.statusHeight = 20;
    in.splitterLeft = L;
    in.splitterWidth = 5;
    return in;
}

} // namespace

// Each part is placed on its own, and a negative size fails only that part. Design: the browser
// starts at 192 + 5 = 197 and is 792 - 197 = 595 wide. L = 900 leaves the browser 792 - 905 < 0. L
// = -10 fails the explorer but the browser starts at -5 and is 797 wide. Zero sizes are still
// placed.
TEST(BrowserLayout, MainLayoutPlacesEachStepOnItsOwn) {
    struct Case {
        const char* name;
        MainInputs in;
        Rect splitter, explorer, browser;
    } cases[] = {
        {"design", mainInputs(792, 452, 192), QRect(192, 30, 5, 402), QRect(0, 30, 192, 402), QRect(197, 30, 595, 402)},
        {"minimised: no height left", mainInputs(792, 40, 192), kFailed, kFailed, kFailed},
        {"splitter past the right edge", mainInputs(792, 452, 900), QRect(900, 30, 5, 402), QRect(0, 30, 900, 402),
         kFailed},
        {"splitter left of the window", mainInputs(792, 452, -10), QRect(-10, 30, 5, 402), kFailed,
         QRect(-5, 30, 797, 402)},
        {"empty panes are still placed", mainInputs(5, 50, 0), QRect(0, 30, 5, 0), QRect(0, 30, 0, 0),
         QRect(5, 30, 0, 0)},
    };
    for (const Case& c : cases) {
        const MainLayout out = computeMainLayout(c.in);
        EXPECT_EQ(out.splitter, c.splitter) << c.name;
        EXPECT_EQ(out.explorer, c.explorer) << c.name;
        EXPECT_EQ(out.browser, c.browser) << c.name;
    }
}

TEST(BrowserLayout, DraggingTheVerticalSplitterMovesBothPanes) {
    MainInputs in = mainInputs(792, 452, 192);
    const MainLayout before = computeMainLayout(in);
    // The pointer pressed on the bar's middle pixel (2) and moved 50 px to the right.
    in.splitterLeft = draggedSplitterPosition(in.splitterLeft, 2 + 50);
    // The new left is the old one plus the pointer's x minus the bar's middle pixel: 192 + 52 - 2
    // = 242, and below 3 - 40 - 2 = -39.
    EXPECT_EQ(in.splitterLeft, 242);
    const MainLayout after = computeMainLayout(in);
    EXPECT_EQ(after.explorer->width(), before.explorer->width() + 50);
    EXPECT_EQ(after.browser->width(), before.browser->width() - 50);
    EXPECT_EQ(after.browser->left(), before.browser->left() + 50);
    // No bounds: dragging far to the left gives a negative position.
    EXPECT_EQ(draggedSplitterPosition(3, -40), -39);
}

TEST(BrowserLayout, OnlyTheLeftButtonAloneDrags) {
    EXPECT_TRUE(isSplitterDrag(Qt::LeftButton));
    EXPECT_FALSE(isSplitterDrag(Qt::NoButton));
    EXPECT_FALSE(isSplitterDrag(Qt::RightButton));
    EXPECT_FALSE(isSplitterDrag(Qt::LeftButton | Qt::RightButton));
}

// The fifth input, 150, is the tree height kept from the last step that succeeded. At -20 the
// tree's height is negative, so the preview starts at -20 + 5 and takes 402 - 150 - 5. At 450 the
// preview's 402 - 455 is negative and fails.
TEST(BrowserLayout, FolderPaneKeepsTheTreeHeightOfAFailedStep) {
    FolderPaneInputs in{192, 402, 200, 5, 150};
    FolderPaneLayout out = computeFolderPaneLayout(in);
    EXPECT_EQ(out.splitter, QRect(0, 200, 192, 5));
    EXPECT_EQ(out.tree, QRect(0, 0, 192, 200));
    EXPECT_EQ(out.miniPreview, QRect(0, 205, 192, 197));

    // Splitter dragged above the pane: the tree keeps its last height and the preview sizes by it.
    in.splitterTop = -20;
    out = computeFolderPaneLayout(in);
    EXPECT_EQ(out.splitter, QRect(0, -20, 192, 5));
    EXPECT_EQ(out.tree, kFailed);
    EXPECT_EQ(out.miniPreview, QRect(0, -15, 192, 402 - 150 - 5));

    // Splitter dragged below the pane: no room for the preview.
    in.splitterTop = 450;
    out = computeFolderPaneLayout(in);
    EXPECT_EQ(out.tree, QRect(0, 0, 192, 450));
    EXPECT_EQ(out.miniPreview, kFailed);
}

// Inputs are pane width, pane height, bar height and the bar's present width. The status offset is
// the pane width less 100 (595 gives 495), and the list fills the rest below the bar: 402 - 25 =
// 377.
TEST(BrowserLayout, BrowserPanePutsTheStatusTextAHundredPixelsBeforeTheEnd) {
    BrowserPaneLayout out = computeBrowserPaneLayout({595, 402, 25, 300});
    EXPECT_EQ(out.progress, QRect(0, 0, 595, 25));
    EXPECT_EQ(out.statusOffsetX, 495);
    EXPECT_EQ(out.thumbnailList, QRect(0, 25, 595, 377));

    // Width -3 fails the bar and height 10 - 25 fails the list, so the offset comes from the bar's
    // own width: 300 - 100 = 200.
    out = computeBrowserPaneLayout({-3, 10, 25, 300});
    EXPECT_EQ(out.progress, kFailed);
    EXPECT_EQ(out.statusOffsetX, 200) << "from the bar's unchanged width";
    EXPECT_EQ(out.thumbnailList, kFailed);
}

// The fraction is formed first and then scaled and floored, so 29/100 comes to just under 29 and
// shows 28, as 29/50 gives 57 and 57/100 gives 56; a total of zero or below gives 0.
TEST(BrowserLayout, ProgressPercentDividesFirstAndRoundsDown) {
    struct Case {
        int loaded, total, percent;
    } cases[] = {{1, 3, 33}, {2, 3, 66}, {3, 3, 100}, {29, 100, 28}, {29, 50, 57},
                 {0, 7, 0},  {1, 0, 0},  {5, -1, 0},  {57, 100, 56}};
    for (const Case& c : cases)
        EXPECT_EQ(progressPercent(c.loaded, c.total), c.percent) << c.loaded << " of " << c.total;
    EXPECT_EQ(progressStatusText(29, 100), "28 %");
}

TEST(BrowserLayout, Texts) {
    EXPECT_EQ(initialCaption(), "Zarvo Framella 11");
    // A trailing slash is dropped from the caption, but the root stays "/".
    EXPECT_EQ(folderCaption("/home/ann/pictures/"), "/home/ann/pictures - Zarvo Framella 11 Professional");
    EXPECT_EQ(folderCaption("/home/ann/pictures"), "/home/ann/pictures - Zarvo Framella 11 Professional");
    EXPECT_EQ(folderCaption("/"), "/ - Zarvo Framella 11 Professional");
    EXPECT_EQ(searchingTitle("/srv/photos"), "Searching in /srv/photos");
    EXPECT_EQ(totalTitle(3), "Total of 3 image(s) found.");
}

// A 304 × 25 control gets a slot inset 2 px at the sides and 4 px at top and bottom, (2, 4, 300,
// 17). The fill sits 1 px inside the slot, so a full fill is 298 wide. 50/100 gives 149, and 1/3
// gives 298/3 floored to 99. Values past the range clamp to 298 or 0, and a zero maximum gives 0.
TEST(ProgressLayout, FillFollowsValueOverMaximum) {
    ProgressInputs in;
    in.width = 304;
    in.height = 25;
    in.statusOffsetX = 204;
    struct Case {
        double value, max;
        int fillWidth;
    } cases[] = {{50, 100, 149}, {100, 100, 298}, {0, 100, 0}, {150, 100, 298}, {-5, 100, 0}, {3, 0, 0}, {1, 3, 99}};
    for (const Case& c : cases) {
        in.value = c.value;
        in.max = c.max;
        const ProgressLayout out = computeProgressLayout(in);
        EXPECT_EQ(out.slot, QRect(2, 4, 300, 17));
        EXPECT_EQ(out.fill.width(), c.fillWidth) << c.value << "/" << c.max;
        if (c.fillWidth > 0) {
            EXPECT_EQ(out.fill.topLeft(), QPoint(3, 5));
        }
    }
}

TEST(ProgressLayout, TextsHonourTheirOffsets) {
    ProgressInputs in;
    in.width = 595;
    in.height = 25;
    in.statusOffsetX = 495;
    in.titleOffsetY = 3;
    in.statusOffsetY = 4;
    const ProgressLayout out = computeProgressLayout(in);
    EXPECT_EQ(out.status.topLeft(), QPoint(495, 4));
    EXPECT_EQ(out.title.top(), 3);
    EXPECT_LT(out.title.right(), 495) << "the title stops before the status text";
    // The status text ends 3 px before the control's right edge: 595 - 3 = 592.
    EXPECT_EQ(out.status.right(), 592);

    in.width = 50; // narrower than the status offset: nothing of negative size
    const ProgressLayout narrow = computeProgressLayout(in);
    EXPECT_GE(narrow.title.width(), 0);
    EXPECT_GE(narrow.status.width(), 0);
}
