// SPDX-License-Identifier: GPL-2.0-or-later
#include "platform/picture/ExifThumbnail.h"

#include <QTransform>

#include <cstdint>
#include <cstdlib>

namespace picture {
namespace {

constexpr std::uint16_t kTagOrientation = 0x0112;
constexpr std::uint16_t kTagThumbnailOffset = 0x0201;
constexpr std::uint16_t kTagThumbnailLength = 0x0202;
// An IFD entry holds a 2-byte tag, a 2-byte type, a 4-byte count and a 4-byte value or offset.
constexpr int kIfdEntrySize = 12;
// The entry count is capped so that a damaged IFD cannot make the loop walk a huge table.
constexpr int kMaxIfdEntries = 1000;

/// Reads the TIFF structure inside an APP1 "Exif" segment, with bounds checks on every access.
class TiffReader {
public:
    TiffReader(std::span<const std::byte> tiff, bool bigEndian) : m_tiff(tiff), m_bigEndian(bigEndian) {}

    std::optional<std::uint32_t> u16(std::size_t at) const {
        // The check is written so that at + 2 cannot overflow; reads past the end give nothing
        // instead of failing.
        if (at > m_tiff.size() || m_tiff.size() - at < 2)
            return std::nullopt;
        const auto a = std::to_integer<std::uint32_t>(m_tiff[at]);
        const auto b = std::to_integer<std::uint32_t>(m_tiff[at + 1]);
        return m_bigEndian ? (a << 8 | b) : (b << 8 | a);
    }
    std::optional<std::uint32_t> u32(std::size_t at) const {
        // Built from two 16-bit halves whose places swap with the byte order; if either half is
        // out of range, the whole read gives nothing.
        const auto hi = u16(at + (m_bigEndian ? 0 : 2));
        const auto lo = u16(at + (m_bigEndian ? 2 : 0));
        if (!hi || !lo)
            return std::nullopt;
        return *hi << 16 | *lo;
    }
    /// The value of an IFD entry of type SHORT or LONG with one value.
    std::optional<std::uint32_t> value(std::size_t entry) const {
        // Type 3 is SHORT and type 4 is LONG; any other type gives no value.
        const auto type = u16(entry + 2);
        if (type == 3u)
            return u16(entry + 8);
        if (type == 4u)
            return u32(entry + 8);
        return std::nullopt;
    }
    std::size_t size() const { return m_tiff.size(); }
    std::span<const std::byte> bytes(std::size_t at, std::size_t length) const {
        // Out of range gives an empty span, which callers treat as not found.
        if (at > m_tiff.size() || m_tiff.size() - at < length)
            return {};
        return m_tiff.subspan(at, length);
    }

private:
    std::span<const std::byte> m_tiff;
    bool m_bigEndian;
};

/// The APP1 segment that holds EXIF data, without its "Exif\0\0" header.
std::span<const std::byte> exifSegment(std::span<const std::byte> jpeg) {
    const auto at = [&](std::size_t i) { return std::to_integer<unsigned>(jpeg[i]); };
    // A JPEG must start with the SOI marker FF D8.
    if (jpeg.size() < 4 || at(0) != 0xFF || at(1) != 0xD8)
        return {};
    std::size_t pos = 2;
    while (pos + 4 <= jpeg.size()) {
        if (at(pos) != 0xFF)
            return {};
        const unsigned marker = at(pos + 1);
        // SOI, RST0 to RST7 and TEM stand alone without a length field, so only the two marker
        // bytes are skipped.
        if (marker == 0xD8 || (marker >= 0xD0 && marker <= 0xD7) || marker == 0x01) {
            pos += 2;
            continue;
        }
        if (marker == 0xDA || marker == 0xD9) // picture data begins: no EXIF before it
            return {};
        // The big-endian length counts its own two bytes, hence the minus 2 below.
        const std::size_t length = at(pos + 2) << 8 | at(pos + 3);
        if (length < 2)
            return {};
        const std::size_t body = pos + 4;
        const std::size_t bodyLength = length - 2;
        if (marker == 0xE1 && bodyLength >= 6 && body + 6 <= jpeg.size()) {
            static constexpr char kHeader[] = {'E', 'x', 'i', 'f', 0, 0};
            bool exif = true;
            for (std::size_t i = 0; i < 6; ++i)
                exif = exif && std::to_integer<char>(jpeg[body + i]) == kHeader[i];
            if (exif) {
                // The segment is clipped to the bytes at hand, since only the head of the file may
                // have been passed.
                const std::size_t end = std::min(jpeg.size(), body + bodyLength);
                return jpeg.subspan(body + 6, end - body - 6);
            }
        }
        pos = body + bodyLength;
    }
    return {};
}

} // namespace

std::optional<EmbeddedThumbnail> findEmbeddedThumbnail(std::span<const std::byte> jpegHead) {
    const std::span<const std::byte> tiff = exifSegment(jpegHead);
    if (tiff.size() < 8)
        return std::nullopt;
    // The TIFF header begins with "II" for little-endian or "MM" for big-endian, then the number
    // 42.
    const auto b0 = std::to_integer<char>(tiff[0]);
    const auto b1 = std::to_integer<char>(tiff[1]);
    if (b0 != b1 || (b0 != 'I' && b0 != 'M'))
        return std::nullopt;
    const TiffReader reader(tiff, b0 == 'M');
    if (reader.u16(2) != 42u)
        return std::nullopt;

    EmbeddedThumbnail found;
    std::optional<std::uint32_t> offset;
    std::optional<std::uint32_t> length;
    auto ifd = reader.u32(4);
    // The first IFD holds the orientation and the second holds the thumbnail. An offset below 8
    // would point into the header, and the loop also stops there when the next offset is 0.
    for (int index = 0; index < 2 && ifd && *ifd >= 8; ++index) {
        const auto count = reader.u16(*ifd);
        if (!count || *count > kMaxIfdEntries)
            return std::nullopt;
        for (std::uint32_t i = 0; i < *count; ++i) {
            const std::size_t entry = *ifd + 2 + static_cast<std::size_t>(i) * kIfdEntrySize;
            const auto tag = reader.u16(entry);
            if (!tag)
                return std::nullopt;
            if (index == 0 && *tag == kTagOrientation) {
                const auto value = reader.value(entry);
                if (value && *value >= 1 && *value <= 8)
                    found.orientation = static_cast<int>(*value);
            } else if (index == 1 && *tag == kTagThumbnailOffset) {
                offset = reader.value(entry);
            } else if (index == 1 && *tag == kTagThumbnailLength) {
                length = reader.value(entry);
            }
        }
        const std::size_t next = *ifd + 2 + static_cast<std::size_t>(*count) * kIfdEntrySize;
        const auto nextIfd = reader.u32(next);
        // Only forward links are followed, so IFDs that point back to each other cannot loop
        // forever.
        if (nextIfd && *nextIfd <= *ifd)
            break; // a loop back
        ifd = nextIfd;
    }
    // At least 4 bytes are needed for the SOI check below to read inside the span.
    if (!offset || !length || *length < 4)
        return std::nullopt;
    const std::span<const std::byte> jpeg = reader.bytes(*offset, *length);
    if (jpeg.empty() || std::to_integer<unsigned>(jpeg[0]) != 0xFF || std::to_integer<unsigned>(jpeg[1]) != 0xD8)
        return std::nullopt;
    found.jpeg = QByteArray(reinterpret_cast<const char*>(jpeg.data()), static_cast<qsizetype>(jpeg.size()));
    return found;
}

bool acceptEmbeddedThumbnail(QSize thumbnail, QSize picture, QSize box) {
    if (thumbnail.isEmpty() || picture.isEmpty() || box.isEmpty())
        return false;
    // Same aspect ratio within the rounding of the thumbnail's own sides: the height the
    // thumbnail's width implies may differ from its height by about a pixel.
    const double impliedHeight = static_cast<double>(thumbnail.width()) * picture.height() / picture.width();
    // For example, with a 4000×3000 picture, a 160-pixel-wide thumbnail implies a height of 120,
    // so heights from 117.8 to 122.2 are accepted.
    if (std::abs(impliedHeight - thumbnail.height()) > 1.0 + 0.01 * thumbnail.height())
        return false;
    // With a 4000×3000 picture and a 200×200 box, the need is 200×150, so a 160×120 thumbnail is
    // refused; a box larger than the picture needs only the picture's own size.
    const QSize needed = picture.scaled(box, Qt::KeepAspectRatio).boundedTo(picture);
    return thumbnail.width() >= needed.width() && thumbnail.height() >= needed.height();
}

QImage uprightImage(const QImage& stored, int orientation) {
    // Each case undoes the mirroring or turning that the EXIF orientation value records. The value
    // 1, and any value outside 2 to 8, returns the image unchanged.
    switch (orientation) {
    case 2:
        return stored.mirrored(true, false);
    case 3:
        return stored.mirrored(true, true);
    case 4:
        return stored.mirrored(false, true);
    case 5:
        return stored.transformed(QTransform().rotate(90)).mirrored(true, false);
    case 6:
        return stored.transformed(QTransform().rotate(90));
    case 7:
        return stored.transformed(QTransform().rotate(270)).mirrored(true, false);
    case 8:
        return stored.transformed(QTransform().rotate(270));
    default:
        return stored;
    }
}

} // namespace picture
