// SPDX-License-Identifier: GPL-2.0-or-later
#include "common/AppError.h"
#include "common/ErrorReport.h"
#include "framella/printing/frmPrintImage.h"
#include "framella/shell/FolderTreeview.h"
#include "framella/shell/ThumbNailCommands.h"
#include "framella/shell/frmAbout.h"
#include "framella/shell/frmBrowser.h"
#include "framella/shell/frmSetting.h"
#include "framella/shell/modINI.h"
#include "framella/thumbnails/ctlThumbNailList.h"
#include "framella/viewing/ctlImagePreview.h"
#include "framella/viewing/frmImagePreview.h"
#include "framella/viewing/frmImageProperties.h"
#include "platform/picture/FilePictureLoader.h"
#include "platform/picture/ImagePicture.h"
#include "platform/picture/PixelCache.h"
#include "platform/picture/ThumbnailCache.h"
#include "platform/profile/ProfileStore.h"
#include "tests/shell/BrowserFakes.h"
#include "tests/support/FakePictureLoader.h"
#include "tests/support/MemoryProfile.h"
#include "tests/support/TestSupport.h"

#include <QApplication>
#include <QFile>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QPointer>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

namespace {

// Tests of the browser window's thumbnail commands: opening pictures in external programs, copying
// to the clipboard, viewing, properties, printing, selection and menus, each driven through
// frmBrowser's commands(), its named actions, context menus or key presses. Every test builds a
// window over an in-memory profile, a fake picture loader (or the real file loader) and the
// BrowserFakes services, then checks what reached the fake launcher, clipboard and message
// dialogs, and which top-level windows are open. TearDown closes the extra windows before deleting
// the browser.
const modINI::Location kLocation{"/opt/framella", "framella", ""};
const QString kTitle = "Zarvo Framella 11 Professional";

// Answers every continue question with yes, so no error path stops a test to ask.
class SilentReporter final : public ErrorReporter {
public:
    bool askContinue(const QString&, const QString&) override { return true; }
};

// Scans every top-level widget and keeps the visible ones of the given window type; a window that
// was closed but not deleted is not counted.
template <typename Window> QList<Window*> openWindows() {
    QList<Window*> found;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* window = qobject_cast<Window*>(w); window && window->isVisible())
            found << window;
    return found;
}

// Only preview, properties and About windows are collected; the browser itself is deleted
// separately in TearDown.
void closeAll() {
    // Deleting a window can delete others with it: hold guarded pointers, not the raw list.
    QList<QPointer<QWidget>> windows;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (qobject_cast<frmImagePreview*>(w) || qobject_cast<frmImageProperties*>(w) || qobject_cast<frmAbout*>(w))
            windows << w;
    for (const QPointer<QWidget>& w : windows)
        delete w.data();
}

class CommandsTest : public testing::Test {
protected:
    MemoryProfile store;
    // The accept-all callback is passed to modINI alongside the location; what it decides is left
    // to modINI.
    modINI ini{store, kLocation, [](const QString&) { return true; }};
    modSetting settings{ini};
    std::shared_ptr<FakePictureLoader> loader = std::make_shared<FakePictureLoader>();
    SilentReporter reporter;
    BrowserFakes fakes;
    // The fourth name holds spaces, a semicolon and characters a shell would expand, so a test can
    // show the path reaches a program unchanged as one argument.
    PictureFolder folder{{"a.jpg", "b.jpg", "c.jpg", "my photo; $(rm -rf ~).jpg"}};
    // Guarded so TearDown's delete is a no-op once a test has already deleted the window itself.
    QPointer<frmBrowser> window;

    // Extra windows go first, while the browser that opened them still exists.
    void TearDown() override {
        closeAll();
        delete window;
    }

