// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include "platform/picture/EmfByteReader.h"
#include "platform/picture/EmfDeviceContext.h"
#include "platform/picture/EmfPlainObjects.h"

#include <cstdint>

namespace picture::plain {

/// Plays a region fill (FillRgn, FrameRgn, InvertRgn, PaintRgn: the region filled with a brush
/// object or the current brush, framed, or inverted where the painter's engine can invert pixels)
/// or a GradientFill (rectangles shaded across or down, triangles in their vertices' mean colour).
/// False for any other record.
bool playFillRecord(DeviceContext& dc, const ObjectTable& objects, const EmfByteReader& record, std::uint32_t type);

} // namespace picture::plain
