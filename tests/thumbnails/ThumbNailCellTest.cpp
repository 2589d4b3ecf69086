// SPDX-License-Identifier: GPL-2.0-or-later
#include "ThumbNailTestSupport.h"
#include "common/AppError.h"
#include "common/ErrorReport.h"
#include "common/PropertyBag.h"
#include "framella/thumbnails/ctlThumbNail.h"
#include "platform/picture/ImagePicture.h"
#include "tests/support/FakePictureLoader.h"
#include "tests/support/TestSupport.h"

#include <QApplication>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QSignalSpy>
#include <QTest>

#include <QMutex>
#include <QPainter>
#include <QThread>

#include <gtest/gtest.h>

namespace {

class NoReporter final : public ErrorReporter {
public:
    bool askContinue(const QString&, const QString&) override { return true; }
};

// Builds a picture of one flat colour from an RGB32 image of the given pixel size; the tests then
// look for that colour in what the cell drew to find where the picture landed.
PicturePtr solid(QSize size, QColor colour) {
    QImage image(size, QImage::Format_RGB32);
    image.fill(colour);
    return ImagePicture::make(std::move(image));
}

/// A picture whose file went after it was listed: it knows its size, but drawing it fails.
class GonePicture final : public Picture {
public:
    PictureKind kind() const override { return PictureKind::Bitmap; }
    // Its size is 4000 x 3000 himetric, a 4:3 shape the layout can place. Both draw and fullImage
    // throw AppError 53 with the same message, which the widget test expects to see inside its
    // notice and in loadFailure.
    int widthHimetric() const override { return 4000; }
    int heightHimetric() const override { return 3000; }
    void draw(QPainter&, const QRectF&, const QRectF&) const override {
        throw AppError(53, QStringLiteral("File not found: /photos/gone.jpg"));
    }
    QImage fullImage() const override { throw AppError(53, QStringLiteral("File not found: /photos/gone.jpg")); }
};

/// The columns of `image` within `area` that hold ink: pixels darker than `threshold` in grey.
QList<int> inkColumns(const QImage& image, const QRect& area, int threshold = 128) {
    // Each column is scanned top to bottom and left at its first dark pixel, so a column is listed
    // at most once and the list rises in x; area's right and bottom are inclusive. Callers use
    // last() as the rightmost inked column.
    QList<int> columns;
    for (int x = area.left(); x <= area.right(); ++x)
        for (int y = area.top(); y <= area.bottom(); ++y)
            if (qGray(image.pixel(x, y)) < threshold) {
                columns << x;
                break;
            }
    return columns;
}

// Each test starts from a cell set up by InitProperties and sized 105 x 113, the size the widget
// fixture also uses, so fixed pixel positions such as (8, 41) mean the same place across tests.
class CellTest : public testing::Test {
protected:
    NoReporter reporter;
    ThumbNailCell cell{reporter};

    void SetUp() override {
        cell.InitProperties();
        cell.setSize(105, 113);
    }
};

} // namespace

TEST_F(CellTest, FileNameShowsTheNamePartAndKeepsAFullPath) {
    struct Case {
        QString written;
        QString shown;
        QString path;
    };
    // A full path shows its last part and keeps the whole path; a bare name keeps no path at all;
    // a path ending in a slash shows an empty name yet still keeps the path.
    const Case cases[] = {
        {QStringLiteral("/pictures/sea.jpg"), QStringLiteral("sea.jpg"), QStringLiteral("/pictures/sea.jpg")},
        {QStringLiteral("sea.jpg"), QStringLiteral("sea.jpg"), QString()},
        {QStringLiteral("/pictures/"), QString(), QStringLiteral("/pictures/")},
    };
    for (const Case& c : cases) {
        cell.SetFileName(c.written);
        EXPECT_EQ(cell.FileName(), c.shown) << c.written.toStdString();
        EXPECT_EQ(cell.FilePath(), c.path) << c.written.toStdString();
    }
}

// Setting a picture after a file name empties the path: the cell no longer claims the picture came
// from that file, though the shown name stays.
TEST_F(CellTest, PictureAfterFileNameEmptiesThePathButKeepsTheName) {
    cell.SetFileName(QStringLiteral("/pictures/sea.jpg"));
    cell.SetPicture(solid({10, 10}, Qt::red));
    EXPECT_EQ(cell.FileName(), QStringLiteral("sea.jpg"));
    EXPECT_TRUE(cell.FilePath().isEmpty());
}

