// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include "platform/picture/EmfByteReader.h"
#include "platform/picture/EmfDeviceContext.h"

#include <cstdint>

namespace picture::plain {

/// Plays a text record (ExtTextOutA, ExtTextOutW, SmallTextOut): the line in the selected font,
/// scaled to its logical height, aligned and spaced as the record and the state say, upright on
/// the page, its box filled and clipped where the record asks; moves the current position when the
/// text alignment follows it. False for any other record.
bool playTextRecord(DeviceContext& dc, const EmfByteReader& record, std::uint32_t type);

} // namespace picture::plain
