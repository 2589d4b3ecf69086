// SPDX-License-Identifier: GPL-2.0-or-later
// Pictures on screens of every density. ctest runs this program at QT_SCALE_FACTOR 1, 1.5 and 2,
// and once more with two screens of different density for the move from one to the other.
//
// The fine-detail check: a picture of vertical stripes two pixels wide, twice the device size of
// the place it is shown in at ratio 2. Drawn at device pixels on a 2x screen every device column
// is one stripe (black, white, black...); drawn at the logical size, four stripes share a pixel
// and the picture turns grey.
#include "common/ErrorReport.h"
#include "framella/thumbnails/ctlThumbNail.h"
#include "framella/thumbnails/ctlThumbNailList.h"
#include "framella/viewing/ctlImagePreview.h"
#include "platform/picture/FilePictureLoader.h"
#include "platform/picture/ImagePicture.h"
#include "platform/picture/ThumbnailCache.h"
#include "tagloupe/frmExifTags.h"
#include "tagloupe/metadata/PictureMetadata.h"
#include "tests/support/FakeDialogService.h"
#include "tests/support/FakeScreenService.h"
#include "tests/support/TestSupport.h"

#include <QDir>
#include <QGuiApplication>
#include <QScreen>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>
#include <QWindow>

#include <gtest/gtest.h>

#include <cmath>
#include <utility>

namespace {

/// The ratio ctest asked for (1 when it asked for none).
double wantedRatio() {
    const QByteArray factor = qgetenv("QT_SCALE_FACTOR");
    return factor.isEmpty() ? 1.0 : factor.toDouble();
}

/// Vertical stripes `width` pixels wide, black first.
QImage stripes(QSize size, int width) {
    QImage image(size, QImage::Format_RGB32);
    for (int y = 0; y < size.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < size.width(); ++x)
            line[x] = (x / width) % 2 == 0 ? qRgb(0, 0, 0) : qRgb(255, 255, 255);
    }
    return image;
}

/// How the device pixels of `area` (device pixels of `image`) change from one column to the next
/// along the middle row: about 255 for one-pixel black and white stripes, near 0 for grey.
double columnContrast(const QImage& image, const QRect& area) {
    const QRect inside = area.adjusted(2, 2, -2, -2).intersected(image.rect());
    const int y = inside.center().y();
    double sum = 0;
    for (int x = inside.left(); x < inside.right(); ++x)
        sum += std::abs(qGray(image.pixel(x + 1, y)) - qGray(image.pixel(x, y)));
    return inside.width() > 1 ? sum / (inside.width() - 1) : 0;
}

/// The device pixels a logical rectangle covers on an image of `ratio`.
QRect deviceRect(const QRect& logical, double ratio) {
    return QRect(
        QPoint(static_cast<int>(std::ceil(logical.left() * ratio)), static_cast<int>(std::ceil(logical.top() * ratio))),
        QPoint(static_cast<int>(std::floor((logical.right() + 1) * ratio)) - 1,
               static_cast<int>(std::floor((logical.bottom() + 1) * ratio)) - 1));
}

QImage grabbed(QWidget& widget) {
    return widget.grab().toImage().convertToFormat(QImage::Format_RGB32);
}

/// What each density must show: sharp stripes at 2, grey at 1. At 1.5 the stripes are neither;
/// there only sizes and geometry are checked.
void expectDetail(double ratio, double contrast) {
    if (ratio >= 2.0) {
        EXPECT_GT(contrast, 200.0) << "fine detail lost on a 2x screen";
    } else if (ratio <= 1.0) {
        EXPECT_LT(contrast, 40.0) << "stripes finer than a pixel should average to grey";
    }
}

class ScreenDensity : public testing::Test {
protected:
    void SetUp() override {
        ratio = qApp->devicePixelRatio();
        ASSERT_DOUBLE_EQ(ratio, wantedRatio()) << "the test does not run at the density it was asked for";
        ASSERT_TRUE(dir.isValid());
    }
    double ratio = 1;
    QTemporaryDir dir;
    RecordingErrorReporter reporter;
};

