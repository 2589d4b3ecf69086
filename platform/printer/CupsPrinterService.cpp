// SPDX-License-Identifier: GPL-2.0-or-later
#include "platform/printer/CupsPrinterService.h"

#include "common/AppError.h"
#include "common/Units.h"
#include "platform/printer/PaperSize.h"

#include <QDir>
#include <QFontMetricsF>
#include <QPainter>
#include <QPrinter>
#include <QPrinterInfo>
#include <QTemporaryFile>

#include <cups/cups.h>

#include <memory>
#include <optional>

namespace printer {
namespace {

// Source name attached to every AppError raised in this file.
const QString kSource = QStringLiteral("Printer");

// Every printer failure in this file goes through here, so each message names the printer and the
// reason under the same error number.
AppError printerError(const QString& printer, const QString& reason) {
    return AppError(kPrinterError, QStringLiteral("The printer \"%1\" cannot print: %2").arg(printer, reason), kSource);
}

// libcups may give no text or an empty one; the fallback keeps the reason part of a message from
// being blank.
QString lastCupsError() {
    const char* text = cupsLastErrorString();
    return text && *text ? QString::fromLocal8Bit(text) : QStringLiteral("the printer system gave no reason");
}

/// A printer's destination record and capabilities, released together.
class CupsDestination {
public:
    // The capability record is fetched only when the destination was found, so a non-null m_info
    // implies a non-null m_dest. Neither lookup throws: a missing printer shows only through
    // exists().
    explicit CupsDestination(const QString& name) {
        const QByteArray utf8 = name.toUtf8();
        m_dest = cupsGetNamedDest(CUPS_HTTP_DEFAULT, utf8.constData(), nullptr);
        if (m_dest)
            m_info = cupsCopyDestInfo(CUPS_HTTP_DEFAULT, m_dest);
    }
    // Both records come from libcups and are freed with its own calls; copying is deleted so each
    // is freed once.
    ~CupsDestination() {
        if (m_info)
            cupsFreeDestInfo(m_info);
        if (m_dest)
            cupsFreeDests(1, m_dest);
    }
    CupsDestination(const CupsDestination&) = delete;
    CupsDestination& operator=(const CupsDestination&) = delete;

    bool exists() const { return m_dest != nullptr; }
    /// True when the printer lists `value` among the supported values of `option`, or does not say.
    bool supports(const char* option, const QByteArray& value) const {
        // Without capability information nothing can be refused.
        if (!m_info)
            return true;
        // An option the printer does not list at all counts as unrestricted.
        if (!cupsFindDestSupported(CUPS_HTTP_DEFAULT, m_dest, m_info, option))
            return true;
        return cupsCheckDestSupported(CUPS_HTTP_DEFAULT, m_dest, m_info, option, value.constData()) != 0;
    }

    /// The same for a paper named as "Letter" or "Custom.8x10in"; the printer lists its papers by
    /// their PWG names, so the name is translated first.
    bool supportsMedia(const QByteArray& name) const {
        // pwgMediaForPPD maps names such as "Letter" or "Custom.8x10in" to their PWG form. When it
        // finds nothing, or the match has no PWG name, the original name is checked as it stands.
        const pwg_media_t* media = pwgMediaForPPD(name.constData());
        return supports(CUPS_MEDIA, media && media->pwg ? QByteArray(media->pwg) : name);
    }

private:
    cups_dest_t* m_dest = nullptr;
    cups_dinfo_t* m_info = nullptr;
};

// Draws one page into a temporary PDF through QPrinter, and end() hands that file to CUPS. The
// painter begins on the first drawing call, and end() may succeed only once.
class CupsDocument final : public PrintDocument {
public:
    CupsDocument(QString printerName, QString title, const PrinterSettings& settings)
        : m_printerName(std::move(printerName)),
          m_title(std::move(title)),
          m_settings(settings),
          m_file(QDir(QDir::tempPath()).filePath(QStringLiteral("framella-print-XXXXXX.pdf"))) {
        // The file is opened only to create its unique name, then closed so QPrinter can write to
        // that path. The QTemporaryFile member still owns the file.
        if (!m_file.open())
            throw printerError(m_printerName,
                               QStringLiteral("no temporary file for the document (%1)").arg(m_file.errorString()));
        m_file.close();
        m_printer.setOutputFormat(QPrinter::PdfFormat);
        m_printer.setOutputFileName(m_file.fileName());
        m_printer.setDocName(m_title);
        m_printer.setCreator(m_title);
        // A full page with zero margins puts the painter's origin at the paper corner, as
        // PrintDocument's inch coordinates require.
        m_printer.setFullPage(true);
        // The size is in the portrait sense; landscape comes from the orientation alone.
        m_printer.setPageSize(pageSizeForTwips(settings.paperWidthTwips, settings.paperHeightTwips));
        m_printer.setPageOrientation(settings.orientation == Orientation::Landscape ? QPageLayout::Landscape
                                                                                    : QPageLayout::Portrait);
        m_printer.setPageMargins(QMarginsF(0, 0, 0, 0), QPageLayout::Inch);
        m_printer.setColorMode(settings.colorMode == ColorMode::Color ? QPrinter::Color : QPrinter::GrayScale);
        // Copies are the printer system's business: the document holds one page.
        m_printer.setCopyCount(1);
    }