TEST_F(CellTest, SmallPictureIsEnlargedToFitAndCentred) {
    cell.SetPicture(solid({10, 10}, Qt::red));
    const QImage& image = cell.pictureImage();
    ASSERT_EQ(image.size(), QSize(97, 82)); // new cells have no picture border
    // 82 x 82 at x = 8 (15 / 2 rounds to the even 8).
    EXPECT_EQ(image.pixelColor(7, 41), ThumbNailCell::pictureBackground());
    // An 82-pixel-wide picture starting at x = 8 covers columns 8 through 89, so 7 and 90 are the
    // first background columns on either side.
    EXPECT_EQ(image.pixelColor(8, 41), QColor(Qt::red));
    EXPECT_EQ(image.pixelColor(89, 41), QColor(Qt::red));
    EXPECT_EQ(image.pixelColor(90, 41), ThumbNailCell::pictureBackground());
}

// SetPicture(nullptr) leaves the last drawing on screen, while Clear blanks the drawing, name and
// path but keeps the picture object itself.
TEST_F(CellTest, NoPictureKeepsTheDrawingAndClearBlanksIt) {
    const PicturePtr red = solid({40, 30}, Qt::red);
    cell.SetPicture(red);
    cell.SetPicture(nullptr);
    // (48, 41) lies near the middle of the 97 x 82 area, inside where a 40 x 30 picture scaled to
    // fit is drawn.
    EXPECT_EQ(cell.pictureImage().pixelColor(48, 41), QColor(Qt::red));

    cell.SetPicture(red);
    cell.SetFileName(QStringLiteral("/p/a.jpg"));
    cell.Clear();
    EXPECT_TRUE(cell.pictureImage().isNull());
    EXPECT_TRUE(cell.FileName().isEmpty());
    EXPECT_TRUE(cell.FilePath().isEmpty());
    EXPECT_EQ(cell.Picture(), red); // the commands still act on it
}

TEST_F(CellTest, AreaChangeDrawsThePictureAgain) {
    cell.SetPicture(solid({40, 30}, Qt::red));
    cell.SetFileNameBox(false);
    cell.SetCheckBox(false);
    // Dropping both boxes frees 23 rows: 105 - 82 = 23, and the picture area takes all of them.
    EXPECT_EQ(cell.pictureImage().size(), QSize(97, 105));
    cell.setSize(0, 0); // too small for its padding: nothing to draw, and no failure
    EXPECT_TRUE(cell.pictureImage().isNull());
}

// The failing load throws kInvalidPicture and leaves the picture, name and path from the good load
// untouched, so nothing of the bad file reaches the cell before the error.
TEST_F(CellTest, UnreadableFileKeepsWhatTheCellShowed) {
    FakePictureLoader loader;
    loader.setBroken(QStringLiteral("/p/bad.jpg"));
    cell.LoadPictureFromFile(QStringLiteral("/p/good.jpg"), loader);
    const PicturePtr good = cell.Picture();
    try {
        cell.LoadPictureFromFile(QStringLiteral("/p/bad.jpg"), loader);
        FAIL() << "no error";
    } catch (const AppError& e) {
        EXPECT_EQ(e.number(), errors::kInvalidPicture);
    }
    EXPECT_EQ(cell.Picture(), good);
    EXPECT_EQ(cell.FileName(), QStringLiteral("good.jpg"));
    EXPECT_EQ(cell.FilePath(), QStringLiteral("/p/good.jpg"));
}

