// SPDX-License-Identifier: GPL-2.0-or-later
#include "framella/widgets/ctlFileBrowser.h"
#include "framella/widgets/ctlStyledButton.h"

#include "common/ErrorReport.h"
#include "common/PropertyBag.h"
#include "common/PropertyTable.h"
#include "tests/support/FakeDialogService.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// Records the title and text of every askContinue call and returns the fixed answer, so a test can
// check both that a report was raised and what the browser did after a yes or a no.
class AnsweringReporter final : public ErrorReporter {
public:
    // Every askContinue call returns this value; it starts true, so a test that leaves it alone
    // takes the "go on" path.
    bool answer = true;
    // Titles and texts grow together, one entry per call; an empty texts list means no error
    // report was raised.
    QStringList titles;
    QStringList texts;
    bool askContinue(const QString& title, const QString& text) override {
        titles << title;
        texts << text;
        return answer;
    }
};

// The members are declared in this order so that dialogs and reporter are built before field,
// which keeps references to both; destruction runs in reverse, so field goes first.
struct Field {
    dialogs::FakeDialogService dialogs;
    AnsweringReporter reporter;
    ctlFileBrowser field{dialogs, reporter};
    Field() {
        // The 417 x 21 size fixes the layout checks later on: a 25-wide browse button on the right
        // edge starts at 417 - 25 = 392.
        field.resize(417, 21);
        // The filter is written as "description|patterns"; the first test checks that it reaches
        // the dialog as exactly one pair.
        field.SetFilter(QStringLiteral("Application|*.EXE"));
        field.show();
    }
    // This sends a real mouse click to the browse button rather than calling a method, so a
    // disabled button really refuses the click.
    void click() { QTest::mouseClick(field.browseButton(), Qt::LeftButton); }
};

} // namespace

// Checks that each dialog setting is passed on in one request, and that a confirmed choice
// replaces the text, raises Change once, moves the caret to the end and becomes the remembered
// name.
TEST(FileBrowser, ChoosingAFileFillsTheBoxWithTheCaretAtTheEnd) {
    Field f;
    f.field.SetDialogCaption(QStringLiteral("Pick a viewer"));
    f.field.SetInitialPath(QStringLiteral("/usr/bin"));
    f.field.SetFilterIndex(1);
    f.field.SetFile(QStringLiteral("/usr/bin/old"));
    f.field.show();
    // The spy is created after SetFile, so the single Change it counts comes from the dialog's
    // choice alone.
    QSignalSpy change(&f.field, &ctlFileBrowser::Change);
    // This queues the fake's answer for the next file request; the checks straight after the click
    // show the answer is used during the click itself.
    f.dialogs.confirmFile(QStringLiteral("/usr/bin/feh"));
    f.click();

    ASSERT_EQ(f.dialogs.fileRequests.size(), 1);
    const dialogs::FileDialogRequest& r = f.dialogs.fileRequests.first();
    EXPECT_EQ(r.title, QStringLiteral("Pick a viewer"));
    EXPECT_EQ(r.initialDir, QStringLiteral("/usr/bin"));
    // The request carries the text as it stood before the click, so it holds the old name rather
    // than the one chosen.
    EXPECT_EQ(r.file, QStringLiteral("/usr/bin/old"));
    EXPECT_EQ(r.filterIndex, 1);
    EXPECT_FALSE(r.save);
    const QList<dialogs::FilterPair> pairs = dialogs::splitFilterPairs(r.filter);
    ASSERT_EQ(pairs.size(), 1);
    EXPECT_EQ(pairs[0].description, QStringLiteral("Application"));
    EXPECT_EQ(pairs[0].patterns, QStringLiteral("*.EXE"));
    EXPECT_EQ(f.field.Filter(), QStringLiteral("Application|*.EXE")) << "the stored filter text stays as written";

    EXPECT_EQ(f.field.File(), QStringLiteral("/usr/bin/feh"));
    EXPECT_EQ(change.count(), 1);
    // A caret position equal to the text length means the caret sits at the end: "/usr/bin/feh"
    // has 12 characters, so the caret is at 12.
    EXPECT_EQ(f.field.fileBox()->cursorPosition(), f.field.File().size());
    // The remembered name is what a later Cancel puts back, as the next test shows.
    EXPECT_EQ(f.field.rememberedFile(), QStringLiteral("/usr/bin/feh"));
    EXPECT_TRUE(f.reporter.texts.isEmpty());
}

