// SPDX-License-Identifier: GPL-2.0-or-later
#include "tests/support/FakePrinterService.h"

#include "common/AppError.h"

namespace printer {
namespace {

// beginDocument starts a FakeDocument with its own FakeJob, holding the current printer, the title
// and the settings in force. It throws when no printer is current. The document adds each drawing
// to that job. A text drawing keeps its top-left point in an empty rectangle. end() throws if
// refuseJobsWith is set; otherwise it appends the job to the owner's jobs and returns the printer
// and the job count, e.g. "P-2" for the second job on "P". The document keeps a reference to the
// owner, so it must not outlive it. setSettings counts the call before validating, so rejected
// settings still count and leave m_settings as it was.
class FakeDocument final : public PrintDocument {
public:
    FakeDocument(FakePrinterService& owner, FakeJob job) : m_owner(owner), m_job(std::move(job)) {}

    void drawPicture(const Picture& picture, const QRectF& inches) override {
        FakeDrawing d{FakeDrawing::Kind::Picture, inches, picture.kind(), {}, {}, {}};
        m_job.drawings << d;
    }
    void drawText(const QPointF& topLeft, const QString& text, const QFont& font, const QColor& colour) override {
        FakeDrawing d{FakeDrawing::Kind::Text, QRectF(topLeft, QSizeF()), PictureKind::Bitmap, text, font, colour};
        m_job.drawings << d;
    }
    QString end() override {
        if (!m_owner.refuseJobsWith.isEmpty())
            throw AppError(
                kPrinterError,
                QStringLiteral("The printer \"%1\" cannot print: %2").arg(m_job.printer, m_owner.refuseJobsWith));
        m_owner.jobs << m_job;
        return QStringLiteral("%1-%2").arg(m_job.printer).arg(m_owner.jobs.size());
    }

private:
    FakePrinterService& m_owner;
    FakeJob m_job;
};

} // namespace

FakePrinterService::FakePrinterService(QStringList printers, QString defaultPrinter)
    : m_printers(std::move(printers)), m_current(std::move(defaultPrinter)) {}

void FakePrinterService::setSettings(const PrinterSettings& settings) {
    ++settingsCalls;
    validateSettings(settings);
    m_settings = settings;
}

std::unique_ptr<PrintDocument> FakePrinterService::beginDocument(const QString& title) {
    if (m_current.isEmpty())
        throw AppError(kPrinterError, QStringLiteral("No printer is installed."));
    return std::make_unique<FakeDocument>(*this, FakeJob{m_current, title, m_settings, {}});
}

} // namespace printer