TEST_F(CellTest, ClickRulesForTheCheckMark) {
    struct Case {
        bool autoCheck;
        bool autoMenu;
        Qt::MouseButton button;
        int before;
        CellClick result;
        int after;
    };
    // Auto check toggles 0 and 1 and turns grey (2) into 1, for the middle button too; with it off
    // nothing changes. A right button never changes the mark: it yields RightClick, or ShowMenu
    // once the verb menu is on.
    const Case cases[] = {
        {true, false, Qt::LeftButton, 0, CellClick::Click, 1},
        {true, false, Qt::LeftButton, 1, CellClick::Click, 0},
        {true, false, Qt::LeftButton, 2, CellClick::Click, 1}, // grey becomes checked
        {true, false, Qt::MiddleButton, 0, CellClick::Click, 1},
        {false, false, Qt::LeftButton, 0, CellClick::Click, 0},
        {true, false, Qt::RightButton, 0, CellClick::RightClick, 0},
        {true, true, Qt::RightButton, 1, CellClick::ShowMenu, 1},
    };
    cell.SetCheckBox(false); // toggles even when hidden
    for (const Case& c : cases) {
        cell.SetAutoCheckUncheck(c.autoCheck);
        cell.SetAutoVerbMenu(c.autoMenu);
        cell.SetChecked(c.before);
        // mouseReleased feeds the cell a button; click() then reports what the cell made of it,
        // and Checked() the mark afterwards.
        cell.mouseReleased(c.button);
        EXPECT_EQ(cell.click(), c.result);
        EXPECT_EQ(cell.Checked(), c.after);
    }
}

TEST_F(CellTest, CheckedAcceptsOnlyTheThreeStates) {
    cell.SetChecked(65537); // narrowed to 16 bits: 1
    EXPECT_EQ(cell.Checked(), 1);
    // 3 and -1 are outside 0..2, and 32768 keeps low 16 bits of 0x8000, which is none of the three
    // states either, so each throws and the value stays at the 1 set above.
    for (int bad : {3, -1, 32768}) {
        try {
            cell.SetChecked(bad);
            ADD_FAILURE() << bad;
        } catch (const AppError& e) {
            EXPECT_EQ(e.number(), errors::kInvalidPropertyValue);
        }
    }
    EXPECT_EQ(cell.Checked(), 1);
}

TEST_F(CellTest, StoredPropertiesRoundTripAndNewInstanceValuesDiffer) {
    PropertyBag fresh;
    cell.WriteProperties(fresh);
    // A new cell starts with picture border 0 and focus colour 0xC00000; the stored defaults differ.
    EXPECT_EQ(fresh.names(), QStringList({QStringLiteral("PictureBorder"), QStringLiteral("FocusColor")}));

    cell.SetCellPadding(7);
    cell.SetFileNameFont(FontValue{QStringLiteral("Verdana"), 8.25});
    cell.SetExternalViewer(QStringLiteral("viewer \"%FILENAME%\""));
    cell.SetFileName(QStringLiteral("/p/sea.jpg"));
    cell.SetChecked(1);
    PropertyBag bag;
    cell.WriteProperties(bag);
    // The check mark is not stored, so a copy read back from the bag starts unchecked.
    EXPECT_FALSE(bag.contains(QStringLiteral("Checked")));

    NoReporter otherReporter;
    ThumbNailCell copy(otherReporter);
    copy.ReadProperties(bag);
    // properties() holds the stored settings only; the name, the path and the check mark are
    // compared separately below.
    EXPECT_EQ(copy.properties(), cell.properties());
    EXPECT_EQ(copy.FileName(), QStringLiteral("sea.jpg"));
    EXPECT_TRUE(copy.FilePath().isEmpty()); // the path is not stored
    EXPECT_EQ(copy.Checked(), 0);

    ThumbNailCell defaults(otherReporter);
    // An empty bag gives the plain CellProperties defaults, not the values a new cell writes out.
    defaults.ReadProperties(PropertyBag{});
    EXPECT_EQ(defaults.properties(), CellProperties{});
}

namespace {

// Each widget test starts from a shown, active 105 x 113 thumbnail holding a 40 x 30 red picture,
// so grabs and clicks meet a finished drawing.
class ThumbNailWidgetTest : public testing::Test {
protected:
    ctlThumbNail thumb;

    void SetUp() override {
        thumb.resize(105, 113);
        thumb.SetPicture(solid({40, 30}, Qt::red));
        thumb.show();
        QApplication::setActiveWindow(&thumb);
        ASSERT_SOON(!thumb.drawingPending()); // drawn on the background pool
    }
};

} // namespace

