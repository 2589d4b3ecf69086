// SPDX-License-Identifier: GPL-2.0-or-later
#include "framella/viewing/modGraphics.h"

#include "common/AppError.h"
#include "common/Units.h"
#include "platform/picture/FilePictureLoader.h"
#include "platform/picture/ImagePicture.h"

#include <QFile>
#include <QPainter>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <mutex>
#include <vector>

namespace {

/// Records every report and answers with a fixed choice.
class RecordingReporter final : public ErrorReporter {
public:
    // Tests modGraphics. fittedRect computes where a picture of a given HIMETRIC size fits,
    // centred, in a pixel surface. DrawFittedPicture clears the surface and draws the picture
    // there, and CopyImage draws with an explicit rectangle and scale. Failures go to an
    // ErrorReporter: RecordingReporter keeps each title and text under a mutex and answers with a
    // fixed choice. ProbePicture reports a chosen HIMETRIC size, records the target and source
    // rectangles it was asked to draw, and can throw an AppError instead. Real pictures from
    // FilePictureLoader and ImagePicture cover smoothing and files removed after loading.
    explicit RecordingReporter(bool answer = true) : m_answer(answer) {}
    // The lock keeps titles and texts paired and in step if askContinue is called from several
    // threads.
    bool askContinue(const QString& title, const QString& text) override {
        std::lock_guard lock(m_mutex);
        titles.push_back(title);
        texts.push_back(text);
        return m_answer;
    }
    std::vector<QString> titles;
    std::vector<QString> texts;

private:
    bool m_answer;
    std::mutex m_mutex;
};

/// A picture of a given HIMETRIC size that records how it was asked to draw, or fails with an error.
class ProbePicture final : public Picture {
public:
    // failWith 0 lets draw succeed; any other value is the error number thrown.
    ProbePicture(int w, int h, int failWith = 0) : m_w(w), m_h(h), m_failWith(failWith) {}
    PictureKind kind() const override { return PictureKind::Bitmap; }
    int widthHimetric() const override { return m_w; }
    int heightHimetric() const override { return m_h; }
    // draw is const, so the rectangles go into mutable fields. The red fill lets tests find the
    // picture's pixels.
    void draw(QPainter& painter, const QRectF& t, const QRectF& s) const override {
        if (m_failWith)
            throw AppError(m_failWith, QStringLiteral("File not found: /gone/sea.jpg"));
        target = t;
        source = s;
        painter.fillRect(t, Qt::red);
    }
    // An empty image: these tests never need the full image.
    QImage fullImage() const override { return {}; }

    mutable QRectF target;
    mutable QRectF source;

private:
    int m_w;
    int m_h;
    int m_failWith;
};

// Green differs from both the white clear and the red probe fill, so each pixel check shows which
// step touched it.
QImage surface(int w = 97, int h = 82) {
    QImage image(w, h, QImage::Format_RGB32);
    image.fill(Qt::green);
    return image;
}

} // namespace

// In 97 by 82, a 10 by 10 picture is limited by height: 82 square at x (97 − 82) / 2 = 7.5. A 640
// by 480 picture is limited by width: 97 × 480 / 640 = 72.75 high, so 73 at y (82 − 73) / 2 = 4.5.
// For 480 by 640, the width is 82 × 480 / 640 = 61.5, so 62 at x 17.5. The halves 7.5, 4.5 and
// 17.5 go to 8, 4 and 18, the even neighbours.
TEST(FittedRect, FitsAndCentresInA97By82Surface) {
    struct Case {
        int pxW, pxH;
        modGraphics::FittedRect expected;
        QRectF source;
    };
    const Case cases[] = {
        {10, 10, {8, 0, 82, 82}, {0, 0, 10, 10}},         // 7.5 rounds to 8
        {640, 480, {0, 4, 97, 73}, {0, 0, 640, 480}},     // 4.5 rounds to 4
        {480, 640, {18, 0, 62, 82}, {0, 0, 480, 640}},    // 17.5 rounds to 18
        {4000, 3000, {0, 4, 97, 73}, {0, 0, 4003, 3002}}, // the HIMETRIC round trip gains pixels
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.pxW << "x" << c.pxH);
        // Pictures report their size in HIMETRIC, so the pixel size is converted first, as a
        // loaded picture's would be.
        const int pw = units::himetricFromPixels(c.pxW);
        const int ph = units::himetricFromPixels(c.pxH);
        const auto rect = modGraphics::fittedRect(pw, ph, 97, 82);
        ASSERT_TRUE(rect);
        EXPECT_EQ(*rect, c.expected);

        auto picture = std::make_shared<ProbePicture>(pw, ph);
        QImage image = surface();
        RecordingReporter reporter;
        modGraphics::DrawFittedPicture(picture, image, Qt::white, reporter);
        // The target passed to draw is the fitted rectangle. The source is the picture in pixels
        // converted back from HIMETRIC, so 4000 by 3000 becomes 4003 by 3002.
        EXPECT_EQ(picture->target, QRectF(c.expected.X, c.expected.Y, c.expected.Width, c.expected.Height));
        EXPECT_EQ(picture->source, c.source);
        EXPECT_TRUE(reporter.texts.empty());
    }
}