    // EXPECT rather than ASSERT because gtest's ASSERT macros need a void function and this one
    // returns a reference.
    frmBrowser& open(const SettingRecord& setting = {}) {
        window = new frmBrowser(ini, setting, loader, reporter, fakes.services(settings));
        window->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(window));
        return *window;
    }

    // Items are numbered from 1 in the folder's order, so Item(4) is the file with the unusual
    // name.
    ctlThumbNailList& loaded(const SettingRecord& setting = {}) {
        frmBrowser& w = open(setting);
        ctlThumbNailList* list = w.thumbNailList();
        list->LoadPicturesFromPath(folder.path(), frmBrowser::kPattern);
        EXPECT_EQ(list->ItemCount(), 4);
        return *list;
    }

    // Clicks the centre of the cell's rectangle inside the viewport, where the list receives mouse
    // events.
    void click(ctlThumbNailList& list, int index, Qt::MouseButton button = Qt::LeftButton) {
        QTest::mouseClick(list.viewport(), button, {}, list.itemRect(index).center());
    }

    QStringList messageTexts() const {
        QStringList texts;
        for (const auto& m : fakes.dialogs.messages)
            texts << m.text;
        return texts;
    }
};

// The three setting strings are the viewer, editor and printer templates, in that order. Trace:
// "viewer --open=%FILENAME% %FILENAME%" gives program viewer with two arguments, both holding the
// whole path; the quoted "my editor" stays one program name with its space; the quotes around the
// placeholder in the printer template are removed, leaving "--" and the path.
TEST_F(CommandsTest, ExternalProgramsGetTheExactPathAsOneArgument) {
    loader->setSize({64, 48});
    ctlThumbNailList& list =
        loaded({"viewer --open=%FILENAME% %FILENAME%", "\"my editor\" %filename%", "printer -- \"%FILENAME%\""});
    ThumbNailCell* cell = list.Item(4);
    const QString path = folder.file("my photo; $(rm -rf ~).jpg");
    ASSERT_EQ(cell->FilePath(), path);
    ThumbNailCommands& commands = window->commands();

    commands.OpenWithExternalViewer(*cell);
    commands.OpenWithExternalEditor(*cell);
    commands.OpenWithExternalPrinter(*cell);
    ASSERT_EQ(fakes.launcher.started.size(), 3);
    EXPECT_EQ(fakes.launcher.started[0], (process::CommandLine{"viewer", {"--open=" + path, path}}));
    EXPECT_EQ(fakes.launcher.started[1], (process::CommandLine{"my editor", {"%filename%"}}))
        << "the placeholder in lower case is not replaced";
    EXPECT_EQ(fakes.launcher.started[2], (process::CommandLine{"printer", {"--", path}}));
    EXPECT_TRUE(fakes.dialogs.messages.isEmpty());
}

// The editor and printer templates are empty, and the mini preview cell has no file path, so none
// of the three calls may reach the launcher or show a message.
TEST_F(CommandsTest, EmptyTemplateOrPathStartsNothingAndSaysNothing) {
    ctlThumbNailList& list = loaded({"viewer %FILENAME%", "", ""});
    ThumbNailCommands& commands = window->commands();
    commands.OpenWithExternalEditor(*list.Item(1));
    commands.OpenWithExternalPrinter(*list.Item(1));
    // The mini preview has a picture but never a file path.
    click(list, 1);
    commands.OpenWithExternalViewer(window->tmbMiniPreview()->cell());
    EXPECT_TRUE(fakes.launcher.started.isEmpty());
    EXPECT_TRUE(fakes.dialogs.messages.isEmpty());
}

