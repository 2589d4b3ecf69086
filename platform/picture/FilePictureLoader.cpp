// SPDX-License-Identifier: GPL-2.0-or-later
#include "platform/picture/FilePictureLoader.h"

#include "common/AppError.h"
#include "platform/picture/ColourProfiles.h"
#include "platform/picture/EmfRenderer.h"
#include "platform/picture/ExifThumbnail.h"
#include "platform/picture/FilePictures.h"
#include "platform/picture/PictureFiles.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>

#include <new>

using namespace picture;

namespace {

// Metafiles are read whole; real ones are a few hundred kilobytes.
constexpr std::int64_t kMaxMetafileBytes = 64 * 1024 * 1024;

// Where a JPEG's EXIF block and colour profile must begin and end to be found.
constexpr qint64 kExifHeadBytes = 128 * 1024;

/// Whether an image of `have` pixels draws a picture of `picture` pixels fitted into `box` without
/// enlarging (a pixel of rounding allowed).
bool covers(QSize have, QSize picture, QSize box) {
    const QSize needed = picture.scaled(box, Qt::KeepAspectRatio).boundedTo(picture);
    return have.width() + 1 >= needed.width() && have.height() + 1 >= needed.height();
}

// The small rendition decoded at load: the upright size fitted into a kProbeSide square.
QSize probeSize(QSize upright) {
    return upright.boundedTo(QSize(FilePictureLoader::kProbeSide, FilePictureLoader::kProbeSide)) == upright
               ? upright
               : upright.scaled(FilePictureLoader::kProbeSide, FilePictureLoader::kProbeSide, Qt::KeepAspectRatio)
                     .expandedTo(QSize(1, 1));
}

/// Whether a thumbnail of a picture of `upright` pixels is worth keeping in the disk cache's flavour
/// of `side` pixels: an entry that holds the whole picture is no quicker to read than the picture
/// itself, and writing it only costs (a folder of small pictures would take three times as long).
bool worthCaching(QSize upright, int side) {
    return upright.width() > side || upright.height() > side;
}

PictureKind kindOf(FileFormat format) {
    return format == FileFormat::Ico ? PictureKind::Icon : PictureKind::Bitmap;
}

FileFormat sniffFile(QFile& file) {
    const QByteArray head = file.peek(kSniffBytes);
    return sniffFormat(asBytes(head));
}

PicturePtr loadMetafile(const QString& path, const DecodeLimits& limits) {
    QByteArray emf = readPictureFile(path, std::min(limits.maxBytes, kMaxMetafileBytes));
    const auto himetric = emfFrameHimetric(asBytes(emf));
    const QString problem = checkEmf(asBytes(emf));
    if (!problem.isEmpty())
        throwInvalidPicture(path, problem);
    if (!himetric)
        throwInvalidPicture(path, QStringLiteral("damaged header"));
    return std::make_shared<const MetafilePicture>(std::move(emf), *himetric, limits);
}

/// A camera's own thumbnail of a JPEG, upright and in sRGB (it shares the photo's colour profile),
/// when it has the photo's shape and covers `box`; null otherwise.
QImage cameraThumbnail(QFile& file, const OpenedRaster& opened, QSize box) {
    if (!file.seek(0))
        return {};
    const QByteArray head = file.read(kExifHeadBytes);
    const auto embedded = findEmbeddedThumbnail(asBytes(head));
    if (!embedded)
        return {};
    QImage thumbnail = QImage::fromData(embedded->jpeg, "JPEG");
    const QSize stored = opened.quarterTurned ? opened.source.uprightSize.transposed() : opened.source.uprightSize;
    const bool turned = embedded->orientation >= 5;
    if (thumbnail.isNull() || !acceptEmbeddedThumbnail(thumbnail.size(), stored, turned ? box.transposed() : box))
        return {};
    thumbnail = uprightImage(thumbnail, embedded->orientation);
    thumbnail.setColorSpace(colourSpaceOfProfile(jpegIccProfile(asBytes(head))));
    return drawablePixels(std::move(thumbnail));
}

} // namespace

