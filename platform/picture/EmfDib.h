// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include "platform/picture/DecodeLimits.h"
#include "platform/picture/EmfByteReader.h"
#include "platform/picture/EmfDeviceContext.h"

#include <QImage>

#include <cstddef>
#include <cstdint>

namespace picture::plain {

/// Where a record holds a device-independent bitmap: its header and colour table, and its pixels
/// (offsets and sizes within the record), and what the colour table holds (1: indices into the
/// selected logical palette).
struct DibPlace {
    std::size_t bmiAt = 0;
    std::size_t bmiSize = 0;
    std::size_t bitsAt = 0;
    std::size_t bitsSize = 0;
    std::uint32_t usage = 0;
};

/// How a bitmap's pixels are read besides its own header.
enum class DibColours {
    Own,         ///< as the header and colour table say
    SourceAlpha, ///< the fourth byte of 32-bit pixels is their premultiplied alpha, as AlphaBlend
                 ///< with a per-pixel alpha reads it (elsewhere GDI leaves that byte out)
    TextAndBack, ///< one bit a pixel: 0 in the text colour, 1 in the background colour
};

/// The bitmap a record holds at `place`, decoded within `decodeLimits`, its colours from `state`
/// where the record says so; a null image when it does not lie inside the record or does not decode.
QImage readDib(const EmfByteReader& record, const DibPlace& place, DibColours colours, const State& state,
               const DecodeLimits& decodeLimits);

} // namespace picture::plain
