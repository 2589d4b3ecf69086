// SPDX-License-Identifier: GPL-2.0-or-later
#include "common/AppError.h"
#include "common/BackgroundWork.h"
#include "common/ErrorReport.h"
#include "framella/shell/FolderTreeview.h"
#include "framella/shell/SplitterBar.h"
#include "framella/shell/ctlQEXHProgress.h"
#include "framella/shell/frmBrowser.h"
#include "framella/shell/modINI.h"
#include "framella/shell/modImageBrowser.h"
#include "framella/thumbnails/ctlThumbNailList.h"
#include "framella/viewing/ctlImagePreview.h"
#include "framella/viewing/frmImagePreview.h"
#include "platform/picture/FilePictureLoader.h"
#include "tests/shell/BrowserFakes.h"
#include "tests/support/FakePictureLoader.h"
#include "tests/support/MemoryProfile.h"
#include "tests/support/TestSupport.h"

#include <QAccessible>
#include <QAccessibleValueInterface>
#include <QApplication>
#include <QCloseEvent>
#include <QDir>
#include <QFile>
#include <QFileSystemModel>
#include <QLabel>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPointer>
#include <QRegularExpression>
#include <QScrollBar>
#include <QSignalSpy>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <QThreadPool>
#include <QToolBar>

#include <QTimer>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <deque>
#include <memory>

using namespace std::chrono_literals;

namespace {

// Paths handed to the INI module. The tests find its file at kIni in the memory store, which the
// window reads when it opens and writes when it closes.
const modINI::Location kLocation{"/opt/framella", "framella", "/home/u/.config/framella"};
const QString kIni = "/opt/framella/framella.INI";
// The suffix a folder caption puts after the folder's path.
const QString kProfessional = " - Zarvo Framella 11 Professional";

/// Answers the error report from a script (Yes when the script is empty) and keeps what it showed.
class ScriptedReporter final : public ErrorReporter {
public:
    // Each report takes the next scripted answer, so a script of one No answers only the first
    // report. Every report, answered from the script or not, is kept in titles and texts for the
    // checks.
    bool askContinue(const QString& title, const QString& text) override {
        titles << title;
        texts << text;
        if (answers.empty())
            return true;
        const bool answer = answers.front();
        answers.pop_front();
        return answer;
    }
    std::deque<bool> answers;
    QStringList titles;
    QStringList texts;
};

// Sends only a move, with no press before it. The event's own button is NoButton, as for any move,
// and the held buttons decide whether the bar drags. The pointer is in the bar's coordinates, so x
// = 2 + 50 moves a vertical bar 50 px, its middle pixel being 2.
void dragSplitter(SplitterBar* bar, QPoint pointer, Qt::MouseButtons buttons = Qt::LeftButton) {
    QMouseEvent move(QEvent::MouseMove, QPointF(pointer), bar->mapToGlobal(QPointF(pointer)), Qt::NoButton, buttons,
                     Qt::NoModifier);
    QApplication::sendEvent(bar, &move);
}

// Members are built in the order written: the store before the INI module that uses it, the INI
// module before the settings over it, and the settings before the services built from them. They
// are destroyed in reverse, after TearDown has removed any window still open.
class BrowserWindowTest : public testing::Test {
protected:
    MemoryProfile store;
    modINI ini{store, kLocation, [](const QString&) { return true; }};
    std::shared_ptr<FakePictureLoader> loader = std::make_shared<FakePictureLoader>();
    ScriptedReporter reporter;
    modSetting settings{ini};
    BrowserFakes fakes;
    /// The real picture loader of openOnPhotos.
    std::shared_ptr<FilePictureLoader> files;
    // A guarded pointer, so it turns null once a closed window has destroyed itself; TearDown then
    // deletes nothing, and closeAndWait waits for exactly that.
    QPointer<frmBrowser> window;

    void TearDown() override { delete window; }

    // Each call makes a new window over the fixture's INI, loader and reporter and a fresh
    // services value. The pointer is simply overwritten, so tests that open a second window close
    // and wait for the first.
    frmBrowser& open(const SettingRecord& setting = {}) {
        window = new frmBrowser(ini, setting, loader, reporter, fakes.services(settings));
        window->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(window));
        return *window;
    }

    // Splitter positions are written when the window closes, so the INI text is only checked after
    // this returns and the window is gone.
    void closeAndWait() {
        ASSERT_TRUE(window);
        window->close();
        ASSERT_SOON(window.isNull());
    }

    // Emits the tree's selection signal directly, as if the tree had reported a choice. byProgram
    // true marks a selection the tree made by itself, which the window does not load. The empty
    // last argument leaves the previously reported folder blank.
    void select(const QString& path, bool byProgram = false) {
        Q_EMIT window->ftvExplorer()->SelectionChange(FolderTreeItem(path), byProgram, {});
    }

    QByteArray iniText() const { return store.content(kIni); }

    /// Opens a window over the real picture loader on `folder` (chosen in the tree) and waits until
    /// each of its `count` photos is drawn in the grid.
    frmBrowser& openOnPhotos(const QString& folder, int count) {
        // The photo tests need pictures really decoded from disk, so this window gets the file
        // loader instead of the fixture's fake one.
        files = std::make_shared<FilePictureLoader>();
        window = new frmBrowser(ini, {}, files, reporter, fakes.services(settings));
        window->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(window));
        select(folder);
        ctlThumbNailList* list = window->thumbNailList();
        // The count is checked right after select, because the listing has finished by the time
        // select returns; only the drawing is waited for.
        EXPECT_EQ(list->ItemCount(), count);
        const auto drawn = [&] {
            // Items are numbered from 1 in the list's interface, so the loop runs from 1 to
            // ItemCount.
            for (int i = 1; i <= list->ItemCount(); ++i)
                if (!list->Item(i)->hasPictureImage())
                    return false;
            return true;
        };
        EXPECT_SOON(drawn());
        return *window;
    }
};

} // namespace

TEST_F(BrowserWindowTest, FirstStartLaysOutAtTheDesignPositionsAndClosingStoresThem) {
    frmBrowser& w = open();
    EXPECT_EQ(w.windowTitle(), "Zarvo Framella 11");
    EXPECT_EQ(w.size(), QSize(792, 516));
    const QWidget* client = w.centralWidget();
    const int top = w.tbrMain()->height();
    const int paneHeight = client->height() - top - w.sbrMain()->height();
    // With an empty store the panes take the design places: the vertical splitter is at 192 and 5
    // wide, and the browser starts at 197. The folder pane's splitter at 200 leaves the tree 200
    // high and starts the mini preview at 205.
    EXPECT_EQ(w.sptExplorerBrowser()->geometry(), QRect(192, top, 5, paneHeight));
    EXPECT_EQ(w.picExplorer()->geometry(), QRect(0, top, 192, paneHeight));
    EXPECT_EQ(w.picBrowser()->geometry(), QRect(197, top, client->width() - 197, paneHeight));
    EXPECT_EQ(w.sbrMain()->geometry().bottom(), client->height() - 1);

    EXPECT_EQ(w.sptExplorerMiniPreview()->geometry(), QRect(0, 200, 192, 5));
    EXPECT_EQ(w.ftvExplorer()->geometry(), QRect(0, 0, 192, 200));
    EXPECT_EQ(w.tmbMiniPreview()->geometry(), QRect(0, 205, 192, paneHeight - 205));

    const int browserWidth = w.picBrowser()->width();
    EXPECT_EQ(w.prgImageLoading()->geometry(), QRect(0, 0, browserWidth, 25));
    // The status text starts 100 px before the progress bar's end, as computeBrowserPaneLayout
    // gives.
    EXPECT_EQ(w.prgImageLoading()->StatusOffsetX(), browserWidth - 100);
    EXPECT_EQ(w.thumbNailList()->geometry(), QRect(0, 25, browserWidth, paneHeight - 25));
    EXPECT_EQ(w.prgImageLoading()->Title(), "Total of 0 image(s) found.");
    EXPECT_EQ(w.prgImageLoading()->Status(), "Complete");

    EXPECT_FALSE(store.exists(kIni)) << "opening the window writes nothing";
    closeAndWait();
    // Both default positions are written at close even though neither changed. The section name
    // holds a backslash and a space, escaped here.
    EXPECT_TRUE(iniText().contains("[frmBrowser\\ sptExplorerBrowser]\r\nLeft=192\r\n")) << iniText().constData();
    EXPECT_TRUE(iniText().contains("[frmBrowser\\ sptExplorerMiniPreview]\r\nTop=200\r\n")) << iniText().constData();
}

