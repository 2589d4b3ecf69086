// SPDX-License-Identifier: GPL-2.0-or-later
#include "common/ErrorReport.h"
#include "framella/shell/frmBrowser.h"
#include "framella/shell/frmSetting.h"
#include "framella/shell/modINI.h"
#include "framella/shell/modSetting.h"
#include "framella/thumbnails/ctlThumbNailList.h"
#include "framella/widgets/ctlFileBrowser.h"
#include "framella/widgets/ctlStyledButton.h"
#include "framella/widgets/ctlWindowFrame.h"
#include "tests/shell/BrowserFakes.h"
#include "tests/support/FakeDialogService.h"
#include "tests/support/FakePictureLoader.h"
#include "tests/support/MemoryProfile.h"
#include "tests/support/TestSupport.h"

#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// Folder, base name and an empty third part. kIni is the file the tests expect modINI to write
// from them.
const modINI::Location kLocation{"/opt/framella", "framella", ""};
const QString kIni = "/opt/framella/framella.INI";

// Answers yes to every askContinue so that no prompt blocks a test.
class SilentReporter final : public ErrorReporter {
public:
    bool askContinue(const QString&, const QString&) override { return true; }
};

class SettingsDialogTest : public testing::Test {
protected:
    MemoryProfile store;
    // The callback answers true for any path it is given.
    modINI ini{store, kLocation, [](const QString&) { return true; }};
    modSetting settings{ini};
    dialogs::FakeDialogService dialogs;
    SilentReporter reporter;
    // A QPointer turns null when the dialog is destroyed, so the waits below test isNull(), and
    // TearDown's delete is a no-op once a test has deleted it.
    QPointer<frmSetting> dialog;

    void TearDown() override { delete dialog; }

    // Each call makes a new dialog and overwrites the pointer without deleting the old one, so
    // tests that open twice delete the first. Waiting for exposure lets the later key and mouse
    // events reach the widgets.
    frmSetting& open() {
        dialog = new frmSetting(settings, dialogs, reporter);
        dialog->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(dialog));
        return *dialog;
    }

    /// Types `text` into a field as a user does, after selecting what it holds.
    static void type(ctlFileBrowser* field, const QString& text) {
        QLineEdit* box = field->fileBox();
        box->setFocus();
        // Selecting everything and pressing Delete clears the old text through key events. An
        // empty `text` then leaves the field empty.
        box->selectAll();
        QTest::keyClick(box, Qt::Key_Delete);
        QTest::keyClicks(box, text);
    }

    static void press(ctlStyledButton* button) {
        // A click is a press and release over the button with the pointer on it.
        QCursor::setPos(button->mapToGlobal(QPoint(10, 10)));
        QTest::mouseClick(button, Qt::LeftButton, {}, QPoint(10, 10));
    }

    // Viewer, editor, printer: the same order as a SettingRecord.
    QStringList fieldTexts() const {
        return {dialog->txtExternalApplicationViewer()->File(), dialog->txtExternalApplicationEditor()->File(),
                dialog->txtExternalApplicationPrinter()->File()};
    }
};

} // namespace

