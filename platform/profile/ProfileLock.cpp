// SPDX-License-Identifier: GPL-2.0-or-later
#include "platform/profile/ProfileLock.h"

#include <QFile>
#include <QLockFile>

#ifdef Q_OS_UNIX
#include <cerrno>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>
#endif

namespace {

QString waitedTooLong(std::chrono::milliseconds timeout) {
    return QStringLiteral("another program has kept it locked for more than %1 seconds")
        .arg(static_cast<double>(timeout.count()) / 1000.0);
}

} // namespace

#ifdef Q_OS_UNIX

namespace {

/// A blocking flock(2) run on a thread of its own, so that the writer can stop waiting for it.
struct LockWaiter {
    std::mutex mutex;
    std::condition_variable done;
    bool finished = false;
    int error = 0; ///< errno of the flock call; 0 when it got the lock
    bool abandoned = false;
};

/// Takes the lock of `fd`, waiting at most `timeout`; false with `error` set (EWOULDBLOCK after the
/// timeout) when it does not come.
bool lockWithin(int fd, std::chrono::milliseconds timeout, int& error) {
    if (::flock(fd, LOCK_EX | LOCK_NB) == 0)
        return true;
    if (errno != EWOULDBLOCK) {
        error = errno;
        return false;
    }
    // Waiting in the kernel, rather than trying again now and then, gives the lock to a waiter as
    // soon as its holder lets go, even while another program writes again and again. The waiting
    // thread locks a duplicate of the descriptor: both share one lock.
    const int shared = ::fcntl(fd, F_DUPFD_CLOEXEC, 0);
    if (shared < 0) {
        error = errno;
        return false;
    }
    auto waiter = std::make_shared<LockWaiter>();
    std::thread([waiter, shared] {
        int rc = 0;
        do
            rc = ::flock(shared, LOCK_EX);
        while (rc != 0 && errno == EINTR);
        const int err = rc == 0 ? 0 : errno;
        {
            const std::lock_guard guard(waiter->mutex);
            if (waiter->abandoned) {
                // The writer gave up before the lock came: hand it straight on.
                if (rc == 0)
                    ::flock(shared, LOCK_UN);
            } else {
                waiter->finished = true;
                waiter->error = err;
                waiter->done.notify_one();
            }
        }
        ::close(shared);
    }).detach();

    std::unique_lock guard(waiter->mutex);
    if (!waiter->done.wait_for(guard, timeout, [&] { return waiter->finished; })) {
        waiter->abandoned = true;
        error = EWOULDBLOCK;
        return false;
    }
    error = waiter->error;
    return error == 0;
}

} // namespace

ProfileLock::ProfileLock(const QString& file, std::chrono::milliseconds timeout) : m_path(lockFileName(file)) {
    const int fd = ::open(QFile::encodeName(m_path).constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0) {
        m_error = QStringLiteral("its lock file %1 cannot be created (%2)").arg(m_path, qt_error_string(errno));
        return;
    }
    int error = 0;
    if (!lockWithin(fd, timeout, error)) {
        m_error = error == EWOULDBLOCK
                      ? waitedTooLong(timeout)
                      : QStringLiteral("its lock file %1 cannot be locked (%2)").arg(m_path, qt_error_string(error));
        ::close(fd);
        return;
    }
    m_fd = fd;
    m_locked = true;
}

ProfileLock::~ProfileLock() {
    // Closing lets go of the lock. The file stays: removing it would let a writer that opened it a
    // moment ago lock a file nobody else can find any more.
    if (m_fd >= 0)
        ::close(m_fd);
}

#else

ProfileLock::ProfileLock(const QString& file, std::chrono::milliseconds timeout)
    : m_path(lockFileName(file)), m_lockFile(std::make_unique<QLockFile>(m_path)) {
    // A lock whose holder has ended is taken over; one held longer than this by a live program too.
    m_lockFile->setStaleLockTime(std::chrono::seconds(30));
    m_locked = m_lockFile->tryLock(timeout);
    if (!m_locked)
        m_error = m_lockFile->error() == QLockFile::LockFailedError
                      ? waitedTooLong(timeout)
                      : QStringLiteral("its lock file %1 cannot be created").arg(m_path);
}

ProfileLock::~ProfileLock() = default;

#endif