TEST_F(BrowserWindowTest, ListAndMiniPreviewStartWithTheWindowsConfiguration) {
    frmBrowser& w = open({"viewer %FILENAME%", "editor %FILENAME%", "printer %FILENAME%"});
    const ctlThumbNailList* list = w.thumbNailList();
    EXPECT_EQ(list->ExternalViewer(), "viewer %FILENAME%");
    EXPECT_EQ(list->ExternalEditor(), "editor %FILENAME%");
    EXPECT_EQ(list->ExternalPrinter(), "printer %FILENAME%");
    EXPECT_EQ(list->BackColorFileName(), 0xFFC0C0u) << "the list's stored values are applied";
    EXPECT_EQ(list->WidthThumbNail(), 105);

    // ApplySetting replaces all three commands at once, empty strings included.
    w.ApplySetting({"other", "", ""});
    EXPECT_EQ(list->ExternalViewer(), "other");
    EXPECT_EQ(list->ExternalEditor(), "");

    // The mini preview is set up bare, with no padding, border, file name box or check box, but it
    // keeps its verb menu.
    const ctlThumbNail* preview = w.tmbMiniPreview();
    EXPECT_EQ(preview->CellPadding(), 0);
    EXPECT_EQ(preview->PictureBorder(), 0);
    EXPECT_FALSE(preview->FileNameBox());
    EXPECT_FALSE(preview->CheckBox());
    EXPECT_FALSE(preview->AutoCheckUncheck());
    EXPECT_TRUE(preview->AutoVerbMenu());
}

TEST_F(BrowserWindowTest, SplittersFollowTheLeftButtonAndComeBackAtTheNextStart) {
    // The stored 250 and 120 are read at open. The drag then adds 50 to the vertical bar, giving
    // 300, which takes 50 from the browser pane and moves the status offset with it.
    store.setContent(kIni, "[frmBrowser\\ sptExplorerBrowser]\r\nLeft=250\r\n"
                           "[frmBrowser\\ sptExplorerMiniPreview]\r\nTop=120\r\n");
    frmBrowser& w = open();
    EXPECT_EQ(w.sptExplorerBrowser()->x(), 250);
    EXPECT_EQ(w.picExplorer()->width(), 250);
    EXPECT_EQ(w.sptExplorerMiniPreview()->y(), 120);
    EXPECT_EQ(w.ftvExplorer()->height(), 120);

    const int browserWidth = w.picBrowser()->width();
    dragSplitter(w.sptExplorerBrowser(), {2 + 50, 30});
    EXPECT_EQ(w.sptExplorerBrowser()->x(), 300);
    EXPECT_EQ(w.picExplorer()->width(), 300);
    EXPECT_EQ(w.picBrowser()->width(), browserWidth - 50);
    EXPECT_EQ(w.prgImageLoading()->StatusOffsetX(), browserWidth - 50 - 100);

    dragSplitter(w.sptExplorerBrowser(), {40, 30}, Qt::RightButton);
    dragSplitter(w.sptExplorerBrowser(), {40, 30}, Qt::LeftButton | Qt::RightButton);
    EXPECT_EQ(w.sptExplorerBrowser()->x(), 300) << "only the left button alone drags";

    const int paneHeight = w.picExplorer()->height();
    // Pointer y = 2 - 30 lies 30 px above the horizontal bar's middle pixel, so the bar moves from
    // 120 to 90. The mini preview then starts at 90 + 5 = 95 and is as wide as the explorer, now
    // 300.
    dragSplitter(w.sptExplorerMiniPreview(), {10, 2 - 30});
    EXPECT_EQ(w.sptExplorerMiniPreview()->y(), 90);
    EXPECT_EQ(w.ftvExplorer()->height(), 90);
    EXPECT_EQ(w.tmbMiniPreview()->geometry(), QRect(0, 95, 300, paneHeight - 95));

    // Closing writes 300 and 90, and the second window reads them back.
    closeAndWait();
    open();
    EXPECT_EQ(window->sptExplorerBrowser()->x(), 300);
    EXPECT_EQ(window->sptExplorerMiniPreview()->y(), 90);
}

// The bar goes to 192 + clientWidth + 100 - 2, past the window's edge. The browser pane would get
// a negative width, so that step fails and the pane keeps its old rectangle while the explorer
// still widens. The position is stored and restored as it is, with no clamping.
TEST_F(BrowserWindowTest, ASplitterDraggedOutOfTheWindowStaysThere) {
    frmBrowser& w = open();
    const QRect browserBefore = w.picBrowser()->geometry();
    const int clientWidth = w.centralWidget()->width();
    dragSplitter(w.sptExplorerBrowser(), {clientWidth + 100, 30});
    const int outside = w.sptExplorerBrowser()->x();
    EXPECT_GT(outside, clientWidth);
    EXPECT_EQ(w.picBrowser()->geometry(), browserBefore) << "the pane that would get a negative width stays";
    EXPECT_EQ(w.picExplorer()->width(), outside);

    closeAndWait();
    EXPECT_TRUE(iniText().contains("Left=" + QByteArray::number(outside) + "\r\n"));
    open();
    EXPECT_EQ(window->sptExplorerBrowser()->x(), outside);
}

// The drag moves the bar to 280 in memory. Once the store refuses writes, closing shows one
// exclamation box naming the file and the store's reason. The window still closes, and the stored
// text keeps 250 with no Top line added.
TEST_F(BrowserWindowTest, ClosingWhenTheSplittersCannotBeStoredSaysWhyAndStillCloses) {
    store.setContent(kIni, "[frmBrowser\\ sptExplorerBrowser]\r\nLeft=250\r\n");
    frmBrowser& w = open();
    dragSplitter(w.sptExplorerBrowser(), {2 + 30, 30});
    store.setFailure("Read-only file system");
    closeAndWait();
    ASSERT_EQ(fakes.dialogs.messages.size(), 1);
    EXPECT_EQ(fakes.dialogs.messages[0].text, "The positions of the panes could not be saved.\n\n" + kIni +
                                                  " could not be written: Read-only file system.");
    EXPECT_EQ(fakes.dialogs.messages[0].icon, dialogs::MessageIcon::Exclamation);
    EXPECT_EQ(fakes.dialogs.messages[0].title, "Zarvo Framella 11 Professional");
    EXPECT_EQ(iniText(), "[frmBrowser\\ sptExplorerBrowser]\r\nLeft=250\r\n") << "neither position was half stored";
}

