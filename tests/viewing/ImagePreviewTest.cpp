// SPDX-License-Identifier: GPL-2.0-or-later
#include "framella/viewing/ctlImagePreview.h"

#include "common/PropertyBag.h"
#include "common/Units.h"
#include "platform/picture/FilePictureLoader.h"
#include "platform/picture/ImagePicture.h"
#include "tests/platform/picture/EmfPlusWriter.h"
#include "tests/platform/picture/EmfWriter.h"
#include "tests/support/TestSupport.h"

#include <QAccessible>
#include <QApplication>
#include <QFileInfo>
#include <QMenu>
#include <QMouseEvent>
#include <QScrollBar>
#include <QSignalSpy>
#include <QSlider>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <cstdlib>

using namespace preview;

namespace {

// A control whose frame is 300 x 300: 17 px bars, a 25 px slider strip and a 1 px border.
constexpr QSize kControlFor300Frame(300 + 17 + 2, 300 + 17 + 25 + 2);

QImage filled(int w, int h, QColor colour) {
    QImage image(w, h, QImage::Format_RGB32);
    image.fill(colour);
    return image;
}

/// Four quadrants of different colours, so any part of the picture shows where it came from.
QImage quadrants(int w, int h) {
    QImage image(w, h, QImage::Format_RGB32);
    for (int y = 0; y < h; ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < w; ++x)
            line[x] = y < h / 2 ? (x < w / 2 ? qRgb(255, 0, 0) : qRgb(0, 255, 0))
                                : (x < w / 2 ? qRgb(0, 0, 255) : qRgb(255, 255, 0));
    }
    return image;
}

QImage grabFrame(const ctlImagePreview& preview) {
    return preview.frameWidget()->grab().toImage().convertToFormat(QImage::Format_RGB32);
}

struct Shown {
    ctlImagePreview preview;
    explicit Shown(QSize size = kControlFor300Frame) {
        preview.resize(size);
        preview.show();
    }
};

} // namespace

TEST(PreviewGeometry, ZoomedSurfacesAndBarsKeepTheDocumentedNumbers) {
    struct Case {
        int pixelsWide, pixelsHigh, zoom;
        QSize frame;
        QSize surface;
        double left, top;
        ScrollBarState horizontal, vertical;
    };
    const Case cases[] = {
        // 200 x 100 (5292 x 2646 HIMETRIC) in a 300 x 300 frame: smaller than the frame, bars disabled.
        {200, 100, 100, {300, 300}, {200, 100}, 50, 100, {-100, -50, false}, {-200, -100, false}},
        // At 400 % the factor makes 200 pixels count as 200.17: 801 wide; 250.5 rounds to the even 250.
        {200, 100, 400, {300, 300}, {801, 400}, -250.5, -50, {501, 250, true}, {100, 50, true}},
        // 1000 x 750 at 100 % is shown as 1001 x 751.
        {1000, 750, 100, {300, 300}, {1001, 751}, -350.5, -225.5, {701, 350, true}, {451, 226, true}},
        // Past the 16-bit range: 4000 x 3000 at 5000 % scrolls over its whole width.
        {4000,
         3000,
         5000,
         {300, 300},
         {200157, 150118},
         -99928.5,
         -74909,
         {199857, 99928, true},
         {149818, 74909, true}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.pixelsWide << "x" << c.pixelsHigh << " at " << c.zoom);
        const QSize size =
            zoomedSize(units::himetricFromPixels(c.pixelsWide), units::himetricFromPixels(c.pixelsHigh), c.zoom);
        EXPECT_EQ(size, c.surface);
        const Surface s = centredSurface(size, c.frame);
        EXPECT_DOUBLE_EQ(s.left, c.left);
        EXPECT_DOUBLE_EQ(s.top, c.top);
        EXPECT_EQ(scrollBarFor(size.width(), c.frame.width()), c.horizontal);
        EXPECT_EQ(scrollBarFor(size.height(), c.frame.height()), c.vertical);
    }
}

