// SPDX-License-Identifier: GPL-2.0-or-later
#include "platform/picture/FilePictureLoader.h"

#include "common/AppError.h"
#include "platform/picture/BmpDecoder.h"
#include "platform/picture/EmfRenderer.h"
#include "platform/picture/ExifThumbnail.h"
#include "platform/picture/FilePictures.h"
#include "platform/picture/PcxDecoder.h"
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

enum class FileKind { Unknown, Jpeg, Png, Gif, Bmp, Ico, Pcx, Emf };

FileKind sniff(const QByteArray& head) {
    const auto b = [&head](int i) { return i < head.size() ? static_cast<unsigned char>(head[i]) : -1; };
    if (b(0) == 0xFF && b(1) == 0xD8 && b(2) == 0xFF)
        return FileKind::Jpeg;
    if (head.startsWith("\x89PNG\r\n\x1a\n"))
        return FileKind::Png;
    if (head.startsWith("GIF87a") || head.startsWith("GIF89a"))
        return FileKind::Gif;
    if (head.startsWith("BM"))
        return FileKind::Bmp;
    if (b(0) == 0 && b(1) == 0 && b(2) == 1 && b(3) == 0 && (b(4) > 0 || b(5) > 0))
        return FileKind::Ico;
    if (looksLikeEmf(asBytes(head)))
        return FileKind::Emf;
    if (looksLikePcx(asBytes(head)))
        return FileKind::Pcx;
    return FileKind::Unknown;
}

RasterFormat rasterFormat(FileKind kind) {
    switch (kind) {
    case FileKind::Jpeg:
        return RasterFormat::Jpeg;
    case FileKind::Png:
        return RasterFormat::Png;
    case FileKind::Gif:
        return RasterFormat::Gif;
    case FileKind::Ico:
        return RasterFormat::Ico;
    case FileKind::Pcx:
        return RasterFormat::Pcx;
    default:
        return RasterFormat::Bmp;
    }
}

QByteArray qtFormat(FileKind kind) {
    switch (kind) {
    case FileKind::Jpeg:
        return "jpeg";
    case FileKind::Png:
        return "png";
    case FileKind::Gif:
        return "gif";
    case FileKind::Ico:
        return "ico";
    default:
        return "bmp";
    }
}

// Where a JPEG's EXIF block must begin and end to be searched for an embedded thumbnail.
constexpr qint64 kExifHeadBytes = 128 * 1024;

QString mimeType(FileKind kind) {
    switch (kind) {
    case FileKind::Jpeg:
        return QStringLiteral("image/jpeg");
    case FileKind::Png:
        return QStringLiteral("image/png");
    case FileKind::Gif:
        return QStringLiteral("image/gif");
    case FileKind::Bmp:
        return QStringLiteral("image/bmp");
    case FileKind::Ico:
        return QStringLiteral("image/vnd.microsoft.icon");
    default:
        return {};
    }
}

FileKind kindOfMimeType(const QString& type) {
    for (FileKind kind : {FileKind::Jpeg, FileKind::Png, FileKind::Gif, FileKind::Bmp, FileKind::Ico})
        if (type == mimeType(kind))
            return kind;
    return FileKind::Unknown;
}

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

