// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include "platform/picture/DecodeLimits.h"
#include "platform/picture/InFlightCalls.h"
#include "platform/picture/LoadedPictures.h"
#include "platform/picture/PictureFormats.h"
#include "platform/picture/PictureLoader.h"
#include "platform/picture/PixelCache.h"
#include "platform/picture/ThumbnailCache.h"

#include <QDateTime>

#include <memory>
#include <optional>

/// The real picture loader: JPEG (shown upright after its EXIF orientation), PNG, GIF (first frame),
/// BMP, ICO, PCX and EMF, recognised by content whatever the file's extension. Raster pictures decode
/// at the size they are drawn through one PixelCache with a memory budget, shared by every picture
/// this loader makes. Thread-safe; the thumbnail list calls it from worker threads.
/// `thumbnails` null: no disk cache.
class FilePictureLoader final : public PictureLoader {
public:
    explicit FilePictureLoader(
        std::shared_ptr<picture::PixelCache> cache = std::make_shared<picture::PixelCache>(),
        picture::DecodeLimits limits = {},
        std::shared_ptr<const picture::ThumbnailCache> thumbnails = std::make_shared<picture::ThumbnailCache>());
    /// Waits for the worker threads still loading through it.
    ~FilePictureLoader() override;

    PicturePtr LoadPicture(const QString& path) const override;
    /// Raster pictures come with a thumbnail image: from the desktop's thumbnail cache when it
    /// holds a current one, else a JPEG's embedded camera thumbnail when it is large enough and has
    /// the picture's shape, else a reduced decode; the last two are stored in the cache. The
    /// picture keeps no pixels of its own. Metafiles and PCX load as LoadPicture does.
    PictureThumbnail LoadThumbnail(const QString& path, QSize minSize) const override;
    /// LoadThumbnail in its two steps. Reading: the file's status and its cache entry; else the
    /// file's first 128 KiB in one request, which is all a camera photo whose own thumbnail serves
    /// needs; else the whole file in one read (larger than 256 MiB: decoded from the file later).
    bool readsAhead() const override { return true; }
    ThumbnailSourcePtr ReadThumbnail(const QString& path, QSize minSize) const override;
    /// For a thumbnail not drawn now: the file's status and the head of its cache entry; when that
    /// is not a current entry, ReadThumbnail.
    ThumbnailSourcePtr ReadThumbnailRecord(const QString& path, QSize minSize) const override;
    PictureThumbnail DecodeThumbnail(const QString& path, QSize minSize, ThumbnailSourcePtr source) const override;

    const std::shared_ptr<picture::PixelCache>& cache() const { return m_cache; }

    /// Largest side of the small rendition decoded when a picture is loaded (it proves the file
    /// decodes and serves thumbnails without a second decode).
    static constexpr int kProbeSide = 160;

private:
    ThumbnailSourcePtr readThumbnail(const QString& path, QSize minSize, bool recordServes) const;
    /// Whether a cache entry (or its record) holds a thumbnail that serves `minSize`.
    bool cacheEntryServes(const picture::ThumbnailCache::Entry& entry, QSize minSize) const;
    std::optional<PictureThumbnail> fromCacheEntry(const QString& path, QSize minSize,
                                                   const picture::ThumbnailCache::Entry& entry) const;
    /// The measured picture when a JPEG's first bytes hold all its thumbnail needs.
    std::optional<picture::OpenedRaster> headServes(const QString& path, const QByteArray& head, QSize minSize) const;
    /// A raster picture's thumbnail from the file's bytes open in `device`; `whole` holds them all
    /// when they are in memory (else a decode reads the file); `measured`, the picture as openRaster
    /// measured it already.
    PictureThumbnail rasterThumbnail(QIODevice& device, const QString& path, picture::FileFormat format, QSize minSize,
                                     const QDateTime& modified, const QByteArray& whole,
                                     std::optional<picture::OpenedRaster> measured = std::nullopt) const;

    std::shared_ptr<picture::PixelCache> m_cache;
    picture::DecodeLimits m_limits;
    std::shared_ptr<const picture::ThumbnailCache> m_thumbnails; // none: no disk cache
    mutable picture::InFlightCalls m_calls;
};
