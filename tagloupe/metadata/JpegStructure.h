// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include <QString>

#include <cstddef>
#include <span>

namespace metadata {

/// What the marker walk found wrong with a file, if anything.
enum class JpegProblem {
    None,
    Empty,         ///< zero bytes
    NotJpeg,       ///< no start-of-image marker
    Truncated,     ///< a segment or the compressed data runs past the end of the file
    NoFrame,       ///< compressed data before any frame header
    BadMarker,     ///< something other than a marker where a marker must stand
    NoPictureData, ///< an end-of-image marker before any compressed picture data
};

/// Result of walking a JPEG's markers: the first problem and where the EXIF block lies. A problem
/// after the picture data has begun is no error of the file: it only damages the picture.
struct JpegStructure {
    JpegProblem problem = JpegProblem::None;
    /// Picture data cut off or broken by a stray marker, or no end-of-image marker.
    bool pictureDamaged = false;
    bool hasExif = false;
    std::size_t exifOffset = 0; ///< first byte of the TIFF data after "Exif\0\0"
    std::size_t exifLength = 0;
};

/// Walks the markers of a JPEG held in memory from the start-of-image marker to the end-of-image
/// marker, without decoding anything. Never reads outside `data`.
JpegStructure walkJpegStructure(std::span<const std::byte> data);

/// True when `tiff` starts with a TIFF header ("II*\0" or "MM\0*") whose first directory offset lies
/// inside it.
bool hasValidTiffHeader(std::span<const std::byte> tiff);

/// A sentence for the user that describes `problem`; empty for JpegProblem::None.
QString describeJpegProblem(JpegProblem problem);

} // namespace metadata