TEST_F(SettingsDialogTest, FirstStartShowsThreeEmptyFieldsInTheDesignedLayout) {
    frmSetting& d = open();
    EXPECT_EQ(fieldTexts(), QStringList({"", "", ""}));
    EXPECT_EQ(d.windowTitle(), "Settings");
    EXPECT_EQ(d.wfm()->caption(), "Settings");
    EXPECT_FALSE(d.wfm()->AllowMaximize());
    EXPECT_FALSE(d.wfm()->AllowMinimize());
    EXPECT_EQ(d.windowModality(), Qt::ApplicationModal);
    // Fixed client size of the dialog; the field and button rectangles below are relative to it.
    EXPECT_EQ(d.size(), QSize(449, 167));
    struct Field {
        ctlFileBrowser* field;
        const char* caption;
        QRect geometry;
    } fields[] = {
        {d.txtExternalApplicationViewer(), " External viewer", QRect(16, 32, 417, 21)},
        {d.txtExternalApplicationEditor(), " External editor  ", QRect(16, 56, 417, 21)},
        {d.txtExternalApplicationPrinter(), " External printer ", QRect(16, 80, 417, 21)},
    };
    for (const auto& f : fields) {
        EXPECT_EQ(f.field->Caption(), f.caption);
        EXPECT_EQ(f.field->geometry(), f.geometry) << f.caption;
        EXPECT_EQ(f.field->ButtonCaption(), "...");
        EXPECT_EQ(f.field->Filter(), "Application|*.EXE");
        EXPECT_EQ(f.field->BackColor(), COLORREF(0xFFC0C0));
    }
    EXPECT_EQ(d.lblExternalApplicationTip()->text(), "*Use %FILENAME% to replace the command line with the filename.");
    EXPECT_EQ(d.lblExternalApplicationTip()->pos(), QPoint(16, 104));
    EXPECT_EQ(d.cmdOk()->Caption(), "Okay");
    EXPECT_EQ(d.cmdCancel()->Caption(), "Cancel");
    EXPECT_EQ(d.cmdOk()->geometry(), QRect(232, 128, 97, 25));
    EXPECT_EQ(d.cmdCancel()->geometry(), QRect(336, 128, 97, 25));

    // Sample command lines fill two fields so the screenshot shows filled text. The image is saved
    // only when FRAMELLA_SCREENSHOTS names a folder.
    d.txtExternalApplicationViewer()->SetFile("\"/opt/My Viewer/view\" \"%FILENAME%\"");
    d.txtExternalApplicationEditor()->SetFile("gimp %FILENAME%");
    const QImage shot = d.grab().toImage();
    if (const QByteArray out = qgetenv("FRAMELLA_SCREENSHOTS"); !out.isEmpty())
        shot.save(QString::fromLocal8Bit(out) + "/frmSetting.png");
    // Neither setting field texts nor grabbing the window may write the INI file.
    EXPECT_FALSE(store.exists(kIni)) << "opening stores nothing";
}

TEST_F(SettingsDialogTest, OkayStoresExactlyWhatWasTyped) {
    // Seeds what the dialog shows without writing the store, which the first test proves stays
    // empty on open.
    settings.SetCurrentSetting({"old viewer", "old editor", "old printer"});
    SettingRecord handed;
    settings.SetStoredListener([&](const SettingRecord& r) { handed = r; });
    frmSetting& d = open();
    EXPECT_EQ(fieldTexts(), QStringList({"old viewer", "old editor", "old printer"}));

    // Quotes, trailing blanks and an empty printer check that Okay stores the texts untrimmed.
    const SettingRecord typed{"\"/opt/My Viewer/view\" \"%FILENAME%\"", "gimp %FILENAME%  ", ""};
    type(d.txtExternalApplicationViewer(), typed.ExternalViewer);
    type(d.txtExternalApplicationEditor(), typed.ExternalEditor);
    type(d.txtExternalApplicationPrinter(), typed.ExternalPrinter);
    press(d.cmdOk());

    // Accepts either deletion or hiding as closed, waiting up to 5000 ms.
    EXPECT_TRUE(QTest::qWaitFor([&] { return dialog.isNull() || !dialog->isVisible(); }, 5000)) << "Okay closes";
    EXPECT_EQ(settings.CurrentSetting(), typed);
    EXPECT_EQ(handed, typed) << "the thumbnail list got the new command lines";
    // On disk the value gains an outer pair of quotes and the line ends in "\r\n", so the inner
    // quotes and blanks survive a read back.
    EXPECT_TRUE(
        store.content(kIni).contains("External application- Viewer=\"\"/opt/My Viewer/view\" \"%FILENAME%\"\"\r\n"))
        << store.content(kIni).constData();
    // A new modINI over the same store acts as a restart, reading the file instead of the
    // in-memory setting.
    modINI fresh(store, kLocation, [](const QString&) { return true; });
    EXPECT_EQ(modSetting(fresh).LoadSetting(), typed) << "a restart reads the same texts back";
}

