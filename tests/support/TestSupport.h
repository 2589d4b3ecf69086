// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include <QDir>
#include <QFile>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

/// Processes events until `condition` holds, for at most five seconds, and fails the test when it
/// never does. (QTest's QTRY_ macros report to QTest's own log and merely leave the function,
/// which GoogleTest counts as a pass.) ASSERT_SOON leaves the test; EXPECT_SOON goes on.
#define FRAMELLA_SOON(check, condition)                                                                                \
    check(QTest::qWaitFor([&] { return static_cast<bool>(condition); }, 5000)) << "never came true: " #condition
#define ASSERT_SOON(condition) FRAMELLA_SOON(ASSERT_TRUE, condition)
#define EXPECT_SOON(condition) FRAMELLA_SOON(EXPECT_TRUE, condition)

/// Folder of the checked-in test files (tests/data).
QString testDataPath(const QString& relative = {});

/// A temporary folder holding empty files (and folders, for names ending in "/").
class PictureFolder {
public:
    explicit PictureFolder(const QStringList& names) {
        for (const QString& name : names) {
            if (name.endsWith(QLatin1Char('/'))) {
                QDir(m_dir.path()).mkpath(name);
                continue;
            }
            QFile file(m_dir.filePath(name));
            file.open(QIODevice::WriteOnly);
        }
    }
    QString path() const { return m_dir.path(); }
    QString file(const QString& name) const { return m_dir.filePath(name); }

private:
    QTemporaryDir m_dir;
};
