// SPDX-License-Identifier: GPL-2.0-or-later
#include "framella/shell/modImageBrowser.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QGuiApplication>
#include <QMainWindow>
#include <QScreen>
#include <QStandardPaths>

namespace {

const QString kMainCaption = QStringLiteral("Zarvo Framella 11");

void centreOnScreen(QWidget& w) {
    if (QScreen* screen = QGuiApplication::primaryScreen())
        w.move(screen->availableGeometry().center() - w.rect().center());
}

} // namespace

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

modImageBrowser::modImageBrowser() : modImageBrowser(std::make_unique<IniFileProfile>(), defaultLocation()) {}

modImageBrowser::modImageBrowser(std::unique_ptr<ProfileStore> store, modINI::Location location)
    : m_store(std::move(store)),
      m_ini(std::make_unique<modINI>(*m_store, std::move(location))),
      m_settings(std::make_unique<modSetting>(*m_ini)) {}

modImageBrowser::~modImageBrowser() {
    delete m_mainWindow;
}

void modImageBrowser::Main() {
    m_settings->SetCurrentSetting(m_settings->LoadSetting());
    auto* window = new QMainWindow;
    window->setAttribute(Qt::WA_DeleteOnClose);
    window->setObjectName(QStringLiteral("frmBrowser"));
    window->setWindowTitle(kMainCaption);
    window->resize(792, 516);
    centreOnScreen(*window);
    window->show();
    m_mainWindow = window;
}
