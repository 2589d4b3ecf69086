// SPDX-License-Identifier: GPL-2.0-or-later
#include "platform/profile/ProfileLock.h"

#include <QFile>
#include <QLockFile>

#include <algorithm>
#include <thread>

#ifdef Q_OS_UNIX
#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace {

QString waitedTooLong(std::chrono::milliseconds timeout) {
    return QStringLiteral("another program has kept it locked for more than %1 seconds")
        .arg(static_cast<double>(timeout.count()) / 1000.0);
}

} // namespace

#ifdef Q_OS_UNIX

ProfileLock::ProfileLock(const QString& file, std::chrono::milliseconds timeout) : m_path(lockFileName(file)) {
    using Clock = std::chrono::steady_clock;
    const QByteArray path = QFile::encodeName(m_path);
    const auto deadline = Clock::now() + timeout;
    auto pause = std::chrono::milliseconds(1);
    for (;;) {
        const int fd = ::open(path.constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
        if (fd < 0) {
            m_error = QStringLiteral("its lock file %1 cannot be created (%2)").arg(m_path, qt_error_string(errno));
            return;
        }
        for (;;) {
            if (::flock(fd, LOCK_EX | LOCK_NB) == 0)
                break;
            if (errno == EINTR)
                continue;
            if (errno != EWOULDBLOCK) {
                m_error = QStringLiteral("its lock file %1 cannot be locked (%2)").arg(m_path, qt_error_string(errno));
                ::close(fd);
                return;
            }
            const auto now = Clock::now();
            if (now >= deadline) {
                m_error = waitedTooLong(timeout);
                ::close(fd);
                return;
            }
            // Writes take milliseconds: poll quickly at first, then settle at a modest pace.
            std::this_thread::sleep_for(
                std::min<Clock::duration>(pause, std::chrono::duration_cast<Clock::duration>(deadline - now)));
            pause = std::min(pause * 2, std::chrono::milliseconds(20));
        }
        // The holder before us removes the file as it lets go; a lock on a removed file guards
        // nothing, so it only counts when the name still leads to the file we locked.
        struct stat locked {};
        struct stat named {};
        if (::fstat(fd, &locked) == 0 && ::stat(path.constData(), &named) == 0 && locked.st_dev == named.st_dev &&
            locked.st_ino == named.st_ino) {
            m_fd = fd;
            m_locked = true;
            return;
        }
        ::close(fd);
    }
}

ProfileLock::~ProfileLock() {
    if (m_fd < 0)
        return;
    // Removed while still held: whoever opened it meanwhile sees that it is gone and starts over.
    ::unlink(QFile::encodeName(m_path).constData());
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
