// SPDX-License-Identifier: GPL-2.0-or-later
#include "common/AppError.h"
#include "framella/shell/modINI.h"
#include "framella/shell/modSetting.h"
#include "platform/profile/ProfileStore.h"
#include "tests/support/MemoryProfile.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace {

// Tests modINI and modSetting against an in-memory profile, and against IniFileProfile where a
// real folder matters. They cover where the INI file lives, what a first start reads, the exact
// lines a stored record writes, and how strings, integers and singles read back. They also cover
// what a failed or redirected write leaves behind. modSetting reaches the file only through
// modINI, so its tests check the INI text or read it back through modINI. Most tests use
// kLocation, whose program folder and name give the file name kIni.
const modINI::Location kLocation{"/opt/framella", "framella", "/home/u/.config/framella"};
const QString kIni = "/opt/framella/framella.INI";

modINI makeIni(MemoryProfile& store) {
    // The predicate answers true for every folder, so writes stay in the program folder. Test
    // UnwritableProgramFolder shows what happens when it answers false.
    return modINI(store, kLocation, [](const QString&) { return true; });
}

} // namespace

TEST(SettingsStore, FileNameIsBesideTheProgramWithOneSeparator) {
    MemoryProfile store;
    // An empty argument gives the program folder, a separator, the name and ".INI".
    EXPECT_EQ(makeIni(store).GetINIFileName(""), kIni);
    // A non-empty file name is returned as it stands.
    EXPECT_EQ(makeIni(store).GetINIFileName("/x/other.ini"), "/x/other.ini");
    // A root program folder must give "/framella.INI", not "//framella.INI".
    modINI atRoot(store, {"/", "framella", ""}, [](const QString&) { return true; });
    EXPECT_EQ(atRoot.GetINIFileName(""), "/framella.INI");
}

TEST(SettingsStore, FirstStartReadsDefaults) {
    MemoryProfile store;
    modINI ini = makeIni(store);
    modSetting settings(ini);
    // With nothing stored, every field comes back as in a default-constructed record.
    EXPECT_EQ(settings.LoadSetting(), SettingRecord{});
    // A key that is not there yields the caller's default, here 192.
    EXPECT_EQ(ini.GetINIInteger("frmBrowser\\ sptExplorerBrowser", "Left", 192, ""), 192);
    EXPECT_FALSE(store.exists(kIni)) << "reading creates no file";
}

TEST(SettingsStore, StoreWritesTheExactKeysAndTellsTheListener) {
    MemoryProfile store;
    modINI ini = makeIni(store);
    modSetting settings(ini);
    SettingRecord seen;
    settings.SetStoredListener([&](const SettingRecord& r) { seen = r; });
    // The printer line is empty, so the file must still hold a bare "key=" line for it.
    const SettingRecord record{"eog \"%FILENAME%\"", "gimp %FILENAME%", ""};
    settings.StoreSetting(record);
    EXPECT_EQ(settings.CurrentSetting(), record);
    EXPECT_EQ(seen, record);
    const QByteArray content = store.content(kIni);
    // Lines end in CR LF, and the three keys follow in viewer, editor, printer order under one
    // [Setting] header.
    EXPECT_TRUE(content.contains("[Setting]\r\nExternal application- Viewer=eog \"%FILENAME%\"\r\n"
                                 "External application- Editor=gimp %FILENAME%\r\n"
                                 "External application- Printer=\r\n"))
        << content.constData();
    EXPECT_EQ(settings.LoadSetting(), record);
}

TEST(SettingsStore, CommandLinesSurviveARestartExactly) {
    const QString lines[] = {
        "\"/opt/My Viewer/view\" \"%FILENAME%\"",
        "'/usr/bin/gimp' '%FILENAME%'",
        "\"/opt/My Viewer/view\" %FILENAME%",
        "/usr/bin/lpr \"%FILENAME%\"",
        "%FILENAME%",
    };
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    for (const QString& line : lines) {
        // A real file on disk, so quotes and blanks go through an actual write and read.
        IniFileProfile store;
        const modINI::Location location{dir.path(), "framella", ""};
        {
            // This scope ends before the read, so the value comes back through a new modINI and
            // not from the object that wrote it.
            modINI ini(store, location);
            modSetting settings(ini);
            // Each field gets a different text, so a swap between fields would show.
            settings.StoreSetting({line, "editor " + line, line + " printer"});
        }
        modINI fresh(store, location);
        EXPECT_EQ(modSetting(fresh).LoadSetting(), (SettingRecord{line, "editor " + line, line + " printer"}))
            << line.toStdString();
    }
}

TEST(SettingsStore, LongCommandLinesReadBackWhole) {
    MemoryProfile store;
    modINI ini = makeIni(store);
    // The line is 16 + 7 × 50 + 12 = 378 characters, well over the 254 checked next, so a read cut
    // short at a fixed length would fail.
    const QString line = "/usr/bin/viewer " + QString("--flag ").repeated(50) + "\"%FILENAME%\"";
    ASSERT_GT(line.size(), 254);
    ini.SetINIValue("Setting", "External application- Viewer", line, "");
    EXPECT_EQ(ini.GetINIString("Setting", "External application- Viewer", "", ""), line);
}

