// SPDX-License-Identifier: GPL-2.0-or-later
#include "platform/picture/EmfRecordPlayer.h"

#include "platform/picture/EmfBlits.h"
#include "platform/picture/EmfPlainFills.h"
#include "platform/picture/EmfPlainRecords.h"
#include "platform/picture/EmfPlainText.h"
#include "platform/picture/EmfPlusPlayer.h"

#include <QPainter>
#include <QPainterPathStroker>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace picture::plain {

// m_dc is built from m_target, so m_target must stay declared before m_dc in the class: members
// are initialised in the order they are declared, not in the order of this list.
RecordPlayer::RecordPlayer(std::span<const std::byte> d, const EmfGeometry& geometry, QPainter& painter,
                           const QRectF& frame, const DecodeLimits& decodeLimits, const EmfLimits& limits,
                           EmfBudget& budget, EmfStream stream)
    : m_d(d),
      m_geometry(geometry),
      m_decodeLimits(decodeLimits),
      m_limits(limits),
      m_budget(budget),
      m_stream(stream),
      m_target(makeTarget(geometry, painter, frame)),
      m_dc(m_target, geometry, d),
      m_objects(limits.maxObjects, decodeLimits) {}

// Defined here rather than in the header because the unique_ptr to EmfPlusPlayer needs the
// complete type to delete it, and only this file includes its header.
RecordPlayer::~RecordPlayer() = default;

EmfTarget RecordPlayer::makeTarget(const EmfGeometry& geometry, QPainter& painter, const QRectF& frame) {
    // Device units of the reference device per HIMETRIC unit; the frame maps onto `frame`.
    const double sx = geometry.pxPerMmX / 100.0;
    const double sy = geometry.pxPerMmY / 100.0;
    const QRectF area(geometry.frame.x() * sx, geometry.frame.y() * sy, geometry.frame.width() * sx,
                      geometry.frame.height() * sy);
    // Applied left to right to a point: move the frame's corner to the origin, scale the frame to
    // the size of `frame`, move it to `frame`'s corner, then through the painter's own world
    // transform.
    const QTransform deviceToTarget =
        QTransform::fromTranslate(-area.x(), -area.y()) *
        QTransform::fromScale(frame.width() / area.width(), frame.height() / area.height()) *
        QTransform::fromTranslate(frame.x(), frame.y()) * painter.worldTransform();
    // The painter's clip is in its logical coordinates; it is mapped through the world transform
    // so that it sits in the same space as deviceToTarget's output.
    const auto baseClip = painter.hasClipping()
                              ? std::optional<QPainterPath>(painter.clipPath() * painter.worldTransform())
                              : std::nullopt;
    QPainterPath frameArea;
    frameArea.addRect(area);
    return EmfTarget{painter, deviceToTarget, baseClip, ClipOwner::None, frameArea * deviceToTarget};
}

bool RecordPlayer::play() {
    QPainter& painter = m_target.painter;
    // Every exit from the loop below reaches the matching restore, so the caller's painter state,
    // render hints included, comes back unchanged.
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setRenderHint(QPainter::TextAntialiasing, true);
    painter.setRenderHint(QPainter::SmoothPixmapTransform, true);
    EmfPlusScan scan;
    // Only the automatic stream looks for EMF+; with PlainOnly m_plus stays null, and comments go
    // through record() like any other record.
    if (m_stream == EmfStream::Automatic) {
        scan = scanEmfPlus(m_d);
        if (scan.playPlus())
            m_plus = std::make_unique<EmfPlusPlayer>(m_target, scan, m_decodeLimits, m_limits, m_budget);
        // The device context is told about the EMF+ player, or null, before the first record and
        // cleared again after the last.
        m_dc.followPlus(m_plus.get());
    }
    const EmfByteReader file(m_d);
    bool finished = false;
    std::size_t pos = 0;
    std::size_t count = 0;
    while (pos + 8 <= m_d.size()) {
        const std::uint32_t type = file.u32At(pos);
        const std::size_t size = emfRecordStep(m_d, pos);
        // A zero step means a damaged record header: playing stops, and without an end record seen
        // the drawing counts as unfinished.
        if (size == 0)
            break;
        if (type == Eof) {
            finished = true;
            break;
        }
        // The budget may be shared with metafiles drawn inside this one, so the record count and
        // the deadline run across all of them.
        if (m_budget.recordsLeft == 0)
            break;
        --m_budget.recordsLeft;
        // The clock is read only on every 256th record, which keeps the time check cheap.
        if (++count % 256 == 0 && m_budget.expired())
            break;
        // Every helper below reads the current record through m_record, so it must be set before
        // the record is played.
        m_record = EmfByteReader(m_d.subspan(pos, size));
        // With an EMF+ player, a comment that holds no EMF+ records is passed over. A false result
        // from the EMF+ player ends playback, as damage does.
        if (m_plus && type == Comment) {
            if (const auto records = emfPlusRecordsOf(m_record.data()); records && !m_plus->play(*records))
                break;
        } else {
            record(type);
        }
        pos += size;
    }
    // A file whose records end with it, without an end record, was drawn whole.
    finished = finished || m_d.size() - pos < 8;
    // Checked only for a finished drawing; a drawing cut short returns false anyway.
    m_plusFellShort = finished && m_plus && fellShort(scan, m_plus->drawnBounds());
    m_dc.followPlus(nullptr);
    m_plus.reset();
    painter.restore();
    return finished;
}