// The failure's text is appended to "Open with external Viewer failed: ", and the message carries
// kTitle as its title. After reset() the next call starts normally, and only that attempt is
// counted in started.
TEST_F(CommandsTest, AProgramThatCannotStartIsReportedAndTheProgramGoesOn) {
    ctlThumbNailList& list = loaded({"missing-viewer %FILENAME%", "", ""});
    fakes.launcher.failure = AppError(53, "The program \"missing-viewer\" was not found.");
    window->commands().OpenWithExternalViewer(*list.Item(1));
    ASSERT_EQ(fakes.dialogs.messages.size(), 1);
    EXPECT_EQ(fakes.dialogs.messages[0].text,
              "Open with external Viewer failed: The program \"missing-viewer\" was not found.");
    EXPECT_EQ(fakes.dialogs.messages[0].title, kTitle);

    fakes.launcher.failure.reset();
    window->commands().OpenWithExternalViewer(*list.Item(1));
    EXPECT_EQ(fakes.launcher.started.size(), 1);
}

// The image copy keeps the loader's 640 x 480, while the thumbnail copy is the 97 x 82 area
// exactly as the cell draws it.
TEST_F(CommandsTest, CopiesPutThePictureAtItsSizeAndTheThumbnailAsDrawn) {
    loader->setSize({640, 480});
    ctlThumbNailList& list = loaded();
    ThumbNailCell* cell = list.Item(2);
    ThumbNailCommands& commands = window->commands();

    commands.CopyImageToClipBoard(*cell);
    ASSERT_TRUE(fakes.clipboard.contents && fakes.clipboard.contents->hasImage());
    EXPECT_EQ(qvariant_cast<QImage>(fakes.clipboard.contents->imageData()).size(), QSize(640, 480));

    commands.CopyThumbNailToClipBoard(*cell);
    ASSERT_TRUE(fakes.clipboard.contents->hasImage());
    const QImage thumb = qvariant_cast<QImage>(fakes.clipboard.contents->imageData());
    ASSERT_EQ(thumb.size(), QSize(97, 82));
    EXPECT_EQ(thumb, cell->pictureImage().convertToFormat(thumb.format()));
    // A 640 x 480 picture is wider in proportion than 97 x 82, so the fit leaves bands above and
    // below; row 2 of column 48 is expected to lie in the top band.
    EXPECT_EQ(thumb.pixelColor(48, 2), ThumbNailCell::pictureBackground()) << "the area's background above the fit";
    EXPECT_TRUE(fakes.dialogs.messages.isEmpty());

    // On a 2x screen the cell draws 194 x 164 device pixels; the copy keeps the area's size.
    cell->setDevicePixelRatio(2.0);
    ASSERT_EQ(cell->pictureImage().size(), QSize(194, 164));
    commands.CopyThumbNailToClipBoard(*cell);
    const QImage dense = qvariant_cast<QImage>(fakes.clipboard.contents->imageData());
    EXPECT_EQ(dense.size(), QSize(97, 82));
    EXPECT_DOUBLE_EQ(dense.devicePixelRatio(), 1.0);
    // The dense copy is expected to match the 1x copy pixel for pixel once both are in the same
    // format.
    EXPECT_EQ(dense.convertToFormat(thumb.format()), thumb);
    EXPECT_TRUE(fakes.dialogs.messages.isEmpty());
}

// Before any click the mini preview cell holds no picture, so each command must show exactly one
// message of the form "<action> failed: this thumbnail holds no picture." and do nothing else.
TEST_F(CommandsTest, CommandsOnACellWithoutPictureSayWhyAndDoNothing) {
    frmBrowser& w = open();
    const ThumbNailCell& empty = w.tmbMiniPreview()->cell();
    ThumbNailCommands& commands = w.commands();
    const struct {
        // Pointer to member, called through .* below so every command runs the same checks.
        void (ThumbNailCommands::*command)(const ThumbNailCell&);
        QString action;
    } cases[] = {
        {&ThumbNailCommands::ViewImage, "View"},
        {&ThumbNailCommands::ShowImageProperties, "Properties"},
        {&ThumbNailCommands::ShowPrint, "Print"},
        {&ThumbNailCommands::CopyImageToClipBoard, "Copy image to clipboard"},
        {&ThumbNailCommands::CopyThumbNailToClipBoard, "Copy thumbnail to clipboard"},
    };
    for (const auto& c : cases) {
        fakes.dialogs.messages.clear();
        (commands.*c.command)(empty);
        ASSERT_EQ(fakes.dialogs.messages.size(), 1) << c.action.toStdString();
        EXPECT_EQ(fakes.dialogs.messages[0].text, c.action + " failed: this thumbnail holds no picture.");
    }
    EXPECT_EQ(fakes.clipboard.copies, 0);
    EXPECT_TRUE(openWindows<frmImagePreview>().isEmpty());
    EXPECT_TRUE(openWindows<frmImageProperties>().isEmpty());
}

