// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include <QString>
#include <QStringList>

#include <optional>

namespace process {

/// The placeholder of a command-line template that stands for a picture's path.
inline const QString kFileNamePlaceholder = QStringLiteral("%FILENAME%");

/// A program and its arguments, each argument one string handed to the program as it is.
struct CommandLine {
    QString program;
    QStringList arguments;

    friend bool operator==(const CommandLine&, const CommandLine&) = default;
};

/// Turns a command-line template into a program and its arguments. The template is first split by
/// the usual quoting rules (blanks separate arguments, double quotes group, a tripled quote is a
/// literal quote); only then is every "%FILENAME%" (exact, case-sensitive) inside each argument
/// replaced by `filePath`. The path can therefore never add arguments or change the program,
/// whatever characters it holds. Nothing when the template or the path is empty, or the template
/// names no program.
std::optional<CommandLine> expandTemplate(const QString& commandTemplate, const QString& filePath);

/// Starts programs. Created in main and passed to whoever starts programs; GUI thread.
class ProcessLauncher {
public:
    virtual ~ProcessLauncher() = default;
    /// Starts the program as a new process of its own, without a shell, and returns at once; the
    /// process is not watched. Throws AppError naming the program and the reason when it cannot be
    /// started.
    virtual void startDetached(const CommandLine& command) = 0;
};

/// The real launcher. A program named without a folder is looked for on PATH.
class QtProcessLauncher final : public ProcessLauncher {
public:
    void startDetached(const CommandLine& command) override;
};

/// Expands `commandTemplate` for `filePath` and starts it; does nothing when the template or the path
/// is empty (see expandTemplate). Throws AppError when the program cannot be started.
void runTemplate(ProcessLauncher& launcher, const QString& commandTemplate, const QString& filePath);

} // namespace process
