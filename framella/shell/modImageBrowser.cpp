// SPDX-License-Identifier: GPL-2.0-or-later
#include "framella/shell/modImageBrowser.h"

#include "framella/shell/frmBrowser.h"
#include "platform/picture/FilePictureLoader.h"
#include "platform/printer/CupsPrinterService.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTimer>

// Derives the INI location from the running executable, e.g. /opt/app/framella gives folder
// /opt/app and base name "framella"; completeBaseName drops only the last extension.
modINI::Location modImageBrowser::defaultLocation() {
    modINI::Location l;
    l.programFolder = QCoreApplication::applicationDirPath();
    l.exeBaseName = QFileInfo(QCoreApplication::applicationFilePath()).completeBaseName();
    if (l.exeBaseName.isEmpty())
        l.exeBaseName = QStringLiteral("framella");
    l.configFolder =
        QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) + QStringLiteral("/framella");
    return l;
}

// Each call makes new service objects; the caller takes ownership of all five.
CommandPlatform CommandPlatform::real() {
    CommandPlatform p;
    p.printers = std::make_unique<printer::CupsPrinterService>();
    p.clipboard = std::make_unique<clipboard::QtClipboardService>();
    p.launcher = std::make_unique<process::QtProcessLauncher>();
    p.dialogs = std::make_unique<dialogs::QtDialogService>();
    p.registry = std::make_unique<registry::FileRegistry>();
    return p;
}

modImageBrowser::modImageBrowser()
    : modImageBrowser(std::make_unique<IniFileProfile>(), defaultLocation(), std::make_unique<FilePictureLoader>(),
                      std::make_unique<MessageBoxErrorReporter>(), CommandPlatform::real()) {}

// Members initialise in their declared order, which this relies on: `m_ini` refers to `*m_store`
// and `m_settings` to `*m_ini`, so reordering the header's fields would hand them unbuilt objects.
modImageBrowser::modImageBrowser(std::unique_ptr<ProfileStore> store, modINI::Location location,
                                 std::unique_ptr<PictureLoader> loader, std::unique_ptr<ErrorReporter> reporter,
                                 CommandPlatform platform)
    : m_store(std::move(store)),
      m_ini(std::make_unique<modINI>(*m_store, std::move(location))),
      m_settings(std::make_unique<modSetting>(*m_ini)),
      m_loader(std::move(loader)),
      m_reporter(std::move(reporter)),
      m_platform(std::move(platform)) {}

modImageBrowser::~modImageBrowser() {
    // Runs before the members are destroyed, so the window goes while the INI, settings and
    // services it refers to still exist; QPointer is null if the window was already deleted.
    delete m_mainWindow;
}

frmBrowser* modImageBrowser::mainWindow() const {
    return m_mainWindow;
}

void modImageBrowser::Main(const QString& openPath) {
    dialogs::useDesktopIconTheme();
    // The record must be loaded before the window is built, because the window receives
    // `CurrentSetting()`.
    m_settings->SetCurrentSetting(m_settings->LoadSetting());
    const BrowserServices services{
        {*m_platform.printers, *m_platform.clipboard, *m_platform.launcher, *m_platform.dialogs},
        *m_platform.registry,
        *m_settings};
    auto* window = new frmBrowser(*m_ini, m_settings->CurrentSetting(), m_loader, *m_reporter, services);
    m_settings->SetStoredListener([this](const SettingRecord& record) {
        // QPointer turns null once the window is destroyed, so a later StoreSetting no longer
        // reaches a deleted window.
        if (m_mainWindow)
            m_mainWindow->ApplySetting(record);
    });
    m_mainWindow = window;
    window->show();
    // After the first show, which puts the folder tree on the home folder: the folder or picture the
    // command line named, else that highlighted home folder, whose pictures the grid shows first.
    if (!openPath.isEmpty())
        QTimer::singleShot(0, window, [window, openPath] { window->OpenPath(openPath); });
    else
        window->OpenFolder(QDir::homePath());
}