TEST_F(CommandsTest, AFileThatCannotBeReadSaysWhyAndItsPropertiesStillShow) {
    // The real loader on a real folder: a photo and a file named like one that holds no picture.
    QTemporaryDir cache;
    // The real loader with default decode limits and a thumbnail cache inside the temporary
    // directory, so decoding and the cache both run against files on disk.
    auto files = std::make_shared<FilePictureLoader>(std::make_shared<picture::PixelCache>(), picture::DecodeLimits{},
                                                     std::make_shared<picture::ThumbnailCache>(cache.path()));
    const PictureFolder photos({"broken.jpg", "sea.jpg"});
    QImage sea(320, 200, QImage::Format_RGB32);
    sea.fill(Qt::darkCyan);
    ASSERT_TRUE(sea.save(photos.file("sea.jpg"), "JPEG"));
    {
        QFile broken(photos.file("broken.jpg"));
        ASSERT_TRUE(broken.open(QIODevice::WriteOnly));
        // Writes the 18 characters of the text without a terminator; that count is what the
        // properties window must show as "18 bytes".
        broken.write("this is no picture");
    }
    window = new frmBrowser(ini, {}, files, reporter, fakes.services(settings));
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
    // Emitting the tree's selection signal loads the folder, as picking it in the tree would.
    Q_EMIT window->ftvExplorer()->SelectionChange(FolderTreeItem(photos.path()), false, {});
    ctlThumbNailList& list = *window->thumbNailList();
    ASSERT_EQ(list.ItemCount(), 2);
    const ThumbNailCell& cell = *list.Item(1);
    ASSERT_EQ(cell.FileName(), "broken.jpg");
    // The cell records why decoding failed; every message below must contain this reason.
    const QString reason = cell.loadFailure();
    ASSERT_FALSE(reason.isEmpty());
    EXPECT_TRUE(reason.contains("broken.jpg")) << reason.toStdString();

    // Every command from the cell's menu names the file's trouble, as its tooltip does.
    const struct {
        const char* item;
        QString action;
    } cases[] = {
        {"mnuAutoVerbView", "View"},
        {"mnuAutoVerbPrint", "Print"},
        {"mnuAutoVerbCopy", "Copy image to clipboard"},
        {"mnuAutoVerbCopyThumbNail", "Copy thumbnail to clipboard"},
    };
    for (const auto& c : cases) {
        fakes.dialogs.messages.clear();
        // The context menu is rebuilt for each item: right-click, wait until it shows, trigger the
        // action by object name, then close it.
        click(list, 1, Qt::RightButton);
        QMenu* menu = list.autoVerbMenu();
        ASSERT_SOON(menu->isVisible());
        menu->findChild<QAction*>(QLatin1String(c.item))->trigger();
        menu->close();
        ASSERT_EQ(fakes.dialogs.messages.size(), 1) << c.item;
        const QString text = fakes.dialogs.messages[0].text;
        EXPECT_TRUE(text.startsWith(c.action + " failed: the file could not be read as a picture. "))
            << text.toStdString();
        EXPECT_TRUE(text.contains(reason)) << text.toStdString();
        // Character 10 is the line feed, so the message must stay on one line.
        EXPECT_FALSE(text.contains(QLatin1Char(10))) << "one line";
    }
    EXPECT_EQ(fakes.clipboard.copies, 0);
    EXPECT_TRUE(openWindows<frmImagePreview>().isEmpty());

    // Properties still tell where the file is, its name and size, and why there is no picture.
    fakes.dialogs.messages.clear();
    click(list, 1, Qt::RightButton);
    ASSERT_SOON(list.autoVerbMenu()->isVisible());
    list.autoVerbMenu()->findChild<QAction*>("mnuAutoVerbProperties")->trigger();
    list.autoVerbMenu()->close();
    EXPECT_TRUE(fakes.dialogs.messages.isEmpty());
    const QList<frmImageProperties*> properties = openWindows<frmImageProperties>();
    ASSERT_EQ(properties.size(), 1);
    frmImageProperties& p = *properties[0];
    // The path box ends with a slash, and the width stays empty because no picture was decoded.
    EXPECT_EQ(p.txtPath()->text(), photos.path() + "/");
    EXPECT_EQ(p.txtFileName()->text(), "broken.jpg");
    EXPECT_EQ(p.txtSize()->text(), "18 bytes");
    EXPECT_EQ(p.txtWidth()->text(), "");
    EXPECT_TRUE(p.preview()->frameMessage().contains(reason)) << p.preview()->frameMessage().toStdString();
    // Deleted here so the window is gone before the temporary folders it was given are removed at
    // the end of this scope.
    delete window;
}

