// SPDX-License-Identifier: GPL-2.0-or-later
#include "framella/thumbnails/FolderLoader.h"

#include "common/BackgroundWork.h"
#include "common/ErrorReport.h"
#include "framella/thumbnails/ThumbNailCell.h"
#include "platform/picture/PictureLoader.h"
#include "platform/picture/SmoothDraw.h"

#include <QMutex>
#include <QPainter>
#include <QSet>
#include <QThreadPool>

#include <fcntl.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <deque>
#include <limits>
#include <map>
#include <unordered_map>
#include <utility>
#include <vector>

namespace thumbnails {
namespace {

const QString kSource = QStringLiteral("ctlThumbNailList");

std::atomic<std::uint64_t> g_nextRunId{1};

/// Draws a ready-made thumbnail of the picture fitted and centred, as the picture itself would be.
QImage fitImage(const QImage& thumbnail, QSize size, const QColor& background) {
    QImage image(size, QImage::Format_RGB32);
    image.fill(background);
    const QSize fitted = thumbnail.size().scaled(size, Qt::KeepAspectRatio).expandedTo(QSize(1, 1));
    const QPoint at((size.width() - fitted.width()) / 2, (size.height() - fitted.height()) / 2);
    QPainter painter(&image);
    picture::drawImageSmooth(painter, QRectF(QRect(at, fitted)), thumbnail, QRectF(thumbnail.rect()));
    return image;
}

} // namespace

LoadedFile loadThumbnail(const PictureLoader& loader, const QString& path, QSize renderSize, const QColor& background,
                         QSize minThumbnail, ThumbnailSourcePtr source, bool draw) {
    LoadedFile result;
    try {
        const QSize wanted = minThumbnail.isEmpty() ? renderSize : minThumbnail;
        PictureThumbnail loaded =
            source ? loader.DecodeThumbnail(path, wanted, std::move(source)) : loader.LoadThumbnail(path, wanted);
        result.picture = std::move(loaded.picture);
        if (result.picture && (loaded.recordOnly || (!draw && !loaded.image.isNull()))) {
            result.undrawn = true;
        } else if (!loaded.image.isNull() && !renderSize.isEmpty()) {
            result.image = fitImage(loaded.image, renderSize, background);
        } else {
            RecordingErrorReporter reporter;
            result.image = renderFittedPicture(result.picture, renderSize, background, reporter);
            if (reporter.failed)
                result.error =
                    AppError(errors::kInvalidPicture, QStringLiteral("Invalid picture: %1").arg(path), kSource);
        }
    } catch (const AppError& e) {
        result.error = e;
    } catch (const std::exception& e) {
        result.error = AppError(errors::kInvalidPicture,
                                QStringLiteral("%1: %2").arg(path, QString::fromLocal8Bit(e.what())), kSource);
    } catch (...) {
        result.error = AppError(errors::kInvalidPicture, QStringLiteral("Invalid picture: %1").arg(path), kSource);
    }
    return result;
}

/// The work of one shown folder, shared by the loader and its workers. Everything below the mutex
/// is guarded by it. An abandoned run is only marked: its workers stop at their next file.
///
/// With a loader that reads ahead, each file goes through two stages: readers on the read pool
/// fetch what its decoding needs (many at once, bounded by count and by the bytes they hold), and
/// decoders on the program's pool (one per core) decode what was fetched. Without one, decoders
/// load each file whole.
struct FolderLoader::Run {
    std::uint64_t id = g_nextRunId++;
    PictureLoaderPtr loader; // held by every worker of the run, so it outlives the calls into it
    QColor background;
    int window = 1;
    int maxWorkers = 1;
    bool readsAhead = false;
    std::atomic<bool> cancelled{false};

    /// A single file: loaded anew, or only drawn again.
    struct Job {
        QString path;
        QSize size;
        bool redraw = false;
    };
    /// A single file whose bytes were fetched.
    struct FetchedJob {
        Job job;
        ThumbnailSourcePtr source;
    };
    /// What a worker takes next: a file of the ordered load, or a job.
    struct Pick {
        int index = -1;
        std::optional<Job> job;
        ThumbnailSourcePtr source; // what a reader fetched for it
        bool readHere = false;     // not fetched: the decoder reads it itself
        bool any() const { return index >= 0 || job.has_value(); }
    };

