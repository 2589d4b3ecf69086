// SPDX-License-Identifier: GPL-2.0-or-later
#include "framella/thumbnails/FolderLoader.h"

#include "common/ErrorReport.h"
#include "framella/thumbnails/ThumbNailCell.h"
#include "platform/picture/PictureLoader.h"
#include "platform/picture/SmoothDraw.h"

#include <QDir>
#include <QMutex>
#include <QPainter>
#include <QThread>
#include <QThreadPool>

#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <utility>
#include <vector>

namespace thumbnails {
namespace {

const QString kSource = QStringLiteral("ctlThumbNailList");

std::atomic<std::uint64_t> g_nextRunId{1};

/// Decoding thumbnails yields to the window: a worker thread runs five steps nicer than the
/// program, so on a machine with few cores the window's own thread gets a core when it needs one
/// to draw. Once per pool thread.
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

QString joinPath(const QString& folder, const QString& name) {
    if (folder.endsWith(QLatin1Char('/')))
        return folder + name;
    return folder + QLatin1Char('/') + name;
}

QStringList listPictureFiles(const QString& folder, const QString& filter) {
    const QDir dir(folder);
    if (folder.isEmpty() || !dir.exists() || !dir.isReadable())
        throw AppError(errors::kPathNotFound, QStringLiteral("Path not found: %1").arg(folder), kSource);
    QStringList patterns;
    for (const QString& part : filter.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
        const QString pattern = part.trimmed();
        if (!pattern.isEmpty())
            patterns.append(pattern);
    }
    if (patterns.isEmpty())
        return {};
    return dir.entryList(patterns, QDir::Files, QDir::Name | QDir::IgnoreCase);
}

LoadedFile loadThumbnail(const PictureLoader& loader, const QString& path, QSize renderSize, const QColor& background,
                         QSize minThumbnail) {
    LoadedFile result;
    try {
        PictureThumbnail loaded = loader.LoadThumbnail(path, minThumbnail.isEmpty() ? renderSize : minThumbnail);
        result.picture = std::move(loaded.picture);
        if (!loaded.image.isNull() && !renderSize.isEmpty()) {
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

/// One listing being loaded, shared by the loader and its workers. Everything below the mutex is
/// guarded by it. An abandoned run is only marked: its workers stop at their next file.
struct FolderLoader::Run {
    std::uint64_t id = g_nextRunId++;
    const PictureLoader* loader = nullptr;
    QStringList paths;
    QColor background;
    int window = 1;
    int maxWorkers = 1;
    std::atomic<bool> cancelled{false};

    QMutex mutex;
    QSize renderSize; // may change while the run goes (another screen)
    QSize minThumbnail;
    QObject* notifier = nullptr; // the loader, while this run is its current one
    std::vector<std::optional<LoadedFile>> results;
    std::vector<bool> started;
    int cursor = 0;         // the next file to be taken
    int nextSequential = 0; // no file below this one is unstarted
    int visibleFirst = 0;
    int visibleLast = -1;
    int workers = 0;

    int count() const { return static_cast<int>(paths.size()); }

    /// The next file to decode, or -1: the first unstarted file in view when the view is away
    /// from the files in turn, else the next file in order within the window ahead of the cursor.
    int pickLocked() {
        const int n = count();
        while (nextSequential < n && started[static_cast<std::size_t>(nextSequential)])
            ++nextSequential;
        const int limit = cursor + window;
        for (int i = std::max(0, visibleFirst); i <= std::min(visibleLast, n - 1); ++i) {
            if (!started[static_cast<std::size_t>(i)]) {
                if (i >= limit)
                    return i;
                break;
            }
        }
        return nextSequential < n && nextSequential < limit ? nextSequential : -1;
    }

    static void work(const std::shared_ptr<Run>& run) {
        for (;;) {
            int index = -1;
            QSize renderSize;
            QSize minThumbnail;
            {
                QMutexLocker lock(&run->mutex);
                if (!run->cancelled.load())
                    index = run->pickLocked();
                if (index < 0) {
                    --run->workers;
                    return;
                }
                run->started[static_cast<std::size_t>(index)] = true;
                renderSize = run->renderSize;
                minThumbnail = run->minThumbnail;
            }
            LoadedFile result =
                loadThumbnail(*run->loader, run->paths.at(index), renderSize, run->background, minThumbnail);
            QMutexLocker lock(&run->mutex);
            if (run->cancelled.load()) {
                --run->workers;
                return;
            }
            run->results[static_cast<std::size_t>(index)] = std::move(result);
            if (auto* loader = qobject_cast<FolderLoader*>(run->notifier)) {
                // Posted while the mutex holds the notifier alive; delivered only if it still lives.
                QMetaObject::invokeMethod(
                    loader,
                    [loader, id = run->id, index] {
                        if (loader->m_run && loader->m_run->id == id)
                            Q_EMIT loader->fileReady(index);
                    },
                    Qt::QueuedConnection);
            }
        }
    }
};

/// Where redraws deliver: the loader while it lives, and the generation the drawings belong to.
struct FolderLoader::Inbox {
    QMutex mutex;
    FolderLoader* target = nullptr;
    std::uint64_t generation = 0;
};

FolderLoader::FolderLoader(const PictureLoader& loader, QObject* parent)
    : QObject(parent), m_loader(loader), m_inbox(std::make_shared<Inbox>()) {
    m_inbox->target = this;
}

FolderLoader::~FolderLoader() {
    cancel();
    QMutexLocker lock(&m_inbox->mutex);
    m_inbox->target = nullptr;
}

void FolderLoader::forgetRedraws() {
    QMutexLocker lock(&m_inbox->mutex);
    ++m_inbox->generation;
}

void FolderLoader::redraw(int cell, const QString& path, QSize renderSize) {
    if (renderSize.isEmpty())
        return;
    std::uint64_t generation = 0;
    {
        QMutexLocker lock(&m_inbox->mutex);
        generation = m_inbox->generation;
    }
    pool()->start(
        [inbox = m_inbox, loader = &m_loader, cell, path, generation, size = renderSize, background = m_background] {
            yieldToTheWindow();
            {
                QMutexLocker lock(&inbox->mutex);
                if (!inbox->target || inbox->generation != generation)
                    return;
            }
            // The loader outlives its users' loaders by contract; a gone target means nothing is drawn.
            LoadedFile file = loadThumbnail(*loader, path, size, background, size);
            QMutexLocker lock(&inbox->mutex);
            if (!inbox->target || inbox->generation != generation || file.image.isNull())
                return;
            FolderLoader* target = inbox->target;
            QMetaObject::invokeMethod(
                target,
                [target, inbox, generation, cell, image = std::move(file.image)] {
                    if (inbox->generation == generation)
                        Q_EMIT target->redrawn(cell, image);
                },
                Qt::QueuedConnection);
        });
}

QThreadPool* FolderLoader::pool() {
    // Deliberately never destroyed: a worker stuck on a hung file must not hold up the program's end.
    static QThreadPool* const shared = [] {
        auto* created = new QThreadPool;
        created->setMaxThreadCount(std::max(1, QThread::idealThreadCount()));
        return created;
    }();
    return shared;
}

void FolderLoader::start(const QStringList& paths, QSize renderSize, const QColor& background, QSize minThumbnail) {
    cancel();
    forgetRedraws();
    m_background = background;
    auto run = std::make_shared<Run>();
    run->loader = &m_loader;
    run->paths = paths;
    run->renderSize = renderSize;
    run->background = background;
    run->minThumbnail = minThumbnail;
    run->maxWorkers = pool()->maxThreadCount();
    run->window = kAheadPerThread * run->maxWorkers;
    run->results.resize(static_cast<std::size_t>(paths.size()));
    run->started.resize(static_cast<std::size_t>(paths.size()), false);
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

bool FolderLoader::isReady(int index) const {
    if (!m_run || index < 0 || index >= m_run->count())
        return false;
    QMutexLocker lock(&m_run->mutex);
    return m_run->results[static_cast<std::size_t>(index)].has_value();
}

LoadedFile FolderLoader::peek(int index) {
    if (!m_run || index < 0 || index >= m_run->count())
        return {};
    QMutexLocker lock(&m_run->mutex);
    auto& result = m_run->results[static_cast<std::size_t>(index)];
    if (!result)
        return {};
    return LoadedFile{result->picture, std::exchange(result->image, QImage()), std::nullopt};
}

LoadedFile FolderLoader::take(int index) {
    if (!m_run || index < 0 || index >= m_run->count())
        return {};
    LoadedFile taken;
    {
        QMutexLocker lock(&m_run->mutex);
        auto& result = m_run->results[static_cast<std::size_t>(index)];
        if (result)
            taken = std::move(*result);
        result.reset();
        m_run->cursor = std::max(m_run->cursor, index + 1);
    }
    pump();
    return taken;
}

void FolderLoader::pump() {
    if (!m_run)
        return;
    std::shared_ptr<Run> run = m_run;
    QMutexLocker lock(&run->mutex);
    while (run->workers < run->maxWorkers && run->pickLocked() >= 0) {
        ++run->workers;
        pool()->start([run] {
            yieldToTheWindow();
            Run::work(run);
        });
    }
}

} // namespace thumbnails
