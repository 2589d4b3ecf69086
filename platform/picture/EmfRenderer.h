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

/// Where a metafile's picture lies on its reference device, as its header gives it.
struct EmfGeometry {
    /// HIMETRIC (1/100 mm): the header's frame, turned the right way round; when the frame is empty,
    /// the bounds of what was drawn, as producers that leave the frame out expect.
    QRectF frame;
    /// Reference-device pixels per millimetre, from the device's size in pixels and millimetres (or
    /// micrometres, or the frame beside the bounds when the millimetres are missing).
    double pxPerMmX = 96.0 / 25.4;
    double pxPerMmY = 96.0 / 25.4;
};

/// The geometry of a metafile's header, or nothing for a bad header or a picture of no size.
std::optional<EmfGeometry> emfGeometry(std::span<const std::byte> data);

/// The size of the picture in HIMETRIC (1/100 mm), from emfGeometry, or nothing for a bad header or
/// a picture of no size.
std::optional<QSize> emfFrameHimetric(std::span<const std::byte> data);

/// How far the record at `pos` reaches: its size, or that size rounded up to whole 32-bit words (or a
/// comment's own data size) when producers left the padding out of it and the next record lies
/// there. 0 when no whole record starts at `pos`.
std::size_t emfRecordStep(std::span<const std::byte> data, std::size_t pos);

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

/// Checks the record structure of an enhanced metafile: a header with a frame (or bounds), every
/// record inside the data, at most `maxRecords` records, up to an end record or the end of a file
/// that is as long as its header says. Gives the reason when it does not hold together, or an
/// empty string. No file I/O; never throws.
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
