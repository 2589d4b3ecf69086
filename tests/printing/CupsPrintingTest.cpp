// SPDX-License-Identifier: GPL-2.0-or-later
// Prints through the real printer service to a private CUPS server (started by run_with_cups.sh)
// and checks the PDF that its PDF queue writes, with the poppler tools, as a person would see it.
#include "common/AppError.h"
#include "common/Units.h"
#include "framella/printing/PrintJob.h"
#include "platform/picture/FilePictureLoader.h"
#include "platform/picture/ImagePicture.h"
#include "platform/printer/CupsPrinterService.h"
#include "tests/platform/picture/EmfPlusWriter.h"
#include "tests/platform/picture/EmfWriter.h"
#include "tests/printing/CupsJobs.h"

#include <QDir>
#include <QImage>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <cups/cups.h>
#include <gtest/gtest.h>

using namespace printing;
using cupsjobs::Printed;
using cupsjobs::run;
using cupsjobs::waitForJob;

namespace {

const QString kQueue = QStringLiteral("FramellaPDF");
constexpr double kHalfMillimetreInches = 0.5 / 25.4;
constexpr int kRenderDpi = 150;
const QColor kGreen(0, 160, 0);

QImage renderPage(const QString& pdf, const QString& folder) {
    return cupsjobs::renderPage(pdf, folder, kRenderDpi);
}

struct PdfInfo {
    int pages = 0;
    QSizeF pointSize;
};

PdfInfo pdfInfo(const QString& pdf) {
    const QString text = run(QStringLiteral("pdfinfo"), {pdf});
    PdfInfo info;
    info.pages = QRegularExpression(QStringLiteral("Pages:\\s+(\\d+)")).match(text).captured(1).toInt();
    const auto size = QRegularExpression(QStringLiteral("Page size:\\s+([\\d.]+) x ([\\d.]+) pts")).match(text);
    info.pointSize = QSizeF(size.captured(1).toDouble(), size.captured(2).toDouble());
    return info;
}

/// Bounding box, in inches from the paper's top-left corner, of the pixels within 40 of `colour`,
/// leaving out the pixels in `ignore` (inches; where the imprint's smoothed edges hold every grey).
QRectF locateColour(const QImage& page, const QColor& colour, const QRectF& ignore = {}) {
    const QRect ignored(qRound(ignore.x() * kRenderDpi), qRound(ignore.y() * kRenderDpi),
                        qRound(ignore.width() * kRenderDpi), qRound(ignore.height() * kRenderDpi));
    int left = page.width(), top = page.height(), right = -1, bottom = -1;
    for (int y = 0; y < page.height(); ++y) {
        const QRgb* line = reinterpret_cast<const QRgb*>(page.constScanLine(y));
        for (int x = 0; x < page.width(); ++x) {
            const QRgb p = line[x];
            if (ignored.contains(x, y))
                continue;
            if (std::abs(qRed(p) - colour.red()) + std::abs(qGreen(p) - colour.green()) +
                    std::abs(qBlue(p) - colour.blue()) <=
                40) {
                left = std::min(left, x);
                right = std::max(right, x);
                top = std::min(top, y);
                bottom = std::max(bottom, y);
            }
        }
    }
    if (right < 0)
        return {};
    return QRectF(double(left) / kRenderDpi, double(top) / kRenderDpi, double(right + 1 - left) / kRenderDpi,
                  double(bottom + 1 - top) / kRenderDpi);
}

void expectNear(const QRectF& actual, const QRectF& expected, const char* what) {
    EXPECT_NEAR(actual.left(), expected.left(), kHalfMillimetreInches) << what;
    EXPECT_NEAR(actual.top(), expected.top(), kHalfMillimetreInches) << what;
    EXPECT_NEAR(actual.right(), expected.right(), kHalfMillimetreInches) << what;
    EXPECT_NEAR(actual.bottom(), expected.bottom(), kHalfMillimetreInches) << what;
}

/// The words pdftotext finds, with their boxes in points.
struct Word {
    QString text;
    QRectF box;
};
QList<Word> words(const QString& pdf) {
    const QString xml = run(QStringLiteral("pdftotext"), {QStringLiteral("-bbox"), pdf, QStringLiteral("-")});
    QList<Word> out;
    const QRegularExpression re(QStringLiteral(
        "<word xMin=\"([\\d.]+)\" yMin=\"([\\d.]+)\" xMax=\"([\\d.]+)\" yMax=\"([\\d.]+)\">([^<]*)</word>"));
    for (auto it = re.globalMatch(xml); it.hasNext();) {
        const auto m = it.next();
        const double x0 = m.captured(1).toDouble(), y0 = m.captured(2).toDouble();
        out << Word{m.captured(5),
                    QRectF(QPointF(x0, y0), QPointF(m.captured(3).toDouble(), m.captured(4).toDouble()))};
    }
    return out;
}

QString joined(const QList<Word>& list) {
    QStringList texts;
    for (const Word& w : list)
        texts << w.text;
    return texts.join(QLatin1Char(' '));
}

/// Images in the PDF as "width x height" from pdfimages -list.
QStringList images(const QString& pdf) {
    const QString text = run(QStringLiteral("pdfimages"), {QStringLiteral("-list"), pdf});
    QStringList out;
    for (const QString& line : text.split(QLatin1Char('\n')).mid(2)) {
        const QStringList f = line.simplified().split(QLatin1Char(' '));
        if (f.size() > 4 && f[2] == QLatin1String("image"))
            out << f[3] + QStringLiteral("x") + f[4];
    }
    return out;
}

PicturePtr solidPicture(const QColor& colour, int w = 600, int h = 600) {
    QImage image(w, h, QImage::Format_RGB32);
    image.fill(colour);
    return ImagePicture::make(image);
}

class CupsPrinting : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_FALSE(qEnvironmentVariableIsEmpty("CUPS_SERVER")) << "run through run_with_cups.sh";
        ASSERT_TRUE(m_dir.isValid());
    }
    QTemporaryDir m_dir;
    printer::CupsPrinterService m_service;
};

} // namespace

