// SPDX-License-Identifier: GPL-2.0-or-later
#include "platform/dialogs/DialogService.h"
#include "platform/dialogs/ScreenService.h"
#include "tagloupe/frmExifTags.h"
#include "tagloupe/metadata/PictureMetadata.h"

#include <QApplication>
#include <QGuiApplication>
#include <QLoggingCategory>
#include <QScreen>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("tagloupe"));
    // Wayland desktops tie the windows to the installed menu entry by this id (X11 ones by the
    // window class, the application name).
    QApplication::setDesktopFileName(QStringLiteral("io.github.zarvo.tagloupe"));
    // Damaged pictures are reported in the window; the image readers' own warnings stay quiet.
    QLoggingCategory::setFilterRules(QStringLiteral("qt.gui.imageio*=false"));
    dialogs::useDesktopIconTheme();

    metadata::MetadataComponent component;
    dialogs::QtDialogService dialogs;
    dialogs::QtScreenService screen;
    frmExifTags window(component, dialogs, screen);
    if (QScreen* primary = QGuiApplication::primaryScreen())
        window.move(primary->availableGeometry().center() - window.rect().center());
    window.show();
    return QApplication::exec();
}
