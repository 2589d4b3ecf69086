// SPDX-License-Identifier: GPL-2.0-or-later
#include "framella/printing/PrintJob.h"

#include "common/AppError.h"
#include "common/Rounding.h"
#include "common/Units.h"

#include <QFont>
#include <QLocale>

#include <algorithm>
#include <cmath>

namespace printing {
namespace {

const QString kSource = QStringLiteral("ctlImagePrinter");
/// Lengths beyond this many inches are no page anyone can print; they are refused with a message
/// instead of being handed to the drawing engine.
constexpr double kMaxInches = 10000.0;

AppError invalid(const QString& text) {
    return AppError(errors::kInvalidPropertyValue, text, kSource);
}

int paperTwips(const QString& text, const QString& what) {
    const double inches = readNumber(text);
    // Written as !(inches > 0), so NaN would be refused as well; zero, negative lengths and texts
    // with no number (read as 0) throw, as does anything over kMaxInches.
    if (!(inches > 0) || inches > kMaxInches)
        throw invalid(
            QStringLiteral("The %1 \"%2\" cannot be printed: give a length in inches greater than 0.").arg(what, text));
    // Example: 8.5 inches is 12240 twips. The sides are sent as typed and the orientation goes
    // separately.
    return rounding::roundToInt(inches * units::kTwipsPerInch);
}

} // namespace

int copiesFromText(const QString& text) {
    bool ok = false;
    // Unlike readNumber, the whole trimmed text must be a C-locale number: "2 copies" and "2,0"
    // fail.
    const double value = QLocale::c().toDouble(text.trimmed(), &ok);
    // Rounds halves to even, so "2.5" asks for 2 and "3.5" for 4; a non-finite value becomes 0 and
    // fails the range test.
    const double rounded = ok && std::isfinite(value) ? rounding::roundHalfEven(value) : 0.0;
    if (!ok || rounded < printer::kMinCopies || rounded > printer::kMaxCopies)
        throw invalid(QStringLiteral("The number of copies \"%1\" is not valid: give a whole number from %2 to %3.")
                          .arg(text)
                          .arg(printer::kMinCopies)
                          .arg(printer::kMaxCopies));
    // The value is already within the copies range, so the conversion to int cannot overflow.
    return static_cast<int>(rounded);
}

printer::PrinterSettings settingsFromFields(const PageFields& fields) {
    printer::PrinterSettings settings;
    settings.copies = copiesFromText(fields.copies);
    settings.colorMode = fields.colour ? printer::ColorMode::Color : printer::ColorMode::Monochrome;
    settings.paperWidthTwips = paperTwips(fields.paperWidth, QStringLiteral("paper width"));
    settings.paperHeightTwips = paperTwips(fields.paperHeight, QStringLiteral("paper height"));
    settings.orientation = fields.portrait ? printer::Orientation::Portrait : printer::Orientation::Landscape;
    return settings;
}

void applyPrinterSettings(printer::PrinterService& service, const PageFields& fields, const QString& printerName) {
    // The match is exact and case-sensitive; with duplicate names the first is chosen, and with
    // none the current printer is left.
    const QStringList installed = service.printerNames();
    for (const QString& name : installed) {
        if (name == printerName) {
            service.setCurrentPrinter(name);
            break;
        }
    }
    // The settings are built after the printer is chosen, so when they throw, the printer choice
    // has already been made.
    service.setSettings(settingsFromFields(fields));
}

QString printImage(printer::PrinterService& service, const PageFields& fields, const QString& printerName,
                   const PicturePtr& picture) {
    // The empty-list check comes first, so with no printer this message comes before any field
    // error.
    if (service.printerNames().isEmpty())
        throw AppError(printer::kPrinterError, QStringLiteral("No printer is installed, so nothing can be printed."),
                       kSource);
    applyPrinterSettings(service, fields, printerName);
    // Checked after the settings, so bad copies or paper are reported before a missing picture.
    if (!picture)
        throw invalid(QStringLiteral("There is no picture to print."));

    // Inches from the paper's top-left corner, single precision like the rest of the page model.
    const double x = readNumber(fields.marginLeft);
    const double y = readNumber(fields.marginTop);
    const double w = readNumber(fields.pictureWidth);
    const double h = readNumber(fields.pictureHeight);
    // Margins may be negative but no further than kMaxInches either way; the message quotes the
    // texts as typed.
    const auto outside = [](double v) { return std::fabs(v) > kMaxInches; };
    if (outside(x) || outside(y) || outside(w) || outside(h))
        throw invalid(QStringLiteral("The picture cannot be printed at %1, %2 in with a size of %3 x %4 in: "
                                     "margins and picture sizes must lie within %5 inches.")
                          .arg(fields.marginLeft, fields.marginTop, fields.pictureWidth, fields.pictureHeight)
                          .arg(kMaxInches));
    if (!(w > 0) || !(h > 0))
        throw invalid(QStringLiteral("The picture size %1 x %2 in cannot be printed: width and height must be "
                                     "greater than 0.")
                          .arg(fields.pictureWidth, fields.pictureHeight));
    // Each length passes through float, matching the page model's single precision.
    const auto single = [](double v) { return static_cast<double>(static_cast<float>(v)); };

    std::unique_ptr<printer::PrintDocument> document = service.beginDocument(QStringLiteral("Zarvo Framella"));
    // The picture is drawn first and the imprint second, both in the one document.
    document->drawPicture(*picture, QRectF(single(x), single(y), single(w), single(h)));
    QFont font(QStringLiteral("Arial"));
    font.setPointSizeF(8);
    // The imprint shares the picture's left edge, at the fixed distance kImprintTopInches from the
    // top.
    document->drawText(QPointF(single(x), kImprintTopInches), kImprintLine, font, QColor(0, 0, 0));
    return document->end();
}

} // namespace printing