// A double click raises Click and then DblClick, and the check mark toggles only once, ending at 1
// rather than back at 0.
TEST_F(ThumbNailWidgetTest, DoubleClickRaisesClickThenDblClickAndTogglesOnce) {
    QStringList events;
    QObject::connect(&thumb, &ctlThumbNail::Click, [&] { events << QStringLiteral("Click"); });
    QObject::connect(&thumb, &ctlThumbNail::DblClick, [&] { events << QStringLiteral("DblClick"); });
    // Through the window, so the widget sees what a real double click delivers.
    QTest::mouseDClick(thumb.windowHandle(), Qt::LeftButton, {}, QPoint(50, 40));
    EXPECT_EQ(events, QStringList({QStringLiteral("Click"), QStringLiteral("DblClick")}));
    EXPECT_EQ(thumb.Checked(), 1);
}

// Without the verb menu a right click raises RightClick and leaves the mark alone; with it, the
// menu named mnuAutoVerb opens instead and RightClick is not raised again.
TEST_F(ThumbNailWidgetTest, RightClickOpensTheMenuOrRaisesRightClick) {
    QSignalSpy right(&thumb, &ctlThumbNail::RightClick);
    QTest::mouseClick(&thumb, Qt::RightButton, {}, QPoint(50, 40));
    EXPECT_EQ(right.count(), 1);
    EXPECT_EQ(thumb.Checked(), 0);

    thumb.SetAutoVerbMenu(true);
    QTest::mouseClick(&thumb, Qt::RightButton, {}, QPoint(50, 40));
    EXPECT_EQ(right.count(), 1);
    auto* menu = thumb.findChild<QMenu*>(QStringLiteral("mnuAutoVerb"));
    ASSERT_NE(menu, nullptr);
    EXPECT_TRUE(menu->isVisible());
    QStringList captions;
    for (QAction* action : menu->actions())
        captions << action->text();
    EXPECT_EQ(captions,
              QStringList({"Copy image to clipboard", "Copy thumbnail to clipboard", "View", "Print", "Properties",
                           "Open with external Viewer", "Open with external Editor", "Open with external Printer"}));
    // Hides the menu so it does not stay open after the test ends.
    menu->hide();
}

TEST_F(ThumbNailWidgetTest, CheckBoxAndNameBoxRaiseNoCellEvents) {
    QSignalSpy click(&thumb, &ctlThumbNail::Click);
    // y = 98 lies in the strip below the picture that holds the check box at the left and the name
    // box further right; neither raises Click.
    QTest::mouseClick(&thumb, Qt::LeftButton, {}, QPoint(8, 98)); // the check box toggles itself
    EXPECT_EQ(thumb.Checked(), 1);
    QTest::mouseClick(&thumb, Qt::LeftButton, {}, QPoint(60, 98)); // the name box
    EXPECT_EQ(click.count(), 0);
    EXPECT_EQ(thumb.Checked(), 1);
}

TEST_F(ThumbNailWidgetTest, DrawsPictureFocusFrameAndPadding) {
    thumb.SetFocusBackColor(colours::rgb(0, 0, 255));
    thumb.clearFocus();
    QImage shot = thumb.grab().toImage();
    // (52, 45) is inside the picture and (2, 2) in the padding; the padding shows BackColor
    // without focus and FocusBackColor once focused, with column 0 drawn in FocusColor as the
    // outline.
    EXPECT_EQ(shot.pixelColor(52, 45), QColor(Qt::red));
    EXPECT_EQ(shot.pixelColor(2, 2), colours::toQColor(thumb.BackColor()));

    thumb.setFocus(Qt::OtherFocusReason);
    ASSERT_TRUE(thumb.focusFrameShown());
    shot = thumb.grab().toImage();
    EXPECT_EQ(shot.pixelColor(2, 2), QColor(0, 0, 255));
    EXPECT_EQ(shot.pixelColor(0, 50), colours::toQColor(thumb.FocusColor())); // the outline
    EXPECT_EQ(shot.pixelColor(52, 45), QColor(Qt::red));
}

TEST_F(ThumbNailWidgetTest, EditableNameChangesOnlyTheShownText) {
    thumb.SetFileName(QStringLiteral("/p/sea.jpg"));
    thumb.SetNoRename(false);
    QTest::mouseClick(&thumb, Qt::LeftButton, {}, QPoint(60, 98));
    auto* editor = thumb.findChild<QLineEdit*>(QStringLiteral("txtFileName"));
    ASSERT_NE(editor, nullptr);
    editor->setText(QStringLiteral("bay.jpg"));
    // Return commits the edit: FileName shows the typed text while FilePath keeps the original
    // file, so no file on disk is renamed.
    QTest::keyClick(editor, Qt::Key_Return);
    EXPECT_EQ(thumb.FileName(), QStringLiteral("bay.jpg"));
    EXPECT_EQ(thumb.FilePath(), QStringLiteral("/p/sea.jpg"));
}

