// SPDX-License-Identifier: GPL-2.0-or-later
#include "common/AppError.h"
#include "tagloupe/cPaneSplitter.h"
#include "tests/support/FakeScreenService.h"

#include <QApplication>
#include <QImage>
#include <QPointer>
#include <QTest>
#include <QWidget>

#include <memory>

#include <gtest/gtest.h>

namespace {

/// A 400 x 300 container with two panes, bound side by side as the viewer binds its panes.
class PaneSplitterTest : public ::testing::Test {
protected:
    // The panes are created as children of the container, so the container deletes them when it
    // goes. Every test therefore starts with a 400 x 300 container and two unplaced panes.
    void SetUp() override {
        container.resize(400, 300);
        first = new QWidget(&container);
        second = new QWidget(&container);
    }

    // Orientation and drag mode are set before Bind, so the layout that Bind makes and the tests
    // then check already uses them.
    void bindSideBySide(bool fullDrag) {
        splitter.SetOrientation(cPaneSplitter::kSideBySide);
        splitter.SetFullDrag(fullDrag);
        splitter.Bind(first, second);
    }

    // Moves the cursor to `x` in container pixels, as the screen reports it.
    void cursorAt(int x, int y = 50) { screen.setCursorPos(container.mapToGlobal(QPoint(x, y))); }