TEST(PreviewGeometry, LayoutPlacesThePartsAndSkipsStepsThatCannotBePlaced) {
    const PreviewLayout l = computePreviewLayout(QSize(319, 344), 1, {});
    EXPECT_EQ(l.frame, QRect(1, 1, 300, 300));
    EXPECT_EQ(l.verticalBar, QRect(301, 1, 17, 300));
    EXPECT_EQ(l.horizontalBar, QRect(1, 301, 300, 17));
    EXPECT_EQ(l.slider, QRect(64, 318, 191, 25)); // 60 % of 319 = 191.4, centred at 63.8
    EXPECT_EQ(l.border, QRect(0, 0, 319, 344));

    // Too small for a frame: the frame keeps its place, the other steps still run from it.
    const PreviewLayout tiny = computePreviewLayout(QSize(10, 10), 1, l);
    EXPECT_EQ(tiny.frame, l.frame);
    EXPECT_EQ(tiny.verticalBar, QRect(301, 1, 17, 300));
    EXPECT_EQ(tiny.slider, QRect(2, 318, 6, 25));
    EXPECT_EQ(tiny.border, QRect(0, 0, 10, 10));

    EXPECT_EQ(clampZoom(0), kMinZoom);
    EXPECT_EQ(clampZoom(-7), kMinZoom);
    EXPECT_EQ(clampZoom(1'000'000), kMaxZoom);
    EXPECT_EQ(steppedZoom(100, 1), 125);
    EXPECT_EQ(steppedZoom(100, -1), 80);
    EXPECT_EQ(steppedZoom(10, -3), 10);
    EXPECT_EQ(steppedZoom(4999, 2), 5000);
    EXPECT_EQ(steppedZoom(11, 1), 14);
}

TEST(ImagePreview, ShowsTheDocumentedSurfaceAndBarsForZoomMenuAndSlider) {
    Shown s;
    ctlImagePreview& p = s.preview;
    ASSERT_EQ(p.frameSize(), QSize(300, 300));
    // The white 105 x 105 square before any picture, centred and then placed by the bars (-97.5 -> -98).
    EXPECT_EQ(p.surface(), (Surface{98, 98, 105, 105}));

    p.SetPicture(ImagePicture::make(filled(200, 100, Qt::red)));
    EXPECT_EQ(p.surface(), (Surface{50, 100, 200, 100}));
    EXPECT_EQ(p.horizontalBarState(), (ScrollBarState{-100, -50, false}));
    EXPECT_EQ(p.verticalBarState(), (ScrollBarState{-200, -100, false}));
    EXPECT_FALSE(p.horizontalBar()->isEnabled());

    // The menu: "Zoom" opening 50%, 100%, 200%, 400%, in this order.
    const QList<QAction*> top = p.zoomMenu()->actions();
    ASSERT_EQ(top.size(), 1);
    EXPECT_EQ(top[0]->text(), "Zoom");
    QStringList items;
    for (QAction* a : top[0]->menu()->actions())
        items << a->text();
    EXPECT_EQ(items, (QStringList{"50%", "100%", "200%", "400%"}));

    // "400%" from the menu leaves the bars as writing Zoom = 400 does.
    top[0]->menu()->actions()[3]->trigger();
    EXPECT_EQ(p.Zoom(), 400);
    EXPECT_EQ(p.surface(), (Surface{-250, -50, 801, 400}));
    EXPECT_EQ(p.horizontalBarState(), (ScrollBarState{501, 250, true}));
    EXPECT_EQ(p.verticalBarState(), (ScrollBarState{100, 50, true}));
    EXPECT_EQ(p.horizontalBar()->maximum(), 501);
    EXPECT_EQ(p.horizontalBar()->value(), 250);

    // The slider while dragged: the surface follows at once, the bars only when released.
    p.SetZoom(100);
    p.zoomSlider()->setSliderDown(true);
    p.zoomSlider()->setValue(400);
    EXPECT_EQ(p.surface(), (Surface{-250.5, -50, 801, 400}));
    EXPECT_EQ(p.horizontalBarState(), (ScrollBarState{-100, -50, false}));
    p.zoomSlider()->setSliderDown(false);
    EXPECT_EQ(p.horizontalBarState(), (ScrollBarState{501, 250, true}));
    EXPECT_EQ(p.surface().left, -250);

    // The user's bar moves the surface: left = -value.
    p.horizontalBar()->setValue(501);
    EXPECT_EQ(p.surface().left, -501);
    p.verticalBar()->setValue(0);
    EXPECT_EQ(p.surface().top, 0);

    p.SetZoom(0);
    EXPECT_EQ(p.Zoom(), 10);
    p.SetZoom(99999);
    EXPECT_EQ(p.Zoom(), 5000);
}

