// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include "platform/picture/DecodeLimits.h"
#include "platform/picture/EmfRenderer.h"

#include <QPainterPath>
#include <QRectF>
#include <QTransform>

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

class QPainter;

namespace picture {

/// What one drawing may still spend: a metafile and the metafiles drawn inside it as images share
/// one deadline and one count of records.
struct EmfBudget {
    std::chrono::steady_clock::time_point deadline;
    std::size_t recordsLeft = 0;
    int depth = 0; ///< how deep this metafile sits inside others (0: the file itself)

    bool expired() const { return recordsLeft == 0 || std::chrono::steady_clock::now() > deadline; }
};

/// Metafiles drawn inside metafiles go no deeper than this.
constexpr int kMaxMetafileDepth = 4;

/// Plays a metafile inside another one's drawing, on the shared budget. `frame` is in the painter's
/// current coordinates. False when it stopped early.
bool playEmfWithin(std::span<const std::byte> data, QPainter& painter, const QRectF& frame,
                   const DecodeLimits& decodeLimits, const EmfLimits& limits, EmfBudget& budget,
                   EmfStream stream = EmfStream::Automatic);

/// Who last set the painter's clip: the plain records and the EMF+ records keep clips of their own.
enum class ClipOwner { None, Plain, Plus };

/// The painter both players of one metafile draw on, and how their reference-device units land on
/// it. Made by the plain-record player for one drawing; the EMF+ player draws through the same one.
struct EmfTarget {
    QPainter& painter;
    QTransform deviceToTarget;            ///< reference-device units to the painter's device
    std::optional<QPainterPath> baseClip; ///< the painter's own clip, in its device coordinates
    ClipOwner clipOwner = ClipOwner::None;
    QPainterPath frame; ///< the metafile's frame on the painter's device

    /// Clips the painter to `deviceClip` (reference-device units; none: no clip of the metafile's)
    /// within its own clip, leaves its world transform at identity, and notes who set the clip.
    void setClip(const std::optional<QPainterPath>& deviceClip, ClipOwner owner);
};

/// The line styles both kinds of records number alike: 1 dashes, 2 dots, 3 dash-dot, 4 dash-dot-dot;
/// solid for 0 and any number they give a meaning of their own.
Qt::PenStyle emfDashStyle(std::uint32_t style);

/// Text is laid out at this pixel size and scaled to the size a record asks for, so sizes of a
/// fraction of a unit or of thousands of units come out right.
constexpr double kTextLayoutPx = 64.0;

/// Whether glyphs laid out at kTextLayoutPx and drawn through `device` (the painter's world
/// transform) are better filled as outlines than taken from the font engine's glyph cache: letters
/// drawn huge, turned, sheared or nearly flat.
bool glyphsAsOutlines(const QTransform& device);

} // namespace picture
