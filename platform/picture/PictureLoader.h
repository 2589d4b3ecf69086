// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include "common/Picture.h"

#include <QImage>
#include <QSize>
#include <QString>

#include <memory>

/// A picture and, when the loader had one at hand, an image of it for a thumbnail (same aspect
/// ratio, upright): at least the size asked for (unless the picture is smaller), possibly larger,
/// so that the caller shrinks it only once to what it draws.
struct PictureThumbnail {
    PicturePtr picture;
    QImage image; ///< null: draw the picture itself (unless `recordOnly`)
    /// The picture was told by a record of its thumbnail, which was not loaded (ReadThumbnailRecord):
    /// the thumbnail is to be asked for when it is drawn.
    bool recordOnly = false;
};

/// What the reading step of a thumbnail fetched (the loader's own kind; callers only hand it back):
/// the file's status, its cached thumbnail, or the bytes the decoding needs.
class ThumbnailSource {
public:
    virtual ~ThumbnailSource() = default;
    /// Bytes of the file held in memory (what a caller bounds its reading ahead by).
    virtual qint64 heldBytes() const = 0;
};
using ThumbnailSourcePtr = std::unique_ptr<ThumbnailSource>;

/// Loads picture files into Picture handles. Thread-safe: the thumbnail list calls it from worker
/// threads. Formats are recognised by content, not by extension.
class PictureLoader {
public:
    virtual ~PictureLoader() = default;

    /// Loads the picture at `path`. Throws AppError 53 ("File not found") for a missing file and
    /// 481 ("Invalid picture") for one that cannot be decoded; both descriptions name the file, and
    /// 481's gives a short reason in brackets after it.
    virtual PicturePtr LoadPicture(const QString& path) const = 0;

    /// Loads the picture at `path` for a thumbnail that needs at least `minSize` pixels (device
    /// pixels, fitted into that box). A loader that has a small image ready (a camera's embedded
    /// thumbnail, a cached one) returns it with the picture; throws as LoadPicture does.
    virtual PictureThumbnail LoadThumbnail(const QString& path, QSize minSize) const {
        Q_UNUSED(minSize);
        return {LoadPicture(path), {}};
    }

    /// Whether LoadThumbnail comes apart into ReadThumbnail and DecodeThumbnail, so that a caller
    /// can keep many reads in flight (a network share answers each after a delay) while it decodes
    /// on as many threads as there are cores.
    virtual bool readsAhead() const { return false; }
    /// The waiting part of LoadThumbnail: everything it asks of the file system (the file's status,
    /// its cached thumbnail, the bytes the decoding needs, in few large reads), and little computing.
    /// Never throws: a failure is kept in the source, and DecodeThumbnail throws it. Null when the
    /// loader does not read ahead.
    virtual ThumbnailSourcePtr ReadThumbnail(const QString& path, QSize minSize) const {
        Q_UNUSED(path);
        Q_UNUSED(minSize);
        return nullptr;
    }
    /// ReadThumbnail for a thumbnail that is not drawn now (its cell is out of view): where the
    /// loader knows the picture from a record without loading its thumbnail (a current entry of
    /// the disk cache), the source holds only that, and DecodeThumbnail gives the picture with
    /// `recordOnly` set; otherwise it is ReadThumbnail.
    virtual ThumbnailSourcePtr ReadThumbnailRecord(const QString& path, QSize minSize) const {
        return ReadThumbnail(path, minSize);
    }
    /// The decoding part: LoadThumbnail's result from what ReadThumbnail fetched, without waiting on
    /// the file again (a cached thumbnail may be written). Throws as LoadThumbnail does. Without a
    /// source it is LoadThumbnail.
    virtual PictureThumbnail DecodeThumbnail(const QString& path, QSize minSize, ThumbnailSourcePtr source) const {
        Q_UNUSED(source);
        return LoadThumbnail(path, minSize);
    }
};

/// A loader as its users hold it: every holder, worker threads included, keeps it alive while it
/// calls it.
using PictureLoaderPtr = std::shared_ptr<const PictureLoader>;
