// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include <QString>

class QCoreApplication;

namespace commandline {

/// The path a program was given as its one argument, made absolute against `workingFolder`. A
/// `file:` URL (as file managers hand over) becomes its local path; anything else is taken as a path,
/// whatever characters it holds. Empty for an empty argument.
QString localPath(const QString& argument, const QString& workingFolder);

/// True when the command line asks for help or the version, which a program answers before it opens
/// any window (so without a display too): it then calls openPath with a plain QCoreApplication.
bool answersWithoutWindow(int argc, char** argv);

/// Reads the command line `PROGRAM [--help] [--version] [PATH]` of `app` and returns the absolute
/// path given, or empty when none was. --help, --version and a wrong command line (an unknown option,
/// more than one path) print their text and end the process (status 0 for the first two, non-zero
/// otherwise) before any window exists. `pathName` and `pathHelp` describe the argument in the help.
QString openPath(QCoreApplication& app, const QString& description, const QString& pathName, const QString& pathHelp);

} // namespace commandline
