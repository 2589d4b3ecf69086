// SPDX-License-Identifier: GPL-2.0-or-later
#include "platform/profile/ProfileStore.h"
#include "platform/profile/IniFormat.h"
#include "platform/profile/ProfileLock.h"
#include "tests/support/MemoryProfile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringEncoder>
#include <QTemporaryDir>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <thread>
#include <vector>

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

// Shortens the test lines below: the bytes go straight to ini::readValue, which returns nullopt
// when the section or key is absent.
std::optional<QString> read(const QByteArray& content, const char* section, const char* key) {
    return ini::readValue(content, section, key);
}

// Reads the whole file at path. A file that cannot be opened yields an empty array, so a byte
// comparison then fails instead of the test stopping.
QByteArray fileText(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

/// A file as an editor saves it: `text` (lines ended by "\n") with the line ending `eol`, in `encoding`,
/// after `bom`.
struct FileKind {
    // Label that is streamed into each failing expectation, so the report names the file kind that
    // broke.
    const char* name;
    QStringConverter::Encoding encoding;
    QByteArray bom;
    QString eol;

    // The text is taken by value because replace changes it in place. Line endings are swapped
    // before encoding, so CR and LF are encoded in the target encoding too, while the mark is
    // prepended as raw bytes and is never encoded.
    QByteArray encode(QString text) const {
        QStringEncoder encoder(encoding);
        return bom + QByteArray(encoder(text.replace("\n", eol)));
    }
};

// Eight combinations of encoding, byte-order mark and line ending, including lone CR and UTF-16 in
// both byte orders. A test that loops over them expects the same values to be read and the same
// edits to be made in every kind.
const FileKind kFileKinds[] = {
    {"UTF-8, CR LF", QStringConverter::Utf8, {}, "\r\n"},
    {"UTF-8, LF", QStringConverter::Utf8, {}, "\n"},
    {"UTF-8, CR only", QStringConverter::Utf8, {}, "\r"},
    {"UTF-8 with BOM, CR LF", QStringConverter::Utf8, "\xEF\xBB\xBF", "\r\n"},
    {"UTF-8 with BOM, CR only", QStringConverter::Utf8, "\xEF\xBB\xBF", "\r"},
    {"UTF-16 LE with BOM, CR LF", QStringConverter::Utf16LE, "\xFF\xFE", "\r\n"},
    {"UTF-16 LE with BOM, CR only", QStringConverter::Utf16LE, "\xFF\xFE", "\r"},
    {"UTF-16 BE with BOM, LF", QStringConverter::Utf16BE, "\xFE\xFF", "\n"},
};

/// Every header line of the file that opens `section` (compared as reading compares names).
int headerCount(const QByteArray& content, const QString& section) {
    // Splitting on LF alone leaves a CR at the end of each CRLF line, and trimmed() removes it. A
    // CR-only or UTF-16 file would match no line, so this count is used here only on the UTF-8
    // files with LF or CRLF built below.
    int count = 0;
    for (const QByteArray& line : content.split('\n'))
        if (QString::fromUtf8(line).trimmed().compare("[" + section + "]", Qt::CaseInsensitive) == 0)
            ++count;
    return count;
}

} // namespace

// These are names as they appear in the classic files, kept byte for byte, including the unusual
// "- " spelling. An empty value reads as "" and not as missing, and the line without an equals
// sign does not stop the next section from being read.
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

// Each case states one reading rule. "binary noise" gives an explicit length of 20 so that its NUL
// bytes are kept, and the NULs before the header stop that header from being recognised. The two
// "value" cases show that bytes which are not valid UTF-8 and bytes which are valid UTF-8 give the
// same string.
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
        {"tabs and vertical tabs are blanks", "[Setting]\n\tkey\v=\t v w \v\n", "v w"},
        {"blanks inside quotes kept", "[Setting]\nkey=  \"  lead\"  \n", "  lead"},
        {"blanks around names in the file", "  [ \tSetting  ]\n   key  =v\n", "v"},
        {"header without closing bracket", "[Setting\nkey=v\n", "v"},
        {"text after the closing bracket", "[Setting] was [Old]\nkey=v\n", "v"},
        {"hash starts no comment", "[Setting]\n#key=c\nkey=v\n", "v"},
        {"key before every section", "key=v\n[Setting]\n", std::nullopt},
        {"lone CR line endings", "[Other]\rkey=x\r[Setting]\rkey=v\r", "v"},
        {"UTF-8 byte-order mark", "\xEF\xBB\xBF[Setting]\r\nkey=v\r\n", "v"},
        {"key in a repeated section", "[Setting]\nother=1\n[Else]\nkey=x\n[SETTING]\nkey=v\n", "v"},
        {"first copy of a repeated section wins", "[Setting]\nkey=v\n[Setting]\nkey=w\n", "v"},
    };
    // Each case is read twice. The second read asks with blanks and a different letter case, so
    // trimming and case folding of the requested names are checked against every file rule.
    for (const auto& c : cases) {
        EXPECT_EQ(ini::readValue(c.content, "Setting", "key"), c.expected) << c.name;
        EXPECT_EQ(ini::readValue(c.content, "  setting\t", " KEY  "), c.expected)
            << c.name << ": blanks around the names asked for";
    }
}

