// SPDX-License-Identifier: GPL-2.0-or-later
#include "common/BackgroundWork.h"
#include "common/CommandLine.h"
#include "framella/shell/modImageBrowser.h"
#include "platform/picture/MemoryTuning.h"

#include <QApplication>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>

namespace {

/// How long the end of the program waits for decodes still running when the window has gone.
constexpr std::chrono::milliseconds kWorkerGrace{300};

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
    auto program = std::make_unique<modImageBrowser>();
    program->Main(path);
    const int code = QApplication::exec();
    // The windows go first: their loads stop and let go of the loader (workers keep their own hold
    // on it). Then the pool ends before the application object does, so no thumbnail is drawn
    // while Qt is torn down.
    program.reset();
    if (!background::shutdown(kWorkerGrace)) {
        // A worker is stuck in a read that never returns (a share that stopped answering). It can
        // be neither stopped nor joined, and tearing down the application object or the static
        // objects under it could crash it or hang on it. Everything that must last is on disk
        // already: the settings file is written, synchronously and atomically, when the window
        // closes, and the thumbnail cache writes each entry whole. So leave now, the exit code kept.
        std::fflush(nullptr);
        std::quick_exit(code);
    }
    return code;
}
