// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include <QString>

#include <chrono>
#include <memory>

class QLockFile;

/// Holds the lock of one profile file for a read, edit and replace, so that writers in any number of
/// processes (and threads) take turns. The lock is a file beside the profile ("<file>.lock"), locked
/// with flock(2): the system lets go of it when its holder ends, however it ends, so a crashed
/// program never blocks the next, and the file itself, which stays, means nothing on its own.
/// Created on the stack by the writer that needs it; any thread.
class ProfileLock {
public:
    /// Waits at most `timeout` for the lock; isLocked() tells whether it came.
    ProfileLock(const QString& file, std::chrono::milliseconds timeout);
    ~ProfileLock();
    ProfileLock(const ProfileLock&) = delete;
    ProfileLock& operator=(const ProfileLock&) = delete;

    bool isLocked() const { return m_locked; }
    /// Why the lock did not come, in words for the user.
    const QString& errorString() const { return m_error; }

    static QString lockFileName(const QString& file) { return file + QStringLiteral(".lock"); }

private:
    QString m_path;
    bool m_locked = false;
    QString m_error;
    int m_fd = -1;
    std::unique_ptr<QLockFile> m_lockFile; ///< where flock(2) is missing
};