// For example, if the plain bounds inside the frame cover 10000 square units and the EMF+ records
// drew over only 500 of them, then 500 < 0.1 × 10000 and the EMF+ part fell short. Plain bounds
// covering under 1% of the frame never count.
bool RecordPlayer::fellShort(const EmfPlusScan& scan, const QRectF& drawn) const {
    const double sx = m_geometry.pxPerMmX / 100.0;
    const double sy = m_geometry.pxPerMmY / 100.0;
    const QRectF frame(m_geometry.frame.x() * sx, m_geometry.frame.y() * sy, m_geometry.frame.width() * sx,
                       m_geometry.frame.height() * sy);
    const QRectF plain = scan.plainBounds & frame;
    const QRectF plus = drawn & plain;
    // An empty intersection is not a valid rectangle, so its area counts as zero.
    const auto area = [](const QRectF& r) { return r.isValid() ? r.width() * r.height() : 0.0; };
    constexpr double kSliver = 0.1;
    return scan.dual && area(plain) > 0.01 * area(frame) && area(plus) < kSliver * area(plain);
}

// Each record goes to the unit that plays it: shapes and paths here, the state, the objects,
// bitmaps, text and fills. Comments (EMF+ among them), the header and the rest draw nothing.
bool RecordPlayer::record(std::uint32_t type) {
    // This relies on short-circuiting: the first unit that claims the type plays it, so this order
    // decides which unit wins for a type that more than one unit handles.
    return playShape(type) || m_dc.play(type, m_record) || m_objects.play(type, m_record, m_dc.state()) ||
           playBitmapRecord(m_dc, m_record, type, m_decodeLimits) || playTextRecord(m_dc, m_record, type) ||
           playFillRecord(m_dc, m_objects, m_record, type);
}

bool RecordPlayer::playShape(std::uint32_t type) {
    State& s = m_dc.state();
    switch (type) {
    case PolyBezier:
    case Polygon:
    case Polyline:
    case PolyBezierTo:
    case PolylineTo:
    case PolyBezier16:
    case Polygon16:
    case Polyline16:
    case PolyBezierTo16:
    case PolylineTo16:
        poly(type);
        break;
    case PolyPolyline:
    case PolyPolygon:
    case PolyPolyline16:
    case PolyPolygon16:
        polyPoly(type);
        break;
    case PolyDraw:
    case PolyDraw16:
        polyDraw(type == PolyDraw16);
        break;
    case MoveToEx:
        // Inside a path, a move also starts a new subpath there.
        s.position = m_record.pointAt(8);
        if (m_inPath)
            m_path.moveTo(s.position);
        break;
    case LineTo:
        lineTo();
        break;
    case SetPixelV:
        if (!m_dc.drawing())
            break;
        m_dc.applyTransform();
        // A single pixel in logical units, drawn after applyTransform so that it follows the
        // current mapping.
        m_dc.painter().fillRect(QRectF(m_record.pointAt(8), QSizeF(1, 1)), colorRef(m_record.u32At(16)));
        break;
    case Rectangle:
    case RoundRect:
    case Ellipse: {
        QPainterPath path;
        // For RoundRect, the values at 24 and 28 are the width and height of the corner ellipse;
        // they are halved to get Qt's radii.
        const QRectF r = m_record.rectAt(8);
        if (type == Rectangle)
            path.addRect(r);
        else if (type == RoundRect)
            path.addRoundedRect(r, m_record.i32At(24) / 2.0, m_record.i32At(28) / 2.0);
        else
            path.addEllipse(r);
        shape(path, true);
        break;
    }
    case Arc:
    case Chord:
    case Pie:
    case ArcTo:
        arcFamily(type);
        break;
    case AngleArc:
        angleArc();
        break;
    case BeginPath:
    case EndPath:
    case AbortPath:
    case WidenPath:
    case CloseFigure:
    case FillPath:
    case StrokeAndFillPath:
    case StrokePath:
    case SelectClipPath:
        pathRecord(type);
        break;
    default:
        return false;
    }
    return true;
}

