// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include "platform/printer/PrinterService.h"

namespace printer {

/// The real printer service over the CUPS printer system: printers as Qt's print support lists them
/// (CUPS queues, sorted by name), documents drawn into a PDF by QPrinter and handed to CUPS with the
/// copies, colour mode, paper and orientation as job options. The CUPS server is the one libcups
/// finds (CUPS_SERVER, client.conf). GUI thread only.
class CupsPrinterService final : public PrinterService {
public:
    CupsPrinterService();

    QStringList printerNames() const override;
    QString currentPrinter() const override;
    void setCurrentPrinter(const QString& deviceName) override;
    PrinterSettings settings() const override { return m_settings; }
    void setSettings(const PrinterSettings& settings) override;
    std::unique_ptr<PrintDocument> beginDocument(const QString& title) override;

private:
    QString m_current; ///< empty: the system's default printer
    PrinterSettings m_settings;
};

/// The job options sent to CUPS for these settings, as name=value pairs ("copies=2",
/// "print-color-mode=monochrome", "media=Letter", "orientation-requested=4"). Pure.
QStringList cupsJobOptions(const PrinterSettings& settings);

} // namespace printer
