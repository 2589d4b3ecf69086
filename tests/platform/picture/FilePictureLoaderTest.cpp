// SPDX-License-Identifier: GPL-2.0-or-later
#include "platform/picture/FilePictureLoader.h"

#include "common/AppError.h"
#include "common/Units.h"
#include "platform/picture/Metafile.h"
#include "tests/platform/picture/EmfWriter.h"
#include "tests/support/TestSupport.h"

#include <QFile>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <functional>
#include <thread>
#include <vector>

namespace {

/// Red left half, blue right half.
QImage halves(int w, int h) {
    QImage image(w, h, QImage::Format_RGB32);
    image.fill(Qt::blue);
    QPainter(&image).fillRect(0, 0, w / 2, h, Qt::red);
    return image;
}

/// Draws the whole picture stretched over a w x h image on white.
QImage render(const Picture& picture, int w, int h) {
    QImage out(w, h, QImage::Format_RGB32);
    out.fill(Qt::white);
    QPainter painter(&out);
    // The source rectangle is the picture's whole extent in pixels, so the picture is stretched
    // over all of the w x h target.
    picture.draw(painter, QRectF(0, 0, w, h),
                 QRectF(0, 0, units::pixelsFromHimetric(picture.widthHimetric()),
                        units::pixelsFromHimetric(picture.heightHimetric())));
    return out;
}

// Compares each RGB channel separately and ignores alpha. The default tolerance of 40 absorbs JPEG
// and scaling error.
bool near(QRgb a, QColor b, int tolerance = 40) {
    return std::abs(qRed(a) - b.red()) <= tolerance && std::abs(qGreen(a) - b.green()) <= tolerance &&
           std::abs(qBlue(a) - b.blue()) <= tolerance;
}

// Returns the number of the AppError that action throws, filling description when asked. 0 means
// nothing was thrown. Any other exception type is not caught and so fails the test.
int errorNumber(const std::function<void()>& action, QString* description = nullptr) {
    try {
        action();
    } catch (const AppError& e) {
        if (description)
            *description = e.description();
        return e.number();
    }
    return 0;
}

class FilePictureLoaderTest : public testing::Test {
protected:
    QString path(const QString& name) const { return m_dir.filePath(name); }
    QString copyFixture(const QString& fixture, const QString& as) const {
        const QString to = path(as);
        QFile::copy(testDataPath(QStringLiteral("pictures/") + fixture), to);
        return to;
    }
    // ASSERT_TRUE returns only from this helper: a failed open ends writeBytes, but the calling
    // test goes on.
    static void writeBytes(const QString& file, const QByteArray& bytes) {
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }

    // Each test gets its own temporary directory, removed together with the fixture.
    QTemporaryDir m_dir;
    FilePictureLoader m_loader;
};

} // namespace