    void drawPicture(const Picture& picture, const QRectF& inches) override {
        QPainter& p = painter();
        // Inches become device pixels through the printer's resolution, e.g. 2 in at 1200 dpi
        // gives 2400 pixels.
        const double dpi = m_printer.resolution();
        const QRectF target(inches.x() * dpi, inches.y() * dpi, inches.width() * dpi, inches.height() * dpi);
        // Empty, negative, NaN or infinite targets draw nothing rather than failing.
        if (!target.isValid() || !std::isfinite(target.width()) || !std::isfinite(target.height()))
            return;
        // Metafiles are drawn as vectors, with a source rectangle in pixels converted from the
        // picture's HIMETRIC size.
        if (picture.kind() == PictureKind::Metafile) {
            const QRectF source(0, 0, units::pixelsFromHimetric(picture.widthHimetric()),
                                units::pixelsFromHimetric(picture.heightHimetric()));
            p.save();
            // Clipped to the paper only, as for rasters.
            p.setClipRect(m_printer.paperRect(QPrinter::DevicePixel));
            picture.draw(p, target, source);
            p.restore();
            return;
        }
        // The full decode goes into the document as it is; the printer scales it, not us.
        const QImage image = picture.fullImage();
        if (image.isNull())
            return;
        p.save();
        // Only the paper clips the picture; a part beyond it is lost, as on any printer.
        p.setClipRect(m_printer.paperRect(QPrinter::DevicePixel));
        p.setRenderHint(QPainter::SmoothPixmapTransform, true);
        p.drawImage(target, image);
        p.restore();
    }

    void drawText(const QPointF& topLeftInches, const QString& text, const QFont& font, const QColor& colour) override {
        QPainter& p = painter();
        const double dpi = m_printer.resolution();
        p.save();
        p.setFont(font);
        p.setPen(colour);
        // Metrics are taken against the printer, so the ascent is in the same device pixels as the
        // position.
        const QFontMetricsF metrics(p.font(), &m_printer);
        // QPainter::drawText places the baseline, so adding the ascent puts the top of the
        // character cell at the requested point.
        p.drawText(QPointF(topLeftInches.x() * dpi, topLeftInches.y() * dpi + metrics.ascent()), text);
        p.restore();
    }

    QString end() override {
        // Checked before anything else, so a second call throws without touching the finished
        // file.
        if (m_ended)
            throw printerError(m_printerName, QStringLiteral("the document has already been sent"));
        m_ended = true;
        // Forcing the painter to begin makes an undrawn document still produce one blank page.
        painter(); // an empty document is still one blank page
        if (!m_painter->end())
            throw printerError(m_printerName, QStringLiteral("the document could not be drawn"));
        // A zero-length file is treated as a failed write even when QPrinter reports no error.
        if (m_printer.printerState() == QPrinter::Error || QFileInfo(m_file.fileName()).size() == 0)
            throw printerError(m_printerName,
                               QStringLiteral("the document could not be written to %1").arg(m_file.fileName()));

        const QStringList options = cupsJobOptions(m_settings);
        cups_option_t* cupsOptions = nullptr;
        int count = 0;
        // Each name=value pair is parsed on its own; cupsParseOptions appends to the array and
        // returns the new count.
        for (const QString& option : options) {
            const QByteArray utf8 = option.toUtf8();
            count = cupsParseOptions(utf8.constData(), count, &cupsOptions);
        }
        const QByteArray name = m_printerName.toUtf8();
        const QByteArray file = QFile::encodeName(m_file.fileName());
        const QByteArray title = m_title.toUtf8();
        // A job number of 0 or less means CUPS refused the job.
        const int job = cupsPrintFile2(CUPS_HTTP_DEFAULT, name.constData(), file.constData(), title.constData(), count,
                                       cupsOptions);
        cupsFreeOptions(count, cupsOptions);
        if (job <= 0)
            throw printerError(m_printerName, QStringLiteral("the job was refused (%1)").arg(lastCupsError()));
        // Job names take the form "Queue-12", the printer name joined to the job number.
        return QStringLiteral("%1-%2").arg(m_printerName).arg(job);
    }

private:
    // Every drawing call and end() get the painter through here, so beginning happens once, on
    // first use, and a failed begin throws before anything is drawn.
    QPainter& painter() {
        if (!m_painter) {
            m_painter = std::make_unique<QPainter>();
            if (!m_painter->begin(&m_printer))
                throw printerError(m_printerName, QStringLiteral("the document could not be started"));
        }
        return *m_painter;
    }

