// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include "platform/picture/DecodeLimits.h"

#include <QRectF>
#include <QSize>
#include <QString>

#include <chrono>
#include <cstddef>
#include <optional>
#include <span>

class QPainter;

namespace picture {

/// True when the bytes start with an enhanced-metafile header record.
bool looksLikeEmf(std::span<const std::byte> data);

/// The size the header's frame gives, in HIMETRIC (1/100 mm), or nothing for a bad header or an
/// empty frame.
std::optional<QSize> emfFrameHimetric(std::span<const std::byte> data);

/// What a metafile may cost to check and to draw.
struct EmfLimits {
    std::size_t maxRecords = 2'000'000;
    /// Objects (pens, brushes, fonts, palettes) a metafile may create; EMF+ records keep their own
    /// table of 64.
    std::uint32_t maxObjects = 65'536;
    /// A drawing that takes longer stops, leaving what was drawn so far. Metafiles drawn inside a
    /// metafile share its time and its count of records.
    std::chrono::milliseconds maxDrawTime{5000};
};

/// Checks the record structure of an enhanced metafile: a header with a frame, every record inside
/// the data with an aligned size, an end record, at most `maxRecords` records. Gives the reason when
/// it does not hold together, or an empty string. No file I/O; never throws.
QString checkEmf(std::span<const std::byte> data, const EmfLimits& limits = {});

/// Which records of a metafile draw it.
enum class EmfStream {
    /// The EMF+ records when the file carries them (skipping the plain records they stand in for,
    /// except those handed over by EmfPlusGetDC), else the plain records. A dual file whose EMF+
    /// part is damaged or draws nothing is drawn from its plain records.
    Automatic,
    /// The plain records alone, as a player without EMF+ draws the file.
    PlainOnly,
};

/// Draws a metafile that passed checkEmf onto `painter`, its frame mapped to `frame` (in the
/// painter's coordinates), as vectors: mapping modes, world transforms, pens, brushes, fonts and
/// text, paths, lines, curves and shapes, bitmaps with their raster operations, palettes, clipping
/// and saved states; and the EMF+ records carried in comments (see EmfPlusPlayer.h). Any thread;
/// false when it stopped at a limit or a damaged record. Never throws.
bool playEmf(std::span<const std::byte> data, QPainter& painter, const QRectF& frame, const DecodeLimits& decodeLimits,
             const EmfLimits& limits = {}, EmfStream stream = EmfStream::Automatic);

} // namespace picture