void RecordPlayer::fillAndStroke(const QPainterPath& path, bool fill, bool stroke) {
    if (!m_dc.drawing())
        return;
    m_dc.applyTransform();
    const State& s = m_dc.state();
    QPainter& painter = m_dc.painter();
    if (fill && !s.brush.null) {
        // A hatch with an opaque background mode first fills the whole shape with the background
        // colour, so the gaps between hatch lines are not left see-through.
        if (s.brush.hatched && s.opaqueBk)
            painter.fillPath(path, s.bkColour);
        painter.fillPath(path, s.brush.brush);
    }
    if (stroke && !s.pen.null)
        painter.strokePath(path, m_dc.pen());
}

// A shape drawn now, or added to the path under construction.
void RecordPlayer::shape(QPainterPath path, bool fill, bool stroke) {
    // The fill rule is taken now, when the shape is made, so a later change of fill mode does not
    // affect it.
    path.setFillRule(m_dc.state().fillRule);
    if (m_inPath) {
        m_path.addPath(path);
        return;
    }
    fillAndStroke(path, fill, stroke);
}

// The count is read at countAt and the points start at `at`; 16-bit points take 4 bytes, the
// others 8.
std::vector<QPointF> RecordPlayer::points(std::size_t countAt, std::size_t at, bool small) const {
    std::vector<QPointF> out;
    const std::size_t n = m_record.u32At(countAt);
    const std::size_t each = small ? 4 : 8;
    // The count is checked by division, not by multiplying it out, so a huge count cannot
    // overflow. A count larger than the record holds gives no points at all.
    if (at > m_record.size() || n > (m_record.size() - at) / each)
        return out;
    out.reserve(n);
    for (std::size_t i = 0; i < n; ++i) {
        const std::size_t p = at + i * each;
        out.emplace_back(small ? m_record.point16At(p) : m_record.pointAt(p));
    }
    return out;
}

namespace {
void addBeziers(QPainterPath& path, const std::vector<QPointF>& pts, std::size_t from) {
    // Curves are taken three points at a time; one or two points left over at the end are dropped.
    for (std::size_t i = from; i + 2 < pts.size(); i += 3)
        path.cubicTo(pts[i], pts[i + 1], pts[i + 2]);
}

// Lines or Bezier curves on from the path's current point.
void addPolyTo(QPainterPath& path, const std::vector<QPointF>& pts, bool lines) {
    if (lines)
        for (const QPointF& p : pts)
            path.lineTo(p);
    else
        addBeziers(path, pts, 0);
}
} // namespace

void RecordPlayer::poly(std::uint32_t type) {
    // Each 16-bit type is mapped onto its 32-bit counterpart by a fixed offset, so both groups
    // must keep the same order of type numbers.
    const bool small = type >= PolyBezier16;
    const std::uint32_t base = small ? type - PolyBezier16 + PolyBezier : type;
    // The bounds rectangle takes bytes 8 to 24, the count sits at 24 and the points start at 28.
    const auto pts = points(24, 28, small);
    if (pts.empty())
        return;
    State& s = m_dc.state();
    QPainterPath path;
    switch (base) {
    case PolyBezier:
        // The first point is the start; the curves follow in triples after it.
        path.moveTo(pts[0]);
        addBeziers(path, pts, 1);
        shape(path, false);
        break;
    case Polygon:
        path.addPolygon(QPolygonF(QList<QPointF>(pts.begin(), pts.end())));
        path.closeSubpath();
        shape(path, true);
        break;
    case Polyline:
        path.addPolygon(QPolygonF(QList<QPointF>(pts.begin(), pts.end())));
        shape(path, false);
        break;
    case PolyBezierTo:
    case PolylineTo:
        if (m_inPath) {
            // A path with nothing in it yet begins at the current position, so the first line or
            // curve starts from there.
            if (m_path.elementCount() == 0)
                m_path.moveTo(s.position);
            addPolyTo(m_path, pts, base == PolylineTo);
        } else {
            path.moveTo(s.position);
            addPolyTo(path, pts, base == PolylineTo);
            fillAndStroke(path, false, true);
        }
        // The last point becomes the current position, both inside and outside a path.
        s.position = pts.back();
        break;
    default:
        break;
    }
}

