// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include "platform/picture/EmfByteReader.h"
#include "platform/picture/EmfPlusObjects.h"
#include "platform/picture/EmfPlusState.h"

#include <cstdint>

namespace picture::plus {

/// Plays a DrawString record: the string in its font object and brush, laid out in its box (or at
/// its corner) as its string format says, wrapped, aligned and clipped.
void drawString(DrawingState& state, const ObjectTable& objects, std::uint16_t flags, EmfByteReader& r);
/// Plays a DrawDriverString record: glyphs or characters at their own positions, or one after
/// another from the first, through the record's matrix.
void drawDriverString(DrawingState& state, const ObjectTable& objects, std::uint16_t flags, EmfByteReader& r);

} // namespace picture::plus