TEST_F(CellTest, TheDrawnPictureLeavesTheBackgroundAroundItOut) {
    // What a preview shows at once: the picture as the cell drew it, at any density.
    for (const qreal ratio : {1.0, 2.0}) {
        cell.setDevicePixelRatio(ratio);
        for (const QSize size : {QSize(200, 100), QSize(60, 200)}) {
            cell.SetPicture(solid(size, Qt::red));
            const QImage drawn = cell.drawnPicture();
            ASSERT_FALSE(drawn.isNull());
            EXPECT_NEAR(double(drawn.width()) / drawn.height(), double(size.width()) / size.height(), 0.1)
                << size.width() << "x" << size.height() << " at " << ratio;
            // At ratio 2 this asks for at least 160 pixels, showing the drawing is kept at device
            // resolution rather than logical pixels.
            EXPECT_GE(std::max(drawn.width(), drawn.height()), 80 * ratio) << "the whole drawing, at device pixels";
            for (const QPoint corner : {QPoint(0, 0), QPoint(drawn.width() - 1, drawn.height() - 1)})
                EXPECT_EQ(drawn.pixelColor(corner), QColor(Qt::red)) << "no background line";
        }
    }
    // Dropping the kept image leaves nothing to preview until the cell draws again.
    cell.dropPictureImage();
    EXPECT_TRUE(cell.drawnPicture().isNull());
}

TEST_F(ThumbNailWidgetTest, APictureThatCannotBeDrawnShowsANoticeInsteadOfAskingInABox) {
    thumb.SetPicture(std::make_shared<GonePicture>());
    ASSERT_SOON(!thumb.drawingPending());
    // The notice is a fixed first line followed by the draw error's message; the tooltip and the
    // accessible description repeat it word for word.
    EXPECT_EQ(thumb.notice(), "This picture can no longer be shown.\nFile not found: /photos/gone.jpg");
    EXPECT_EQ(thumb.cell().loadFailure(), "File not found: /photos/gone.jpg");
    EXPECT_EQ(thumb.toolTip(), thumb.notice());
    EXPECT_EQ(thumb.accessibleDescription(), thumb.notice());
    // The notice stands where the picture was: text, and nothing left of the red picture before it.
    QImage shot = thumb.grab().toImage();
    // The scans look only at the picture's inner rectangle, where the red picture stood before the
    // failing one replaced it.
    const QRect area = thumb.cell().pictureInnerRect();
    EXPECT_FALSE(inkColumns(shot, area).isEmpty()) << "the notice is written in the picture area";
    bool red = false;
    for (int y = area.top(); y <= area.bottom() && !red; ++y)
        for (int x = area.left(); x <= area.right() && !red; ++x)
            red = shot.pixelColor(x, y) == QColor(Qt::red);
    EXPECT_FALSE(red);
    // A new size or a new screen draws again, in a resize or a paint: still the notice, never a box.
    thumb.resize(160, 200);
    ASSERT_SOON(!thumb.drawingPending());
    shot = thumb.grab().toImage();
    EXPECT_EQ(thumb.notice(), "This picture can no longer be shown.\nFile not found: /photos/gone.jpg");
    // No modal widget means the failure surfaced only as the notice, never as a dialog waiting for
    // the user.
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);

    // A picture that draws takes the notice away.
    thumb.SetPicture(solid({40, 30}, Qt::red));
    ASSERT_SOON(!thumb.drawingPending());
    EXPECT_TRUE(thumb.notice().isEmpty());
    EXPECT_TRUE(thumb.toolTip().isEmpty());
    shot = thumb.grab().toImage();
    EXPECT_EQ(shot.pixelColor(thumb.width() / 2, thumb.height() / 2), QColor(Qt::red));
}