void RecordPlayer::polyPoly(std::uint32_t type) {
    const bool small = type >= PolyBezier16;
    const bool polygon = type == PolyPolygon || type == PolyPolygon16;
    // The layout is: the number of polygons at 24, the total number of points at 28, one 32-bit
    // count per polygon from 32, then all the points.
    const std::size_t polys = m_record.u32At(24);
    const std::size_t total = m_record.u32At(28);
    const std::size_t each = small ? 4 : 8;
    // This bound keeps 32 + polys * 4 from overflowing before it is compared with the record size.
    if (polys > m_record.size() / 4)
        return;
    const std::size_t at = 32 + polys * 4;
    if (at > m_record.size() || total > (m_record.size() - at) / each)
        return;
    QPainterPath path;
    std::size_t next = 0;
    for (std::size_t k = 0; k < polys; ++k) {
        const std::size_t n = m_record.u32At(32 + 4 * k);
        // A polygon whose count runs past the total stops the loop, and the polygons read so far
        // are still drawn. For example, with total 5 and counts 3 and 4, only the first polygon is
        // drawn.
        if (n > total - next)
            break;
        QPolygonF polygonPoints;
        for (std::size_t i = 0; i < n; ++i) {
            const std::size_t p = at + (next + i) * each;
            polygonPoints << (small ? m_record.point16At(p) : m_record.pointAt(p));
        }
        next += n;
        path.addPolygon(polygonPoints);
        if (polygon)
            path.closeSubpath();
    }
    // Polylines are stroked only; polygons are filled as well.
    shape(path, polygon);
}

void RecordPlayer::polyDraw(bool small) {
    const auto pts = points(24, 28, small);
    // One type byte per point follows the points.
    const std::size_t typesAt = 28 + pts.size() * (small ? 4 : 8);
    if (typesAt + pts.size() > m_record.size())
        return;
    State& s = m_dc.state();
    QPainterPath path;
    path.moveTo(s.position);
    for (std::size_t i = 0; i < pts.size(); ++i) {
        const unsigned t = m_record.u8At(typesAt + i);
        // These are GDI's point types: both bits 6 set means move, bit 4 alone means the first of
        // three Bezier points, anything else is a line; bit 1 closes the figure after the point.
        if ((t & 6) == 6) {
            path.moveTo(pts[i]);
        } else if ((t & 6) == 4 && i + 2 < pts.size()) {
            path.cubicTo(pts[i], pts[i + 1], pts[i + 2]);
            i += 2;
        } else {
            path.lineTo(pts[i]);
        }
        if (t & 1)
            path.closeSubpath();
    }
    if (!pts.empty())
        s.position = pts.back();
    shape(path, false);
}

void RecordPlayer::lineTo() {
    State& s = m_dc.state();
    const QPointF to = m_record.pointAt(8);
    if (m_inPath) {
        // A path with nothing in it yet starts at the current position.
        if (m_path.elementCount() == 0)
            m_path.moveTo(s.position);
        m_path.lineTo(to);
    } else {
        QPainterPath path(s.position);
        path.lineTo(to);
        fillAndStroke(path, false, true);
    }
    s.position = to;
}

namespace {
// Angles of an arc from its bounding rectangle and two radial points, as QPainterPath wants them.
void arcAngles(const QRectF& r, QPointF start, QPointF end, bool clockwise, double& startDeg, double& sweepDeg) {
    const QPointF c = r.center();
    // The radii are kept above zero so that a flat or empty rectangle does not divide by zero.
    const double rx = std::max(r.width() / 2, 1e-9);
    const double ry = std::max(r.height() / 2, 1e-9);
    const auto angle = [&](QPointF p) {
        // The offsets are divided by the radii so that the angle is measured on the ellipse. y is
        // negated because Qt counts angles counter-clockwise with y pointing up, while these
        // coordinates have y growing downward.
        return std::atan2(-(p.y() - c.y()) / ry, (p.x() - c.x()) / rx) * 180.0 / std::numbers::pi;
    };
    startDeg = angle(start);
    double sweep = angle(end) - startDeg;
    // Equal start and end points give a full turn: a sweep of 0 becomes -360 clockwise or +360
    // counter-clockwise. For example, start 0° and end 90° give a sweep of +90 counter-clockwise
    // and -270 clockwise.
    if (clockwise) {
        while (sweep >= 0)
            sweep -= 360;
    } else {
        while (sweep <= 0)
            sweep += 360;
    }
    sweepDeg = sweep;
}
} // namespace

