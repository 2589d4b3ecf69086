// SPDX-License-Identifier: GPL-2.0-or-later
#include "common/ErrorReport.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QMessageBox>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace {

// Holds the six location fields in order. The expected text below shows where each one lands:
// routine name, kind, the two form names, the two project names.
const ErrorLocation kFolderSelection{QStringLiteral("ftvExplorer_SelectionChange"),
                                     QStringLiteral("Form"),
                                     QStringLiteral("frmBrowser"),
                                     QStringLiteral("frmBrowser"),
                                     QStringLiteral("prjLumvane"),
                                     QStringLiteral("prjLumvane")};

// Answers each question from a list fixed in advance and records every title and text it is asked,
// so tests can count and read reports without showing a box. Asking more questions than there are
// answers throws from at().
class ScriptedReporter : public ErrorReporter {
public:
    explicit ScriptedReporter(std::vector<bool> answers) : m_answers(std::move(answers)) {}
    bool askContinue(const QString& title, const QString& text) override {
        titles.push_back(title);
        texts.push_back(text);
        const bool answer = m_answers.at(next++);
        return answer;
    }
    std::vector<QString> titles, texts;
    std::size_t next = 0;

private:
    std::vector<bool> m_answers;
};

} // namespace

// Pins the exact wording and the CRLF breaks. The parts are the location line, the error number
// and description, the fixed advice, then the question, each separated by a blank line.
TEST(ErrorReport, TextIsBuiltInTheFixedOrder) {
    const QString expected =
        "Error in Sub ftvExplorer_SelectionChange() of Form frmBrowser[frmBrowser] of Project "
        "prjLumvane[prjLumvane]\r\n\r\nError#481: Invalid picture\r\n\r\n"
        "Please check that you didn't specify any wrong value (like alphanumeric input in the numeric field) or "
        "missed any required input. If the trouble persists, please press [ALT] + [PRNSCR] on your keboard to take a "
        "snapshot of this error message, open PaintBrush from the 'Start menu>Accessories', press '[CTL] + V' to "
        "paste the snapshot, save the image and email it to help@example.org as an attachment for the "
        "resolution.\r\n\r\nDo you want to continue the action?";
    EXPECT_EQ(errorReportText(kFolderSelection, AppError(481, "Invalid picture"), "help@example.org"), expected);
    EXPECT_EQ(errorReportTitle(kFolderSelection), "prjLumvane: Application error!");
}

// Each case runs three steps, and the second one throws. Yes lets step 3 run and the run returns
// true. No stops after the failing step and returns false. Number 53 is in the list given to
// GuardedSteps, so it is passed over with no report and the steps go on.
TEST(ErrorReport, YesGoesOnNoLeavesAndPassedOverNumbersAreSilent) {
    struct Case {
        const char* name;
        std::vector<bool> answers;
        int firstError;
        std::vector<int> expectedSteps;
        bool expectedResult;
        std::size_t reports;
    } cases[] = {
        {"yes continues", {true}, 481, {1, 3}, true, 1},
        {"no leaves", {false}, 481, {1}, false, 1},
        {"passed over", {}, 53, {1, 3}, true, 0},
    };
    for (const auto& c : cases) {
        ScriptedReporter reporter(c.answers);
        GuardedSteps guarded(kFolderSelection, reporter, {53});
        std::vector<int> ran;
        const bool result = guarded.run(
            {[&] { ran.push_back(1); }, [&] { throw AppError(c.firstError, "boom"); }, [&] { ran.push_back(3); }});
        EXPECT_EQ(ran, c.expectedSteps) << c.name;
        EXPECT_EQ(result, c.expectedResult) << c.name;
        EXPECT_EQ(reporter.texts.size(), c.reports) << c.name;
    }
}

// Checks that an exception other than AppError still reaches the reporter, as number 0 with its
// what() text as the description.
TEST(ErrorReport, ForeignExceptionsAreReportedNotLost) {
    ScriptedReporter reporter({true});
    GuardedSteps guarded(kFolderSelection, reporter);
    EXPECT_TRUE(guarded.run({[] { throw std::runtime_error("disk on fire"); }}));
    ASSERT_EQ(reporter.texts.size(), 1u);
    EXPECT_TRUE(reporter.texts[0].contains("Error#0: disk on fire"));
}

// Checks four things: exactly one early attempt, the box still open after it, at least
// kTypeAheadGuard elapsed before the box closed, and at least one later key.
TEST(ErrorReport, TheBoxTakesNoKeysTypedBeforeItAppeared) {
    // Keys that arrive as the box opens were typed for the window behind it ("n" of a folder name
    // would press No); once the box has been there a moment, keys answer it.
    struct Case {
        Qt::Key key;
        bool answer;
    };
    for (const Case c : {Case{Qt::Key_N, false}, Case{Qt::Key_Y, true}, Case{Qt::Key_Return, true}}) {
        SCOPED_TRACE(c.key);
        MessageBoxErrorReporter reporter;
        int early = 0;
        int late = 0;
        QElapsedTimer shown;
        // Later keys answer it. A try comes every 150 ms while the box is open (a letter presses its
        // button after 100 ms, and each press starts that time again).
        std::function<void()> retry = [&] {
            QWidget* open = QApplication::activeModalWidget();
            if (!open)
                return;
            ++late;
            QTest::keyClick(open, c.key);
            QTimer::singleShot(150, retry);
        };
        // Fires from the event loop that askContinue runs while the box is shown, which is why the
        // box can be found and checked here.
        QTimer::singleShot(0, [&] {
            QWidget* box = QApplication::activeModalWidget();
            ASSERT_NE(qobject_cast<QMessageBox*>(box), nullptr);
            shown.start();
            // Typed at once: dropped, whatever the key (Escape too would answer No).
            QTest::keyClick(box, c.key);
            QTest::keyClick(box, Qt::Key_Escape);
            ++early;
            // Lets the early keys be handled before checking that the box is still open.
            QApplication::processEvents();
            ASSERT_EQ(QApplication::activeModalWidget(), box) << "an early key answered the box";
            QTimer::singleShot(150, retry);
        });
        // Blocks in the box's event loop until a late key answers: N gives No, and Y and Return
        // give Yes.
        EXPECT_EQ(reporter.askContinue(QStringLiteral("prjLumvane: Application error!"), QStringLiteral("text")),
                  c.answer);
        EXPECT_EQ(early, 1);
        EXPECT_GE(shown.elapsed(), MessageBoxErrorReporter::kTypeAheadGuard);
        EXPECT_GE(late, 1);
    }
}