// Formats with our own decoder are decoded whole at load; the thumbnail's rendition is shrunk from it.
PicturePtr loadOwnDecoded(const QString& path, RasterFormat format, const std::shared_ptr<PixelCache>& cache,
                          const DecodeLimits& limits) {
    const QByteArray bytes = readPictureFile(path, limits.maxBytes);
    DecodedImage decoded =
        format == RasterFormat::Bmp ? decodeBmp(asBytes(bytes), limits) : decodePcx(asBytes(bytes), limits);
    if (!decoded.ok())
        throwInvalidPicture(path, decoded.error);
    if (decoded.image.hasAlphaChannel())
        decoded.image.convertTo(QImage::Format_ARGB32_Premultiplied); // as every later decode draws it
    RasterSource source{path, format, decoded.image.size()};
    const QSize probe = probeSize(source.uprightSize);
    const QImage rendition = probe == decoded.image.size()
                                 ? decoded.image
                                 : decoded.image.scaled(probe, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    return std::make_shared<const RasterFilePicture>(std::move(source), PictureKind::Bitmap, cache, limits, rendition);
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
            const FileKind kind = entry ? kindOfMimeType(entry->mimeType) : FileKind::Unknown;
            if (kind != FileKind::Unknown && !entry->pictureSize.isEmpty() &&
                fitsLimits(entry->pictureSize.width(), entry->pictureSize.height(), 4, m_limits) &&
                covers(entry->image.size(), entry->pictureSize, minSize)) {
                RasterSource source{path, rasterFormat(kind), entry->pictureSize};
                return {std::make_shared<const RasterFilePicture>(
                            std::move(source), kind == FileKind::Ico ? PictureKind::Icon : PictureKind::Bitmap, m_cache,
                            m_limits, QImage()),
                        entry->image};
            }
        }

        QFile file(path);
        openPictureFile(file);
        const FileKind kind = sniff(file.peek(128));
        if (kind == FileKind::Unknown || kind == FileKind::Emf || kind == FileKind::Pcx) {
            file.close();
            return {LoadPicture(path), {}};
        }
        QSize stored;
        QSize upright;
        {
            QImageReader reader(&file, qtFormat(kind));
            reader.setDecideFormatFromContent(false);
            stored = reader.size();
            if (!stored.isValid() || !fitsLimits(stored.width(), stored.height(), 4, m_limits))
                throwInvalidPicture(path);
            upright = stored;
            if (kind == FileKind::Jpeg) {
                reader.setAutoTransform(true);
                if (reader.transformation() & QImageIOHandler::TransformationRotate90)
                    upright.transpose();
            }
        }
        QImage image;
        if (kind == FileKind::Jpeg && file.seek(0)) {
            const QByteArray head = file.read(kExifHeadBytes);
            if (const auto embedded = findEmbeddedThumbnail(asBytes(head))) {
                const QImage thumbnail = QImage::fromData(embedded->jpeg, "JPEG");
                const bool turned = embedded->orientation >= 5;
                if (!thumbnail.isNull() &&
                    acceptEmbeddedThumbnail(thumbnail.size(), stored, turned ? minSize.transposed() : minSize))
                    image = uprightImage(thumbnail, embedded->orientation);
            }
        }
        file.close();
        RasterSource source{path, rasterFormat(kind), upright};
        if (image.isNull()) {
            // Decoded for the thumbnail only: handed out, not kept in the pixel cache. It is shrunk
            // once for the cache entry and once for the drawing, each straight from the decode.
            const QSize box = side > 0 ? QSize(side, side) : minSize;
            image = decodeRasterCovering(source, upright.scaled(box, Qt::KeepAspectRatio).boundedTo(upright), m_limits);
        }
        if (side > 0 && covers(image.size(), upright, QSize(side, side)))
            m_thumbnails->write(path, modified, side, {image, upright, mimeType(kind)});
        return {std::make_shared<const RasterFilePicture>(
                    std::move(source), kind == FileKind::Ico ? PictureKind::Icon : PictureKind::Bitmap, m_cache,
                    m_limits, QImage()),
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
        const FileKind kind = sniff(file.peek(128));
        switch (kind) {
        case FileKind::Unknown:
            throwInvalidPicture(path, QStringLiteral("not a picture format we read"));
        case FileKind::Emf:
            return loadMetafile(path, m_limits);
        case FileKind::Pcx:
        case FileKind::Bmp:
            return loadOwnDecoded(path, rasterFormat(kind), m_cache, m_limits);
        default:
            break;
        }
        QImageReader reader(&file, qtFormat(kind));
        reader.setDecideFormatFromContent(false);
        const QSize stored = reader.size();
        if (!stored.isValid())
            throwInvalidPicture(path, QStringLiteral("damaged header"));
        if (!fitsLimits(stored.width(), stored.height(), 4, m_limits))
            throwInvalidPicture(path, QStringLiteral("too large for memory"));
        QSize upright = stored;
        if (kind == FileKind::Jpeg) {
            reader.setAutoTransform(true);
            if (reader.transformation() & QImageIOHandler::TransformationRotate90)
                upright.transpose();
        }
        file.close();
        RasterSource source{path, rasterFormat(kind), upright};
        // Decoding a small rendition now proves the file decodes and gives the thumbnail its pixels.
        const QImage rendition = decodeRaster(source, probeSize(upright), m_limits);
        return std::make_shared<const RasterFilePicture>(
            std::move(source), kind == FileKind::Ico ? PictureKind::Icon : PictureKind::Bitmap, m_cache, m_limits,
            rendition);
    } catch (const std::bad_alloc&) {
        throw AppError(errors::kOutOfMemory, QStringLiteral("Out of memory"), QStringLiteral("PictureLoader"));
    }
}
