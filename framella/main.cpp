// SPDX-License-Identifier: GPL-2.0-or-later
#include "common/CommandLine.h"
#include "framella/shell/modImageBrowser.h"
#include "platform/picture/MemoryTuning.h"

#include <QApplication>

int main(int argc, char** argv) {
    // Before any thread starts: full decodes then reuse their large buffers instead of faulting
    // fresh pages in each time.
    picture::tuneAllocatorForLargeImages();
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("framella"));
    QApplication::setApplicationVersion(QStringLiteral(FRAMELLA_VERSION));
    // Wayland desktops tie the windows to the installed menu entry by this id (X11 ones by the
    // window class, the application name).
    QApplication::setDesktopFileName(QStringLiteral("io.github.zarvo.framella"));
    // A file manager's "Open With" hands over a folder, or a picture whose folder opens with it selected.
    const QString path = commandline::openPath(
        app, QStringLiteral("Browses the pictures of a folder."), QStringLiteral("FOLDER|FILE"),
        QStringLiteral("A folder to open, or a picture to open in its folder with the picture selected."));
    modImageBrowser program;
    program.Main(path);
    return QApplication::exec();
}