void RecordPlayer::arcFamily(std::uint32_t type) {
    State& s = m_dc.state();
    const QRectF r = m_record.rectAt(8);
    double start = 0;
    double sweep = 0;
    arcAngles(r, m_record.pointAt(24), m_record.pointAt(32), s.clockwise, start, sweep);
    QPainterPath path;
    // A pie runs from the centre along the arc and is closed back to the centre.
    if (type == Pie) {
        path.moveTo(r.center());
        path.arcTo(r, start, sweep);
        path.closeSubpath();
        shape(path, true);
    } else if (type == Chord) {
        // arcMoveTo starts at the arc's first point without a line from anywhere else; closing the
        // subpath then draws the chord.
        path.arcMoveTo(r, start);
        path.arcTo(r, start, sweep);
        path.closeSubpath();
        shape(path, true);
    } else if (type == ArcTo) {
        // ArcTo draws a line from the current position to the start of the arc, because arcTo
        // connects to it, and leaves the current position at the arc's end.
        if (m_inPath) {
            if (m_path.elementCount() == 0)
                m_path.moveTo(s.position);
            m_path.arcTo(r, start, sweep);
            s.position = m_path.currentPosition();
        } else {
            path.moveTo(s.position);
            path.arcTo(r, start, sweep);
            s.position = path.currentPosition();
            fillAndStroke(path, false, true);
        }
    } else {
        path.arcMoveTo(r, start);
        path.arcTo(r, start, sweep);
        shape(path, false);
    }
}

void RecordPlayer::angleArc() {
    State& s = m_dc.state();
    const QPointF c = m_record.pointAt(8);
    const double r = m_record.u32At(16);
    // The radius is unsigned; the box is the circle of that radius around the centre point.
    const QRectF box(c.x() - r, c.y() - r, 2 * r, 2 * r);
    QPainterPath path(s.position);
    // The start angle and the sweep are read as floats in degrees. Because the path begins at the
    // current position, a line runs from there to the start of the arc.
    path.arcTo(box, m_record.f32At(20), m_record.f32At(24));
    s.position = path.currentPosition();
    shape(path, false);
}

void RecordPlayer::pathRecord(std::uint32_t type) {
    switch (type) {
    case BeginPath:
        m_inPath = true;
        m_hasPath = true;
        // BeginPath throws away any path from before.
        m_path = QPainterPath();
        break;
    case EndPath:
        m_inPath = false;
        break;
    case AbortPath:
        m_inPath = false;
        m_hasPath = false;
        m_path = QPainterPath();
        break;
    case WidenPath:
        // Only a path that is closed and not yet used up is widened.
        if (m_hasPath && !m_inPath)
            widenPath();
        break;
    case CloseFigure:
        if (m_inPath)
            m_path.closeSubpath();
        break;
    // Each uses the path up; with no path defined (never begun, or used up already) each does
    // nothing, so a clip is never narrowed to nothing by a path that is not there.
    case FillPath:
    case StrokeAndFillPath:
    case StrokePath:
        if (!m_hasPath)
            break;
        // The path is used up whether it is drawn or not; another path needs a new BeginPath.
        m_inPath = m_hasPath = false;
        m_path.setFillRule(m_dc.state().fillRule);
        fillAndStroke(m_path, type != StrokePath, type != FillPath);
        m_path = QPainterPath();
        break;
    case SelectClipPath:
        // GDI takes only a closed path as the clip.
        if (!m_hasPath || m_inPath)
            break;
        m_inPath = m_hasPath = false;
        m_path.setFillRule(m_dc.state().fillRule);
        // The path goes to device coordinates before it is combined with the clip, using the
        // combine mode at offset 8.
        m_dc.combineClip(m_dc.toDevice(m_path), m_record.u32At(8));
        m_path = QPainterPath();
        break;
    default:
        break;
    }
}

// The path turned into the outline of its stroke with the current pen.
void RecordPlayer::widenPath() {
    const QTransform t = m_dc.logicalToTarget();
    // sqrt of |det| is the average scale from logical to target units.
    const double scale = std::sqrt(std::abs(t.determinant()));
    const Pen& pen = m_dc.state().pen;
    QPainterPathStroker stroker;
    // The width is kept at least one target unit: at a scale of 2, a zero-width pen widens to 0.5
    // logical units.
    stroker.setWidth(std::max(pen.width, scale > 0 ? 1.0 / scale : 1.0));
    stroker.setCapStyle(pen.cap);
    stroker.setJoinStyle(pen.join);
    // Without overlaps, so that either fill rule fills the whole outline.
    m_path = stroker.createStroke(m_path).simplified();
}

} // namespace picture::plain
