// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include "common/AppError.h"

#include <QString>

#include <functional>
#include <initializer_list>
#include <set>

/// Where an error report comes from; it makes the report's first line and its title.
struct ErrorLocation {
    QString procedure;   ///< e.g. "ftvExplorer_SelectionChange"
    QString kind;        ///< "Form", "Module", "UserControl"
    QString module;      ///< e.g. "frmBrowser"
    QString moduleFile;  ///< e.g. "frmBrowser"
    QString project;     ///< e.g. "prjLumvane"
    QString projectFile; ///< e.g. "prjLumvane"
};

/// The address the report asks users to send snapshots to.
inline const QString kDefaultSupportAddress = QStringLiteral("support@zarvo.example");

/// "Error in Sub <proc>() of <kind> <module>[<file>] of Project <project>[<file>]".
QString errorLocationLine(const ErrorLocation& where);
/// The whole text of the application-error report.
QString errorReportText(const ErrorLocation& where, const AppError& error,
                        const QString& supportAddress = kDefaultSupportAddress);
/// "<project>: Application error!".
QString errorReportTitle(const ErrorLocation& where);

/// Shows the report and returns the user's answer: true for Yes (go on), false for No (leave).
class ErrorReporter {
public:
    virtual ~ErrorReporter() = default;
    virtual bool askContinue(const QString& title, const QString& text) = 0;
    /// Reports `error`, raised in the handler at `where`: by default askContinue with the report's
    /// title and whole text. A reporter that tells the failure elsewhere takes the error itself.
    virtual bool report(const ErrorLocation& where, const AppError& error, const QString& supportAddress) {
        return askContinue(errorReportTitle(where), errorReportText(where, error, supportAddress));
    }
};

/// The real reporter: a modal message box with Yes and No and the critical icon. Keys that reach
/// the box within kTypeAheadGuard of its showing are dropped: they were typed before it appeared.
class MessageBoxErrorReporter final : public ErrorReporter {
public:
    static constexpr int kTypeAheadGuard = 400; // ms

    bool askContinue(const QString& title, const QString& text) override;
};

/// Only notes that something was reported, where no message box may be shown (a worker thread, a
/// drawing made for a copy); the caller then treats the work as failed.
class RecordingErrorReporter final : public ErrorReporter {
public:
    bool askContinue(const QString&, const QString&) override {
        failed = true;
        return true;
    }
    bool failed = false;
};

/// Runs a guarded handler's steps in order. A step that raises an AppError whose number is in
/// `passOver` is passed over silently; any other AppError (or std::exception, as error 0 with its
/// message) shows the report: Yes goes on with the next step, No leaves. Returns false when the
/// user chose No.
class GuardedSteps {
public:
    GuardedSteps(ErrorLocation where, ErrorReporter& reporter, std::set<int> passOver = {},
                 QString supportAddress = kDefaultSupportAddress);

    bool run(std::initializer_list<std::function<void()>> steps);

private:
    ErrorLocation m_where;
    ErrorReporter& m_reporter;
    std::set<int> m_passOver;
    QString m_supportAddress;
};
