// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include "common/ErrorReport.h"
#include "framella/shell/modINI.h"
#include "framella/shell/modSetting.h"
#include "platform/clipboard/ClipboardService.h"
#include "platform/dialogs/DialogService.h"
#include "platform/picture/PictureLoader.h"
#include "platform/printer/PrinterService.h"
#include "platform/process/ProcessLauncher.h"
#include "platform/profile/ProfileStore.h"
#include "platform/registry/RegistryStore.h"

#include <QPointer>

#include <memory>

class frmBrowser;

/// The services the commands use: printers, clipboard, program starts, dialogs and the registry.
struct CommandPlatform {
    std::unique_ptr<printer::PrinterService> printers;
    std::unique_ptr<clipboard::ClipboardService> clipboard;
    std::unique_ptr<process::ProcessLauncher> launcher;
    std::unique_ptr<dialogs::DialogService> dialogs;
    std::unique_ptr<registry::RegistryStore> registry;
    /// The real ones: CUPS, the desktop clipboard, detached processes, Qt's dialogs, registry files.
    static CommandPlatform real();
};

/// The program: owns the services (settings store, settings record, picture loader, error
/// reporter, the command services) and starts the main window. Created by main() on the GUI thread and lives until the
/// event loop ends.
class modImageBrowser {
public:
    /// Uses the executable's folder and name, the user's configuration folder, the real picture
    /// loader and message-box error reports.
    modImageBrowser();
    /// For tests: explicit services.
    modImageBrowser(std::unique_ptr<ProfileStore> store, modINI::Location location,
                    std::unique_ptr<PictureLoader> loader, std::unique_ptr<ErrorReporter> reporter,
                    CommandPlatform platform);
    ~modImageBrowser();

    /// Reads the settings record into CurrentSetting and shows the main window without blocking.
    /// A non-empty `openPath` (the command line's folder or picture) is opened once the window shows;
    /// without one the home folder, on which the folder tree starts, is loaded.
    void Main(const QString& openPath = {});

    modINI& ini() { return *m_ini; }
    modSetting& settings() { return *m_settings; }
    /// The main window while it is open, else null.
    frmBrowser* mainWindow() const;

    static modINI::Location defaultLocation();

private:
    std::unique_ptr<ProfileStore> m_store;
    std::unique_ptr<modINI> m_ini;
    std::unique_ptr<modSetting> m_settings;
    PictureLoaderPtr m_loader;
    std::unique_ptr<ErrorReporter> m_reporter;
    CommandPlatform m_platform;
    QPointer<frmBrowser> m_mainWindow;
};
