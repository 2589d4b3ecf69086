// SPDX-License-Identifier: GPL-2.0-or-later
#include "common/AppError.h"
#include "common/ErrorReport.h"
#include "framella/shell/frmAbout.h"
#include "framella/shell/frmBrowser.h"
#include "framella/shell/modINI.h"
#include "platform/process/ProcessLauncher.h"
#include "platform/registry/RegistryStore.h"
#include "tests/shell/BrowserFakes.h"
#include "tests/support/FakeDialogService.h"
#include "tests/support/FakePictureLoader.h"
#include "tests/support/FakeServices.h"
#include "tests/support/MemoryProfile.h"

#include <QAccessible>
#include <QFile>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

using dialogs::FakeDialogService;
using dialogs::MessageIcon;
using registry::RegistryValue;
using registry::Root;
namespace types = registry::types;

namespace {

// The key whose MSINFO value names a folder. StartSysInfo falls back to it when the system-info
// key's PATH gives no program, and then starts the program file in that folder.
const QString kFolderKey = "SOFTWARE\\Microsoft\\Shared Tools Location";

/// A script that creates "<name>.ran" beside itself when it runs.
QString makeMarkerProgram(const QString& folder, const QString& name) {
    // The script touches "$0.ran", its own path plus ".ran", so each marker sits beside its
    // script. Setting the owner execute bit is what lets a real launcher run it.
    QFile f(folder + "/" + name);
    f.open(QIODevice::WriteOnly);
    f.write("#!/bin/sh\ntouch \"$0.ran\"\n");
    f.close();
    f.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    // The full path is returned, which the tests compare with the started command and pass to
    // ranWithin10s.
    return f.fileName();
}

// The program starts asynchronously, so this keeps the event loop running and polls for the marker
// for up to 10000 ms instead of checking right after StartSysInfo.
bool ranWithin10s(const QString& program) {
    return QTest::qWaitFor([&] { return QFile::exists(program + ".ran"); }, 10000);
}

// Each call overwrites the same registry.reg in dir, so the damaged-file loop reuses one file. The
// REGEDIT4 header and blank line use CRLF like the bodies the tests pass in.
QString writeReg(const QTemporaryDir& dir, const QByteArray& body) {
    QFile f(dir.filePath("registry.reg"));
    f.open(QIODevice::WriteOnly);
    f.write("REGEDIT4\r\n\r\n" + body);
    // The file is closed and flushed when f goes out of scope at return, before the caller's
    // FileRegistry reads it.
    return f.fileName();
}

// Every test gets a fresh in-memory registry, a fake launcher that records started command lines
// and a fake dialog service that records messages.
class AboutTest : public testing::Test {
protected:
    MemoryRegistry registry;
    FakeProcessLauncher launcher;
    FakeDialogService dialogs;

    // Messages accumulate across calls, so tests clear dialogs.messages between scenarios to keep
    // this check at exactly one message.
    void expectUnavailable() {
        ASSERT_EQ(dialogs.messages.size(), 1);
        EXPECT_EQ(dialogs.messages.front().text, "System Information Is Unavailable At This Time");
        EXPECT_EQ(dialogs.messages.front().icon, MessageIcon::None);
        EXPECT_EQ(dialogs.messages.front().title, "Zarvo Framella 11 Professional");
    }
};

} // namespace