TEST(ImagePreview, RightClickOpensTheZoomMenuAndALeftClickDoesNothing) {
    Shown s;
    ctlImagePreview& p = s.preview;
    p.SetPicture(ImagePicture::make(filled(200, 100, Qt::red)));
    QWidget* frame = p.frameWidget();
    QTest::mouseClick(frame, Qt::LeftButton, {}, QPoint(150, 150));
    EXPECT_FALSE(p.zoomMenu()->isVisible());
    EXPECT_EQ(p.Zoom(), 100);
    QTest::mouseClick(frame, Qt::RightButton, {}, QPoint(150, 150));
    EXPECT_TRUE(p.zoomMenu()->isVisible());
    p.zoomMenu()->hide();
}

TEST(ImagePreview, ScrollsPastTheSixteenBitRangeAtFiveThousandPercentWithoutAZoomedImage) {
    Shown s;
    ctlImagePreview& p = s.preview;
    p.SetPicture(ImagePicture::make(quadrants(4000, 3000)));
    p.SetZoom(5000);
    ASSERT_EQ(p.horizontalBarState().maximum, 199857);
    EXPECT_EQ(p.horizontalBar()->maximum(), 199857);
    EXPECT_EQ(p.verticalBar()->maximum(), 149818);

    // At the far right and bottom the surface's edge meets the frame's: the yellow quadrant.
    p.scrollTo(199857, 149818);
    EXPECT_EQ(p.surface().left, -199857);
    EXPECT_EQ(p.surface().top, -149818);
    QImage shot = grabFrame(p);
    EXPECT_EQ(QColor(shot.pixel(150, 150)), QColor(255, 255, 0));
    p.scrollTo(0, 0);
    shot = grabFrame(p);
    EXPECT_EQ(QColor(shot.pixel(150, 150)), QColor(255, 0, 0));

    // Only viewport-sized pieces are drawn, never the 200,157 x 150,118 surface.
    EXPECT_LT(p.renderer().tileBytes(), std::int64_t{16} * 1024 * 1024);
}

