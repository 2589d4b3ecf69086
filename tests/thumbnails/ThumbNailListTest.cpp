// SPDX-License-Identifier: GPL-2.0-or-later
#include "ThumbNailTestSupport.h"
#include "common/AppError.h"
#include "common/PropertyBag.h"
#include "framella/thumbnails/ctlThumbNailList.h"
#include "platform/picture/ImagePicture.h"
#include "tests/support/FakePictureLoader.h"

#include <QAccessible>
#include <QApplication>
#include <QLineEdit>
#include <QMenu>
#include <QScreen>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include <utility>

namespace {

// A 40 x 30 picture of one colour, so any grabbed pixel inside a cell's picture area shows that
// colour.
PicturePtr solid(QColor colour) {
    QImage image(40, 30, QImage::Format_RGB32);
    image.fill(colour);
    return ImagePicture::make(std::move(image));
}

/// A list with the main window's values and a 400 x 300 viewport (no border), shown offscreen.
class ListTest : public testing::Test {
protected:
    std::shared_ptr<FakePictureLoader> loader = std::make_shared<FakePictureLoader>();
    CountingReporter reporter;
    ctlThumbNailList list{loader, reporter};

    // Browser properties are read before showing, so cells and grid start with the values the
    // numbers below come from. 417 x 317 gives the 400 x 300 viewport these numbers assume.
    // Activating the window lets the viewport take the keyboard focus that the key and focus tests
    // need.
    void SetUp() override {
        list.ReadProperties(ctlThumbNailList::BrowserProperties());
        list.resize(417, 317);
        list.show();
        QApplication::setActiveWindow(&list);
    }
    // Each AddItem with true waits for the arrangement, so the single ArrangeItems call places all
    // of them; names run from 1.jpg so that each name matches its cell's index.
    void addCells(int count) {
        for (int i = 0; i < count; ++i)
            list.AddItem(solid(Qt::red), QStringLiteral("/p/%1.jpg").arg(i + 1), 0, true);
        list.ArrangeItems(false);
    }
    // (50, 40) from a cell's corner lies inside its picture area, which spans 4..101 across and
    // 4..86 down when both boxes show.
    QPoint centreOf(int index) const { return list.itemRect(index).topLeft() + QPoint(50, 40); }
    /// A double click as the window system delivers it (press, release, press, double click, release).
    void doubleClick(QPoint viewportPoint) {
        // The viewport point is mapped into list coordinates because the event is sent to the
        // window, not to the viewport.
        QTest::mouseDClick(list.windowHandle(), Qt::LeftButton, {}, list.viewport()->mapTo(&list, viewportPoint));
    }
};

} // namespace

TEST_F(ListTest, SevenCellsInA400By300Viewport) {
    addCells(7);
    EXPECT_EQ(list.Columns(), 3);
    EXPECT_EQ(list.Rows(), 3);
    // Cell 7 is where cellPosition puts it.
    EXPECT_EQ(list.Item(7)->rect(), QRect(5, 241, 105, 113));
    EXPECT_EQ(list.surfaceGeometry(), QRect(0, 0, 335, 359));
    // 359 − 300: the surface height less the viewport height.
    EXPECT_EQ(list.verticalMaximum(), 59);
    EXPECT_TRUE(list.verticalScrollBar()->isEnabled());
    EXPECT_EQ(list.verticalScrollBar()->maximum(), 59);
    EXPECT_EQ(list.verticalScrollBar()->singleStep(), 1);
    EXPECT_EQ(list.verticalScrollBar()->pageStep(), 200);
    // Three columns, 335 pixels, fit in 400, so there is nothing to scroll across.
    EXPECT_FALSE(list.horizontalScrollBar()->isEnabled());

    list.resize(417, 417); // 400 pixels high: the grid fits
    // 359 − 400 is negative, which disables the bar.
    EXPECT_EQ(list.verticalMaximum(), -41);
    EXPECT_FALSE(list.verticalScrollBar()->isEnabled());
}