    QMutex mutex;
    FolderLoader* notifier = nullptr; // the loader, while this run is its current one
    QStringList paths;                // the ordered load
    QSize renderSize;                 // may change while the run goes (another screen)
    QSize minThumbnail;
    std::unordered_map<int, LoadedFile> results; // ready, not yet taken
    std::vector<bool> started;                   // decoding started
    std::vector<bool> takenEarly;
    int cursor = 0;         // the next file to be taken
    int nextSequential = 0; // no file below this one is unstarted
    int visibleFirst = 0;
    int visibleLast = -1;
    int drawnFirst = 0;
    int drawnLast = std::numeric_limits<int>::max();
    int workers = 0;
    std::deque<Job> loads;
    std::deque<Job> redraws;
    QSet<QString> redrawing; // redraws taken by a worker, not finished

    // Reading ahead.
    /// How often reads lately had to wait for their file system (an average of 1 for each read that
    /// waited, 0 for each that did not). Many reads are kept in flight only while they wait (a
    /// network share); reads that only cost processor time (a local disk, a revisit's cache) are
    /// done by the decoders, so that they do not crowd out the decodes of the files in view.
    double waiting = 0.0;
    std::vector<bool> readStarted;
    int nextUnread = 0;                        // no file below this one is unread
    int readers = 0;                           // reads in flight, the decoders' own included
    qint64 heldBytes = 0;                      // fetched, not yet decoded
    std::map<int, ThumbnailSourcePtr> fetched; // files of the ordered load, by index
    std::deque<FetchedJob> fetchedLoads;
    std::deque<FetchedJob> fetchedRedraws;

    int count() const { return static_cast<int>(paths.size()); }
    /// Whether what `pick` takes is to be drawn: every job, and the files in the drawn range.
    bool drawsLocked(const Pick& pick) const {
        return pick.job || (pick.index >= drawnFirst && pick.index <= drawnLast);
    }
    /// Reads what `pick` needs: for a file that is not drawn, a record of its thumbnail serves.
    ThumbnailSourcePtr readFor(const QString& path, QSize size, bool draws) const {
        return draws ? loader->ReadThumbnail(path, size) : loader->ReadThumbnailRecord(path, size);
    }

    /// The next file of the ordered load not yet marked in `done`, or -1: the first such file in
    /// view when the whole view lies beyond `ahead` files after the cursor (the user scrolled away
    /// from the files in turn), else the next file in order within them. A view that overlaps the
    /// window fills in order, so no more than `ahead` files are ever taken ahead of the one waited
    /// for.
    int nextInOrderLocked(const std::vector<bool>& done, int& sequential, int ahead) const {
        const int n = count();
        while (sequential < n && done[static_cast<std::size_t>(sequential)])
            ++sequential;
        const int limit = cursor + ahead;
        if (visibleFirst >= limit) {
            for (int i = visibleFirst; i <= std::min(visibleLast, n - 1); ++i) {
                if (!done[static_cast<std::size_t>(i)])
                    return i;
            }
        }
        return sequential < n && sequential < limit ? sequential : -1;
    }
    int nextOrderedLocked() { return nextInOrderLocked(started, nextSequential, window); }

    /// The fetched file to decode next: one in view, else the lowest.
    int nextFetchedLocked() const {
        if (fetched.empty())
            return -1;
        const auto inView = fetched.lower_bound(visibleFirst);
        if (inView != fetched.end() && inView->first <= visibleLast)
            return inView->first;
        return fetched.begin()->first;
    }

    /// Drawings for the view first, then files that came, then the ordered load.
    Pick pickLocked() {
        Pick pick;
        if (readsAhead) {
            std::deque<FetchedJob>& jobs = !fetchedRedraws.empty() ? fetchedRedraws : fetchedLoads;
            if (!jobs.empty()) {
                pick.job = std::move(jobs.front().job);
                pick.source = std::move(jobs.front().source);
                jobs.pop_front();
            } else if ((pick.index = nextFetchedLocked()) >= 0) {
                const auto found = fetched.find(pick.index);
                pick.source = std::move(found->second);
                fetched.erase(found);
                started[static_cast<std::size_t>(pick.index)] = true;
            } else if (quickLocked()) {
                // Reads that do not wait are done by the decoder itself, as one call: handing them
                // over between threads would cost more than they do.
                pick = pickReadLocked();
                pick.readHere = pick.any();
                if (pick.readHere)
                    ++readers; // counted with the readers: the bound holds while they take over
                if (pick.index >= 0)
                    started[static_cast<std::size_t>(pick.index)] = true;
            }
            return pick;
        }
        return takeNextLocked(started, nextSequential, window);
    }

