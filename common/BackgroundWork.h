// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include <QMetaObject>
#include <QMutex>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstddef>
#include <thread>
#include <utility>
#include <vector>

class QThreadPool;

/// The program's pools for background work: one for computing (decoding pictures for the thumbnail
/// grid and the preview), as many threads as cores, and one for waiting on files (listing folders,
/// reading pictures ahead of their decoding), where many reads are in flight at once because a
/// network share answers each after a delay. Every piece of background work runs in one of them,
/// so there is one place that owns it. The pools are never destroyed: a worker stuck on a file that
/// never answers must not hold up the program's end. Safe from any thread.
namespace background {

QThreadPool* pool();
/// The pool for reads: threads that mostly wait. Its callers bound how many of its threads they
/// keep busy (a folder load keeps at most a few dozen reads in flight); it has room for more, so
/// that reads stuck on a share that stopped answering leave room for another folder's.
QThreadPool* readPool();
/// How many threads the read pool has at most.
constexpr int kReadThreads = 64;

/// The end of the program's background work (both pools), called by main() once the windows are
/// gone and before the application object goes: work not yet started is dropped, and the pieces
/// running are given at most `grace` in all to finish. Returns false when some are still running after it (a read on a
/// share that never answers): they cannot be stopped or joined, so the caller must then leave the
/// process without tearing down what they may still touch.
bool shutdown(std::chrono::milliseconds grace);

/// Lowers the calling worker thread's priority a few steps below the window's (once per thread),
/// so on a machine with few cores the window's own thread gets a core when it needs one to draw.
void yieldToTheWindow();

/// Calls `work(i)` for every `i` below `count` on up to `atOnce` threads (the calling thread one of
/// them) and returns when all calls have returned: for the many waits of one task (statuses or
/// reads on a network share, each answered after a delay). The threads are its own, not a pool's,
/// so a pool's worker may call it.
template <typename Work> void forEachAtOnce(std::size_t count, std::size_t atOnce, const Work& work) {
    std::atomic<std::size_t> next{0};
    const auto take = [&] {
        for (std::size_t i; (i = next++) < count;)
            work(i);
    };
    {
        std::vector<std::jthread> helpers;
        for (std::size_t h = 1; h < std::min(atOnce, count); ++h)
            helpers.emplace_back(take);
        take();
    }
}

/// Tells whether a read on this thread waited for its file system: the time it took, less the
/// processor time it used and the time it waited for a core, is more than 3 milliseconds. A read
/// from the page cache or the desktop's thumbnail cache only computes, however busy the cores are.
class ReadClock {
public:
    ReadClock() : m_start(sample()) {}
    bool waited() const;

private:
    struct Sample {
        long long wall = 0;
        long long cpu = 0;
        long long queued = 0; // waiting for a core
    };
    static Sample sample();
    Sample m_start;
};

/// Where background work hands its results to the object that asked for them, which lives on the
/// GUI thread and may go away (or stop wanting them) first: `post` runs a function there with that
/// object, unless the box was closed. Shared by the object and its workers (std::shared_ptr).
template <typename Owner> class ReplyBox {
public:
    explicit ReplyBox(Owner* owner) : m_owner(owner) {}

    /// From now on nothing more is delivered; a delivery already on its way finds the owner alive
    /// only if it still is (Qt drops what is queued for a destroyed object).
    void close() {
        QMutexLocker lock(&m_mutex);
        m_owner = nullptr;
    }

    /// From any thread: calls `deliver(owner)` on the owner's thread.
    template <typename Deliver> void post(Deliver deliver) {
        QMutexLocker lock(&m_mutex);
        if (!m_owner)
            return;
        Owner* owner = m_owner;
        // Posted while the lock keeps the owner from going away.
        QMetaObject::invokeMethod(
            owner, [owner, deliver = std::move(deliver)]() mutable { deliver(*owner); }, Qt::QueuedConnection);
    }

private:
    QMutex m_mutex;
    Owner* m_owner;
};

} // namespace background
