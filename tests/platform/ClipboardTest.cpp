// SPDX-License-Identifier: GPL-2.0-or-later
#include "platform/clipboard/ClipboardService.h"

#include "common/AppError.h"
#include "platform/picture/FilePictureLoader.h"
#include "platform/picture/ImagePicture.h"
#include "tests/platform/picture/EmfPlusWriter.h"
#include "tests/platform/picture/EmfWriter.h"

#include <QBuffer>
#include <QClipboard>
#include <QFile>
#include <QGuiApplication>
#include <QImageReader>
#include <QMimeData>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// Reads only the PNG header through QImageReader::size, without decoding any pixels. The result is
// an invalid QSize when the bytes are not a readable PNG.
QSize pngSize(const QByteArray& bytes) {
    QBuffer buffer;
    buffer.setData(bytes);
    QImageReader reader(&buffer, "PNG");
    return reader.size();
}

/// A picture whose pixels can no longer be read.
class LostPicture final : public Picture {
public:
    PictureKind kind() const override { return PictureKind::Bitmap; }
    int widthHimetric() const override { return 2646; }
    int heightHimetric() const override { return 2646; }
    void draw(QPainter&, const QRectF&, const QRectF&) const override {}
    // Every attempt to get pixels throws the AppError with kFileNotFound. The failure test expects
    // this exact description to reach the caller.
    QImage fullImage() const override { throw AppError(errors::kFileNotFound, "File not found"); }
};

// A bitmap must travel at its full 640 x 480 and not as a reduced copy. It must also carry no EMF
// format, since only metafiles add their own bytes.
TEST(ClipboardTest, BitmapGoesAtItsFullSizeAsAnImage) {
    QImage image(640, 480, QImage::Format_RGB32);
    image.fill(Qt::red);
    const auto data = clipboard::pictureMimeData(ImagePicture(image));
    ASSERT_TRUE(data->hasImage());
    EXPECT_EQ(qvariant_cast<QImage>(data->imageData()).size(), QSize(640, 480));
    EXPECT_FALSE(data->hasFormat(clipboard::kEmfMimeType));
}

TEST(ClipboardTest, MetafileGoesAsItsOwnBytesAndAPngAtNaturalSize) {
    QTemporaryDir dir;
    const QString path = dir.filePath("drawing.emf");
    // The raw file bytes are read back so the clipboard data can be compared with them byte for
    // byte under both EMF MIME types.
    ASSERT_TRUE(writeTestEmf(path, 5000, 3000));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();

    // The loader has to classify the file as a metafile; only then does pictureMimeData add the
    // EMF bytes and render a PNG.
    const PicturePtr picture = FilePictureLoader().LoadPicture(path);
    ASSERT_EQ(picture->kind(), PictureKind::Metafile);
    const auto data = clipboard::pictureMimeData(*picture);
    EXPECT_EQ(data->data(clipboard::kEmfMimeType), bytes);
    EXPECT_EQ(data->data(clipboard::kXEmfMimeType), bytes);
    // 5000 x 3000 HIMETRIC is 189 x 113 pixels at the program's HIMETRIC factor.
    EXPECT_EQ(pngSize(data->data("image/png")), QSize(189, 113));
}

// A chart drawn from EMF+ records reaches other programs as the file's own bytes and as a PNG that
// shows its bars, whether or not the file also carries plain records.
TEST(ClipboardTest, EmfPlusChartsGoWithAPngThatShowsThem) {
    QTemporaryDir dir;
    ASSERT_TRUE(emfplus::writeFixtures(dir.path()));
    // Both fixture files are checked the same way, and each file's failures are tagged by
    // SCOPED_TRACE.
    for (const QString& name : {QStringLiteral("chart-dual.emf"), QStringLiteral("chart-emfplus.emf")}) {
        SCOPED_TRACE(name.toStdString());
        const QString path = dir.filePath(name);
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        const PicturePtr picture = FilePictureLoader().LoadPicture(path);
        const auto data = clipboard::pictureMimeData(*picture);
        EXPECT_EQ(data->data(clipboard::kEmfMimeType), file.readAll());
        QImage png;
        ASSERT_TRUE(png.loadFromData(data->data("image/png"), "PNG"));
        ASSERT_EQ(png.size(), QSize(378, 284)); // 10000 x 7500 HIMETRIC
        for (const emfplus::ChartPoint& c : emfplus::chartPoints()) {
            // Each sample point is scaled from the chart points' coordinates to the 378 x 284 PNG
            // by 378/320 and 284/240, then rounded to the nearest pixel.
            const QColor got = png.pixelColor(qRound(c.at.x() * 378 / 320), qRound(c.at.y() * 284 / 240));
            // The absolute channel differences are summed and allowed up to 90, for example 30 on
            // each of red, green and blue, so edge blending does not fail the check.
            EXPECT_LE(std::abs(got.red() - c.colour.red()) + std::abs(got.green() - c.colour.green()) +
                          std::abs(got.blue() - c.colour.blue()),
                      90)
                << c.at.x() << "," << c.at.y() << " is " << got.name().toStdString();
        }
    }
}

// The clipboard is first given the text "kept". The last check then shows that none of the failing
// copies replaced what was already there.
TEST(ClipboardTest, FailuresRaiseAClearErrorAndLeaveTheClipboardAlone) {
    clipboard::QtClipboardService service;
    QGuiApplication::clipboard()->setText("kept");
    try {
        clipboard::copyPicture(service, LostPicture());
        FAIL() << "no error";
    } catch (const AppError& error) {
        EXPECT_EQ(error.description(), "File not found");
    }
    // An empty image is refused with an AppError, both as a picture and when copied directly.
    EXPECT_THROW(clipboard::copyPicture(service, ImagePicture(QImage())), AppError);
    EXPECT_THROW(clipboard::copyImage(service, QImage()), AppError);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), "kept");
}

// copyImage puts the image on the system clipboard at its own 97 x 82 size.
TEST(ClipboardTest, QtClipboardHoldsTheImage) {
    clipboard::QtClipboardService service;
    QImage thumb(97, 82, QImage::Format_RGB32);
    thumb.fill(Qt::blue);
    clipboard::copyImage(service, thumb);
    EXPECT_EQ(QGuiApplication::clipboard()->image().size(), QSize(97, 82));
}

} // namespace
