// SPDX-License-Identifier: GPL-2.0-or-later
#include "framella/shell/modImageBrowser.h"

#include <QApplication>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("framella"));
    QApplication::setApplicationDisplayName(QStringLiteral("Zarvo Framella 11 Professional"));
    modImageBrowser program;
    program.Main();
    return QApplication::exec();
}