// Each kind is read, then edited in one writeValues call and one writeValue call. The result is
// compared with the expected text encoded the same way, so a changed byte outside the touched
// lines, a lost mark or a switched line ending fails the test.
TEST(IniFormat, EveryEncodingAndLineEndingIsReadAndWrittenBackInKind) {
    const QString before = "; kept as it is\n"
                           "[Setting]\n"
                           "External application- Viewer=caf\u00e9 \"%FILENAME%\"\n"
                           "External application- Editor=\n"
                           "\n"
                           "[frmBrowser\\ sptExplorerBrowser]\n"
                           "Left=250\n";
    const QString after = "; kept as it is\n"
                          "[Setting]\n"
                          "External application- Viewer=caf\u00e9 \"%FILENAME%\"\n"
                          "External application- Editor=gimp \u00c9dition\n"
                          "External application- Printer=  lpr  \n"
                          "\n"
                          "[frmBrowser\\ sptExplorerBrowser]\n"
                          "Left=300\n"
                          "[frmBrowser\\ sptExplorerMiniPreview]\n"
                          "Top=180\n";
    for (const FileKind& kind : kFileKinds) {
        const QByteArray file = kind.encode(before);
        EXPECT_EQ(ini::readValue(file, "Setting", "External application- Viewer"), "caf\u00e9 \"%FILENAME%\"")
            << kind.name;
        EXPECT_EQ(ini::readValue(file, "Setting", "External application- Editor"), "") << kind.name;
        EXPECT_EQ(ini::readValue(file, "frmBrowser\\ sptExplorerBrowser", "Left"), "250") << kind.name;

        // The edits are applied in the order given. Editor is replaced in place, Printer is added
        // after the section's last key and before the blank line, Left is replaced, and the absent
        // MiniPreview section is added at the end with its key.
        const auto out = ini::writeValues(file, {{"Setting", "External application- Editor", "gimp \u00c9dition"},
                                                 {"Setting", "External application- Printer", "lpr"},
                                                 {"frmBrowser\\ sptExplorerBrowser", "Left", "300"},
                                                 {"frmBrowser\\ sptExplorerMiniPreview", "Top", "180"}});
        ASSERT_TRUE(out) << kind.name;
        // The printer's value is then written with blanks at its ends, quoted (checked below).
        const auto quoted = ini::writeValue(*out, "setting", "External application- PRINTER", "  lpr  ");
        ASSERT_TRUE(quoted);
        // The expected bytes come from swapping the bare value for its quoted form in the plain
        // text, and then encoding that text like the input.
        EXPECT_EQ(*quoted, kind.encode(QString(after).replace("=  lpr  ", "=\"  lpr  \"")))
            << kind.name << ": every other byte kept, the file's encoding, mark and line endings used";
        EXPECT_EQ(ini::readValue(*quoted, "Setting", "External application- Printer"), "  lpr  ") << kind.name;
    }
}

