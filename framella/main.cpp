// SPDX-License-Identifier: GPL-2.0-or-later
#include "common/CommandLine.h"
#include "framella/shell/modImageBrowser.h"
#include "platform/picture/MemoryTuning.h"

#include <QApplication>

namespace {

void nameProgram() {
    QCoreApplication::setApplicationName(QStringLiteral("framella"));
    QCoreApplication::setApplicationVersion(QStringLiteral(FRAMELLA_VERSION));
}

/// A file manager's "Open With" hands over a folder, or a picture whose folder opens with it selected.
QString pathToOpen(QCoreApplication& app) {
    return commandline::openPath(
        app, QStringLiteral("Browses the pictures of a folder."), QStringLiteral("FOLDER|FILE"),
        QStringLiteral("A folder to open, or a picture to open in its folder with the picture selected."));
}

} // namespace

int main(int argc, char** argv) {
    if (commandline::answersWithoutWindow(argc, argv)) {
        QCoreApplication app(argc, argv);
        nameProgram();
        pathToOpen(app); // prints the help or the version and ends the program
        return 0;
    }
    // Before any thread starts: full decodes then reuse their large buffers instead of faulting
    // fresh pages in each time.
    picture::tuneAllocatorForLargeImages();
    QApplication app(argc, argv);
    nameProgram();
    // Wayland desktops tie the windows to the installed menu entry by this id (X11 ones by the
    // window class, the application name).
    QApplication::setDesktopFileName(QStringLiteral("io.github.zarvo.framella"));
    const QString path = pathToOpen(app);
    modImageBrowser program;
    program.Main(path);
    return QApplication::exec();
}
