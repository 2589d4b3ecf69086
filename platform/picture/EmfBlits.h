// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include "platform/picture/DecodeLimits.h"
#include "platform/picture/EmfByteReader.h"
#include "platform/picture/EmfDeviceContext.h"

#include <cstdint>

namespace picture::plain {

/// Plays a bitmap record (BitBlt, StretchBlt, StretchDIBits, SetDIBitsToDevice, AlphaBlend,
/// TransparentBlt): its bitmap, decoded within `decodeLimits`, drawn with its raster operation as
/// far as the painter's engine can combine pixels, or the brush's pattern where it has no bitmap.
/// False for any other record.
bool playBitmapRecord(DeviceContext& dc, const EmfByteReader& record, std::uint32_t type,
                      const DecodeLimits& decodeLimits);

} // namespace picture::plain