TEST(IniFormat, NamesWithBlanksAndRepeatedSectionsAreWrittenWhereTheyAreRead) {
    // Blanks around names, in the file or in the call, never make a second copy.
    EXPECT_EQ(ini::writeValue("[ Setting ]\r\n  key = old\r\n", " setting\t", " KEY  ", "new"),
              QByteArray("[ Setting ]\r\nkey=new\r\n"));
    // With no content to copy line endings from, the writer uses CRLF.
    EXPECT_EQ(ini::writeValue({}, " Setting ", " key ", "v"), QByteArray("[Setting]\r\nkey=v\r\n"))
        << "names are written without their blanks";

    // A section whose header appears twice: a key is replaced in the copy it is read from, a new key
    // goes to the first copy, and no third header appears.
    const QByteArray twice = "[Setting]\r\na=1\r\n; note\r\n[Other]\r\nx=1\r\n[SETTING]\r\nb=2\r\na=9\r\n";
    // A trace of the three writes: b exists only in the second copy and is replaced there; c is
    // new and goes after a in the first copy, before the comment; a is read from the first copy,
    // so that copy's a becomes 5 and the later a=9 stays.
    const auto out = ini::writeValues(twice, {{"Setting", "b", "3"}, {"Setting", "c", "4"}, {"Setting", "a", "5"}});
    ASSERT_TRUE(out);
    EXPECT_EQ(*out, QByteArray("[Setting]\r\na=5\r\nc=4\r\n; note\r\n[Other]\r\nx=1\r\n[SETTING]\r\nb=3\r\na=9\r\n"));
    // Reading back shows that each written value is the one a reader now sees, including a=5 even
    // though a=9 is still in the file.
    for (const auto& [key, value] : {std::pair{"a", "5"}, {"b", "3"}, {"c", "4"}})
        EXPECT_EQ(read(*out, "Setting", key), QString(value)) << key;

    // A file from before byte-order marks were understood: its first section was not seen, and the
    // next write added a second copy. Both copies' values are read, and writing adds no third.
    const QByteArray damaged = "\xEF\xBB\xBF[Setting]\r\n"
                               "External application- Viewer=eog %FILENAME%\r\n"
                               "[Setting]\r\n"
                               "External application- Editor=gimp %FILENAME%\r\n";
    // The key under the marked header reads as well as the key in the later copy, so the mark no
    // longer hides the first section.
    EXPECT_EQ(read(damaged, "Setting", "External application- Viewer"), QString("eog %FILENAME%"));
    EXPECT_EQ(read(damaged, "Setting", "External application- Editor"), QString("gimp %FILENAME%"));
    const auto repaired = ini::writeValue(damaged, "Setting", "External application- Printer", "lpr");
    ASSERT_TRUE(repaired);
    // Two headers, as before the write: the new key did not create a third copy.
    EXPECT_EQ(headerCount(*repaired, "Setting"), 2);
    // The new key goes after the last key of the first, marked copy, and the mark stays in front
    // of the header.
    EXPECT_TRUE(repaired->startsWith("\xEF\xBB\xBF[Setting]\r\nExternal application- Viewer=eog %FILENAME%\r\n"
                                     "External application- Printer=lpr\r\n"));
}

TEST(IniFormat, WritingKeepsEverythingElse) {
    // The key is asked for as "left", but the file's spelling "Left" is kept and only the value
    // changes.
    QByteArray out = ini::writeValue(kWindowsFile, "frmBrowser\\ sptExplorerBrowser", "left", "300").value();
    EXPECT_EQ(out, QByteArray(kWindowsFile).replace("Left=250", "Left=300")) << "only the one line changes";

    // Printer is absent from Setting, so it is added after the empty Editor line and before the
    // blank line that ends the section.
    out = ini::writeValue(kWindowsFile, "Setting", "External application- Printer", "lpr %FILENAME%").value();
    EXPECT_EQ(read(out, "Setting", "External application- Printer"), QString("lpr %FILENAME%"));
    EXPECT_TRUE(out.contains("External application- Editor=\r\nExternal application- Printer=lpr %FILENAME%\r\n\r\n"))
        << "a new key goes after the section's last key, with the file's line endings";

    // An absent section is added after every existing byte, with the file's CRLF endings.
    out = ini::writeValue(kWindowsFile, "New", "k", "v").value();
    EXPECT_TRUE(out.startsWith(kWindowsFile));
    EXPECT_TRUE(out.endsWith("[New]\r\nk=v\r\n"));

    EXPECT_EQ(ini::writeValue("", "Setting", "k", "v"), QByteArray("[Setting]\r\nk=v\r\n"));
    // The last line has no line break, so the writer first ends it with the file's LF and then
    // adds "k=v" with LF.
    EXPECT_EQ(ini::writeValue("[Setting]\nx=1", "Setting", "k", "v"), QByteArray("[Setting]\nx=1\nk=v\n"));
}

TEST(IniFormat, LongValuesRoundTripWhole) {
    // The value is 300 + 1 + 12 = 313 characters, which checks that neither writing nor reading
    // cuts a value at some fixed length.
    const QString longValue = QString("x").repeated(300) + " \"%FILENAME%\"";
    const QByteArray out = ini::writeValue({}, "Setting", "k", longValue).value();
    EXPECT_EQ(read(out, "Setting", "k"), longValue);
}