// A zero or negative size on either side gives an empty result rather than a rectangle.
TEST(FittedRect, NothingForEmptyPicturesOrSurfaces) {
    EXPECT_FALSE(modGraphics::fittedRect(0, 265, 97, 82));
    EXPECT_FALSE(modGraphics::fittedRect(265, 0, 97, 82));
    EXPECT_FALSE(modGraphics::fittedRect(265, 265, 0, 82));
    EXPECT_FALSE(modGraphics::fittedRect(265, 265, 97, 0));
    EXPECT_FALSE(modGraphics::fittedRect(265, 265, -5, 82));
}

// With no picture, even the clear is skipped, so the image is unchanged.
TEST(DrawFittedPicture, WithoutPictureKeepsTheFormerDrawing) {
    QImage image = surface();
    const QImage before = image;
    RecordingReporter reporter;
    modGraphics::DrawFittedPicture(nullptr, image, Qt::white, reporter);
    EXPECT_EQ(image, before);
}

// A square picture fills the full height with white margins left and right; x 3 and 94 fall in the
// margins, and x 48 in the picture.
TEST(DrawFittedPicture, ClearsAroundTheFittedPicture) {
    QImage image = surface();
    RecordingReporter reporter;
    modGraphics::DrawFittedPicture(std::make_shared<ProbePicture>(265, 265), image, Qt::white, reporter);
    EXPECT_EQ(image.pixelColor(3, 40), QColor(Qt::white));  // left margin: cleared
    EXPECT_EQ(image.pixelColor(94, 40), QColor(Qt::white)); // right margin
    EXPECT_EQ(image.pixelColor(48, 40), QColor(Qt::red));   // the picture
}

// A zero-size picture still gets a white clear but no drawing. A null image is passed over, and
// neither case reports anything.
TEST(DrawFittedPicture, EmptyPictureAndEmptySurfaceDoNotFail) {
    RecordingReporter reporter;
    QImage image = surface();
    modGraphics::DrawFittedPicture(std::make_shared<ProbePicture>(0, 0), image, Qt::white, reporter);
    EXPECT_EQ(image.pixelColor(48, 40), QColor(Qt::white));
    QImage none;
    modGraphics::DrawFittedPicture(std::make_shared<ProbePicture>(265, 265), none, Qt::white, reporter);
    EXPECT_TRUE(reporter.texts.empty());
}

// 800 pixels into 50 is 16 times smaller. Averaging black and white gives about 127 grey, so 100
// to 155 allows for filtering, while a nearest-pixel shrink would give pure black or white.
TEST(DrawFittedPicture, SmoothlyAveragesWhenShrinking) {
    // A fine checkerboard shrunk 16 times must come out as an even grey, not as black or white.
    QImage checker(800, 800, QImage::Format_RGB32);
    for (int y = 0; y < checker.height(); ++y)
        for (int x = 0; x < checker.width(); ++x)
            checker.setPixel(x, y, ((x + y) % 2) ? 0xffffffff : 0xff000000);
    QImage image = surface(50, 50);
    RecordingReporter reporter;
    modGraphics::DrawFittedPicture(ImagePicture::make(checker), image, Qt::white, reporter);
    for (const QPoint p : {QPoint(10, 10), QPoint(25, 30), QPoint(40, 17)}) {
        const int grey = qGray(image.pixel(p));
        EXPECT_GT(grey, 100) << p.x() << "," << p.y();
        EXPECT_LT(grey, 155) << p.x() << "," << p.y();
    }
}