TEST_F(ListTest, ResizeRearrangesOnlyWhenTheGridChanges) {
    addCells(7);
    list.verticalScrollBar()->setValue(30);
    // Scrolling moves the surface widget up by the bar's value.
    EXPECT_EQ(list.surfaceGeometry().top(), -30);
    list.resize(437, 317); // 420 wide: still three columns, nothing moves
    EXPECT_EQ(list.Columns(), 3);
    EXPECT_EQ(list.verticalScrollBar()->value(), 30);
    list.resize(437, 297); // lower: the maximum grows by the height lost
    // The viewport is now 280 high, so 359 − 280 = 79, and the cells keep their places.
    EXPECT_EQ(list.verticalMaximum(), 79);
    EXPECT_EQ(list.Item(7)->rect().topLeft(), QPoint(5, 241));

    list.resize(462, 297); // 445 wide: four columns
    EXPECT_EQ(list.Columns(), 4);
    EXPECT_EQ(list.Rows(), 2);
    // Cell 7 is now in row (7 − 1) / 4 = 1, column 2: (5 + 2 × 110, 5 + 118).
    EXPECT_EQ(list.Item(7)->rect().topLeft(), QPoint(225, 123));
    // Surface and bars are back at the top-left together.
    EXPECT_EQ(list.surfaceGeometry().topLeft(), QPoint(0, 0));
    EXPECT_EQ(list.verticalScrollBar()->value(), 0);
}

TEST_F(ListTest, NarrowViewportGivesOneColumn) {
    // The list is resized before cells are added, so the grid is built for one column from the
    // start.
    list.resize(60, 317);
    addCells(3);
    EXPECT_EQ(list.Columns(), 1);
    EXPECT_EQ(list.Rows(), 3);
    EXPECT_EQ(list.Item(3)->rect().topLeft(), QPoint(5, 241));
    // The one-column grid, 115 pixels wide, is wider than the viewport.
    EXPECT_TRUE(list.horizontalScrollBar()->isEnabled());
}

TEST_F(ListTest, ScrollRangesAndIndexesBeyond16Bits) {
    // Null pictures and empty names keep 40,000 cells cheap while the counts and ranges pass
    // 65,535.
    for (int i = 0; i < 40000; ++i)
        list.AddItem(nullptr, QString(), 0, true);
    list.ArrangeItems(false);
    EXPECT_EQ(list.ItemCount(), 40000);
    EXPECT_EQ(list.Rows(), 13334);
    EXPECT_EQ(list.verticalMaximum(), 118 * 13334 + 5 - 300);
    EXPECT_EQ(list.verticalScrollBar()->maximum(), list.verticalMaximum());
    list.verticalScrollBar()->setValue(list.verticalMaximum());
    // At the maximum, the last row, starting at 5 + 118 × 13333, shows from viewport y 182 to 295,
    // so y 250 in the first column hits cell 40000, the only cell in that row.
    EXPECT_EQ(list.indexAt(QPoint(60, 250)), 40000); // alone in the last row
}

TEST_F(ListTest, AddItemPlacesAtOnceOrWaitsForTheArrangement) {
    addCells(2);
    // With true the cell stays visible at the template's place until the next arrangement.
    ThumbNailCell* waiting = list.AddItem(nullptr, QString(), 0, true);
    EXPECT_TRUE(waiting->Visible());
    EXPECT_EQ(waiting->rect().topLeft(), QPoint(0, 0)); // the template's place
    // With false the cell is placed at once, and the waiting cell 3 is placed along with it.
    ThumbNailCell* placed = list.AddItem(nullptr, QString(), 99, false);
    EXPECT_EQ(list.IndexOf(placed), 4);
    // Cell 4 starts row 1: (5, 5 + 118).
    EXPECT_EQ(placed->rect().topLeft(), QPoint(5, 123));
    EXPECT_EQ(waiting->rect().topLeft(), QPoint(225, 5));
}

