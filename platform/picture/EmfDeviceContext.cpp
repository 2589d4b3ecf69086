// SPDX-License-Identifier: GPL-2.0-or-later
#include "platform/picture/EmfDeviceContext.h"

#include "common/Font.h"
#include "platform/picture/EmfPlainObjects.h"
#include "platform/picture/EmfPlainRecords.h"
#include "platform/picture/EmfPlusPlayer.h"

#include <QPainter>

#include <algorithm>
#include <cmath>

namespace picture::plain {

// The font a device context starts with: 10-point Arial with a logical height of -12, which the
// Font struct reads as the em height rather than the cell height.
Font defaultFont() {
    Font f;
    f.font = FontValue{QStringLiteral("Arial"), 10}.toQFont();
    f.height = -12;
    return f;
}

DeviceContext::DeviceContext(EmfTarget& target, const EmfGeometry& geometry, std::span<const std::byte> file)
    : m_target(target), m_geometry(geometry), m_file(file) {}

// Operands are read at fixed offsets past the record's 8-byte type and size. Only the state
// records listed here are taken; every other type returns false, so the caller knows it must
// handle that record itself.
bool DeviceContext::play(std::uint32_t type, const EmfByteReader& record) {
    State& s = m_state;
    switch (type) {
    case SetWindowExtEx:
    case SetViewportExtEx:
        setExtent(type == SetWindowExtEx ? s.windowExt : s.viewportExt, record.i32At(8), record.i32At(12));
        break;
    case SetWindowOrgEx:
    case SetViewportOrgEx:
        (type == SetWindowOrgEx ? s.windowOrg : s.viewportOrg) = record.pointAt(8);
        break;
    case ScaleViewportExtEx:
    case ScaleWindowExtEx: {
        // Each axis is a numerator then a denominator (x at 8 and 12, y at 16 and 20), and a zero
        // denominator skips the record rather than dividing by zero. For example, a width of 200
        // scaled by 3/2 becomes 300, though setExtent keeps it only in modes 7 and 8.
        if (record.i32At(12) == 0 || record.i32At(20) == 0)
            break;
        QSizeF& ext = type == ScaleViewportExtEx ? s.viewportExt : s.windowExt;
        setExtent(ext, ext.width() * record.i32At(8) / record.i32At(12),
                  ext.height() * record.i32At(16) / record.i32At(20));
        break;
    }
    case SetMapMode:
        setMapMode(record.u32At(8));
        break;
    case SetBkMode:
        // Only mode 2 is opaque; any other value leaves the background transparent.
        s.opaqueBk = record.u32At(8) == 2;
        break;
    case SetPolyFillMode:
        // Only mode 2 winds; any other value fills odd-even.
        s.fillRule = record.u32At(8) == 2 ? Qt::WindingFill : Qt::OddEvenFill;
        break;
    case SetTextAlign:
        s.textAlign = record.u32At(8);
        break;
    case SetTextColor:
        s.textColour = colorRef(record.u32At(8));
        break;
    case SetBkColor:
        s.bkColour = colorRef(record.u32At(8));
        break;
    case SetArcDirection:
        // Only direction 2 draws arcs clockwise.
        s.clockwise = record.u32At(8) == 2;
        break;
    case SaveDC:
        // The saved stack stops at 1024 states, so a file that repeats SaveDC cannot grow memory
        // without bound; saves past that are dropped without notice.
        if (m_saved.size() < 1024)
            m_saved.push_back(s);
        break;
    case RestoreDC:
        restore(record.i32At(8));
        break;
    case SetWorldTransform:
    case ModifyWorldTransform: {
        const QTransform x(record.f32At(8), record.f32At(12), record.f32At(16), record.f32At(20), record.f32At(24),
                           record.f32At(28));
        // SetWorldTransform always replaces the world transform (mode 4), while
        // ModifyWorldTransform takes its mode from offset 32.
        modifyWorld(x, type == SetWorldTransform ? 4 : record.u32At(32));
        break;
    }
    case SetMetaRgn:
        // The clip joins the meta region, and the clip itself starts afresh within it.
        if (s.clip) {
            s.metaClip = s.metaClip ? s.metaClip->intersected(*s.clip) : *s.clip;
            s.clip.reset();
        }
        break;
    case IntersectClipRect:
    case ExcludeClipRect: {
        QPainterPath path;
        path.addRect(record.rectAt(8));
        // The rectangle is in logical units and becomes device units before it is combined:
        // IntersectClipRect uses mode 1 (and), ExcludeClipRect mode 4 (diff).
        combineClip(toDevice(path), type == IntersectClipRect ? 1 : 4);
        break;
    }
    case OffsetClipRgn:
        if (s.clip) {
            // Mapping the point and the origin and subtracting the two keeps the page scale but
            // cancels the origins, and the world transform is not applied. For example, with a
            // scale of 2 and a viewport origin of 50, (3,0) maps to 56 and (0,0) to 50, so the
            // clip moves 6 device units.
            const QPointF offset = pageTransform().map(record.pointAt(8)) - pageTransform().map(QPointF(0, 0));
            s.clip->translate(offset);
            applyClip();
        }
        break;
    case ExtSelectClipRgn:
        regionClip(record);
        break;
    default:
        return false;
    }
    return true;
}

bool DeviceContext::drawing() {
    // While an EMF+ player is attached and has not handed drawing back, plain drawing records are
    // skipped.
    if (m_plus && !m_plus->drawsPlainRecords())
        return false;
    // When another owner has set the painter's clip, the plain clip and meta region are put back
    // before drawing.
    if (m_target.clipOwner != ClipOwner::Plain)
        applyClip();
    return true;
}

void DeviceContext::applyTransform() {
    m_target.painter.setWorldTransform(logicalToTarget());
}

void DeviceContext::applyClip() {
    // The painter gets the intersection of the clip and the meta region, or whichever of them
    // exists alone, or no clip when there is neither.
    std::optional<QPainterPath> clip;
    if (m_state.clip && m_state.metaClip)
        clip = m_state.clip->intersected(*m_state.metaClip);
    else if (m_state.clip || m_state.metaClip)
        clip = m_state.clip ? *m_state.clip : *m_state.metaClip;
    m_target.setClip(clip, ClipOwner::Plain);
}

QTransform DeviceContext::pageTransform() const {
    const State& s = m_state;
    double sx = 1;
    double sy = 1;
    // MM_TEXT (mode 1) keeps a unit scale, and so does a zero window extent, which would otherwise
    // divide by zero.
    if (s.mapMode != 1 && s.windowExt.width() != 0 && s.windowExt.height() != 0) {
        sx = s.viewportExt.width() / s.windowExt.width();
        sy = s.viewportExt.height() / s.windowExt.height();
        // In MM_ISOTROPIC both axes take the smaller magnitude and keep their own signs: sx 2 and
        // sy -3 become 2 and -2.
        if (s.mapMode == 7) {
            const double m = std::min(std::abs(sx), std::abs(sy));
            sx = std::copysign(m, sx);
            sy = std::copysign(m, sy);
        }
    }
    if (!std::isfinite(sx) || !std::isfinite(sy) || sx == 0 || sy == 0)
        sx = sy = 1;
    // A logical point first loses the window origin, is then scaled, and then gains the viewport
    // origin. With a window origin x of 10, a scale of 2 and a viewport origin x of 5, x = 13 maps
    // to (13 - 10) * 2 + 5 = 11.
    return QTransform::fromTranslate(-s.windowOrg.x(), -s.windowOrg.y()) * QTransform::fromScale(sx, sy) *
           QTransform::fromTranslate(s.viewportOrg.x(), s.viewportOrg.y());
}

// A mapping mode brings its own extents: one unit a pixel for MM_TEXT; the device's size in the
// mode's units against its size in pixels, y up, for the metric and English modes and (to begin
// with) MM_ISOTROPIC; MM_ANISOTROPIC keeps the extents there were.
void DeviceContext::setMapMode(std::uint32_t mode) {
    State& s = m_state;
    // A mode outside 1 to 8 changes nothing.
    if (mode < 1 || mode > 8)
        return;
    s.mapMode = static_cast<int>(mode);
    // Logical units per millimetre of MM_TEXT (unused), MM_LOMETRIC ... MM_TWIPS, MM_ISOTROPIC.
    static constexpr double kUnitsPerMm[] = {0, 10, 100, 100 / 25.4, 1000 / 25.4, 1440 / 25.4, 10};
    if (mode == 1) {
        s.windowExt = s.viewportExt = QSizeF(1, 1);
    } else if (mode != 8) {
        // Offsets 72 and 76 of the file header hold the device size in pixels. When either is not
        // positive, 100 mm at the geometry's pixel density is used in its place.
        const double pxX = m_file.i32At(72) > 0 ? m_file.i32At(72) : 100 * m_geometry.pxPerMmX;
        const double pxY = m_file.i32At(76) > 0 ? m_file.i32At(76) : 100 * m_geometry.pxPerMmY;
        const double k = kUnitsPerMm[mode - 1];
        // For example, a 1000-pixel device at 4 px/mm in MM_HIMETRIC gets a window of 1000 / 4 *
        // 100 = 25000 units and a viewport of 1000 by -1000, so one unit is 0.04 pixel and y
        // points up.
        s.windowExt = QSizeF(pxX / m_geometry.pxPerMmX * k, pxY / m_geometry.pxPerMmY * k);
        s.viewportExt = QSizeF(pxX, -pxY);
    }
}

// Extents change only in the modes that let them; a zero extent is refused.
void DeviceContext::setExtent(QSizeF& extent, double x, double y) {
    // Only MM_ISOTROPIC (7) and MM_ANISOTROPIC (8) take a new extent, and zero or non-finite
    // values are refused as well.
    if ((m_state.mapMode == 7 || m_state.mapMode == 8) && x != 0 && y != 0 && std::isfinite(x) && std::isfinite(y))
        extent = QSizeF(x, y);
}

// A negative `n` counts back from the latest saved state; a positive one names it from the first.
void DeviceContext::restore(std::int32_t n) {
    const std::size_t depth = m_saved.size();
    std::size_t keep = depth;
    // With a depth of 3, n = -1 keeps 2 states and restores the latest one, and n = 1 keeps 0 and
    // restores the first. A zero or out-of-range n changes nothing. Negating in 64 bits avoids
    // overflow for the most negative 32-bit value.
    if (n < 0 && static_cast<std::size_t>(-static_cast<std::int64_t>(n)) <= depth)
        keep = depth - static_cast<std::size_t>(-static_cast<std::int64_t>(n));
    else if (n > 0 && static_cast<std::size_t>(n) <= depth)
        keep = static_cast<std::size_t>(n) - 1;
    if (keep < depth) {
        // The chosen state becomes current, and it is dropped from the stack together with every
        // state saved after it.
        m_state = m_saved[keep];
        m_saved.resize(keep);
        // The restored state may bring a different clip, so the painter's clip is set again.
        applyClip();
    }
}

// 1: identity; 2: `x` before the world transform; 3: after it; 4: `x` itself.
void DeviceContext::modifyWorld(const QTransform& x, std::uint32_t mode) {
    QTransform& world = m_state.world;
    switch (mode) {
    case 1:
        world = QTransform();
        break;
    case 2:
        // QTransform products apply the left factor first, so x * world maps points through `x`
        // before the world transform.
        world = x * world;
        break;
    case 3:
        world = world * x;
        break;
    case 4:
        world = x;
        break;
    default:
        break;
    }
}

void DeviceContext::combineClip(const QPainterPath& path, std::uint32_t mode) {
    std::optional<QPainterPath>& clip = m_state.clip;
    QPainterPath current;
    if (clip) {
        current = *clip;
    } else {
        // With no clip, a rectangle 2e7 units wide centred on the origin represents the whole
        // device. Or-ing with no clip therefore stays unclipped, and xor with no clip gives
        // everything outside `path`.
        current.addRect(QRectF(-1e7, -1e7, 2e7, 2e7));
    }
    switch (mode) {
    case 1:
        clip = current.intersected(path);
        break;
    case 2:
        clip = clip ? current.united(path) : current;
        break;
    case 3:
        // Xor is built as the symmetric difference: each path minus the other, joined together.
        clip = clip ? current.subtracted(path).united(path.subtracted(current)) : current.subtracted(path);
        break;
    case 4:
        clip = current.subtracted(path);
        break;
    default:
        // Any other mode, mode 5 included, copies the region as the clip.
        clip = path;
        break;
    }
    applyClip();
}

void DeviceContext::regionClip(const EmfByteReader& record) {
    const std::size_t cb = record.u32At(8);
    const std::uint32_t mode = record.u32At(12);
    // The region's byte count at offset 8 must be at least 32 and must fit after the record's 16
    // leading bytes. Without a usable region, only mode 5 acts, and it removes the clip.
    if (cb < 32 || 16 + cb > record.size()) {
        if (mode == 5) {
            m_state.clip.reset();
            applyClip();
        }
        return;
    }
    combineClip(regionAt(record, 16), mode);
}

QPen DeviceContext::pen() const {
    const Pen& p = m_state.pen;
    if (p.null)
        return Qt::NoPen;
    QPen pen(p.colour);
    pen.setStyle(p.style);
    pen.setCapStyle(p.cap);
    pen.setJoinStyle(p.join);
    // Every pen draws at least one device pixel wide, as on the reference device.
    const QTransform t = logicalToTarget();
    // The scale is the square root of the absolute determinant of logical-to-target, the geometric
    // mean of its axis scales. A width of 0.5 at a scale of 1.5 gives 0.75, less than one pixel,
    // so the pen becomes a cosmetic 1-pixel pen; a width of 0 always does.
    const double scale = std::sqrt(std::abs(t.m11() * t.m22() - t.m12() * t.m21()));
    if (p.width * scale < 1.0) {
        pen.setCosmetic(true);
        pen.setWidthF(1.0);
    } else {
        // Wide enough pens keep their logical width, and the painter's transform scales them.
        pen.setWidthF(p.width);
    }
    return pen;
}

} // namespace picture::plain
