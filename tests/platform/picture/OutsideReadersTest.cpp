// SPDX-License-Identifier: GPL-2.0-or-later
// The loader against outside readers (ImageMagick, Pillow, netpbm, libheif's tools) over a picture of
// every variant of every format it reads (tests/road/pictures.tsv), and the grid's road against the
// preview's: the same pixels, the same refusals with the same reasons.
#include "platform/picture/FilePictureLoader.h"
#include "platform/picture/RasterDecoding.h"
#include "tests/road/RoadPictures.h"

#include "common/AppError.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>

using namespace picture;

namespace {

// Runs the action and reports an AppError as its number and description joined by a space, so both
// roads' refusals compare as plain strings. Success reads "no error". Any other exception type is
// not caught here.
std::string errorOf(const std::function<void()>& action) {
    try {
        action();
    } catch (const AppError& e) {
        return QStringLiteral("%1 %2").arg(e.number()).arg(e.description()).toStdString();
    }
    return "no error";
}

class OutsideReaders : public testing::Test {
protected:
    // This is declared before m_loader so that it is built first. The loader's thumbnail cache
    // takes its folder from this directory's path, and members are initialised in declaration
    // order.
    QTemporaryDir m_cacheHome;
    // A cache of the test's own, so that the thumbnail road is the one a first visit takes.
    FilePictureLoader m_loader{std::make_shared<PixelCache>(),
                               {},
                               std::make_shared<ThumbnailCache>(m_cacheHome.filePath(QStringLiteral("thumbnails")))};
};

} // namespace

TEST_F(OutsideReaders, EveryPictureDecodesAsTheyShowIt) {
    const auto pictures = road::roadPictures();
    ASSERT_FALSE(pictures.empty());
    for (const road::RoadPicture& p : pictures) {
        SCOPED_TRACE(p.file.toStdString() + " (" + p.what.toStdString() + ")");
        QImage full;
        try {
            // A refusal counts as one failure for this picture. The continue moves on so that one
            // bad fixture does not hide the rest.
            full = m_loader.LoadPicture(p.path())->fullImage();
        } catch (const AppError& e) {
            ADD_FAILURE() << "refused: " << e.description().toStdString();
            continue;
        }
        for (const QString& reader : p.readers) {
            QString why;
            const QImage theirs = road::outsideRendering(p, reader, &why);
            // ASSERT leaves the whole test, not only this reader. A reader that cannot render a
            // listed picture leaves nothing to compare with.
            ASSERT_FALSE(theirs.isNull()) << why.toStdString();
            EXPECT_EQ(full.size(), theirs.size()) << reader.toStdString();
            const road::Difference d = road::difference(full, theirs);
            // p.tolerance is the largest difference this picture may show against an outside
            // reader. d.largest is the biggest difference found over its pixels.
            EXPECT_LE(d.largest, p.tolerance) << reader.toStdString() << ": " << d.describe().toStdString();
        }
        // The grid's road: these pictures are smaller than a thumbnail, so it hands out the whole
        // picture, decoded as the preview decodes it.
        try {
            // 97 x 82 is the grid's box, the same one the refusal test below uses.
            const PictureThumbnail thumbnail = m_loader.LoadThumbnail(p.path(), {97, 82});
            ASSERT_TRUE(thumbnail.picture);
            // The thumbnail's picture must report the same physical size in himetric units as the
            // picture the preview loads.
            EXPECT_EQ(thumbnail.picture->widthHimetric(), m_loader.LoadPicture(p.path())->widthHimetric());
            EXPECT_EQ(thumbnail.picture->heightHimetric(), m_loader.LoadPicture(p.path())->heightHimetric());
            // A largest difference of 0 demands identical pixels: the grid's road may not decode
            // these small pictures differently from the preview.
            EXPECT_EQ(road::difference(thumbnail.image, full).largest, 0) << "the thumbnail differs";
        } catch (const AppError& e) {
            ADD_FAILURE() << "the grid refuses what the preview shows: " << e.description().toStdString();
        }
    }
}

