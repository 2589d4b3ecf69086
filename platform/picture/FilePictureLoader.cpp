// SPDX-License-Identifier: GPL-2.0-or-later
#include "platform/picture/FilePictureLoader.h"

#include "common/AppError.h"
#include "common/BackgroundWork.h"
#include "platform/picture/ColourProfiles.h"
#include "platform/picture/EmfRenderer.h"
#include "platform/picture/ExifThumbnail.h"
#include "platform/picture/FileReading.h"
#include "platform/picture/LoadedPictures.h"

#include <QBuffer>
#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>

#include <cstdlib>
#include <cstring>
#include <exception>
#include <new>

using namespace picture;

namespace {

// Metafiles are read whole; real ones are a few hundred kilobytes.
constexpr std::int64_t kMaxMetafileBytes = 64 * 1024 * 1024;

// Where a JPEG's EXIF block and colour profile must begin and end to be found. It is also the first
// read of every file: one request of a network share's largest size (a FUSE or SMB read asks at
// most 128 KiB from a page-aligned buffer), which holds a camera photo's markers and thumbnail.
constexpr qint64 kExifHeadBytes = 128 * 1024;
// Files up to this size are read whole into memory ahead of decoding; larger ones are decoded
// from the file as they are read.
constexpr std::int64_t kMostHeldBytes = std::int64_t{256} << 20;
constexpr std::size_t kPageBytes = 4096;
// A large file's rest is read in pieces this large, so many at once. A page short of a mebibyte:
// a file system that reads straight into the caller's memory (FUSE, a network share without a page
// cache) asks for at most a mebibyte's pages of it at a time, and a buffer that does not start on a
// page spans one page more than its length.
constexpr qint64 kPieceBytes = (qint64{1} << 20) - 4096;
constexpr int kPiecesAtOnce = 8;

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

PicturePtr metafileFromBytes(const QString& path, QByteArray emf, const DecodeLimits& limits) {
    const auto himetric = emfFrameHimetric(asBytes(emf));
    const QString problem = checkEmf(asBytes(emf));
    if (!problem.isEmpty())
        throwInvalidPicture(path, problem);
    if (!himetric)
        throwInvalidPicture(path, QStringLiteral("damaged header"));
    return std::make_shared<const MetafilePicture>(std::move(emf), *himetric, limits);
}

PicturePtr loadMetafile(const QString& path, const DecodeLimits& limits) {
    return metafileFromBytes(path, readPictureFile(path, std::min(limits.maxBytes, kMaxMetafileBytes)), limits);
}

/// A camera's own thumbnail of a JPEG, upright and in sRGB (it shares the photo's colour profile),
/// when it has the photo's shape and covers `box`; null otherwise.
QImage cameraThumbnail(QIODevice& file, const OpenedRaster& opened, QSize box) {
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

/// What FilePictureLoader::ReadThumbnail fetched.
struct FileSource final : ThumbnailSource {
    std::exception_ptr failure;
    QSize minSize; // what it was read for
    QDateTime modified;
    std::optional<ThumbnailCache::Entry> cached; // a current entry that serves the size
    FileFormat format = FileFormat::Unknown;
    QByteArray bytes; // the file's first kExifHeadBytes, or all of it; empty: decoded from the file
    bool whole = false;
    std::optional<OpenedRaster> opened; // measured already (a camera photo served by its head)
    qint64 heldBytes() const override { return bytes.size(); }
};

/// Reads `length` bytes at `offset` of the open file `fd` into `into`, `atOnce` pieces of `piece`
/// bytes at a time (one call when `atOnce` is 1); fewer at the end of the file. Throws the I/O error
/// as an invalid picture.
qint64 readFully(int fd, char* into, qint64 offset, qint64 length, const QString& path, qint64 piece = 0,
                 int atOnce = 1) {
    const qint64 done = readInPieces(fd, into, offset, length, piece > 0 ? piece : length, atOnce);
    if (done < 0)
        throwInvalidPicture(path, QStringLiteral("cannot be read: I/O error"));
    return done;
}

/// The first `length` bytes of the open file `fd` in one request: read into a page-aligned buffer,
/// since an unaligned one makes a file system that reads straight into it (FUSE, network shares
/// without a page cache) split the read in two.
QByteArray readHead(int fd, qint64 length, const QString& path) {
    const std::size_t capacity = (static_cast<std::size_t>(length) + kPageBytes - 1) / kPageBytes * kPageBytes;
    const std::unique_ptr<char, decltype(&std::free)> buffer(
        static_cast<char*>(std::aligned_alloc(kPageBytes, std::max(capacity, kPageBytes))), &std::free);
    if (!buffer)
        throw std::bad_alloc();
    const qint64 n = readFully(fd, buffer.get(), 0, length, path);
    return QByteArray(buffer.get(), static_cast<qsizetype>(n));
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
    return DecodeThumbnail(path, minSize, ReadThumbnail(path, minSize));
}

bool FilePictureLoader::cacheEntryServes(const ThumbnailCache::Entry& entry, QSize minSize) const {
    return formatOfMimeType(entry.mimeType) != FileFormat::Unknown && !entry.pictureSize.isEmpty() &&
           fitsLimits(entry.pictureSize.width(), entry.pictureSize.height(), 4, m_limits) &&
           covers(entry.storedSize, entry.pictureSize, minSize);
}

std::optional<PictureThumbnail> FilePictureLoader::fromCacheEntry(const QString& path, QSize minSize,
                                                                  const ThumbnailCache::Entry& entry) const {
    if (!cacheEntryServes(entry, minSize))
        return std::nullopt;
    const FileFormat format = formatOfMimeType(entry.mimeType);
    RasterSource source{path, format, entry.pictureSize};
    return PictureThumbnail{
        std::make_shared<const RasterFilePicture>(std::move(source), kindOf(format), m_cache, m_limits, QImage()),
        entry.image, entry.image.isNull()};
}

std::optional<OpenedRaster> FilePictureLoader::headServes(const QString& path, const QByteArray& head,
                                                          QSize minSize) const {
    QByteArray data = head;
    QBuffer buffer(&data);
    buffer.open(QIODevice::ReadOnly);
    try {
        const auto embedded = findEmbeddedThumbnail(asBytes(head));
        if (!embedded)
            return std::nullopt;
        OpenedRaster opened = openRaster(buffer, path, FileFormat::Jpeg, m_limits);
        QByteArray jpeg = embedded->jpeg;
        QBuffer thumbnail(&jpeg);
        thumbnail.open(QIODevice::ReadOnly);
        QImageReader reader(&thumbnail, "jpeg");
        const QSize stored = opened.quarterTurned ? opened.source.uprightSize.transposed() : opened.source.uprightSize;
        if (!acceptEmbeddedThumbnail(reader.size(), stored,
                                     embedded->orientation >= 5 ? minSize.transposed() : minSize))
            return std::nullopt;
        return opened;
    } catch (const AppError&) {
        return std::nullopt; // its markers go on beyond the head: the whole file is read
    }
}

ThumbnailSourcePtr FilePictureLoader::ReadThumbnail(const QString& path, QSize minSize) const {
    return readThumbnail(path, minSize, false);
}

ThumbnailSourcePtr FilePictureLoader::ReadThumbnailRecord(const QString& path, QSize minSize) const {
    return readThumbnail(path, minSize, true);
}

ThumbnailSourcePtr FilePictureLoader::readThumbnail(const QString& path, QSize minSize, bool recordServes) const {
    const InFlightCalls::Scope call(m_calls);
    auto source = std::make_unique<FileSource>();
    source->minSize = minSize;
    try {
        const QFileInfo info(path);
        if (path.isEmpty() || !info.exists() || info.isDir())
            throwFileNotFound(path);
        source->modified = info.lastModified();
        const int side = m_thumbnails ? ThumbnailCache::flavourSide(minSize) : 0;
        if (side > 0) {
            std::optional<ThumbnailCache::Entry> entry;
            if (recordServes)
                entry = m_thumbnails->readRecord(path, source->modified, side);
            if (!entry || !cacheEntryServes(*entry, minSize))
                entry = m_thumbnails->read(path, source->modified, side);
            if (entry && cacheEntryServes(*entry, minSize)) {
                source->cached = std::move(entry);
                return source;
            }
        }
        QFile file(path);
        openPictureFile(file);
        const qint64 size = file.size();
        const background::ReadClock headClock;
        source->bytes = readHead(file.handle(), std::min(size, kExifHeadBytes), path);
        const bool slowStorage = headClock.waited();
        source->whole = source->bytes.size() >= size;
        source->format = sniffFormat(asBytes(source->bytes));
        if (source->whole || source->format == FileFormat::Unknown)
            return source;
        if (source->format == FileFormat::Jpeg && (source->opened = headServes(path, source->bytes, minSize)))
            return source;
        const std::int64_t most = source->format == FileFormat::Emf ? std::min(m_limits.maxBytes, kMaxMetafileBytes)
                                                                    : std::min(m_limits.maxBytes, kMostHeldBytes);
        if (size > most) {
            source->bytes.clear(); // decoded from the file
            return source;
        }
        // Where the head waited for its file system (a network share), the rest in pieces of a
        // mebibyte, several at once: one call would be split by the system into requests answered
        // one after another. Elsewhere in one call.
        QByteArray all(static_cast<qsizetype>(size), Qt::Uninitialized);
        std::memcpy(all.data(), source->bytes.constData(), static_cast<std::size_t>(source->bytes.size()));
        const qint64 head = source->bytes.size();
        const qint64 rest = readFully(file.handle(), all.data() + head, head, size - head, path, kPieceBytes,
                                      slowStorage ? kPiecesAtOnce : 1);
        all.truncate(static_cast<qsizetype>(head + rest));
        source->bytes = std::move(all);
        source->whole = true;
    } catch (...) {
        source->failure = std::current_exception();
        source->bytes = QByteArray();
    }
    return source;
}

PictureThumbnail FilePictureLoader::DecodeThumbnail(const QString& path, QSize minSize,
                                                    ThumbnailSourcePtr fetched) const {
    auto* source = dynamic_cast<FileSource*>(fetched.get());
    if (!source || source->minSize != minSize)
        return LoadThumbnail(path, minSize); // read for another size (the view moved to another screen)
    const InFlightCalls::Scope call(m_calls);
    try {
        if (source->failure)
            std::rethrow_exception(source->failure);
        if (source->cached) {
            if (auto cached = fromCacheEntry(path, minSize, *source->cached))
                return std::move(*cached);
        }
        if (source->format == FileFormat::Unknown)
            throwInvalidPicture(path, QStringLiteral("not a picture format we read"));
        if (source->format == FileFormat::Emf) {
            if (source->whole)
                return {metafileFromBytes(path, std::move(source->bytes), m_limits), {}};
            return {LoadPicture(path), {}};
        }
        if (!source->bytes.isEmpty()) {
            QByteArray bytes = source->bytes;
            QBuffer buffer(&bytes);
            buffer.open(QIODevice::ReadOnly);
            return rasterThumbnail(buffer, path, source->format, minSize, source->modified,
                                   source->whole ? source->bytes : QByteArray(), std::move(source->opened));
        }
        QFile file(path);
        openPictureFile(file);
        return rasterThumbnail(file, path, source->format, minSize, source->modified, {});
    } catch (const std::bad_alloc&) {
        throw AppError(errors::kOutOfMemory, QStringLiteral("Out of memory"), QStringLiteral("PictureLoader"));
    }
}

PictureThumbnail FilePictureLoader::rasterThumbnail(QIODevice& device, const QString& path, FileFormat format,
                                                    QSize minSize, const QDateTime& modified, const QByteArray& whole,
                                                    std::optional<OpenedRaster> measured) const {
    const int side = m_thumbnails ? ThumbnailCache::flavourSide(minSize) : 0;
    // The same measuring as every other view, so the grid refuses what they refuse.
    const QSize box = side > 0 ? QSize(side, side) : minSize;
    OpenedRaster opened = measured ? std::move(*measured) : openRaster(device, path, format, m_limits, box);
    const QSize upright = opened.source.uprightSize;
    QImage image = std::move(opened.pixels);
    if (image.isNull() && format == FileFormat::Jpeg)
        image = cameraThumbnail(device, opened, minSize);
    if (image.isNull()) {
        // Decoded for the thumbnail only: handed out, not kept in the pixel cache. It is shrunk
        // once for the cache entry and once for the drawing, each straight from the decode.
        image = decodeRasterCovering(opened.source, upright.scaled(box, Qt::KeepAspectRatio).boundedTo(upright),
                                     m_limits, whole);
    }
    if (side > 0 && covers(image.size(), upright, QSize(side, side)) && worthCaching(upright, side))
        m_thumbnails->write(path, modified, side, {image, upright, mimeType(format), image.size()});
    return {std::make_shared<const RasterFilePicture>(std::move(opened.source), kindOf(format), m_cache, m_limits,
                                                      QImage()),
            image};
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
