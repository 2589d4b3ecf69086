// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include "common/Picture.h"

#include <QColor>
#include <QFont>
#include <QPointF>
#include <QRectF>
#include <QString>
#include <QStringList>

#include <memory>

namespace printer {

/// Error number of a printer that refuses a setting or a job that cannot be sent ("Printer error").
inline constexpr int kPrinterError = 482;

/// Colour mode and orientation carry the printer device-mode numbers callers store.
enum class ColorMode { Monochrome = 1, Color = 2 };
enum class Orientation { Portrait = 1, Landscape = 2 };

inline constexpr int kMinCopies = 1;
inline constexpr int kMaxCopies = 32767;

/// What the next document is printed with. The paper is always given in the portrait sense;
/// landscape is expressed by `orientation` alone.
struct PrinterSettings {
    int copies = 1;
    ColorMode colorMode = ColorMode::Monochrome;
    int paperWidthTwips = 12240;  ///< 1/1440 inch
    int paperHeightTwips = 15840; ///< 1/1440 inch
    Orientation orientation = Orientation::Portrait;

    friend bool operator==(const PrinterSettings&, const PrinterSettings&) = default;
};

/// Checks settings before anything is drawn: copies from 1 to 32767, a paper of positive size no
/// larger than 200 inches a side. Throws AppError 380 naming the value and what is allowed.
void validateSettings(const PrinterSettings& settings);

/// One document being printed: one page whose drawing unit is the inch, measured from the top-left
/// corner of the paper in the chosen orientation (x across, y down). Owned by the caller; GUI thread.
/// Dropping it without end() prints nothing.
class PrintDocument {
public:
    virtual ~PrintDocument() = default;

    /// Draws the whole picture stretched into `inches`: rasters from their full-resolution pixels,
    /// metafiles as vector drawing. Nothing clips it but the paper edge.
    virtual void drawPicture(const Picture& picture, const QRectF& inches) = 0;
    /// Prints one line of text whose character cell starts at `topLeftInches`.
    virtual void drawText(const QPointF& topLeftInches, const QString& text, const QFont& font,
                          const QColor& colour) = 0;
    /// Ends the document and hands it to the printer. Returns the job's name as the printer system
    /// knows it ("Queue-12"). Throws AppError kPrinterError naming the printer and the reason when
    /// the job cannot be sent; then nothing has been printed.
    virtual QString end() = 0;
};

/// The program's printers: the installed ones, one current printer that later jobs of the same run
/// keep using, the settings of the next document, and documents. GUI thread only.
class PrinterService {
public:
    virtual ~PrinterService() = default;

    /// Device names of the installed printers in the printer system's own order.
    virtual QStringList printerNames() const = 0;
    /// The current printer: the system's default until setCurrentPrinter; empty when none.
    virtual QString currentPrinter() const = 0;
    virtual void setCurrentPrinter(const QString& deviceName) = 0;

    virtual PrinterSettings settings() const = 0;
    /// Validates (validateSettings) and keeps the settings for the next document.
    virtual void setSettings(const PrinterSettings& settings) = 0;

    /// Starts a document on the current printer with the current settings. Throws AppError
    /// kPrinterError when there is no printer or the printer refuses a setting.
    virtual std::unique_ptr<PrintDocument> beginDocument(const QString& title) = 0;
};

} // namespace printer