TEST_F(ScreenDensity, AThumbnailCellDrawsItsPictureAtDevicePixels) {
    ctlThumbNail cell;
    cell.resize(105, 113);
    cell.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&cell));
    // The geometry is the same in pixels on every screen.
    const QRect inner = cell.cell().pictureInnerRect();
    EXPECT_EQ(inner, QRect(4, 4, 97, 82));

    cell.SetPicture(ImagePicture::make(stripes({97 * 4, 82 * 4}, 2)));
    ASSERT_SOON(!cell.drawingPending()); // drawn on the background pool
    const QSize device(static_cast<int>(std::ceil(97 * ratio)), static_cast<int>(std::ceil(82 * ratio)));
    EXPECT_EQ(cell.cell().pictureImage().size(), device); // 194 x 164 at 2
    EXPECT_DOUBLE_EQ(cell.cell().pictureImage().devicePixelRatio(), ratio);

    const QImage screen = grabbed(cell);
    ASSERT_EQ(screen.size(), QSize(std::lround(105 * ratio), std::lround(113 * ratio)));
    expectDetail(ratio, columnContrast(screen, deviceRect(inner, ratio)));
}

TEST_F(ScreenDensity, TheListLoadsAFolderAtDevicePixelsAndCachesTheSizeItDraws) {
    stripes({97 * 4, 82 * 4}, 2).save(dir.filePath(QStringLiteral("stripes.bmp")));
    stripes({97 * 4, 82 * 4}, 2).save(dir.filePath(QStringLiteral("stripes2.bmp")));
    const QString cacheRoot = dir.filePath(QStringLiteral("cache"));
    auto loader = std::make_shared<FilePictureLoader>(nullptr, picture::DecodeLimits{},
                                                      std::make_shared<const picture::ThumbnailCache>(cacheRoot));
    ctlThumbNailList list(loader, reporter);
    list.resize(417, 317);
    list.ReadProperties(ctlThumbNailList::BrowserProperties());
    list.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&list));

    ASSERT_TRUE(list.LoadPicturesFromPath(QDir(dir.path()).absolutePath(), QStringLiteral("*.bmp")));
    ASSERT_EQ(list.ItemCount(), 2);
    const ThumbNailCell& first = *list.Item(1);
    EXPECT_EQ(first.pictureInnerRect(), QRect(4, 4, 97, 82)); // no picture border in the browser
    EXPECT_EQ(list.itemRect(1).topLeft(), QPoint(5, 5));
    const QSize device(static_cast<int>(std::ceil(97 * ratio)), static_cast<int>(std::ceil(82 * ratio)));
    EXPECT_EQ(first.pictureImage().size(), device);

    QWidget* viewport = list.focusProxy();
    ASSERT_NE(viewport, nullptr);
    const QImage screen = grabbed(*viewport);
    const QRect inner = first.pictureInnerRect().translated(list.itemRect(1).topLeft());
    expectDetail(ratio, columnContrast(screen, deviceRect(inner, ratio)));

    // The shared cache holds the size really drawn: "normal" (128) up to 128 device pixels,
    // "large" (256) above.
    const QString flavour = device.width() > 128 ? QStringLiteral("large") : QStringLiteral("normal");
    EXPECT_EQ(QDir(cacheRoot + QLatin1Char('/') + flavour).entryList(QDir::Files).size(), 2) << flavour.toStdString();
}

TEST_F(ScreenDensity, ThePreviewAtHalfSizeShowsEverySourcePixelOnA2xScreen) {
    // At 50 % a 2x screen has one device pixel per source pixel: one-pixel stripes stay sharp.
    ctlImagePreview preview;
    preview.resize(300 + 17 + 2, 300 + 17 + 25 + 2);
    preview.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&preview));
    preview.SetPicture(ImagePicture::make(stripes({400, 400}, 1)));
    preview.SetZoom(50);
    QCoreApplication::processEvents();

    EXPECT_EQ(preview.frameSize(), QSize(300, 300));
    EXPECT_EQ(preview.surface().width, 200);
    EXPECT_EQ(preview.surface().height, 200);
    const QImage screen = grabbed(*preview.frameWidget());
    const QRect surface(static_cast<int>(preview.surface().left), static_cast<int>(preview.surface().top), 200, 200);
    expectDetail(ratio, columnContrast(screen, deviceRect(surface, ratio)));
}

TEST_F(ScreenDensity, TagloupesPicturePaneDrawsAtDevicePixels) {
    const QString path = dir.filePath(QStringLiteral("stripes.jpg"));
    ASSERT_TRUE(stripes({128 * 4, 128 * 4}, 2).convertToFormat(QImage::Format_Grayscale8).save(path, "JPEG", 100));
    metadata::MetadataComponent component;
    dialogs::FakeDialogService dialogs;
    dialogs::FakeScreenService screenService;
    frmExifTags window(component, dialogs, screenService);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    EXPECT_EQ(window.picImage->geometry().topLeft(), QPoint(0, 0));
    EXPECT_EQ(window.picImage->width(), 128);

    dialogs.confirmFile(path);
    window.mnufileopen->trigger();
    ASSERT_NE(window.currentImage(), nullptr);
    const QImage screen = grabbed(*window.picImage);
    ASSERT_EQ(screen.width(), std::lround(128 * ratio));
    expectDetail(ratio, columnContrast(screen, deviceRect(window.picImage->contentsRect(), ratio)));
}