TEST_F(ListTest, RemoveAndClear) {
    addCells(4);
    list.RemoveItem(2);
    // Cell 4 still holds the highest index, and the other cells keep their indexes.
    EXPECT_EQ(list.ItemCount(), 4); // no renumbering
    EXPECT_THROW(list.Item(2), AppError);
    // Its place closes, as when a file leaves the shown folder: cell 4 moves up to the third place.
    EXPECT_EQ(list.Item(4)->rect().topLeft(), QPoint(225, 5));
    list.RemoveItem(4);
    // Removing the highest index lowers the count to the highest index left, 3.
    EXPECT_EQ(list.ItemCount(), 3);
    try {
        list.RemoveItem(7);
        FAIL() << "no error";
    } catch (const AppError& e) {
        // An index above the count is an error with kSubscriptOutOfRange; it is not ignored.
        EXPECT_EQ(e.number(), errors::kSubscriptOutOfRange);
    }
    QTest::mouseClick(list.viewport(), Qt::LeftButton, {}, centreOf(3));
    ASSERT_EQ(list.SelectedItem(), list.Item(3));
    list.Clear();
    EXPECT_EQ(list.ItemCount(), 0);
    EXPECT_EQ(list.SelectedItem(), nullptr);
    // Item(0) is the template cell, which Clear keeps, along with the grid's column count.
    EXPECT_EQ(list.Item(0)->Width(), 105);
    EXPECT_EQ(list.Columns(), 3);
    // A second Clear on an empty list must not throw.
    list.Clear();
}

TEST_F(ListTest, ClicksOnCellsAndOnTheBackground) {
    addCells(4);
    QStringList events;
    QObject::connect(&list, &ctlThumbNailList::ItemClick,
                     [&](int i) { events << QStringLiteral("ItemClick %1").arg(i); });
    QObject::connect(&list, &ctlThumbNailList::ItemDblClick,
                     [&](int i) { events << QStringLiteral("ItemDblClick %1").arg(i); });
    QObject::connect(&list, &ctlThumbNailList::ItemRightClick,
                     [&](int i) { events << QStringLiteral("ItemRightClick %1").arg(i); });
    QObject::connect(&list, &ctlThumbNailList::Click, [&] { events << QStringLiteral("Click"); });
    QObject::connect(&list, &ctlThumbNailList::RightClick, [&] { events << QStringLiteral("RightClick"); });
    QObject::connect(&list, &ctlThumbNailList::DblClick, [&] { events << QStringLiteral("DblClick"); });

    EXPECT_EQ(list.SelectedItem(), nullptr);
    // The double click gives ItemClick and then ItemDblClick, and the check state toggles only
    // once, not once per press.
    doubleClick(centreOf(2));
    EXPECT_EQ(list.SelectedItem(), list.Item(2));
    EXPECT_EQ(list.Item(2)->Checked(), 1); // toggled once
    // (380, 280) is to the right of and below the four cells (the surface is 335 wide), so these
    // clicks land on the background.
    QTest::mouseClick(list.viewport(), Qt::LeftButton, {}, QPoint(380, 280));
    QTest::mouseClick(list.viewport(), Qt::RightButton, {}, QPoint(380, 280));
    doubleClick(QPoint(380, 280));
    // A background double click begins with Click, just as the first press of a cell's double
    // click gives ItemClick.
    EXPECT_EQ(events, QStringList({"ItemClick 2", "ItemDblClick 2", "Click", "RightClick", "Click", "DblClick"}));

    events.clear();
    // The browser properties give cells their own menu; only cell 4 has it switched off, so cell 3
    // keeps it.
    list.Item(4)->SetAutoVerbMenu(false); // the main window's cells open the menu
    QTest::mouseClick(list.viewport(), Qt::RightButton, {}, centreOf(3));
    EXPECT_TRUE(list.autoVerbMenu()->isVisible());
    // menuCell names the cell whose menu is open.
    EXPECT_EQ(list.IndexOf(list.menuCell()), 3);
    list.autoVerbMenu()->hide();
    QTest::mouseClick(list.viewport(), Qt::RightButton, {}, centreOf(4));
    EXPECT_EQ(events, QStringList({"ItemRightClick 4"}));
}

TEST_F(ListTest, ArrowKeysMoveTheSelectionAndScrollItIntoView) {
    addCells(7);
    QTest::mouseClick(list.viewport(), Qt::LeftButton, {}, centreOf(1));
    QTest::keyClick(list.viewport(), Qt::Key_Right);
    EXPECT_EQ(list.SelectedItem(), list.Item(2));
    QTest::keyClick(list.viewport(), Qt::Key_Down);
    QTest::keyClick(list.viewport(), Qt::Key_Down);
    // Down from 2 reaches 5. The second Down would go to 8, which does not exist, so 5 stays
    // selected.
    EXPECT_EQ(list.SelectedItem(), list.Item(5)); // no cell 8 below
    QTest::keyClick(list.viewport(), Qt::Key_End);
    EXPECT_EQ(list.SelectedItem(), list.Item(7));
    // End selects cell 7 in the bottom row and scrolls it into view, here as far as the maximum of
    // 59.
    EXPECT_EQ(list.verticalScrollBar()->value(), 59);
}