TEST(ImagePreview, ScrollingMovesKeptPixelsAndZoomKeepsThePointUnderThePointer) {
    Shown s;
    ctlImagePreview& p = s.preview;
    p.SetPicture(ImagePicture::make(quadrants(1000, 800)));
    p.SetZoom(200);
    const int drawn = p.renderer().tilesDrawn();
    p.scrollTo(p.horizontalBarState().value + 1, p.verticalBarState().value + 1);
    p.scrollTo(p.horizontalBarState().value - 1, p.verticalBarState().value - 1);
    EXPECT_EQ(p.renderer().tilesDrawn(), drawn) << "a small scroll over kept tiles draws nothing again";

    // Ctrl + wheel at a point: the picture point under it stays under it.
    const QPointF anchor(40, 260);
    const Surface before = p.surface();
    const double fx = (anchor.x() - before.left) / before.width;
    const double fy = (anchor.y() - before.top) / before.height;
    QWheelEvent wheel(anchor, p.frameWidget()->mapToGlobal(anchor), QPoint(), QPoint(0, 120), Qt::NoButton,
                      Qt::ControlModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(p.frameWidget(), &wheel);
    EXPECT_EQ(p.Zoom(), 250);
    const Surface after = p.surface();
    EXPECT_NEAR(anchor.x() - after.left, fx * after.width, 1.0);
    EXPECT_NEAR(anchor.y() - after.top, fy * after.height, 1.0);

    // Plain wheel scrolls down, Shift + wheel sideways.
    const ScrollBarState v = p.verticalBarState();
    QWheelEvent down(anchor, p.frameWidget()->mapToGlobal(anchor), QPoint(), QPoint(0, -120), Qt::NoButton,
                     Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(p.frameWidget(), &down);
    EXPECT_GT(p.verticalBarState().value, v.value);
    const ScrollBarState h = p.horizontalBarState();
    QWheelEvent side(anchor, p.frameWidget()->mapToGlobal(anchor), QPoint(), QPoint(0, -120), Qt::NoButton,
                     Qt::ShiftModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(p.frameWidget(), &side);
    EXPECT_GT(p.horizontalBarState().value, h.value);

    // A left drag pans: dragging the picture right and down shows more of its left and top.
    const QPoint values(p.horizontalBarState().value, p.verticalBarState().value);
    QTest::mousePress(p.frameWidget(), Qt::LeftButton, {}, QPoint(100, 100));
    QMouseEvent move(QEvent::MouseMove, QPointF(130, 120), p.frameWidget()->mapToGlobal(QPointF(130, 120)),
                     Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(p.frameWidget(), &move);
    QTest::mouseRelease(p.frameWidget(), Qt::LeftButton, {}, QPoint(130, 120));
    EXPECT_EQ(p.horizontalBarState().value, values.x() - 30);
    EXPECT_EQ(p.verticalBarState().value, values.y() - 20);
    EXPECT_FALSE(p.zoomMenu()->isVisible());

    // Keys: + and - step the zoom about the frame's centre, 0 goes back to 100 %.
    p.setFocus();
    QTest::keyClick(&p, Qt::Key_Plus);
    EXPECT_EQ(p.Zoom(), 313);
    QTest::keyClick(&p, Qt::Key_Minus);
    EXPECT_EQ(p.Zoom(), 250);
    QTest::keyClick(&p, Qt::Key_0);
    EXPECT_EQ(p.Zoom(), 100);
}

TEST(ImagePreview, MetafilesStaySharpAtTwoThousandPercent) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("shapes.emf"));
    ASSERT_TRUE(writeTestEmf(path));
    FilePictureLoader loader;
    Shown s;
    ctlImagePreview& p = s.preview;
    p.SetPicture(loader.LoadPicture(path));
    p.SetZoom(2000);
    ASSERT_TRUE(p.errorText().isEmpty()) << p.errorText().toStdString();
    // A metafile is played for the zoom in the background; until then the frame shows what it has.
    ASSERT_SOON(p.showsPictureSharp());
    // Centred, the frame shows the middle of the picture, where the blue rectangle over the left
    // half ends. Along a row the edge goes from blue to white within a pixel or two; a picture
    // enlarged from its 189 pixels would smear it over twenty.
    const QImage shot = grabFrame(p);
    int transitional = 0;
    const int y = 40;
    for (int x = 0; x < shot.width(); ++x) {
        const QColor c(shot.pixel(x, y));
        const bool blue = c.blue() > 200 && c.red() < 60 && c.green() < 60;
        const bool white = c.red() > 240 && c.green() > 240 && c.blue() > 240;
        if (!blue && !white)
            ++transitional;
    }
    EXPECT_LE(transitional, 2);
}

// Charts drawn from EMF+ records, from the same records beside plain ones, and the sampler: at 50 %
// the whole picture shows; at 100 % and 400 % the middle of it, sharp and in place.
TEST(ImagePreview, EmfPlusChartsAtSeveralZooms) {
    QTemporaryDir dir;
    ASSERT_TRUE(emfplus::writeFixtures(dir.path()));
    FilePictureLoader loader;
    for (const QString& name : {QStringLiteral("chart-dual.emf"), QStringLiteral("chart-emfplus.emf")}) {
        const PicturePtr picture = loader.LoadPicture(dir.filePath(name));
        for (int zoom : {50, 100, 400}) {
            SCOPED_TRACE(QStringLiteral("%1 at %2 %").arg(name).arg(zoom).toStdString());
            Shown s;
            ctlImagePreview& p = s.preview;
            p.SetPicture(picture);
            p.SetZoom(zoom);
            ASSERT_TRUE(p.errorText().isEmpty()) << p.errorText().toStdString();
            ASSERT_SOON(p.showsPictureSharp());
            const QImage shot = grabFrame(p);
            const preview::Surface& surface = p.surface();
            int seen = 0;
            for (const emfplus::ChartPoint& c : emfplus::chartPoints()) {
                const QPoint at(qRound(surface.left + c.at.x() * surface.width / 320.0),
                                qRound(surface.top + c.at.y() * surface.height / 240.0));
                if (!shot.rect().adjusted(2, 2, -2, -2).contains(at))
                    continue;
                ++seen;
                const QColor got = shot.pixelColor(at);
                EXPECT_LE(std::abs(got.red() - c.colour.red()) + std::abs(got.green() - c.colour.green()) +
                              std::abs(got.blue() - c.colour.blue()),
                          90)
                    << at.x() << "," << at.y() << " is " << got.name().toStdString() << ", not "
                    << c.colour.name().toStdString();
            }
            EXPECT_GE(seen, zoom == 400 ? 1 : 4);
        }
    }
    // The sampler's quadrant bitmap keeps its colours at 50 %.
    Shown s;
    s.preview.SetPicture(loader.LoadPicture(dir.filePath(QStringLiteral("sampler.emf"))));
    s.preview.SetZoom(50);
    ASSERT_SOON(s.preview.showsPictureSharp());
    const QImage shot = grabFrame(s.preview);
    const preview::Surface& surface = s.preview.surface();
    const auto at = [&](double x, double y) {
        return shot.pixelColor(qRound(surface.left + x * surface.width / 320.0),
                               qRound(surface.top + y * surface.height / 240.0));
    };
    const auto close = [](QColor a, QColor b) {
        return std::abs(a.red() - b.red()) + std::abs(a.green() - b.green()) + std::abs(a.blue() - b.blue()) <= 30;
    };
    EXPECT_TRUE(close(at(225, 170), Qt::red));
    EXPECT_TRUE(close(at(275, 170), Qt::green));
    EXPECT_TRUE(close(at(225, 210), Qt::blue));
}

TEST(ImagePreview, BadPicturesTinyAndMinimisedWindowsDoNotFail) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("gone.png"));
    ASSERT_TRUE(quadrants(640, 480).save(path));
    FilePictureLoader loader;
    PicturePtr picture = loader.LoadPicture(path);
    ASSERT_TRUE(QFile::remove(path));

    Shown s;
    ctlImagePreview& p = s.preview;
    p.SetPicture(picture);
    EXPECT_TRUE(p.errorText().contains(QStringLiteral("gone.png"))) << p.errorText().toStdString();
    (void)grabFrame(p);
    p.SetZoom(400);

    p.SetPicture(ImagePicture::make(QImage()));
    EXPECT_EQ(p.surface().width, 0);
    (void)grabFrame(p);
    for (QSize size : {QSize(0, 0), QSize(5, 5), QSize(30, 600), QSize(600, 30)}) {
        p.resize(size);
        p.SetPicture(ImagePicture::make(filled(50, 50, Qt::red)));
        p.SetZoom(3000);
        (void)p.grab();
    }
    p.showMinimized();
    p.resize(400, 400);
    p.SetZoom(100);
    p.showNormal();
}

