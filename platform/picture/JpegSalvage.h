// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include <QByteArray>

#include <cstddef>
#include <span>
#include <vector>

namespace picture {

/// Where a JPEG's compressed picture data lies and where its structure first goes wrong.
struct JpegScanLayout {
    /// Offsets just past the compressed data of each scan, in file order (where the marker that ends
    /// the scan's data begins, or the end of the file).
    std::vector<std::size_t> scanEnds;
    /// True when something after the first scan's data began is not a well-formed JPEG: a marker that
    /// cannot stand there, a broken segment, data cut off, or no end-of-image marker.
    bool damaged = false;
};

/// Walks the markers of a JPEG held in memory (no decoding) and records its scans. Never reads
/// outside `data`.
JpegScanLayout jpegScanLayout(std::span<const std::byte> data);

/// Versions of a JPEG whose picture data is damaged that a strict decoder can still read, best first:
/// the file cut after the compressed data of its last intact scan, then after its first scan, each
/// closed with an end-of-image marker. The decoder fills what the data no longer covers with grey.
/// Empty when the file has no picture data to salvage.
std::vector<QByteArray> salvagedJpegs(const QByteArray& bytes);

} // namespace picture
