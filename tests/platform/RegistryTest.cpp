// SPDX-License-Identifier: GPL-2.0-or-later
#include "platform/registry/RegistryFile.h"
#include "platform/registry/RegistryStore.h"

#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using registry::RegistryFile;
using registry::RegistryValue;
using registry::Root;
namespace types = registry::types;

namespace {

// The export covers a REGEDIT4 header, a comment, the "@" default value, escaped backslashes and
// quotes, dword values, a hex(1) text without a final NUL, a hex list continued after a trailing
// backslash, a name set twice, and a second root.
const QByteArray kExport = "REGEDIT4\r\n"
                           "\r\n"
                           "; the system-information program\r\n"
                           "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Microsoft\\Shared Tools\\MSINFO]\r\n"
                           "\"PATH\"=\"/usr/bin/hardinfo\"\r\n"
                           "@=\"default text\"\r\n"
                           "\"Escaped\"=\"C:\\\\Program Files\\\\\\\"x\\\"\"\r\n"
                           "\"Count\"=dword:00000105\r\n"
                           "\"Minus\"=dword:ffffffff\r\n"
                           "\"NoNul\"=hex(1):61,62,63\r\n"
                           "\"Bytes\"=hex:01,02,\\\r\n"
                           "  03,04\r\n"
                           "\"Twice\"=\"first\"\r\n"
                           "\"Twice\"=\"second\"\r\n"
                           "[HKEY_CURRENT_USER\\Software\\Other]\r\n"
                           "\"PATH\"=\"user\"\r\n";

// Text values are compared with a final NUL, which is the form parsing gives for quoted strings.
RegistryValue text(const char* t) {
    return {types::kText, QByteArray(t) + '\0'};
}

// Returns the full path, which is the form FileRegistry is given below.
QString writeFile(const QTemporaryDir& dir, const QString& name, const QByteArray& content) {
    QFile f(dir.filePath(name));
    f.open(QIODevice::WriteOnly);
    f.write(content);
    return f.fileName();
}

// A small shell script with owner read and execute permission, so it counts as a program found on
// a search path.
void makeProgram(const QTemporaryDir& dir, const QString& name) {
    QFile f(dir.filePath(name));
    f.open(QIODevice::WriteOnly);
    f.write("#!/bin/sh\n");
    f.setPermissions(QFile::ReadOwner | QFile::ExeOwner);
}

} // namespace