TEST_F(CommandsTest, APhotoDeletedAfterTheGridShowedItSaysSoInEveryCommand) {
    QTemporaryDir cache;
    auto files = std::make_shared<FilePictureLoader>(std::make_shared<picture::PixelCache>(), picture::DecodeLimits{},
                                                     std::make_shared<picture::ThumbnailCache>(cache.path()));
    const PictureFolder photos({"sea.jpg"});
    QImage sea(1600, 1200, QImage::Format_RGB32);
    sea.fill(Qt::darkCyan);
    ASSERT_TRUE(sea.save(photos.file("sea.jpg"), "JPEG"));
    window = new frmBrowser(ini, {}, files, reporter, fakes.services(settings));
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
    Q_EMIT window->ftvExplorer()->SelectionChange(FolderTreeItem(photos.path()), false, {});
    ctlThumbNailList& list = *window->thumbNailList();
    ASSERT_EQ(list.ItemCount(), 1);
    // The cell was built while the file existed; every command below meets it only after it is
    // gone.
    ASSERT_TRUE(QFile::remove(photos.file("sea.jpg")));

    const auto chooseFromMenu = [&](const char* item) {
        click(list, 1, Qt::RightButton);
        QMenu* menu = list.autoVerbMenu();
        ASSERT_SOON(menu->isVisible());
        menu->findChild<QAction*>(QLatin1String(item))->trigger();
        menu->close();
    };

    // Copy image: one line naming the file that has gone.
    chooseFromMenu("mnuAutoVerbCopy");
    ASSERT_EQ(fakes.dialogs.messages.size(), 1);
    const QString text = fakes.dialogs.messages[0].text;
    EXPECT_TRUE(text.startsWith("Copy image to clipboard failed: ")) << text.toStdString();
    // The full path of the missing file, not just its name, must appear in the copy message.
    EXPECT_TRUE(text.contains(photos.file("sea.jpg"))) << text.toStdString();
    EXPECT_FALSE(text.contains(QLatin1Char('\n'))) << "one line";
    EXPECT_EQ(fakes.clipboard.copies, 0);

    // View and Print: the window opens and says in its frame that the picture is gone, with
    // nothing to scroll behind the message.
    fakes.dialogs.messages.clear();
    chooseFromMenu("mnuAutoVerbView");
    const QList<frmImagePreview*> previews = openWindows<frmImagePreview>();
    ASSERT_EQ(previews.size(), 1);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(previews[0]));
    const ctlImagePreview* shown = previews[0]->preview();
    EXPECT_TRUE(shown->frameMessage().contains("sea.jpg")) << shown->frameMessage().toStdString();
    EXPECT_FALSE(shown->horizontalBar()->isEnabled());
    EXPECT_FALSE(shown->verticalBar()->isEnabled());

    QString printMessage;
    bool printBars = true;
    // The print window is modal, so the menu trigger blocks until it closes; this zero-delay timer
    // runs inside that modal loop, records the preview's message and scroll bars, then closes the
    // window so the trigger returns.
    QTimer::singleShot(0, [&] {
        ASSERT_SOON(qobject_cast<frmPrintImage*>(QApplication::activeModalWidget()) != nullptr);
        auto* print = qobject_cast<frmPrintImage*>(QApplication::activeModalWidget());
        printMessage = print->imagePreview->frameMessage();
        printBars =
            print->imagePreview->horizontalBar()->isEnabled() || print->imagePreview->verticalBar()->isEnabled();
        print->close();
    });
    chooseFromMenu("mnuAutoVerbPrint");
    EXPECT_TRUE(printMessage.contains("sea.jpg")) << printMessage.toStdString();
    EXPECT_FALSE(printBars);
    EXPECT_TRUE(fakes.dialogs.messages.isEmpty());
    delete window;
}