    // Members are built in declaration order and destroyed in reverse. The screen is built before
    // the splitter that is constructed from it and outlives it, and the container, with its panes,
    // outlives the splitter too.
    dialogs::FakeScreenService screen;
    QWidget container;
    QWidget* first = nullptr;
    QWidget* second = nullptr;
    cPaneSplitter splitter{screen, QStringLiteral("tagloupe")};
};

// With the position at 128 and a 4-pixel divider, the first pane covers columns 0 to 127, the
// divider covers 128 to 131 and the second pane starts at 132 with 400 - 132 = 268 columns.
// Stacking keeps the same 128 along the height, which leaves 300 - 132 = 168 rows for the second
// pane.
TEST_F(PaneSplitterTest, BindLaysThePanesOutAroundTheDivider) {
    bindSideBySide(true);
    EXPECT_EQ(splitter.Container(), &container);
    EXPECT_EQ(first->geometry(), QRect(0, 0, 128, 300));
    EXPECT_EQ(second->geometry(), QRect(132, 0, 268, 300));

    splitter.SetOrientation(cPaneSplitter::kStacked);
    EXPECT_EQ(first->geometry(), QRect(0, 0, 400, 128));
    EXPECT_EQ(second->geometry(), QRect(0, 132, 400, 168));
    EXPECT_EQ(splitter.cursorShape(), Qt::SizeVerCursor);
}

// Each row sets all four limits and then a position. For {0, 300, 100, -1, 150}, pane 1's maximum
// first gives 100, and pane 2's minimum then gives 400 - 300 - 4 = 96, which is the value kept.
TEST_F(PaneSplitterTest, ClampingAppliesTheLimitsInOrderLaterOnesWinning) {
    bindSideBySide(true);
    struct Case {
        int min1, min2, max1, max2, position, expected;
    };
    // Extent 400, divider 4.
    const Case cases[] = {
        {8, 8, -1, -1, 0, 8},        // pane 1 minimum
        {8, 8, -1, -1, 399, 388},    // pane 2 minimum: 400 - 8 - 4
        {0, 0, 100, -1, 300, 100},   // pane 1 maximum
        {0, 0, -1, 100, 10, 296},    // pane 2 maximum: 400 - 100 - 4
        {0, 0, 150, 100, 10, 150},   // pane 1 maximum wins over pane 2 maximum
        {0, 300, 100, -1, 150, 96},  // pane 2 minimum wins over pane 1 maximum
        {0, 300, -1, 50, 150, 96},   // ... and over pane 2 maximum
        {200, 300, 100, 50, 5, 200}, // pane 1 minimum wins over everything
    };
    for (const Case& c : cases) {
        splitter.SetMinimumSize(1, c.min1);
        splitter.SetMinimumSize(2, c.min2);
        splitter.SetMaximumSize(1, c.max1);
        splitter.SetMaximumSize(2, c.max2);
        // The position is first moved to a value other than the one about to be set. The next
        // SetPosition therefore always changes the position instead of repeating the current one.
        splitter.SetPosition(c.position == splitter.Position() ? c.position + 1 : c.position);
        splitter.SetPosition(c.position);
        EXPECT_EQ(splitter.Position(), c.expected) << c.min1 << " " << c.min2 << " " << c.max1 << " " << c.max2;
    }
}

// Pane 1 has no minimum set here, yet the drag stops it at 8 columns, and pane 2 stops at 8 as
// well.
TEST_F(PaneSplitterTest, FullDragMovesThePanesLiveAndStopsAtTheMinimums) {
    bindSideBySide(true);
    cursorAt(130);
    // The press at 130 lands inside the divider's columns 128 to 131. The confinement checked next
    // is the container's own rectangle in screen coordinates.
    splitter.MouseDown(1, 0, 130, 50);
    EXPECT_TRUE(splitter.isDragging());
    EXPECT_EQ(screen.confinement(), QRect(container.mapToGlobal(QPoint(0, 0)), QSize(400, 300)));

    cursorAt(180);
    // The press was 2 pixels into the divider, and that offset is kept. Moving to 180 puts the
    // divider at 178, and the second pane starts at 182 with 400 - 182 = 218 columns.
    splitter.MouseMove(1, 0, 180, 50);
    EXPECT_EQ(first->width(), 178);
    EXPECT_EQ(second->geometry(), QRect(182, 0, 218, 300));

    cursorAt(-500); // held inside the container
    splitter.MouseMove(1, 0, -500, 50);
    EXPECT_EQ(first->width(), 8);
    cursorAt(5000);
    splitter.MouseMove(1, 0, 5000, 50);
    EXPECT_EQ(second->width(), 8);
    // A drag to 5000 stops at 400 - 8 - 4 = 388, the furthest the divider can go while pane 2
    // keeps its 8 columns.
    EXPECT_EQ(splitter.Position(), 388);

    splitter.MouseUp(1, 0, 5000, 50);
    EXPECT_FALSE(splitter.isDragging());
    EXPECT_FALSE(screen.confinement().has_value());
    // On release the confinement is lifted, and the proportion reads 388 / 400 = 97 percent.
    EXPECT_FLOAT_EQ(splitter.Proportion(), 97.0f);
}

// Without full drag the divider is shown as a bar drawn on the screen while the button is held,
// and the panes are laid out only once it is released.
TEST_F(PaneSplitterTest, InvertedBarFollowsTheMouseAndThePanesMoveOnRelease) {
    bindSideBySide(false);
    EXPECT_TRUE(splitter.hasDragBrush());
    const QPoint origin = container.mapToGlobal(QPoint(0, 0));
    cursorAt(130);
    splitter.MouseDown(1, 0, 130, 50);
    ASSERT_EQ(screen.visibleBars().size(), 1u);
    // The bar is given in screen coordinates: the container's origin plus 128 across, 4 wide and
    // the container's full 300 high.
    EXPECT_EQ(screen.visibleBars()[0], QRect(origin.x() + 128, origin.y(), 4, 300));

    cursorAt(200);
    splitter.MouseMove(1, 0, 200, 50);
    ASSERT_EQ(screen.visibleBars().size(), 1u);
    EXPECT_EQ(screen.visibleBars()[0], QRect(origin.x() + 198, origin.y(), 4, 300));
    EXPECT_EQ(first->width(), 128); // the panes wait for the release

    splitter.MouseUp(1, 0, 200, 50);
    EXPECT_TRUE(screen.visibleBars().empty());
    EXPECT_EQ(first->width(), 198);
    // After the release the first pane is 200 - 2 = 198 wide, and the second starts at 202 with
    // 400 - 202 = 198 columns.
    EXPECT_EQ(second->geometry(), QRect(202, 0, 198, 300));
}

// With display drawing switched off, the bar becomes a widget inside the top-level window, and
// nothing is inverted on the screen.
TEST_F(PaneSplitterTest, WhereTheDisplayCannotBeDrawnOnTheBarIsDrawnInsideTheWindow) {
    screen.setDrawsOnDisplay(false);
    QWidget window;
    window.resize(440, 340);
    container.setParent(&window);
    // The fixture owns the container: it leaves the window before the window goes.
    const std::unique_ptr<QWidget, void (*)(QWidget*)> giveBack(&container, [](QWidget* w) { w->setParent(nullptr); });
    container.move(20, 30);
    bindSideBySide(false);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));

    cursorAt(130);
    splitter.MouseDown(1, 0, 130, 50);
    EXPECT_EQ(screen.invertCount(), 0) << "nothing is drawn over the display";
    ASSERT_NE(splitter.dragBarOverlay(), nullptr);
    EXPECT_EQ(splitter.dragBarOverlay()->parentWidget(), &window);
    // The container sits at (20, 30) in the window, so the bar's window geometry is the divider's
    // container geometry shifted by that offset.
    EXPECT_EQ(splitter.dragBarOverlay()->geometry(), QRect(20 + 128, 30, 4, 300));

    cursorAt(200);
    splitter.MouseMove(1, 0, 200, 50);
    QPointer<QWidget> bar = splitter.dragBarOverlay();
    ASSERT_TRUE(bar);
    EXPECT_EQ(bar->geometry(), QRect(20 + 198, 30, 4, 300));
    EXPECT_EQ(first->width(), 128) << "the panes wait for the release";
    // What the window shows there: the checkerboard, over the panes.
    const QImage shown = window.grab().toImage();
    // Both the pixel to the right and the pixel below differ from (218, 100), which is what a
    // single-pixel checkerboard gives.
    EXPECT_NE(shown.pixelColor(20 + 198, 100), shown.pixelColor(20 + 199, 100));
    EXPECT_NE(shown.pixelColor(20 + 198, 100), shown.pixelColor(20 + 198, 101));
    // Across the bar's 4 columns, 218 to 221, on one row, an alternating pattern has exactly 2
    // black pixels.
    int black = 0;
    for (int x = 218; x < 222; ++x)
        black += shown.pixelColor(x, 100) == QColor(Qt::black) ? 1 : 0;
    EXPECT_EQ(black, 2);

    splitter.MouseUp(1, 0, 200, 50);
    // The QPointer turns null once the overlay widget is deleted, which shows that the release
    // destroys the bar rather than hiding it.
    EXPECT_TRUE(bar.isNull()) << "the bar goes on release";
    EXPECT_EQ(splitter.dragBarOverlay(), nullptr);
    EXPECT_EQ(first->width(), 198);
    EXPECT_EQ(second->geometry(), QRect(202, 0, 198, 300));
}

