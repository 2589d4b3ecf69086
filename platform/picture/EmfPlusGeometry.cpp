// SPDX-License-Identifier: GPL-2.0-or-later
#include "platform/picture/EmfPlusGeometry.h"

#include "platform/picture/EmfPlusRecords.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace picture::plus {
namespace {

// A coordinate of a relative point: 7 bits in one byte, or 15 bits in two.
double relative(EmfByteReader& r) {
    // A clear top bit marks a one-byte coordinate holding a signed 7-bit value. Shifting left and
    // casting to int8 moves its sign bit to the top, and halving sign-extends it: 0x3F gives 63,
    // 0x7F gives -1.
    const std::uint8_t first = r.u8();
    if (!(first & 0x80))
        return static_cast<std::int8_t>(static_cast<std::uint8_t>(first << 1)) / 2;
    // With the top bit set, the low seven bits and the next byte form a signed 15-bit value,
    // sign-extended the same way: 0xFF 0xFF gives -1.
    const std::uint16_t value = static_cast<std::uint16_t>(((first & 0x7F) << 8) | r.u8());
    return static_cast<std::int16_t>(static_cast<std::uint16_t>(value << 1)) / 2;
}

// An angle measured on the ellipse (clockwise, degrees) as the parametric angle QPainterPath takes
// (counter-clockwise).
double parametricAngle(const QRectF& r, double degrees) {
    const double a = degrees * std::numbers::pi / 180.0;
    const double rx = std::max(std::abs(r.width()) / 2, 1e-12);
    const double ry = std::max(std::abs(r.height()) / 2, 1e-12);
    // A point in direction a on an ellipse with radii rx, ry has parametric angle atan2(sin a /
    // ry, cos a / rx). The minus turns clockwise degrees into counter-clockwise ones, so on a
    // circle the result is just -a. The 1e-12 floor keeps a flat ellipse from dividing by zero.
    return -std::atan2(std::sin(a) / ry, std::cos(a) / rx) * 180.0 / std::numbers::pi;
}

void arcAngles(const QRectF& r, double start, double sweep, double& qtStart, double& qtSweep) {
    // A sweep of a full turn or more draws the whole ellipse once, in the direction of the sweep.
    if (std::abs(sweep) >= 360) {
        qtStart = parametricAngle(r, start);
        qtSweep = sweep > 0 ? -360 : 360;
        return;
    }
    qtStart = parametricAngle(r, start);
    double end = parametricAngle(r, start + sweep);
    // Example: a circle starting at 0 with a sweep of 270 gives end -270, which atan2 returns as
    // 90. The loop then steps s from 90 down to -270.
    double s = end - qtStart;
    // Our sweep runs against the file's: a clockwise sweep is a negative one here.
    if (sweep > 0)
        while (s > 0)
            s -= 360;
    else if (sweep < 0)
        while (s < 0)
            s += 360;
    else
        s = 0;
    qtSweep = s;
}

} // namespace

std::vector<QPointF> readPoints(EmfByteReader& r, std::size_t count, std::uint16_t flags) {
    std::vector<QPointF> out;
    const std::size_t each = (flags & kRelative) ? 2 : ((flags & kCompressed) ? 4 : 8);
    // A point takes at least 2 bytes (relative), 4 (compressed) or 8 (floats), so a count larger
    // than the bytes left allow fails the reader before anything is reserved.
    if (count > r.left() / each) {
        r.fail();
        return out;
    }
    out.reserve(count);
    // Relative points start from the origin, and each point adds its offsets to the one before.
    QPointF at;
    for (std::size_t i = 0; i < count && r.ok(); ++i) {
        if (flags & kRelative) {
            const double dx = relative(r);
            at += QPointF(dx, relative(r));
            out.push_back(at);
        } else {
            out.push_back((flags & kCompressed) ? r.point16() : r.pointF());
        }
    }
    // A reader that runs short partway through gives no points, never a partial list.
    if (!r.ok())
        out.clear();
    return out;
}

QRectF readRect(EmfByteReader& r, bool compressed) {
    return compressed ? r.rect16() : r.rectF();
}

QTransform readMatrix(EmfByteReader& r) {
    const double m11 = r.f32();
    const double m12 = r.f32();
    const double m21 = r.f32();
    const double m22 = r.f32();
    const double dx = r.f32();
    const double dy = r.f32();
    return QTransform(m11, m12, m21, m22, dx, dy);
}

QPainterPath infiniteArea() {
    QPainterPath p;
    p.addRect(QRectF(-kInfinite, -kInfinite, 2 * kInfinite, 2 * kInfinite));
    return p;
}

QPainterPath combine(const QPainterPath& a, const QPainterPath& b, std::uint32_t mode) {
    switch (mode) {
    case 1:
        return a.intersected(b);
    case 2:
        return a.united(b);
    case 3:
        // Xor is the union of the two one-sided differences.
        return a.subtracted(b).united(b.subtracted(a));
    case 4:
        return a.subtracted(b);
    case 5:
        return b.subtracted(a);
    default:
        // Mode 0 and any unknown mode replace `a` with `b`.
        return b;
    }
}

QPainterPath cardinalSpline(const std::vector<QPointF>& pts, double tension, bool closed, std::size_t offset,
                            std::size_t segments) {
    QPainterPath path;
    const std::size_t n = pts.size();
    if (n < 2)
        return path;
    // Each control point lies tension / 3 times the chord between its neighbours away from its end
    // point: the cardinal-spline tangent scaled for a cubic Bezier.
    const double t = tension / 3.0;
    const auto at = [&](std::ptrdiff_t i) {
        if (closed)
            return pts[static_cast<std::size_t>((i % static_cast<std::ptrdiff_t>(n) + static_cast<std::ptrdiff_t>(n)) %
                                                static_cast<std::ptrdiff_t>(n))];
        // An open curve stands in its end point for a neighbour past either end, so the end
        // tangents use the end points themselves.
        return pts[static_cast<std::size_t>(std::clamp<std::ptrdiff_t>(i, 0, static_cast<std::ptrdiff_t>(n) - 1))];
    };
    // n points give n segments when closed and n - 1 when open. offset and segments are clamped
    // into that range: 4 open points with offset 1 and segments 5 draw segments 1 and 2.
    const std::size_t total = closed ? n : n - 1;
    const std::size_t first = std::min(offset, total);
    const std::size_t last = std::min(total, segments == SIZE_MAX ? total : first + segments);
    path.moveTo(at(static_cast<std::ptrdiff_t>(first)));
    for (std::size_t k = first; k < last; ++k) {
        const auto i = static_cast<std::ptrdiff_t>(k);
        const QPointF p0 = at(i - 1);
        const QPointF p1 = at(i);
        const QPointF p2 = at(i + 1);
        const QPointF p3 = at(i + 2);
        path.cubicTo(p1 + (p2 - p0) * t, p2 - (p3 - p1) * t, p2);
    }
    if (closed)
        path.closeSubpath();
    return path;
}

QPainterPath arcPath(const QRectF& r, double start, double sweep, bool pie) {
    QPainterPath path;
    double s = 0;
    double w = 0;
    arcAngles(r, start, sweep, s, w);
    if (pie) {
        path.moveTo(r.center());
        path.arcTo(r, s, w);
        path.closeSubpath();
    } else {
        // An open arc starts at its own first point with no line from the origin. A pie starts at
        // the centre, so closing it draws both radii.
        path.arcMoveTo(r, s);
        path.arcTo(r, s, w);
    }
    return path;
}

} // namespace picture::plus