    /// The next piece of work not yet taken in the stage that `taken` marks: a drawing for the view,
    /// a file that came, or the ordered load's next file no more than `ahead` past the cursor.
    Pick takeNextLocked(std::vector<bool>& taken, int& sequential, int ahead) {
        Pick pick;
        if (!redraws.empty()) {
            pick.job = std::move(redraws.front());
            redraws.pop_front();
            redrawing.insert(pick.job->path);
        } else if (!loads.empty()) {
            pick.job = std::move(loads.front());
            loads.pop_front();
        } else {
            pick.index = nextInOrderLocked(taken, sequential, ahead);
            if (pick.index >= 0)
                taken[static_cast<std::size_t>(pick.index)] = true;
        }
        return pick;
    }

    bool hasWorkLocked() {
        if (readsAhead)
            return !fetchedRedraws.empty() || !fetchedLoads.empty() || !fetched.empty() ||
                   (quickLocked() && hasUnreadLocked());
        return !redraws.empty() || !loads.empty() || nextOrderedLocked() >= 0;
    }

    /// What a reader fetches next, in the decoders' order; nothing while the fetched bytes waiting
    /// for a decoder reach their bound.
    Pick pickReadLocked() {
        if (heldBytes >= kMostHeldBytes && heldBytes > 0)
            return {};
        return takeNextLocked(readStarted, nextUnread, readAheadLocked());
    }

    /// Whether reads lately did not wait: the decoders then read for themselves, no further ahead
    /// than they decode (reading further would only take the cores from the files in view).
    bool quickLocked() const { return waiting < kWaitingReads; }
    int readAheadLocked() const { return quickLocked() ? window : kReadAhead; }
    bool hasUnreadLocked() {
        return (heldBytes < kMostHeldBytes || heldBytes == 0) &&
               (!redraws.empty() || !loads.empty() ||
                nextInOrderLocked(readStarted, nextUnread, readAheadLocked()) >= 0);
    }

    bool hasReadsLocked() { return readsAhead && !quickLocked() && readers < kReadsInFlight && hasUnreadLocked(); }

    /// Takes note of whether a read waited for its file system.
    void readTookLocked(bool waited) { waiting += ((waited ? 1.0 : 0.0) - waiting) / 4; }

    void deliverLocked(int index, LoadedFile result) {
        results[index] = std::move(result);
        if (FolderLoader* target = notifier) {
            // Posted while the mutex holds the notifier alive; delivered only if it still lives.
            QMetaObject::invokeMethod(
                target,
                [target, runId = id, index] {
                    if (target->m_run && target->m_run->id == runId)
                        Q_EMIT target->fileReady(index);
                },
                Qt::QueuedConnection);
        }
    }

    void deliverLocked(const Job& job, LoadedFile result) {
        FolderLoader* target = notifier;
        if (job.redraw)
            redrawing.remove(job.path);
        if (!target)
            return;
        QMetaObject::invokeMethod(
            target,
            [target, runId = id, job, file = std::move(result)] {
                if (!target->m_run || target->m_run->id != runId)
                    return;
                if (job.redraw) {
                    if (!file.image.isNull())
                        Q_EMIT target->redrawn(job.path, file.image);
                    else
                        Q_EMIT target->redrawFailed(job.path,
                                                    file.error ? file.error->description()
                                                               : QStringLiteral("Invalid picture: %1").arg(job.path));
                } else {
                    Q_EMIT target->loaded(job.path, file);
                }
            },
            Qt::QueuedConnection);
    }

    /// Starts the readers and decoders there is work for. Any thread, with the mutex held. From
    /// the window's thread it starts one reader, which starts the others: starting a pool's
    /// thread costs about a tenth of a millisecond, and two dozen would hold up the window.
    static void startWorkersLocked(const std::shared_ptr<Run>& run, bool onWindowThread = false) {
        if (run->cancelled.load())
            return;
        while (run->hasReadsLocked() && !(onWindowThread && run->readers > 0)) {
            ++run->readers;
            background::readPool()->start([run] { read(run); });
        }
        while (run->workers < run->maxWorkers && run->hasWorkLocked()) {
            ++run->workers;
            pool()->start([run] { work(run); });
        }
    }

