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
        const QUrl url(argument, QUrl::StrictMode);
        if (url.isValid() && url.isLocalFile() && !url.toLocalFile().isEmpty())
            path = url.toLocalFile();
    }
    return QDir::cleanPath(QDir(workingFolder).absoluteFilePath(path));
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
    if (paths.size() > 1) {
        std::fprintf(stderr, "%s: only one %s can be opened at a time\n\n%s",
                     qPrintable(QCoreApplication::applicationName()), qPrintable(pathName),
                     qPrintable(parser.helpText()));
        std::exit(2);
    }
    return paths.isEmpty() ? QString() : localPath(paths.first(), QDir::currentPath());
}

} // namespace commandline
