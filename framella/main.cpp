// SPDX-License-Identifier: GPL-2.0-or-later
#include "framella/shell/modImageBrowser.h"
#include "platform/picture/MemoryTuning.h"

#include <QApplication>

int main(int argc, char** argv) {
    // Before any thread starts: full decodes then reuse their large buffers instead of faulting
    // fresh pages in each time.
    picture::tuneAllocatorForLargeImages();
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("framella"));
    // Wayland desktops tie the windows to the installed menu entry by this id (X11 ones by the
    // window class, the application name).
    QApplication::setDesktopFileName(QStringLiteral("io.github.zarvo.framella"));
    modImageBrowser program;
    program.Main();
    return QApplication::exec();
}
