// SPDX-License-Identifier: GPL-2.0-or-later
#include "tagloupe/metadata/JpegStructure.h"

#include <QCoreApplication>

namespace metadata {

namespace {

constexpr unsigned kSoi = 0xD8;
constexpr unsigned kEoi = 0xD9;
constexpr unsigned kSos = 0xDA;
constexpr unsigned kApp1 = 0xE1;

unsigned byteAt(std::span<const std::byte> data, std::size_t i) {
    return std::to_integer<unsigned>(data[i]);
}

// Only a frame header sets sawFrame, and a start-of-scan marker seen without one fails with
// NoFrame.
bool isFrameMarker(unsigned m) {
    // SOF0..SOF15 without DHT (C4), JPG (C8) and DAC (CC).
    return m >= 0xC0 && m <= 0xCF && m != 0xC4 && m != 0xC8 && m != 0xCC;
}

// Code 0x01 and the restart markers RST0 to RST7 carry no length field, so the walk goes straight
// on to the next marker.
bool isStandalone(unsigned m) {
    return m == 0x01 || (m >= 0xD0 && m <= 0xD7);
}

} // namespace

// Steps from segment to segment using each segment's big-endian length, which counts its own two
// bytes, and skips the compressed data after a start-of-scan header. It returns at the first
// problem, or at the end-of-image marker.
JpegStructure walkJpegStructure(std::span<const std::byte> data) {
    JpegStructure out;
    const std::size_t n = data.size();
    if (n == 0) {
        out.problem = JpegProblem::Empty;
        return out;
    }
    // The third byte must be 0xFF so that a marker follows the start-of-image marker at once;
    // anything shorter or different is not treated as a JPEG at all.
    if (n < 3 || byteAt(data, 0) != 0xFF || byteAt(data, 1) != kSoi || byteAt(data, 2) != 0xFF) {
        out.problem = JpegProblem::NotJpeg;
        return out;
    }
    bool sawFrame = false;
    bool sawScan = false;
    // Once picture data has begun, what goes wrong only damages the picture: it is shown as far as it
    // decodes and the EXIF items before it are intact.
    const auto fail = [&out, &sawScan](JpegProblem problem) {
        // After a scan has begun, the problem stays None and only the damage flag is set, so the
        // caller still shows the picture and its EXIF items.
        if (sawScan)
            out.pictureDamaged = true;
        else
            out.problem = problem;
        return out;
    };
    std::size_t pos = 2;
    while (true) {
        if (pos >= n)
            return fail(JpegProblem::Truncated);
        if (byteAt(data, pos) != 0xFF)
            return fail(JpegProblem::BadMarker);
        // Any number of fill bytes may stand before the marker code.
        while (pos < n && byteAt(data, pos) == 0xFF)
            ++pos;
        if (pos >= n)
            return fail(JpegProblem::Truncated);
        // The post-increment leaves pos on the first byte of the segment's length field.
        const unsigned marker = byteAt(data, pos++);
        if (marker == kEoi) {
            if (!sawScan)
                out.problem = JpegProblem::NoPictureData;
            return out;
        }
        if (marker == 0x00 || marker == kSoi)
            return fail(JpegProblem::BadMarker);
        if (isStandalone(marker))
            continue;
        if (n - pos < 2)
            return fail(JpegProblem::Truncated);
        // Bytes 0x00 0x10 give a length of 16: the two length bytes plus 14 payload bytes, so pos
        // + length lands on the next marker.
        const std::size_t length = (byteAt(data, pos) << 8) | byteAt(data, pos + 1);
        if (length < 2)
            return fail(JpegProblem::BadMarker);
        // Comparing against n - pos rather than pos + length > n cannot overflow; the check above
        // guarantees n - pos >= 2.
        if (length > n - pos)
            return fail(JpegProblem::Truncated);
        const std::size_t payload = pos + 2;
        const std::size_t payloadLength = length - 2;
        // Only the first APP1 segment with the "Exif\0\0" identifier counts. For a length of 100,
        // the payload is 98 bytes, exifOffset is payload + 6 and exifLength is 92.
        if (marker == kApp1 && !out.hasExif && payloadLength >= 6 && byteAt(data, payload) == 'E' &&
            byteAt(data, payload + 1) == 'x' && byteAt(data, payload + 2) == 'i' && byteAt(data, payload + 3) == 'f' &&
            byteAt(data, payload + 4) == 0 && byteAt(data, payload + 5) == 0) {
            out.hasExif = true;
            out.exifOffset = payload + 6;
            out.exifLength = payloadLength - 6;
        }
        if (isFrameMarker(marker))
            sawFrame = true;
        // For a start-of-scan marker, this moves pos past the scan header only, onto the
        // compressed data.
        pos += length;
        if (marker != kSos)
            continue;
        if (!sawFrame)
            return fail(JpegProblem::NoFrame);
        if (pos >= n)
            return fail(JpegProblem::Truncated); // a scan header with no data after it
        sawScan = true;
        // Entropy-coded data: runs to the next marker that is neither a stuffed zero nor a restart.
        while (true) {
            while (pos < n && byteAt(data, pos) != 0xFF)
                ++pos;
            std::size_t next = pos;
            while (next < n && byteAt(data, next) == 0xFF)
                ++next;
            if (next >= n)
                return fail(JpegProblem::Truncated);
            const unsigned code = byteAt(data, next);
            // 0xFF 0x00 is a stuffed data byte and 0xFF 0xD0..0xD7 is a restart marker; both
            // belong to the compressed data, so scanning continues past them.
            if (code == 0x00 || (code >= 0xD0 && code <= 0xD7)) {
                pos = next + 1;
                continue;
            }
            // next > pos here, so next - 1 is a 0xFF byte; the outer loop then finds 0xFF at pos,
            // skips the fill bytes and reads the marker code.
            pos = next - 1; // back on the last 0xFF before the marker code
            break;
        }
    }
}

bool hasValidTiffHeader(std::span<const std::byte> tiff) {
    if (tiff.size() < 8)
        return false;
    const unsigned b0 = byteAt(tiff, 0), b1 = byteAt(tiff, 1), b2 = byteAt(tiff, 2), b3 = byteAt(tiff, 3);
    std::size_t offset = 0;
    // The offset is read in the header's byte order: "II" followed by 08 00 00 00 gives 8, the
    // first directory right after the header. It must be at least 8 and leave two bytes for the
    // entry count; size() - 2 cannot wrap because size() >= 8.
    if (b0 == 'I' && b1 == 'I' && b2 == 42 && b3 == 0)
        offset = byteAt(tiff, 4) | (byteAt(tiff, 5) << 8) | (byteAt(tiff, 6) << 16) |
                 (static_cast<std::size_t>(byteAt(tiff, 7)) << 24);
    else if (b0 == 'M' && b1 == 'M' && b2 == 0 && b3 == 42)
        offset = (static_cast<std::size_t>(byteAt(tiff, 4)) << 24) | (byteAt(tiff, 5) << 16) | (byteAt(tiff, 6) << 8) |
                 byteAt(tiff, 7);
    else
        return false;
    // A directory needs at least its two-byte entry count.
    return offset >= 8 && offset <= tiff.size() - 2;
}

QString describeJpegProblem(JpegProblem problem) {
    switch (problem) {
    case JpegProblem::None:
        return {};
    case JpegProblem::Empty:
        return QCoreApplication::translate("metadata", "the file is empty.");
    case JpegProblem::NotJpeg:
        return QCoreApplication::translate("metadata", "the file is not a JPEG picture.");
    case JpegProblem::Truncated:
        return QCoreApplication::translate("metadata", "the JPEG data is truncated; the file ends too early.");
    case JpegProblem::NoFrame:
        return QCoreApplication::translate("metadata",
                                           "the JPEG data is corrupt: picture data without a frame header.");
    case JpegProblem::NoPictureData:
        return QCoreApplication::translate("metadata", "the file holds no picture data.");
    case JpegProblem::BadMarker:
        return QCoreApplication::translate("metadata", "the JPEG data is corrupt: an invalid marker was found.");
    }
    // This is reached only for a value outside the enumerators, which also yields an empty
    // sentence.
    return {};
}

} // namespace metadata
