// SPDX-License-Identifier: GPL-2.0-or-later
#include "platform/dialogs/DialogService.h"

#include "tests/support/TestSupport.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QHeaderView>
#include <QListView>
#include <QMessageBox>
#include <QTimer>
#include <QTreeView>

#include <gtest/gtest.h>

namespace {

/// A folder with a program without extension, a script, a Windows program, a text and a folder.
struct ProgramFolder {
    // The trailing slash on "sub/" makes it a folder. Every other name is a plain file.
    PictureFolder folder{{"viewer", "run.sh", "setup.EXE", "notes.txt", "sub/"}};
    // Only "viewer" and "run.sh" get the owner's execute bit. The filter can therefore accept
    // "setup.EXE" only by its extension, and must refuse "notes.txt" under *.EXE.
    ProgramFolder() {
        for (const char* name : {"viewer", "run.sh"})
            QFile::setPermissions(folder.file(QString::fromLatin1(name)),
                                  QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
};

// Collects the names shown under the list view's current root, found by Qt's internal object name
// "listView". The names are sorted so comparisons do not depend on listing order. The result is
// empty when the view or its model is missing.
QStringList shownNames(QFileDialog& dialog) {
    QStringList names;
    auto* view = dialog.findChild<QListView*>(QStringLiteral("listView"));
    if (!view || !view->model())
        return names;
    const QModelIndex root = view->rootIndex();
    for (int row = 0; row < view->model()->rowCount(root); ++row)
        names << view->model()->index(row, 0, root).data().toString();
    names.sort();
    return names;
}

} // namespace

// A pattern list asks for programs when any of its semicolon-separated entries, with spaces
// trimmed, is *.exe in any letter case. "*.EXE2" does not count, and an empty list asks for
// nothing.
TEST(ProgramFilter, StarDotExeAsksForProgramsWhateverTheirName) {
    const std::pair<const char*, bool> patterns[] = {
        {"*.EXE", true},   {"*.exe", true},        {" *.Exe ; *.com", true},
        {"*.EXE2", false}, {"*.jpg;*.gif", false}, {"", false},
    };
    for (const auto& [text, asks] : patterns)
        EXPECT_EQ(dialogs::patternsAskForPrograms(QString::fromLatin1(text)), asks) << text;

    ProgramFolder f;
    // Under *.EXE, executable files pass whatever their name and "setup.EXE" passes by its
    // extension. Folders pass as well, so the user can still move through them. "notes.txt" passes
    // only once *.TXT joins the list, and a file that does not exist never passes.
    const std::tuple<const char*, const char*, bool> files[] = {
        {"*.EXE", "viewer", true},        {"*.EXE", "run.sh", true}, {"*.EXE", "setup.EXE", true},
        {"*.EXE", "notes.txt", false},    {"*.EXE", "sub", true},    {"*.EXE;*.TXT", "notes.txt", true},
        {"*.EXE", "missing-file", false},
    };
    for (const auto& [pattern, name, passes] : files)
        EXPECT_EQ(dialogs::passesProgramFilter(QFileInfo(f.folder.file(QString::fromLatin1(name))),
                                               QString::fromLatin1(pattern)),
                  passes)
            << pattern << " " << name;
}

TEST(ProgramFilter, TheRealOpenDialogListsProgramsAndReturnsTheChosenOne) {
    ProgramFolder f;
    dialogs::QtDialogService service;
    dialogs::FileDialogRequest request;
    // The filter is written as pairs of description and pattern, each part ended by a NUL, with
    // one more NUL closing the list. The second pair is there to be switched to and back.
    request.filter = QStringLiteral("Application") + QChar(0) + QStringLiteral("*.EXE") + QChar(0) +
                     QStringLiteral("Text") + QChar(0) + QStringLiteral("*.txt") + QChar(0) + QChar(0);
    request.initialDir = f.folder.path();
    request.flags = dialogs::fileflags::kFileMustExist;

    // Both lists are sorted, as shownNames returns them. "sub" is in both because folders are
    // listed under every filter.
    const QStringList programs{"run.sh", "setup.EXE", "sub", "viewer"};
    const QStringList texts{"notes.txt", "sub"};
    QStringList seenPrograms;
    QStringList seenTexts;
    QStringList seenProgramsAgain;
    QString comboText;
    // The folder is read in the background; the check runs on the event loop until the listing
    // settles or time is up, then picks "viewer" and confirms.
    QTimer poll;
    int ticks = 0;
    int stage = 0;
    bool stuck = false;
    QStringList complaints;
    // showFileDialog blocks in the dialog's own event loop, so every step of the check runs in
    // this timer callback, one stage per tick.
    QObject::connect(&poll, &QTimer::timeout, [&] {
        QFileDialog* dialog = nullptr;
        for (QWidget* w : QApplication::topLevelWidgets()) {
            // A visible message box means the dialog is complaining. The complaint is recorded and
            // dismissed, and the tick returns so the next tick continues the same stage.
            if (auto* box = qobject_cast<QMessageBox*>(w); box && box->isVisible()) {
                // A complaint of the dialog: note it and dismiss it.
                complaints << box->text();
                box->reject();
                return;
            }
            if (auto* d = qobject_cast<QFileDialog*>(w); d && d->isVisible())
                dialog = d;
        }
        if (!dialog)
            return;
        ++ticks;
        const QStringList names = shownNames(*dialog);
        // A stage moves on once the listing matches or after more than 250 ticks, about 5 s at 20
        // ms. A listing that never settles therefore fails the comparisons below instead of
        // hanging the test.
        if (stage == 0 && (names == programs || ticks > 250)) {
            seenPrograms = names;
            if (auto* combo = dialog->findChild<QComboBox*>(QStringLiteral("fileTypeCombo")))
                comboText = combo->currentText();
            // Index 1 of nameFilters is the "Text" pair. value returns an empty string when no
            // such entry exists.
            dialog->selectNameFilter(dialog->nameFilters().value(1));
            stage = 1;
            ticks = 0;
        } else if (stage == 1 && (names == texts || ticks > 250)) {
            seenTexts = names;
            dialog->selectNameFilter(dialog->nameFilters().value(0));
            stage = 2;
            ticks = 0;
        } else if (stage == 2 && (names == programs || ticks > 250)) {
            seenProgramsAgain = names;
            // Picked in the listing, as a user clicks it.
            auto* view = dialog->findChild<QListView*>(QStringLiteral("listView"));
            // Searches the display names from the first row under the current root for the entry
            // "viewer".
            const QModelIndexList hits = view->model()->match(view->model()->index(0, 0, view->rootIndex()),
                                                              Qt::DisplayRole, QStringLiteral("viewer"));
            if (!hits.isEmpty())
                view->setCurrentIndex(hits.first());
            // Accepting waits for the next tick, so the new current index is in place before the
            // dialog takes the choice.
            stage = 3;
        } else if (stage == 3) {
            static_cast<QDialog*>(dialog)->accept();
            stage = 4;
        } else if (stage == 4) {
            // Still open: the choice was not taken. Close it so the test ends and fails.
            stuck = true;
            dialog->reject();
        }
    });
    poll.start(20);
    // This call returns only after the callback has accepted or rejected the dialog.
    const dialogs::FileDialogOutcome outcome = service.showFileDialog(request);
    poll.stop();
    EXPECT_FALSE(stuck);
    EXPECT_TRUE(complaints.isEmpty()) << complaints.join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(seenPrograms, programs);
    EXPECT_EQ(comboText, QStringLiteral("Application")) << "the pair reads as its description";
    EXPECT_EQ(seenTexts, texts) << "another pair lists by its own patterns";
    EXPECT_EQ(seenProgramsAgain, programs) << "and back";
    // Index 0 of nameFilters was selected last, yet filterIndex is 1, so the returned index counts
    // pairs from one.
    EXPECT_EQ(outcome.result, 1);
    EXPECT_EQ(outcome.file, f.folder.file(QStringLiteral("viewer")));
    EXPECT_EQ(outcome.filterIndex, 1);
}

// Both names are refused with kInvalidFileName before any dialog opens: one holds a NUL, and the
// other has 300 characters against a maxFile of 260. No timer is running here, so a dialog that
// did open would block the test.
TEST(ProgramFilter, AnInitialNameTheDialogCannotUseIsRefusedWithoutADialog) {
    dialogs::QtDialogService service;
    for (const QString& name : {QStringLiteral("a") + QChar(0) + QStringLiteral("b"), QString(300, QLatin1Char('x'))}) {
        dialogs::FileDialogRequest request;
        request.file = name;
        request.maxFile = 260;
        const dialogs::FileDialogOutcome outcome = service.showFileDialog(request);
        EXPECT_EQ(outcome.result, 0);
        EXPECT_EQ(outcome.extendedError, dialogs::kInvalidFileName);
    }
}

TEST(FileDialog, OpensWithRoomAndShowsEveryColumnWhole) {
    PictureFolder folder{{"notes.txt", "a picture with a rather long name of its own.jpg", "sub/"}};
    {
        QFile notes(folder.file(QStringLiteral("notes.txt")));
        ASSERT_TRUE(notes.open(QIODevice::WriteOnly));
        // The file is given 291 bytes so its size column has a value to show.
        notes.write(QByteArray(291, 'x'));
    }
    dialogs::QtDialogService service;
    dialogs::FileDialogRequest request;
    request.initialDir = folder.path();
    request.flags = dialogs::fileflags::kFileMustExist;

    QSize opened;
    int nameWidth = 0;
    QStringList cut;
    int rows = 0;
    QTimer poll;
    int ticks = 0;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        QFileDialog* dialog = nullptr;
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* d = qobject_cast<QFileDialog*>(w); d && d->isVisible())
                dialog = d;
        if (!dialog)
            return;
        // The folder is read in the background; the check runs once its three entries are listed.
        dialog->setViewMode(QFileDialog::Detail);
        auto* details = dialog->findChild<QTreeView*>(QStringLiteral("treeView"));
        if (!details) {
            cut << QStringLiteral("the dialog has no detail view");
            dialog->reject();
            return;
        }
        QAbstractItemModel* model = details->model();
        rows = model->rowCount(details->rootIndex());
        // Waits up to 250 ticks for all three entries to be listed before measuring, and measures
        // anyway once that time is up.
        if (rows < 3 && ++ticks < 250)
            return;
        opened = dialog->size();
        nameWidth = details->header()->sectionSize(0);
        // A cell shows whole when its column is at least as wide as the view wants for it. The name
        // column takes the room the others leave; a name longer than that is shortened in its middle,
        // as in any file manager.
        for (int column = 1; column < details->header()->count(); ++column) {
            if (details->header()->isSectionHidden(column))
                continue;
            // QTreeView declares sizeHintForColumn as protected. The cast reaches the public
            // declaration in QAbstractItemView, and the call still dispatches to the tree view's
            // own version.
            const int wanted = static_cast<const QAbstractItemView*>(details)->sizeHintForColumn(column);
            if (details->header()->sectionSize(column) < wanted)
                cut << QStringLiteral("%1: %2 < %3")
                           .arg(model->headerData(column, Qt::Horizontal).toString())
                           .arg(details->header()->sectionSize(column))
                           .arg(wanted);
        }
        // One measurement is enough; rejecting closes the dialog so showFileDialog returns.
        dialog->reject();
    });
    poll.start(20);
    service.showFileDialog(request);
    poll.stop();
    EXPECT_EQ(rows, 3);
    EXPECT_GE(opened.width(), 760);
    EXPECT_GE(opened.height(), 460);
    EXPECT_TRUE(cut.isEmpty()) << cut.join(QStringLiteral("; ")).toStdString();
    EXPECT_GE(nameWidth, 300) << "the name column keeps most of the room";
}
