// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include "platform/picture/DecodeLimits.h"
#include "platform/picture/EmfPlayback.h"
#include "platform/picture/EmfPlusScan.h"
#include "platform/picture/EmfRenderer.h"

#include <QRectF>

#include <cstddef>
#include <memory>
#include <span>

namespace picture {

/// Plays EMF+ records (drawing commands carried in a metafile's comment records) onto a painter, in
/// step with the plain-record player that owns it: both draw on one EmfTarget in the metafile's
/// reference-device units. Reads the objects into its own 64-slot table and keeps its own drawing
/// state (transforms, saved states, containers, clip). Lives for one drawing on the drawing thread.
class EmfPlusPlayer {
public:
    /// `target` outlives the player; nested metafiles share `budget`.
    EmfPlusPlayer(EmfTarget& target, const EmfPlusScan& scan, const DecodeLimits& decodeLimits, const EmfLimits& limits,
                  EmfBudget& budget);
    ~EmfPlusPlayer();
    EmfPlusPlayer(const EmfPlusPlayer&) = delete;
    EmfPlusPlayer& operator=(const EmfPlusPlayer&) = delete;

    /// Plays the EMF+ records of one comment. False when the budget ran out.
    bool play(std::span<const std::byte> records);
    /// True while the plain records are to be drawn: after EmfPlusGetDC, until the next EMF+ record.
    bool drawsPlainRecords() const;
    /// True once the EMF+ end-of-file record has been played.
    bool ended() const;
    /// Device units: the bounding rectangle of what the EMF+ records drew so far, clip aside.
    QRectF drawnBounds() const;

private:
    struct Impl;
    std::unique_ptr<Impl> m_impl;
};

} // namespace picture