TEST_F(ListTest, WheelScrollsTheSurface) {
    addCells(12);
    // A delta of −120 is one wheel step downwards.
    QWheelEvent down(QPointF(100, 100), list.viewport()->mapToGlobal(QPointF(100, 100)), QPoint(), QPoint(0, -120),
                     Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(list.viewport(), &down);
    EXPECT_GT(list.verticalScrollBar()->value(), 0);
    // The bar and the surface stay in step.
    EXPECT_EQ(list.surfaceGeometry().top(), -list.verticalScrollBar()->value());
}

TEST_F(ListTest, DrawsTheCellsOnTheSurface) {
    addCells(2);
    const QImage shot = list.viewport()->grab().toImage();
    // The solid red picture fills the picture area.
    EXPECT_EQ(shot.pixelColor(centreOf(1)), QColor(Qt::red));
    EXPECT_EQ(shot.pixelColor(2, 2), QColor(Qt::white)); // the surface, white in the main window
    // (90, 93) lies in the name box, 21..101 across and 90..109 down when both boxes show. Its
    // colour is the browser's BackColorFileName, 0x00FFC0C0, as the round-trip test reads it back.
    const QPoint nameBox = list.itemRect(2).topLeft() + QPoint(90, 93);
    EXPECT_EQ(shot.pixelColor(nameBox), colours::toQColor(0x00FFC0C0u));
    list.verticalScrollBar()->setValue(0);
}

TEST_F(ListTest, ScrollingShowsWhatAFullRepaintShows) {
    // Scrolling moves what stays in view and paints only the uncovered strip: the window must then
    // hold exactly what painting everything anew gives, in both directions and by large jumps.
    const QColor colours[] = {Qt::red, Qt::green, Qt::blue, Qt::yellow, Qt::cyan, Qt::magenta, Qt::darkGreen};
    for (int i = 0; i < 60; ++i)
        list.AddItem(solid(colours[i % 7]), QStringLiteral("/p/%1.jpg").arg(i + 1), 0, true);
    list.ArrangeItems(false);
    // The window must be exposed before the screen holds anything to grab.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&list));
    const auto grab = [&] {
        // This grabs what the window system holds rather than a fresh rendering, so leftovers from
        // scrolling would show. RGB32 makes two grabs comparable pixel by pixel.
        return list.screen()->grabWindow(list.winId()).toImage().convertToFormat(QImage::Format_RGB32);
    };
    // What the window holds once its painting has settled: events are processed until two grabs in
    // a row agree, however busy the machine.
    const auto onScreen = [&] {
        QImage settled; // none before events have been processed once
        QImage now;
        // Each round keeps the new grab and compares it with the previous one. The first round has
        // nothing to compare and returns false. After 5000 ms it gives up.
        const bool agreed = QTest::qWaitFor(
            [&] {
                now = grab();
                const QImage before = std::exchange(settled, now);
                return !before.isNull() && before == now;
            },
            5000);
        EXPECT_TRUE(agreed) << "the window never stopped changing";
        return now;
    };
    QScrollBar* bar = list.verticalScrollBar();
    // Small steps, a step back, large jumps both ways and a return to the top. Sixty cells in 20
    // rows put the maximum at 5 + 20 × 118 − 300 = 2065, so every value is in range.
    for (const int value : {7, 67, 60, 200, 1, 900, 450, 0}) {
        bar->setValue(value);
        const QImage scrolled = onScreen();
        // repaint() paints the whole viewport at once, which gives the reference image.
        list.viewport()->repaint();
        EXPECT_EQ(scrolled, onScreen()) << "after scrolling to " << value;
    }
}

TEST(ListPropertyTest, EmptyStoreGivesTheDefaults) {
    auto loader = std::make_shared<FakePictureLoader>();
    CountingReporter reporter;
    ctlThumbNailList list(loader, reporter);
    // An empty bag means no stored values at all.
    list.ReadProperties(PropertyBag{});
    // These defaults differ from the template's own values that InitProperties sets, as the test
    // below shows for BorderStylePicture.
    EXPECT_EQ(list.BackColor(), 0x00C0C0FFu);
    EXPECT_EQ(list.BackColorList(), 0x00C0E0FFu);
    EXPECT_EQ(list.WidthThumbNail(), 105);
    EXPECT_EQ(list.HeightThumbNail(), 113);
    EXPECT_EQ(list.CellPadding(), 5);
    EXPECT_EQ(list.BorderStylePicture(), 1);
    PropertyBag written;
    list.WriteProperties(written);
    // Values equal to their defaults are not written, so reading an empty bag and writing it back
    // gives an empty bag.
    EXPECT_TRUE(written.isEmpty());
}

TEST(ListPropertyTest, WriteReadRoundTripInTableOrder) {
    auto loader = std::make_shared<FakePictureLoader>();
    CountingReporter reporter;
    ctlThumbNailList list(loader, reporter);
    list.ReadProperties(ctlThumbNailList::BrowserProperties());
    list.SetHeightThumbNail(150);
    list.SetWidthThumbNail(105); // the default: not stored
    list.SetExternalViewer(QStringLiteral("view %FILENAME%"));
    PropertyBag bag;
    list.WriteProperties(bag);
    // Names follow the property table's order, not the order they were set. Only values that
    // differ from their defaults are stored, which is why WidthThumbNail is missing.
    EXPECT_EQ(bag.names(), QStringList({"BackColor", "BackColorList", "BackColorThumbNail", "BackColorFileName",
                                        "BorderStyle", "BorderStylePicture", "FontFileName", "HeightThumbNail",
                                        "AutoVerbMenu", "BorderStyleFileName", "ExternalViewer"}));
    ctlThumbNailList copy(loader, reporter);
    copy.ReadProperties(bag);
    EXPECT_EQ(copy.HeightThumbNail(), 150);
    EXPECT_EQ(copy.FontFileName(), (FontValue{QStringLiteral("Verdana"), 8.25}));
    EXPECT_EQ(copy.BackColorFileName(), 0x00FFC0C0u);
    // The template cell's properties travel in the bag with the list's own.
    EXPECT_EQ(copy.Item(0)->properties(), list.Item(0)->properties());
    PropertyBag again;
    copy.WriteProperties(again);
    // Writing what was read gives the same bag, names and order included.
    EXPECT_EQ(again, bag);
}

TEST(ListPropertyTest, NewListStartsFromTheTemplatesOwnValues) {
    auto loader = std::make_shared<FakePictureLoader>();
    CountingReporter reporter;
    ctlThumbNailList list(loader, reporter);
    // InitProperties is for a new list that has no stored values.
    list.InitProperties();
    EXPECT_EQ(list.BackColorThumbNail(), 0x00C0FFFFu);
    EXPECT_EQ(list.BackColorFileName(), 0x00C0FFC0u);
    EXPECT_EQ(list.BorderStylePicture(), 0);
    EXPECT_EQ(list.FontFileName(), FontValue{});
    // The template itself is hidden; only cells made from it are shown.
    EXPECT_FALSE(list.Item(0)->Visible());
}

TEST_F(ListTest, CellPropertiesReachOnlyCellsCreatedLater) {
    addCells(10);
    QSignalSpy changed(&list, &ctlThumbNailList::PropertyChanged);
    list.SetExternalViewer(QStringLiteral("new %FILENAME%"));
    list.SetWidthThumbNail(150);
    // Each stored property that changes emits one signal.
    EXPECT_EQ(changed.count(), 2);
    // Cells already shown keep the old viewer; the list's values reach a cell only when it is
    // created.
    EXPECT_TRUE(list.Item(1)->ExternalViewer().isEmpty());
    // Re-spaced for 150-pixel cells at once; the shown cells keep their width.
    EXPECT_EQ(list.Columns(), 2);
    // With 150-pixel cells a column takes 155, so (400 − 5) / 155 gives 2 columns. Cell 2 goes to
    // 5 + 155 = 160 and stays 105 wide.
    EXPECT_EQ(list.Item(2)->rect(), QRect(160, 5, 105, 113));
    ThumbNailCell* later = list.AddItem(nullptr, QString());
    EXPECT_EQ(later->ExternalViewer(), QStringLiteral("new %FILENAME%"));
    EXPECT_EQ(later->Width(), 150);

    list.SetFocusColor(colours::rgb(1, 2, 3)); // the focus colours are not stored layout
    // Still 2: no signal for the focus colour.
    EXPECT_EQ(changed.count(), 2);
}

TEST_F(ListTest, BackColorColoursViewportAndSurface) {
    list.SetBackColor(colours::rgb(10, 20, 30));
    // Setting BackColor also sets BackColorList, but setting BackColorList leaves BackColor alone.
    EXPECT_EQ(list.BackColorList(), colours::rgb(10, 20, 30));
    list.SetBackColorList(colours::rgb(40, 50, 60));
    EXPECT_EQ(list.BackColor(), colours::rgb(10, 20, 30));
    EXPECT_EQ(list.BackColorList(), colours::rgb(40, 50, 60));
}

TEST_F(ListTest, FocusFrameFollowsTheCurrentCellButNotItsCheckBox) {
    addCells(2);
    list.SetFocusBackColor(colours::rgb(0, 0, 255));
    // A focus colour reaches only cells created after it is set, so cell 3 is added after the
    // call.
    addCells(1); // cell 3 takes the new focus colour
    // (2, 2) from the cell's corner lies in its 4-pixel padding, where the focus frame shows.
    const QPoint padding = list.itemRect(3).topLeft() + QPoint(2, 2);
    QTest::mouseClick(list.viewport(), Qt::LeftButton, {}, centreOf(3));
    ASSERT_TRUE(list.viewport()->hasFocus());
    EXPECT_EQ(list.viewport()->grab().toImage().pixelColor(padding), QColor(0, 0, 255));

    const QPoint checkBox = list.itemRect(3).topLeft() + QPoint(8, 98);
    QTest::mouseClick(list.viewport(), Qt::LeftButton, {}, checkBox);
    EXPECT_EQ(list.Item(3)->Checked(), 0); // toggled by the first click, then by the box itself
    // After the check-box click the padding shows the cell's own back colour: the frame is gone,
    // though the cell stays selected.
    EXPECT_EQ(list.viewport()->grab().toImage().pixelColor(padding), colours::toQColor(list.Item(3)->BackColor()));
    EXPECT_EQ(list.SelectedItem(), list.Item(3));
}

TEST_F(ListTest, RenamingChangesTheShownNameOnly) {
    addCells(2);
    list.Item(2)->SetNoRename(false);
    // (60, 98) lies in the name box.
    const QPoint nameBox = list.itemRect(2).topLeft() + QPoint(60, 98);
    QTest::mouseClick(list.viewport(), Qt::LeftButton, {}, nameBox);
    auto* editor = list.viewport()->findChild<QLineEdit*>(QStringLiteral("txtFileName"));
    ASSERT_NE(editor, nullptr);
    editor->setText(QStringLiteral("harbour.jpg"));
    QTest::keyClick(editor, Qt::Key_Return);
    EXPECT_EQ(list.Item(2)->FileName(), QStringLiteral("harbour.jpg"));
    // The path keeps the old name.
    EXPECT_EQ(list.Item(2)->FilePath(), QStringLiteral("/p/2.jpg"));
}

TEST(ListLifetimeTest, DestroyedWhileANameIsEdited) {
    auto loader = std::make_shared<FakePictureLoader>();
    CountingReporter reporter;
    auto list = std::make_unique<ctlThumbNailList>(loader, reporter);
    list->resize(417, 317);
    list->show();
    QApplication::setActiveWindow(list.get());
    // Set on the list before the cell is added, so the cell made afterwards can be renamed.
    list->SetNoRename(false);
    list->AddItem(nullptr, QStringLiteral("/p/a.jpg"));
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->itemRect(1).topLeft() + QPoint(60, 98));
    ASSERT_NE(list->viewport()->findChild<QLineEdit*>(), nullptr);
    // The test passes if the list goes without a crash.
    list.reset(); // the editor loses the focus while the list goes
}

