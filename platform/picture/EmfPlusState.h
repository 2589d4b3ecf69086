// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include "platform/picture/EmfByteReader.h"
#include "platform/picture/EmfPlayback.h"
#include "platform/picture/EmfPlusObjects.h"
#include "platform/picture/EmfPlusRecords.h"
#include "platform/picture/EmfPlusScan.h"

#include <QBrush>
#include <QPainterPath>
#include <QRectF>
#include <QTransform>

#include <cstdint>
#include <optional>
#include <vector>

class QPainter;

namespace picture::plus {

/// The drawing state of a metafile's EMF+ records: world and page transforms, containers and saved
/// states, the clip, and the bounds of what was drawn; it readies the painter of the target for
/// each drawing. Lives for one drawing on the drawing thread, owned by the EMF+ player.
class DrawingState {
public:
    /// The records were made for the device `scan` describes.
    DrawingState(EmfTarget& target, const EmfPlusScan& scan);

    /// Plays a record that only changes the state (saved states, containers, transforms, clip); false
    /// for any other record. Clip paths and regions are taken from `objects`.
    bool play(std::uint16_t type, std::uint16_t flags, EmfByteReader& r, const ObjectTable& objects);

    QPainter& painter() { return m_target.painter; }
    const EmfTarget& target() const { return m_target; }

    /// Reference-device pixels per unit, across or down.
    double unitToPixels(Unit unit, bool vertical) const;
    QTransform worldToDevice() const { return m_state.world * m_state.base * pageTransform(); }
    QTransform worldToTarget() const { return worldToDevice() * m_target.deviceToTarget; }
    /// A length in `unit` as world units: world units stay, others are absolute sizes that the
    /// world transform scales but the page transform does not.
    double toWorld(double length, Unit unit) const;

    /// Readies the painter for drawing in world units; false when nothing can be drawn.
    bool prepare();
    /// The painter's clip is to be set again before the next drawing (a nested drawing may have
    /// changed it).
    void clipChanged() { m_clipApplied = false; }
    /// The brush as the painter's current coordinates need it: brushes are placed in world units
    /// (hatches on device pixels), while text is drawn in coordinates of its own.
    QBrush brushForPainter(const Brush& brush) const;

    /// Notes a drawing over `world` (world units), for telling how much of the picture the EMF+
    /// records drew.
    void drew(const QRectF& world) { m_drawn |= worldToDevice().mapRect(world).adjusted(-0.5, -0.5, 0.5, 0.5); }
    /// Notes a drawing over the whole frame.
    void drewFrame();
    /// Device units: the bounding rectangle of what was drawn so far, clip aside.
    QRectF drawn() const { return m_drawn; }

private:
    struct State {
        QTransform world;
        QTransform base; // the container's own transform and everything outside it
        Unit pageUnit = Unit::Display;
        double pageScale = 1;
        std::optional<QPainterPath> clip;          // reference-device units; none: no clip
        std::optional<QPainterPath> containerClip; // what ResetClip goes back to inside a container
    };
    struct Saved {
        std::uint32_t index;
        State state;
    };

    QTransform pageTransform() const;
    void applyClip();
    void setClip(const QPainterPath& worldPath, std::uint32_t mode);
    void beginContainer(std::uint16_t flags, EmfByteReader& r);
    void restore(std::uint32_t index);
    void transform(std::uint16_t type, std::uint16_t flags, EmfByteReader& r);

    EmfTarget& m_target;
    double m_dpiX;
    double m_dpiY;
    bool m_videoDisplay;
    State m_state;
    std::vector<Saved> m_saved;
    QRectF m_drawn; // device units
    bool m_clipApplied = false;
};

} // namespace picture::plus