TEST(ImagePreview, StoredPropertiesFollowTheirTableAndBackColorRestoresTheFrameOnly) {
    ctlImagePreview p;
    PropertyBag bag;
    p.WriteProperties(bag);
    EXPECT_TRUE(bag.isEmpty());
    QSignalSpy changed(&p, &ctlImagePreview::PropertyChanged);
    p.SetZoom(250);
    p.SetShowZoomSlider(false);
    p.SetBorderWidth(3);
    p.SetBackColor(0x00FFFFFFu);
    EXPECT_EQ(changed.size(), 4);
    p.WriteProperties(bag);
    EXPECT_EQ(bag.names(), (QStringList{"Zoom", "ShowZoomSlider", "BorderWidth", "BackColor"}));

    ctlImagePreview q;
    q.resize(kControlFor300Frame);
    q.ReadProperties(bag);
    EXPECT_EQ(q.Zoom(), 250);
    EXPECT_FALSE(q.ShowZoomSlider());
    q.show();
    EXPECT_FALSE(q.zoomSlider()->isVisible());
    EXPECT_EQ(q.BackColor(), 0x00FFFFFFu);
    // The frame is white, the strip beside the slider keeps the control's own button face.
    const QImage shot = q.grab().toImage();
    EXPECT_EQ(QColor(shot.pixel(5, 5)), QColor(Qt::white));
    EXPECT_EQ(QColor(shot.pixel(4, kControlFor300Frame.height() - 8)),
              colours::toQColor(colours::systemColour(colours::kButtonFace)));
}

