// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include "tagloupe/metadata/PictureMetadata.h"

#include <QString>

#include <cstddef>
#include <span>
#include <vector>

namespace metadata {

/// Result of reading the EXIF items of a JPEG held in memory.
struct ExivResult {
    std::vector<PropertyItem> items; ///< in file order
    QString error;                   ///< the reader's exception text, or its first error message
    bool failed = false;             ///< the reader gave up (threw)
};

/// Silences the EXIF reader's own console output and collects its error messages instead.
void quietExivLog();

/// Reads every EXIF property item of the JPEG `data` from the standard TIFF and EXIF directories, in
/// the order the file holds them, with the published tag names (or "0x" + number for unknown tags)
/// and the type codes as stored. Never throws.
ExivResult readExifItems(std::span<const std::byte> data);
/// The same from the TIFF data of a JPEG's EXIF block alone (what follows "Exif\0\0"), for a file
/// whose structure breaks off after it. Never throws.
ExivResult readExifBlock(std::span<const std::byte> tiff);

} // namespace metadata