// With no InitialPath set, the folder the dialog opens in is derived from the field's text, and
// home is the fallback.
TEST(FileBrowser, WithoutAnInitialFolderTheDialogOpensBesideTheProgramOrAtHome) {
    QTemporaryDir dir;
    // The folder name holds a blank, so the unquoted case below passes only if that blank does not
    // end the path.
    const QString spaced = dir.filePath(QStringLiteral("My Viewer"));
    ASSERT_TRUE(QDir().mkpath(spaced));
    const QString program = spaced + QStringLiteral("/view");
    // An empty file is enough; only its existence on disk matters here.
    QFile file(program);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    // Where sh lives depends on the system, so the expected folder is computed rather than written
    // out.
    const QString sh = QStandardPaths::findExecutable(QStringLiteral("sh"));
    ASSERT_FALSE(sh.isEmpty());

    // The cases are: an empty field, a quoted program, an unquoted program with blanks, a bare
    // command found on the search path, a path in a missing folder, and an unknown command. The
    // last two fall back to home, as the first does.
    const struct {
        QString text;
        QString folder;
    } cases[] = {
        {QString(), QDir::homePath()}, // a first start: an empty field
        {QStringLiteral("\"") + program + QStringLiteral("\" \"%FILENAME%\""), spaced},
        {program + QStringLiteral(" %FILENAME%"), spaced},                         // blanks in the path, unquoted
        {QStringLiteral("sh -c 'view %FILENAME%'"), QFileInfo(sh).absolutePath()}, // found on the search path
        {dir.filePath(QStringLiteral("gone/viewer %FILENAME%")), QDir::homePath()},
        {QStringLiteral("no-such-program-here %FILENAME%"), QDir::homePath()},
    };
    for (const auto& c : cases) {
        // Each case gets a fresh Field, so no remembered name and no earlier request carries over
        // into it.
        Field f;
        f.field.SetFile(c.text);
        // The dialog is cancelled, so the text is unchanged and the request's file can be compared
        // with the case's text.
        f.dialogs.cancelFile();
        f.click();
        ASSERT_EQ(f.dialogs.fileRequests.size(), 1);
        EXPECT_EQ(f.dialogs.fileRequests[0].initialDir, c.folder) << c.text.toStdString();
        EXPECT_EQ(f.dialogs.fileRequests[0].file, c.text) << "the field's text is still the initial name";
    }

    // A folder of the field's own wins.
    Field f;
    // An InitialPath of the field's own is used even though the text names a program whose folder
    // exists.
    f.field.SetInitialPath(dir.path());
    f.field.SetFile(program);
    f.click();
    // QList::value returns an empty request when none was made, so a failure here shows up as a
    // mismatch rather than a crash.
    EXPECT_EQ(f.dialogs.fileRequests.value(0).initialDir, dir.path());
}

// A cancelled dialog restores the name last written with SetFile, not the text the user typed
// since.
TEST(FileBrowser, CancelRestoresTheWrittenFileNotTheTypedText) {
    Field f;
    f.field.show();
    f.field.SetFile(QStringLiteral("/opt/viewer %FILENAME%"));
    // Select-all followed by typing replaces the whole text, and File reads the box's current
    // text.
    f.field.fileBox()->selectAll();
    QTest::keyClicks(f.field.fileBox(), QStringLiteral("typed"));
    EXPECT_EQ(f.field.File(), QStringLiteral("typed"));
    EXPECT_EQ(f.field.rememberedFile(), QStringLiteral("/opt/viewer %FILENAME%")) << "typing is not remembered";
    f.dialogs.cancelFile();
    f.click();
    // After the cancel, the box holds the written name again and the caret is at its end.
    EXPECT_EQ(f.field.File(), QStringLiteral("/opt/viewer %FILENAME%"));
    EXPECT_EQ(f.field.fileBox()->cursorPosition(), f.field.File().size());
    EXPECT_TRUE(f.reporter.texts.isEmpty()) << "a cancel is no error";
}