/// The screens of ratio 1 and 2 of the two-screen configuration; null where there is none.
std::pair<QScreen*, QScreen*> twoScreens() {
    QScreen* plain = nullptr;
    QScreen* dense = nullptr;
    for (QScreen* screen : QGuiApplication::screens()) {
        if (screen->devicePixelRatio() == 1.0)
            plain = screen;
        else if (screen->devicePixelRatio() == 2.0)
            dense = screen;
    }
    return {plain, dense};
}

// Run with two screens, the second twice as dense: a list moved there draws its thumbnails again
// for that screen, lazily and those in view first; until then the old drawings stand in.
TEST(ScreenChange, AListMovedToADenserScreenRedrawsWhatIsInViewFirst) {
    const auto [plain, dense] = twoScreens();
    if (!plain || !dense)
        GTEST_SKIP() << "needs the two-screen configuration";

    QTemporaryDir dir;
    for (int i = 0; i < 40; ++i)
        stripes({97 * 4, 82 * 4}, 2).save(dir.filePath(QStringLiteral("s%1.bmp").arg(i, 2, 10, QLatin1Char('0'))));
    auto loader = std::make_shared<FilePictureLoader>(
        nullptr, picture::DecodeLimits{},
        std::make_shared<const picture::ThumbnailCache>(dir.filePath(QStringLiteral("cache"))));
    RecordingErrorReporter reporter;
    ctlThumbNailList list(loader, reporter);
    list.resize(417, 317);
    list.ReadProperties(ctlThumbNailList::BrowserProperties());
    list.setScreen(plain);
    list.move(plain->geometry().topLeft());
    list.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&list));
    ASSERT_DOUBLE_EQ(list.devicePixelRatioF(), 1.0);
    ASSERT_TRUE(list.LoadPicturesFromPath(dir.path(), QStringLiteral("*.bmp")));
    ASSERT_EQ(list.Item(1)->pictureImage().size(), QSize(97, 82));

    list.windowHandle()->setScreen(dense);
    QWidget* viewport = list.focusProxy();
    viewport->repaint();
    const QSize dense2x(194, 164);
    int inView = 0;
    for (int i = 1; i <= list.ItemCount(); ++i) {
        if (!list.itemRect(i).intersects(viewport->rect()))
            continue;
        ++inView;
        ASSERT_SOON(list.Item(i)->pictureImage().size() == dense2x) << "cell " << i;
    }
    EXPECT_GE(inView, 9);
    // Cells far below the view are not drawn for the new screen until they are scrolled to.
    EXPECT_NE(list.Item(40)->pictureImage().size(), dense2x);
    EXPECT_EQ(list.Item(1)->pictureInnerRect(), QRect(4, 4, 97, 82));
    const QRect inner = list.Item(1)->pictureInnerRect().translated(list.itemRect(1).topLeft());
    ASSERT_SOON(columnContrast(grabbed(*viewport), deviceRect(inner, 2.0)) > 200.0);

    auto* bar = list.findChild<QScrollBar*>(QStringLiteral("vsrThumbList"));
    ASSERT_NE(bar, nullptr);
    bar->setValue(bar->maximum());
    ASSERT_SOON(list.Item(40)->pictureImage().size() == dense2x);
}

TEST(ScreenChange, APreviewMovedToADenserScreenDrawsItsTilesForIt) {
    const auto [plain, dense] = twoScreens();
    if (!plain || !dense)
        GTEST_SKIP() << "needs the two-screen configuration";

    ctlImagePreview preview;
    preview.resize(300 + 17 + 2, 300 + 17 + 25 + 2);
    preview.setScreen(plain);
    preview.move(plain->geometry().topLeft());
    preview.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&preview));
    preview.SetPicture(ImagePicture::make(stripes({400, 400}, 1)));
    preview.SetZoom(50);
    const QRect surface(static_cast<int>(preview.surface().left), static_cast<int>(preview.surface().top), 200, 200);
    EXPECT_LT(columnContrast(grabbed(*preview.frameWidget()), deviceRect(surface, 1.0)), 40.0);

    preview.windowHandle()->setScreen(dense);
    ASSERT_SOON(preview.frameWidget()->devicePixelRatioF() == 2.0);
    EXPECT_GT(columnContrast(grabbed(*preview.frameWidget()), deviceRect(surface, 2.0)), 200.0);
}

} // namespace