// Any orientation value other than stacked lays the panes out across the width, gives the
// horizontal sizing cursor and follows only horizontal mouse movement.
TEST_F(PaneSplitterTest, AnyOrientationButStackedIsSideBySideThroughout) {
    splitter.SetOrientation(3);
    splitter.Bind(first, second);
    EXPECT_EQ(splitter.cursorShape(), Qt::SizeHorCursor);
    EXPECT_EQ(first->geometry(), QRect(0, 0, 128, 300));
    cursorAt(130, 50);
    splitter.MouseDown(1, 0, 130, 50);
    cursorAt(230, 90); // only the horizontal movement counts
    splitter.MouseUp(1, 0, 230, 90);
    EXPECT_EQ(first->width(), 228);
    // The move from 130 to 230 puts the divider at 228. The 40-pixel vertical move is ignored, and
    // 228 / 400 gives 57 percent.
    EXPECT_FLOAT_EQ(splitter.Proportion(), 57.0f); // of the width
}

// The Split handler receives the press position and the cancel flag by reference. Only button 1
// emits Split, and setting the flag stops the drag before any confinement or drawing takes place.
TEST_F(PaneSplitterTest, OnlyAnUncancelledLeftButtonStartsADrag) {
    bindSideBySide(false);
    int splits = 0;
    bool cancel = false;
    QObject::connect(&splitter, &cPaneSplitter::Split, [&](float& x, float& y, bool& bCancel) {
        ++splits;
        EXPECT_FLOAT_EQ(x, 130.5f);
        EXPECT_FLOAT_EQ(y, 7.0f);
        EXPECT_FALSE(bCancel);
        bCancel = cancel;
    });
    // Buttons 2 and 4 neither emit Split nor start a drag.
    for (short button : {short(2), short(4)}) {
        splitter.MouseDown(button, 0, 130.5f, 7);
        EXPECT_FALSE(splitter.isDragging());
    }
    EXPECT_EQ(splits, 0);

    cancel = true;
    splitter.MouseDown(1, 0, 130.5f, 7);
    EXPECT_EQ(splits, 1);
    EXPECT_FALSE(splitter.isDragging());
    EXPECT_FALSE(screen.confinement().has_value());
    EXPECT_EQ(screen.invertCount(), 0);

    cancel = false;
    splitter.MouseDown(1, 0, 130.5f, 7);
    EXPECT_TRUE(splitter.isDragging());
}