// The probe throws AppError 53. Exactly one report is expected, whose text names the routine,
// module and project, then "Error#", the number and the message.
TEST(CopyImage, ReportsUnexpectedFailuresWithItsLocation) {
    QImage image = surface();
    RecordingReporter reporter;
    auto picture = std::make_shared<ProbePicture>(265, 265, 53);
    // The image is cleared to white before draw throws, as the pixel check below confirms.
    modGraphics::CopyImage(picture, image, Qt::white, 0, 0, 10, 10, units::kHimetricFactor, reporter);
    ASSERT_EQ(reporter.texts.size(), 1u);
    EXPECT_EQ(reporter.titles[0], QStringLiteral("prjQEXFrame: Application error!"));
    EXPECT_TRUE(reporter.texts[0].startsWith(
        QStringLiteral("Error in Sub CopyImage() of Module modGraphics[modGraphics] of Project "
                       "prjQEXFrame[prjQEXFrame]\r\n\r\nError#53: File not found: /gone/sea.jpg")));
    EXPECT_EQ(image.pixelColor(5, 5), QColor(Qt::white)); // cleared before the failing step
}

// A null picture, zero width, zero scale and a null image are each passed over without a report.
// The clear still runs for the null picture.
TEST(CopyImage, PassesOverMissingObjectsAndBadArguments) {
    RecordingReporter reporter;
    QImage image = surface();
    modGraphics::CopyImage(nullptr, image, Qt::white, 0, 0, 10, 10, units::kHimetricFactor, reporter);
    EXPECT_EQ(image.pixelColor(5, 5), QColor(Qt::white)); // the clear still happens
    auto picture = std::make_shared<ProbePicture>(265, 265);
    modGraphics::CopyImage(picture, image, Qt::white, 0, 0, 0, 10, units::kHimetricFactor, reporter);
    modGraphics::CopyImage(picture, image, Qt::white, 0, 0, 10, 10, 0.0, reporter);
    QImage none;
    modGraphics::CopyImage(picture, none, Qt::white, 0, 0, 10, 10, units::kHimetricFactor, reporter);
    EXPECT_TRUE(reporter.texts.empty());
}

// A 640 by 480 file fits at 0, 4, 97 by 73 like the 640 by 480 case above. Rows 4 to 76 are blue,
// and rows 0 to 3 and 77 to 81 stay white.
TEST(DrawFittedPicture, DrawsAPictureLoadedFromAFile) {
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("band.png"));
    QImage source(640, 480, QImage::Format_RGB32);
    source.fill(Qt::blue);
    ASSERT_TRUE(source.save(file, "PNG"));
    FilePictureLoader loader;
    QImage image = surface();
    RecordingReporter reporter;
    modGraphics::DrawFittedPicture(loader.LoadPicture(file), image, Qt::white, reporter);
    // Drawn at 0, 4, 97 x 73: white bands above and below.
    for (const int y : {0, 3, 77, 81})
        EXPECT_EQ(image.pixelColor(48, y), QColor(Qt::white)) << y;
    for (const int y : {5, 40, 75})
        EXPECT_EQ(image.pixelColor(48, y), QColor(Qt::blue)) << y;
    EXPECT_TRUE(reporter.texts.empty());
}

// A 600 by 400 surface needs more than was decoded at load, so drawing goes back to the removed
// file. That gives one Error#53 report with the path, and the surface is left cleared to white.
TEST(CopyImage, ReportsAPictureWhoseFileHasGone) {
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("gone.jpg"));
    QImage source(1200, 800, QImage::Format_RGB32);
    source.fill(Qt::blue);
    ASSERT_TRUE(source.save(file, "JPEG"));
    FilePictureLoader loader;
    const PicturePtr picture = loader.LoadPicture(file);
    ASSERT_TRUE(QFile::remove(file));
    QImage image = surface(600, 400); // larger than what was decoded at load: needs the file again
    RecordingReporter reporter;
    modGraphics::DrawFittedPicture(picture, image, Qt::white, reporter);
    ASSERT_EQ(reporter.texts.size(), 1u);
    EXPECT_TRUE(reporter.texts[0].contains(QStringLiteral("Error#53: File not found: ") + file));
    EXPECT_EQ(image.pixelColor(300, 200), QColor(Qt::white));
}