TEST_F(ListTest, KeyboardChecksOpensAndShowsTheMenuOfTheFocusedCell) {
    addCells(4);
    list.viewport()->setFocus();
    QSignalSpy dbl(&list, &ctlThumbNailList::ItemDblClick);
    QTest::keyClick(list.viewport(), Qt::Key_Right); // the first move focuses cell 1
    QTest::keyClick(list.viewport(), Qt::Key_Right);
    ASSERT_EQ(list.currentIndex(), 2);
    // Space toggles the current cell's check box, 0 to 1 and back.
    QTest::keyClick(list.viewport(), Qt::Key_Space);
    EXPECT_EQ(list.Item(2)->Checked(), 1);
    QTest::keyClick(list.viewport(), Qt::Key_Space);
    EXPECT_EQ(list.Item(2)->Checked(), 0);
    // Return reports the current cell as a double click.
    QTest::keyClick(list.viewport(), Qt::Key_Return);
    ASSERT_EQ(dbl.size(), 1);
    EXPECT_EQ(dbl[0][0].toInt(), 2);

    // The main window's cells show their own menu: Shift+F10 and the Menu key open it on the cell.
    QTest::keyClick(list.viewport(), Qt::Key_F10, Qt::ShiftModifier);
    ASSERT_TRUE(list.autoVerbMenu()->isVisible());
    EXPECT_EQ(list.menuCell(), list.Item(2));
    list.autoVerbMenu()->hide();
    list.Item(2)->SetAutoVerbMenu(false); // a cell without its own menu reports a right click
    QSignalSpy right(&list, &ctlThumbNailList::ItemRightClick);
    QTest::keyClick(list.viewport(), Qt::Key_Menu);
    ASSERT_EQ(right.size(), 1);
    EXPECT_EQ(right[0][0].toInt(), 2);
}

