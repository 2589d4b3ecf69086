// SPDX-License-Identifier: GPL-2.0-or-later
#include <QApplication>
#include <QGuiApplication>
#include <QMainWindow>
#include <QScreen>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("tagloupe"));
    QMainWindow window;
    window.setWindowTitle(QStringLiteral("Zarvo EXIF Viewer"));
    window.resize(646, 480);
    if (QScreen* screen = QGuiApplication::primaryScreen())
        window.move(screen->availableGeometry().center() - window.rect().center());
    window.show();
    return QApplication::exec();
}
