// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include "platform/picture/DecodeLimits.h"

#include <cstddef>
#include <span>

namespace picture {

/// Decodes a Windows or OS/2 bitmap file ("BM"), or a bare bitmap header and its pixels without the
/// file header (a DIB, as the clipboard and .dib files hold it): core (OS/2 1.x), OS/2 2.x and info headers V3 to V5,
/// bottom-up and top-down; 1, 2, 4 and 8 bits with palettes of any length, 16, 24, 32 and 64 bits,
/// bit-field masks of any contiguous layout including alpha; RLE4, RLE8 and RLE24 with deltas (pixels
/// a run never reaches stay transparent); an embedded JPEG or PNG. Pixel data cut short leaves the
/// rest black; a pixel offset that points into the colour table although the pixels fit after it is
/// corrected. Gives RGB32, or ARGB32 (not premultiplied) when the picture has alpha, carrying the
/// colour space of a version 5 header's embedded profile (or of an embedded JPEG or PNG). Variants
/// it cannot decode faithfully are refused with a reason. No file I/O; never throws.
DecodedImage decodeBmp(std::span<const std::byte> data, const DecodeLimits& limits);

/// True when the bytes start with a plausible bare bitmap header (a DIB): a known header size, a
/// positive width, one plane and a valid bit depth.
bool looksLikeDib(std::span<const std::byte> data);

} // namespace picture
