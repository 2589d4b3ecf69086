// SPDX-License-Identifier: GPL-2.0-or-later
#include "common/CommandLine.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QUrl>

#include <cstdio>
#include <cstdlib>

namespace commandline {

QString localPath(const QString& argument, const QString& workingFolder) {
    if (argument.isEmpty())
        return {};
    QString path = argument;
    if (argument.startsWith(QLatin1String("file:"), Qt::CaseInsensitive)) {
        // StrictMode keeps a malformed URL invalid rather than repairing it. If the URL is invalid
        // or not local, the argument is used as a plain path.
        QUrl url(argument, QUrl::StrictMode);
        // "localhost" names this machine; any other host is a share that QUrl maps to "//host/...".
        if (url.host().compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0)
            url.setHost(QString());
        if (url.isValid() && url.isLocalFile() && !url.toLocalFile().isEmpty())
            path = url.toLocalFile();
    }
    // A relative path such as "sub/../a.frm" with working folder "/w" becomes "/w/a.frm". An
    // absolute path ignores the working folder and is only cleaned.
    return QDir::cleanPath(QDir(workingFolder).absoluteFilePath(path));
}

// Scans the raw arguments before any QApplication exists, so it works without a display. Index 0
// is the program name and is skipped.
bool answersWithoutWindow(int argc, char** argv) {
    for (int i = 1; i < argc; ++i) {
        const QByteArray a(argv[i]);
        // After "--" every argument is a path, so a file named "--help" placed after it is opened
        // rather than taken as a request for help.
        if (a == "--")
            return false;
        if (a == "-h" || a == "--help" || a == "-?" || a == "--help-all" || a == "-v" || a == "--version")
            return true;
    }
    return false;
}

QString openPath(QCoreApplication& app, const QString& description, const QString& pathName, const QString& pathHelp) {
    QCommandLineParser parser;
    parser.setApplicationDescription(description);
    parser.addHelpOption();
    parser.addVersionOption();
    parser.addPositionalArgument(pathName, pathHelp, QStringLiteral("[") + pathName + QStringLiteral("]"));
    // Anything after "--" is a path, even one that starts with a dash.
    parser.process(app);
    const QStringList paths = parser.positionalArguments();
    // A second path is an error, not a reason to ignore one. The help text goes to stderr and the
    // process ends with status 2 before any window is made.
    if (paths.size() > 1) {
        std::fprintf(stderr, "%s: only one %s can be opened at a time\n\n%s",
                     qPrintable(QCoreApplication::applicationName()), qPrintable(pathName),
                     qPrintable(parser.helpText()));
        std::exit(2);
    }
    // The one path is made absolute against the current directory. With no path the result is
    // empty, and the program starts without a file.
    return paths.isEmpty() ? QString() : localPath(paths.first(), QDir::currentPath());
}

} // namespace commandline
