// SPDX-License-Identifier: GPL-2.0-or-later
#include "platform/picture/EmfPlusState.h"

#include "platform/picture/EmfPlusGeometry.h"

#include <QPainter>

#include <cmath>

namespace picture::plus {

DrawingState::DrawingState(EmfTarget& target, const EmfPlusScan& scan)
    : m_target(target), m_dpiX(scan.dpiX), m_dpiY(scan.dpiY), m_videoDisplay(scan.videoDisplay) {}

bool DrawingState::play(std::uint16_t type, std::uint16_t flags, EmfByteReader& r, const ObjectTable& objects) {
    switch (type) {
    case Save:
    case BeginContainerNoParams:
        // At most 4096 states are kept; past that, Save and BeginContainerNoParams change nothing,
        // and a later Restore or EndContainer naming their index finds no match and does nothing.
        if (m_saved.size() < 4096) {
            // The record's index is stored with a copy of the whole state; restore() finds the
            // state again by this index.
            m_saved.push_back({r.u32(), m_state});
            if (type == BeginContainerNoParams) {
                // The current world transform is folded into the base, so drawing inside the
                // container starts from an identity world transform yet lands where it did before.
                // The clip in force becomes what ResetClip returns to inside the container.
                m_state.base = m_state.world * m_state.base;
                m_state.world = QTransform();
                m_state.containerClip = m_state.clip;
            }
        }
        break;
    case BeginContainer:
        beginContainer(flags, r);
        break;
    case Restore:
    case EndContainer:
        restore(r.u32());
        break;
    case SetWorldTransform:
    case ResetWorldTransform:
    case MultiplyWorldTransform:
    case TranslateWorldTransform:
    case ScaleWorldTransform:
    case RotateWorldTransform:
        transform(type, flags, r);
        break;
    case SetPageTransform: {
        // The low byte of the flags is the page unit; unitOf turns values above 6 into Pixel.
        m_state.pageUnit = unitOf(flags & 0xFF);
        const double scale = r.f32();
        // A zero, negative or NaN scale fails the test and counts as 1.
        m_state.pageScale = scale > 0 ? scale : 1;
        break;
    }
    case ResetClip:
        // Inside a container this goes back to the clip the container began with, not to no clip;
        // at top level containerClip is empty, which means no clip.
        m_state.clip = m_state.containerClip;
        clipChanged();
        break;
    case SetClipRect: {
        QPainterPath p;
        // The reader is checked after reading, so a short record leaves the clip as it was; bits 8
        // to 11 of the flags choose how the new area combines with the current clip.
        p.addRect(r.rectF().normalized());
        if (r.ok())
            setClip(p, (flags >> 8) & 0xF);
        break;
    }
    case SetClipPath:
        // When the slot named by the low byte yields no path, the record does nothing.
        if (const QPainterPath* path = objects.get<QPainterPath>(flags & 0xFF))
            setClip(*path, (flags >> 8) & 0xF);
        break;
    case SetClipRegion:
        if (const Region* region = objects.get<Region>(flags & 0xFF))
            setClip(region->path, (flags >> 8) & 0xF);
        break;
    case OffsetClip:
        // With no clip there is nothing to offset, and the offset is not read.
        if (m_state.clip) {
            const double dx = r.f32();
            const double dy = r.f32();
            const QTransform toDevice = worldToDevice();
            if (toDevice.isInvertible()) {
                *m_state.clip = *m_state.clip * (toDevice.inverted() * QTransform::fromTranslate(dx, dy) * toDevice);
                clipChanged();
            }
        }
        break;
    default:
        return false;
    }
    return true;
}

// Display units are pixels for a screen and hundredths of an inch otherwise. At 96 dpi a point is
// 96 / 72 ≈ 1.33 pixels and a millimetre is 96 / 25.4 ≈ 3.78 pixels.
double DrawingState::unitToPixels(Unit unit, bool vertical) const {
    const double dpi = vertical ? m_dpiY : m_dpiX;
    switch (unit) {
    case Unit::World:
    case Unit::Pixel:
        return 1;
    case Unit::Display:
        return m_videoDisplay ? 1 : dpi / 100.0;
    case Unit::Point:
        return dpi / 72.0;
    case Unit::Inch:
        return dpi;
    case Unit::Document:
        return dpi / 300.0;
    case Unit::Millimeter:
        return dpi / 25.4;
    }
    return 1;
}

QTransform DrawingState::pageTransform() const {
    double sx = m_state.pageScale * unitToPixels(m_state.pageUnit, false);
    double sy = m_state.pageScale * unitToPixels(m_state.pageUnit, true);
    // A page scale so large or so small that a factor becomes infinite or zero would leave no
    // invertible transform, so the page transform falls back to identity.
    if (!std::isfinite(sx) || !std::isfinite(sy) || sx == 0 || sy == 0)
        sx = sy = 1;
    return QTransform::fromScale(sx, sy);
}

double DrawingState::toWorld(double length, Unit unit) const {
    if (unit == Unit::World)
        return length;
    // The length is divided by the page factor because the page transform multiplies it in again.
    // With a page unit of millimetres at 96 dpi (factor 3.78), 12 points (16 px) becomes 16 / 3.78
    // ≈ 4.23 world units. Only the horizontal resolution is used.
    const double page = m_state.pageScale * unitToPixels(m_state.pageUnit, false);
    return page != 0 ? length * unitToPixels(unit, false) / page : length;
}

void DrawingState::applyClip() {
    // The target records EMF+ as the clip's owner, so a clip set later by the plain records shows
    // as a change of owner.
    m_target.setClip(m_state.clip, ClipOwner::Plus);
    m_clipApplied = true;
}

bool DrawingState::prepare() {
    // The clip is set again when the plain records took the clip over, or when clipChanged()
    // marked it stale.
    if (m_target.clipOwner != ClipOwner::Plus || !m_clipApplied)
        applyClip();
    const QTransform t = worldToTarget();
    // A singular transform, such as a zero scale, would draw nothing visible, so the drawing is
    // skipped.
    if (!t.isInvertible())
        return false;
    m_target.painter.setWorldTransform(t);
    return true;
}

QBrush DrawingState::brushForPainter(const Brush& brush) const {
    QBrush b = brush.brush;
    const QTransform local = m_target.painter.worldTransform();
    // A plain colour has no place; a transform on it would make some engines paint a pattern.
    if (!local.isInvertible() || b.style() == Qt::SolidPattern || b.style() == Qt::NoBrush)
        return b;
    // Brushes marked as device space are pinned to the target's pixels whatever the painter's
    // transform. Other brushes are corrected by worldToTarget times the inverse of the painter's
    // transform, so they stay placed in world units while text draws under its own translate and
    // scale.
    if (brush.deviceSpace)
        b.setTransform(local.inverted());
    else if (local != worldToTarget())
        b.setTransform(b.transform() * worldToTarget() * local.inverted());
    return b;
}

void DrawingState::drewFrame() {
    if (m_target.deviceToTarget.isInvertible())
        m_drawn |= m_target.deviceToTarget.inverted().mapRect(m_target.frame.boundingRect());
}

void DrawingState::setClip(const QPainterPath& worldPath, std::uint32_t mode) {
    // The clip is stored in device units, so later changes to the world transform do not move it.
    const QPainterPath device = worldPath * worldToDevice();
    if (mode == 0) {
        m_state.clip = device;
    } else {
        // Mode 0 replaces the clip. With no clip, the other modes combine with infiniteArea(),
        // which stands for everything.
        const QPainterPath current = m_state.clip ? *m_state.clip : infiniteArea();
        m_state.clip = combine(current, device, mode);
    }
    clipChanged();
}

// A container maps its source rectangle (in the record's unit) onto its destination, and starts
// with no world transform of its own and the clip there was.
void DrawingState::beginContainer(std::uint16_t flags, EmfByteReader& r) {
    const QRectF dest = r.rectF();
    QRectF source = r.rectF();
    const std::uint32_t index = r.u32();
    // All three fields are read before the check, so a short record pushes nothing and leaves the
    // state as it was.
    if (!r.ok() || m_saved.size() >= 4096)
        return;
    m_saved.push_back({index, m_state});
    const double unit = toWorld(1, unitOf(flags & 0xFF));
    source = QRectF(source.x() * unit, source.y() * unit, source.width() * unit, source.height() * unit);
    QTransform container;
    // An empty source rectangle keeps the identity mapping rather than dividing by zero. For
    // example, source (0, 0, 100, 100) onto dest (10, 10, 50, 50) maps (100, 100) to (60, 60).
    if (source.width() != 0 && source.height() != 0)
        container = QTransform::fromTranslate(-source.x(), -source.y()) *
                    QTransform::fromScale(dest.width() / source.width(), dest.height() / source.height()) *
                    QTransform::fromTranslate(dest.x(), dest.y());
    // QTransform applies left factors first, so the container mapping acts inside the outer world
    // transform, which acts inside the outer base.
    m_state.base = container * m_state.world * m_state.base;
    m_state.world = QTransform();
    m_state.containerClip = m_state.clip;
}

void DrawingState::restore(std::uint32_t index) {
    // The search runs from the newest state down. A match restores that state and drops it and
    // every later one; an unknown index changes nothing.
    for (std::size_t i = m_saved.size(); i-- > 0;) {
        if (m_saved[i].index == index) {
            m_state = m_saved[i].state;
            m_saved.resize(i);
            clipChanged();
            break;
        }
    }
}

void DrawingState::transform(std::uint16_t type, std::uint16_t flags, EmfByteReader& r) {
    QTransform& world = m_state.world;
    QTransform m;
    switch (type) {
    case SetWorldTransform:
        world = readMatrix(r);
        return;
    case ResetWorldTransform:
        world = QTransform();
        return;
    case MultiplyWorldTransform:
        m = readMatrix(r);
        break;
    case TranslateWorldTransform: {
        const double dx = r.f32();
        // dx is read on its own line because the order in which function arguments are evaluated
        // is unspecified, and the two reads must happen in order.
        m = QTransform::fromTranslate(dx, r.f32());
        break;
    }
    case ScaleWorldTransform: {
        const double sx = r.f32();
        m = QTransform::fromScale(sx, r.f32());
        break;
    }
    default: // rotation
        // QTransform::rotate takes degrees.
        m.rotate(r.f32());
        break;
    }
    // With kAppend, m applies after the current transform (world * m); otherwise it applies before
    // it. With world set to scale 2 and m a translation of 5, x = 0 maps to 10 when prepended and
    // to 5 when appended.
    world = (flags & kAppend) ? world * m : m * world;
}

} // namespace picture::plus
