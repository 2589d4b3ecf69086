// SPDX-License-Identifier: GPL-2.0-or-later
#include "common/ErrorReport.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QMessageBox>

#include <optional>

namespace {
// Two CRLF pairs put a blank line between the paragraphs of the report.
const QString kLineBreaks = QStringLiteral("\r\n\r\n");
}

QString errorLocationLine(const ErrorLocation& w) {
    // The placeholders take the fields in order. Procedure "Load", kind "Form", module "frmA",
    // file "frmA.frm" and project "prjB" with file "prjB.vbp" give "Error in Sub Load() of Form
    // frmA[frmA.frm] of Project prjB[prjB.vbp]".
    return QStringLiteral("Error in Sub %1() of %2 %3[%4] of Project %5[%6]")
        .arg(w.procedure, w.kind, w.module, w.moduleFile, w.project, w.projectFile);
}

QString errorReportText(const ErrorLocation& where, const AppError& error, const QString& supportAddress) {
    // The report has four paragraphs: the location line, the error number and description, the
    // instructions with the support address, and the question that the Yes and No buttons answer.
    return errorLocationLine(where) + kLineBreaks + QStringLiteral("Error#") + QString::number(error.number()) +
           QStringLiteral(": ") + error.description() + kLineBreaks +
           QStringLiteral("Please check that you didn't specify any wrong value (like alphanumeric input in the "
                          "numeric field) or missed any required input. If the trouble persists, please press [ALT] "
                          "+ [PRNSCR] on your keboard to take a snapshot of this error message, open PaintBrush from "
                          "the 'Start menu>Accessories', press '[CTL] + V' to paste the snapshot, save the image and "
                          "email it to ") +
           supportAddress + QStringLiteral(" as an attachment for the resolution.") + kLineBreaks +
           QStringLiteral("Do you want to continue the action?");
}

QString errorReportTitle(const ErrorLocation& where) {
    return where.project + QStringLiteral(": Application error!");
}

namespace {

/// Keeps the keys that reach a report box in its first moments from answering it: they were typed
/// for the window behind (a folder name typed into the tree) before the box appeared, and "n" or
/// Return would otherwise press one of its buttons unseen. Lives as long as the box's modal loop.
class TypeAheadGuard final : public QObject {
public:
    explicit TypeAheadGuard(QWidget* box) : m_box(box) { qApp->installEventFilter(this); }
    ~TypeAheadGuard() override { qApp->removeEventFilter(this); }

protected:
    // Installed on the application, the filter sees events for every object, including the box's
    // buttons. The timer starts only when the box itself gets Show.
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == m_box && event->type() == QEvent::Show)
            m_shown.start();
        const QEvent::Type type = event->type();
        if (type != QEvent::KeyPress && type != QEvent::KeyRelease && type != QEvent::ShortcutOverride)
            return false;
        auto* widget = qobject_cast<QWidget*>(watched);
        // Keys aimed at widgets outside the box pass untouched.
        if (!widget || (widget != m_box && !m_box->isAncestorOf(widget)))
            return false;
        // Before Show the timer is invalid, so keys are swallowed then too. Once kTypeAheadGuard
        // ms have passed, keys reach the box normally.
        if (m_shown.isValid() && m_shown.elapsed() >= MessageBoxErrorReporter::kTypeAheadGuard)
            return false;
        event->accept(); // a shortcut override taken here keeps the button mnemonics from firing
        return true;
    }

private:
    QWidget* m_box;
    QElapsedTimer m_shown;
};

} // namespace

bool MessageBoxErrorReporter::askContinue(const QString& title, const QString& text) {
    QMessageBox box(QMessageBox::Critical, title, text, QMessageBox::Yes | QMessageBox::No);
    // With Yes as the default, Return pressed after the guard period continues the action.
    box.setDefaultButton(QMessageBox::Yes);
    // The guard is made before exec so that it sees the Show event. It is destroyed when
    // askContinue returns, which removes the filter.
    const TypeAheadGuard guard(&box);
    return box.exec() == QMessageBox::Yes;
}

GuardedSteps::GuardedSteps(ErrorLocation where, ErrorReporter& reporter, std::set<int> passOver, QString supportAddress)
    : m_where(std::move(where)),
      m_reporter(reporter),
      m_passOver(std::move(passOver)),
      m_supportAddress(std::move(supportAddress)) {}

bool GuardedSteps::run(std::initializer_list<std::function<void()>> steps) {
    for (const auto& step : steps) {
        std::optional<AppError> failure;
        // Each step has its own try, so a failure in one step does not skip the later steps unless
        // the user answers No. Exceptions of other types are not caught here and leave run.
        try {
            step();
        } catch (const AppError& e) {
            failure = e;
        } catch (const std::exception& e) {
            failure = AppError(0, QString::fromLocal8Bit(e.what()));
        }
        // Steps that succeed and errors listed in passOver go straight on. With passOver {53},
        // error 53 is silent and error 5 is reported.
        if (!failure || m_passOver.count(failure->number()))
            continue;
        // No stops the remaining steps at once.
        if (!m_reporter.report(m_where, *failure, m_supportAddress))
            return false;
    }
    return true;
}