// Only presses inside the divider's columns, 128 up to but not including 132, start a drag. A drag
// there followed by a move of 60 leaves the first pane 128 + 60 = 188 wide, while any other press
// leaves it at 128.
TEST_F(PaneSplitterTest, OnlyAPressOnTheDividerItselfStartsADrag) {
    // Panes pass the presses they do not use on to the container; those must not move the divider.
    bindSideBySide(true);
    int splits = 0;
    QObject::connect(&splitter, &cPaneSplitter::Split, [&](float&, float&, bool&) { ++splits; });
    const struct {
        QPointF at;
        bool drags;
    } presses[] = {
        {{64, 50}, false},     // inside the first pane
        {{127.5, 299}, false}, // its last column
        {{128, 0}, true},      // the divider's first column
        {{131.9, 150}, true},  // ... and its last
        {{132, 150}, false},   // the second pane's first column
        {{399, 299}, false},   // the second pane's far corner
        {{500, 50}, false},    // outside the container
    };
    for (const auto& p : presses) {
        splits = 0;
        cursorAt(static_cast<int>(p.at.x()), static_cast<int>(p.at.y()));
        splitter.MouseDown(1, 0, static_cast<float>(p.at.x()), static_cast<float>(p.at.y()));
        EXPECT_EQ(splitter.isDragging(), p.drags) << p.at.x() << ", " << p.at.y();
        EXPECT_EQ(splits, p.drags ? 1 : 0);
        cursorAt(static_cast<int>(p.at.x()) + 60);
        splitter.MouseMove(1, 0, static_cast<float>(p.at.x()) + 60, static_cast<float>(p.at.y()));
        splitter.MouseUp(1, 0, static_cast<float>(p.at.x()) + 60, static_cast<float>(p.at.y()));
        EXPECT_EQ(first->width(), p.drags ? 188 : 128);
        // Each press is tried from the same starting position, 128.
        splitter.SetPosition(128);
    }
    // A pane that is hidden leaves its place to the container, divider and all.
    second->hide();
    cursorAt(300);
    splitter.MouseDown(1, 0, 300, 50);
    EXPECT_TRUE(splitter.isDragging());
    splitter.MouseUp(1, 0, 300, 50);
}

// A move with no button held over the divider sets the sizing cursor on the container only, and
// the panes keep the arrow.
TEST_F(PaneSplitterTest, TheSizingCursorBelongsToTheDividerNotThePanes) {
    bindSideBySide(true);
    splitter.MouseMove(0, 0, 130, 50);
    EXPECT_EQ(container.cursor().shape(), Qt::SizeHorCursor);
    EXPECT_EQ(first->cursor().shape(), Qt::ArrowCursor);
    EXPECT_EQ(second->cursor().shape(), Qt::ArrowCursor);

    // A pane with a cursor of its own keeps it.
    QWidget container2;
    // Binding does not replace a cursor that a pane has already set.
    auto* text = new QWidget(&container2);
    text->setCursor(Qt::IBeamCursor);
    auto* other = new QWidget(&container2);
    cPaneSplitter splitter2(screen, QStringLiteral("tagloupe"));
    splitter2.Bind(text, other);
    EXPECT_EQ(text->cursor().shape(), Qt::IBeamCursor);
}

// Proportions run from 0 to 100 with both ends included. Values outside that range throw AppError
// with kInvalidPropertyValue and source "tagloupe.cPaneSplitter", and leave the stored value at
// 50.
TEST_F(PaneSplitterTest, ProportionAndSplitterSizeRejectInvalidValues) {
    bindSideBySide(true);
    for (float bad : {100.5f, -0.5f}) {
        try {
            splitter.SetProportion(bad);
            ADD_FAILURE() << bad << " was accepted";
        } catch (const AppError& error) {
            EXPECT_EQ(error.number(), errors::kInvalidPropertyValue);
            EXPECT_EQ(error.source(), QStringLiteral("tagloupe.cPaneSplitter"));
        }
    }
    EXPECT_FLOAT_EQ(splitter.Proportion(), 50.0f);
    splitter.SetProportion(100.0f);
    EXPECT_FLOAT_EQ(splitter.Proportion(), 100.0f);
    // A negative splitter size throws, and the size stays at its default of 4.
    EXPECT_THROW(splitter.SetSplitterSize(-1), AppError);
    EXPECT_EQ(splitter.SplitterSize(), 4);
}

