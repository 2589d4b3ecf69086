// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include "platform/picture/DecodeLimits.h"

#include <cstddef>
#include <optional>
#include <span>

namespace picture {

/// True when the bytes start like a PCX file (maker byte 10, a known version, RLE or raw data).
bool looksLikePcx(std::span<const std::byte> data);

/// The pixel size a PCX header declares, or nothing when the header is not a valid PCX header or
/// the picture would break `limits`. Reads only the 128-byte header.
std::optional<QSize> pcxSize(std::span<const std::byte> data, const DecodeLimits& limits);

/// Decodes a PCX file: 1, 2, 4 and 8 bits per pixel, packed or planar (1 to 4 planes of 1 bit,
/// 3 or 4 planes of 8 bits), run-length encoded or raw, with the header's 16-colour palette or the
/// trailing 256-colour one. No file I/O; never throws.
DecodedImage decodePcx(std::span<const std::byte> data, const DecodeLimits& limits);

} // namespace picture