TEST_F(SettingsDialogTest, OkayThatCannotStoreSaysWhyAndKeepsWhatWasTyped) {
    const SettingRecord before{"old viewer", "", ""};
    settings.SetCurrentSetting(before);
    int handed = 0;
    settings.SetStoredListener([&](const SettingRecord&) { ++handed; });
    // Every write to the store fails from now on with this reason, which must appear in the
    // message.
    store.setFailure("Permission denied");
    frmSetting& d = open();
    type(d.txtExternalApplicationViewer(), "  new viewer %FILENAME%");
    type(d.txtExternalApplicationPrinter(), "lpr");
    press(d.cmdOk());

    ASSERT_EQ(dialogs.messages.size(), 1);
    // The message names kIni and the store's reason, and only one message is shown for one Okay.
    EXPECT_EQ(dialogs.messages[0].text,
              "The settings could not be saved.\n\n" + kIni + " could not be written: Permission denied.");
    EXPECT_EQ(dialogs.messages[0].icon, dialogs::MessageIcon::Exclamation);
    EXPECT_EQ(dialogs.messages[0].title, "Zarvo Framella 11 Professional");
    ASSERT_TRUE(dialog);
    EXPECT_TRUE(dialog->isVisible()) << "the dialog stays open";
    EXPECT_EQ(fieldTexts(), QStringList({"  new viewer %FILENAME%", "", "lpr"})) << "what was typed is still there";
    // A failed save changes neither the current setting nor the listener count, and leaves no
    // file.
    EXPECT_EQ(settings.CurrentSetting(), before);
    EXPECT_EQ(handed, 0);
    EXPECT_FALSE(store.exists(kIni));

    // Once the file can be written again, a second Okay stores it all.
    store.setFailure({});
    // The dialog is still open after the failure, so the same `d` is pressed again.
    press(d.cmdOk());
    EXPECT_SOON(dialog.isNull() || !dialog->isVisible());
    const SettingRecord typed{"  new viewer %FILENAME%", "", "lpr"};
    EXPECT_EQ(settings.CurrentSetting(), typed);
    EXPECT_EQ(handed, 1);
    modINI fresh(store, kLocation, [](const QString&) { return true; });
    EXPECT_EQ(modSetting(fresh).LoadSetting(), typed) << "leading blanks survive a restart";
}

TEST_F(SettingsDialogTest, ReturnPressesOkayFromAFieldAndTheFocusedButtonElsewhere) {
    // Return in any field confirms, as Okay does; Okay is drawn as the default button.
    for (int field = 0; field < 3; ++field) {
        // Reset before each round so that only the field typed into differs from empty.
        settings.SetCurrentSetting({});
        frmSetting& d = open();
        EXPECT_TRUE(d.cmdOk()->Default());
        ctlFileBrowser* fields[] = {d.txtExternalApplicationViewer(), d.txtExternalApplicationEditor(),
                                    d.txtExternalApplicationPrinter()};
        type(fields[field], QStringLiteral("typed %FILENAME%"));
        QTest::keyClick(fields[field]->fileBox(), Qt::Key_Return);
        EXPECT_TRUE(QTest::qWaitFor([&] { return dialog.isNull() || !dialog->isVisible(); }, 5000)) << field;
        // Accepting hides the dialog instead of deleting it, so result() can still be read.
        ASSERT_TRUE(dialog);
        EXPECT_EQ(dialog->result(), QDialog::Accepted) << field;
        QStringList expected{"", "", ""};
        expected[field] = QStringLiteral("typed %FILENAME%");
        const SettingRecord& now = settings.CurrentSetting();
        EXPECT_EQ((QStringList{now.ExternalViewer, now.ExternalEditor, now.ExternalPrinter}), expected) << field;
        // Deleted before the next open() replaces the pointer.
        delete dialog;
    }

    // With the focus on Cancel, Return cancels; on a browse button, it browses.
    settings.SetCurrentSetting({"kept", "", ""});
    frmSetting& d = open();
    type(d.txtExternalApplicationViewer(), QStringLiteral("not kept"));
    d.cmdCancel()->setFocus();
    QTest::keyClick(d.cmdCancel(), Qt::Key_Return);
    EXPECT_TRUE(QTest::qWaitFor([&] { return dialog.isNull() || !dialog->isVisible(); }, 5000));
    ASSERT_TRUE(dialog);
    EXPECT_EQ(dialog->result(), QDialog::Rejected);
    EXPECT_EQ(settings.CurrentSetting().ExternalViewer, QStringLiteral("kept"));
    delete dialog;

    frmSetting& again = open();
    // The fake file dialog will answer with a cancel, so browsing returns without changing the
    // field.
    dialogs.cancelFile();
    auto* browse = again.txtExternalApplicationEditor()->findChild<ctlStyledButton*>(QStringLiteral("cmdBrowse"));
    ASSERT_NE(browse, nullptr);
    browse->setFocus();
    // Keypad Enter on a focused browse button must open the file dialog, not confirm the settings.
    QTest::keyClick(browse, Qt::Key_Enter, Qt::KeypadModifier);
    EXPECT_EQ(dialogs.fileRequests.size(), 1) << "the browse dialog opened";
    EXPECT_TRUE(again.isVisible()) << "and the settings stay open";
}