// When the dialog refuses the name it was given, the browser empties both the box and the
// remembered name without a report, so the next request starts from an empty name.
TEST(FileBrowser, ARefusedRememberedNameEmptiesTheBoxAndTheNextClickAsksAgain) {
    Field f;
    f.field.SetFile(QStringLiteral("bad\nname"));
    // The dialog refuses a remembered name it cannot use, before it shows anything.
    f.dialogs.fileAnswer = [](const dialogs::FileDialogRequest& request) {
        // Only extendedError is set on this path; result keeps its default.
        dialogs::FileDialogOutcome outcome;
        // The first click sends "bad\nname" and is refused; the second click sends the now-empty
        // text, so it takes the success branch below.
        if (request.file.contains(QLatin1Char('\n'))) {
            outcome.extendedError = dialogs::kInvalidFileName;
            return outcome;
        }
        outcome.result = 1;
        outcome.file = QStringLiteral("/usr/bin/gimp");
        return outcome;
    };
    f.click();
    EXPECT_EQ(f.field.File(), QString());
    EXPECT_EQ(f.field.rememberedFile(), QString());
    EXPECT_TRUE(f.reporter.texts.isEmpty());
    f.click();
    // Two requests show that the second click asked again instead of giving up.
    ASSERT_EQ(f.dialogs.fileRequests.size(), 2);
    EXPECT_EQ(f.dialogs.fileRequests[1].file, QString());
    EXPECT_EQ(f.field.File(), QStringLiteral("/usr/bin/gimp"));
}

// Any other dialog failure goes to the reporter with a fixed title and a location prefix, and the
// reporter's answer decides what the box ends up holding.
TEST(FileBrowser, OtherFailuresShowTheApplicationErrorReport) {
    // Each report text must start with this location, then a blank line made of two CRLF pairs,
    // then "Error#20476: ".
    const QString location = QStringLiteral("Error in Sub cmdBrowse_Click() of User Control "
                                            "ctlFileBrowser[ctlFileBrowser] of Project prjLumvane[prjLumvane]");
    // Both answers are tried, each on a fresh Field.
    for (const bool goOn : {true, false}) {
        Field f;
        f.field.SetFile(QStringLiteral("/usr/bin/old"));
        // Using setText rather than SetFile makes the box differ from the remembered
        // "/usr/bin/old", so the last check can tell which answer was taken.
        f.field.fileBox()->setText(QStringLiteral("typed"));
        f.reporter.answer = goOn;
        f.dialogs.fileAnswer = [](const dialogs::FileDialogRequest&) {
            // Every request gets the same failed outcome carrying kBufferTooSmall rather than
            // kInvalidFileName, so it takes the report path.
            return dialogs::FileDialogOutcome{0, dialogs::kBufferTooSmall, {}, {}, 0, 0};
        };
        f.click();
        // Exactly one report is raised per failed click.
        ASSERT_EQ(f.reporter.texts.size(), 1);
        EXPECT_EQ(f.reporter.titles[0], QStringLiteral("prjLumvane: Application error!"));
        EXPECT_TRUE(f.reporter.texts[0].startsWith(location + QStringLiteral("\r\n\r\nError#20476: ")))
            << f.reporter.texts[0].toStdString();
        // Yes goes on: the box gets the remembered name. No leaves the box as it was.
        EXPECT_EQ(f.field.File(), goOn ? QStringLiteral("/usr/bin/old") : QStringLiteral("typed"));
    }
}

// Disabling greys the label, the box and the button. Locking only makes the box read-only, and the
// button can still write into it.
TEST(FileBrowser, EnabledGreysEveryPartAndLockedStillLetsTheButtonFillTheBox) {
    Field f;
    f.field.show();
    f.field.SetEnabled(false);
    EXPECT_FALSE(f.field.label()->isEnabled());
    EXPECT_FALSE(f.field.fileBox()->isEnabled());
    EXPECT_FALSE(f.field.browseButton()->isEnabled());
    // The button's own Enabled property must follow as well as Qt's enabled state.
    EXPECT_FALSE(f.field.browseButton()->Enabled());
    // No request is made while the button is disabled, so this queued answer is still waiting when
    // the later click, made after unlocking, uses it.
    f.dialogs.confirmFile(QStringLiteral("/usr/bin/feh"));
    f.click();
    EXPECT_TRUE(f.dialogs.fileRequests.isEmpty()) << "a disabled button does not browse";
    f.field.SetEnabled(true);
    f.field.SetLocked(true);
    // Typing into a read-only box inserts nothing, so File stays empty.
    QTest::keyClicks(f.field.fileBox(), QStringLiteral("x"));
    EXPECT_EQ(f.field.File(), QString());
    f.click();
    EXPECT_EQ(f.field.File(), QStringLiteral("/usr/bin/feh"));
    EXPECT_TRUE(f.field.fileBox()->isReadOnly());
}