TEST_F(BrowserWindowTest, ChoosingAFolderLoadsItWithProgressAndSetsTheCaption) {
    // notes.txt is not a picture, so three cells load and the maximum is 3.
    const PictureFolder folder({"a.jpg", "b.gif", "c.bmp", "notes.txt"});
    frmBrowser& w = open();
    QStringList seen;
    // Connected after the window's own handlers, so each line shows what they set.
    ctlThumbNailList* list = w.thumbNailList();
    QObject::connect(list, &ctlThumbNailList::BeforeLoadFromPath, [&] {
        seen << w.prgImageLoading()->Title() + " / max " + QString::number(w.prgImageLoading()->Max());
    });
    // These handlers run after the window's own, so each line shows what the window has already
    // set. With 3 cells the percents are 33, 66 and 100, since 2/3 is floored to 66.
    QObject::connect(list, &ctlThumbNailList::LoadFromPath, [&] {
        seen << w.prgImageLoading()->Status() + " / value " + QString::number(w.prgImageLoading()->Value());
    });
    QObject::connect(list, &ctlThumbNailList::AfterLoadFromPath,
                     [&] { seen << w.prgImageLoading()->Title() + " / " + w.prgImageLoading()->Status(); });

    select(folder.path() + "/");
    EXPECT_EQ(seen, QStringList({"Searching in " + folder.path() + "/ / max 3", "33 % / value 1", "66 % / value 2",
                                 "100 % / value 3", "Total of 3 image(s) found. / Complete"}));
    // The trailing slash stays in the searching title but is dropped from the caption.
    EXPECT_EQ(w.windowTitle(), folder.path() + kProfessional);
    EXPECT_EQ(list->ItemCount(), 3);
    EXPECT_TRUE(reporter.titles.isEmpty());

    // A folder without pictures empties the grid and keeps the last progress texts; while it is
    // listed (a network share takes a while) the progress display says it is searching.
    const PictureFolder empty({"readme.txt"});
    QString whileListing;
    // The zero timer can fire before select returns only because the listing runs the event loop
    // while it works. When it fires it sees the searching title and a still empty status.
    QTimer::singleShot(0, [&] { // posted before the listing's end
        whileListing = w.prgImageLoading()->Title() + " / " + w.prgImageLoading()->Status();
    });
    select(empty.path());
    EXPECT_EQ(whileListing, "Searching in " + empty.path() + " / ");
    EXPECT_EQ(w.windowTitle(), empty.path() + kProfessional);
    EXPECT_EQ(list->ItemCount(), 0);
    EXPECT_EQ(w.prgImageLoading()->Title(), "Total of 3 image(s) found.");
    EXPECT_EQ(w.prgImageLoading()->Status(), "Complete");

    // A selection the tree made by itself is not a choice of the user.
    select(folder.path(), true);
    EXPECT_EQ(w.windowTitle(), empty.path() + kProfessional);
    EXPECT_EQ(list->ItemCount(), 0);
}

TEST_F(BrowserWindowTest, OpeningAFileLoadsItsFolderWithTheFileSelectedAndInView) {
    QStringList names;
    // Two-digit numbers keep name order and number order the same, so p57 is the 58th cell, well
    // below the first screenful.
    for (int i = 0; i < 60; ++i)
        names << QStringLiteral("p%1.jpg").arg(i, 2, 10, QLatin1Char('0'));
    // A hidden folder with a picture in it and a text file, none of which the grid counts, so the
    // folder shows 60 cells.
    names << QStringLiteral(".hidden/") << QStringLiteral(".hidden/inside.jpg") << QStringLiteral("notes.txt");
    const PictureFolder folder(names);
    frmBrowser& w = open();
    ctlThumbNailList* list = w.thumbNailList();

    // A folder: loaded as when chosen in the tree, nothing selected.
    ASSERT_TRUE(w.OpenPath(folder.path()));
    EXPECT_EQ(w.windowTitle(), folder.path() + kProfessional);
    EXPECT_EQ(w.ftvExplorer()->SelectedPath(), folder.path());
    EXPECT_EQ(list->ItemCount(), 60);
    EXPECT_EQ(list->SelectedItem(), nullptr);

    // A file far down the folder (the tree already shows the folder): selected, scrolled to, and in
    // the mini preview, as a click on it would show it.
    const struct {
        QString path;
        QString folder;
        int count;
        bool scrolled; // below the first screenful
    } cases[] = {
        {folder.file("p57.jpg"), folder.path(), 60, true},
        {folder.file("p02.jpg"), folder.path(), 60, false},
        // A folder the tree leaves out still opens.
        {folder.file(".hidden/inside.jpg"), folder.file(".hidden"), 1, false},
    };
    // p02 sits in the first screenful, so the scroll bar stays at 0 for it. The hidden folder,
    // though the tree leaves it out, opens with its one picture selected.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path.toStdString());
        ASSERT_TRUE(w.OpenPath(c.path));
        EXPECT_EQ(w.windowTitle(), c.folder + kProfessional);
        ASSERT_EQ(list->ItemCount(), c.count);
        const ThumbNailCell* selected = list->SelectedItem();
        ASSERT_NE(selected, nullptr);
        EXPECT_EQ(selected->FilePath(), c.path);
        const int index = list->IndexOf(selected);
        EXPECT_EQ(list->currentIndex(), index) << "the focus frame is on it";
        EXPECT_TRUE(list->viewport()->rect().contains(list->itemRect(index)))
            << "cell at " << list->itemRect(index).y() << ", view " << list->viewport()->height();
        ASSERT_NE(selected->Picture(), nullptr);
        // Compares the picture pointers, so the mini preview must show the cell's own picture and
        // not a separate copy.
        EXPECT_EQ(w.tmbMiniPreview()->Picture(), selected->Picture());
        EXPECT_TRUE(list->viewport()->hasFocus());
        EXPECT_EQ(list->verticalScrollBar()->value() > 0, c.scrolled);
    }
    EXPECT_TRUE(reporter.titles.isEmpty());
    EXPECT_TRUE(fakes.dialogs.messages.isEmpty());
}

TEST_F(BrowserWindowTest, OpeningAPathThatIsNotThereSaysSoAndChangesNothing) {
    const PictureFolder folder({"a.jpg"});
    frmBrowser& w = open();
    const struct {
        QString path;
        QString text;
    } cases[] = {
        {folder.file("gone.jpg"), "File not found: " + folder.file("gone.jpg")},
        {folder.file("gone/"), "File not found: " + folder.file("gone/")},
        {"/nonexistent-folder-of-framella-tests", "File not found: /nonexistent-folder-of-framella-tests"},
    };
    // Each missing path is quoted as given, the trailing slash included, in one critical box under
    // the application title.
    for (const auto& c : cases) {
        fakes.dialogs.messages.clear();
        EXPECT_FALSE(w.OpenPath(c.path));
        ASSERT_EQ(fakes.dialogs.messages.size(), 1);
        EXPECT_EQ(fakes.dialogs.messages[0].text, c.text);
        EXPECT_EQ(fakes.dialogs.messages[0].icon, dialogs::MessageIcon::Critical);
        EXPECT_EQ(fakes.dialogs.messages[0].title, frmBrowser::kApplicationTitle);
        EXPECT_EQ(w.windowTitle(), "Zarvo Framella 11");
        // The loader was never asked for a picture, so nothing was loaded before the path was
        // found missing.
        EXPECT_EQ(loader->loadCount(), 0);
    }
    EXPECT_TRUE(reporter.titles.isEmpty());
    // The window goes on as it started.
    ASSERT_TRUE(w.OpenPath(folder.file("a.jpg")));
    EXPECT_EQ(w.windowTitle(), folder.path() + kProfessional);
}