    QString m_printerName;
    QString m_title;
    PrinterSettings m_settings;
    QTemporaryFile m_file;
    // With HighResolution, resolution() reports the printer's resolution rather than the screen's.
    QPrinter m_printer{QPrinter::HighResolution};
    std::unique_ptr<QPainter> m_painter;
    bool m_ended = false;
};

} // namespace

// orientation-requested takes the IPP values 3 (portrait) and 4 (landscape). For example, two
// colour copies of Letter in landscape give "copies=2", "print-color-mode=color", "media=Letter"
// and "orientation-requested=4".
QStringList cupsJobOptions(const PrinterSettings& settings) {
    return {QStringLiteral("copies=%1").arg(settings.copies),
            QStringLiteral("print-color-mode=%1")
                .arg(settings.colorMode == ColorMode::Color ? QStringLiteral("color") : QStringLiteral("monochrome")),
            QStringLiteral("media=%1").arg(mediaNameForTwips(settings.paperWidthTwips, settings.paperHeightTwips)),
            QStringLiteral("orientation-requested=%1").arg(settings.orientation == Orientation::Landscape ? 4 : 3)};
}

CupsPrinterService::CupsPrinterService() = default;

QStringList CupsPrinterService::printerNames() const {
    return QPrinterInfo::availablePrinterNames();
}

QString CupsPrinterService::currentPrinter() const {
    // An empty choice falls back to the system default, which may itself be empty.
    return m_current.isEmpty() ? QPrinterInfo::defaultPrinterName() : m_current;
}

void CupsPrinterService::setCurrentPrinter(const QString& deviceName) {
    m_current = deviceName;
}

void CupsPrinterService::setSettings(const PrinterSettings& settings) {
    // Validating first means rejected settings leave the previous ones in place.
    validateSettings(settings);
    m_settings = settings;
}

std::unique_ptr<PrintDocument> CupsPrinterService::beginDocument(const QString& title) {
    const QString name = currentPrinter();
    // The message tells a system with no printers apart from one with printers but no default.
    if (name.isEmpty())
        throw AppError(kPrinterError,
                       printerNames().isEmpty()
                           ? QStringLiteral("No printer is installed.")
                           : QStringLiteral("No printer is chosen and the printer system has no default printer."),
                       kSource);
    // The destination is checked before any document or temporary file is created. Each refusal
    // throws, so the first unsupported setting ends the call.
    const CupsDestination destination(name);
    if (!destination.exists())
        throw printerError(name, QStringLiteral("it is not installed (%1)").arg(lastCupsError()));
    // The lambda always throws, so each check that fails ends the function.
    const auto refuse = [&](const QString& what) {
        throw printerError(name, QStringLiteral("it does not support %1").arg(what));
    };
    if (!destination.supports(CUPS_COPIES, QByteArray::number(m_settings.copies)))
        refuse(QStringLiteral("%1 copies").arg(m_settings.copies));
    const bool colour = m_settings.colorMode == ColorMode::Color;
    if (!destination.supports(CUPS_PRINT_COLOR_MODE,
                              colour ? QByteArray(CUPS_PRINT_COLOR_MODE_COLOR) : CUPS_PRINT_COLOR_MODE_MONOCHROME))
        refuse(colour ? QStringLiteral("colour printing") : QStringLiteral("monochrome printing"));
    const QString media = mediaNameForTwips(m_settings.paperWidthTwips, m_settings.paperHeightTwips);
    // The message converts twips back to inches, e.g. 12240 / 1440 gives 8.5.
    if (!destination.supportsMedia(media.toUtf8()))
        refuse(QStringLiteral("the paper size %1 x %2 in")
                   .arg(m_settings.paperWidthTwips / double(units::kTwipsPerInch))
                   .arg(m_settings.paperHeightTwips / double(units::kTwipsPerInch)));
    // The destination record is released when this function returns; the document keeps only the
    // printer's name.
    return std::make_unique<CupsDocument>(name, title, m_settings);
}

} // namespace printer
