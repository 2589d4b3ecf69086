// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include <QDialog>

class ErrorReporter;
class QLabel;
class ctlFileBrowser;
class ctlStyledButton;
class ctlWindowFrame;
class modSetting;

namespace dialogs {
class DialogService;
}

/// The Settings dialog: the command lines of the external viewer, editor and printer. Opens filled
/// from the record in force; Okay (the default button: Return in a field) stores the three texts
/// exactly as typed, Cancel, Escape and the close box store nothing. When the INI file cannot be
/// written, Okay says why and the dialog stays open with what was typed. Application-modal; the
/// main window shows it with exec(). GUI thread; the services are the program's and outlive the
/// dialog.
class frmSetting : public QDialog {
    Q_OBJECT
public:
    static inline const QString kTip = QStringLiteral("*Use %FILENAME% to replace the command line with the filename.");
    /// First line of the message shown when Okay cannot store the settings.
    static inline const QString kNotSaved = QStringLiteral("The settings could not be saved.");

    frmSetting(modSetting& settings, dialogs::DialogService& dialogs, ErrorReporter& reporter,
               QWidget* parent = nullptr);
    ~frmSetting() override;

    ctlWindowFrame* wfm() const { return m_wfm; }
    ctlFileBrowser* txtExternalApplicationViewer() const { return m_viewer; }
    ctlFileBrowser* txtExternalApplicationEditor() const { return m_editor; }
    ctlFileBrowser* txtExternalApplicationPrinter() const { return m_printer; }
    QLabel* lblExternalApplicationTip() const { return m_tip; }
    ctlStyledButton* cmdOk() const { return m_cmdOk; }
    ctlStyledButton* cmdCancel() const { return m_cmdCancel; }

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    void onOkay();

    modSetting& m_settings;
    dialogs::DialogService& m_dialogs;
    ctlWindowFrame* m_wfm = nullptr;
    ctlFileBrowser* m_viewer = nullptr;
    ctlFileBrowser* m_editor = nullptr;
    ctlFileBrowser* m_printer = nullptr;
    QLabel* m_tip = nullptr;
    ctlStyledButton* m_cmdOk = nullptr;
    ctlStyledButton* m_cmdCancel = nullptr;
};