TEST_F(BrowserWindowTest, AFolderShowsThePicturesPeopleHaveToday) {
    // Cameras and phones, screenshots, scanners and the web, in any case of letters; other files
    // and hidden ones stay out.
    const PictureFolder folder({"a.JPEG", "b.jpe", "c.png", "d.WebP", "e.tif", "f.TIFF", "g.heic", "h.HEIF", "i.avif",
                                "j.jpg", "k.Bmp", "l.gif", "m.pcx", "n.emf", "notes.txt", "o.dib", ".hidden.png"});
    frmBrowser& w = open();
    select(folder.path());
    const ctlThumbNailList* list = w.thumbNailList();
    // Of the 17 names, notes.txt, o.dib and .hidden.png stay out, leaving 14, listed in name order
    // from a.JPEG to n.emf.
    ASSERT_EQ(list->ItemCount(), 14);
    EXPECT_EQ(list->Item(1)->FileName(), QStringLiteral("a.JPEG"));
    EXPECT_EQ(list->Item(14)->FileName(), QStringLiteral("n.emf"));
    EXPECT_EQ(w.prgImageLoading()->Title(), "Total of 14 image(s) found.");
}

TEST_F(BrowserWindowTest, LoadFailuresAreReportedAndTheAnswerDecidesTheCaption) {
    struct Case {
        const char* name;
        bool broken; // else missing (error 53, passed over)
        std::deque<bool> answers;
        bool reported;
        bool captionSet;
    } cases[] = {
        {"unreadable picture, No", true, {false}, true, false},
        {"unreadable picture, Yes", true, {true}, true, true},
        {"vanished file", false, {}, false, true},
    };
    // Each case builds its own loader, reporter and window. The window is declared last, so it is
    // destroyed first at the end of the iteration, before the reporter it was given.
    for (const Case& c : cases) {
        const PictureFolder folder({"a.jpg", "b.jpg", "c.jpg"});
        auto caseLoader = std::make_shared<FakePictureLoader>();
        // A broken picture raises the error report; a missing one is passed over without a report.
        if (c.broken)
            caseLoader->setBroken(folder.file("b.jpg"));
        else
            caseLoader->setMissing(folder.file("b.jpg"));
        ScriptedReporter caseReporter;
        caseReporter.answers = c.answers;
        frmBrowser w(ini, {}, caseLoader, caseReporter, fakes.services(settings));
        w.show();
        Q_EMIT w.ftvExplorer()->SelectionChange(FolderTreeItem(folder.path()), false, {});
        // Answering No leaves the caption at the start title. Yes, or no report at all, sets the
        // folder caption.
        EXPECT_EQ(w.windowTitle(), c.captionSet ? folder.path() + kProfessional : QString("Zarvo Framella 11"))
            << c.name;
        EXPECT_EQ(w.thumbNailList()->ItemCount(), 3) << c.name << ": the cells loaded stay";
        ASSERT_EQ(caseReporter.titles.size(), c.reported ? 1 : 0) << c.name;
        if (c.reported) {
            // The report has a fixed form: the project title, then the procedure, form and project
            // names, then Error#481 and the closing question.
            EXPECT_EQ(caseReporter.titles[0], "prjLumvane: Application error!");
            EXPECT_TRUE(caseReporter.texts[0].startsWith(
                "Error in Sub ftvExplorer_SelectionChange() of Form frmBrowser[frmBrowser] of Project "
                "prjLumvane[prjLumvane]\r\n\r\nError#481: "))
                << caseReporter.texts[0].toStdString();
            EXPECT_TRUE(caseReporter.texts[0].endsWith("Do you want to continue the action?"));
        }
    }
}

TEST_F(BrowserWindowTest, AFolderThatCannotBeListedIsReported) {
    frmBrowser& w = open();
    // The one report is answered No, and the caption stays at the start title.
    reporter.answers = {false};
    select("/nonexistent-folder-of-framella-tests");
    ASSERT_EQ(reporter.texts.size(), 1);
    EXPECT_TRUE(reporter.texts[0].contains("Error#76: ")) << reporter.texts[0].toStdString();
    EXPECT_EQ(w.windowTitle(), "Zarvo Framella 11");
}

TEST_F(BrowserWindowTest, ChoosingAnotherFolderDuringALoadStopsTheFirst) {
    const PictureFolder first({"a1.jpg", "a2.jpg", "a3.jpg", "a4.jpg", "a5.jpg", "a6.jpg"});
    const PictureFolder second({"b1.jpg", "b2.jpg"});
    // The loader's delay keeps the first load running long enough for the second choice to arrive
    // inside it.
    loader->setDelay(10ms);
    frmBrowser& w = open();
    bool switched = false;
    // The switch happens inside the first folder's first LoadFromPath. `switched` keeps it to one,
    // since the handler also runs for the first folder's later cells.
    QObject::connect(w.thumbNailList(), &ctlThumbNailList::LoadFromPath, [&](const QString& path) {
        if (path == first.path() && !switched) {
            switched = true;
            select(second.path());
        }
    });
    select(first.path());
    EXPECT_TRUE(switched);
    // The first load stops, and the window ends on the second folder with its 2 cells and no load
    // running.
    EXPECT_EQ(w.windowTitle(), second.path() + kProfessional);
    EXPECT_EQ(w.thumbNailList()->ItemCount(), 2);
    EXPECT_EQ(w.prgImageLoading()->Title(), "Total of 2 image(s) found.");
    EXPECT_FALSE(w.isLoading());
}

TEST_F(BrowserWindowTest, ClosingDuringALoadStopsItAndStillSavesTheSplitters) {
    const PictureFolder folder({"a1.jpg", "a2.jpg", "a3.jpg", "a4.jpg", "a5.jpg", "a6.jpg", "a7.jpg", "a8.jpg"});
    loader->setDelay(10ms);
    frmBrowser& w = open();
    int loaded = 0;
    // Closing from inside the second cell's notice stops further cells. The window then destroys
    // itself once the load has returned, still writing the default positions.
    QObject::connect(w.thumbNailList(), &ctlThumbNailList::LoadFromPath, [&] {
        if (++loaded == 2)
            w.close();
    });
    select(folder.path());
    EXPECT_EQ(loaded, 2) << "the load stopped when the window closed";
    ASSERT_SOON(window.isNull());
    EXPECT_TRUE(iniText().contains("Left=192"));
    EXPECT_TRUE(iniText().contains("Top=200"));
}