// Text values lose a trailing NUL, and value names match without regard to case ("withnul").
// 32-bit numbers are read little-endian and signed, so bytes 05 01 00 00 give 0x105 = 261 and fe
// ff ff ff give -2.
TEST(GetKeyValue, TypesNulAndBuffer) {
    MemoryRegistry reg;
    const QString key = "SOFTWARE\\Test";
    reg.setValue(Root::LocalMachine, key, "WithNul", {types::kText, QByteArray("/usr/bin/x\0", 11)});
    reg.setValue(Root::LocalMachine, key, "NoNul", {types::kText, "/usr/bin/x"});
    reg.setValue(Root::LocalMachine, key, "Empty", {types::kText, QByteArray(1, '\0')});
    reg.setValue(Root::LocalMachine, key, "Number", {types::kNumber32, QByteArray("\x05\x01\x00\x00", 4)});
    reg.setValue(Root::LocalMachine, key, "Negative", {types::kNumber32, QByteArray("\xfe\xff\xff\xff", 4)});
    // A binary value is reported as found but leaves the caller's text untouched, as the "caller's
    // text" row expects.
    reg.setValue(Root::LocalMachine, key, "Binary", {types::kBinary, "\x01\x02"});
    // 1023 characters plus NUL is the largest text accepted; 1024 plus NUL fails.
    reg.setValue(Root::LocalMachine, key, "Fits", {types::kText, QByteArray(1023, 'a') + '\0'});
    reg.setValue(Root::LocalMachine, key, "TooLong", {types::kText, QByteArray(1024, 'a') + '\0'});
    struct Case {
        QString key;
        QString name;
        bool ok;
        QString value;
    } cases[] = {
        {key, "WithNul", true, "/usr/bin/x"},
        {key, "NoNul", true, "/usr/bin/x"},
        {key, "withnul", true, "/usr/bin/x"},
        {key, "Empty", true, ""},
        {key, "Number", true, "261"},
        {key, "Negative", true, "-2"},
        {key, "Binary", true, "caller's text"},
        {key, "Fits", true, QString(1023, 'a')},
        {key, "TooLong", false, ""},
        {key, "Missing", false, ""},
        {"SOFTWARE\\Nothing", "WithNul", false, ""},
    };
    // Each case starts from "caller's text". A found binary value keeps it, and every failed
    // lookup replaces it with an empty string.
    for (const auto& c : cases) {
        QString value = "caller's text";
        EXPECT_EQ(frmAbout::GetKeyValue(reg, Root::LocalMachine, c.key, c.name, value), c.ok) << c.name.toStdString();
        EXPECT_EQ(value, c.value) << c.name.toStdString();
    }
    QString value = "x";
    // Roots are separate: a value stored under LocalMachine is not found under CurrentUser.
    EXPECT_FALSE(frmAbout::GetKeyValue(reg, Root::CurrentUser, key, "WithNul", value)) << "another root";
}

// The PATH value under the system-info key wins, and the program starts with no arguments.
// registry.lookUps records each "key|name" consulted, showing that the folder key is never read
// once PATH is found.
TEST_F(AboutTest, FirstLookUpStartsItsProgramAndStops) {
    registry.setText(Root::LocalMachine, registry::kSystemInfoKey, "PATH", "/usr/bin/hardinfo");
    registry.setText(Root::LocalMachine, kFolderKey, "MSINFO", "/opt/other");
    frmAbout about(registry, launcher, dialogs);
    about.StartSysInfo();
    ASSERT_EQ(launcher.started.size(), 1);
    EXPECT_EQ(launcher.started.front(), (process::CommandLine{"/usr/bin/hardinfo", {}}));
    EXPECT_EQ(registry.lookUps, QStringList{registry::kSystemInfoKey + "|PATH"}) << "the second key is not consulted";
    EXPECT_TRUE(dialogs.messages.isEmpty());
}

// The program file is matched by exact case, so a lower-case file name in the folder does not
// count.
TEST_F(AboutTest, FolderLookUpNeedsTheProgramFileInIt) {
    QTemporaryDir withFile, withoutFile;
    makeMarkerProgram(withFile.path(), "MSINFO32.EXE");
    makeMarkerProgram(withoutFile.path(), "msinfo32.exe");
    frmAbout about(registry, launcher, dialogs);

    // No PATH value is set in this test, so the lookup falls through to the folder key.
    registry.setText(Root::LocalMachine, kFolderKey, "MSINFO", withFile.path());
    about.StartSysInfo();
    ASSERT_EQ(launcher.started.size(), 1);
    EXPECT_EQ(launcher.started.front().program, withFile.path() + "/MSINFO32.EXE");
    EXPECT_TRUE(dialogs.messages.isEmpty());

    registry.setText(Root::LocalMachine, kFolderKey, "MSINFO", withoutFile.path());
    // The same window is reused for the second attempt. The launcher count stays at one, and the
    // failed lookup shows the unavailable message.
    about.StartSysInfo();
    EXPECT_EQ(launcher.started.size(), 1) << "a file named in other letters is not the program";
    expectUnavailable();
}