TEST(ImagePreview, ExposesItsZoomAsAnAccessibleValue) {
    Shown s;
    ctlImagePreview& p = s.preview;
    QAccessibleInterface* a = QAccessible::queryAccessibleInterface(&p);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->role(), QAccessible::Graphic);
    EXPECT_FALSE(a->text(QAccessible::Name).isEmpty());
    EXPECT_TRUE(a->state().focusable);
    ASSERT_NE(a->valueInterface(), nullptr);
    EXPECT_EQ(a->valueInterface()->currentValue().toInt(), 100);
    EXPECT_EQ(a->valueInterface()->maximumValue().toInt(), 5000);
    a->valueInterface()->setCurrentValue(200);
    EXPECT_EQ(p.Zoom(), 200);
    ASSERT_NE(a->actionInterface(), nullptr);
    EXPECT_TRUE(a->actionInterface()->actionNames().contains(QStringLiteral("Zoom in")));
    a->actionInterface()->doAction(QStringLiteral("Actual size"));
    EXPECT_EQ(p.Zoom(), 100);
}

TEST(PreviewRenderer, DrawsDevicePixelTilesAndSharesOneFullDecodePerPicture) {
    const PicturePtr picture = ImagePicture::make(quadrants(100, 50));
    PreviewRenderer r;
    r.setPicture(picture);
    r.setSurface(QSize(60, 30), 2.0);
    ASSERT_TRUE(r.prepare(QRect(0, 0, 120, 60)));
    const auto tiles = r.tilesIn(QRect(0, 0, 120, 60));
    ASSERT_EQ(tiles.size(), 1u);
    EXPECT_EQ(tiles[0]->image.size(), QSize(120, 60)) << "tiles are in device pixels";
    EXPECT_EQ(QColor(tiles[0]->image.pixel(10, 10)), QColor(255, 0, 0));
    EXPECT_EQ(QColor(tiles[0]->image.pixel(110, 55)), QColor(255, 255, 0));

    PreviewRenderer second;
    second.setPicture(picture);
    second.setSurface(QSize(50, 25), 1.0);
    ASSERT_TRUE(second.prepare(QRect(0, 0, 50, 25)));
    EXPECT_EQ(PixelPyramid::liveCount(), 1) << "a second holder of the picture shares its pixels";

    const QImage half = halveImage(quadrants(5, 3));
    EXPECT_EQ(half.size(), QSize(3, 2));
}

namespace {

/// A photo of `size` in one colour, written as a JPEG into `dir`.
QString writePhoto(const QTemporaryDir& dir, const char* name, QSize size, QColor colour) {
    const QString path = dir.filePath(QString::fromLatin1(name));
    QImage photo(size, QImage::Format_RGB32);
    photo.fill(colour);
    photo.save(path, "JPEG", 90);
    return path;
}

bool near(QColor a, QColor b) {
    return std::abs(a.red() - b.red()) < 40 && std::abs(a.green() - b.green()) < 40 &&
           std::abs(a.blue() - b.blue()) < 40;
}

} // namespace

TEST(ImagePreview, ShowsTheThumbnailAtOnceAndThePhotoWhenItsDecodeComesBack) {
    QTemporaryDir dir;
    const QString path = writePhoto(dir, "photo.jpg", QSize(3000, 2000), QColor(0, 160, 0));
    FilePictureLoader loader;
    const PicturePtr picture = loader.LoadPicture(path);
    Shown s;
    ctlImagePreview& p = s.preview;
    p.showPicture(picture, filled(60, 40, Qt::red));
    // The photo's full decode goes to the background; its thumbnail stands in, scaled, meanwhile.
    EXPECT_FALSE(p.showsPictureSharp());
    EXPECT_TRUE(near(QColor(grabFrame(p).pixel(150, 150)), Qt::red));
    ASSERT_SOON(p.showsPictureSharp());
    EXPECT_TRUE(near(QColor(grabFrame(p).pixel(150, 150)), QColor(0, 160, 0)));
    EXPECT_TRUE(p.errorText().isEmpty());

    // A second preview of the same picture finds its pixels decoded.
    Shown second;
    second.preview.SetPicture(picture);
    EXPECT_TRUE(second.preview.showsPictureSharp());
    EXPECT_TRUE(near(QColor(grabFrame(second.preview).pixel(150, 150)), QColor(0, 160, 0)));
}