// The label takes its size hint as its width, the box starts 5 pixels to its right and ends where
// the button begins, and the button stays pinned to the right edge.
TEST(FileBrowser, TheBoxStartsFivePixelsRightOfTheSelfSizedLabel) {
    Field f;
    f.field.SetCaptionFont(FontValue{QStringLiteral("Arial"), 8.25});
    f.field.SetFileFont(FontValue{QStringLiteral("Arial"), 8.25});
    // Blanks at either end of a caption are kept; the checks only require the label's width to
    // equal its own size hint, whatever that hint counts.
    for (const QString& caption : {QStringLiteral(" External viewer"), QStringLiteral(" External editor  "),
                                   QStringLiteral(" External printer ")}) {
        f.field.SetCaption(caption);
        const QRect label = f.field.label()->geometry();
        EXPECT_EQ(label.width(), f.field.label()->sizeHint().width()) << caption.toStdString();
        EXPECT_EQ(f.field.fileBox()->x(), label.x() + label.width() + 5) << caption.toStdString();
        // QRect::right is x + width - 1, so right() + 1 equal to the button's x means the box and
        // the button touch with no gap.
        EXPECT_EQ(f.field.fileBox()->geometry().right() + 1, f.field.browseButton()->x());
        EXPECT_EQ(f.field.browseButton()->geometry(), QRect(392, 0, 25, 21));
    }
    f.field.SetButtonWidth(40);
    // A 40-wide button on the 417-wide field starts at 417 - 40 = 377.
    EXPECT_EQ(f.field.browseButton()->geometry(), QRect(377, 0, 40, 21));
    // A negative button width, a zero size and a 2000-character caption leave no room; the only
    // requirement is that no part gets a negative width.
    f.field.SetButtonWidth(-10);
    f.field.resize(0, 0);
    f.field.SetCaption(QString(2000, QLatin1Char('W')));
    EXPECT_EQ(f.field.fileBox()->width() >= 0, true) << "sizes that do not fit are skipped, never an error";
}

// Checks which properties are written and in what order, and that reading them back sets the box
// text without touching the remembered name.
TEST(FileBrowser, StoredPropertiesKeepTheirOrderAndTheStoredFileSkipsTheDialog) {
    Field f;
    PropertyBag placed;
    f.field.InitProperties();
    f.field.WriteProperties(placed);
    // A freshly placed field writes ButtonCaption alone; every other property at its default is
    // left out.
    EXPECT_EQ(placed.names(), (QStringList{"ButtonCaption"})) << "the button placed new shows \"...\"";
    EXPECT_EQ(f.field.ButtonCaption(), QStringLiteral("..."));

    f.field.SetEnabled(false);
    f.field.SetCaption(QStringLiteral(" External viewer"));
    f.field.SetBackColor(0x00FFC0C0);
    f.field.SetFile(QStringLiteral("/usr/bin/feh %FILENAME%"));
    f.field.SetCaptionFont(FontValue{QStringLiteral("Arial"), 8.25});
    PropertyBag bag;
    f.field.WriteProperties(bag);
    // The order is fixed by the browser, not by the order of the setter calls: Enabled, set first,
    // is written last, and BackColor comes before CaptionFont.
    EXPECT_EQ(bag.names(), (QStringList{"Caption", "File", "ButtonCaption", "BackColor", "CaptionFont", "Enabled"}));

    Field g;
    // The spy is attached before reading, so the Change raised by restoring the text is counted.
    QSignalSpy change(&g.field, &ctlFileBrowser::Change);
    g.field.ReadProperties(bag);
    EXPECT_EQ(g.field.File(), QStringLiteral("/usr/bin/feh %FILENAME%"));
    EXPECT_EQ(change.count(), 1) << "restoring the stored text raises Change";
    EXPECT_EQ(g.field.rememberedFile(), QString()) << "the stored file is the box's text only";
    EXPECT_FALSE(g.field.Enabled());
    EXPECT_EQ(g.field.BackColor(), 0x00FFC0C0u);
    // None of these three is in the bag, so each reads as its default: "Open...", "..." and an
    // empty path.
    EXPECT_EQ(g.field.DialogCaption(), QStringLiteral("Open..."));
    EXPECT_EQ(g.field.ButtonCaption(), QStringLiteral("..."));
    EXPECT_EQ(g.field.InitialPath(), QString()) << "a missing value reads as its default";
}
