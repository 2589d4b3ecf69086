// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include "platform/printer/PrinterService.h"

#include <QList>

namespace printer {

/// What a fake document received, in order.
struct FakeDrawing {
    enum class Kind { Picture, Text } kind;
    QRectF rectInches; ///< picture: the target; text: the top-left corner in x() and y()
    PictureKind pictureKind = PictureKind::Bitmap;
    QString text;
    QFont font;
    QColor colour;
};

/// One document the fake printed: the printer and settings it was started with and what was drawn.
struct FakeJob {
    QString printer;
    QString title;
    PrinterSettings settings;
    QList<FakeDrawing> drawings;
};

/// An in-memory printer service for tests: a list of printer names, a default, and the jobs that
/// reached end(). `refuseJobsWith` makes end() fail with that reason, as a printer system that
/// rejects the job would. GUI thread only.
class FakePrinterService final : public PrinterService {
public:
    explicit FakePrinterService(QStringList printers = {}, QString defaultPrinter = {});

    QStringList printerNames() const override { return m_printers; }
    QString currentPrinter() const override { return m_current; }
    void setCurrentPrinter(const QString& deviceName) override { m_current = deviceName; }
    PrinterSettings settings() const override { return m_settings; }
    void setSettings(const PrinterSettings& settings) override;
    std::unique_ptr<PrintDocument> beginDocument(const QString& title) override;

    QList<FakeJob> jobs;    ///< documents that were ended, oldest first
    QString refuseJobsWith; ///< non-empty: end() throws with this reason
    int settingsCalls = 0;  ///< how often setSettings was called

private:
    QStringList m_printers;
    QString m_current;
    PrinterSettings m_settings;
};

} // namespace printer