TEST_F(BrowserWindowTest, FolderChoicesDuringALoadRunOneLoadAtATimeAndEndOnTheLast) {
    // Six folders side by side in the tree; the user presses Down five times while they load.
    QTemporaryDir root;
    QStringList folders;
    // Folder fN holds 4 + N files, p0 to p(3 + N), so f6 ends with 10 cells and p9.jpg last.
    for (int f = 1; f <= 6; ++f) {
        const QString folder = root.filePath(QStringLiteral("f%1").arg(f));
        folders << folder;
        ASSERT_TRUE(QDir().mkpath(folder));
        for (int i = 0; i < 4 + f; ++i)
            QFile(QStringLiteral("%1/p%2.jpg").arg(folder).arg(i)).open(QIODevice::WriteOnly);
    }
    loader->setDelay(15ms);
    frmBrowser& w = open();
    FolderTreeview* tree = w.ftvExplorer();
    ASSERT_TRUE(tree->SelectPath(root.path(), true));
    const QModelIndex parent = tree->model()->index(root.path());
    tree->expand(parent);
    // The model reads the rows first and sorts them shortly after, so the test waits for f1 on top
    // before it presses Down.
    ASSERT_SOON(tree->model()->rowCount(parent) == 6 &&
                tree->model()->fileName(tree->model()->index(0, 0, parent)) == QString("f1"));
    tree->setFocus();

    QStringList began;
    int deepest = 0;
    int presses = 0;
    ctlThumbNailList* list = w.thumbNailList();
    QObject::connect(list, &ctlThumbNailList::BeforeLoadFromPath,
                     [&](const QString& path) { began << QDir(path).dirName(); });
    // Each folder's first cell presses Down once, five times in all, so f2 to f6 are each chosen
    // while the folder before is loading.
    QObject::connect(list, &ctlThumbNailList::LoadFromPath, [&](const QString&, const QString&, int index) {
        // How many event loops are running: the test's own, plus one per load on the stack.
        deepest = std::max(deepest, QThread::currentThread()->loopLevel());
        if (index == 1 && presses < 5) {
            ++presses;
            QTest::keyClick(tree, Qt::Key_Down); // the next folder, while this one loads
        }
    });
    QTest::keyClick(tree, Qt::Key_Down); // f1
    ASSERT_SOON(!w.isLoading() && w.windowTitle() == folders[5] + kProfessional);
    EXPECT_EQ(presses, 5);
    // All six loads began, in order: each choice made during a load ran after it, and none was
    // skipped.
    EXPECT_EQ(began, QStringList({"f1", "f2", "f3", "f4", "f5", "f6"}));
    EXPECT_EQ(deepest, 1) << "never more than one load on the stack";
    EXPECT_EQ(list->ItemCount(), 10);
    EXPECT_EQ(list->Item(10)->FilePath(), folders[5] + "/p9.jpg");
    EXPECT_EQ(w.prgImageLoading()->Title(), "Total of 10 image(s) found.");
    EXPECT_TRUE(reporter.titles.isEmpty());
}

TEST_F(BrowserWindowTest, ClosingDuringALoadEndsCleanlyWithoutASecondEventLoop) {
    const PictureFolder folder({"a1.jpg", "a2.jpg", "a3.jpg", "a4.jpg", "a5.jpg", "a6.jpg", "a7.jpg", "a8.jpg"});
    loader->setDelay(20ms);
    frmBrowser& w = open();
    int deepest = 0;
    bool closed = false;
    // The close event arrives during the first cell's notice and is refused then. The window
    // closes once the load returns, without a second event loop, as deepest staying 1 shows.
    QObject::connect(w.thumbNailList(), &ctlThumbNailList::LoadFromPath, [&] {
        deepest = std::max(deepest, QThread::currentThread()->loopLevel());
        if (!closed) {
            closed = true;
            // The window manager asks the window to close, as the close box does.
            QCloseEvent close;
            QApplication::sendEvent(&w, &close);
            EXPECT_FALSE(close.isAccepted()) << "it closes once the load has returned";
        }
    });
    select(folder.path());
    EXPECT_TRUE(closed);
    EXPECT_EQ(deepest, 1);
    ASSERT_SOON(window.isNull());
    EXPECT_TRUE(iniText().contains("Left=192"));
}

TEST_F(BrowserWindowTest, OpenFolderLoadsItAndSelectsTheFileScrolledIntoView) {
    QStringList names;
    for (int i = 0; i < 60; ++i)
        names << QStringLiteral("p%1.jpg").arg(i, 2, 10, QLatin1Char('0'));
    const PictureFolder folder(names);
    frmBrowser& w = open();
    // The folder is given with a trailing slash, which the tree drops. The file is selected and
    // scrolled into view once the load ends.
    w.OpenFolder(folder.path() + "/", folder.file("p47.jpg"));
    ASSERT_SOON(!w.isLoading() && w.windowTitle() == folder.path() + kProfessional);
    ctlThumbNailList* list = w.thumbNailList();
    ASSERT_EQ(list->ItemCount(), 60);
    ASSERT_NE(list->SelectedItem(), nullptr);
    EXPECT_EQ(list->SelectedItem()->FilePath(), folder.file("p47.jpg"));
    EXPECT_TRUE(list->viewport()->rect().contains(list->itemRect(list->currentIndex())))
        << "the selected cell is in view";
    EXPECT_EQ(w.ftvExplorer()->SelectedPath(), folder.path()) << "the tree shows the folder";
    EXPECT_EQ(w.prgImageLoading()->Title(), "Total of 60 image(s) found.");
}

TEST_F(BrowserWindowTest, TheCountFollowsPicturesThatComeIntoTheShownFolder) {
    const PictureFolder folder({"a.jpg", "b.jpg", "c.jpg"});
    frmBrowser& w = open();
    select(folder.path());
    ASSERT_EQ(w.prgImageLoading()->Title(), "Total of 3 image(s) found.");
    // New pictures written into the shown folder raise the count with no new choice, and Value and
    // Max follow it; removing one lowers it again.
    QFile(folder.file("d.gif")).open(QIODevice::WriteOnly);
    QFile(folder.file("e.bmp")).open(QIODevice::WriteOnly);
    ASSERT_SOON(w.prgImageLoading()->Title() == "Total of 5 image(s) found.");
    EXPECT_EQ(w.prgImageLoading()->Status(), "Complete");
    EXPECT_EQ(w.prgImageLoading()->Value(), 5);
    EXPECT_EQ(w.prgImageLoading()->Max(), 5);
    ASSERT_TRUE(QFile::remove(folder.file("a.jpg")));
    ASSERT_SOON(w.prgImageLoading()->Title() == "Total of 4 image(s) found.");
    EXPECT_EQ(w.windowTitle(), folder.path() + kProfessional);
}

TEST_F(BrowserWindowTest, ADoubleClickedPhotoShowsItsThumbnailAtOnceAndThePhotoWhenDecoded) {
    QTemporaryDir folder;
    // A large photo of one green. Both the thumbnail shown first and the decoded photo come out
    // green in the middle, the thumbnail within 40 and the sharp photo within 10.
    QImage photo(3000, 2000, QImage::Format_RGB32);
    photo.fill(QColor(0, 150, 0));
    ASSERT_TRUE(photo.save(folder.filePath("photo.jpg"), "JPEG", 90));
    frmBrowser& w = openOnPhotos(folder.path(), 1);
    ctlThumbNailList* list = w.thumbNailList();
    ASSERT_FALSE(HasFailure());
    const QPoint cell = list->itemRect(1).center() - QPoint(0, 10);
    QTest::mouseDClick(list->window()->windowHandle(), Qt::LeftButton, {},
                       list->viewport()->mapTo(list->window(), cell));
    // The double click opens a preview window, which the window's commands keep as the last
    // preview.
    auto* previewWindow = qobject_cast<frmImagePreview*>(w.commands().lastPreview());
    ASSERT_NE(previewWindow, nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(previewWindow));
    ctlImagePreview* preview = previewWindow->preview();
    const auto centre = [&] {
        const QImage frame = preview->frameWidget()->grab().toImage();
        return frame.pixelColor(frame.width() / 2, frame.height() / 2);
    };
    // The thumbnail stands in at once, while the photo is decoded off the window's thread.
    EXPECT_FALSE(preview->showsPictureSharp());
    EXPECT_NEAR(centre().green(), 150, 40);
    EXPECT_LT(centre().red(), 60);
    ASSERT_SOON(preview->showsPictureSharp());
    EXPECT_NEAR(centre().green(), 150, 10);
    previewWindow->close();
}