TEST_F(CupsPrinting, ListsTheQueuesInTheServersOrder) {
    EXPECT_EQ(m_service.printerNames(),
              (QStringList{QStringLiteral("FramellaGrey"), kQueue, QStringLiteral("FramellaPDF2")}));
}

TEST_F(CupsPrinting, DesignValuesPortraitAndLandscape) {
    struct Case {
        const char* what;
        bool portrait;
        bool colour;
        QString copies;
        QRectF picture;      ///< where the picture lies on the sheet, inches
        QRectF imprintStrip; ///< the strip of the sheet that holds the imprint, inches
        QPointF imprint;     ///< where the imprint starts on the sheet, inches
        bool textUpright;
    } cases[] = {
        // A landscape page comes out of the printer turned a quarter to the left: the frame's top
        // lies along the sheet's left edge, its left edge along the sheet's bottom.
        {"portrait, grey, one copy", true, false, QStringLiteral("1"), QRectF(1.5, 1, 6, 6), QRectF(0, 0, 8.5, 0.4),
         QPointF(1.5, 0.1), true},
        {"landscape, colour, two copies", false, true, QStringLiteral("2"), QRectF(1, 11 - 7.5, 6, 6),
         QRectF(0, 0, 0.4, 11), QPointF(0.1, 11 - 1.5), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        PageFields f;
        f.portrait = c.portrait;
        f.colour = c.colour;
        f.copies = c.copies;
        const Printed printed = waitForJob(printImage(m_service, f, kQueue, solidPicture(kGreen)));
        ASSERT_FALSE(printed.pdf.isEmpty());

        // The PDF queue writes one file per job whatever the copies; CUPS keeps the number asked for.
        EXPECT_EQ(printed.record.copies, c.copies.toInt());
        EXPECT_EQ(printed.record.colourMode, c.colour ? QStringLiteral("color") : QStringLiteral("monochrome"));
        EXPECT_EQ(printed.record.media, QStringLiteral("Letter"));
        EXPECT_EQ(printed.record.orientation, c.portrait ? 3 : 4);

        const PdfInfo info = pdfInfo(printed.pdf);
        EXPECT_EQ(info.pages, 1);
        EXPECT_EQ(info.pointSize, QSizeF(612, 792));

        const QImage page = renderPage(printed.pdf, m_dir.path());
        // For a person to look at: the printed sheet as rendered.
        QDir().mkpath(QStringLiteral(FRAMELLA_SCREENSHOT_DIR));
        page.save(QStringLiteral(FRAMELLA_SCREENSHOT_DIR "/printed_%1.png")
                      .arg(c.portrait ? QStringLiteral("portrait") : QStringLiteral("landscape")));
        const QColor expected =
            c.colour ? kGreen : QColor::fromRgb(qGray(kGreen.rgb()), qGray(kGreen.rgb()), qGray(kGreen.rgb()));
        expectNear(locateColour(page, expected, c.imprintStrip), c.picture, "picture");
        if (!c.colour) {
            EXPECT_TRUE(locateColour(page, kGreen).isNull()) << "monochrome prints no colour";
        }

        const QList<Word> found = words(printed.pdf);
        ASSERT_FALSE(found.isEmpty());
        EXPECT_EQ(joined(found).left(kImprintLine.size()), kImprintLine);
        const QRectF first = found.front().box;
        const double pt = 72.0;
        if (c.textUpright) {
            EXPECT_NEAR(first.left() / pt, c.imprint.x(), kHalfMillimetreInches);
            EXPECT_NEAR(first.top() / pt, c.imprint.y(), 2.0 / pt) << "cell top at 0.1 in";
        } else {
            EXPECT_GT(first.height(), first.width()) << "the line runs up the sheet";
            EXPECT_NEAR(first.left() / pt, c.imprint.x(), 2.0 / pt);
            EXPECT_NEAR(first.bottom() / pt, c.imprint.y(), kHalfMillimetreInches);
        }
    }
}

TEST_F(CupsPrinting, CustomPaperSize) {
    PageFields f;
    f.paperWidth = QStringLiteral("8");
    f.paperHeight = QStringLiteral("10.5");
    f.marginLeft = QStringLiteral("0.5");
    f.marginTop = QStringLiteral("2");
    f.pictureWidth = QStringLiteral("7");
    f.pictureHeight = QStringLiteral("3");
    const Printed printed = waitForJob(printImage(m_service, f, kQueue, solidPicture(kGreen)));
    ASSERT_FALSE(printed.pdf.isEmpty());
    EXPECT_EQ(pdfInfo(printed.pdf).pointSize, QSizeF(576, 756));
    const QImage page = renderPage(printed.pdf, m_dir.path());
    const QColor grey = QColor::fromRgb(qGray(kGreen.rgb()), qGray(kGreen.rgb()), qGray(kGreen.rgb()));
    expectNear(locateColour(page, grey, QRectF(0, 0, 8, 0.4)), QRectF(0.5, 2, 7, 3), "picture");
}

TEST_F(CupsPrinting, FullResolutionPhotoAndVectorMetafile) {
    // A photo loaded through the real loader, which keeps only a small rendition after loading.
    const QString jpeg = m_dir.filePath(QStringLiteral("photo.jpg"));
    QImage photo(4000, 3000, QImage::Format_RGB32);
    photo.fill(kGreen);
    ASSERT_TRUE(photo.save(jpeg, "JPEG", 90));
    const QString emf = m_dir.filePath(QStringLiteral("drawing.emf"));
    ASSERT_TRUE(writeTestEmf(emf, 15240, 10160));
    FilePictureLoader loader;

    PageFields f;
    f.colour = true;
    const Printed photoJob = waitForJob(printImage(m_service, f, kQueue, loader.LoadPicture(jpeg)));
    ASSERT_FALSE(photoJob.pdf.isEmpty());
    EXPECT_EQ(images(photoJob.pdf), QStringList{QStringLiteral("4000x3000")});

    const Printed drawingJob = waitForJob(printImage(m_service, f, kQueue, loader.LoadPicture(emf)));
    ASSERT_FALSE(drawingJob.pdf.isEmpty());
    EXPECT_TRUE(images(drawingJob.pdf).isEmpty()) << "the metafile is printed as vectors";
    // The drawing's blue rectangle covers the left half of its frame: it shows inside the picture.
    const QRectF blue = locateColour(renderPage(drawingJob.pdf, m_dir.path()), QColor(0, 0, 255));
    ASSERT_FALSE(blue.isNull());
    EXPECT_TRUE(QRectF(1.5, 1, 6, 6).adjusted(-0.05, -0.05, 0.05, 0.05).contains(blue));
}

// A chart drawn from EMF+ records prints as a drawing, its bars where the page puts them.
TEST_F(CupsPrinting, EmfPlusChartsPrintWithTheirBars) {
    ASSERT_TRUE(emfplus::writeFixtures(m_dir.path()));
    FilePictureLoader loader;
    for (const QString& name : {QStringLiteral("chart-dual.emf"), QStringLiteral("chart-emfplus.emf")}) {
        SCOPED_TRACE(name.toStdString());
        PageFields f;
        f.colour = true;
        const Printed job = waitForJob(printImage(m_service, f, kQueue, loader.LoadPicture(m_dir.filePath(name))));
        ASSERT_FALSE(job.pdf.isEmpty());
        // Printed as a drawing: its text stays text (the print system may turn gradients into images).
        const QString text = joined(words(job.pdf));
        EXPECT_TRUE(text.contains(QStringLiteral("Revenue")) && text.contains(QStringLiteral("2024")))
            << text.toStdString();
        const QImage page = renderPage(job.pdf, m_dir.path());
        // The design values put the picture at (1.5, 1) inches, 6 x 6 inches.
        for (const emfplus::ChartPoint& c : emfplus::chartPoints()) {
            const QPoint at(qRound((1.5 + c.at.x() / 320 * 6) * kRenderDpi),
                            qRound((1 + c.at.y() / 240 * 6) * kRenderDpi));
            const QColor got = page.pixelColor(at);
            EXPECT_LE(std::abs(got.red() - c.colour.red()) + std::abs(got.green() - c.colour.green()) +
                          std::abs(got.blue() - c.colour.blue()),
                      90)
                << c.at.x() << "," << c.at.y() << " is " << got.name().toStdString();
        }
    }
}

TEST_F(CupsPrinting, RefusedJobsAndMissingPrintersAreReportedAndNothingPrints) {
    const QStringList before = QDir(qEnvironmentVariable("CUPS_OUT")).entryList(QDir::Files);
    try {
        printImage(m_service, PageFields{}, QStringLiteral("FramellaPDF2"), solidPicture(kGreen));
        ADD_FAILURE() << "a queue that rejects jobs printed";
    } catch (const AppError& e) {
        EXPECT_EQ(e.number(), printer::kPrinterError);
        EXPECT_TRUE(e.description().contains(QStringLiteral("\"FramellaPDF2\""))) << e.description().toStdString();
        EXPECT_TRUE(e.description().contains(QStringLiteral("closed for the test"), Qt::CaseInsensitive) ||
                    e.description().contains(QStringLiteral("not accepting"), Qt::CaseInsensitive))
            << e.description().toStdString();
    }
    // A printer without colour refuses a colour job before anything is drawn.
    PageFields colour;
    colour.colour = true;
    try {
        printImage(m_service, colour, QStringLiteral("FramellaGrey"), solidPicture(kGreen));
        ADD_FAILURE() << "a printer without colour printed in colour";
    } catch (const AppError& e) {
        EXPECT_EQ(e.description(),
                  QStringLiteral("The printer \"FramellaGrey\" cannot print: it does not support colour printing"));
    }
    printer::CupsPrinterService fresh;
    fresh.setCurrentPrinter(QStringLiteral("Gone"));
    try {
        printImage(fresh, PageFields{}, QStringLiteral("Gone"), solidPicture(kGreen));
        ADD_FAILURE() << "a printer that is not installed printed";
    } catch (const AppError& e) {
        EXPECT_TRUE(e.description().contains(QStringLiteral("\"Gone\""))) << e.description().toStdString();
    }
    EXPECT_EQ(QDir(qEnvironmentVariable("CUPS_OUT")).entryList(QDir::Files), before);
}