TEST_F(CellTest, ALongNameEndsInAnEllipsisAtAWholeLetter) {
    const QRect box = cell.layout().nameBox;
    ASSERT_FALSE(box.isEmpty());
    const auto draw = [&](const QString& name, qreal ratio) {
        cell.SetFileName(name);
        QImage image(QSize(cell.Width(), cell.Height()) * ratio, QImage::Format_RGB32);
        image.setDevicePixelRatio(ratio);
        QPainter painter(&image);
        paintThumbNailCell(painter, cell, CellPaintOptions{false, nullptr});
        painter.end();
        return image;
    };
    for (const qreal ratio : {1.0, 2.0}) {
        SCOPED_TRACE(ratio);
        // In device pixels: the text runs from 3 pixels inside the box to 2 pixels before its end.
        const QRect textArea(QPoint(box.left() + 3, box.top() + 1) * ratio,
                             QPoint(box.right() - 2, box.bottom() - 1) * ratio);
        const QImage shortName = draw(QStringLiteral("a.jpg"), ratio);
        // A short name's last ink column lies left of the text area's middle, so it is drawn from
        // the left rather than centred or cut.
        EXPECT_LT(inkColumns(shortName, textArea).last(), textArea.left() + textArea.width() / 2);

        const QImage longName = draw(QStringLiteral("IMG_20240812_173455_harbour_at_dusk_with_boats.jpg"), ratio);
        const QList<int> ink = inkColumns(longName, textArea);
        ASSERT_FALSE(ink.isEmpty());
        // No letter runs into the box's edge, cut; the text ends with the ellipsis's three dots:
        // three narrow runs of ink columns with blank columns between them.
        EXPECT_LT(ink.last(), textArea.right() - 1);
        // The long name's ink ends at least two columns before the right edge and within 12 device
        // pixels of it, so the text reaches the end without a clipped letter.
        EXPECT_GT(ink.last(), textArea.right() - 12 * ratio);
        QList<int> runs; // widths of the runs of ink columns, from the end
        // Walks the ink columns from the right; a jump of more than one column starts a new run,
        // so runs[0] is the rightmost. Example: columns 50, 51, 54, 57, 58 give runs 2, 1, 2.
        for (qsizetype i = ink.size() - 1; i >= 0; --i) {
            if (i == ink.size() - 1 || ink[i + 1] - ink[i] > 1)
                runs << 0;
            ++runs.last();
        }
        // More than three runs means some of the name stands before the three dots.
        ASSERT_GT(runs.size(), 3);
        for (int dot = 0; dot < 3; ++dot)
            EXPECT_LE(runs[dot], 2 * ratio) << "dot " << dot;
    }
    // The tooltip carries the full name; once a load failure is set, its message follows on a
    // second line.
    EXPECT_EQ(cellToolTip(&cell), "IMG_20240812_173455_harbour_at_dusk_with_boats.jpg");
    cell.setLoadFailure(QStringLiteral("File not found: /photos/x.jpg"));
    EXPECT_EQ(cellToolTip(&cell), "IMG_20240812_173455_harbour_at_dusk_with_boats.jpg\nFile not found: /photos/x.jpg");
}

namespace {

/// A photo as the loader gives one: drawing it decodes, which may fail once its file has gone.
/// Records every draw and the thread it ran on.
class RecordingPhoto final : public Picture {
public:
    // Stands in for a photo whose draws are recorded; its himetric size is pixels times 26.4375,
    // so 4000 x 3000 pixels report 105750 x 79312.
    explicit RecordingPhoto(QSize pixels) : m_pixels(pixels) {}
    PictureKind kind() const override { return PictureKind::Bitmap; }
    int widthHimetric() const override { return static_cast<int>(m_pixels.width() * 26.4375); }
    int heightHimetric() const override { return static_cast<int>(m_pixels.height() * 26.4375); }
    // The thread is recorded under the lock before the gone check, so failed draws are counted
    // too; the mutex is needed because draws run on pool threads while the test reads threads() on
    // its own.
    void draw(QPainter& painter, const QRectF& target, const QRectF&) const override {
        {
            QMutexLocker lock(&m_mutex);
            m_threads.append(QThread::currentThread());
            if (m_gone)
                throw AppError(errors::kFileNotFound, QStringLiteral("File not found: /p/gone.jpg"));
        }
        painter.fillRect(target, Qt::blue);
    }
    QImage fullImage() const override { return {}; }
    void go() {
        QMutexLocker lock(&m_mutex);
        m_gone = true;
    }
    QList<QThread*> threads() const {
        QMutexLocker lock(&m_mutex);
        return m_threads;
    }

private:
    QSize m_pixels;
    mutable QMutex m_mutex;
    mutable QList<QThread*> m_threads;
    bool m_gone = false;
};

// Grabs the widget and measures the given colour, and the mark, within the picture's inner
// rectangle.
AreaPixels pictureArea(ctlThumbNail& thumb, const QColor& colour) {
    return areaPixels(thumb.grab().toImage(), thumb.cell().pictureInnerRect(), colour);
}

/// The mini preview's settings: the picture fills the cell.
void makeMiniPreview(ctlThumbNail& thumb, QSize size) {
    thumb.SetCellPadding(0);
    thumb.SetFileNameBox(false);
    thumb.SetCheckBox(false);
    thumb.resize(size);
    thumb.show();
}

} // namespace

