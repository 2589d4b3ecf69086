// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include "common/Picture.h"
#include "framella/printing/PageLayout.h"
#include "platform/printer/PrinterService.h"

#include <QString>

/// The print job of the print editor: choosing the printer, sending the page model's settings and
/// printing one page with the picture and the imprint line. Free functions over a PrinterService;
/// GUI thread.
namespace printing {

/// The line printed at the top of every page.
inline const QString kImprintLine = QStringLiteral("Printed by Zarvo Framella 11 Professional 1.0");
/// Where the imprint line starts, down from the paper's top edge, inches.
inline constexpr double kImprintTopInches = 0.1;

/// The number of copies a copies text asks for: the whole text must be a number, rounded to the
/// nearest whole (halves to even) and from 1 to 32767. Throws AppError 380 with a message saying so.
int copiesFromText(const QString& text);

/// The settings a print sends, from the page model: copies, colour mode, paper in twips (rounded,
/// halves to even, always in the portrait sense) and orientation. Throws AppError 380 for copies
/// or a paper size that cannot be printed.
printer::PrinterSettings settingsFromFields(const PageFields& fields);

/// Chooses the printer (the first installed one named exactly `printerName`; the current printer
/// stays when none is) and sends the settings. Throws AppError as settingsFromFields does.
void applyPrinterSettings(printer::PrinterService& service, const PageFields& fields, const QString& printerName);

/// Prints one page: the picture at (left margin, top margin) stretched to the picture size, then
/// the imprint line in Arial 8 pt black at (left margin, 0.1 in), as one document. Returns the job's
/// name. Throws AppError with a message a person can act on when nothing can be printed (no
/// printer, bad copies or paper, a picture size that cannot be drawn, a refused job); then no job
/// was sent.
QString printImage(printer::PrinterService& service, const PageFields& fields, const QString& printerName,
                   const PicturePtr& picture);

} // namespace printing
