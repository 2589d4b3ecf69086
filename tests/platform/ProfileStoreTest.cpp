// SPDX-License-Identifier: GPL-2.0-or-later
#include "platform/profile/ProfileStore.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// As the classic profile routines write it: CRLF, no blanks, a comment, an unknown line.
const QByteArray kWindowsFile = "; written by hand\r\n"
                                "[Setting]\r\n"
                                "External application- Viewer=C:\\Program Files\\View\\view.exe \"%FILENAME%\"\r\n"
                                "External application- Editor=\r\n"
                                "\r\n"
                                "[frmBrowser\\ sptExplorerBrowser]\r\n"
                                "Left=250\r\n"
                                "garbage line without equals\r\n"
                                "[frmBrowser\\ sptExplorerMiniPreview]\r\n"
                                "Top=180.5\r\n";

std::optional<QString> read(const QByteArray& content, const char* section, const char* key) {
    return ini::readValue(content, section, key);
}

} // namespace

TEST(IniFormat, ReadsWhatTheClassicRoutinesWrite) {
    EXPECT_EQ(read(kWindowsFile, "Setting", "External application- Viewer"),
              QString("C:\\Program Files\\View\\view.exe \"%FILENAME%\""));
    EXPECT_EQ(read(kWindowsFile, "Setting", "External application- Editor"), QString(""));
    EXPECT_EQ(read(kWindowsFile, "frmBrowser\\ sptExplorerBrowser", "Left"), QString("250"));
    EXPECT_EQ(read(kWindowsFile, "frmBrowser\\ sptExplorerMiniPreview", "Top"), QString("180.5"));
    EXPECT_EQ(read(kWindowsFile, "Setting", "External application- Printer"), std::nullopt);
    EXPECT_EQ(read(kWindowsFile, "Setting", "External application - Viewer"), std::nullopt)
        << "a blank before the hyphen is another key";
}

TEST(IniFormat, ReadingRules) {
    struct Case {
        const char* name;
        QByteArray content;
        std::optional<QString> expected;
    } cases[] = {
        {"case-insensitive names", "[SETTING]\nKEY=v\n", "v"},
        {"blanks around equals", "[Setting]\n  key   =   v w  \n", "v w"},
        {"double quotes removed", "[Setting]\nkey=\"  v  \"\n", "  v  "},
        {"single quotes removed", "[Setting]\nkey='v'\n", "v"},
        {"unmatched quotes kept", "[Setting]\nkey=\"v'\n", "\"v'"},
        {"first duplicate wins", "[Setting]\nkey=first\nkey=second\n", "first"},
        {"comment is no key", "[Setting]\n;key=c\n#key=d\n", std::nullopt},
        {"other section", "[Other]\nkey=v\n[Setting]\n", std::nullopt},
        {"blanks in header", "[ Setting ]\nkey=v", "v"},
        {"no final line break", "[Setting]\nkey=v", "v"},
        {"binary noise", QByteArray("\x00\xff[Setting]\x00\nkey=v\n", 20), std::nullopt},
        {"latin-1 value", "[Setting]\nkey=caf\xe9\n", QString::fromUtf8("caf\xc3\xa9")},
        {"utf-8 value", "[Setting]\nkey=caf\xc3\xa9\n", QString::fromUtf8("caf\xc3\xa9")},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ini::readValue(c.content, "Setting", "key"), c.expected) << c.name;
}

TEST(IniFormat, WritingKeepsEverythingElse) {
    QByteArray out = ini::writeValue(kWindowsFile, "frmBrowser\\ sptExplorerBrowser", "left", "300").value();
    EXPECT_EQ(out, QByteArray(kWindowsFile).replace("Left=250", "Left=300")) << "only the one line changes";

    out = ini::writeValue(kWindowsFile, "Setting", "External application- Printer", "lpr %FILENAME%").value();
    EXPECT_EQ(read(out, "Setting", "External application- Printer"), QString("lpr %FILENAME%"));
    EXPECT_TRUE(out.contains("External application- Editor=\r\nExternal application- Printer=lpr %FILENAME%\r\n\r\n"))
        << "a new key goes after the section's last key, with the file's line endings";

    out = ini::writeValue(kWindowsFile, "New", "k", "v").value();
    EXPECT_TRUE(out.startsWith(kWindowsFile));
    EXPECT_TRUE(out.endsWith("[New]\r\nk=v\r\n"));

    EXPECT_EQ(ini::writeValue("", "Setting", "k", "v"), QByteArray("[Setting]\r\nk=v\r\n"));
    EXPECT_EQ(ini::writeValue("[Setting]\nx=1", "Setting", "k", "v"), QByteArray("[Setting]\nx=1\nk=v\n"));
}