TEST_F(ListTest, ScreenReadersFindEachCellWithItsNameStatesAndActions) {
    addCells(5);
    list.RemoveItem(3); // a gap in the indexes is no gap among the children
    list.Item(4)->SetChecked(1);
    list.Item(5)->SetChecked(2);
    QAccessibleInterface* grid = QAccessible::queryAccessibleInterface(list.viewport());
    ASSERT_NE(grid, nullptr);
    EXPECT_EQ(grid->role(), QAccessible::List);
    // Four cells remain after cell 3 is removed, so there are four children.
    ASSERT_EQ(grid->childCount(), 4);
    QStringList names;
    for (int i = 0; i < grid->childCount(); ++i)
        names << grid->child(i)->text(QAccessible::Name);
    // Names are the file names without their folder, in index order.
    EXPECT_EQ(names, QStringList({"1.jpg", "2.jpg", "4.jpg", "5.jpg"}));

    QAccessibleInterface* fourth = grid->child(2);
    EXPECT_EQ(fourth->role(), QAccessible::ListItem);
    EXPECT_TRUE(fourth->state().checkable);
    EXPECT_TRUE(fourth->state().checked);
    // A check value of 2 is reported as mixed.
    EXPECT_TRUE(grid->child(3)->state().checkStateMixed);
    EXPECT_FALSE(grid->child(0)->state().checked);
    // The child's position is 2, not its cell index 4.
    EXPECT_EQ(grid->indexOfChild(fourth), 2);
    EXPECT_EQ(fourth->parent(), grid);
    EXPECT_EQ(grid->child(2), fourth) << "a cell keeps one interface";

    // Its actions do what the keyboard does.
    ASSERT_NE(fourth->actionInterface(), nullptr);
    // The toggle action unchecks the cell, 1 to 0, as Space does.
    fourth->actionInterface()->doAction(QAccessibleActionInterface::toggleAction());
    EXPECT_EQ(list.Item(4)->Checked(), 0);
    EXPECT_FALSE(fourth->state().checked);
    QSignalSpy dbl(&list, &ctlThumbNailList::ItemDblClick);
    // Press acts like Return: ItemDblClick for cell 4, and the cell is selected.
    fourth->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    ASSERT_EQ(dbl.size(), 1);
    EXPECT_EQ(dbl[0][0].toInt(), 4);
    EXPECT_TRUE(fourth->state().selected);

    // A new folder replaces the cells: the old interfaces go invalid, the new cells are found.
    list.Clear();
    EXPECT_EQ(grid->childCount(), 0);
    addCells(2);
    EXPECT_EQ(grid->childCount(), 2);
    EXPECT_EQ(grid->child(1)->text(QAccessible::Name), "2.jpg");
}