// The clipboard error text is appended to the command's name, just as launcher errors are.
TEST_F(CommandsTest, AClipboardThatFailsIsReported) {
    ctlThumbNailList& list = loaded();
    fakes.clipboard.failure = AppError(7, "The desktop offers no clipboard.");
    window->commands().CopyImageToClipBoard(*list.Item(1));
    EXPECT_EQ(messageTexts(), QStringList{"Copy image to clipboard failed: The desktop offers no clipboard."});
}

TEST_F(CommandsTest, ViewAndPropertiesOpenANewWindowEachTimeOnTheSamePicture) {
    loader->setSize({320, 200});
    ctlThumbNailList& list = loaded();
    ThumbNailCommands& commands = window->commands();
    commands.ViewImage(*list.Item(1));
    commands.ViewImage(*list.Item(1));
    EXPECT_EQ(openWindows<frmImagePreview>().size(), 2);

    // Item(3) is c.jpg; width and height come from the loader's size, 320 x 200.
    commands.ShowImageProperties(*list.Item(3));
    const QList<frmImageProperties*> properties = openWindows<frmImageProperties>();
    ASSERT_EQ(properties.size(), 1);
    EXPECT_EQ(properties[0]->txtWidth()->text(), "320");
    EXPECT_EQ(properties[0]->txtHeight()->text(), "200");
    EXPECT_EQ(properties[0]->txtFileName()->text(), "c.jpg");
}

TEST_F(CommandsTest, ContextMenusCallTheCommandsOnTheirCell) {
    ctlThumbNailList& list = loaded({"viewer %FILENAME%", "", ""});
    // Items are triggered by object name, so these names must stay stable.
    ASSERT_TRUE(list.AutoVerbMenu());
    click(list, 3, Qt::RightButton);
    QMenu* menu = list.autoVerbMenu();
    ASSERT_SOON(menu->isVisible());
    menu->findChild<QAction*>("mnuAutoVerbExternalViewer")->trigger();
    menu->close();
    ASSERT_EQ(fakes.launcher.started.size(), 1);
    EXPECT_EQ(fakes.launcher.started[0].arguments, QStringList{folder.file("c.jpg")});

    // The mini preview's menu: Properties shows empty file boxes; the external items do nothing.
    click(list, 2);
    QMenu* mini = window->tmbMiniPreview()->autoVerbMenu();
    mini->findChild<QAction*>("mnuAutoVerbExternalViewer")->trigger();
    EXPECT_EQ(fakes.launcher.started.size(), 1);
    mini->findChild<QAction*>("mnuAutoVerbProperties")->trigger();
    const QList<frmImageProperties*> properties = openWindows<frmImageProperties>();
    ASSERT_EQ(properties.size(), 1);
    EXPECT_EQ(properties[0]->txtFileName()->text(), "");
    // The file name is empty because the mini preview has no path, yet the width still comes from
    // the picture; setSize was not called, and the test expects 64.
    EXPECT_EQ(properties[0]->txtWidth()->text(), "64");
}

