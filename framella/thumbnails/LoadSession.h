// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include "common/AppError.h"
#include "common/BackgroundWork.h"
#include "framella/thumbnails/FolderListing.h"
#include "platform/picture/PictureLoader.h"

#include <QColor>
#include <QObject>
#include <QSet>
#include <QSize>
#include <QString>
#include <QStringList>

#include <deque>
#include <memory>
#include <optional>
#include <unordered_set>
#include <utility>
#include <vector>

class QFileSystemWatcher;
class QTimer;
class ThumbNailCell;

namespace thumbnails {

class FolderLoader;
class ThumbNailModel;
struct LoadedFile;

/// How a folder load ended, for the call that waits for it.
struct LoadOutcome {
    bool ended = false;
    bool cancelled = false;               ///< stopped before its end (nothing more was raised)
    std::optional<AppError> listingError; ///< the folder could not be listed
    std::vector<AppError> failures;       ///< files that could not be read, in file order
    int total = 0;
};

/// What a change of the shown folder did to the grid (cell indexes).
struct FolderUpdate {
    std::vector<int> added;
    std::vector<int> removed;
    std::vector<int> renamed;
    std::vector<int> rewritten;
    bool isEmpty() const { return added.empty() && removed.empty() && renamed.empty() && rewritten.empty(); }
};

/// What a load session tells the list that shows its cells. Everything is called on the GUI thread;
/// the list may stop the session (or go away) inside any of these, and the session then stops.
class LoadSessionHost {
public:
    virtual ~LoadSessionHost() = default;
    /// The folder holds `total` matching files (at least one); no cell is made yet.
    virtual void sessionListed(const QString& searchPath, int total) = 0;
    /// A cell stands in the grid for every file (still without pictures).
    virtual void sessionCellsMade() = 0;
    /// File `fileIndex` (0-based, file order) has gone into its cell (its picture or its failure).
    virtual void sessionFileDone(const QString& searchPath, const QString& name, int fileIndex, int total) = 0;
    /// Every file has been reported.
    virtual void sessionFinished(const QString& searchPath, int total) = 0;
    /// Cells are about to be added, removed or moved because the folder changed on disk.
    virtual void sessionCellsChanging() = 0;
    /// They were: the grid must follow.
    virtual void sessionFolderChanged(const FolderUpdate& update) = 0;
};

/// One shown folder, from the click that chose it until another folder, an emptied list or the end
/// of the list: it lists the folder off the GUI thread, owns the FolderLoader that decodes the
/// thumbnails, takes the results in file order (delivering them a slice of time at a time, so the
/// window paints and takes input between slices), keeps drawings only for the cells near the view
/// and asks again for those that come back into it, and afterwards follows the folder: files added,
/// removed, renamed or written anew reach the grid in batches. No widget; owned by the list, GUI
/// thread only. `cancel` is its one stop; after it nothing more happens.
class LoadSession final : public QObject {
    Q_OBJECT
public:
    /// `background` is what thumbnails are drawn on; `renderSize` their size in device pixels.
    LoadSession(PictureLoaderPtr loader, ThumbNailModel& model, LoadSessionHost& host, QSize renderSize,
                const QColor& background, QObject* parent = nullptr);
    ~LoadSession() override;

    /// Lists `searchPath` (patterns `filter`) and loads its files. `outcome` is filled as it goes.
    void start(const QString& searchPath, const QString& filter, std::shared_ptr<LoadOutcome> outcome);
    /// Ends everything at once: the load (its waiting caller sees `cancelled`), the decoding and the
    /// following of the folder.
    void cancel();
    bool isCancelled() const { return m_state == State::Cancelled; }
    /// True from start until every file was reported (or the session stopped).
    bool isLoading() const { return m_state == State::Listing || m_state == State::Loading; }
    const QString& searchPath() const { return m_searchPath; }
    /// True while one of its own turns is on the stack (it may then be stopped, not destroyed).
    bool isBusy() const { return m_busy > 0; }