TEST_F(BrowserWindowTest, MenusToolbarAndStatusBarCarryTheirCaptions) {
    frmBrowser& w = open();
    QStringList menus;
    // Texts keep their & markers as set: File and Help have one, Edit and Tools none.
    for (QAction* a : w.menuBar()->actions())
        menus << a->text();
    EXPECT_EQ(menus, QStringList({"&File", "Edit", "Tools", "&Help"}));
    QStringList edit;
    for (QAction* a : w.mnuEdit()->actions())
        edit << (a->isSeparator() ? "-" : a->text());
    EXPECT_EQ(edit, QStringList({"Cut", "Copy", "Paste", "-", "Copy image", "Copy thumbnail", "-", "Select all",
                                 "Select none", "Select inverse"}));
    auto* about = w.findChild<QAction*>("mnua");
    ASSERT_TRUE(about);
    EXPECT_EQ(about->text(), "&About Zarvo Framella X Professional");

    QStringList keys;
    // Toolbar buttons are told apart by their data strings; separators are skipped, and each
    // button must carry an icon.
    for (QAction* a : w.tbrMain()->actions()) {
        if (a->isSeparator())
            continue;
        keys << a->data().toString();
        EXPECT_FALSE(a->icon().isNull()) << a->data().toString().toStdString();
    }
    EXPECT_EQ(keys,
              QStringList({"Up One Level", "Find", "Print", "Cut", "Copy", "Paste", "Delete", "Properties", "Help"}));

    auto* text = w.findChild<QLabel*>("sbrMain:Text");
    auto* time = w.findChild<QLabel*>("sbrMain:Time");
    ASSERT_TRUE(text && time);
    EXPECT_EQ(text->text(), "Ready...");
    // The time pane shows two-digit hours and minutes.
    EXPECT_TRUE(QRegularExpression("^\\d\\d:\\d\\d$").match(time->text()).hasMatch()) << time->text().toStdString();

    auto* exitItem = w.findChild<QAction*>("mnuFileExit");
    ASSERT_TRUE(exitItem);
    EXPECT_EQ(exitItem->text(), "E&xit");
    // Exit closes the window, and closing stores the positions as it does on any close.
    exitItem->trigger();
    ASSERT_SOON(window.isNull());
    EXPECT_TRUE(iniText().contains("Left=192"));
}

TEST(FolderTreeviewTest, ListsVisibleFoldersAndReportsTheUsersMoves) {
    const PictureFolder folder({"alpha/", "beta/", ".hidden/", "picture.jpg"});
    FolderTreeview tree;
    tree.resize(200, 300);
    tree.show();
    QSignalSpy spy(&tree, &FolderTreeview::SelectionChange);
    // The program's own SelectPath is reported at once, with the second argument true.
    ASSERT_TRUE(tree.SelectPath(folder.path()));
    ASSERT_EQ(spy.size(), 1);
    EXPECT_EQ(spy[0][0].value<FolderTreeItem>().FullPath(), folder.path());
    EXPECT_TRUE(spy[0][1].toBool()) << "the program's own selection";

    const QModelIndex index = tree.model()->index(folder.path());
    tree.expand(index);
    // Only alpha and beta: the hidden folder and the picture file are not listed.
    ASSERT_SOON(tree.model()->rowCount(index) == 2);
    // Rows arrive first and are sorted by name a moment later.
    ASSERT_SOON(tree.model()->fileName(tree.model()->index(0, 0, index)) == QString("alpha"));
    tree.setFocus();
    // Down moves the selection at once, but its report waits. It then comes with false and, as the
    // third argument, the folder reported before.
    QTest::keyClick(&tree, Qt::Key_Down);
    EXPECT_EQ(tree.SelectedPath(), folder.path() + "/alpha");
    EXPECT_TRUE(tree.selectionPending()) << "a keyboard move is reported once the keys rest";
    ASSERT_SOON(spy.size() == 2);
    EXPECT_EQ(spy[1][0].value<FolderTreeItem>().FullPath(), folder.path() + "/alpha");
    EXPECT_FALSE(spy[1][1].toBool());
    EXPECT_EQ(spy[1][2].toString(), folder.path());
    EXPECT_EQ(tree.SelectedPath(), folder.path() + "/alpha");
}

namespace {

/// Opens the branch of `path` in `tree` and waits until its folders are read and sorted.
void openBranch(FolderTreeview& tree, const QString& path, int rows, const QString& first) {
    const QModelIndex index = tree.model()->index(path);
    tree.expand(index);
    // Both waits are needed, because the count can already be right while the order is not.
    ASSERT_SOON(tree.model()->rowCount(index) == rows);
    ASSERT_SOON(tree.model()->fileName(tree.model()->index(0, 0, index)) == first);
}

/// The middle of the folder's name in the tree's viewport, scrolled into view first.
QPoint rowCentre(FolderTreeview& tree, const QString& path) {
    const QModelIndex index = tree.model()->index(path);
    tree.scrollTo(index);
    const auto point = [&] {
        const QRect row = tree.visualRect(index);
        // 24 px into the row, or its middle when the row is narrower, so the click lands on the
        // name and not on the branch sign left of it.
        return QPoint(row.left() + std::min(24, row.width() / 2), row.center().y());
    };
    // Waits for the scrolling and layout that follow scrollTo before the point is used.
    EXPECT_SOON(!tree.visualRect(index).isEmpty() && tree.viewport()->rect().contains(point()));
    return point();
}

} // namespace

TEST(FolderTreeviewTest, KeyboardMovesAreReportedOnceTheKeysRestAndClicksAtOnce) {
    const PictureFolder folder({"alpha/", "beta/", "bravo/", "broken/", "charlie/"});
    FolderTreeview tree;
    tree.resize(600, 300);
    tree.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&tree));
    ASSERT_TRUE(tree.SelectPath(folder.path()));
    openBranch(tree, folder.path(), 5, "alpha");
    QSignalSpy spy(&tree, &FolderTreeview::SelectionChange);
    const auto reported = [&](int i) { return spy.at(i).at(0).value<FolderTreeItem>().FullPath(); };

    // Typing a name passes over beta and bravo; only broken, where the keys rest, is reported.
    tree.setFocus();
    QTest::keyClicks(&tree, "bro");
    EXPECT_EQ(tree.SelectedPath(), folder.path() + "/broken");
    EXPECT_EQ(spy.size(), 0);
    ASSERT_SOON(spy.size() == 1);
    EXPECT_EQ(reported(0), folder.path() + "/broken");
    EXPECT_FALSE(spy.at(0).at(1).toBool()) << "the user's move";
    EXPECT_EQ(spy.at(0).at(2).toString(), folder.path()) << "the folder reported before";
    EXPECT_FALSE(tree.selectionPending());

    // Enter and F5 report the selected folder again at once; Enter during a pause ends it.
    struct Case {
        Qt::Key key;
        QList<Qt::Key> before;
        const char* folder;
    };
    // Down starts a pause and Return ends it, so charlie is reported once, at the Return, and not
    // again when the keys rest.
    for (const Case& c : {Case{Qt::Key_Return, {}, "/broken"}, Case{Qt::Key_Enter, {}, "/broken"},
                          Case{Qt::Key_F5, {}, "/broken"}, Case{Qt::Key_Return, {Qt::Key_Down}, "/charlie"}}) {
        SCOPED_TRACE(c.folder);
        const qsizetype before = spy.size();
        for (Qt::Key key : c.before)
            QTest::keyClick(&tree, key);
        QTest::keyClick(&tree, c.key);
        ASSERT_EQ(spy.size(), before + 1);
        EXPECT_EQ(reported(before), folder.path() + c.folder);
        EXPECT_FALSE(tree.selectionPending());
    }

    // A click on another folder is reported at once; a click on the selected folder's name again.
    const QString alpha = folder.path() + "/alpha";
    QTest::mouseClick(tree.viewport(), Qt::LeftButton, {}, rowCentre(tree, alpha));
    // One report came from typing and four from the key cases, so this click is the sixth.
    ASSERT_EQ(spy.size(), 6);
    EXPECT_EQ(reported(5), alpha);
    QTest::mouseClick(tree.viewport(), Qt::LeftButton, {}, rowCentre(tree, alpha));
    ASSERT_EQ(spy.size(), 7);
    EXPECT_EQ(reported(6), alpha);
    // Beside the name, where the branch sign stands, a click on the selected row reports nothing.
    const QRect name = tree.visualRect(tree.model()->index(alpha));
    QTest::mouseClick(tree.viewport(), Qt::LeftButton, {}, QPoint(name.left() - 4, name.center().y()));
    EXPECT_EQ(spy.size(), 7);
    // A double click on another folder (to open it) reports it once.
    const QString beta = folder.path() + "/beta";
    QTest::mouseDClick(tree.windowHandle(), Qt::LeftButton, {}, tree.viewport()->mapTo(&tree, rowCentre(tree, beta)));
    ASSERT_EQ(spy.size(), 8);
    EXPECT_EQ(reported(7), beta);
}

