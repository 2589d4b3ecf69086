// SPDX-License-Identifier: GPL-2.0-or-later
#include "thumbnailer/Thumbnailer.h"
#include "platform/picture/FilePictureLoader.h"
#include "tests/platform/picture/EmfWriter.h"
#include "tests/support/TestSupport.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using thumbnailer::Request;

namespace {

// qEnvironmentVariable gives an empty string when FRAMELLA_TEST_DATA is unset, so the result is
// then "/" followed by the name.
QString testData(const QString& name) {
    return qEnvironmentVariable("FRAMELLA_TEST_DATA") + QLatin1Char('/') + name;
}

// The loader is a function-local static, built on the first call and shared by every test after
// that.
const FilePictureLoader& loader() {
    static const FilePictureLoader instance(std::make_shared<picture::PixelCache>(), {}, nullptr);
    return instance;
}

/// The mean colour of a square of `image` around `at`, so scaling filters do not matter.
QColor meanAround(const QImage& image, QPointF at, int half = 2) {
    // The function averages a square with sides of 2 * half + 1 pixels around `at`, skipping
    // pixels that fall outside the image. With half = 2 that is up to 25 pixels; when none are
    // inside, it returns an invalid QColor. Each channel's mean is truncated to an integer.
    double r = 0, g = 0, b = 0;
    int n = 0;
    const QImage rgb = image.convertToFormat(QImage::Format_RGB32);
    for (int y = int(at.y()) - half; y <= int(at.y()) + half; ++y)
        for (int x = int(at.x()) - half; x <= int(at.x()) + half; ++x) {
            if (!rgb.rect().contains(x, y))
                continue;
            const QColor c = rgb.pixelColor(x, y);
            r += c.red();
            g += c.green();
            b += c.blue();
            ++n;
        }
    return n ? QColor(int(r / n), int(g / n), int(b / n)) : QColor();
}

// Two colours are near when each of red, green and blue differs by at most `tolerance`; alpha is
// not compared.
bool near(QColor a, QColor b, int tolerance = 24) {
    return std::abs(a.red() - b.red()) <= tolerance && std::abs(a.green() - b.green()) <= tolerance &&
           std::abs(a.blue() - b.blue()) <= tolerance;
}

} // namespace

// A size of 0 in a row means the arguments must be refused with a non-empty error. When the size
// is given twice, as in "-s64 --size=32", the later value, 32, is the one kept. Everything after
// "--" is a name even when it starts with a dash, and shell characters in a name are kept as
// written.
TEST(ThumbnailerTest, ReadsTheCommandLinesThatThumbnailFactoriesRun) {
    const struct {
        QStringList arguments;
        int size; // 0: refused
        const char* input;
        const char* output;
    } cases[] = {
        {{"-s", "128", "/p/a.emf", "/tmp/out.png"}, 128, "/p/a.emf", "/tmp/out.png"},
        {{"--size", "256", "/p/a.pcx", "/o.png"}, 256, "/p/a.pcx", "/o.png"},
        {{"/p/a.bmp", "/o.png", "-s", "1024"}, 1024, "/p/a.bmp", "/o.png"},
        {{"-s64", "--size=32", "in", "out"}, 32, "in", "out"},
        {{"-s", "128", "--", "-odd name.bmp", "-out.png"}, 128, "-odd name.bmp", "-out.png"},
        {{"-s", "128", "/p/it's a $(x); y.emf", "/o.png"}, 128, "/p/it's a $(x); y.emf", "/o.png"},
        {{"/p/a.emf", "/o.png"}, 0, "", ""},                    // no size
        {{"-s", "0", "/p/a.emf", "/o.png"}, 0, "", ""},         // no room
        {{"-s", "99999", "/p/a.emf", "/o.png"}, 0, "", ""},     // more than any factory asks
        {{"-s", "12x", "/p/a.emf", "/o.png"}, 0, "", ""},       // not a number
        {{"-s"}, 0, "", ""},                                    // size missing
        {{"-s", "128", "/p/a.emf"}, 0, "", ""},                 // output missing
        {{"-s", "128", "/a", "/b", "/c"}, 0, "", ""},           // one too many
        {{"-s", "128", "-x", "/p/a.emf", "/o.png"}, 0, "", ""}, // unknown option
        {{"-s", "128", "", "/o.png"}, 0, "", ""},               // empty name
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.arguments.join(QLatin1Char(' ')).toStdString());
        QString error;
        const std::optional<Request> request = thumbnailer::parseArguments(c.arguments, &error);
        if (c.size == 0) {
            EXPECT_FALSE(request.has_value());
            EXPECT_FALSE(error.isEmpty());
            continue;
        }
        ASSERT_TRUE(request.has_value()) << error.toStdString();
        EXPECT_EQ(request->size, c.size);
        EXPECT_EQ(request->input, QString::fromUtf8(c.input));
        EXPECT_EQ(request->output, QString::fromUtf8(c.output));
    }
}