// Two failures show the same message. With an empty registry no start is attempted at all. When
// PATH names a program but the launcher is set to fail, the start is attempted and still ends in
// the message.
TEST_F(AboutTest, NothingFoundOrNotStartableShowsTheMessage) {
    {
        frmAbout about(registry, launcher, dialogs);
        about.StartSysInfo();
        EXPECT_TRUE(launcher.started.isEmpty());
        expectUnavailable();
    }
    // Cleared so expectUnavailable counts only the second scenario's message.
    dialogs.messages.clear();
    registry.setText(Root::LocalMachine, registry::kSystemInfoKey, "PATH", "/no/such/program");
    launcher.failure = AppError(53, "Cannot start \"/no/such/program\": the file does not exist.");
    frmAbout about(registry, launcher, dialogs);
    about.StartSysInfo();
    expectUnavailable();
}

// Uses the real launcher and a registry parsed from a .reg file. The PATH program has a space in
// its name inside the quoted string, and the folder lookup runs the program file found in that
// folder.
TEST_F(AboutTest, RealProgramsStartFromTheRegistryFile) {
    QTemporaryDir dir;
    process::QtProcessLauncher real;
    const QString program = makeMarkerProgram(dir.path(), "sysinfo tool");
    {
        const QString file =
            writeReg(dir, "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Microsoft\\Shared Tools\\MSINFO]\r\n\"PATH\"=\"" +
                              program.toUtf8() + "\"\r\n");
        registry::FileRegistry store({file}, {});
        frmAbout about(store, real, dialogs);
        about.StartSysInfo();
        EXPECT_TRUE(ranWithin10s(program)) << "the program named by PATH ran";
    }
    QTemporaryDir folder;
    const QString msinfo = makeMarkerProgram(folder.path(), "MSINFO32.EXE");
    {
        const QString file = writeReg(dir, "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Microsoft\\Shared Tools Location]\r\n"
                                           "\"MSINFO\"=\"" +
                                               folder.path().toUtf8() + "\"\r\n");
        registry::FileRegistry store({file}, {});
        frmAbout about(store, real, dialogs);
        about.StartSysInfo();
        EXPECT_TRUE(ranWithin10s(msinfo)) << "MSINFO32.EXE of the folder ran";
    }
    EXPECT_TRUE(dialogs.messages.isEmpty());

    // A damaged file: an unterminated string, then binary noise.
    for (const QByteArray& body :
         {QByteArray("[HKEY_LOCAL_MACHINE\\SOFTWARE\\Microsoft\\Shared Tools\\MSINFO]\r\n\"PATH\"=\"" +
                     program.toUtf8() + "\r\n"),
          QByteArray("\x00\x13\xff\xfe garbage \x00\x01", 15)}) {
        // Both the messages and the marker are reset on each pass, so the final check can catch a
        // start from either damaged body.
        dialogs.messages.clear();
        QFile::remove(program + ".ran");
        // An unterminated string and a body of binary noise must both end in the message with
        // nothing started.
        registry::FileRegistry store({writeReg(dir, body)}, {});
        frmAbout about(store, real, dialogs);
        about.StartSysInfo();
        expectUnavailable();
    }
    EXPECT_FALSE(QFile::exists(program + ".ran"));
}

// The registry file does not exist in either case, and only the FileRegistry's second argument
// changes. With bin, the hardinfo script found there starts. With an empty folder nothing is found
// and the message shows.
TEST_F(AboutTest, WithoutFilesTheMachinesOwnProgramStarts) {
    QTemporaryDir bin, empty;
    const QString hardinfo = makeMarkerProgram(bin.path(), "hardinfo");
    process::QtProcessLauncher real;
    {
        registry::FileRegistry store({empty.filePath("registry.reg")}, bin.path());
        frmAbout about(store, real, dialogs);
        about.StartSysInfo();
        EXPECT_TRUE(ranWithin10s(hardinfo));
        EXPECT_TRUE(dialogs.messages.isEmpty());
    }
    registry::FileRegistry none({empty.filePath("registry.reg")}, empty.path());
    frmAbout about(none, real, dialogs);
    about.StartSysInfo();
    expectUnavailable();
}