TEST(SettingsStore, StringsReadBackExactlyWithTheirBlanks) {
    MemoryProfile store;
    // The content uses bare LF endings, as another program might have written it.
    store.setContent(kIni, "[Setting]\nquoted=\"  two blanks each side  \"\nbare=   trimmed as always   \n");
    modINI ini = makeIni(store);
    EXPECT_EQ(ini.GetINIString("Setting", "quoted", "", ""), "  two blanks each side  ")
        << "a value another program quoted keeps its inner blanks";
    EXPECT_EQ(ini.GetINIString("Setting", "bare", "", ""), "trimmed as always");
    // A missing key returns the default untouched, blanks included.
    EXPECT_EQ(ini.GetINIString("Setting", "missing", "  default ", ""), "  default ");

    // These values start or end with blanks or a tab. Whatever form SetINIValue writes them in,
    // GetINIString must return them unchanged.
    for (const QString value : {"  lead", "trail  ", "  both  ", " ", "\t/usr/bin/eog %FILENAME%"}) {
        ini.SetINIValue("Setting", "External application- Viewer", value, "");
        EXPECT_EQ(ini.GetINIString("Setting", "External application- Viewer", "", ""), value) << value.toStdString();
    }
}

TEST(SettingsStore, AFailedWriteRaisesAnErrorNamingTheFileAndChangesNothing) {
    MemoryProfile store;
    modINI ini = makeIni(store);
    modSetting settings(ini);
    const SettingRecord before{"eog %FILENAME%", "", ""};
    settings.StoreSetting(before);
    int handed = 0;
    settings.SetStoredListener([&](const SettingRecord&) { ++handed; });
    // A snapshot of the file taken before the failure, to compare after it.
    const QByteArray file = store.content(kIni);

    // From here on every write through this profile fails with this reason.
    store.setFailure("Permission denied");
    try {
        settings.StoreSetting({"gimp %FILENAME%", "gimp", "lpr"});
        ADD_FAILURE() << "no error raised";
    } catch (const AppError& error) {
        EXPECT_EQ(error.number(), modINI::kWriteFailed);
        // The description is the full file path, " could not be written: ", the reason and a
        // closing full stop.
        EXPECT_EQ(error.description(), kIni + " could not be written: Permission denied.");
    }
    EXPECT_EQ(settings.CurrentSetting(), before) << "the record in force stays";
    // The listener is not called when the store fails.
    EXPECT_EQ(handed, 0) << "the thumbnail list keeps its command lines";
    // The float overload fails the same way.
    EXPECT_THROW(ini.SetINIValue("frmBrowser\\ sptExplorerBrowser", "Left", 250.0f, ""), AppError);
    EXPECT_EQ(store.content(kIni), file);

    // On disk: a folder that does not exist.
    QTemporaryDir dir;
    IniFileProfile disk;
    // The predicate calls the missing folder writable, so the failure comes from the actual write.
    // The message still names the file.
    modINI missing(disk, {dir.filePath("gone"), "framella", ""}, [](const QString&) { return true; });
    try {
        missing.SetINIValue("Setting", "External application- Viewer", "eog", "");
        ADD_FAILURE() << "no error raised";
    } catch (const AppError& error) {
        EXPECT_THAT(error.description().toStdString(),
                    testing::StartsWith(dir.filePath("gone/framella.INI").toStdString() + " could not be written: "));
    }
}

TEST(SettingsStore, IntegersAreTheLeadingDigits) {
    struct Case {
        const char* stored;
        int expected;
    } cases[] = {{"250", 250}, {"180.5", 180}, {"abc", 0},   {"", 0},
                 {" 42 ", 42}, {"-20", -20},   {"12px", 12}, {"99999999999", INT_MAX}};
    MemoryProfile store;
    modINI ini = makeIni(store);
    for (const auto& c : cases) {
        ini.SetINIValue("S", "k", QString(c.stored), "");
        EXPECT_EQ(ini.GetINIInteger("S", "k", 7, ""), c.expected) << c.stored;
    }
}

TEST(SettingsStore, SingleValuesAreWrittenAsShortText) {
    // Whole values are written without a fraction. A large value such as 1.0e8 takes the exponent
    // form "1E+08".
    EXPECT_EQ(modINI::singleToText(192.0f), "192");
    EXPECT_EQ(modINI::singleToText(192.5f), "192.5");
    EXPECT_EQ(modINI::singleToText(-37.0f), "-37");
    EXPECT_EQ(modINI::singleToText(1.0e8f), "1E+08");
    MemoryProfile store;
    modINI ini = makeIni(store);
    ini.SetINIValue("frmBrowser\\ sptExplorerBrowser", "Left", 242.0f, "");
    // A single written as 242.0 reads back as the integer 242.
    EXPECT_EQ(ini.GetINIInteger("frmBrowser\\ sptExplorerBrowser", "Left", 192, ""), 242);
}

TEST(SettingsStore, UnwritableProgramFolderMovesToTheUserFolderWithoutLoss) {
    QTemporaryDir root;
    const QString program = root.filePath("usr/lib/framella");
    const QString config = root.filePath("home/.config/framella");
    QDir().mkpath(program);
    {
        QFile f(program + "/framella.INI");
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("[Setting]\r\nExternal application- Viewer=shipped\r\n");
    }
    IniFileProfile store;
    // Only the program folder counts as unwritable, so reads still come from it but the first
    // write has to go elsewhere.
    modINI ini(store, {program, "framella", config}, [&](const QString& folder) { return folder != program; });
    EXPECT_EQ(ini.GetINIString("Setting", "External application- Viewer", "", ""), "shipped");

    ini.SetINIValue("frmBrowser\\ sptExplorerBrowser", "Left", 250.0f, "");
    // After the write the file name points into the user folder.
    EXPECT_EQ(ini.GetINIFileName(""), config + "/framella.INI");
    EXPECT_EQ(ini.GetINIInteger("frmBrowser\\ sptExplorerBrowser", "Left", 192, ""), 250);
    EXPECT_EQ(ini.GetINIString("Setting", "External application- Viewer", "", ""), "shipped")
        << "the shipped values came along";
}
