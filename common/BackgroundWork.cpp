// SPDX-License-Identifier: GPL-2.0-or-later
#include "common/BackgroundWork.h"

#include <QDeadlineTimer>
#include <QThread>
#include <QThreadPool>

#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

namespace background {

QThreadPool* pool() {
    static QThreadPool* const shared = [] {
        auto* created = new QThreadPool;
        created->setMaxThreadCount(std::max(1, QThread::idealThreadCount()));
        return created;
    }();
    return shared;
}

QThreadPool* readPool() {
    static QThreadPool* const shared = [] {
        auto* created = new QThreadPool;
        created->setMaxThreadCount(kReadThreads);
        return created;
    }();
    return shared;
}

bool shutdown(std::chrono::milliseconds grace) {
    pool()->clear();
    readPool()->clear();
    const QDeadlineTimer deadline(grace);
    const bool read = readPool()->waitForDone(static_cast<int>(deadline.remainingTime()));
    return pool()->waitForDone(static_cast<int>(std::max<qint64>(0, deadline.remainingTime()))) && read;
}

void yieldToTheWindow() {
    static thread_local const bool lowered = [] {
        const auto thread = static_cast<id_t>(::syscall(SYS_gettid));
        errno = 0;
        const int nice = ::getpriority(PRIO_PROCESS, thread);
        if (errno == 0)
            ::setpriority(PRIO_PROCESS, thread, std::min(19, nice + 5));
        return true;
    }();
    (void)lowered;
}

} // namespace background