    static void read(const std::shared_ptr<Run>& run) {
        background::yieldToTheWindow();
        {
            QMutexLocker lock(&run->mutex);
            startWorkersLocked(run); // the other readers, if the window's thread started only this one
        }
        for (;;) {
            Pick pick;
            QSize size;
            bool draws = true;
            {
                QMutexLocker lock(&run->mutex);
                if (!run->cancelled.load() && !run->quickLocked())
                    pick = run->pickReadLocked();
                if (!pick.any()) {
                    --run->readers;
                    return;
                }
                size = pick.job ? pick.job->size : run->minThumbnail.isEmpty() ? run->renderSize : run->minThumbnail;
                draws = run->drawsLocked(pick);
            }
            const QString path = pick.job ? pick.job->path : run->paths.at(pick.index);
            const background::ReadClock clock;
            ThumbnailSourcePtr source = run->readFor(path, size, draws);
            const bool waited = clock.waited();
            QMutexLocker lock(&run->mutex);
            if (run->cancelled.load()) {
                --run->readers;
                lock.unlock();
                return; // what it read goes with it
            }
            run->readTookLocked(waited);
            run->heldBytes += source ? source->heldBytes() : 0;
            if (!pick.job)
                run->fetched.emplace(pick.index, std::move(source));
            else if (pick.job->redraw)
                run->fetchedRedraws.push_back(FetchedJob{std::move(*pick.job), std::move(source)});
            else
                run->fetchedLoads.push_back(FetchedJob{std::move(*pick.job), std::move(source)});
            startWorkersLocked(run);
        }
    }