TEST(ImagePreview, APhotoThatWentBeforeItsDecodeSaysSo) {
    QTemporaryDir dir;
    const QString path = writePhoto(dir, "gone.jpg", QSize(3000, 2000), Qt::blue);
    FilePictureLoader loader;
    const PicturePtr picture = loader.LoadPicture(path);
    ASSERT_TRUE(QFile::remove(path));
    Shown s;
    s.preview.showPicture(picture, filled(60, 40, Qt::blue));
    ASSERT_SOON(!s.preview.errorText().isEmpty());
    EXPECT_TRUE(s.preview.errorText().contains(QStringLiteral("gone.jpg"))) << s.preview.errorText().toStdString();
    EXPECT_TRUE(s.preview.showsPictureSharp()) << "nothing is outstanding any more";
}

TEST(ImagePreview, AMetafileIsPlayedOncePerZoomForAllItsTiles) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("shapes.emf"));
    ASSERT_TRUE(writeTestEmf(path));
    FilePictureLoader loader;
    Shown s;
    ctlImagePreview& p = s.preview;
    p.SetPicture(loader.LoadPicture(path));
    EXPECT_EQ(p.renderer().metafilePlays(), 1);
    p.SetZoom(800);
    EXPECT_EQ(p.renderer().metafilePlays(), 2);
    EXPECT_GE(p.renderer().tilesDrawn(), 9) << "a 300 x 300 frame and the ring around it";
    // Scrolling within the ring finds its tiles: the metafile is not played again for it; idle
    // time plays it once more for the ring around the new view, not once per tile.
    p.scrollTo(p.horizontalBarState().value + 60, p.verticalBarState().value + 60);
    EXPECT_EQ(p.renderer().metafilePlays(), 2);
    EXPECT_TRUE(p.showsPictureSharp());
    for (int i = 0; i < 5; ++i)
        QCoreApplication::processEvents();
    EXPECT_LE(p.renderer().metafilePlays(), 3);
}

TEST(ImagePreview, AHeavyMetafileIsPlayedInTheBackgroundAndZoomsThatPassedAreDropped) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("heavy.emf"));
    ASSERT_TRUE(writeHeavyTestEmf(path, 160));
    ASSERT_GT(QFileInfo(path).size(), PreviewRenderer::kHeavyMetafileBytes);
    FilePictureLoader loader;
    Shown s;
    ctlImagePreview& p = s.preview;
    p.showPicture(loader.LoadPicture(path), filled(40, 30, Qt::magenta));
    EXPECT_FALSE(p.showsPictureSharp());
    EXPECT_TRUE(near(QColor(grabFrame(p).pixel(150, 150)), Qt::magenta)) << "the thumbnail stands in";
    ASSERT_SOON(p.showsPictureSharp());
    // 20 cm at 100 % is wider than the frame: its left edge shows blue shades, its right edge red ones.
    QImage shot = grabFrame(p);
    EXPECT_GT(QColor(shot.pixel(10, 150)).blue(), 2 * QColor(shot.pixel(10, 150)).red());
    EXPECT_GT(QColor(shot.pixel(290, 150)).red(), 2 * QColor(shot.pixel(290, 150)).blue());
    EXPECT_EQ(p.renderer().metafilePlays(), 1);

    // A slider dragged over twenty zooms: the one played at the time and the last are played, not
    // the ones in between; meanwhile the last drawing stands in, scaled.
    for (int zoom = 110; zoom <= 300; zoom += 10)
        p.SetZoom(zoom);
    shot = grabFrame(p);
    EXPECT_GT(QColor(shot.pixel(10, 150)).blue(), 2 * QColor(shot.pixel(10, 150)).red()) << "not an empty frame";
    ASSERT_SOON(p.showsPictureSharp());
    EXPECT_LE(p.renderer().metafilePlays(), 3);
    EXPECT_EQ(p.Zoom(), 300);
}
