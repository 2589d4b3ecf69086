// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include "framella/shell/modINI.h"
#include "framella/shell/modSetting.h"
#include "platform/profile/ProfileStore.h"

#include <QPointer>
#include <QWidget>

#include <memory>

/// The program: owns the services (settings store, settings record) and starts the main window.
/// Created by main() on the GUI thread and lives until the event loop ends.
class modImageBrowser {
public:
    /// Uses the executable's folder and name and the user's configuration folder.
    modImageBrowser();
    /// For tests: an explicit INI location and store.
    modImageBrowser(std::unique_ptr<ProfileStore> store, modINI::Location location);
    ~modImageBrowser();

    /// Reads the settings record into CurrentSetting and shows the main window without blocking.
    void Main();

    modINI& ini() { return *m_ini; }
    modSetting& settings() { return *m_settings; }
    QWidget* mainWindow() const { return m_mainWindow; }

    static modINI::Location defaultLocation();

private:
    std::unique_ptr<ProfileStore> m_store;
    std::unique_ptr<modINI> m_ini;
    std::unique_ptr<modSetting> m_settings;
    QPointer<QWidget> m_mainWindow;
};
