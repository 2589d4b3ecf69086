// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include "platform/registry/RegistryStore.h"

#include <QDialog>

class QFrame;
class QLabel;
class QPushButton;

namespace dialogs {
class DialogService;
}
namespace process {
class ProcessLauncher;
}

/// The About window: banner, version, legal notice, OK and a button that starts the system's
/// system-information program. Not modal; at most one exists (show it through ShowAbout). Deletes
/// itself when closed; GUI thread. The services are the program's and outlive the window.
class frmAbout : public QDialog {
    Q_OBJECT
public:
    static inline const QString kApplicationTitle = QStringLiteral("Zarvo Framella 11 Professional");
    static inline const QString kUnavailable = QStringLiteral("System Information Is Unavailable At This Time");
    static inline const QString kFolderKey = QStringLiteral("SOFTWARE\\Microsoft\\Shared Tools Location");
    static inline const QString kFolderValue = QStringLiteral("MSINFO");
    static inline const QString kProgramFile = QStringLiteral("MSINFO32.EXE");
    /// Characters the value look-up reads at most; longer values are refused.
    static constexpr int kValueBufferSize = 1024;

    frmAbout(const registry::RegistryStore& registry, process::ProcessLauncher& launcher,
             dialogs::DialogService& dialogs, QWidget* parent = nullptr);

    /// Shows the About window that is open (brought to the front) or a new one, not modal, and
    /// returns it. `parent` is the main window.
    static frmAbout* ShowAbout(const registry::RegistryStore& registry, process::ProcessLauncher& launcher,
                               dialogs::DialogService& dialogs, QWidget* parent);

    /// Reads the value `SubKeyRef` of the key `KeyName` below `KeyRoot` into `KeyVal`: a text as it
    /// is (without its ending NUL), a 32-bit number as signed decimal text; other types leave KeyVal
    /// as it was. False (and KeyVal empty) for a missing key or value or one longer than the buffer.
    static bool GetKeyValue(const registry::RegistryStore& registry, registry::Root KeyRoot, const QString& KeyName,
                            const QString& SubKeyRef, QString& KeyVal);

    /// Starts the system-information program, or says that it is unavailable.
    void StartSysInfo();

    QLabel* Label1() const { return m_Label1; }
    QLabel* Label2() const { return m_Label2; }
    QPushButton* cmdOK() const { return m_cmdOK; }
    QPushButton* cmdSysInfo() const { return m_cmdSysInfo; }

private:
    void start(const QString& program);

    const registry::RegistryStore& m_registry;
    process::ProcessLauncher& m_launcher;
    dialogs::DialogService& m_dialogs;

    QWidget* m_Image1 = nullptr;
    QFrame* m_Line1 = nullptr;
    QLabel* m_Label1 = nullptr;
    QLabel* m_Label2 = nullptr;
    QPushButton* m_cmdOK = nullptr;
    QPushButton* m_cmdSysInfo = nullptr;
};