TEST_F(BrowserWindowTest, TheProgramStartsOnTheHomeFolderWithItsPictures) {
    const PictureFolder home({"Pictures/", "a.jpg", "b.gif", "notes.txt"});
    // HOME points at a temporary folder for the program's start and is set back once the program
    // is gone.
    const QByteArray realHome = qgetenv("HOME");
    qputenv("HOME", home.path().toLocal8Bit());
    // The program takes ownership of the reporter. This raw pointer is only read inside the block,
    // while the program lives.
    auto* reporterOfProgram = new ScriptedReporter;
    CommandPlatform platform;
    platform.printers = std::make_unique<printer::FakePrinterService>(QStringList{"Office"}, "Office");
    platform.clipboard = std::make_unique<FakeClipboardService>();
    platform.launcher = std::make_unique<FakeProcessLauncher>();
    platform.dialogs = std::make_unique<dialogs::FakeDialogService>();
    platform.registry = std::make_unique<MemoryRegistry>();
    {
        // Every service is moved into the program, which owns them from here.
        modImageBrowser program(std::make_unique<MemoryProfile>(), kLocation, std::make_unique<FakePictureLoader>(),
                                std::unique_ptr<ErrorReporter>(reporterOfProgram), std::move(platform));
        program.Main();
        QPointer<frmBrowser> w = program.mainWindow();
        ASSERT_NE(w, nullptr);
        ASSERT_SOON(w->windowTitle() == home.path() + kProfessional);
        EXPECT_EQ(w->ftvExplorer()->SelectedPath(), home.path()) << "the highlighted folder is the one shown";
        // Two cells, a.jpg and b.gif; the Pictures folder and notes.txt do not become cells.
        EXPECT_EQ(w->thumbNailList()->ItemCount(), 2);
        EXPECT_EQ(w->prgImageLoading()->Title(), "Total of 2 image(s) found.");
        EXPECT_TRUE(reporterOfProgram->titles.isEmpty());
        w->close();
        ASSERT_SOON(w.isNull());
    }
    qputenv("HOME", realHome);
}

TEST_F(BrowserWindowTest, TypingAFolderNameInTheTreeLoadsOnlyTheFolderItEndsOn) {
    const PictureFolder root(
        {"alpha/", "beta/", "bravo/", "broken/", "beta/1.jpg", "bravo/bad.jpg", "broken/1.jpg", "broken/2.jpg"});
    // Loading bravo, passed over on the way, would raise the report.
    loader->setBroken(root.file("bravo/bad.jpg"));
    frmBrowser& w = open();
    FolderTreeview* tree = w.ftvExplorer();
    ASSERT_TRUE(tree->SelectPath(root.path(), true));
    openBranch(*tree, root.path(), 4, "alpha");
    QStringList loads;
    QObject::connect(w.thumbNailList(), &ctlThumbNailList::BeforeLoadFromPath,
                     [&](const QString& path) { loads << path; });
    tree->setFocus();
    QTest::keyClicks(tree, "bro");
    ASSERT_SOON(w.windowTitle() == root.path() + "/broken" + kProfessional);
    // Only broken was loaded. Beta and bravo, passed over while typing, never started a load, so
    // the broken picture in bravo raised no report.
    EXPECT_EQ(loads, QStringList{root.path() + "/broken"});
    EXPECT_EQ(w.thumbNailList()->ItemCount(), 2);
    EXPECT_TRUE(reporter.titles.isEmpty());
}

TEST_F(BrowserWindowTest, EnterF5AndAClickOnTheSelectedFolderLoadItAgain) {
    const PictureFolder root({"photos/", "photos/a.jpg", "photos/b.jpg"});
    const QString photos = root.path() + "/photos";
    frmBrowser& w = open();
    QApplication::setActiveWindow(&w);
    FolderTreeview* tree = w.ftvExplorer();
    ASSERT_TRUE(tree->SelectPath(root.path(), true));
    openBranch(*tree, root.path(), 1, "photos");
    ctlThumbNailList* list = w.thumbNailList();
    QStringList loads;
    QObject::connect(list, &ctlThumbNailList::BeforeLoadFromPath, [&](const QString& path) { loads << path; });
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, rowCentre(*tree, photos));
    ASSERT_EQ(loads, QStringList{photos});
    EXPECT_EQ(w.windowTitle(), photos + kProfessional);

    // A click on the folder already selected, Enter in the tree and F5 in the grid each start one
    // more load of the same folder.
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, rowCentre(*tree, photos));
    EXPECT_EQ(loads.size(), 2) << "a click on the selected folder";
    QTest::keyClick(tree, Qt::Key_Return);
    EXPECT_EQ(loads.size(), 3) << "Enter in the tree";
    list->viewport()->setFocus();
    QTest::keyClick(list->viewport(), Qt::Key_F5);
    EXPECT_EQ(loads.size(), 4) << "F5 with the grid focused";
    EXPECT_EQ(loads.last(), photos);
    EXPECT_EQ(list->ItemCount(), 2);
    EXPECT_TRUE(reporter.titles.isEmpty());
}