// One draw across all sizes shows the photo was decoded once and every later size was scaled from
// the kept image.
TEST(MiniPreviewTest, DecodesOnceInTheBackgroundAndOnlyScalesWhenItGrows) {
    ctlThumbNail thumb;
    makeMiniPreview(thumb, {120, 90});
    auto photo = std::make_shared<RecordingPhoto>(QSize(4000, 3000));
    thumb.SetPicture(photo);
    ASSERT_SOON(!thumb.drawingPending());
    EXPECT_GT(pictureArea(thumb, Qt::blue).percentOfColour, 90);

    // The splitter is dragged down step by step: the mini preview grows.
    for (int height = 100; height <= 400; height += 20) {
        // Width is height * 4 / 3 to keep the photo's 4:3 shape; the last step, 400, gives 533 x
        // 400, and the loop makes 16 steps from 100 to 400.
        thumb.resize(height * 4 / 3, height);
        QCoreApplication::processEvents();
    }
    ASSERT_SOON(!thumb.drawingPending());
    // After growing, the kept image matches the cell's picture size in device pixels, so no stale
    // smaller image is shown stretched.
    EXPECT_EQ(thumb.cell().pictureImage().size(), thumb.cell().pictureDeviceSize());
    EXPECT_GT(pictureArea(thumb, Qt::blue).percentOfColour, 90);
    const QList<QThread*> threads = photo->threads();
    ASSERT_EQ(threads.size(), 1) << "decoded once; every step only scaled what was kept";
    EXPECT_NE(threads.first(), QThread::currentThread()) << "never on the window's thread";
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
}

TEST(MiniPreviewTest, APictureThatCannotBeDrawnShowsTheMarkAndItsReasonNeverAMessageBox) {
    ctlThumbNail thumb;
    makeMiniPreview(thumb, {160, 120});
    auto photo = std::make_shared<RecordingPhoto>(QSize(400, 300));
    // From here every draw throws kFileNotFound, as if the file had been deleted after loading.
    photo->go(); // its file was deleted after the load
    thumb.SetPicture(photo);
    ASSERT_SOON(!thumb.drawingPending());
    EXPECT_EQ(thumb.cell().loadFailure(), QStringLiteral("File not found: /p/gone.jpg"));
    const AreaPixels broken = pictureArea(thumb, ThumbNailCell::pictureBackground());
    // Mostly background with red mark pixels: the broken-picture mark is shown in place of the
    // photo.
    EXPECT_GT(broken.percentOfColour, 50);
    EXPECT_GT(broken.markRed, 10) << "the broken-picture mark";
    // Resizing and painting again try nothing on the window's thread and open no box.
    thumb.resize(200, 150);
    thumb.repaint();
    ASSERT_SOON(!thumb.drawingPending());
    // Every draw attempt, including those after the resize and repaint, ran off the window's
    // thread.
    for (QThread* thread : photo->threads())
        EXPECT_NE(thread, QThread::currentThread());
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);

    // Another picture clears the mark.
    thumb.SetPicture(solid({40, 30}, Qt::green));
    ASSERT_SOON(!thumb.drawingPending());
    // A picture that draws clears loadFailure, and the green fills most of the area again.
    EXPECT_TRUE(thumb.cell().loadFailure().isEmpty());
    EXPECT_GT(pictureArea(thumb, QColor(0, 255, 0)).percentOfColour, 50);
}
