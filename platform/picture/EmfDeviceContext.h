// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include "platform/picture/EmfByteReader.h"
#include "platform/picture/EmfPlayback.h"
#include "platform/picture/EmfRenderer.h"

#include <QBrush>
#include <QColor>
#include <QFont>
#include <QPainterPath>
#include <QPen>
#include <QPointF>
#include <QSizeF>
#include <QTransform>

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <vector>

namespace picture {
class EmfPlusPlayer;
}

namespace picture::plain {

struct Pen {
    bool null = false;
    QColor colour = Qt::black;
    double width = 0; // logical units; 0 is one device pixel
    Qt::PenStyle style = Qt::SolidLine;
    Qt::PenCapStyle cap = Qt::RoundCap;
    Qt::PenJoinStyle join = Qt::RoundJoin;
};

struct Brush {
    bool null = false;
    QBrush brush{Qt::white};
    bool hatched = false;
};

struct Font {
    QFont font;
    double height = 12;    // logical units; negative: the em height, positive: the cell height
    double escapement = 0; // degrees, counter-clockwise
};

/// The font a device context starts with.
Font defaultFont();

using Colours = std::vector<QRgb>;

/// The device-context state SaveDC keeps.
struct State {
    int mapMode = 1;
    QSizeF windowExt{1, 1};
    QSizeF viewportExt{1, 1};
    QPointF windowOrg;
    QPointF viewportOrg;
    QTransform world;
    Pen pen;
    Brush brush;
    Font font = defaultFont();
    QColor textColour = Qt::black;
    QColor bkColour = Qt::white;
    bool opaqueBk = true;
    Qt::FillRule fillRule = Qt::OddEvenFill;
    std::uint32_t textAlign = 0;
    bool clockwise = false;
    std::optional<QPainterPath> clip;     // in device units
    std::optional<QPainterPath> metaClip; // the meta region, in device units; the clip lies within it
    QPointF position;
    std::shared_ptr<const Colours> palette; // none: the default palette
};

/// The drawing state of a metafile's plain records: mapping mode, window and viewport, world
/// transform, the selected pen, brush and font, colours and modes, clip and meta region, the current
/// position and the saved states; it readies the painter of the target for each drawing. Lives for
/// one drawing on the drawing thread, owned by the record player.
class DeviceContext {
public:
    /// `file` is the whole metafile, whose header gives the reference device's size.
    DeviceContext(EmfTarget& target, const EmfGeometry& geometry, std::span<const std::byte> file);

    State& state() { return m_state; }
    const State& state() const { return m_state; }
    QPainter& painter() { return m_target.painter; }
    const QTransform& deviceToTarget() const { return m_target.deviceToTarget; }

    /// Plays a record that only changes the state (mapping, transforms, modes and colours, saved
    /// states, clipping); false for any other record.
    bool play(std::uint32_t type, const EmfByteReader& record);

    /// While `plus` plays the EMF+ records, the plain records draw only when it hands them over.
    void followPlus(const EmfPlusPlayer* plus) { m_plus = plus; }
    /// Whether the plain records draw now: not while EMF+ records stand in for them. Readies the
    /// painter's clip when the EMF+ records had set their own.
    bool drawing();
    /// Sets the painter's world transform to draw in logical units.
    void applyTransform();
    void applyClip();

    /// Logical units to device units of the reference device.
    QTransform pageTransform() const;
    QTransform logicalToTarget() const { return m_state.world * pageTransform() * m_target.deviceToTarget; }
    /// A path in logical units as a clip path (device units).
    QPainterPath toDevice(const QPainterPath& logical) const { return logical * (m_state.world * pageTransform()); }
    /// Combines `path` (device units) with the clip by a region mode (1 and, 2 or, 3 xor, 4 diff,
    /// else copy).
    void combineClip(const QPainterPath& path, std::uint32_t mode);
    /// The selected pen as the painter takes it: at least one device pixel wide.
    QPen pen() const;

private:
    void setMapMode(std::uint32_t mode);
    void setExtent(QSizeF& extent, double x, double y);
    void restore(std::int32_t n);
    void modifyWorld(const QTransform& x, std::uint32_t mode);
    void regionClip(const EmfByteReader& record);

    EmfTarget& m_target;
    EmfGeometry m_geometry;
    EmfByteReader m_file;
    const EmfPlusPlayer* m_plus = nullptr;
    State m_state;
    std::vector<State> m_saved;
};

} // namespace picture::plain