TEST(RegistryFile, ReadsTheExportFormat) {
    const auto file = RegistryFile::parse(kExport);
    ASSERT_TRUE(file);
    const QString key = "SOFTWARE\\Microsoft\\Shared Tools\\MSINFO";
    // Trace of the cases: names ignore case; the empty name is "@"; dword:00000105 is stored low
    // byte first as 05 01 00 00; hex(1) keeps its three bytes with no NUL added; the continued
    // list joins to four bytes; for "Twice" the later line wins.
    struct Case {
        const char* name;
        std::optional<RegistryValue> expected;
    } cases[] = {
        {"PATH", text("/usr/bin/hardinfo")},
        {"path", text("/usr/bin/hardinfo")},
        {"", text("default text")},
        {"Escaped", text("C:\\Program Files\\\"x\"")},
        {"Count", RegistryValue{types::kNumber32, QByteArray("\x05\x01\x00\x00", 4)}},
        {"Minus", RegistryValue{types::kNumber32, QByteArray("\xff\xff\xff\xff", 4)}},
        {"NoNul", RegistryValue{types::kText, "abc"}},
        {"Bytes", RegistryValue{types::kBinary, QByteArray("\x01\x02\x03\x04", 4)}},
        {"Twice", text("second")},
        {"Missing", std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(file->value(Root::LocalMachine, key, c.name), c.expected) << c.name;

    EXPECT_TRUE(file->keyExists(Root::LocalMachine, "software\\microsoft\\shared tools\\msinfo"));
    // Naming only part of a key's path still counts as an existing key, but a longer name that
    // merely shares its start does not.
    EXPECT_TRUE(file->keyExists(Root::LocalMachine, "SOFTWARE\\Microsoft")) << "keys above a key exist";
    EXPECT_FALSE(file->keyExists(Root::LocalMachine, "SOFTWARE\\Microsoft\\Shared Tools Location"));
    EXPECT_FALSE(file->keyExists(Root::CurrentUser, key)) << "roots are apart";
    EXPECT_EQ(file->value(Root::CurrentUser, "Software\\Other", "PATH"), text("user"));
}

TEST(RegistryFile, ReadsUnicodeExports) {
    const QString content = "Windows Registry Editor Version 5.00\r\n\r\n"
                            "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Microsoft\\Shared Tools Location]\r\n"
                            "\"MSINFO\"=\"/opt/caf\u00e9\"\r\n"
                            "\"Hex\"=hex(1):61,00,e9,00,00,00\r\n";
    // Builds UTF-16 LE by hand after the mark, writing the low byte and then the high byte of each
    // character.
    QByteArray utf16("\xff\xfe");
    for (QChar c : content)
        utf16.append(static_cast<char>(c.unicode() & 0xff)).append(static_cast<char>(c.unicode() >> 8));
    const auto file = RegistryFile::parse(utf16);
    ASSERT_TRUE(file);
    const QString key = "SOFTWARE\\Microsoft\\Shared Tools Location";
    EXPECT_EQ(file->value(Root::LocalMachine, key, "MSINFO"), text("/opt/caf\xc3\xa9"));
    // Hex texts in a Unicode export hold UTF-16 bytes and come back converted, ending with the NUL
    // that text() expects.
    EXPECT_EQ(file->value(Root::LocalMachine, key, "Hex"), text("a\xc3\xa9")) << "UTF-16 texts come back as UTF-8";
    EXPECT_TRUE(RegistryFile::parse(content.toUtf8())) << "the same export saved as UTF-8";
}

TEST(RegistryFile, DamageReadsAsMissing) {
    QByteArray noise(4096, '\0');
    // The fixed seed makes the noise the same on every run.
    QRandomGenerator gen(7);
    for (char& c : noise)
        c = static_cast<char>(gen.bounded(256));
    EXPECT_FALSE(RegistryFile::parse(noise)) << "binary noise";
    EXPECT_FALSE(RegistryFile::parse(QByteArray(kExport).replace("\r\n\r\n", QByteArray("\r\n\0\x01\r\n", 6))))
        << "a NUL inside the text";
    // Without the header line the whole parse fails, even though the key and value that follow are
    // well formed.
    EXPECT_FALSE(RegistryFile::parse("[HKEY_LOCAL_MACHINE\\SOFTWARE]\n\"a\"=\"b\"\n")) << "no header";
    EXPECT_FALSE(RegistryFile::parse(""));
    // An odd byte count after the UTF-16 mark fails the parse.
    EXPECT_FALSE(RegistryFile::parse(QByteArray("\xff\xfe\x52", 3))) << "half a UTF-16 character";

    // Each damaged line is dropped on its own, and the rest of the file is still read, as "Good"
    // shows.
    const QByteArray damaged = "REGEDIT4\n[HKEY_LOCAL_MACHINE\\K]\n"
                               "\"PATH\"=\"/usr/bin/hardinfo\n" // unterminated value
                               "\"Open=\"x\"\n"                 // unterminated name
                               "\"Hex\"=hex:zz,01\n"            // bad digits
                               "\"Big\"=dword:123456789\n"      // too many digits
                               "\"Trail\"=\"a\" junk\n"         // text after the string
                               "\"Good\"=\"kept\"\n";
    const auto file = RegistryFile::parse(damaged);
    ASSERT_TRUE(file);
    for (const char* name : {"PATH", "Open", "Hex", "Big", "Trail"})
        EXPECT_EQ(file->value(Root::LocalMachine, "K", name), std::nullopt) << name;
    EXPECT_EQ(file->value(Root::LocalMachine, "K", "Good"), text("kept"));
}

TEST(FileRegistry, UserFileFirstThenSystemThenTheMachine) {
    QTemporaryDir dir;
    const QString key = registry::kSystemInfoKey;
    const QString user = writeFile(dir, "user.reg",
                                   "REGEDIT4\n[HKEY_LOCAL_MACHINE\\SOFTWARE\\Microsoft\\Shared Tools\\MSINFO]\n"
                                   "\"PATH\"=\"/user/sysinfo\"\n");
    const QString system = writeFile(dir, "system.reg",
                                     "REGEDIT4\n[HKEY_LOCAL_MACHINE\\SOFTWARE\\Microsoft\\Shared Tools\\MSINFO]\n"
                                     "\"PATH\"=\"/system/sysinfo\"\n\"Other\"=\"from system\"\n");
    // The user file is consulted first. Its PATH wins, while the system file still supplies the
    // names the user file lacks.
    registry::FileRegistry both({user, system}, {});
    EXPECT_EQ(both.value(Root::LocalMachine, key, "PATH"), text("/user/sysinfo"));
    EXPECT_EQ(both.value(Root::LocalMachine, key, "Other"), text("from system"));
    // A missing user file is skipped, not treated as an error.
    registry::FileRegistry missingUser({dir.filePath("none.reg"), system}, {});
    EXPECT_EQ(missingUser.value(Root::LocalMachine, key, "PATH"), text("/system/sysinfo"));

    // Without files the machine answers the one look-up from its search path, in order of preference.
    QTemporaryDir bin1, bin2;
    makeProgram(bin2, "hardinfo");
    const QString searchPath = bin1.path() + ":" + bin2.path();
    // No file exists, so PATH is found by searching the folders in searchPath in order.
    registry::FileRegistry machine({dir.filePath("none.reg")}, searchPath);
    EXPECT_TRUE(machine.keyExists(Root::LocalMachine, key));
    EXPECT_EQ(machine.value(Root::LocalMachine, key, "PATH"), text(qPrintable(bin2.filePath("hardinfo"))));
    // The same store answers differently once hardinfo2 exists, so the search runs on every call
    // and its result is not kept.
    makeProgram(bin1, "hardinfo2");
    EXPECT_EQ(machine.value(Root::LocalMachine, key, "PATH"), text(qPrintable(bin1.filePath("hardinfo2"))))
        << "the successor is preferred";
    // The machine answers only PATH under LocalMachine; any other name or root is missing.
    EXPECT_EQ(machine.value(Root::LocalMachine, key, "Other"), std::nullopt);
    EXPECT_EQ(machine.value(Root::CurrentUser, key, "PATH"), std::nullopt);
    EXPECT_EQ(registry::FileRegistry({user}, searchPath).value(Root::LocalMachine, key, "PATH"), text("/user/sysinfo"))
        << "a file naming the program wins over the machine";

    {
        // A relative folder on the search path is never searched.
        QTemporaryDir cwd;
        makeProgram(cwd, "hardinfo");
        const QString previous = QDir::currentPath();
        // The current folder holds a hardinfo, so the test only passes if relative entries such as
        // "." are skipped. The previous folder is restored afterwards.
        QDir::setCurrent(cwd.path());
        registry::FileRegistry relative({}, ".:bin");
        EXPECT_EQ(relative.value(Root::LocalMachine, key, "PATH"), std::nullopt);
        QDir::setCurrent(previous);
    }

    // The folder does not exist, so with no program found even the key itself is reported missing.
    registry::FileRegistry nothing({}, bin1.path() + "/empty-folder");
    EXPECT_FALSE(nothing.keyExists(Root::LocalMachine, key));
    EXPECT_EQ(nothing.value(Root::LocalMachine, key, "PATH"), std::nullopt);
}

TEST(FileRegistry, HugeFilesAreNotRead) {
    QTemporaryDir dir;
    // A well-formed file, only too large: a long comment line at its end.
    const QString path = writeFile(dir, "huge.reg",
                                   "REGEDIT4\n[HKEY_LOCAL_MACHINE\\SOFTWARE\\Microsoft\\Shared Tools\\MSINFO]\n"
                                   "\"PATH\"=\"/usr/bin/x\"\n;" +
                                       QByteArray(registry::kMaxFileSize, 'x'));
    // The size limit rejects the whole file, including the well-formed key at its start.
    registry::FileRegistry store({path}, {});
    EXPECT_FALSE(store.keyExists(Root::LocalMachine, registry::kSystemInfoKey));
    EXPECT_EQ(store.value(Root::LocalMachine, registry::kSystemInfoKey, "PATH"), std::nullopt);
}
