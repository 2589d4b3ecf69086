// SPDX-License-Identifier: GPL-2.0-or-later
// Several programs writing one INI file at once: every write is kept, and a writer that cannot get
// its turn says so instead of losing the value.
#include "common/AppError.h"
#include "framella/shell/modINI.h"
#include "platform/profile/ProfileLock.h"
#include "platform/profile/ProfileStore.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

// Each writer process runs INI_WRITER in "write" mode, and all of them start together when told
// "go". Each one writes kWrites keys named "w<n>-<i>", spread in turn over the three sections.
// After each round a fresh modINI reads every key back. The file must then hold each section
// header once and exactly one line per key. The second test keeps the file locked from another
// process, checks that a write gives up with an error and leaves the file as it was, then kills
// that process and writes again.
const QString kSections[] = {"Setting", "frmBrowser\\ sptExplorerBrowser", "frmBrowser\\ sptExplorerMiniPreview"};
// The number of keys each writer writes in each round.
constexpr int kWrites = 200;

QByteArray fileText(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

int headerCount(const QByteArray& content, const QString& section) {
    return static_cast<int>(content.count(("[" + section + "]\r\n").toUtf8()));
}

class SharedIniFile : public testing::TestWithParam<int> {};

} // namespace

TEST_P(SharedIniFile, ProcessesWritingDifferentKeysKeepEveryWrite) {
    const int writers = GetParam();
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString file = dir.filePath("framella.INI");
    // The first round creates the file and its sections; the second replaces every value.
    for (const QString round : {"first", "second"}) {
        std::vector<std::unique_ptr<QProcess>> processes;
        for (int w = 0; w < writers; ++w) {
            auto p = std::make_unique<QProcess>();
            // The arguments are the mode, the folder, the writer's name, the key count and the
            // round word that goes into each value.
            p->start(INI_WRITER, {"write", dir.path(), QString("w%1").arg(w), QString::number(kWrites), round});
            ASSERT_TRUE(p->waitForStarted()) << p->errorString().toStdString();
            processes.push_back(std::move(p));
        }
        // All of them start writing at once (QProcess only passes the word on when asked to).
        for (auto& p : processes)
            p->write("go\n");
        for (auto& p : processes)
            ASSERT_TRUE(p->waitForBytesWritten());
        for (auto& p : processes) {
            // 480000 ms is eight minutes for one writer to finish its round.
            ASSERT_TRUE(p->waitForFinished(480000)) << "a writer hangs";
            EXPECT_EQ(p->exitStatus(), QProcess::NormalExit);
            EXPECT_EQ(p->exitCode(), 0) << p->readAllStandardError().constData();
        }

        const QByteArray content = fileText(file);
        for (const QString& section : kSections)
            EXPECT_EQ(headerCount(content, section), 1) << section.toStdString() << " in round " << round.toStdString();
        IniFileProfile store;
        modINI ini(store, {dir.path(), "framella", ""});
        int lost = 0;
        for (int w = 0; w < writers; ++w) {
            for (int i = 0; i < kWrites; ++i) {
                const QString name = QString("w%1").arg(w);
                // For writer w1, i = 3 and round "first", key "w1-3" is in kSections[0],
                // "Setting", and holds "  first w1 3", because odd i gets two leading blanks.
                const QString value = QString("%1 %2 %3").arg(round, name).arg(i);
                // The blanks on odd keys check that leading blanks also survive concurrent writes.
                const QString expected = i % 2 ? "  " + value : value;
                if (ini.GetINIString(kSections[i % 3], QString("%1-%2").arg(name).arg(i), "(lost)", "") != expected)
                    ++lost;
            }
        }
        EXPECT_EQ(lost, 0) << "of " << writers * kWrites << " writes in round " << round.toStdString();
        // With 2 writers there are 400 key lines and 3 headers, so 403 CR LF pairs.
        EXPECT_EQ(content.count("\r\n"), writers * kWrites + 3) << "one line per key and section, nothing else";
    }
    // Hidden files are listed too, so a leftover temporary file with a leading dot would be
    // caught.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden),
              QStringList({"framella.INI", "framella.INI.lock"}))
        << "no temporary file left behind";
}

INSTANTIATE_TEST_SUITE_P(Writers, SharedIniFile, testing::Values(2, 4));

TEST(SharedIniFileLock, AWriterThatCannotGetItsTurnSaysSoAndAnEndedHolderBlocksNobody) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString file = dir.filePath("framella.INI");
    // The store is given a 500 ms limit, so the blocked write below fails quickly instead of
    // waiting for the holder.
    IniFileProfile store(std::chrono::milliseconds(500));
    modINI ini(store, {dir.path(), "framella", ""});
    ini.SetINIValue("Setting", "External application- Viewer", "eog", "");
    const QByteArray before = fileText(file);

    QProcess holder;
    holder.start(INI_WRITER, {"hold", file});
    ASSERT_TRUE(holder.waitForStarted());
    // The holder prints "locked" once it has the lock. The write below must not start before that.
    ASSERT_TRUE(holder.waitForReadyRead(10000)) << holder.readAllStandardError().constData();
    ASSERT_EQ(holder.readLine().trimmed(), "locked");

    try {
        ini.SetINIValue("Setting", "External application- Viewer", "gimp", "");
        ADD_FAILURE() << "the write went on while another program held the lock";
    } catch (const AppError& error) {
        EXPECT_EQ(error.number(), modINI::kWriteFailed);
        EXPECT_THAT(error.description().toStdString(), testing::HasSubstr(file.toStdString()));
        // The message both names the file and says it is locked.
        EXPECT_THAT(error.description().toStdString(), testing::HasSubstr("locked"));
    }
    EXPECT_EQ(fileText(file), before) << "a write that failed changed nothing";

    // A holder that is killed holds no lock any more.
    holder.kill();
    ASSERT_TRUE(holder.waitForFinished());
    // Once the holder has ended, the same write succeeds without any clean-up step.
    ini.SetINIValue("Setting", "External application- Viewer", "gimp", "");
    EXPECT_EQ(ini.GetINIString("Setting", "External application- Viewer", "", ""), "gimp");
}