// Check values 1, 0, 2, 1 invert to 0, 1, 1, 0: a value of 2 turns into 1, the same as 0 does.
TEST_F(CommandsTest, SelectInverseAllAndNoneWorkOnEveryCell) {
    ctlThumbNailList& list = loaded();
    list.Item(1)->SetChecked(1);
    list.Item(2)->SetChecked(0);
    list.Item(3)->SetChecked(2);
    list.Item(4)->SetChecked(1);
    auto checks = [&] {
        QList<int> c;
        for (int i = 1; i <= list.ItemCount(); ++i)
            c << list.Item(i)->Checked();
        return c;
    };
    window->action("mnuEditSelectInverse")->trigger();
    EXPECT_EQ(checks(), (QList<int>{0, 1, 1, 0}));
    window->action("mnuEditSelectAll")->trigger();
    EXPECT_EQ(checks(), (QList<int>{1, 1, 1, 1}));
    window->action("mnuEditSelectNone")->trigger();
    EXPECT_EQ(checks(), (QList<int>{0, 0, 0, 0}));
}

// Nothing is selected after loading, so every command that acts on the selected cell, and the file
// and edit items, must do nothing at all.
TEST_F(CommandsTest, WithoutASelectedCellTheCellCommandsDoNothing) {
    ctlThumbNailList& list = loaded();
    ASSERT_EQ(list.SelectedItem(), nullptr);
    for (const char* name : {"mnuFileProperties", "mnuEditCopyImage", "mnuEditCopyThumbNail", "tbrMain:Print",
                             "tbrMain:Properties", "mnuFileOpen", "mnuEditCut", "mnuEditCopy", "mnuEditPaste"})
        window->action(name)->trigger();
    EXPECT_EQ(fakes.clipboard.copies, 0);
    EXPECT_TRUE(fakes.dialogs.messages.isEmpty());
    EXPECT_TRUE(openWindows<frmImageProperties>().isEmpty());
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
}

TEST_F(CommandsTest, ToolbarPlaceholdersShowTheirMessage) {
    open();
    // Each toolbar key shows "Add '<key>' button code." with no icon and kTitle as its title.
    for (const QString key : {"Up One Level", "Find", "Cut", "Copy", "Paste", "Delete", "Help"}) {
        fakes.dialogs.messages.clear();
        window->action("tbrMain:" + key)->trigger();
        ASSERT_EQ(fakes.dialogs.messages.size(), 1) << key.toStdString();
        EXPECT_EQ(fakes.dialogs.messages[0].text, "Add '" + key + "' button code.");
        EXPECT_EQ(fakes.dialogs.messages[0].icon, dialogs::MessageIcon::None);
        EXPECT_EQ(fakes.dialogs.messages[0].title, kTitle);
    }
}

TEST_F(CommandsTest, ClicksReachTheMiniPreviewAndThePreviewWindow) {
    ctlThumbNailList& list = loaded();
    click(list, 2);
    ASSERT_EQ(list.SelectedItem(), list.Item(2));
    // The mini preview shares the cell's picture object rather than holding its own copy, yet it
    // has no file path.
    EXPECT_EQ(window->tmbMiniPreview()->Picture().get(), list.Item(2)->Picture().get()) << "the same object";
    EXPECT_TRUE(window->tmbMiniPreview()->FilePath().isEmpty());

    // A double-click opens exactly one preview window on that cell.
    QTest::mouseDClick(list.viewport(), Qt::LeftButton, {}, list.itemRect(3).center());
    const QList<frmImagePreview*> previews = openWindows<frmImagePreview>();
    ASSERT_EQ(previews.size(), 1);

    // Another folder leaves the mini preview as it was.
    const PicturePtr shown = window->tmbMiniPreview()->Picture();
    PictureFolder other({"z.jpg"});
    // Loading another folder replaces the grid's cells but must not change the mini preview.
    list.LoadPicturesFromPath(other.path(), frmBrowser::kPattern);
    EXPECT_EQ(window->tmbMiniPreview()->Picture(), shown);
}