// Rows are checked in two steps of scale and rounding. For 4000 x 3000 in 256, the scale is 256 /
// 4000 = 0.064, which gives 256 x 192. For 189.1 x 113.5 in 128, the scale is about 0.677, giving
// 128 x 76.8, which rounds to 77. A zero width still yields 1 x 1.
TEST(ThumbnailerTest, ThumbnailsFitTheBoxKeepTheShapeAndOnlyMetafilesGrow) {
    const struct {
        QSizeF picture;
        int box;
        bool scalable;
        QSize expected;
    } cases[] = {
        {{4000, 3000}, 256, false, {256, 192}}, {{3000, 4000}, 128, false, {96, 128}},
        {{100, 50}, 256, false, {100, 50}}, // a small picture stays as it is
        {{100, 50}, 256, true, {256, 128}}, // a metafile draws at the size asked for
        {{20000, 1}, 128, false, {128, 1}}, // never thinner than a pixel
        {{189.1, 113.5}, 128, true, {128, 77}}, {{0, 10}, 128, false, {1, 1}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(thumbnailer::thumbnailSize(c.picture, c.box, c.scalable), c.expected)
            << c.picture.width() << "x" << c.picture.height() << " in " << c.box;
}

TEST(ThumbnailerTest, DrawsMetafilesPcxAndBmpVariantsAsTheBrowserDoes) {
    QTemporaryDir dir;
    const QString emf = dir.filePath(QStringLiteral("drawing.emf"));
    // The metafile is 5000 x 3000, so a 128 box gives 128 x 3000 / 5000 = 76.8, rounded to 77
    // rows. Point (32, 38) lies in the left half and (96, 38) in the right half.
    ASSERT_TRUE(writeTestEmf(emf, 5000, 3000));
    // The metafile: on white, the blue rectangle over its left half, the red ellipse in the right.
    const thumbnailer::Rendered drawing = thumbnailer::renderThumbnail(loader(), emf, 128);
    ASSERT_FALSE(drawing.image.isNull()) << drawing.error.toStdString();
    EXPECT_EQ(drawing.image.size(), QSize(128, 77));
    EXPECT_TRUE(near(meanAround(drawing.image, {32, 38}), Qt::blue))
        << meanAround(drawing.image, {32, 38}).name().toStdString();
    EXPECT_TRUE(near(meanAround(drawing.image, {96, 38}), Qt::red))
        << meanAround(drawing.image, {96, 38}).name().toStdString();
    EXPECT_TRUE(near(drawing.image.pixelColor(127, 0), Qt::white));

    // Raster pictures: the thumbnail shows what the full picture shows at the same place.
    const QStringList rasters{testData("pictures/rgb_24bit.pcx"),   testData("pictures/planar_3planes.pcx"),
                              testData("pictures/mono_1bit.pcx"),   testData("fuzz/bmp_fuzzer/rgb565.bmp"),
                              testData("fuzz/bmp_fuzzer/os2.bmp"),  testData("fuzz/bmp_fuzzer/rle8.bmp"),
                              testData("fuzz/bmp_fuzzer/argb.bmp"), testData("fuzz/bmp_fuzzer/pal4.bmp"),
                              testData("fuzz/bmp_fuzzer/mono.bmp")};
    for (const QString& path : rasters) {
        SCOPED_TRACE(path.toStdString());
        const QImage full = loader().LoadPicture(path)->fullImage();
        ASSERT_FALSE(full.isNull());
        // The full picture, smoothly scaled to the thumbnail's exact size, serves as the
        // reference. The 3 x 3 means at the centre must agree within 40 per channel.
        const int box = 24;
        const thumbnailer::Rendered thumb = thumbnailer::renderThumbnail(loader(), path, box);
        ASSERT_FALSE(thumb.image.isNull()) << thumb.error.toStdString();
        EXPECT_EQ(thumb.image.size(), thumbnailer::thumbnailSize(QSizeF(full.size()), box, false));
        const QImage reference = full.scaled(thumb.image.size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        const QPointF middle(thumb.image.width() / 2.0, thumb.image.height() / 2.0);
        EXPECT_TRUE(near(meanAround(thumb.image, middle, 1), meanAround(reference, middle, 1), 40))
            << meanAround(thumb.image, middle, 1).name().toStdString() << " vs "
            << meanAround(reference, middle, 1).name().toStdString();
    }
}

// The inputs are a missing file, a folder, /dev/zero, a FIFO with no writer, an empty file, text,
// and a BMP header with no pixels. Opening a FIFO for reading waits for a writer, so a refusal
// within 5 seconds also shows it was never read that way.
TEST(ThumbnailerTest, RefusesWhatIsNoPictureWithoutWaitingOrCrashing) {
    QTemporaryDir dir;
    const QString fifo = dir.filePath(QStringLiteral("pipe.bmp"));
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    const QString empty = dir.filePath(QStringLiteral("empty.emf"));
    QFile(empty).open(QIODevice::WriteOnly);
    const QString text = dir.filePath(QStringLiteral("notes.pcx"));
    {
        QFile f(text);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("not a picture at all\n");
    }
    // A header that claims 60000 x 60000 pixels.
    const QString huge = dir.filePath(QStringLiteral("huge.bmp"));
    {
        // The 54 bytes are the standard 14-byte BMP file header followed by a 40-byte info header.
        // put32 writes little-endian values: file size and pixel offset at 2 and 10, header size
        // at 14, width and height at 18 and 22, planes at 26 and bits per pixel at 28. At 24 bits,
        // 60000 x 60000 pixels would need about 10.8 GB.
        QByteArray bmp(54, '\0');
        bmp[0] = 'B';
        bmp[1] = 'M';
        auto put32 = [&bmp](int at, quint32 v) {
            for (int i = 0; i < 4; ++i)
                bmp[at + i] = char((v >> (8 * i)) & 0xFF);
        };
        put32(2, 54);
        put32(10, 54);
        put32(14, 40);
        put32(18, 60000);
        put32(22, 60000);
        bmp[26] = 1;
        bmp[28] = 24;
        QFile f(huge);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bmp);
    }
    for (const QString& path :
         {dir.filePath(QStringLiteral("gone.emf")), dir.path(), QStringLiteral("/dev/zero"), fifo, empty, text, huge}) {
        SCOPED_TRACE(path.toStdString());
        QElapsedTimer timer;
        timer.start();
        const thumbnailer::Rendered result = thumbnailer::renderThumbnail(loader(), path, 256);
        EXPECT_TRUE(result.image.isNull());
        EXPECT_FALSE(result.error.isEmpty());
        EXPECT_LT(timer.elapsed(), 5000) << "refused at once";
    }
}

TEST(ThumbnailerTest, TheOutputIsAWholePngOrLeftAsItWas) {
    QTemporaryDir dir;
    QImage image(40, 30, QImage::Format_ARGB32);
    image.fill(QColor(10, 200, 30, 128));
    const QString out = dir.filePath(QStringLiteral("thumb.png"));
    // An empty string means success, and the PNG round-trips even the half-transparent colour.
    ASSERT_EQ(thumbnailer::writePngAtomically(image, out), QString());
    const QImage back(out);
    ASSERT_EQ(back.size(), image.size());
    EXPECT_EQ(back.pixelColor(5, 5), image.pixelColor(5, 5));
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{"thumb.png"}) << "no temporary file is left";

    // A folder that does not exist: an error, and nothing written anywhere.
    const QString nowhere = dir.filePath(QStringLiteral("missing/thumb.png"));
    EXPECT_FALSE(thumbnailer::writePngAtomically(image, nowhere).isEmpty());
    // An image that cannot be written leaves the old file alone.
    EXPECT_FALSE(thumbnailer::writePngAtomically(QImage(), out).isEmpty());
    EXPECT_EQ(QImage(out).size(), image.size());
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{"thumb.png"});
}

TEST(ThumbnailerTest, TheTimeLimitEndsTheProcessWithItsOwnStatus) {
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // In the child, std::uint64_t{4} << 30 is 4294967296. The child then spins forever, so
        // only the limit can end it.
        thumbnailer::limitProcess(std::uint64_t{4} << 30, 1, 2);
        volatile unsigned long spin = 0;
        for (;;)
            spin = spin + 1;
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    // The child must end through exit, with status 3, and not be killed by a signal. If it was
    // killed, the message reports the signal number.
    ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
    EXPECT_EQ(WEXITSTATUS(status), 3);
}
