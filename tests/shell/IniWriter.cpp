// SPDX-License-Identifier: GPL-2.0-or-later
// A second program writing the INI file, for the tests of several programs sharing it.
//
//   ini_writer write FOLDER NAME COUNT ROUND
//       Waits for a line on standard input, then stores COUNT values of its own in FOLDER/framella.INI
//       through the program's settings routines: key "NAME-i" in one of the program's three sections,
//       value "ROUND NAME i" (with blanks at its start for odd i); every fifth write stores two keys at
//       once, as closing the main window does. Exits 0 when every write was stored, 1 otherwise.
//   ini_writer hold FILE
//       Takes FILE's write lock, prints "locked" and keeps it until standard input closes.
#include "common/AppError.h"
#include "framella/shell/modINI.h"
#include "platform/profile/ProfileLock.h"
#include "platform/profile/ProfileStore.h"

#include <QCoreApplication>
#include <QString>

#include <iostream>
#include <string>

namespace {

const QString kSections[] = {QStringLiteral("Setting"), QStringLiteral("frmBrowser\\ sptExplorerBrowser"),
                             QStringLiteral("frmBrowser\\ sptExplorerMiniPreview")};

ProfileEntry entry(const QString& name, int i, const QString& round) {
    const QString value = QStringLiteral("%1 %2 %3").arg(round, name).arg(i);
    return {kSections[i % 3], QStringLiteral("%1-%2").arg(name).arg(i), i % 2 ? QStringLiteral("  ") + value : value};
}

int write(const QString& folder, const QString& name, int count, const QString& round) {
    IniFileProfile store;
    modINI ini(store, {folder, QStringLiteral("framella"), QString()});
    std::string go;
    std::getline(std::cin, go);
    int failed = 0;
    for (int i = 0; i < count; ++i) {
        try {
            if (i % 5 == 4 && i + 1 < count) {
                ini.SetINIValues({entry(name, i, round), entry(name, i + 1, round)}, QString());
                ++i;
            } else {
                const ProfileEntry e = entry(name, i, round);
                ini.SetINIValue(e.section, e.key, e.value, QString());
            }
        } catch (const AppError& error) {
            std::cerr << qPrintable(error.description()) << '\n';
            ++failed;
        }
    }
    return failed == 0 ? 0 : 1;
}

int hold(const QString& file) {
    const ProfileLock lock(file, std::chrono::seconds(5));
    if (!lock.isLocked()) {
        std::cerr << qPrintable(lock.errorString()) << '\n';
        return 1;
    }
    std::cout << "locked" << std::endl;
    std::string rest;
    while (std::getline(std::cin, rest)) {
    }
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments();
    if (args.size() == 6 && args[1] == QLatin1String("write"))
        return write(args[2], args[3], args[4].toInt(), args[5]);
    if (args.size() == 3 && args[1] == QLatin1String("hold"))
        return hold(args[2]);
    std::cerr << "usage: ini_writer write FOLDER NAME COUNT ROUND | ini_writer hold FILE\n";
    return 2;
}
