// SPDX-License-Identifier: GPL-2.0-or-later
#include "common/BackgroundWork.h"

#include <QDeadlineTimer>
#include <QThread>
#include <QThreadPool>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <ctime>

namespace background {

QThreadPool* pool() {
    // Made on the first call and never deleted. It keeps at least one thread even when
    // idealThreadCount reports none.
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
    // Both pools drop their queued work that has not started before any waiting begins.
    pool()->clear();
    readPool()->clear();
    // One deadline for both waits: the read pool waits first and the compute pool gets what is
    // left, clamped at zero, so the whole stays within `grace`.
    const QDeadlineTimer deadline(grace);
    const bool read = readPool()->waitForDone(static_cast<int>(deadline.remainingTime()));
    return pool()->waitForDone(static_cast<int>(std::max<qint64>(0, deadline.remainingTime()))) && read;
}

void yieldToTheWindow() {
    // A thread_local initialised once per thread, so each worker's nice value rises only on its
    // first call.
    static thread_local const bool lowered = [] {
        const auto thread = static_cast<id_t>(::syscall(SYS_gettid));
        // getpriority may rightly return -1, so only a cleared errno tells a failure from that
        // value. The nice value is capped at 19.
        errno = 0;
        const int nice = ::getpriority(PRIO_PROCESS, thread);
        if (errno == 0)
            ::setpriority(PRIO_PROCESS, thread, std::min(19, nice + 5));
        return true;
    }();
    (void)lowered;
}

// Waiting is the wall time spent neither on a core nor queued for one. Example: 10 ms wall, 4 ms
// of CPU and 2 ms queued leave 4 ms, so true.
bool ReadClock::waited() const {
    constexpr long long kWaitedNs = 3'000'000;
    const Sample end = sample();
    return end.wall - m_start.wall - (end.cpu - m_start.cpu) - (end.queued - m_start.queued) >= kWaitedNs;
}

ReadClock::Sample ReadClock::sample() {
    Sample s;
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    s.wall = static_cast<long long>(ts.tv_sec) * 1'000'000'000 + ts.tv_nsec;
    // The scheduler's account of this thread: processor time, time queued for a core (ns).
    char text[96] = {};
    // Its first two fields are the nanoseconds this thread ran and the nanoseconds it waited in
    // the run queue.
    const int fd = ::open("/proc/thread-self/schedstat", O_RDONLY | O_CLOEXEC);
    if (fd >= 0) {
        const ssize_t n = ::read(fd, text, sizeof text - 1);
        ::close(fd);
        long long cpu = 0;
        long long queued = 0;
        if (n > 0 && std::sscanf(text, "%lld %lld", &cpu, &queued) == 2) {
            s.cpu = cpu;
            s.queued = queued;
            return s;
        }
    }
    // Without schedstat, queued stays 0, so time spent queued for a core counts as waiting.
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    s.cpu = static_cast<long long>(ts.tv_sec) * 1'000'000'000 + ts.tv_nsec;
    return s;
}

} // namespace background