TEST_F(OutsideReaders, TheGridAndThePreviewRefuseTheSameFilesForTheSameReason) {
    QTemporaryDir dir;
    const auto fixture = [](const QString& name) {
        QFile file(QStringLiteral(FRAMELLA_TESTS_DIR "/data/road/") + name);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    };
    QByteArray threeBits = fixture(QStringLiteral("bmp_24bit.bmp"));
    // Offset 28 of a BMP is its bits-per-pixel field. Writing 3 there gives the "BMP with 3-bit
    // pixels" refusal the case table expects.
    threeBits[28] = 3;
    const QByteArray heic = fixture(QStringLiteral("heic_lossy.heic"));
    const QByteArray png = fixture(QStringLiteral("png_rgb.png"));
    const QByteArray webp = fixture(QStringLiteral("webp_lossy.webp"));
    const QByteArray jpeg = fixture(QStringLiteral("jpeg_baseline.jpg"));
    // Keeps everything before the first start-of-scan marker, then appends an end-of-image marker.
    // The result is a JPEG with all its headers and no scan data.
    QByteArray noScan = jpeg.left(jpeg.indexOf(QByteArray("\xFF\xDA", 2))) + QByteArray("\xFF\xD9", 2);
    // A null reason checks only the common prefix of the message. The text that follows it for a
    // cut HEIF file is not fixed by this test.
    const struct {
        const char* name;
        QByteArray bytes;
        const char* reason;
    } cases[] = {
        {"empty.jpg", {}, "empty file"},
        {"text.png", "not a picture at all, only words", "not a picture format we read"},
        {"three-bit.bmp", threeBits, "BMP with 3-bit pixels"},
        {"cut-header.png", png.left(20), "damaged header"},
        {"cut-picture.png", png.left(png.size() / 2), "damaged picture data"},
        {"cut.heic", heic.left(heic.size() / 2), nullptr},
        {"cut-header.webp", webp.left(24), "damaged header"},
        {"no-scan.jpg", noScan, "damaged header"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = dir.filePath(QString::fromLatin1(c.name));
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(c.bytes);
        file.close();
        // The preview road decodes the whole picture and the grid road asks for a thumbnail. Both
        // must throw the same error string, or both must succeed.
        const std::string preview = errorOf([&] { m_loader.LoadPicture(path)->fullImage(); });
        const std::string grid = errorOf([&] { m_loader.LoadThumbnail(path, {97, 82}); });
        EXPECT_EQ(grid, preview);
        // Every refusal starts with error 481, the file's path and an opening parenthesis. With a
        // reason given, the whole message, closing parenthesis included, is fixed.
        const std::string refused = "481 Invalid picture: " + path.toStdString() + " (";
        if (c.reason)
            EXPECT_EQ(preview, refused + c.reason + ")");
        else
            EXPECT_EQ(preview.substr(0, refused.size()), refused);
    }
}

TEST_F(OutsideReaders, AHeifPictureServesSmallSizesFromItsOwnThumbnail) {
    const QString path = QStringLiteral(FRAMELLA_TESTS_DIR "/data/road/heic_with_thumbnail.heif");
    // {48, 32} is the size the source declares for this file.
    const RasterSource source{path, FileFormat::Heif, {48, 32}};
    // A 16 x 10 request is covered by the file's 16-pixel-wide thumbnail, so that thumbnail is
    // returned instead of a full decode.
    EXPECT_EQ(decodeRasterCovering(source, {16, 10}, {}).width(), 16) << "its 16-pixel thumbnail";
    // 20 x 13 is just beyond what the thumbnail covers. No size in between is produced: the decode
    // jumps straight to the full 48 x 32 picture.
    EXPECT_EQ(decodeRasterCovering(source, {20, 13}, {}).size(), QSize(48, 32)) << "too small: the picture";
}