FilePictureLoader::FilePictureLoader(std::shared_ptr<PixelCache> cache, DecodeLimits limits,
                                     std::shared_ptr<const ThumbnailCache> thumbnails)
    : m_cache(cache ? std::move(cache) : std::make_shared<PixelCache>()),
      m_limits(limits),
      m_thumbnails(std::move(thumbnails)) {}

FilePictureLoader::~FilePictureLoader() {
    m_calls.waitForNone();
}

PictureThumbnail FilePictureLoader::LoadThumbnail(const QString& path, QSize minSize) const {
    const InFlightCalls::Scope call(m_calls);
    try {
        const QFileInfo info(path);
        if (path.isEmpty() || !info.exists() || info.isDir())
            throwFileNotFound(path);
        const QDateTime modified = info.lastModified();
        const int side = m_thumbnails ? ThumbnailCache::flavourSide(minSize) : 0;
        if (side > 0) {
            const auto entry = m_thumbnails->read(path, modified, side);
            const FileFormat format = entry ? formatOfMimeType(entry->mimeType) : FileFormat::Unknown;
            if (format != FileFormat::Unknown && !entry->pictureSize.isEmpty() &&
                fitsLimits(entry->pictureSize.width(), entry->pictureSize.height(), 4, m_limits) &&
                covers(entry->image.size(), entry->pictureSize, minSize)) {
                RasterSource source{path, format, entry->pictureSize};
                return {std::make_shared<const RasterFilePicture>(std::move(source), kindOf(format), m_cache, m_limits,
                                                                  QImage()),
                        entry->image};
            }
        }

        QFile file(path);
        openPictureFile(file);
        const FileFormat format = sniffFile(file);
        if (format == FileFormat::Unknown || format == FileFormat::Emf) {
            file.close();
            return {LoadPicture(path), {}};
        }
        // The same measuring as every other view, so the grid refuses what they refuse.
        const QSize box = side > 0 ? QSize(side, side) : minSize;
        OpenedRaster opened = openRaster(file, format, m_limits, box);
        const QSize upright = opened.source.uprightSize;
        QImage image = std::move(opened.pixels);
        if (image.isNull() && format == FileFormat::Jpeg)
            image = cameraThumbnail(file, opened, minSize);
        file.close();
        if (image.isNull()) {
            // Decoded for the thumbnail only: handed out, not kept in the pixel cache. It is shrunk
            // once for the cache entry and once for the drawing, each straight from the decode.
            image = decodeRasterCovering(opened.source, upright.scaled(box, Qt::KeepAspectRatio).boundedTo(upright),
                                         m_limits);
        }
        if (side > 0 && covers(image.size(), upright, QSize(side, side)) && worthCaching(upright, side))
            m_thumbnails->write(path, modified, side, {image, upright, mimeType(format)});
        return {std::make_shared<const RasterFilePicture>(std::move(opened.source), kindOf(format), m_cache, m_limits,
                                                          QImage()),
                image};
    } catch (const std::bad_alloc&) {
        throw AppError(errors::kOutOfMemory, QStringLiteral("Out of memory"), QStringLiteral("PictureLoader"));
    }
}

PicturePtr FilePictureLoader::LoadPicture(const QString& path) const {
    const InFlightCalls::Scope call(m_calls);
    try {
        QFile file(path);
        openPictureFile(file);
        const FileFormat format = sniffFile(file);
        if (format == FileFormat::Unknown)
            throwInvalidPicture(path, QStringLiteral("not a picture format we read"));
        if (format == FileFormat::Emf) {
            file.close();
            return loadMetafile(path, m_limits);
        }
        OpenedRaster opened = openRaster(file, format, m_limits, QSize(kProbeSide, kProbeSide));
        file.close();
        // A small rendition proves the file decodes and gives the thumbnail its pixels.
        const QSize probe = probeSize(opened.source.uprightSize);
        const QImage rendition = opened.pixels.isNull() ? decodeRaster(opened.source, probe, m_limits)
                                                        : drawablePixels(std::move(opened.pixels), probe);
        return std::make_shared<const RasterFilePicture>(std::move(opened.source), kindOf(format), m_cache, m_limits,
                                                         rendition);
    } catch (const std::bad_alloc&) {
        throw AppError(errors::kOutOfMemory, QStringLiteral("Out of memory"), QStringLiteral("PictureLoader"));
    }
}
