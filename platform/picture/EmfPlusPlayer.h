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
#include <memory>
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

/// What a quick pass over a metafile finds of its EMF+ records.
struct EmfPlusScan {
    bool present = false;                 ///< an EMF+ header opens the EMF+ records
    bool dual = false;                    ///< the plain records alone draw the whole picture too
    bool intact = true;                   ///< every EMF+ record lies whole inside its comment
    std::size_t drawings = 0;             ///< EMF+ records that draw something
    std::size_t plainDrawsAfterGetDc = 0; ///< plain drawing records handed over by EmfPlusGetDC
    double dpiX = 96;                     ///< the resolution the EMF+ records were made for
    double dpiY = 96;
    bool videoDisplay = true; ///< made for a screen (display units are pixels), not a printer

    /// Whether drawing the EMF+ records is the better road: an EMF+-only file always, a dual file
    /// only when its EMF+ part is whole and draws something.
    bool playPlus() const { return present && (!dual || (intact && drawings > 0)); }
};

/// The EMF+ records of a metafile that passed checkEmf, without drawing anything.
EmfPlusScan scanEmfPlus(std::span<const std::byte> emf);

/// The EMF+ records carried by a plain comment record, or nothing when it carries none.
std::optional<std::span<const std::byte>> emfPlusRecordsOf(std::span<const std::byte> commentRecord);

/// Plays EMF+ records (drawing commands carried in a metafile's comment records) onto a painter, in
/// step with the plain-record player that owns it: both draw in the metafile's reference-device
/// units, which `deviceToTarget` maps onto the painter. Lives for one drawing on the drawing thread.
class EmfPlusPlayer {
public:
    struct Target {
        QPainter& painter;
        QTransform deviceToTarget;            ///< reference-device units to the painter's device
        std::optional<QPainterPath> baseClip; ///< the painter's own clip, in its device coordinates
        ClipOwner& clipOwner;
        QPainterPath frame; ///< the metafile's frame on the painter's device
    };

    EmfPlusPlayer(Target target, const EmfPlusScan& scan, const DecodeLimits& decodeLimits, const EmfLimits& limits,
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

private:
    struct Impl;
    std::unique_ptr<Impl> m_impl;
};

} // namespace picture
