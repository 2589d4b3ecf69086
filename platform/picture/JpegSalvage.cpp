// SPDX-License-Identifier: GPL-2.0-or-later
#include "platform/picture/JpegSalvage.h"

namespace picture {
namespace {

constexpr unsigned kEoi = 0xD9;
constexpr unsigned kSos = 0xDA;

unsigned byteAt(std::span<const std::byte> data, std::size_t i) {
    return std::to_integer<unsigned>(data[i]);
}

// Segments that may stand between the header and the first scan, or between two scans.
bool isSegmentMarker(unsigned m, bool afterFirstScan) {
    const bool tables = m == 0xC4 || m == 0xCC || m == 0xDB || m == 0xDD || m == kSos || m == 0xDC || m == 0xFE ||
                        (m >= 0xE0 && m <= 0xEF);
    if (afterFirstScan)
        return tables;
    const bool frame = m >= 0xC0 && m <= 0xCF && m != 0xC4 && m != 0xC8 && m != 0xCC;
    return tables || frame || (m >= 0xF0 && m <= 0xFD);
}

} // namespace

JpegScanLayout jpegScanLayout(std::span<const std::byte> data) {
    JpegScanLayout out;
    const std::size_t n = data.size();
    if (n < 4 || byteAt(data, 0) != 0xFF || byteAt(data, 1) != 0xD8)
        return out;
    std::size_t pos = 2;
    // Once picture data has begun, anything wrong only damages the picture; before, there is none.
    const auto damage = [&out] {
        out.damaged = !out.scanEnds.empty();
        return out;
    };
    for (;;) {
        if (pos >= n || byteAt(data, pos) != 0xFF)
            return damage();
        while (pos < n && byteAt(data, pos) == 0xFF)
            ++pos;
        if (pos >= n)
            return damage();
        const unsigned marker = byteAt(data, pos++);
        if (marker == kEoi)
            return out;
        if (!isSegmentMarker(marker, !out.scanEnds.empty()) || n - pos < 2)
            return damage();
        const std::size_t length = (byteAt(data, pos) << 8) | byteAt(data, pos + 1);
        if (length < 2 || length > n - pos)
            return damage();
        pos += length;
        if (marker != kSos)
            continue;
        // Compressed data runs to the next marker that is neither a stuffed zero nor a restart.
        for (;;) {
            while (pos < n && byteAt(data, pos) != 0xFF)
                ++pos;
            std::size_t next = pos;
            while (next < n && byteAt(data, next) == 0xFF)
                ++next;
            if (next >= n) {
                out.scanEnds.push_back(n);
                return damage();
            }
            const unsigned code = byteAt(data, next);
            if (code == 0x00 || (code >= 0xD0 && code <= 0xD7)) {
                pos = next + 1;
                continue;
            }
            out.scanEnds.push_back(pos);
            pos = next - 1;
            break;
        }
    }
}

std::vector<QByteArray> salvagedJpegs(const QByteArray& bytes) {
    const JpegScanLayout layout =
        jpegScanLayout({reinterpret_cast<const std::byte*>(bytes.constData()), static_cast<std::size_t>(bytes.size())});
    std::vector<QByteArray> out;
    const auto add = [&](std::size_t end) {
        QByteArray cut = bytes.left(static_cast<qsizetype>(end));
        // A cut inside a run of fill bytes would leave a marker without its code.
        while (cut.endsWith('\xFF'))
            cut.chop(1);
        cut.append("\xFF\xD9", 2);
        if (out.empty() || out.back() != cut)
            out.push_back(std::move(cut));
    };
    if (layout.scanEnds.empty())
        return out;
    add(layout.scanEnds.back());
    add(layout.scanEnds.front());
    return out;
}

} // namespace picture