TEST_F(BrowserWindowTest, AClickOnAPhotoDeletedSinceTheGridShowedItTellsSoWithoutABox) {
    QTemporaryDir folder;
    for (const char* name : {"a-gone.jpg", "b-stays.jpg"}) {
        QImage photo(800, 600, QImage::Format_RGB32);
        photo.fill(QColor(200, 0, 200));
        ASSERT_TRUE(photo.save(folder.filePath(name), "JPEG", 90));
    }
    frmBrowser& w = openOnPhotos(folder.path(), 2);
    ctlThumbNailList* list = w.thumbNailList();
    ASSERT_FALSE(HasFailure());
    ASSERT_EQ(list->Item(1)->FileName(), "a-gone.jpg");
    const QString gone = folder.filePath("a-gone.jpg");
    // The photo is deleted after its cell was drawn, so the cell still shows it when clicked.
    ASSERT_TRUE(QFile::remove(gone));

    const QPoint cell = list->viewport()->mapTo(&w, list->itemRect(1).center() - QPoint(0, 10));
    QTest::mouseClick(w.windowHandle(), Qt::LeftButton, {}, cell);
    EXPECT_TRUE(reporter.titles.isEmpty()) << reporter.texts.join("\n").toStdString();
    ctlThumbNail* mini = w.tmbMiniPreview();
    // The mini preview draws on the background pool. Only its own replies are taken here: the
    // grid's following of the folder, which would drop the deleted photo's cell, waits (as on a
    // network share, which sends no change notices).
    QCoreApplication::sendPostedEvents(mini, QEvent::MetaCall);
    // The pool is drained between the two deliveries, so every reply the mini preview's tasks post
    // is already queued for the second.
    ASSERT_TRUE(background::pool()->waitForDone(10000));
    QCoreApplication::sendPostedEvents(mini, QEvent::MetaCall);
    ASSERT_FALSE(mini->drawingPending());
    EXPECT_EQ(mini->notice(), "This picture can no longer be shown.\nFile not found: " + gone);
    const QImage shot = mini->grab().toImage();
    // Counts dark pixels, gray below 100; more than 20 means the notice's text was drawn.
    int ink = 0;
    for (int y = 0; y < shot.height(); ++y)
        for (int x = 0; x < shot.width(); ++x)
            ink += qGray(shot.pixel(x, y)) < 100 ? 1 : 0;
    EXPECT_GT(ink, 20) << "the notice is written in the mini preview";
    // The cell shows the broken-picture mark, and its tooltip says why.
    EXPECT_FALSE(list->Item(1)->hasPictureImage());
    EXPECT_EQ(list->Item(1)->loadFailure(), "File not found: " + gone);
    EXPECT_EQ(cellToolTip(list->Item(1)), "a-gone.jpg\nFile not found: " + gone);
    // Dragging the splitter draws the mini preview again, in a resize: still no box.
    dragSplitter(w.sptExplorerMiniPreview(), QPoint(2, 40));
    EXPECT_TRUE(reporter.titles.isEmpty());

    // A double click opens the preview window, which says the same.
    QTest::mouseDClick(w.windowHandle(), Qt::LeftButton, {}, cell);
    auto* previewWindow = qobject_cast<frmImagePreview*>(w.commands().lastPreview());
    ASSERT_NE(previewWindow, nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(previewWindow));
    ASSERT_SOON(!previewWindow->preview()->errorText().isEmpty());
    EXPECT_EQ(previewWindow->preview()->errorText(), "File not found: " + gone);
    EXPECT_TRUE(reporter.titles.isEmpty());
    previewWindow->close();

    // The photo that stays is shown as ever, and takes the notice away.
    QTest::mouseClick(w.windowHandle(), Qt::LeftButton, {},
                      list->viewport()->mapTo(&w, list->itemRect(2).center() - QPoint(0, 10)));
    // A picture that draws takes the place of the notice.
    EXPECT_TRUE(mini->notice().isEmpty());
    EXPECT_TRUE(reporter.titles.isEmpty());
}

TEST(ProgressBarTest, FillsInProportionBehindItsTexts) {
    ctlQEXHProgress bar;
    bar.resize(400, 25);
    bar.SetMax(4);
    bar.SetValue(1);
    bar.SetTitle("Searching in /x");
    bar.SetStatus("25 %");
    const QImage image = bar.grab().toImage();
    const QRect slot = bar.layout().slot;
    const int y = slot.bottom() - 1; // below the texts
    // One eighth of the slot lies inside the quarter-wide fill, and three quarters lies well past
    // it.
    const QColor filled = image.pixelColor(slot.left() + slot.width() / 8, y);
    const QColor empty = image.pixelColor(slot.left() + slot.width() * 3 / 4, y);
    EXPECT_EQ(empty, QColor(Qt::white));
    EXPECT_NE(filled, QColor(Qt::white));
    EXPECT_GT(filled.blue(), filled.red()) << "a pale blue fill";
    // A 400-wide bar gives a slot 396 wide, so a quarter fill is (396 - 2) / 4 = 98, floored from
    // 98.5.
    EXPECT_EQ(bar.layout().fill.width(), (slot.width() - 2) / 4);

    // The status text is drawn in its own colour (0xC00000 is a dark blue) from statusoffsetx on.
    bar.SetStatusOffsetX(300);
    const QImage withStatus = bar.grab().toImage();
    // Counts pixels with strong blue and little red or green in a column range, which is how the
    // status colour looks on screen.
    auto countStatusPixels = [&](int fromX, int toX) {
        int n = 0;
        for (int x = fromX; x < toX; ++x)
            for (int row = 0; row < withStatus.height(); ++row) {
                const QColor c = withStatus.pixelColor(x, row);
                n += c.blue() > 120 && c.red() < 60 && c.green() < 60;
            }
        return n;
    };
    EXPECT_GT(countStatusPixels(300, 400), 10);
    // No such pixels left of the offset, so the title is drawn in another colour.
    EXPECT_EQ(countStatusPixels(0, 298), 0);
}

TEST(ProgressBarTest, ScreenReadersReadItAsAProgressBarWithItsValueAndTexts) {
    ctlQEXHProgress bar;
    bar.resize(400, 25);
    bar.SetMax(40);
    bar.SetValue(10);
    bar.SetTitle("Searching in /x");
    bar.SetStatus("25 %");
    QAccessibleInterface* a = QAccessible::queryAccessibleInterface(&bar);
    ASSERT_NE(a, nullptr);
    // The title is the accessible name and the status is the description.
    EXPECT_EQ(a->role(), QAccessible::ProgressBar);
    EXPECT_EQ(a->text(QAccessible::Name), "Searching in /x");
    EXPECT_EQ(a->text(QAccessible::Description), "25 %");
    ASSERT_NE(a->valueInterface(), nullptr);
    EXPECT_EQ(a->valueInterface()->currentValue().toDouble(), 10.0);
    EXPECT_EQ(a->valueInterface()->maximumValue().toDouble(), 40.0);
    bar.SetValue(30);
    EXPECT_EQ(a->valueInterface()->currentValue().toDouble(), 30.0) << "the value follows the loading";
}

TEST_F(BrowserWindowTest, TabGoesFromTheTreeStraightToTheGridAndEveryStopIsNamed) {
    frmBrowser& w = open();
    QApplication::setActiveWindow(&w);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
    ctlThumbNailList* list = w.thumbNailList();
    w.ftvExplorer()->setFocus(Qt::TabFocusReason);
    ASSERT_SOON(w.ftvExplorer()->hasFocus());

    // Every stop the Tab key makes can be seen and is named for a screen reader.
    QStringList stops;
    QWidget* stop = w.ftvExplorer();
    // Follows the focus with Tab until it comes back to the tree, giving up after 10 stops in case
    // the chain never closes.
    do {
        QAccessibleInterface* a11y = QAccessible::queryAccessibleInterface(stop);
        const QString name = a11y ? a11y->text(QAccessible::Name) : QString();
        stops << QStringLiteral("%1 '%2'").arg(stop->objectName(), name);
        EXPECT_TRUE(stop->isVisible()) << stop->objectName().toStdString();
        EXPECT_FALSE(name.isEmpty()) << stop->objectName().toStdString() << " has no name";
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        stop = QApplication::focusWidget();
        ASSERT_NE(stop, nullptr);
    } while (stop != w.ftvExplorer() && stops.size() < 10);
    EXPECT_EQ(stops, (QStringList{"ftvExplorer 'Folders'", "picThumbListContainer 'Thumbnails'"}));

    // And back.
    list->setFocus(Qt::TabFocusReason);
    // Shift+Tab from the grid goes straight back to the tree.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab, Qt::ShiftModifier);
    EXPECT_TRUE(w.ftvExplorer()->hasFocus());

    // The mini preview is still named for a screen reader, and a click still gives it the focus.
    QAccessibleInterface* mini = QAccessible::queryAccessibleInterface(w.tmbMiniPreview());
    ASSERT_NE(mini, nullptr);
    EXPECT_EQ(mini->text(QAccessible::Name), "Preview of the clicked picture");
    // The mini preview is no Tab stop, yet a click still gives it the focus.
    QTest::mouseClick(w.tmbMiniPreview(), Qt::LeftButton, {}, QPoint(10, 10));
    EXPECT_TRUE(w.tmbMiniPreview()->hasFocus());
}
