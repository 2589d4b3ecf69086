// SPDX-License-Identifier: GPL-2.0-or-later
#include "framella/thumbnails/LoadSession.h"

#include "common/BackgroundWork.h"
#include "framella/thumbnails/FolderLoader.h"
#include "framella/thumbnails/ThumbNailCell.h"
#include "framella/thumbnails/ThumbNailModel.h"

#include <QElapsedTimer>
#include <QFileSystemWatcher>
#include <QThreadPool>
#include <QTimer>

#include <algorithm>

namespace thumbnails {
namespace {

/// Files whose changes are watched one by one: those in view (a folder's own notices miss a file
/// written anew in place). More would cost the system's watches for little.
constexpr int kMostWatchedFiles = 256;
/// How many new cells one step makes before it looks at the clock, and one turn at most: a burst
/// of new files comes into the grid in batches, with the window's turn between them.
constexpr int kAddedPerStep = 64;
constexpr int kAddedPerTurn = 256;

} // namespace

/// A new listing of the followed folder and what changed since the last one.
struct LoadSession::Diff {
    std::shared_ptr<const FolderSnapshot> snapshot;
    FolderChanges changes;
    bool folderGone = false;
};

LoadSession::LoadSession(PictureLoaderPtr loader, ThumbNailModel& model, LoadSessionHost& host, QSize renderSize,
                         const QColor& background, QObject* parent)
    : QObject(parent),
      m_loader(std::move(loader)),
      m_model(model),
      m_host(host),
      m_folder(new FolderLoader(m_loader, this)),
      m_replies(std::make_shared<background::ReplyBox<LoadSession>>(this)),
      m_renderSize(renderSize),
      m_background(background) {
    connect(m_folder, &FolderLoader::fileReady, this, &LoadSession::fileReady);
    connect(m_folder, &FolderLoader::loaded, this, &LoadSession::loaded);
    connect(m_folder, &FolderLoader::redrawn, this, &LoadSession::redrawn);
    connect(m_folder, &FolderLoader::redrawFailed, this, &LoadSession::redrawFailed);
    m_settle = new QTimer(this);
    m_settle->setSingleShot(true);
    m_settle->setInterval(kSettleMs);
    connect(m_settle, &QTimer::timeout, this, &LoadSession::startDiff);
    m_watchFiles = new QTimer(this);
    m_watchFiles->setSingleShot(true);
    m_watchFiles->setInterval(300);
    connect(m_watchFiles, &QTimer::timeout, this, &LoadSession::updateFileWatches);
}

LoadSession::~LoadSession() {
    cancel();
}

void LoadSession::start(const QString& searchPath, const QString& filter, std::shared_ptr<LoadOutcome> outcome) {
    m_searchPath = searchPath;
    m_filter = filter;
    m_outcome = std::move(outcome);
    m_state = State::Listing;
    // Changes from now on are noticed; they are looked at once the load has ended.
    m_watcher = new QFileSystemWatcher(this);
    if (!searchPath.isEmpty())
        m_watcher->addPath(searchPath);
    connect(m_watcher, &QFileSystemWatcher::directoryChanged, this, &LoadSession::folderTouched);
    connect(m_watcher, &QFileSystemWatcher::fileChanged, this, [this](const QString& path) {
        m_touchedFiles.insert(path);
        folderTouched();
    });
    // Listing may wait on a slow disk or a network share: it is done on the pool.
    background::readPool()->start([box = m_replies, searchPath, filter] {
        background::yieldToTheWindow();
        try {
            // The paths are made here too: at 100,000 files that is a tenth of a second the
            // window would otherwise stand still for.
            FolderSnapshot snapshot = listFolderPaths(searchPath, filter);
            const bool network = onNetworkStorage(searchPath);
            QStringList paths;
            paths.reserve(static_cast<qsizetype>(snapshot.size()));
            for (const FolderEntry& entry : snapshot)
                paths.append(entry.name);
            box->post([snapshot = std::move(snapshot), paths = std::move(paths), network](LoadSession& s) mutable {
                if (s.m_state == State::Listing)
                    s.listed(std::move(snapshot), std::move(paths), network);
            });
        } catch (const AppError& error) {
            box->post([error](LoadSession& s) {
                if (s.m_state == State::Listing)
                    s.listingFailed(error);
            });
        }
    });
}

void LoadSession::cancel() {
    if (m_state == State::Cancelled)
        return;
    const bool waited = isLoading();
    m_state = State::Cancelled;
    m_replies->close();
    m_folder->cancel();
    if (m_watcher) {
        m_watcher->disconnect(this);
        delete m_watcher;
        m_watcher = nullptr;
    }
    m_settle->stop();
    m_watchFiles->stop();
    m_pending.clear();
    if (waited && m_outcome) {
        m_outcome->cancelled = true;
        m_outcome->ended = true;
        Q_EMIT loadEnded();
    }
}

// ---------------------------------------------------------------------------------------------
// The load

void LoadSession::listingFailed(const AppError& error) {
    if (m_state != State::Listing)
        return;
    m_outcome->listingError = error;
    m_state = State::Shown;
    if (m_watcher) {
        delete m_watcher; // nothing to follow
        m_watcher = nullptr;
    }
    endLoad();
}

void LoadSession::listed(FolderSnapshot snapshot, QStringList paths, bool network) {
    if (m_state != State::Listing)
        return;
    const int total = static_cast<int>(snapshot.size());
    m_outcome->total = total;
    m_onNetwork = network;
    // The folder as the grid knows it, by path: the strings are the cells' own.
    m_paths = std::move(paths);
    m_snapshot = std::make_shared<const FolderSnapshot>(std::move(snapshot));
    if (total == 0) {
        m_state = State::Shown;
        endLoad();
        return;
    }
    m_state = State::Loading;
    const Busy busy(*this);
    m_host.sessionListed(m_searchPath, total);
    if (m_state == State::Cancelled)
        return;
    // The first files are decoded on the pool while the cells are made here: in a big folder making
    // them takes as long as drawing the first screenful. Their results are taken once the cells stand.
    m_folder->start(m_paths, m_renderSize, m_background, {}, network);
    m_model.reserve(total);
    for (const QString& path : std::as_const(m_paths))
        m_model.append(path).SetVisible(true);
    m_host.sessionCellsMade();
    if (m_state == State::Cancelled)
        return;
    if (m_visibleLast >= m_visibleFirst)
        m_folder->setDrawnRange(m_keepFirst, m_keepLast);
    m_folder->setVisibleRange(m_visibleFirst, m_visibleLast);
    if (m_folder->isReady(m_cursor))
        postDeliver();
}

void LoadSession::endLoad() {
    m_outcome->ended = true;
    Q_EMIT loadEnded();
    if (m_touched && !m_settle->isActive())
        m_settle->start();
}

void LoadSession::fileReady(int fileIndex) {
    if (m_state != State::Loading)
        return;
    if (fileIndex == m_cursor)
        postDeliver();
    else
        showEarly(fileIndex);
}

void LoadSession::postDeliver() {
    if (m_deliverPosted)
        return;
    m_deliverPosted = true;
    QMetaObject::invokeMethod(this, &LoadSession::deliver, Qt::QueuedConnection);
}

void LoadSession::deliver() {
    m_deliverPosted = false;
    if (m_state != State::Loading)
        return;
    const Busy busy(*this);
    const AskRedraws askRedraws(*this);
    QElapsedTimer slice;
    slice.start();
    const int total = static_cast<int>(m_paths.size());
    while (m_cursor < total && m_folder->isReady(m_cursor)) {
        const int i = m_cursor++;
        LoadedFile result = m_folder->take(i);
        if (result.error)
            m_outcome->failures.push_back(*result.error);
        if (ThumbNailCell* cell = m_model.cellForPath(m_paths.at(i)))
            fill(*cell, std::move(result));
        const QString& path = m_paths.at(i);
        m_host.sessionFileDone(m_searchPath, path.mid(path.lastIndexOf(QLatin1Char('/')) + 1), i, total);
        if (m_state != State::Loading)
            return;
        // The window gets its turn between slices: it paints, and takes clicks and keys.
        if (m_cursor < total && slice.elapsed() >= kSliceMs) {
            if (m_folder->isReady(m_cursor))
                postDeliver();
            return;
        }
    }
    if (m_cursor < total)
        return; // the next file's fileReady brings it
    m_host.sessionFinished(m_searchPath, total);
    if (m_state != State::Loading)
        return;
    m_state = State::Shown;
    m_paths = QStringList();
    endLoad();
    updateFileWatches();
}

void LoadSession::showEarly(int fileIndex) {
    // A picture in view arrived before its turn: it is shown at once, its event comes in order.
    if (fileIndex < m_cursor || fileIndex >= static_cast<int>(m_paths.size()))
        return;
    ThumbNailCell* cell = m_model.cellForPath(m_paths.at(fileIndex));
    if (!cell || cell->Picture())
        return;
    // Taken now either way: a result waiting for its turn would hold its picture and its pixels.
    LoadedFile early = m_folder->takeEarly(fileIndex);
    if (!early.picture)
        return;
    const AskRedraws askRedraws(*this);
    if (keeps(*cell))
        fill(*cell, std::move(early));
    else
        cell->setPictureOnly(std::move(early.picture)); // drawn again if it comes into view
}

void LoadSession::fill(ThumbNailCell& cell, LoadedFile result) {
    if (result.picture && result.undrawn) {
        // Out of the kept range when it was loaded: drawn when its cell comes into view (which it
        // may have done since).
        if (!cell.Picture())
            cell.setPictureOnly(std::move(result.picture));
        if (!cell.loadFailure().isEmpty())
            cell.setLoadFailure({});
        if (keeps(cell))
            m_redrawsWanted = true;
    } else if (result.picture) {
        if (cell.Picture() && result.image.isNull())
            return; // its drawing came and went
        cell.setRenderedPicture(std::move(result.picture), std::move(result.image));
        if (!cell.loadFailure().isEmpty())
            cell.setLoadFailure({});
        keepOrDrop(cell);
    } else if (result.error) {
        cell.setLoadFailure(result.error->description());
    }
}

bool LoadSession::keeps(const ThumbNailCell& cell) const {
    const int position = m_model.positionOf(cell.index());
    return position >= m_keepFirst && position <= m_keepLast;
}

void LoadSession::keepOrDrop(ThumbNailCell& cell) {
    if (!cell.hasPictureImage())
        return;
    if (!keeps(cell)) {
        cell.dropPictureImage();
        m_drawn.erase(cell.index());
        return;
    }
    m_drawn.insert(cell.index());
}

void LoadSession::setVisiblePositions(int first, int last) {
    if (m_state == State::Cancelled)
        return;
    const bool moved = first != m_visibleFirst || last != m_visibleLast;
    m_visibleFirst = first;
    m_visibleLast = last;
    // Two screenfuls either side stay drawn, so scrolling back a little needs no redraw; memory
    // then follows the size of the view, not of the folder.
    const int span = std::max(1, last - first + 1);
    m_keepFirst = std::max(0, first - 2 * span);
    m_keepLast = last + 2 * span;
    if (m_state == State::Loading) {
        m_folder->setDrawnRange(m_keepFirst, m_keepLast);
        m_folder->setVisibleRange(first, last);
    }
    for (auto it = m_drawn.begin(); it != m_drawn.end();) {
        ThumbNailCell* cell = m_model.cell(*it);
        if (cell && keeps(*cell)) {
            ++it;
            continue;
        }
        if (cell)
            cell->dropPictureImage();
        it = m_drawn.erase(it);
    }
    for (auto it = m_redrawFailed.begin(); it != m_redrawFailed.end();) {
        const int position = m_model.positionOf(*it);
        if (position >= first && position <= last)
            ++it;
        else
            it = m_redrawFailed.erase(it); // out of view: tried again when it comes back
    }
    requestRedraws();
    if (moved && m_state == State::Shown)
        m_watchFiles->start();
}

void LoadSession::requestRedraws() {
    std::vector<RedrawRequest> wanted;
    for (int p = std::max(0, m_visibleFirst); p <= m_visibleLast; ++p) {
        const ThumbNailCell* cell = m_model.cellAt(p);
        if (!cell)
            break;
        if (cell->FilePath().isEmpty())
            continue;
        if (cell->needsRedraw()) {
            if (m_redrawFailed.count(cell->index()) == 0)
                wanted.push_back(RedrawRequest{cell->FilePath(), cell->pictureDeviceSize()});
        } else if (m_state == State::Shown && !cell->Picture() && !cell->loadFailure().isEmpty() &&
                   m_retried.insert(cell->index()).second) {
            // A file that could not be read may have been read while it was still being written:
            // it is tried once more when it comes into view.
            m_folder->load(cell->FilePath(), cell->pictureDeviceSize());
        }
    }
    m_folder->setRedraws(std::move(wanted));
}

void LoadSession::setRenderSize(QSize renderSize) {
    m_renderSize = renderSize;
    m_folder->setRenderSize(renderSize);
}

void LoadSession::redrawn(const QString& path, const QImage& image) {
    if (m_state == State::Cancelled)
        return;
    ThumbNailCell* cell = m_model.cellForPath(path);
    if (!cell || !keeps(*cell))
        return;
    m_redrawFailed.erase(cell->index());
    cell->restorePictureImage(image);
    if (cell->hasPictureImage() && !cell->loadFailure().isEmpty())
        cell->setLoadFailure({}); // the file is back
    keepOrDrop(*cell);
}

void LoadSession::redrawFailed(const QString& path, const QString& reason) {
    if (m_state == State::Cancelled)
        return;
    ThumbNailCell* cell = m_model.cellForPath(path);
    if (!cell)
        return;
    // Shown in the cell (the mark, and the reason as its tooltip), never in a message box: this is
    // drawing, not a command the user gave.
    m_redrawFailed.insert(cell->index());
    cell->setLoadFailure(reason);
}

void LoadSession::loaded(const QString& path, const LoadedFile& file) {
    if (m_state == State::Cancelled)
        return;
    ThumbNailCell* cell = m_model.cellForPath(path);
    if (!cell)
        return;
    fill(*cell, file);
}

// ---------------------------------------------------------------------------------------------
// Following the folder

void LoadSession::folderTouched() {
    m_touched = true;
    // The first notice of a burst waits a moment for the rest; later ones wait for the running
    // comparison. Either way a change is seen within a fraction of a second.
    if (m_state == State::Shown && !m_diffRunning && !m_settle->isActive())
        m_settle->start(kSettleMs);
}

void LoadSession::startDiff() {
    if (m_state != State::Shown || m_diffRunning || !m_snapshot)
        return;
    m_touched = false;
    m_diffRunning = true;
    QSet<QString> touchedFiles = std::exchange(m_touchedFiles, {});
    background::readPool()->start([box = m_replies, before = m_snapshot, folder = m_searchPath, filter = m_filter,
                                   touchedFiles = std::move(touchedFiles)] {
        background::yieldToTheWindow();
        Diff diff;
        try {
            // Names and inodes only, in the order the folder gives them: what is new is sorted alone.
            FolderSnapshot after = listFolder(folder, filter, ListOrder::AsFound);
            diff.changes = diffListings(*before, after);
            for (FolderEntry& entry : diff.changes.added)
                entry.name = joinPath(folder, entry.name);
            for (auto& [oldPath, entry] : diff.changes.renamed)
                entry.name = joinPath(folder, entry.name);
            for (FolderEntry& entry : diff.changes.rewritten)
                entry.name = joinPath(folder, entry.name);
            // Files written anew in place keep their names and inodes: their own notices tell.
            for (const FolderEntry& entry : after) {
                const QString path = touchedFiles.isEmpty() ? QString() : joinPath(folder, entry.name);
                if (path.isEmpty() || !touchedFiles.contains(path))
                    continue;
                const bool known = std::any_of(diff.changes.rewritten.begin(), diff.changes.rewritten.end(),
                                               [&](const FolderEntry& e) { return e.name == path; });
                if (!known)
                    diff.changes.rewritten.push_back(FolderEntry{path, entry.inode});
            }
            shareNames(*before, after, folder);
            diff.snapshot = std::make_shared<const FolderSnapshot>(std::move(after));
        } catch (const AppError&) {
            // The folder itself went: so did its pictures.
            diff.folderGone = true;
            diff.snapshot = std::make_shared<const FolderSnapshot>();
            diff.changes = diffListings(*before, {});
        }
        box->post([diff = std::move(diff)](LoadSession& s) mutable {
            if (s.m_state == State::Shown)
                s.diffed(std::move(diff));
        });
    });
}

void LoadSession::diffed(Diff diff) {
    m_diffRunning = false;
    m_snapshot = std::move(diff.snapshot);
    if (diff.folderGone && m_watcher) {
        delete m_watcher;
        m_watcher = nullptr;
        m_watchedFiles.clear();
    }
    if (!diff.changes.isEmpty()) {
        m_pending.push_back(std::move(diff.changes));
        applyPending();
    }
    if (m_state != State::Shown)
        return;
    if (m_touched)
        m_settle->start(kSettleMs);
}

void LoadSession::applyPending() {
    m_applyPosted = false;
    if (m_state != State::Shown || m_pending.empty())
        return;
    const Busy busy(*this);
    QElapsedTimer slice;
    slice.start();
    m_host.sessionCellsChanging();
    if (m_state != State::Shown)
        return;
    FolderUpdate update;
    while (!m_pending.empty() && static_cast<int>(update.added.size()) < kAddedPerTurn &&
           (update.isEmpty() || slice.elapsed() < kSliceMs)) {
        FolderChanges& changes = m_pending.front();
        // Removals, renames and rewrites cost little each: all at once.
        if (!changes.removed.empty()) {
            std::vector<int> going;
            for (const QString& path : changes.removed) {
                if (ThumbNailCell* cell = m_model.cellForPath(path)) {
                    going.push_back(cell->index());
                    m_drawn.erase(cell->index());
                }
            }
            m_model.remove(going);
            update.removed.insert(update.removed.end(), going.begin(), going.end());
            changes.removed.clear();
        }
        for (const auto& [oldPath, entry] : changes.renamed) {
            ThumbNailCell* cell = m_model.cellForPath(oldPath);
            if (!cell)
                continue;
            const QString& path = entry.name;
            m_model.moveToFile(*cell, path);
            // Its picture still names the old file: it is made again from the new one.
            m_folder->load(path, cell->pictureDeviceSize());
            update.renamed.push_back(cell->index());
        }
        changes.renamed.clear();
        for (const FolderEntry& entry : changes.rewritten) {
            const QString& path = entry.name;
            if (ThumbNailCell* cell = m_model.cellForPath(path)) {
                m_folder->load(path, cell->pictureDeviceSize());
                update.rewritten.push_back(cell->index());
            }
        }
        changes.rewritten.clear();
        // New files: a few at a time, so a burst of a thousand comes in over several frames.
        while (!changes.added.empty() && static_cast<int>(update.added.size()) < kAddedPerTurn &&
               (update.added.empty() || slice.elapsed() < kSliceMs)) {
            const std::size_t n = std::min<std::size_t>(kAddedPerStep, changes.added.size());
            QStringList paths;
            for (std::size_t i = 0; i < n; ++i)
                paths.append(changes.added[i].name);
            changes.added.erase(changes.added.begin(), changes.added.begin() + static_cast<std::ptrdiff_t>(n));
            for (ThumbNailCell* cell : m_model.insertInNameOrder(paths)) {
                cell->SetVisible(true);
                update.added.push_back(cell->index());
            }
        }
        if (changes.isEmpty())
            m_pending.pop_front();
    }
    m_host.sessionFolderChanged(update);
    if (m_state != State::Shown)
        return;
    // The new files' pictures: those in view first.
    std::vector<ThumbNailCell*> added;
    for (const int index : update.added)
        if (ThumbNailCell* cell = m_model.cell(index))
            added.push_back(cell);
    std::stable_partition(added.begin(), added.end(), [this](const ThumbNailCell* cell) {
        const int p = m_model.positionOf(cell->index());
        return p >= m_visibleFirst && p <= m_visibleLast;
    });
    for (ThumbNailCell* cell : added)
        m_folder->load(cell->FilePath(), cell->pictureDeviceSize());
    if (!m_pending.empty() && !m_applyPosted) {
        m_applyPosted = true;
        QMetaObject::invokeMethod(this, &LoadSession::applyPending, Qt::QueuedConnection);
    }
    updateFileWatches();
}

void LoadSession::updateFileWatches() {
    // A share's file notices tell only of writes made through this machine, and watching a file
    // there asks the share for it on the window's thread, one file after another: its files are not
    // watched one by one (the folder is, for what this machine does in it).
    if (!m_watcher || m_state != State::Shown || m_onNetwork)
        return;
    QSet<QString> wanted;
    for (int p = std::max(0, m_visibleFirst); p <= m_visibleLast && wanted.size() < kMostWatchedFiles; ++p) {
        const ThumbNailCell* cell = m_model.cellAt(p);
        if (!cell)
            break;
        if (!cell->FilePath().isEmpty())
            wanted.insert(cell->FilePath());
    }
    QStringList gone;
    for (const QString& path : std::as_const(m_watchedFiles))
        if (!wanted.contains(path))
            gone.append(path);
    QStringList coming;
    for (const QString& path : std::as_const(wanted))
        if (!m_watchedFiles.contains(path))
            coming.append(path);
    if (!gone.isEmpty())
        m_watcher->removePaths(gone);
    if (!coming.isEmpty())
        m_watcher->addPaths(coming);
    m_watchedFiles = std::move(wanted);
}

} // namespace thumbnails
