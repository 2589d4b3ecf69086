// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include "platform/picture/DecodeLimits.h"

#include <QSize>

#include <cstddef>
#include <span>

namespace picture {

/// The size of a HEIF (HEIC or AVIF) picture as it is shown (after its rotation, mirroring and
/// cropping), or the reason it cannot be read in `error`. No file I/O; never throws.
struct HeifSize {
    QSize size;
    QString error;
};
HeifSize heifSize(std::span<const std::byte> data, const DecodeLimits& limits);

/// Decodes the primary picture of a HEIF file with libheif (HEVC through libde265, AV1 through
/// dav1d or aom), upright as its transformations say, deeper colours reduced to 8 bits. When
/// `atLeast` is valid and one of the picture's own thumbnails has its shape and covers it, that
/// thumbnail is decoded instead. The image carries the colour space of the picture's ICC profile,
/// or of its colour description (primaries and transfer) when that is not sRGB. RGB32, or
/// ARGB32 when the picture has alpha. No file I/O; never throws.
DecodedImage decodeHeif(std::span<const std::byte> data, const DecodeLimits& limits, QSize atLeast = {});

} // namespace picture
