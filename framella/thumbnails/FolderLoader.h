// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include "common/AppError.h"
#include "common/Picture.h"

#include <QColor>
#include <QImage>
#include <QObject>
#include <QSize>
#include <QStringList>

#include <memory>
#include <optional>

class PictureLoader;
class QThreadPool;

namespace thumbnails {

/// What loading one file gave: its picture and the thumbnail drawn for it, or the error.
struct LoadedFile {
    PicturePtr picture;
    QImage image;
    std::optional<AppError> error;
};

/// The names of the folder's ordinary, not hidden files that match one of the ";"-separated
/// patterns (case-insensitively), sorted by name without regard to case. A folder that cannot be
/// listed throws AppError 76.
QStringList listPictureFiles(const QString& folder, const QString& filter);
/// Joins a folder and a name without doubling the separator.
QString joinPath(const QString& folder, const QString& name);

/// Decodes the pictures of one folder listing on a process-wide thread pool and draws their
/// thumbnails there. Files in view go first, the rest in file order at most two per thread ahead
/// of the file its owner is waiting for; results are kept until taken in file order. Lives on the
/// GUI thread. Destroying it or starting another run never waits for a worker: a file that hangs
/// keeps its worker busy, and what that worker finds later goes nowhere.
class FolderLoader final : public QObject {
    Q_OBJECT
public:
    explicit FolderLoader(const PictureLoader& loader, QObject* parent = nullptr);
    ~FolderLoader() override;

    /// Starts loading `paths` with thumbnails of `renderSize` device pixels on `background`; a run
    /// that was going is abandoned. `minThumbnail` is the smallest picture (device pixels) that
    /// draws the thumbnail sharply (`renderSize` when empty).
    void start(const QStringList& paths, QSize renderSize, const QColor& background, QSize minThumbnail = {});
    /// The thumbnails are wanted at another size from now on (the view moved to a screen of
    /// another density): the files of the running load not yet started are drawn at `renderSize`,
    /// which is then also the smallest picture that draws them sharply.
    void setRenderSize(QSize renderSize);
    /// Abandons the running load: nothing more is reported from it.
    void cancel();
    bool running() const;
    int fileCount() const;

    /// Files `first` to `last` (0-based, inclusive) are on screen; they are decoded before others.
    void setVisibleRange(int first, int last);
    /// Whether file `index` has its result.
    bool isReady(int index) const;
    /// File `index`'s picture and image for showing them before its turn. The image is handed
    /// over (a later take gives none), so results waiting for their turn hold no pixels.
    LoadedFile peek(int index);
    /// Takes the result of file `index` (it must be ready) and moves the file-order position past
    /// it, which lets the next files start.
    LoadedFile take(int index);

    /// Draws the thumbnail of `path` again at `renderSize` device pixels (through the disk cache
    /// where there is one), for a cell that let go of its drawing or needs one for another screen;
    /// `redrawn` brings it unless this loader is gone or `forgetRedraws` was called since.
    void redraw(int cell, const QString& path, QSize renderSize);
    void forgetRedraws();

    /// The pool every loader decodes on. It is never destroyed, so no exit waits for a hung file.
    static QThreadPool* pool();
    /// How many files may be decoded ahead of the one waited for, per pool thread.
    static constexpr int kAheadPerThread = 2;

Q_SIGNALS:
    /// File `index`'s result has arrived (in any order). GUI thread.
    void fileReady(int index);
    /// A redraw asked for with `redraw` is finished.
    void redrawn(int index, const QImage& image);

private:
    struct Run;
    struct Inbox;
    void pump();

    const PictureLoader& m_loader;
    std::shared_ptr<Run> m_run;
    std::shared_ptr<Inbox> m_inbox;
    QColor m_background;
};

/// Loads one file for a thumbnail of `renderSize` pixels: the picture (through a thumbnail the
/// loader has ready when it has one of at least `minThumbnail` pixels) drawn fitted and centred on
/// `background`. Never throws: errors come back in the result. Safe on worker threads.
LoadedFile loadThumbnail(const PictureLoader& loader, const QString& path, QSize renderSize, const QColor& background,
                         QSize minThumbnail);

} // namespace thumbnails