// With both minimums at 0 and no maximums set, position 600 is stored as it is, but Proportion
// caps its reading at 100.
TEST_F(PaneSplitterTest, ProportionReadsAtMostOneHundred) {
    splitter.SetOrientation(cPaneSplitter::kSideBySide);
    splitter.SetMinimumSize(1, 0);
    splitter.SetMinimumSize(2, 0);
    splitter.Bind(first, second);
    splitter.SetPosition(600); // beyond the 400-pixel container: the stored fraction is 1.5
    EXPECT_FLOAT_EQ(splitter.Proportion(), 100.0f);
}

// By default the first pane keeps its 128 pixels when the container grows to 800, and the second
// pane takes 800 - 132 = 668. With keep-proportion on, 25 percent of 800 is 200, and after growing
// to 1000 it is 250.
TEST_F(PaneSplitterTest, ResizeKeepsThePixelSizeOrTheProportion) {
    bindSideBySide(true);
    container.resize(800, 300);
    splitter.Resize();
    EXPECT_EQ(first->width(), 128);
    EXPECT_EQ(second->width(), 800 - 132);

    splitter.SetKeepProportion(true);
    splitter.SetProportion(25.0f);
    EXPECT_EQ(first->width(), 200);
    container.resize(1000, 300);
    splitter.Resize();
    EXPECT_EQ(first->width(), 250);
}

// Setting full drag off twice still leaves one brush. Its texture is 16 x 8, and pixels that touch
// diagonally match, as in a checkerboard.
TEST_F(PaneSplitterTest, TheDragBrushExistsOnlyWithoutFullDrag) {
    EXPECT_FALSE(splitter.hasDragBrush());
    splitter.SetFullDrag(false);
    splitter.SetFullDrag(false);
    EXPECT_TRUE(splitter.hasDragBrush());
    const QImage pattern = splitter.dragBrush().textureImage();
    ASSERT_EQ(pattern.size(), QSize(16, 8));
    // Single-pixel checkerboard: neighbours differ across and down.
    EXPECT_NE(pattern.pixel(0, 0), pattern.pixel(1, 0));
    EXPECT_NE(pattern.pixel(0, 0), pattern.pixel(0, 1));
    EXPECT_EQ(pattern.pixel(0, 0), pattern.pixel(1, 1));
    splitter.SetFullDrag(true);
    EXPECT_FALSE(splitter.hasDragBrush());
}

// Turning full drag on during a drag removes the bar at once. The release still moves the divider,
// to 150 - 2 = 148.
TEST_F(PaneSplitterTest, SwitchingToFullDragMidwayRemovesTheBar) {
    bindSideBySide(false);
    cursorAt(130);
    splitter.MouseDown(1, 0, 130, 50);
    ASSERT_EQ(screen.visibleBars().size(), 1u);
    splitter.SetFullDrag(true);
    EXPECT_TRUE(screen.visibleBars().empty());
    cursorAt(150);
    splitter.MouseUp(1, 0, 150, 50);
    EXPECT_TRUE(screen.visibleBars().empty());
    EXPECT_EQ(first->width(), 148);
}

// The lambda counts visible top-level widgets whose geometry is exactly the bar's rectangle.
// Inverting the same rectangle a second time removes the window that the first call showed.
TEST(QtScreenServiceTest, InvertingABarTwiceRemovesIt) {
    dialogs::QtScreenService screen;
    const QRect bar(10, 10, 4, 100);
    const auto windows = [] {
        int n = 0;
        for (QWidget* w : QApplication::topLevelWidgets())
            n += w->isVisible() && w->geometry() == QRect(10, 10, 4, 100);
        return n;
    };
    screen.invertBar(bar, QBrush(Qt::black, Qt::Dense4Pattern));
    EXPECT_EQ(windows(), 1);
    screen.invertBar(bar, QBrush(Qt::black, Qt::Dense4Pattern));
    EXPECT_EQ(windows(), 0);
}

} // namespace