// The values target the reading rules that strip blanks and a pair of matching quotes. For
// example, "\"\"" would read back as empty if written bare, so the writer must pick a form that
// reading turns back into each exact value.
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
        "  leading blanks",
        "trailing blanks  ",
        " ",
        "\tTab at the start",
        "vertical tab at the end\v",
        "\" \"",
        "' quoted on the left only",
    };
    // The same values are written into a UTF-8 CRLF file and into a UTF-16 LE file with a mark, so
    // quoting is checked after encoding too.
    const QByteArray files[] = {
        "[Setting]\r\nk=old\r\n",
        FileKind{"UTF-16", QStringConverter::Utf16LE, "\xFF\xFE", "\r\n"}.encode("[Setting]\nk=old\n")};
    for (const QByteArray& file : files) {
        for (const char* v : values) {
            const auto out = ini::writeValue(file, "Setting", "k", QString::fromUtf8(v));
            ASSERT_TRUE(out) << v;
            // On failure the written bytes are printed in hex, because UTF-16 output does not
            // print as text.
            EXPECT_EQ(read(*out, "Setting", "k"), QString::fromUtf8(v)) << out->toHex().constData();
        }
    }
    EXPECT_EQ(ini::writeValue({}, "S", "k", "  lead").value(), QByteArray("[S]\r\nk=\"  lead\"\r\n"))
        << "blanks at an end are kept by quotes";
    EXPECT_EQ(ini::writeValue({}, "S", "k", "%FILENAME%").value(), QByteArray("[S]\r\nk=%FILENAME%\r\n"))
        << "values reading keeps are written as they are";
}

// Each case holds a CR, LF or NUL, an equals sign in a key, or an empty key. canWrite must reject
// each one up front, and writeValue must return nullopt instead of writing, so no value can add
// lines or sections to the file.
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
    // The same refusal through the in-memory store: the result is false, the reason names the line
    // break, and the stored bytes stay as they were.
    MemoryProfile store;
    store.setContent("f", kWindowsFile);
    const ProfileWriteResult refused = store.writeValue("f", "Setting", "External application- Viewer", "a\nb");
    EXPECT_FALSE(refused);
    EXPECT_THAT(refused.reason.toStdString(), testing::HasSubstr("line break"));
    EXPECT_EQ(store.content("f"), kWindowsFile) << "a refused write changes nothing";
}

TEST(IniFileProfile, CreatesReplacesAndNeverTruncates) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // The upper-case extension is kept as given in the names of the file and of its lock.
    const QString path = dir.filePath("framella.INI");
    IniFileProfile store;
    EXPECT_EQ(store.readValue(path, "Setting", "k"), std::nullopt) << "a missing file reads as missing";
    ASSERT_TRUE(store.writeValue(path, "Setting", "k", "v1"));
    ASSERT_TRUE(store.writeValue(path, "Setting", "k", "v2"));
    EXPECT_EQ(store.readValue(path, "Setting", "k"), QString("v2"));
    // After two writes the folder holds only the profile and its lock file. The lock file stays
    // there between writes.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden),
              QStringList({"framella.INI", "framella.INI.lock"}))
        << "no temporary file left behind";

    // A file too large to be a profile is neither read nor replaced.
    const QString huge = dir.filePath("huge.INI");
    {
        QFile f(huge);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("[Setting]\nk=v\n");
        // Resizing pads with zero bytes to one byte over the limit, so the first lines are still a
        // valid section while the file is too large.
        f.resize(ini::kMaxFileSize + 1);
    }
    EXPECT_EQ(store.readValue(huge, "Setting", "k"), std::nullopt);
    EXPECT_FALSE(store.writeValue(huge, "Setting", "k", "w"));
    // The size is unchanged, which shows that the refused write did not replace the file.
    EXPECT_EQ(QFileInfo(huge).size(), ini::kMaxFileSize + 1);

    // A missing parent folder makes the write fail with a reason that is not empty.
    const ProfileWriteResult noFolder = store.writeValue(dir.filePath("no/such/folder/x.INI"), "S", "k", "v");
    EXPECT_FALSE(noFolder);
    EXPECT_FALSE(noFolder.reason.isEmpty());
    EXPECT_FALSE(store.writeValue(path, "Setting", "k", "line\nbreak"));
    EXPECT_EQ(store.readValue(path, "Setting", "k"), QString("v2")) << "a refused value leaves the file alone";

    // A folder where the file should be is reported as such, not replaced.
    QDir(dir.path()).mkdir("folder.INI");
    // A folder with the profile's name is reported with a reason mentioning a folder, not treated
    // as a missing file.
    const ProfileWriteResult onFolder = store.writeValue(dir.filePath("folder.INI"), "S", "k", "v");
    EXPECT_FALSE(onFolder);
    EXPECT_THAT(onFolder.reason.toStdString(), testing::HasSubstr("folder"));

    // A UTF-16 file stays UTF-16 on disk.
    const QString wide = dir.filePath("wide.INI");
    {
        QFile f(wide);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // The length of 22 is given because the UTF-16 bytes contain NULs, which would end a C
        // string.
        f.write(QByteArray("\xFF\xFE[\0S\0]\0\r\0\n\0k\0=\0\xE9\0\r\0\n\0", 22));
    }
    ASSERT_TRUE(store.writeValue(wide, "S", "j", "2"));
    // The new line "j=2" plus CR LF is five characters at two bytes each, so the file grows from
    // 22 to 32 bytes, in the file's encoding and line ending.
    EXPECT_EQ(fileText(wide), QByteArray("\xFF\xFE[\0S\0]\0\r\0\n\0k\0=\0\xE9\0\r\0\n\0j\0=\0\x32\0\r\0\n\0", 32));
    // The lookup is case-insensitive in a UTF-16 file as well.
    EXPECT_EQ(store.readValue(wide, "s", "K"), QString("\u00e9"));
}

