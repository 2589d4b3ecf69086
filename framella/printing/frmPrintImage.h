// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include "common/Picture.h"

#include <QDialog>

#include <functional>

class ctlImagePreview;
class ctlImagePrinter;
class ctlStyledButton;
class ctlWindowFrame;

namespace printer {
class PrinterService;
}

/// The print window: the picture in a zoomable preview beside the page-layout editor, and the
/// buttons Best fit, Center, Reset, Print and Cancel. Made afresh for every print command; Cancel and
/// the close box destroy it, Print leaves it open. Modal; GUI thread only.
class frmPrintImage : public QDialog {
    Q_OBJECT
public:
    /// `printers` is not owned and must outlive the window.
    explicit frmPrintImage(printer::PrinterService& printers, QWidget* parent = nullptr);
    ~frmPrintImage() override;

    /// Shows the picture (the same object, not a copy) at its natural size rounded to two decimals
    /// and runs the window modally; returns when it has been closed. The window deletes itself then.
    void ShowPrint(const PicturePtr& picture);

    /// Shows a message about a print that could not be made; a message box unless a test replaces it.
    using MessageSink = std::function<void(const QString& text)>;
    void setMessageSink(MessageSink sink) { m_message = std::move(sink); }

    ctlWindowFrame* wfm = nullptr;
    ctlImagePrinter* imagePrinter = nullptr;
    ctlImagePreview* imagePreview = nullptr;
    ctlStyledButton* cmdFitBest = nullptr;
    ctlStyledButton* cmdFitCenter = nullptr;
    ctlStyledButton* cmdFitReset = nullptr;
    ctlStyledButton* cmdPrint = nullptr;
    ctlStyledButton* cmdCancel = nullptr;

private:
    void cmdPrint_Click();

    MessageSink m_message;
};