TEST_F(CommandsTest, ARightClickOnTheGridBackgroundPopsUpTheEditMenu) {
    ctlThumbNailList& list = loaded();
    // A point 20 pixels in from the viewport's bottom-right corner; with four cells it is expected
    // to lie on no cell, which indexAt reports as 0.
    const QPoint background(list.viewport()->width() - 20, list.viewport()->height() - 20);
    ASSERT_EQ(list.indexAt(background), 0);
    QTest::mouseClick(list.viewport(), Qt::RightButton, {}, background);
    ASSERT_SOON(window->mnuEdit()->isVisible());
    window->mnuEdit()->close();
    // The background gets the window's Edit menu, not the cell's context menu.
    EXPECT_FALSE(list.autoVerbMenu()->isVisible());
}

TEST_F(CommandsTest, SelectedCellCommandsAndShortcuts) {
    loader->setSize({200, 100});
    ctlThumbNailList& list = loaded();
    click(list, 1);
    ASSERT_EQ(list.SelectedItem(), list.Item(1));

    window->action("mnuEditCopyThumbNail")->trigger();
    ASSERT_EQ(fakes.clipboard.copies, 1);
    EXPECT_EQ(qvariant_cast<QImage>(fakes.clipboard.contents->imageData()).size(), QSize(97, 82));
    // Ctrl+C copies the picture itself.
    QTest::keyClick(window, Qt::Key_C, Qt::ControlModifier);
    ASSERT_EQ(fakes.clipboard.copies, 2);
    EXPECT_EQ(qvariant_cast<QImage>(fakes.clipboard.contents->imageData()).size(), QSize(200, 100));
    // Alt+Return opens properties, and Ctrl+A then checks every cell, Item(4) included.
    QTest::keyClick(window, Qt::Key_Return, Qt::AltModifier);
    EXPECT_EQ(openWindows<frmImageProperties>().size(), 1);
    QTest::keyClick(window, Qt::Key_A, Qt::ControlModifier);
    EXPECT_EQ(list.Item(4)->Checked(), 1);

    // Ctrl+P opens the modal print window on the selected cell's picture.
    bool sawPicture = false;
    QTimer::singleShot(0, [&] {
        ASSERT_SOON(qobject_cast<frmPrintImage*>(QApplication::activeModalWidget()) != nullptr);
        auto* print = qobject_cast<frmPrintImage*>(QApplication::activeModalWidget());
        // Read while the modal print window is still open, to show that the commands track it;
        // after it closes the flag must be false again.
        sawPicture = window->commands().printWindowOpen();
        print->close();
    });
    QTest::keyClick(window, Qt::Key_P, Qt::ControlModifier);
    EXPECT_TRUE(sawPicture);
    EXPECT_FALSE(window->commands().printWindowOpen());
}

TEST_F(CommandsTest, SettingsIsModalAndAboutIsNot) {
    open();
    bool modal = false;
    // Settings runs modally, so the timer callback is what closes it and lets the trigger return.
    QTimer::singleShot(0, [&] {
        ASSERT_SOON(qobject_cast<frmSetting*>(QApplication::activeModalWidget()) != nullptr);
        modal = true;
        QApplication::activeModalWidget()->close();
    });
    window->action("mnuToolsSettings")->trigger();
    EXPECT_TRUE(modal);

    // Triggering About twice must still leave one window, and it is not modal.
    window->action("mnua")->trigger();
    window->action("mnua")->trigger();
    EXPECT_EQ(openWindows<frmAbout>().size(), 1) << "a second About brings the first to the front";
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
}

} // namespace
