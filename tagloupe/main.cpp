// SPDX-License-Identifier: GPL-2.0-or-later
#include "common/CommandLine.h"
#include "platform/dialogs/DialogService.h"
#include "platform/dialogs/ScreenService.h"
#include "tagloupe/frmExifTags.h"
#include "tagloupe/metadata/PictureMetadata.h"

#include <QApplication>
#include <QGuiApplication>
#include <QLoggingCategory>
#include <QScreen>
#include <QTimer>

namespace {

void nameProgram() {
    QCoreApplication::setApplicationName(QStringLiteral("tagloupe"));
    QCoreApplication::setApplicationVersion(QStringLiteral(FRAMELLA_VERSION));
}

/// A file manager's "Open With" hands over one JPEG, opened as File, Open would open it.
QString pathToOpen(QCoreApplication& app) {
    return commandline::openPath(app, QStringLiteral("Shows the EXIF items of a JPEG file."), QStringLiteral("FILE"),
                                 QStringLiteral("A JPEG file to open."));
}

} // namespace

int main(int argc, char** argv) {
    if (commandline::answersWithoutWindow(argc, argv)) {
        QCoreApplication app(argc, argv);
        nameProgram();
        pathToOpen(app); // prints the help or the version and ends the program
        return 0;
    }
    QApplication app(argc, argv);
    nameProgram();
    // Wayland desktops tie the windows to the installed menu entry by this id (X11 ones by the
    // window class, the application name).
    QApplication::setDesktopFileName(QStringLiteral("io.github.zarvo.tagloupe"));
    // Damaged pictures are reported in the window; the image readers' own warnings stay quiet.
    QLoggingCategory::setFilterRules(QStringLiteral("qt.gui.imageio*=false"));
    dialogs::useDesktopIconTheme();
    const QString path = pathToOpen(app);

    metadata::MetadataComponent component;
    dialogs::QtDialogService dialogs;
    dialogs::QtScreenService screen;
    frmExifTags window(component, dialogs, screen);
    // Where the window system lets a window place itself (X11); Wayland desktops place it themselves.
    if (QScreen* primary = QGuiApplication::primaryScreen())
        window.move(primary->availableGeometry().center() - window.rect().center());
    window.show();
    if (!path.isEmpty())
        QTimer::singleShot(0, &window, [&window, path] { window.OpenFile(path); });
    return QApplication::exec();
}