// The checks cover the window's fixed size, its modelessness, the default OK button and the System
// Info button's geometry. Two pixel samples tell the plain background below the line from the
// banner at the top right.
TEST_F(AboutTest, WindowLooksAndBehavesAsDesigned) {
    QPointer<frmAbout> about = frmAbout::ShowAbout(registry, launcher, dialogs, nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(about));
    EXPECT_EQ(about->windowTitle(), "About Zarvo Framella 11 Professional");
    EXPECT_EQ(about->size(), QSize(387, 252));
    EXPECT_FALSE(about->isModal());
    EXPECT_EQ(about->Label1()->text(), "Version 11");
    EXPECT_TRUE(about->Label2()->text().contains("GNU General Public License"));
    EXPECT_EQ(about->cmdOK()->text(), "OK");
    EXPECT_TRUE(about->cmdOK()->isDefault());
    EXPECT_EQ(about->cmdSysInfo()->text(), "&System Info...");
    EXPECT_EQ(about->cmdSysInfo()->geometry(), QRect(256, 216, 83, 23));

    const QImage shot = about->grab().toImage();
    EXPECT_EQ(shot.pixelColor(200, 240), QColor(0xE0, 0xE0, 0xE0)) << "background below the line";
    EXPECT_NE(shot.pixelColor(380, 20), QColor(0xE0, 0xE0, 0xE0)) << "the banner fills the top";
    // The screenshot is saved only when FRAMELLA_SCREENSHOTS names a folder.
    if (const QByteArray out = qgetenv("FRAMELLA_SCREENSHOTS"); !out.isEmpty())
        shot.save(QString::fromLocal8Bit(out) + "/frmAbout.png");

    QWidget* banner = about->findChild<QWidget*>("Image1");
    ASSERT_TRUE(banner);
    QAccessibleInterface* a11y = QAccessible::queryAccessibleInterface(banner);
    ASSERT_TRUE(a11y);
    EXPECT_EQ(a11y->role(), QAccessible::Graphic);
    EXPECT_EQ(a11y->text(QAccessible::Name), "Zarvo Framella 11 Professional");

    // While a window is open, ShowAbout returns that same window instead of creating a second.
    EXPECT_EQ(frmAbout::ShowAbout(registry, launcher, dialogs, nullptr), about.data()) << "only one at a time";

    // The QPointer clears only once the widget is actually deleted, and qWaitFor keeps the event
    // loop running until that happens.
    QTest::keyClick(about, Qt::Key_Escape);
    EXPECT_TRUE(QTest::qWaitFor([&] { return about.isNull(); }, 5000)) << "Escape closes and deletes it";

    // Once the first window is gone, ShowAbout creates a new one.
    about = frmAbout::ShowAbout(registry, launcher, dialogs, nullptr);
    QTest::mouseClick(about->cmdOK(), Qt::LeftButton);
    EXPECT_TRUE(QTest::qWaitFor([&] { return about.isNull(); }, 5000)) << "OK closes it";
}

// A full main window is built from in-memory settings and fakes so it can serve as the About
// window's parent.
TEST_F(AboutTest, ClosesWithTheMainWindow) {
    MemoryProfile store;
    modINI ini(store, {"/opt/framella", "framella", ""}, [](const QString&) { return true; });
    auto loader = std::make_shared<FakePictureLoader>();
    MessageBoxErrorReporter reporter;
    modSetting settings(ini);
    BrowserFakes fakes;
    QPointer<frmBrowser> window = new frmBrowser(ini, {}, loader, reporter, fakes.services(settings));

    window->show();
    QPointer<frmAbout> about = frmAbout::ShowAbout(registry, launcher, dialogs, window);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(about));
    window->close();
    // Closing the main window must delete both windows; both guarded pointers have to become null
    // within 5000 ms.
    EXPECT_TRUE(QTest::qWaitFor([&] { return about.isNull() && window.isNull(); }, 5000));
}
