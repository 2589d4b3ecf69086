// SPDX-License-Identifier: GPL-2.0-or-later
#include "framella/printing/PrintJob.h"
#include "common/AppError.h"
#include "platform/picture/ImagePicture.h"
#include "platform/printer/CupsPrinterService.h"
#include "platform/printer/PaperSize.h"
#include "tests/support/FakePrinterService.h"

#include <gtest/gtest.h>

using namespace printing;
using printer::FakeDrawing;
using printer::FakePrinterService;

namespace {

// A small solid picture. Its content is not inspected, only where and in what order it is drawn.
PicturePtr solidPicture(int w = 160, int h = 120) {
    QImage image(w, h, QImage::Format_RGB32);
    image.fill(Qt::red);
    return ImagePicture::make(image);
}

/// The error a call throws, or nothing.
template <typename F> std::optional<AppError> errorOf(F&& f) {
    // Runs f and returns a copy of any AppError it throws, so tests can check its number and text.
    // Other exceptions pass through.
    try {
        f();
    } catch (const AppError& e) {
        return e;
    }
    return std::nullopt;
}

} // namespace

TEST(PrintJob, DesignValuesSendTheSettingsAndDrawPictureThenImprint) {
    FakePrinterService service({QStringLiteral("Laser"), QStringLiteral("PDF")}, QStringLiteral("Laser"));
    // printImage returns the job name the service gives, here the printer's name followed by a
    // count.
    const QString job = printImage(service, PageFields{}, QStringLiteral("PDF"), solidPicture());
    ASSERT_EQ(service.jobs.size(), 1);
    EXPECT_EQ(job, QStringLiteral("PDF-1"));
    const printer::FakeJob& sent = service.jobs.front();
    EXPECT_EQ(sent.printer, QStringLiteral("PDF"));
    EXPECT_EQ(sent.settings.copies, 1);
    EXPECT_EQ(sent.settings.colorMode, printer::ColorMode::Monochrome);
    // Letter paper, 8.5 x 11 in, at 1440 twips per inch.
    EXPECT_EQ(sent.settings.paperWidthTwips, 12240);
    EXPECT_EQ(sent.settings.paperHeightTwips, 15840);
    EXPECT_EQ(sent.settings.orientation, printer::Orientation::Portrait);
    ASSERT_EQ(sent.drawings.size(), 2);
    EXPECT_EQ(sent.drawings[0].kind, FakeDrawing::Kind::Picture);
    // The picture is drawn first, at the left and top margins (1.5, 1 in), with the default 6 x 6
    // in size. The text imprint follows, 0.1 in from the paper top in the left-margin column.
    EXPECT_EQ(sent.drawings[0].rectInches, QRectF(1.5, 1, 6, 6));
    EXPECT_EQ(sent.drawings[1].kind, FakeDrawing::Kind::Text);
    EXPECT_EQ(sent.drawings[1].text, QStringLiteral("Printed by Zarvo Framella 11 Professional 1.0"));
    EXPECT_EQ(sent.drawings[1].rectInches.topLeft(), QPointF(1.5, 0.1));
    EXPECT_EQ(sent.drawings[1].font.family(), QStringLiteral("Arial"));
    EXPECT_EQ(sent.drawings[1].font.pointSizeF(), 8.0);
    EXPECT_EQ(sent.drawings[1].colour, QColor(Qt::black));

    // Landscape, colour and two copies; the paper is still sent in the portrait sense.
    PageFields f;
    f.portrait = false;
    f.colour = true;
    f.copies = QStringLiteral("2");
    // Landscape keeps the paper size in portrait order and sets the orientation instead.
    printImage(service, f, QStringLiteral("PDF"), solidPicture());
    const printer::PrinterSettings& s = service.jobs.back().settings;
    EXPECT_EQ(s.orientation, printer::Orientation::Landscape);
    EXPECT_EQ(s.colorMode, printer::ColorMode::Color);
    EXPECT_EQ(s.copies, 2);
    EXPECT_EQ(s.paperWidthTwips, 12240);
    EXPECT_EQ(s.paperHeightTwips, 15840);
}

TEST(PrintJob, TheChosenPrinterStaysCurrentAndAnUnknownNameKeepsIt) {
    FakePrinterService service({QStringLiteral("Laser"), QStringLiteral("PDF")}, QStringLiteral("Laser"));
    printImage(service, PageFields{}, QStringLiteral("PDF"), solidPicture());
    // The chosen printer is made current. An unknown name later leaves "PDF" in place, and the job
    // goes there.
    printImage(service, PageFields{}, QStringLiteral("No such printer"), solidPicture());
    printImage(service, PageFields{}, QStringLiteral("pdf"), solidPicture()); // names compare case-sensitively
    ASSERT_EQ(service.jobs.size(), 3);
    for (const printer::FakeJob& job : service.jobs)
        EXPECT_EQ(job.printer, QStringLiteral("PDF"));
}

