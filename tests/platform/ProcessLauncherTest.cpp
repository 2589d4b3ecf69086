// SPDX-License-Identifier: GPL-2.0-or-later
#include "platform/process/ProcessLauncher.h"
#include "common/AppError.h"
#include "tests/support/FakeServices.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

using process::CommandLine;
using process::expandTemplate;

namespace {

/// A script that records its arguments, each ended by a NUL, into "args" beside itself once it is done.
class ArgumentRecorder {
public:
    // The script writes to "args.part" and then renames it to "args". The reader waits for "args",
    // so it never sees a half-written file.
    ArgumentRecorder() {
        QFile script(scriptPath());
        script.open(QIODevice::WriteOnly);
        script.write("#!/bin/sh\n"
                     "dir=$(dirname \"$0\")\n"
                     "for a in \"$@\"; do printf '%s\\0' \"$a\"; done > \"$dir/args.part\"\n"
                     "mv \"$dir/args.part\" \"$dir/args\"\n");
        script.close();
        // Only the owner's execute bit is needed for the launcher to run the script directly.
        script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
    QString scriptPath() const { return m_dir.filePath("record"); }
    QString folder() const { return m_dir.path(); }

    /// The arguments of the next run; nothing when the script did not run within 10 s.
    std::optional<QStringList> arguments() {
        const QString path = m_dir.filePath("args");
        // qWaitFor keeps processing events while it polls, for at most 10000 ms.
        if (!QTest::qWaitFor([&] { return QFile::exists(path); }, 10000))
            return std::nullopt;
        QFile f(path);
        f.open(QIODevice::ReadOnly);
        QByteArray data = f.readAll();
        f.close();
        // The file is removed so the next call waits for the next run and not for this one.
        QFile::remove(path);
        QStringList args;
        // Each argument ends in a NUL, so the last NUL is chopped to keep split from adding an
        // empty trailing entry. Data with no NUL at all means no arguments; a single empty
        // argument instead leaves one empty string after the chop.
        if (data.endsWith('\0'))
            data.chop(1);
        else if (data.isEmpty())
            return args;
        for (const QByteArray& a : data.split('\0'))
            args << QString::fromUtf8(a);
        return args;
    }

private:
    QTemporaryDir m_dir;
};

} // namespace

// The path holds a space and double quotes. In every case the template is split into words first
// and the placeholder is replaced inside each word, so the path always stays one argument, however
// it is spelled. In the tripled-quote case, """%FILENAME%""" gives the path wrapped in literal
// quotes. An empty or blank template gives no command at all.
TEST(CommandTemplate, SplitFirstThenReplace) {
    const QString path = "/home/ann/My Pictures/a \"b\".jpg";
    struct Case {
        const char* name;
        QString commandTemplate;
        std::optional<CommandLine> expected;
    } cases[] = {
        {"bare placeholder", "viewer %FILENAME%", CommandLine{"viewer", {path}}},
        {"quoted program and placeholder", "\"/opt/My Viewer/view\" \"%FILENAME%\"",
         CommandLine{"/opt/My Viewer/view", {path}}},
        {"inside an argument, twice", "view --in=%FILENAME% -x %FILENAME%.bak",
         CommandLine{"view", {"--in=" + path, "-x", path + ".bak"}}},
        {"lower case is no placeholder", "view %filename%", CommandLine{"view", {"%filename%"}}},
        {"no placeholder runs unchanged", "lpr -P office", CommandLine{"lpr", {"-P", "office"}}},
        {"tripled quote is a literal quote", "echo \"\"\"%FILENAME%\"\"\"", CommandLine{"echo", {"\"" + path + "\""}}},
        {"empty template", "", std::nullopt},
        {"blank template", "   ", std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(expandTemplate(c.commandTemplate, path), c.expected) << c.name;
    EXPECT_EQ(expandTemplate("viewer %FILENAME%", ""), std::nullopt) << "an empty path starts nothing";
    // The path is inserted after the search is done, so a path that itself contains %FILENAME% is
    // kept literally in both places.
    EXPECT_EQ(expandTemplate("v %FILENAME% %FILENAME%", "a%FILENAME%b"),
              (CommandLine{"v", {"a%FILENAME%b", "a%FILENAME%b"}}))
        << "the inserted path is not searched again";
}

// runTemplate starts nothing where expandTemplate gives no command. A template without a
// placeholder still starts, with no arguments.
TEST(CommandTemplate, EmptyTemplateOrPathStartsNothing) {
    FakeProcessLauncher launcher;
    process::runTemplate(launcher, "", "/p/a.jpg");
    process::runTemplate(launcher, "viewer %FILENAME%", "");
    EXPECT_TRUE(launcher.started.isEmpty());
    process::runTemplate(launcher, "viewer", "/p/a.jpg");
    ASSERT_EQ(launcher.started.size(), 1);
    EXPECT_EQ(launcher.started.front(), (CommandLine{"viewer", {}}));
}

// Each name carries shell metacharacters, quotes, a newline or leading dashes. For each of the
// three templates, the script must receive the path exactly as one argument. No "pwned" file may
// appear in the recorder folder or the working directory.
TEST(ProcessLauncher, FileNamesNeverChangeTheCommand) {
    ArgumentRecorder recorder;
    const QString names[] = {
        "with space.jpg",
        "quote\"in.jpg",
        "single'quote.jpg",
        "semi;colon; touch pwned.jpg",
        "$(touch pwned).jpg",
        "`touch pwned`.jpg",
        "new\nline.jpg",
        "-leading-dash.jpg",
        "--help",
        "a %FILENAME% b.jpg",
        "back\\slash.jpg",
        "star*?.jpg",
    };
    // QString::arg replaces only %1 with the script path. %FILENAME% has no digit, so it is left
    // for runTemplate.
    const QString templates[] = {"\"%1\" %FILENAME%", "\"%1\" \"%FILENAME%\"", "%1 --file=%FILENAME% -v"};
    process::QtProcessLauncher launcher;
    for (const QString& name : names) {
        const QString path = recorder.folder() + "/pictures/" + name;
        for (const QString& t : templates) {
            const QString commandTemplate = t.arg(recorder.scriptPath());
            ASSERT_NO_THROW(process::runTemplate(launcher, commandTemplate, path)) << commandTemplate.toStdString();
            const auto args = recorder.arguments();
            ASSERT_TRUE(args) << "the program did not run for " << name.toStdString();
            // In the --file template the path is joined to its prefix inside one argument, and
            // "-v" follows as its own argument.
            const QStringList expected = t.contains("--file") ? QStringList{"--file=" + path, "-v"} : QStringList{path};
            EXPECT_EQ(*args, expected) << commandTemplate.toStdString() << " / " << name.toStdString();
        }
    }
    EXPECT_FALSE(QFile::exists(recorder.folder() + "/pwned")) << "no shell ever saw a file name";
    EXPECT_FALSE(QFile::exists(QDir::currentPath() + "/pwned"));
}

// Four cases cover a missing file, a bare name not found on the search path, a folder, and a file
// without the execute bit. Each error description must name the program and contain its reason
// phrase.
TEST(ProcessLauncher, FailuresNameTheProgramAndTheReason) {
    QTemporaryDir dir;
    // An empty file, created with no execute permission.
    QFile plain(dir.filePath("not-a-program"));
    plain.open(QIODevice::WriteOnly);
    plain.close();
    struct Case {
        QString program;
        const char* reason;
    } cases[] = {
        {dir.filePath("missing"), "does not exist"},
        {"framella-no-such-program-xyz", "search path"},
        {dir.path(), "folder"},
        {dir.filePath("not-a-program"), "not marked"},
    };
    process::QtProcessLauncher launcher;
    for (const auto& c : cases) {
        try {
            launcher.startDetached({c.program, {}});
            ADD_FAILURE() << "started " << c.program.toStdString();
        } catch (const AppError& e) {
            EXPECT_TRUE(e.description().contains(c.program)) << e.description().toStdString();
            EXPECT_TRUE(e.description().contains(c.reason)) << e.description().toStdString();
        }
    }
}
