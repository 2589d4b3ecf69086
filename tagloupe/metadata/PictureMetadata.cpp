// SPDX-License-Identifier: GPL-2.0-or-later
#include "tagloupe/metadata/PictureMetadata.h"

#include "common/AppError.h"
#include "platform/picture/FileReading.h"
#include "platform/picture/RasterDecoding.h"
#include "tagloupe/metadata/ExivReader.h"
#include "tagloupe/metadata/JpegStructure.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QPainter>

#include <cmath>

#include <limits>

namespace metadata {

namespace {

// Larger files are no photographs; reading them whole would only exhaust memory.
constexpr qint64 kMaxFileBytes = 512LL * 1024 * 1024;

// Looks messages up under the "metadata" translation context, so all text raised in this file
// shares one group of catalogue entries.
QString tr(const char* text) {
    return QCoreApplication::translate("metadata", text);
}

// Every failure in this file leaves through this throw, tagged with the component's source name.
// Callers never get a return value from it.
[[noreturn]] void raise(int number, const QString& description) {
    throw AppError(number, description, QStringLiteral("tagloupe.metadata"));
}

// Shared by each 1-based accessor, for both items and item values, so an index outside its range
// gives the same error number and text everywhere.
[[noreturn]] void raiseOutOfRange() {
    raise(errors::kSubscriptOutOfRange, tr("Subscript out of range"));
}

} // namespace

// Quiets the EXIF reader's logging first. It then reports ready only when Qt's image plugins offer
// a "jpeg" reader; a false return still leaves the logging quieted.
bool MetadataComponent::Startup() {
    quietExivLog();
    return QImageReader::supportedImageFormats().contains("jpeg");
}

void MetadataComponent::Shutdown() {}

PropertyItem::PropertyItem(QString name, int type, int count, std::vector<std::byte> littleEndianBytes)
    : m_name(std::move(name)), m_type(type), m_count(count), m_bytes(std::move(littleEndianBytes)) {}

// Stops at the first NUL or at the end of the stored bytes, whichever comes first, so a value
// stored without its terminator still reads whole. For example, bytes "Canon\0\0" give "Canon".
// The bytes are read as UTF-8, and the item's type is not checked.
QString PropertyItem::TextValue() const {
    const auto* begin = reinterpret_cast<const char*>(m_bytes.data());
    qsizetype length = 0;
    while (length < static_cast<qsizetype>(m_bytes.size()) && begin[length] != '\0')
        ++length;
    return QString::fromUtf8(begin, length);
}

// Makes two checks because the count and the byte length are separate fields: the 1-based index
// against the declared count, then the byte range against what is stored. For example, a SHORT
// with count 3 but only 4 bytes passes the first check at index 3, but offset 4 + 2 = 6 > 4 raises
// error 9.
std::size_t PropertyItem::checkedOffset(int index, std::size_t elementSize) const {
    if (index < 1 || index > m_count)
        raiseOutOfRange();
    const std::size_t offset = static_cast<std::size_t>(index - 1) * elementSize;
    if (offset + elementSize > m_bytes.size())
        raiseOutOfRange();
    return offset;
}

// Puts four bytes together least significant first, matching the little-endian order the
// constructor keeps. Bytes 01 00 00 00 give 1. Callers have already checked the range.
std::uint32_t PropertyItem::word32(std::size_t offset) const {
    return std::to_integer<std::uint32_t>(m_bytes[offset]) |
           (std::to_integer<std::uint32_t>(m_bytes[offset + 1]) << 8) |
           (std::to_integer<std::uint32_t>(m_bytes[offset + 2]) << 16) |
           (std::to_integer<std::uint32_t>(m_bytes[offset + 3]) << 24);
}

// Uses the same little-endian assembly on two bytes. Index 2 reads bytes 2 and 3.
std::uint16_t PropertyItem::ShortValue(int index) const {
    const std::size_t offset = checkedOffset(index, 2);
    return static_cast<std::uint16_t>(std::to_integer<unsigned>(m_bytes[offset]) |
                                      (std::to_integer<unsigned>(m_bytes[offset + 1]) << 8));
}

std::uint32_t PropertyItem::LongValue(int index) const {
    return word32(checkedOffset(index, 4));
}

// Each rational takes 8 bytes, numerator first. For SRATIONAL each word is reinterpreted as int32
// before widening, so 0xFFFFFFFF becomes -1. For any other type the words widen unsigned and
// 0xFFFFFFFF stays 4294967295.
std::array<std::int64_t, 2> PropertyItem::RationalValue(int index) const {
    const std::size_t offset = checkedOffset(index, 8);
    const std::uint32_t numerator = word32(offset);
    const std::uint32_t denominator = word32(offset + 4);
    if (m_type == exiftype::kSRational)
        return {static_cast<std::int32_t>(numerator), static_cast<std::int32_t>(denominator)};
    return {numerator, denominator};
}

// The buffer must hold exactly ValueCount bytes, not ItemLength bytes. Stored bytes past the
// buffer are not copied, and buffer bytes past the stored data are zeroed. For example, count 4
// with 2 stored bytes gives the two bytes, then 0, 0.
void PropertyItem::RawBytes(std::span<std::uint8_t> buffer) const {
    if (m_count < 0 || buffer.size() != static_cast<std::size_t>(m_count))
        raiseOutOfRange();
    const std::size_t n = std::min(buffer.size(), m_bytes.size());
    for (std::size_t i = 0; i < n; ++i)
        buffer[i] = std::to_integer<std::uint8_t>(m_bytes[i]);
    std::fill(buffer.begin() + static_cast<std::ptrdiff_t>(n), buffer.end(), std::uint8_t{0});
}

MetadataImage::MetadataImage() = default;
MetadataImage::~MetadataImage() = default;

// Runs the cheap checks before the costly ones: existence, folder, regular file, size, and only
// then open and read. The bytes reach LoadBytes with pixel decoding on only after every check has
// passed.
void MetadataImage::LoadFile(const QString& path) {
    const QFileInfo info(path);
    if (path.isEmpty() || !info.exists())
        raise(errors::kFileNotFound, tr("the file does not exist."));
    if (info.isDir())
        raise(errors::kFileNotFound, tr("this is a folder, not a file."));
    // Devices and pipes have no end to read up to.
    if (!info.isFile())
        raise(errors::kFileNotFound, tr("this is not a regular file."));
    // Compares the size before reading, so an oversize file is refused without allocating memory
    // for it.
    if (info.size() > kMaxFileBytes)
        raise(errors::kOutOfMemory, tr("the file is too large to be a photograph."));
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        raise(errors::kPathNotFound, tr("the file can't be read: %1").arg(file.errorString()));
    // Reads at most one byte past the limit, so a file that grew after the size check still gives
    // a bounded buffer.
    const QByteArray bytes = file.read(kMaxFileBytes + 1);
    if (file.error() != QFileDevice::NoError)
        raise(errors::kPathNotFound, tr("the file can't be read: %1").arg(file.errorString()));
    LoadBytes(bytes, true);
}

// Calls Release first, so a raise anywhere below leaves the image empty rather than holding the
// previous file's picture or items.
void MetadataImage::LoadBytes(const QByteArray& bytes, bool decodePixels) {
    Release();
    const std::span<const std::byte> data(reinterpret_cast<const std::byte*>(bytes.constData()),
                                          static_cast<std::size_t>(bytes.size()));
    const JpegStructure structure = walkJpegStructure(data);
    // A file that breaks off before its picture data (or has none) still has the items before it:
    // an EXIF viewer is wanted most for a damaged picture. Without items there is nothing to show.
    const bool noPicture = structure.problem != JpegProblem::None;
    if (noPicture && !structure.hasExif)
        raise(errors::kInvalidPicture, describeJpegProblem(structure.problem));

    // When the structure walk found a problem, only the EXIF block it located is parsed, because
    // the rest of the file can't be relied on. Otherwise the whole file goes to the reader.
    ExivResult exif =
        noPicture ? readExifBlock(data.subspan(structure.exifOffset, structure.exifLength)) : readExifItems(data);
    if (exif.failed)
        raise(errors::kInvalidPicture, tr("the EXIF block is corrupt: %1").arg(exif.error));
    // Tells an EXIF block that yielded no items apart from one that is simply empty. A missing
    // TIFF header or a reader error message marks the block as corrupt; with neither, loading goes
    // on with no items.
    if (structure.hasExif && exif.items.empty()) {
        if (!hasValidTiffHeader(data.subspan(structure.exifOffset, structure.exifLength)))
            raise(errors::kInvalidPicture, tr("the EXIF block is corrupt: it has no valid TIFF header."));
        if (!exif.error.isEmpty())
            raise(errors::kInvalidPicture, tr("the EXIF block is corrupt: %1").arg(exif.error));
    }
    // Ends the load without a picture. With no items there is nothing to show, so the reason is
    // raised. With items, the reason is kept and the size and picture stay as Release left them (0
    // x 0, null).
    const auto withoutPicture = [&](const QString& why) {
        if (exif.items.empty())
            raise(errors::kInvalidPicture, why);
        m_pictureMissing = why;
        m_items = std::move(exif.items);
    };
    if (noPicture)
        return withoutPicture(describeJpegProblem(structure.problem));

    QSize size;
    QImage picture;
    if (decodePixels) {
        // Through the decoders every view of framella uses, as stored: the EXIF orientation is an
        // item of the listing, not applied to the picture. Damaged picture data shows as far as it
        // decodes, the rest grey, like any viewer does.
        try {
            picture = picture::decodePictureBytes(bytes, {}, picture::FileFormat::Jpeg, {}, false);
        } catch (const picture::InvalidPicture& invalid) {
            return withoutPicture(tr("the picture can't be decoded: %1.").arg(invalid.reason()));
        }
        // Takes the size from the decoded image, which is stored without its EXIF orientation
        // applied.
        size = picture.size();
    } else {
        // On the header-only path, a reader over the in-memory bytes reports the size without
        // decoding pixels. Auto-transform is off, so the size is the stored one, as on the
        // decoding path. m_picture stays null here.
        QBuffer buffer;
        buffer.setData(bytes);
        buffer.open(QIODevice::ReadOnly);
        QImageReader reader(&buffer, "jpeg");
        reader.setAutoTransform(false);
        size = reader.size();
        // An invalid or zero-area size means the header couldn't be read. The reader's error
        // string then becomes the reason the picture is missing.
        if (!size.isValid() || size.isEmpty())
            return withoutPicture(tr("the picture can't be decoded: %1").arg(reader.errorString()));
    }
    // Sets the fields only after every check has passed, so any raise above leaves the state
    // Release set.
    m_pictureDamaged = structure.pictureDamaged;
    m_picture = std::move(picture);
    m_width = size.width();
    m_height = size.height();
    m_items = std::move(exif.items);
}

// Uses 1-based indexes to match the other accessors: index 1 is m_items[0].
const PropertyItem& MetadataImage::ExifItem(int index) const {
    if (index < 1 || index > ExifItemCount())
        raiseOutOfRange();
    return m_items[static_cast<std::size_t>(index - 1)];
}

// Also drops the scaled cache, so a later paint can't reuse a rectangle cut from the previous
// picture.
void MetadataImage::Release() {
    m_picture = QImage();
    m_pictureDamaged = false;
    m_pictureMissing.clear();
    m_width = 0;
    m_height = 0;
    m_items.clear();
    m_scaled = QImage();
    m_scaledSource = QRect();
    m_scaledSize = QSize();
}

// Caches one result, keyed on source, size and smoothness; a change to any of them rebuilds it, so
// repaints of the same region reuse it. A request for the whole picture skips the copy. The cache
// fields are mutable, so this works on a const image.
const QImage& MetadataImage::scaledPart(const QRect& source, const QSize& size, bool smooth) const {
    if (m_scaled.isNull() || source != m_scaledSource || size != m_scaledSize || smooth != m_scaledSmooth) {
        const QImage part = source == m_picture.rect() ? m_picture : m_picture.copy(source);
        m_scaled = part.scaled(size, Qt::IgnoreAspectRatio, smooth ? Qt::SmoothTransformation : Qt::FastTransformation);
        m_scaledSource = source;
        m_scaledSize = size;
        m_scaledSmooth = smooth;
    }
    return m_scaled;
}

// Keeps only a pointer. The painter must stay alive until Detach is called.
void DrawingSurface::Attach(QPainter& painter) {
    m_painter = &painter;
}

void DrawingSurface::SetQuality(int mode) {
    m_quality = mode;
}

// Checks the painter, the unit and the reserved arguments before doing anything else. The source
// is then clipped to the picture, and only the overlap is drawn, stretched over the whole
// destination. An empty overlap, or a destination width or height of zero or less, draws nothing.
void DrawingSurface::DrawStretched(const MetadataImage& image, int left, int top, int width, int height, int sourceLeft,
                                   int sourceTop, int sourceWidth, int sourceHeight, int sourceUnit, int reserved1,
                                   int reserved2, int reserved3) {
    if (m_painter == nullptr)
        raise(errors::kInvalidPropertyValue, tr("the drawing surface is not attached."));
    if (sourceUnit != kUnitPixel || reserved1 != 0 || reserved2 != 0 || reserved3 != 0)
        raise(errors::kInvalidPropertyValue, tr("Invalid property value"));
    const QRect source = QRect(sourceLeft, sourceTop, sourceWidth, sourceHeight) & image.picture().rect();
    if (width <= 0 || height <= 0 || source.isEmpty())
        return;
    // Scaled to the device pixels the rectangle covers, so a dense screen shows the finer detail.
    const double ratio = m_painter->device() ? m_painter->device()->devicePixelRatioF() : 1.0;
    QImage scaled = image.scaledPart(source, deviceSize({width, height}, ratio), m_quality == kQualitySmooth);
    // With the ratio set, the painter treats the image's device pixels as filling the logical
    // rectangle, so it is not scaled a second time. For example, 100 x 50 at ratio 2 scales to 200
    // x 100 and draws into 100 x 50.
    scaled.setDevicePixelRatio(ratio);
    m_painter->drawImage(QRectF(left, top, width, height), scaled);
}

// Rounds each side to the nearest pixel, halves away from zero. For example, 101 x 33 at 1.5 gives
// 151.5 → 152 and 49.5 → 50.
QSize DrawingSurface::deviceSize(QSize logical, double ratio) {
    return {static_cast<int>(std::lround(logical.width() * ratio)),
            static_cast<int>(std::lround(logical.height() * ratio))};
}

// Also resets quality to nearest-pixel scaling, so the next Attach starts from the default mode.
void DrawingSurface::Detach() {
    m_painter = nullptr;
    m_quality = 0;
}

} // namespace metadata