    /// Grid places `first` to `last` are in view (0-based): files there are decoded first, cells
    /// near them keep their drawings and those that let theirs go get them again.
    void setVisiblePositions(int first, int last);
    /// Thumbnails are drawn at this size from now on (a screen of another density).
    void setRenderSize(QSize renderSize);

    /// How long the folder must be quiet before it is listed again, and the most a change waits.
    static constexpr int kSettleMs = 100;
    /// How long one turn of delivering results or applying changes may take before the window gets
    /// its turn.
    static constexpr int kSliceMs = 6;

    FolderLoader& folderLoader() const { return *m_folder; }

Q_SIGNALS:
    /// The load has ended (finished, failed or cancelled); the waiting caller may return.
    void loadEnded();

private:
    enum class State { Idle, Listing, Loading, Shown, Cancelled };
    struct Busy {
        explicit Busy(LoadSession& s) : session(s) { ++session.m_busy; }
        ~Busy() { --session.m_busy; }
        LoadSession& session;
    };
    /// Asks for the drawings of the cells in view that results left undrawn, once its scope ends.
    struct AskRedraws {
        explicit AskRedraws(LoadSession& s) : session(s) {}
        ~AskRedraws() {
            if (std::exchange(session.m_redrawsWanted, false) && session.m_state != State::Cancelled)
                session.requestRedraws();
        }
        LoadSession& session;
    };
    struct Diff;

    /// `network`: the folder is on a network share (its reads are expected to wait).
    void listed(FolderSnapshot snapshot, QStringList paths, bool network);
    void listingFailed(const AppError& error);
    void endLoad();
    void fileReady(int fileIndex);
    void deliver();
    void postDeliver();
    void showEarly(int fileIndex);
    void fill(ThumbNailCell& cell, LoadedFile result);
    void loaded(const QString& path, const LoadedFile& file);
    void redrawn(const QString& path, const QImage& image);
    void redrawFailed(const QString& path, const QString& reason);
    bool keeps(const ThumbNailCell& cell) const;
    void keepOrDrop(ThumbNailCell& cell);
    void requestRedraws();

    // Following the folder.
    void folderTouched();
    void startDiff();
    void diffed(Diff diff);
    void applyPending();
    void updateFileWatches();

    PictureLoaderPtr m_loader;
    ThumbNailModel& m_model;
    LoadSessionHost& m_host;
    FolderLoader* m_folder;
    std::shared_ptr<background::ReplyBox<LoadSession>> m_replies;
    std::shared_ptr<LoadOutcome> m_outcome;
    State m_state = State::Idle;
    int m_busy = 0;
    QString m_searchPath;
    QString m_filter;
    QSize m_renderSize;
    QColor m_background;

    // The load.
    QStringList m_paths; // file order
    int m_cursor = 0;    // the next file to report
    bool m_deliverPosted = false;

    // Which cells keep their drawings: those within two screenfuls of the view.
    int m_visibleFirst = 0;
    int m_visibleLast = -1;
    int m_keepFirst = 0;
    int m_keepLast = -1;
    std::unordered_set<int> m_drawn; // cell indexes that hold a drawing
    bool m_redrawsWanted = false;    // a cell in view got its picture without its drawing
    // Cells whose drawing could not be made while in view: they show the broken-picture mark and
    // are tried again when they come back into view, not at every scroll step in between.
    std::unordered_set<int> m_redrawFailed;

    // Following the folder.
    std::shared_ptr<const FolderSnapshot> m_snapshot; // by path
    QSet<QString> m_touchedFiles;                     // written in place, by their own notices
    std::unordered_set<int> m_retried;                // cells whose unreadable file was tried again
    QFileSystemWatcher* m_watcher = nullptr;
    QTimer* m_settle = nullptr;
    QTimer* m_watchFiles = nullptr;
    bool m_touched = false;
    bool m_diffRunning = false;
    std::deque<FolderChanges> m_pending;
    bool m_applyPosted = false;
    QSet<QString> m_watchedFiles;
    bool m_onNetwork = false; // the folder is on a network share: its files are not watched one by one
};

} // namespace thumbnails
