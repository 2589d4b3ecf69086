// SPDX-License-Identifier: GPL-2.0-or-later
#include "platform/process/ProcessLauncher.h"

#include "common/AppError.h"

#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>

namespace process {

namespace {

/// Error number of a program that exists but may not be run.
constexpr int kPermissionDenied = 70;

// Every launch failure goes through here, so the message names the program as it was given, not
// the resolved path.
[[noreturn]] void cannotStart(int number, const QString& program, const QString& reason) {
    throw AppError(number, QStringLiteral("Cannot start \"%1\": %2").arg(program, reason),
                   QStringLiteral("ProcessLauncher"));
}

/// The file that will run for `program`; throws with the reason when there is none.
QString resolveProgram(const QString& program) {
    if (program.isEmpty())
        cannotStart(errors::kFileNotFound, program, QStringLiteral("no program was named."));
    QString path = program;
    // A name holding a slash is used as a path as it stands; only a bare name is searched for with
    // QStandardPaths::findExecutable, which looks through PATH.
    if (!program.contains(QLatin1Char('/'))) {
        path = QStandardPaths::findExecutable(program);
        if (path.isEmpty())
            cannotStart(errors::kFileNotFound, program,
                        QStringLiteral("no such program was found on the search path."));
    }
    // Checked in this order so that the reason is the most specific one: a missing file gives
    // kFileNotFound, while a folder or a file not marked executable gives kPermissionDenied.
    const QFileInfo info(path);
    if (!info.exists())
        cannotStart(errors::kFileNotFound, program, QStringLiteral("the file does not exist."));
    if (info.isDir())
        cannotStart(kPermissionDenied, program, QStringLiteral("it is a folder, not a program."));
    if (!info.isExecutable())
        cannotStart(kPermissionDenied, program, QStringLiteral("the file is not marked as a program that may run."));
    return path;
}

} // namespace

std::optional<CommandLine> expandTemplate(const QString& commandTemplate, const QString& filePath) {
    if (commandTemplate.isEmpty() || filePath.isEmpty())
        return std::nullopt;
    // Splitting before substituting keeps a path with blanks or quotes in one argument: the
    // template viewer "%FILENAME%" -x with the path /a b/c.png gives the program viewer and the
    // arguments "/a b/c.png" and "-x".
    QStringList parts = QProcess::splitCommand(commandTemplate);
    // A template of blanks alone splits into nothing.
    if (parts.isEmpty())
        return std::nullopt;
    for (QString& part : parts)
        part.replace(kFileNamePlaceholder, filePath, Qt::CaseSensitive);
    CommandLine command;
    command.program = parts.takeFirst();
    command.arguments = std::move(parts);
    return command;
}

void QtProcessLauncher::startDetached(const CommandLine& command) {
    const QString path = resolveProgram(command.program);
    // The QProcess only carries the settings; the detached process does not depend on this object,
    // which goes away on return.
    QProcess process;
    process.setProgram(path);
    process.setArguments(command.arguments);
    // The program must not write into our terminal or wait on our input.
    process.setStandardInputFile(QProcess::nullDevice());
    process.setStandardOutputFile(QProcess::nullDevice());
    process.setStandardErrorFile(QProcess::nullDevice());
    // A failure here is always reported as kPermissionDenied; an empty errorString is replaced by
    // a fixed reason.
    if (!process.startDetached()) {
        const QString reason = process.errorString();
        cannotStart(kPermissionDenied, command.program,
                    reason.isEmpty() ? QStringLiteral("the system refused to start it.") : reason + QLatin1Char('.'));
    }
}

void runTemplate(ProcessLauncher& launcher, const QString& commandTemplate, const QString& filePath) {
    // An empty template or path gives nullopt, so nothing starts and nothing is thrown.
    if (auto command = expandTemplate(commandTemplate, filePath))
        launcher.startDetached(*command);
}

} // namespace process