    static void work(const std::shared_ptr<Run>& run) {
        background::yieldToTheWindow();
        for (;;) {
            Pick pick;
            QSize renderSize;
            QSize minThumbnail;
            bool draws = true;
            {
                QMutexLocker lock(&run->mutex);
                if (!run->cancelled.load())
                    pick = run->pickLocked();
                if (!pick.any()) {
                    --run->workers;
                    return;
                }
                renderSize = run->renderSize;
                minThumbnail = run->minThumbnail;
                draws = run->drawsLocked(pick);
            }
            if (pick.readHere) {
                const QString path = pick.job ? pick.job->path : run->paths.at(pick.index);
                const background::ReadClock clock;
                pick.source = run->readFor(path,
                                           pick.job                 ? pick.job->size
                                           : minThumbnail.isEmpty() ? renderSize
                                                                    : minThumbnail,
                                           draws);
                const bool waited = clock.waited();
                QMutexLocker lock(&run->mutex);
                --run->readers;
                run->readTookLocked(waited);
                if (waited)
                    startWorkersLocked(run); // the reads wait after all: readers take them over
            }
            const qint64 held = pick.readHere || !pick.source ? 0 : pick.source->heldBytes();
            LoadedFile result;
            if (pick.job)
                result = loadThumbnail(*run->loader, pick.job->path, pick.job->size, run->background,
                                       pick.job->redraw ? pick.job->size : QSize(), std::move(pick.source));
            else
                result = loadThumbnail(*run->loader, run->paths.at(pick.index), renderSize, run->background,
                                       minThumbnail, std::move(pick.source), draws);
            QMutexLocker lock(&run->mutex);
            run->heldBytes -= held;
            if (run->cancelled.load()) {
                --run->workers;
                return;
            }
            if (pick.job)
                run->deliverLocked(*pick.job, std::move(result));
            else
                run->deliverLocked(pick.index, std::move(result));
            if (held > 0)
                startWorkersLocked(run); // room for more reads
        }
    }
};

FolderLoader::FolderLoader(PictureLoaderPtr loader, QObject* parent) : QObject(parent), m_loader(std::move(loader)) {}

FolderLoader::~FolderLoader() {
    cancel();
}

QThreadPool* FolderLoader::pool() {
    return background::pool();
}

void FolderLoader::start(const QStringList& paths, QSize renderSize, const QColor& background, QSize minThumbnail,
                         bool network) {
    cancel();
    m_background = background;
    auto run = std::make_shared<Run>();
    run->loader = m_loader;
    run->paths = paths;
    run->renderSize = renderSize;
    run->background = background;
    run->minThumbnail = minThumbnail;
    run->maxWorkers = pool()->maxThreadCount();
    run->window = kAheadPerThread * run->maxWorkers;
    run->readsAhead = m_loader->readsAhead();
    run->waiting = network ? 1.0 : 0.0;
    run->started.resize(static_cast<std::size_t>(paths.size()), false);
    if (run->readsAhead)
        run->readStarted.resize(static_cast<std::size_t>(paths.size()), false);
    run->takenEarly.resize(static_cast<std::size_t>(paths.size()), false);
    run->notifier = this;
    m_run = std::move(run);
    pump();
}

void FolderLoader::setRenderSize(QSize renderSize) {
    if (m_run) {
        QMutexLocker lock(&m_run->mutex);
        m_run->renderSize = renderSize;
        m_run->minThumbnail = QSize();
    }
}

void FolderLoader::cancel() {
    if (!m_run)
        return;
    {
        QMutexLocker lock(&m_run->mutex);
        m_run->cancelled = true;
        m_run->notifier = nullptr;
        m_run->loads.clear();
        m_run->redraws.clear();
        m_run->fetched.clear();
        m_run->fetchedLoads.clear();
        m_run->fetchedRedraws.clear();
        m_run->heldBytes = 0;
    }
    m_run.reset();
}

bool FolderLoader::running() const {
    return m_run != nullptr;
}

int FolderLoader::fileCount() const {
    return m_run ? m_run->count() : 0;
}

void FolderLoader::setVisibleRange(int first, int last) {
    if (!m_run)
        return;
    {
        QMutexLocker lock(&m_run->mutex);
        m_run->visibleFirst = first;
        m_run->visibleLast = last;
    }
    pump();
}

void FolderLoader::setDrawnRange(int first, int last) {
    if (!m_run)
        return;
    QMutexLocker lock(&m_run->mutex);
    m_run->drawnFirst = first;
    m_run->drawnLast = last;
}

bool FolderLoader::isReady(int index) const {
    if (!m_run || index < 0 || index >= m_run->count())
        return false;
    QMutexLocker lock(&m_run->mutex);
    return m_run->results.count(index) > 0 || m_run->takenEarly[static_cast<std::size_t>(index)];
}

LoadedFile FolderLoader::takeEarly(int index) {
    if (!m_run || index < 0 || index >= m_run->count())
        return {};
    QMutexLocker lock(&m_run->mutex);
    const auto found = m_run->results.find(index);
    if (found == m_run->results.end() || !found->second.picture)
        return {};
    LoadedFile taken = std::move(found->second);
    m_run->results.erase(found);
    m_run->takenEarly[static_cast<std::size_t>(index)] = true;
    return taken;
}

LoadedFile FolderLoader::take(int index) {
    if (!m_run || index < 0 || index >= m_run->count())
        return {};
    LoadedFile taken;
    {
        QMutexLocker lock(&m_run->mutex);
        const auto found = m_run->results.find(index);
        if (found != m_run->results.end()) {
            taken = std::move(found->second);
            m_run->results.erase(found);
        }
        m_run->cursor = std::max(m_run->cursor, index + 1);
    }
    pump();
    return taken;
}

void FolderLoader::load(const QString& path, QSize renderSize) {
    if (!m_run || renderSize.isEmpty())
        return;
    {
        QMutexLocker lock(&m_run->mutex);
        auto& loads = m_run->loads;
        const auto queued = std::find_if(loads.begin(), loads.end(), [&](const Run::Job& j) { return j.path == path; });
        if (queued != loads.end())
            queued->size = renderSize;
        else
            loads.push_back(Run::Job{path, renderSize, false});
    }
    pump();
}

void FolderLoader::setRedraws(std::vector<RedrawRequest> wanted) {
    if (!m_run)
        return;
    {
        QMutexLocker lock(&m_run->mutex);
        m_run->redraws.clear();
        // Fetched, not yet drawn: the view has moved on from them too.
        for (const Run::FetchedJob& dropped : m_run->fetchedRedraws) {
            m_run->redrawing.remove(dropped.job.path);
            m_run->heldBytes -= dropped.source ? dropped.source->heldBytes() : 0;
        }
        m_run->fetchedRedraws.clear();
        for (RedrawRequest& request : wanted)
            if (!request.size.isEmpty() && !m_run->redrawing.contains(request.path))
                m_run->redraws.push_back(Run::Job{std::move(request.path), request.size, true});
    }
    pump();
}

int FolderLoader::pendingJobs() const {
    if (!m_run)
        return 0;
    QMutexLocker lock(&m_run->mutex);
    return static_cast<int>(m_run->loads.size() + m_run->redraws.size() + m_run->fetchedLoads.size() +
                            m_run->fetchedRedraws.size());
}

void FolderLoader::pump() {
    if (!m_run)
        return;
    std::shared_ptr<Run> run = m_run;
    QMutexLocker lock(&run->mutex);
    Run::startWorkersLocked(run, true);
}

} // namespace thumbnails