TEST_F(FilePictureLoaderTest, RecognisesEveryFormatByContent) {
    // Every file carries a misleading extension.
    ASSERT_TRUE(halves(30, 20).save(path(QStringLiteral("png.jpg")), "PNG"));
    ASSERT_TRUE(halves(30, 20).save(path(QStringLiteral("bmp.gif")), "BMP"));
    ASSERT_TRUE(halves(30, 20).save(path(QStringLiteral("jpeg.bmp")), "JPEG", 95));
    ASSERT_TRUE(halves(32, 32).save(path(QStringLiteral("icon.png")), "ICO"));
    copyFixture(QStringLiteral("two_frames.gif"), QStringLiteral("gif.pcx"));
    copyFixture(QStringLiteral("rgb_24bit.pcx"), QStringLiteral("pcx.bmp"));
    ASSERT_TRUE(writeTestEmf(path(QStringLiteral("emf.jpg")), 5000, 3000));

    struct Case {
        const char* file;
        PictureKind kind;
        QSize pixels;       // upright size in pixels, turned into HIMETRIC below
        QColor leftColour;  // at a quarter of the width, half the height
        QColor rightColour; // at three quarters
    };
    // In an 80 x 60 render, (20, 30) and (60, 30) are the probe points. An invalid QColor skips
    // the colour check; the PCX is compared with its reference image below instead.
    const Case cases[] = {
        {"png.jpg", PictureKind::Bitmap, {30, 20}, Qt::red, Qt::blue},
        {"bmp.gif", PictureKind::Bitmap, {30, 20}, Qt::red, Qt::blue},
        {"jpeg.bmp", PictureKind::Bitmap, {30, 20}, Qt::red, Qt::blue},
        {"icon.png", PictureKind::Icon, {32, 32}, Qt::red, Qt::blue},
        {"gif.pcx", PictureKind::Bitmap, {12, 8}, Qt::red, Qt::red}, // the first frame only
        {"pcx.bmp", PictureKind::Bitmap, {23, 17}, QColor(), QColor()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        const PicturePtr picture = m_loader.LoadPicture(path(QString::fromLatin1(c.file)));
        ASSERT_TRUE(picture);
        EXPECT_EQ(picture->kind(), c.kind);
        // Both sides go through units::himetricFromPixels, so the test does not fix a pixel
        // density.
        EXPECT_EQ(picture->widthHimetric(), units::himetricFromPixels(c.pixels.width()));
        EXPECT_EQ(picture->heightHimetric(), units::himetricFromPixels(c.pixels.height()));
        EXPECT_EQ(picture->fullImage().size(), c.pixels);
        if (c.leftColour.isValid()) {
            const QImage drawn = render(*picture, 80, 60);
            EXPECT_TRUE(near(drawn.pixel(20, 30), c.leftColour)) << std::hex << drawn.pixel(20, 30);
            EXPECT_TRUE(near(drawn.pixel(60, 30), c.rightColour)) << std::hex << drawn.pixel(60, 30);
        }
    }
    // The PCX draws what its decoder reads.
    const QImage reference(testDataPath(QStringLiteral("pictures/rgb_24bit.png")));
    EXPECT_EQ(m_loader.LoadPicture(path(QStringLiteral("pcx.bmp")))->fullImage().convertToFormat(QImage::Format_RGB32),
              reference.convertToFormat(QImage::Format_RGB32));

    // The metafile reports its frame and stays a metafile.
    const PicturePtr emf = m_loader.LoadPicture(path(QStringLiteral("emf.jpg")));
    EXPECT_EQ(emf->kind(), PictureKind::Metafile);
    // The frame given to writeTestEmf comes back exactly, not rounded through pixels.
    EXPECT_EQ(emf->widthHimetric(), 5000);
    EXPECT_EQ(emf->heightHimetric(), 3000);
}

TEST_F(FilePictureLoaderTest, JpegsAreShownUpright) {
    // 40 x 20, red left half; orientation 6 needs a quarter turn clockwise, so red ends up on top.
    struct Case {
        int orientation;
        QSize size;
        QPoint red;
        QPoint blue;
    };
    // For orientation 8 the turn is counter-clockwise, so red ends at the bottom. Orientation 3 is
    // a half turn, which moves red to the right.
    const Case cases[] = {
        {6, {20, 40}, {10, 8}, {10, 32}},
        {8, {20, 40}, {10, 32}, {10, 8}},
        {3, {40, 20}, {32, 10}, {8, 10}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.orientation);
        const PicturePtr picture =
            m_loader.LoadPicture(testDataPath(QStringLiteral("pictures/oriented_%1.jpg").arg(c.orientation)));
        EXPECT_EQ(picture->widthHimetric(), units::himetricFromPixels(c.size.width()));
        EXPECT_EQ(picture->heightHimetric(), units::himetricFromPixels(c.size.height()));
        const QImage full = picture->fullImage();
        ASSERT_EQ(full.size(), c.size);
        EXPECT_TRUE(near(full.pixel(c.red), Qt::red));
        EXPECT_TRUE(near(full.pixel(c.blue), Qt::blue));
        // A small drawing goes through the scaled decode and must be turned the same way.
        const QImage small = render(*picture, c.size.width() / 4, c.size.height() / 4);
        EXPECT_TRUE(near(small.pixel(c.red / 4), Qt::red));
        EXPECT_TRUE(near(small.pixel(c.blue / 4), Qt::blue));
    }
}

TEST_F(FilePictureLoaderTest, MissingAndUndecodableFilesGiveErrorsNamingTheFile) {
    QString description;
    const QString missing = path(QStringLiteral("gone.jpg"));
    // The description must contain the missing path. Passing the directory itself yields the same
    // number.
    EXPECT_EQ(errorNumber([&] { m_loader.LoadPicture(missing); }, &description), 53);
    EXPECT_TRUE(description.contains(missing)) << description.toStdString();
    EXPECT_EQ(errorNumber([&] { m_loader.LoadPicture(m_dir.path()); }), 53);

    // Truncated and damaged files of each format.
    ASSERT_TRUE(halves(64, 48).save(path(QStringLiteral("good.png")), "PNG"));
    ASSERT_TRUE(halves(64, 48).save(path(QStringLiteral("good.jpg")), "JPEG"));
    ASSERT_TRUE(halves(64, 48).save(path(QStringLiteral("good.bmp")), "BMP"));
    ASSERT_TRUE(writeTestEmf(path(QStringLiteral("good.emf"))));
    copyFixture(QStringLiteral("ega_4planes.pcx"), QStringLiteral("good.pcx"));
    copyFixture(QStringLiteral("two_frames.gif"), QStringLiteral("good.gif"));
    // Each format gets three kinds of damage: its first third, its first 10 bytes, and a copy
    // whose bytes from 2 to 59 are overwritten while the first two stay as they were.
    for (const QString ext : {"png", "jpg", "bmp", "emf", "pcx", "gif"}) {
        QFile good(path(QStringLiteral("good.") + ext));
        ASSERT_TRUE(good.open(QIODevice::ReadOnly));
        const QByteArray bytes = good.readAll();
        QByteArray scrambled = bytes;
        // For a file shorter than 60 bytes, the loop stops at its end instead.
        for (qsizetype i = 2; i < std::min<qsizetype>(scrambled.size(), 60); ++i)
            scrambled[i] = static_cast<char>(0xA5 ^ i);
        for (const QByteArray& bad : {bytes.left(bytes.size() / 3), bytes.left(10), scrambled}) {
            SCOPED_TRACE(ext.toStdString() + " of " + std::to_string(bad.size()) + " bytes");
            const QString file = path(QStringLiteral("bad.") + ext);
            writeBytes(file, bad);
            // A truncated JPEG or BMP still shows the part that is there; everything else is refused.
            const int number = errorNumber([&] { m_loader.LoadPicture(file); }, &description);
            if (number != 0) {
                EXPECT_EQ(number, 481);
                // The file, then a short reason in brackets.
                EXPECT_TRUE(description.startsWith(QStringLiteral("Invalid picture: ") + file + QStringLiteral(" (")))
                    << description.toStdString();
                EXPECT_TRUE(description.endsWith(QLatin1Char(')')));
            } else {
                EXPECT_TRUE(ext == QStringLiteral("jpg") || ext == QStringLiteral("bmp"));
                // A 10-byte stub must be refused even as JPEG or BMP. Only the one-third and
                // scrambled copies may load.
                EXPECT_NE(bad.size(), 10);
            }
        }
    }
    // A header claiming 65535 x 65535 pixels (16 GB) is refused, not allocated.
    QByteArray huge("BM", 2);
    const auto le32 = [&huge](quint32 v) {
        for (int i = 0; i < 4; ++i)
            huge.append(static_cast<char>((v >> (8 * i)) & 0xFF));
    };
    // The writes follow the BMP file and info header layout. They give the file size, a reserved
    // word, a pixel-data offset of 54, a header size of 40, the width, the height, the planes and
    // bit count packed into one word, and six zero fields. Only 64 bytes of pixels follow.
    le32(54 + 64);
    le32(0);
    le32(54);
    le32(40);
    le32(65535);
    le32(65535);
    le32(1 | (24 << 16)); // one plane, 24 bits per pixel
    for (int i = 0; i < 6; ++i)
        le32(0);
    huge.append(64, '\x7f');
    writeBytes(path(QStringLiteral("huge.bmp")), huge);

    // A pipe named like a picture is refused at once instead of blocking the loading thread.
    const QByteArray fifo = QFile::encodeName(path(QStringLiteral("pipe.jpg")));
    // A reader opening a FIFO waits until a writer appears, so the loader has to check the file
    // type before opening it.
    ASSERT_EQ(::mkfifo(fifo.constData(), 0600), 0);
    writeBytes(path(QStringLiteral("text.jpg")), "just some text, not a picture\n");
    writeBytes(path(QStringLiteral("empty.bmp")), {});
    QByteArray threeBits = huge;
    // From the layout above, bytes 18..25 are the width and height, now 4 x 4. Byte 28 is the low
    // byte of the bit count, now 3, a depth BMP does not define.
    threeBits.replace(18, 8, QByteArray("\x04\0\0\0\x04\0\0\0", 8));
    threeBits[28] = 3;
    writeBytes(path(QStringLiteral("three-bits.bmp")), threeBits);
    QFile emf(path(QStringLiteral("good.emf")));
    ASSERT_TRUE(emf.open(QIODevice::ReadOnly));
    // The first 200 bytes keep the start of the metafile but lose the rest of its records.
    writeBytes(path(QStringLiteral("cut.emf")), emf.readAll().left(200));
    QByteArray badJpegHeader("\xFF\xD8\xFF\xC0\x00\x02\xFF\xD9", 8);
    writeBytes(path(QStringLiteral("bad-header.jpg")), badJpegHeader);
    struct Reason {
        const char* file;
        const char* reason;
    };
    const std::vector<Reason> reasons = {
        {"huge.bmp", "too large for memory"},         {"pipe.jpg", "not a regular file"},
        {"text.jpg", "not a picture format we read"}, {"empty.bmp", "empty file"},
        {"three-bits.bmp", "BMP with 3-bit pixels"},  {"cut.emf", "metafile cut short"},
        {"bad-header.jpg", "damaged header"},
    };
    for (const Reason& r : reasons) {
        const QString file = path(QString::fromLatin1(r.file));
        EXPECT_EQ(errorNumber([&] { m_loader.LoadPicture(file); }, &description), 481) << r.file;
        // The whole description is compared, so the wording and the bracketed reason must both
        // match exactly.
        EXPECT_EQ(description.toStdString(),
                  QStringLiteral("Invalid picture: %1 (%2)").arg(file, QString::fromLatin1(r.reason)).toStdString());
    }
}

// Damage inside a JPEG's picture data shows the picture as far as it decodes, grey after that, in
// the thumbnail and at full size; a JPEG with no picture data is refused.
TEST_F(FilePictureLoaderTest, DamagedJpegsShowAsFarAsTheyDecode) {
    QImage red(64, 256, QImage::Format_RGB32);
    red.fill(Qt::red);
    ASSERT_TRUE(red.save(path(QStringLiteral("good.jpg")), "JPEG", 90));
    QFile good(path(QStringLiteral("good.jpg")));
    ASSERT_TRUE(good.open(QIODevice::ReadOnly));
    const QByteArray bytes = good.readAll();
    // The first FF DA pair starts the scan, and the compressed picture data follows it. So middle
    // falls halfway through that data.
    const qsizetype scan = bytes.indexOf(QByteArray("\xFF\xDA", 2));
    ASSERT_GT(scan, 0);
    const qsizetype middle = scan + (bytes.size() - scan) / 2;
    QByteArray stray = bytes;
    // Two bytes in the middle of the data become FF 99, a marker-like pair where the decoder
    // expects data.
    stray.replace(middle, 2, QByteArray("\xFF\x99", 2));
    struct Case {
        const char* name;
        QByteArray bytes;
        bool greyEnd;
    };
    const std::vector<Case> cases = {
        {"no-end-marker.jpg", bytes.left(bytes.size() - 2), false},
        {"cut.jpg", bytes.left(middle), true},
        {"stray-marker.jpg", stray, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString file = path(QString::fromLatin1(c.name));
        writeBytes(file, c.bytes);
        PicturePtr picture;
        ASSERT_NO_THROW(picture = m_loader.LoadPicture(file));
        // 32 x 128 is half of 64 x 256, so both a scaled drawing and the full image are checked.
        for (const QImage& image : {render(*picture, 32, 128), picture->fullImage()}) {
            EXPECT_TRUE(near(image.pixel(1, 1), Qt::red));
            // The probe sits two pixels in from the bottom-right corner, the last part of the
            // picture to decode.
            const QRgb last = image.pixel(image.width() - 2, image.height() - 2);
            EXPECT_TRUE(near(last, c.greyEnd ? QColor(128, 128, 128) : QColor(Qt::red), 20)) << std::hex << last;
        }
    }
    // The headers are kept, with the end marker placed straight after them, so there is no picture
    // data at all.
    writeBytes(path(QStringLiteral("no-data.jpg")), bytes.left(scan) + QByteArray("\xFF\xD9", 2));
    EXPECT_EQ(errorNumber([&] { m_loader.LoadPicture(path(QStringLiteral("no-data.jpg"))); }), 481);
}

TEST_F(FilePictureLoaderTest, DrawingSmallKeepsFullDecodesOutOfMemory) {
    const QImage big = halves(2400, 1600);
    for (int i = 0; i < 4; ++i)
        ASSERT_TRUE(big.save(path(QStringLiteral("big%1.jpg").arg(i)), "JPEG", 90));
    // The 8 MiB budget is smaller than one full 2400 x 1600 decode.
    const auto cache = std::make_shared<picture::PixelCache>(8 * 1024 * 1024);
    FilePictureLoader loader(cache);
    std::vector<PicturePtr> pictures;
    for (int i = 0; i < 4; ++i) {
        pictures.push_back(loader.LoadPicture(path(QStringLiteral("big%1.jpg").arg(i))));
        // 97 x 65 keeps roughly the 3:2 shape. x = 20 and x = 80 lie either side of the middle at
        // 48.
        const QImage thumb = render(*pictures.back(), 97, 65);
        EXPECT_TRUE(near(thumb.pixel(20, 30), Qt::red));
        EXPECT_TRUE(near(thumb.pixel(80, 30), Qt::blue));
    }
    // Four thumbnails need far less than one full decode (2400 x 1600 x 4 = 15 MB).
    EXPECT_LT(cache->usedBytes(), 1024 * 1024);

    // A full decode is made on demand; with a budget smaller than it, it is not kept.
    const QImage full = pictures[0]->fullImage();
    EXPECT_EQ(full.size(), QSize(2400, 1600));
    // The full decode alone exceeds the budget, so staying within it means the decode was returned
    // without being kept.
    EXPECT_LE(cache->usedBytes(), cache->budgetBytes());

    // Releasing the pictures releases their pixels.
    pictures.clear();
    // The count reaches zero only once every PicturePtr is gone, so the cache holds no pixels on
    // its own.
    EXPECT_EQ(cache->usedBytes(), 0);
}

TEST_F(FilePictureLoaderTest, AFileThatHasGoneFailsCleanlyWhenPixelsAreNeeded) {
    const QString file = path(QStringLiteral("soon_gone.jpg"));
    ASSERT_TRUE(halves(1200, 800).save(file, "JPEG"));
    const PicturePtr picture = m_loader.LoadPicture(file);
    // After removal, only what LoadPicture already decoded remains available.
    ASSERT_TRUE(QFile::remove(file));
    // Still drawable at thumbnail size from what was decoded when it was loaded...
    EXPECT_TRUE(near(render(*picture, 97, 65).pixel(20, 30), Qt::red));
    // ...but full pixels are gone: a clear error, no crash.
    QString description;
    EXPECT_EQ(errorNumber([&] { picture->fullImage(); }, &description), 53);
    EXPECT_TRUE(description.contains(file));
    // A 1000 x 700 drawing needs more than the thumbnail holds, so it goes back to the missing
    // file and fails with the same number.
    EXPECT_EQ(errorNumber([&] { render(*picture, 1000, 700); }), 53);
}

TEST_F(FilePictureLoaderTest, PicturesDrawFromManyThreadsAtOnce) {
    const QString file = path(QStringLiteral("shared.png"));
    ASSERT_TRUE(halves(600, 400).save(file, "PNG"));
    const PicturePtr picture = m_loader.LoadPicture(file);
    ASSERT_TRUE(writeTestEmf(path(QStringLiteral("shared.emf"))));
    const PicturePtr metafile = m_loader.LoadPicture(path(QStringLiteral("shared.emf")));
    // Each thread writes only its own preallocated slot, and all threads are joined before the
    // results are read.
    std::vector<QImage> results(8);
    std::vector<std::thread> threads;
    for (int i = 0; i < 8; ++i)
        threads.emplace_back([&, i] {
            // The heights are 40, 70, 100 and 130, each drawn 1.5 times as wide.
            const int size = 40 + 30 * (i % 4); // different sizes need different renditions
            results[static_cast<std::size_t>(i)] = render(i % 2 ? *metafile : *picture, size * 3 / 2, size);
        });
    for (auto& t : threads)
        t.join();
    // Only even indices are checked. Those drew the PNG with its red and blue halves; odd ones
    // drew the metafile.
    for (int i = 0; i < 8; i += 2) {
        const QImage& r = results[static_cast<std::size_t>(i)];
        EXPECT_TRUE(near(r.pixel(r.width() / 4, r.height() / 2), Qt::red));
        EXPECT_TRUE(near(r.pixel(r.width() * 3 / 4, r.height() / 2), Qt::blue));
    }
}

TEST_F(FilePictureLoaderTest, MetafilesStayVectorAndKeepTheirBytes) {
    const QString file = path(QStringLiteral("shapes.emf"));
    ASSERT_TRUE(writeTestEmf(file, 5000, 3000));
    const PicturePtr picture = m_loader.LoadPicture(file);
    // 5000 x 3000 HIMETRIC is 189 x 113 pixels; drawn eight times larger the rectangle's edge at the
    // middle stays a sharp step between blue and the white background or the ellipse's red.
    const QImage big = render(*picture, 1512, 908);
    EXPECT_TRUE(near(big.pixel(200, 450), Qt::blue, 10));
    int blended = 0; // pixels of the edge that are neither blue nor white: a bitmap would smear it
    for (int x = 730; x < 790; ++x)
        blended += !near(big.pixel(x, 600), Qt::blue, 10) && !near(big.pixel(x, 600), Qt::white, 10);
    EXPECT_LE(blended, 2);
    EXPECT_TRUE(near(big.pixel(730, 600), Qt::blue, 10));
    EXPECT_TRUE(near(big.pixel(789, 600), Qt::white, 10));
    // The ellipse is centred at device (120, 48), which maps to (1134, 454) in this render.
    EXPECT_TRUE(near(big.pixel(1134, 454), Qt::red, 10));
    const QImage full = picture->fullImage();
    EXPECT_EQ(full.size(), QSize(189, 113));
    EXPECT_TRUE(near(full.pixel(20, 30), Qt::blue, 10));

    QFile original(file);
    ASSERT_TRUE(original.open(QIODevice::ReadOnly));
    const auto data = picture::metafileData(*picture);
    ASSERT_TRUE(data);
    // The kept bytes must match the file byte for byte, alongside an SVG rendering.
    EXPECT_EQ(data->emf, original.readAll());
    EXPECT_TRUE(data->svg.contains("<svg"));
    // A bitmap picture carries no metafile data, so metafileData gives an empty result for it.
    EXPECT_FALSE(picture::metafileData(
        *m_loader.LoadPicture(copyFixture(QStringLiteral("mono_1bit.pcx"), QStringLiteral("mono.pcx")))));
}
