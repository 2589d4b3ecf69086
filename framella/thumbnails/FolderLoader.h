// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include "common/AppError.h"
#include "common/Picture.h"
#include "platform/picture/PictureLoader.h"

#include <QColor>
#include <QImage>
#include <QObject>
#include <QSize>
#include <QStringList>

#include <memory>
#include <optional>
#include <utility>
#include <vector>

class QThreadPool;

namespace thumbnails {

/// What loading one file gave: its picture and the thumbnail drawn for it, or the error.
struct LoadedFile {
    PicturePtr picture;
    QImage image;
    std::optional<AppError> error;
    /// The picture without its drawing: its cell was out of the drawn range (`setDrawnRange`), and
    /// the drawing is asked for when the cell comes into view.
    bool undrawn = false;
};

/// A drawing wanted again: the file and the size of its cell's picture area in device pixels.
struct RedrawRequest {
    QString path;
    QSize size;
};

/// Decodes pictures for one shown folder on the program's background pool and draws their
/// thumbnails there: the folder's files in order, at most two per thread ahead of the file its
/// owner is waiting for (a view scrolled beyond that window first; results are kept until taken in
/// file order); with a loader that reads ahead, up to kReadsInFlight reads on the read pool fetch
/// the files up to kReadAhead ahead of that one for the decoders (bounded by kMostHeldBytes),
/// since a file on a network share waits tens of milliseconds for each read,
/// single files that arrive later or were written anew, and drawings of cells that let theirs go.
/// Drawings the view no longer needs are dropped before they start. Lives on the GUI thread; one
/// stop (`cancel`, or destroying it) ends everything, and never waits for a worker: a file that
/// hangs keeps only its own worker, and what that worker finds later goes nowhere.
class FolderLoader final : public QObject {
    Q_OBJECT
public:
    explicit FolderLoader(PictureLoaderPtr loader, QObject* parent = nullptr);
    ~FolderLoader() override;

    /// Starts loading `paths` with thumbnails of `renderSize` device pixels on `background`; work
    /// that was going is abandoned. `minThumbnail` is the smallest picture (device pixels) that
    /// draws the thumbnail sharply (`renderSize` when empty). `network`: the files are expected to
    /// wait for each read (a network share), so reading starts with many in flight rather than
    /// finding that out after its first reads; either way it follows how the reads go.
    void start(const QStringList& paths, QSize renderSize, const QColor& background, QSize minThumbnail = {},
               bool network = false);
    /// The thumbnails are wanted at another size from now on (the view moved to a screen of
    /// another density): the files of the running load not yet started are drawn at `renderSize`,
    /// which is then also the smallest picture that draws them sharply.
    void setRenderSize(QSize renderSize);
    /// Abandons everything: nothing more is reported.
    void cancel();
    bool running() const;
    int fileCount() const;

    /// Files `first` to `last` (0-based, inclusive) are on screen; they are decoded before others.
    void setVisibleRange(int first, int last);
    /// Only files `first` to `last` of the ordered load are drawn (the cells that keep drawings);
    /// the others come back `undrawn`, and where the loader knows a picture from a record of its
    /// thumbnail (a revisit's cache), that is all that is read. All files are drawn until this is
    /// called.
    void setDrawnRange(int first, int last);
    /// Whether file `index` has its result.
    bool isReady(int index) const;
    /// File `index`'s picture and image, taken before its turn to be shown at once: the file keeps
    /// its place in the order (it is still ready, and `take` then gives an empty result), but nothing
    /// of it waits here any more. A file that could not be read stays for its turn; then this gives
    /// an empty result.
    LoadedFile takeEarly(int index);
    /// Takes the result of file `index` (it must be ready) and moves the file-order position past
    /// it, which lets the next files start.
    LoadedFile take(int index);

    /// Loads one file anew, its picture and its drawing of `renderSize` device pixels (a file that
    /// arrived in the folder, or was written anew), before the files of the ordered load; `loaded`
    /// brings it. Asking again for a file not yet started changes nothing.
    void load(const QString& path, QSize renderSize);
    /// The drawings wanted now (cells in view that let theirs go or need one for another screen),
    /// through the disk cache where there is one. Replaces the ones asked for before: those not
    /// yet started are dropped, since the view has moved on. `redrawn` brings each.
    void setRedraws(std::vector<RedrawRequest> wanted);
    /// Single-file loads and redraws not started yet.
    int pendingJobs() const;

    /// The pool every loader decodes on (the program's background pool).
    static QThreadPool* pool();
    /// How many files may be decoded ahead of the one waited for, per pool thread.
    static constexpr int kAheadPerThread = 2;
    /// With a loader that reads ahead: the most reads in flight for one folder (a share answers
    /// each after a delay, and serves dozens at once; a local disk is not hurt by them), how many
    /// files they may fetch ahead of the one waited for, and the most fetched bytes that may wait
    /// for a decoder.
    static constexpr int kReadsInFlight = 24;
    /// How many of the recent reads must have waited for readers to read ahead; reads that do not
    /// wait (a local disk) are done by the decoders as they go, one call per file.
    static constexpr double kWaitingReads = 0.4;
    static constexpr int kReadAhead = 96;
    static constexpr qint64 kMostHeldBytes = qint64{96} << 20;

Q_SIGNALS:
    /// File `index`'s result has arrived (in any order). GUI thread.
    void fileReady(int index);
    /// A file asked for with `load` is loaded (or failed).
    void loaded(const QString& path, const thumbnails::LoadedFile& file);
    /// A drawing asked for with `setRedraws` is made.
    void redrawn(const QString& path, const QImage& image);
    /// A drawing asked for with `setRedraws` could not be made (the file went or cannot be read any
    /// more); `reason` is the loader's error description.
    void redrawFailed(const QString& path, const QString& reason);

private:
    struct Run;
    void pump();
    void ensureRun();

    PictureLoaderPtr m_loader;
    std::shared_ptr<Run> m_run;
    QColor m_background;
};

/// Loads one file for a thumbnail of `renderSize` pixels: the picture (through a thumbnail the
/// loader has ready when it has one of at least `minThumbnail` pixels) drawn fitted and centred on
/// `background`. Never throws: errors come back in the result. Safe on worker threads.
/// `source`: what the loader's ReadThumbnail fetched for it, if anything. `draw` false: a picture
/// with a thumbnail image comes back `undrawn` (a picture without one is drawn all the same, since
/// drawing it is what shows whether it can be).
LoadedFile loadThumbnail(const PictureLoader& loader, const QString& path, QSize renderSize, const QColor& background,
                         QSize minThumbnail, ThumbnailSourcePtr source = nullptr, bool draw = true);

} // namespace thumbnails