TEST(IniFormat, LongValuesRoundTripWhole) {
    const QString longValue = QString("x").repeated(300) + " \"%FILENAME%\"";
    const QByteArray out = ini::writeValue({}, "Setting", "k", longValue).value();
    EXPECT_EQ(read(out, "Setting", "k"), longValue);
}

TEST(IniFormat, EveryValueReadsBackExactly) {
    const char* values[] = {
        "\"/opt/My Viewer/view\" \"%FILENAME%\"", // quotes at both ends
        "'/usr/bin/gimp' '%FILENAME%'",           // single quotes at both ends
        "\"/opt/view\" %FILENAME%",               // a quote at the start only
        "/opt/view \"%FILENAME%\"",               // a quote at the end only
        "%FILENAME%",
        "\"\"",
        "\"",
        "'\"",
        "  blanks at both ends  ",
        "\"\"\"tripled\"\"\"",
        "",
    };
    for (const char* v : values) {
        const auto out = ini::writeValue("[Setting]\r\nk=old\r\n", "Setting", "k", QString::fromUtf8(v));
        ASSERT_TRUE(out) << v;
        EXPECT_EQ(read(*out, "Setting", "k"), QString::fromUtf8(v)) << out->constData();
    }
    EXPECT_EQ(ini::writeValue({}, "S", "k", "%FILENAME%").value(), QByteArray("[S]\r\nk=%FILENAME%\r\n"))
        << "values reading keeps are written as they are";
}

TEST(IniFormat, LineBreaksAreRefusedNotSplit) {
    struct Case {
        const char* section;
        const char* key;
        QString value;
    } cases[] = {
        {"Setting", "k", "viewer\n[Setting]\nk=evil"},
        {"Setting", "k", "viewer\r%FILENAME%"},
        {"Setting", "k", QString("a") + QChar(0) + "b"},
        {"Setting", "k\nx", "v"},
        {"Set\nting", "k", "v"},
        {"Setting", "k=x", "v"},
        {"Setting", "", "v"},
    };
    for (const auto& c : cases) {
        EXPECT_FALSE(ini::canWrite(c.section, c.key, c.value)) << c.key << c.value.toStdString();
        EXPECT_EQ(ini::writeValue(kWindowsFile, c.section, c.key, c.value), std::nullopt);
    }
    MemoryProfile store;
    store.setContent("f", kWindowsFile);
    EXPECT_FALSE(store.writeValue("f", "Setting", "External application- Viewer", "a\nb"));
    EXPECT_EQ(store.content("f"), kWindowsFile) << "a refused write changes nothing";
}

TEST(IniFileProfile, CreatesReplacesAndNeverTruncates) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath("framella.INI");
    IniFileProfile store;
    EXPECT_EQ(store.readValue(path, "Setting", "k"), std::nullopt) << "a missing file reads as missing";
    ASSERT_TRUE(store.writeValue(path, "Setting", "k", "v1"));
    ASSERT_TRUE(store.writeValue(path, "Setting", "k", "v2"));
    EXPECT_EQ(store.readValue(path, "Setting", "k"), QString("v2"));
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"framella.INI"})
        << "no temporary file left behind";

    // A file too large to be a profile is neither read nor replaced.
    const QString huge = dir.filePath("huge.INI");
    {
        QFile f(huge);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("[Setting]\nk=v\n");
        f.resize(ini::kMaxFileSize + 1);
    }
    EXPECT_EQ(store.readValue(huge, "Setting", "k"), std::nullopt);
    EXPECT_FALSE(store.writeValue(huge, "Setting", "k", "w"));
    EXPECT_EQ(QFileInfo(huge).size(), ini::kMaxFileSize + 1);

    EXPECT_FALSE(store.writeValue(dir.filePath("no/such/folder/x.INI"), "S", "k", "v"));
    EXPECT_FALSE(store.writeValue(path, "Setting", "k", "line\nbreak"));
    EXPECT_EQ(store.readValue(path, "Setting", "k"), QString("v2")) << "a refused value leaves the file alone";
}