TEST_F(SettingsDialogTest, CancelEscapeAndCloseStoreNothing) {
    const SettingRecord before{"viewer %FILENAME%", "", ""};
    settings.SetCurrentSetting(before);
    int handed = 0;
    settings.SetStoredListener([&](const SettingRecord&) { ++handed; });
    // Each way of leaving runs on a fresh dialog after the viewer field has been typed into.
    const std::pair<const char*, std::function<void(frmSetting&)>> ways[] = {
        {"Cancel", [](frmSetting& d) { press(d.cmdCancel()); }},
        {"Escape", [](frmSetting& d) { QTest::keyClick(d.txtExternalApplicationViewer()->fileBox(), Qt::Key_Escape); }},
        {"close box", [](frmSetting& d) { d.close(); }},
    };
    for (const auto& [name, leave] : ways) {
        frmSetting& d = open();
        type(d.txtExternalApplicationViewer(), "something else");
        leave(d);
        EXPECT_TRUE(QTest::qWaitFor([&] { return dialog.isNull() || !dialog->isVisible(); }, 5000)) << name;
        EXPECT_FALSE(store.exists(kIni)) << name;
        EXPECT_EQ(settings.CurrentSetting(), before) << name;
        EXPECT_EQ(handed, 0) << name;
        delete dialog;
        // Reopening after each exit checks that the typed text was dropped, not kept in the
        // setting.
        open();
        EXPECT_EQ(dialog->txtExternalApplicationViewer()->File(), before.ExternalViewer)
            << name << ": opening again shows the old text";
        delete dialog;
    }
}

// Stored command lines are passed to the window, but only folders loaded later build cells from
// them.
TEST_F(SettingsDialogTest, NewCommandLinesReachTheNextFolderLoadOnly) {
    const PictureFolder first({"a.jpg", "b.jpg"});
    const PictureFolder second({"c.jpg"});
    auto loader = std::make_shared<FakePictureLoader>();
    BrowserFakes fakes;
    settings.SetCurrentSetting({"old-viewer %FILENAME%", "old-editor", "old-printer"});
    QPointer<frmBrowser> window =
        new frmBrowser(ini, settings.CurrentSetting(), loader, reporter, fakes.services(settings));

    // After a successful Okay, the listener hands the new record to the window.
    settings.SetStoredListener([&](const SettingRecord& r) { window->ApplySetting(r); });
    window->show();
    ctlThumbNailList* list = window->thumbNailList();
    list->LoadPicturesFromPath(first.path(), frmBrowser::kPattern);
    ASSERT_EQ(list->ItemCount(), 2);

    frmSetting& d = open();
    type(d.txtExternalApplicationViewer(), "new-viewer \"%FILENAME%\"");
    type(d.txtExternalApplicationEditor(), "new-editor");
    press(d.cmdOk());
    ASSERT_TRUE(QTest::qWaitFor([&] { return dialog.isNull() || !dialog->isVisible(); }, 5000));

    for (int i = 1; i <= 2; ++i) {
        // Items are numbered from 1. The two cells built before Okay keep the old command lines.
        EXPECT_EQ(list->Item(i)->ExternalViewer(), "old-viewer %FILENAME%") << "cells on display keep theirs";
        EXPECT_EQ(list->Item(i)->ExternalEditor(), "old-editor");
    }
    list->LoadPicturesFromPath(second.path(), frmBrowser::kPattern);
    ASSERT_EQ(list->ItemCount(), 1);
    EXPECT_EQ(list->Item(1)->ExternalViewer(), "new-viewer \"%FILENAME%\"");
    EXPECT_EQ(list->Item(1)->ExternalEditor(), "new-editor");
    // The printer field was not typed into, so Okay stored its shown "old-printer", and new cells
    // get that.
    EXPECT_EQ(list->Item(1)->ExternalPrinter(), "old-printer");
    delete window;
}