TEST(IniFileProfile, AWriterWaitsForTheLockAndSaysWhyWhenItNeverComes) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath("framella.INI");
    // The store gives up waiting for the lock after 300 ms, so the blocked write below fails
    // quickly while the other lock is held.
    IniFileProfile store(std::chrono::milliseconds(300));
    ASSERT_TRUE(store.writeValue(path, "Setting", "k", "v1"));
    {
        // A separate lock on the same path is held until the end of this block. After that, the
        // write that follows is expected to succeed.
        const ProfileLock held(path, std::chrono::seconds(1));
        ASSERT_TRUE(held.isLocked()) << held.errorString().toStdString();
        const ProfileWriteResult blocked = store.writeValue(path, "Setting", "k", "v2");
        EXPECT_FALSE(blocked);
        EXPECT_THAT(blocked.reason.toStdString(), testing::HasSubstr("locked"));
        EXPECT_EQ(store.readValue(path, "Setting", "k"), QString("v1")) << "reading needs no lock";
    }
    EXPECT_TRUE(store.writeValue(path, "Setting", "k", "v3"));
    EXPECT_EQ(store.readValue(path, "Setting", "k"), QString("v3"));

    // A lock file that a program that ended left with its own content holds no lock.
    {
        // A lock file with some content but no holder left behind. The store must not treat the
        // file's presence or content as a held lock.
        QFile stale(ProfileLock::lockFileName(path));
        ASSERT_TRUE(stale.open(QIODevice::WriteOnly));
        stale.write("12345\n");
    }
    EXPECT_TRUE(store.writeValue(path, "Setting", "k", "v4"));
    EXPECT_EQ(store.readValue(path, "Setting", "k"), QString("v4"));
}

// Four threads write 100 distinct keys each, spread in turn over three sections. Each thread has
// its own IniFileProfile, so only the lock keeps them from overwriting each other. A lost update
// shows as a missing key, and a doubled section shows as a header count above one.
TEST(IniFileProfile, ThreadsWritingDifferentKeysKeepEveryWrite) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath("framella.INI");
    constexpr int kThreads = 4;
    constexpr int kWrites = 100;
    const QString sections[] = {"Setting", "frmBrowser\\ sptExplorerBrowser", "frmBrowser\\ sptExplorerMiniPreview"};
    std::vector<std::thread> threads;
    // There is one counter per thread, so no counter is shared between threads.
    std::vector<int> failures(kThreads, 0);
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&, t] {
            IniFileProfile store;
            for (int i = 0; i < kWrites; ++i)
                if (!store.writeValue(path, sections[i % 3], QString("t%1-k%2").arg(t).arg(i), QString::number(i)))
                    ++failures[t];
        });
    for (auto& thread : threads)
        thread.join();
    EXPECT_EQ(failures, std::vector<int>(kThreads, 0));
    const QByteArray content = fileText(path);
    for (const QString& section : sections)
        EXPECT_EQ(headerCount(content, section), 1) << section.toStdString();
    IniFileProfile store;
    int missing = 0;
    for (int t = 0; t < kThreads; ++t)
        for (int i = 0; i < kWrites; ++i)
            if (store.readValue(path, sections[i % 3], QString("t%1-k%2").arg(t).arg(i)) != QString::number(i))
                ++missing;
    EXPECT_EQ(missing, 0) << content.constData();
}
