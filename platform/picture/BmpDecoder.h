// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include "platform/picture/DecodeLimits.h"

#include <cstddef>
#include <span>

namespace picture {

/// Decodes a Windows or OS/2 bitmap file ("BM"): core (OS/2 1.x), OS/2 2.x and info headers V3 to V5,
/// bottom-up and top-down; 1, 2, 4 and 8 bits with palettes of any length, 16, 24, 32 and 64 bits,
/// bit-field masks of any contiguous layout including alpha; RLE4, RLE8 and RLE24 with deltas (pixels
/// a run never reaches stay transparent); an embedded JPEG or PNG. Pixel data cut short leaves the
/// rest black. Gives RGB32, or ARGB32 (not premultiplied) when the picture has alpha. Variants it
/// cannot decode faithfully are refused with a reason. No file I/O; never throws.
DecodedImage decodeBmp(std::span<const std::byte> data, const DecodeLimits& limits);

} // namespace picture