TEST(PrintJob, CopiesRoundHalfToEvenAndBadCopiesPrintNothing) {
    struct Good {
        const char* text;
        int copies;
    } good[] = {{"1", 1}, {"2", 2}, {"1.5", 2}, {"2.5", 2}, {" 3 ", 3}, {"32767", 32767}, {"0.6", 1}};
    // Copies text is rounded half to even, so 1.5 and 2.5 both give 2 and 0.6 gives 1.
    for (const auto& c : good)
        EXPECT_EQ(copiesFromText(QString::fromLatin1(c.text)), c.copies) << c.text;

    FakePrinterService service({QStringLiteral("PDF")}, QStringLiteral("PDF"));
    // Each bad value must throw kInvalidPropertyValue naming the 1 to 32767 range before any job
    // reaches the service. 0.4 rounds to 0 and 32767.6 rounds to 32768, both out of range, and
    // "2abc" is refused even though it starts with a number.
    for (const char* bad : {"abc", "", "0", "0.4", "-2", "40000", "32767.6", "2abc", "1e30", "NaN", "inf"}) {
        PageFields f;
        f.copies = QString::fromLatin1(bad);
        const auto error = errorOf([&] { printImage(service, f, QStringLiteral("PDF"), solidPicture()); });
        ASSERT_TRUE(error) << bad;
        EXPECT_EQ(error->number(), errors::kInvalidPropertyValue) << bad;
        EXPECT_TRUE(error->description().contains(QStringLiteral("from 1 to 32767"))) << bad;
    }
    EXPECT_TRUE(service.jobs.isEmpty());
}

TEST(PrintJob, NoPrinterRefusedJobsAndUnprintableValuesSayWhy) {
    struct Case {
        const char* what;
        QStringList printers;
        QString refuse;
        PageFields fields;
        const char* mentions;
    };
    // Each case breaks one input. The error text must say what failed, and no job may be sent.
    PageFields zeroPaper;
    zeroPaper.paperWidth = QStringLiteral("abc");
    PageFields hugeMargin;
    hugeMargin.marginLeft = QStringLiteral("1e30");
    PageFields negativeSize;
    negativeSize.pictureHeight = QStringLiteral("-1e30");
    PageFields zeroSize;
    zeroSize.pictureWidth = QStringLiteral("NaN");
    const QStringList one{QStringLiteral("PDF")};
    const Case cases[] = {
        {"no printer", {}, {}, PageFields{}, "No printer is installed"},
        {"refused", one, QStringLiteral("the queue is stopped"), PageFields{},
         "\"PDF\" cannot print: the queue is stopped"},
        {"paper", one, {}, zeroPaper, "paper width \"abc\""},
        {"huge margin", one, {}, hugeMargin, "within 10000 inches"},
        {"huge negative size", one, {}, negativeSize, "within 10000 inches"},
        {"zero size", one, {}, zeroSize, "greater than 0"},
    };
    for (const Case& c : cases) {
        FakePrinterService service(c.printers, c.printers.value(0));
        // refuseJobsWith makes the fake refuse every job with that reason, which the error then
        // quotes after the printer's name.
        service.refuseJobsWith = c.refuse;
        const auto error = errorOf([&] { printImage(service, c.fields, QStringLiteral("PDF"), solidPicture()); });
        ASSERT_TRUE(error) << c.what;
        EXPECT_TRUE(error->description().contains(QString::fromUtf8(c.mentions)))
            << c.what << ": " << error->description().toStdString();
        EXPECT_TRUE(service.jobs.isEmpty()) << c.what;
    }
}

TEST(PrinterSettings, PaperNamesAndJobOptions) {
    struct Case {
        int w, h;
        const char* media;
    } cases[] = {{12240, 15840, "Letter"},
                 {11906, 16838, "A4"},
                 {12240, 20160, "Legal"},
                 {11520, 15120, "Custom.8x10.5in"},
                 {15840, 12240, "Custom.11x8.5in"}}; // the paper is always named in the portrait sense
    // Letter, A4 and Legal get their standard names, and any other size gets a custom name in
    // inches.
    for (const auto& c : cases)
        EXPECT_EQ(printer::mediaNameForTwips(c.w, c.h), QString::fromLatin1(c.media)) << c.w << "x" << c.h;

    printer::PrinterSettings s;
    s.copies = 2;
    s.colorMode = printer::ColorMode::Color;
    s.orientation = printer::Orientation::Landscape;
    // orientation-requested=4 is the IPP value for landscape, and the settings' default paper
    // gives media=Letter.
    EXPECT_EQ(printer::cupsJobOptions(s),
              (QStringList{QStringLiteral("copies=2"), QStringLiteral("print-color-mode=color"),
                           QStringLiteral("media=Letter"), QStringLiteral("orientation-requested=4")}));

    // validateSettings rejects copies outside 1 to 32767 by itself, apart from any parsing of
    // text.
    for (int copies : {0, -2, 32768}) {
        printer::PrinterSettings bad;
        bad.copies = copies;
        EXPECT_THROW(printer::validateSettings(bad), AppError) << copies;
    }
}
