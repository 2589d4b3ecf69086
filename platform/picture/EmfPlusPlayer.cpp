// SPDX-License-Identifier: GPL-2.0-or-later
#include "platform/picture/EmfPlusPlayer.h"

#include "platform/picture/EmfByteReader.h"
#include "platform/picture/EmfPlusGeometry.h"
#include "platform/picture/EmfPlusObjects.h"
#include "platform/picture/EmfPlusRecords.h"
#include "platform/picture/EmfPlusState.h"
#include "platform/picture/EmfPlusText.h"

#include <QPainter>
#include <QPolygonF>

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

namespace picture {

using namespace plus;

// Holds everything one EMF+ stream needs while it plays: the target and its painter, the limits,
// the shared record budget, the object slots and the drawing state. record() sends each record
// either to the drawing state or to one of the drawing helpers below.
struct EmfPlusPlayer::Impl {
    // The object table takes the budget's depth at construction, so metafile images it reads know
    // how deeply this drawing is already nested.
    Impl(EmfTarget& t, const EmfPlusScan& scan, const DecodeLimits& dl, const EmfLimits& l, EmfBudget& b)
        : target(t),
          painter(t.painter),
          decodeLimits(dl),
          limits(l),
          budget(b),
          objects(ImageReading{dl, l, b.depth}),
          state(t, scan) {}

    EmfTarget& target;
    QPainter& painter;
    DecodeLimits decodeLimits;
    EmfLimits limits;
    // Held by reference: play() takes one record from it per record played, and nested metafile
    // images take their records from the same count.
    EmfBudget& budget;
    ObjectTable objects;
    DrawingState state;
    // Set on every record to whether that record was a GetDC, so it stays true only until the next
    // record arrives.
    bool getDc = false;
    // Set by EndOfFile; play() stops reading once it is true, even if bytes remain.
    bool ended = false;

    // ---- Drawing ----

    void fill(const QPainterPath& path, const Brush& brush) {
        // When the drawing state declines to prepare the painter, nothing is painted and nothing
        // is counted as drawn.
        if (!state.prepare())
            return;
        // controlPointRect includes Bezier control points, so the recorded bounds can be larger
        // than the painted shape, but never smaller.
        state.drew(path.controlPointRect());
        const QBrush b = state.brushForPainter(brush);
        // A path gradient's own path is clipped in between save and restore, so the intersecting
        // clip does not outlive this fill.
        if (brush.bounds) {
            painter.save();
            painter.setClipPath(*brush.bounds, Qt::IntersectClip);
            painter.fillPath(path, b);
            painter.restore();
            return;
        }
        painter.fillPath(path, b);
    }

    // Returns the Qt pen and writes the pen's width in world units to worldWidth for drawCap.
    // Example: a world-to-target determinant of 0.25 gives a scale of 0.5, so a width of 1.5 world
    // units would be 0.75 target pixels. That is under one, so a cosmetic one-pixel pen is used
    // and worldWidth becomes 2, which keeps the caps as wide as the line.
    QPen qpen(const Pen& p, double& worldWidth) const {
        QPen pen(p.brush, 1);
        worldWidth = state.toWorld(p.width, p.unit);
        const QTransform t = state.worldToTarget();
        // The square root of the determinant's absolute value is the average scale of the two
        // axes. A degenerate transform gives 0, and worldWidth then becomes 0.
        const double scale = std::sqrt(std::abs(t.determinant()));
        if (worldWidth * scale < 1.0) {
            pen.setCosmetic(true);
            pen.setWidthF(1.0);
            worldWidth = scale > 0 ? 1.0 / scale : 0;
        } else {
            pen.setWidthF(worldWidth);
        }
        pen.setJoinStyle(p.join);
        pen.setMiterLimit(p.miterLimit);
        if (p.style == Qt::CustomDashLine && !p.dashes.isEmpty())
            pen.setDashPattern(p.dashes);
        else
            pen.setStyle(p.style);
        pen.setDashOffset(p.dashOffset);
        const auto qtCap = [](CapKind k) {
            return k == CapKind::Square ? Qt::SquareCap : (k == CapKind::Round ? Qt::RoundCap : Qt::FlatCap);
        };
        // Dashed pens use the dash cap at both ends. Solid pens whose ends share a kind get the
        // matching Qt cap, with every kind other than Square and Round becoming flat. Ends that
        // differ get flat caps here, so that stroke() can draw each end as its own shape.
        if (p.style != Qt::SolidLine)
            pen.setCapStyle(p.dashCap);
        else if (p.start.kind == p.end.kind)
            pen.setCapStyle(qtCap(p.start.kind));
        else
            pen.setCapStyle(Qt::FlatCap);
        return pen;
    }

    // The end of an open figure: where it ends and the direction it runs in there.
    struct End {
        QPointF at;
        QPointF direction; // unit length, pointing out of the line
    };

    // For each open subpath with at least two points, returns its first and last point with
    // outward unit directions. Curves come back flattened into polygons, and closed polygons (last
    // point equal to first) get no caps.
    static std::vector<std::pair<End, End>> openEnds(const QPainterPath& path) {
        std::vector<std::pair<End, End>> out;
        const QList<QPolygonF> polys = path.toSubpathPolygons();
        for (const QPolygonF& poly : polys) {
            if (poly.size() < 2 || poly.isClosed())
                continue;
            const auto dir = [](QPointF from, QPointF to) {
                const QPointF delta = to - from;
                const double len = std::hypot(delta.x(), delta.y());
                // When all points coincide there is no direction, so the fallback (1, 0) is used.
                return len > 0 ? delta / len : QPointF(1, 0);
            };
            // The direction at each end from the nearest point that differs from it.
            qsizetype i = 1;
            // Repeated points at the ends are skipped. Example: (0,0),(0,0),(3,4) moves i to 2,
            // giving a start direction of (-0.6,-0.8). j stays at 1, giving an end direction of
            // (0.6,0.8). The loops stop at the last and first indices, so i and j stay in range.
            while (i + 1 < poly.size() && poly[i] == poly.first())
                ++i;
            qsizetype j = poly.size() - 2;
            while (j > 0 && poly[j] == poly.last())
                --j;
            out.push_back({End{poly.first(), dir(poly[i], poly.first())}, End{poly.last(), dir(poly[j], poly.last())}});
        }
        return out;
    }

    // Caps that Qt's stroker does not draw: triangles, anchors and arrows, and caps that differ
    // between the two ends of a line.
    void drawCap(const Cap& cap, const End& end, double width, const QBrush& brush) {
        // `along` points out of the line and n is its normal. Every shape is built around the end
        // point in world units and filled with the pen's brush.
        const QPointF along = end.direction;
        const QPointF n(-along.y(), along.x());
        // Keeps w above zero, so a zero or negative width does not collapse the shapes to nothing.
        const double w = std::max(width, 1e-9);
        QPainterPath shape;
        switch (cap.kind) {
        // A rectangle one width across that reaches half a width beyond the end.
        case CapKind::Square:
            shape.addPolygon(QPolygonF({end.at + n * w / 2, end.at + n * w / 2 + along * w / 2,
                                        end.at - n * w / 2 + along * w / 2, end.at - n * w / 2}));
            break;
        case CapKind::Round:
            shape.addEllipse(end.at, w / 2, w / 2);
            break;
        case CapKind::Triangle:
            shape.addPolygon(QPolygonF({end.at + n * w / 2, end.at + along * w / 2, end.at - n * w / 2}));
            break;
        case CapKind::SquareAnchor: {
            // A square with sides of 3 pen widths, centred on the end and turned with the line.
            // For w = 2 the sides are 6.
            const double s = 1.5 * w;
            shape.addPolygon(QPolygonF({end.at + (n + along) * s, end.at + (along - n) * s, end.at - (n + along) * s,
                                        end.at + (n - along) * s}));
            break;
        }
        case CapKind::RoundAnchor:
            // A circle of radius 2w, so four pen widths across.
            shape.addEllipse(end.at, 2 * w, 2 * w);
            break;
        case CapKind::DiamondAnchor:
            // A diamond whose tips lie 2w from the end, along the line and across it.
            shape.addPolygon(
                QPolygonF({end.at + along * 2 * w, end.at + n * 2 * w, end.at - along * 2 * w, end.at - n * 2 * w}));
            break;
        case CapKind::ArrowAnchor: {
            // The tip sits on the end point and the base lies behind it along the line. The
            // default arrow is 4w long and 4w wide. Custom sizes are in pen widths: for w = 2,
            // arrowWidth 3 and arrowHeight 4 give a length of 8 and a half-base of 3.
            const double length = cap.custom ? cap.arrowHeight * w : 4 * w;
            const double half = cap.custom ? cap.arrowWidth * w / 2 : 2 * w;
            QPolygonF arrow({end.at, end.at - along * length + n * half, end.at - along * length - n * half});
            shape.addPolygon(arrow);
            shape.closeSubpath();
            if (!cap.arrowFilled) {
                // An unfilled arrow is only outlined, with a pen half the line's width, and
                // returns before the fill below.
                painter.strokePath(shape, QPen(brush, w / 2));
                return;
            }
            break;
        }
        // Flat, NoAnchor and any other kind add nothing.
        default:
            return;
        }
        shape.closeSubpath();
        painter.fillPath(shape, brush);
    }

    // Strokes the path with the Qt pen, then adds the caps the stroker cannot draw.
    void stroke(const QPainterPath& path, const Pen& p) {
        if (!state.prepare())
            return;
        state.drew(path.controlPointRect());
        double width = 0;
        const QPen pen = qpen(p, width);
        painter.strokePath(path, pen);
        // When both ends share one plain Flat, Square or Round cap, the stroker has already drawn
        // it. Otherwise every open figure gets both of its caps from drawCap.
        const bool sameQtCap =
            p.start.kind == p.end.kind &&
            (p.start.kind == CapKind::Flat || p.start.kind == CapKind::Square || p.start.kind == CapKind::Round) &&
            !p.start.custom;
        if (sameQtCap)
            return;
        for (const auto& [first, last] : openEnds(path)) {
            drawCap(p.start, first, width, p.brush);
            drawCap(p.end, last, width, p.brush);
        }
    }

    // A brush value that names no brush gives nothing, and the record then draws nothing.
    void fillWith(std::uint16_t flags, std::uint32_t brushValue, const QPainterPath& path) {
        if (const auto brush = objects.brushFor(flags, brushValue))
            fill(path, *brush);
    }
    // A slot that does not hold a pen draws nothing.
    void strokeWith(std::uint32_t penId, const QPainterPath& path) {
        if (const Pen* pen = objects.get<Pen>(penId))
            stroke(path, *pen);
    }

    // Maps the source rectangle onto the parallelogram given by ul, ur and ll. fromSource sends
    // the source to the unit square, then the affine part sends (1,0) to ur and (0,1) to ll.
    // Example: source (10,10,20,20), ul (0,0), ur (100,0), ll (0,50): the source point (30,30)
    // becomes (1,1), then (100,50).
    void drawImage(const Image& image, std::uint32_t attributesId, QRectF source, Unit sourceUnit, QPointF ul,
                   QPointF ur, QPointF ll) {
        if (!image.usable())
            return;
        const double sx =
            sourceUnit == Unit::Pixel || sourceUnit == Unit::World ? 1 : state.unitToPixels(sourceUnit, false);
        const double sy =
            sourceUnit == Unit::Pixel || sourceUnit == Unit::World ? 1 : state.unitToPixels(sourceUnit, true);
        source = QRectF(source.x() * sx, source.y() * sy, source.width() * sx, source.height() * sy);
        // A zero-sized source would divide by zero in the scale below.
        if (source.width() == 0 || source.height() == 0 || !state.prepare())
            return;
        const QTransform fromSource =
            QTransform::fromTranslate(-source.x(), -source.y()) *
            QTransform::fromScale(1 / source.width(), 1 / source.height()) *
            QTransform(ur.x() - ul.x(), ur.y() - ul.y(), ll.x() - ul.x(), ll.y() - ul.y(), ul.x(), ul.y());
        // Collinear ul, ur and ll leave no invertible mapping, so nothing is drawn.
        if (!fromSource.isInvertible())
            return;
        // ur + ll - ul is the parallelogram's fourth corner.
        state.drew(QPolygonF({ul, ur, ur + ll - ul, ll}).boundingRect());
        painter.save();
        // Source coordinates pass through fromSource first and then the current world transform.
        painter.setWorldTransform(fromSource * painter.worldTransform());
        const QRectF whole(QPointF(0, 0), image.size);
        const QRectF shown = source.normalized();
        // Outside the picture a clamping image attribute paints its colour; a tiling one repeats it.
        if (const ImageAttributes* a = objects.get<ImageAttributes>(attributesId); a && !whole.contains(shown)) {
            if (a->wrap == 4)
                painter.fillRect(shown, colourOf(a->clamp));
            else if (!image.bitmap.isNull())
                painter.fillRect(shown, QBrush(image.bitmap));
        }
        // Only the chosen part of the image shows through.
        painter.setClipRect(shown, Qt::IntersectClip);
        if (!image.bitmap.isNull()) {
            painter.drawImage(whole, image.bitmap);
        } else {
            const std::span<const std::byte> bytes(reinterpret_cast<const std::byte*>(image.metafile.constData()),
                                                   static_cast<std::size_t>(image.metafile.size()));
            // The nested drawing plays on a copy of the budget one level deeper. Only its
            // remaining record count is copied back, so the outer depth stays unchanged while the
            // nested records still count against the outer limit.
            EmfBudget inner = budget;
            inner.depth = budget.depth + 1;
            playEmfWithin(bytes, painter, whole, decodeLimits, limits, inner);
            budget.recordsLeft = inner.recordsLeft;
        }
        painter.restore();
        // The nested drawing may have set a clip of its own on this painter's state.
        state.clipChanged();
    }

    // Fills the target frame in device coordinates, with the identity transform, inside the
    // current clip. drewFrame counts the whole frame as drawn.
    void clear(QRgb argb) {
        if (!state.prepare())
            return;
        state.drewFrame();
        // The whole drawing area inside the clip takes the colour.
        painter.save();
        painter.setWorldTransform(QTransform());
        painter.setClipPath(target.frame, Qt::IntersectClip);
        painter.fillPath(target.frame, colourOf(argb));
        painter.restore();
    }

    // ---- Records ----

    void record(std::uint16_t type, std::uint16_t flags, std::span<const std::byte> data) {
        // Records the drawing state plays itself stop here, and the switch handles only the rest.
        EmfByteReader r(data);
        if (state.play(type, flags, r, objects))
            return;
        switch (type) {
        case Header:
        case GetDC:
            break;
        case EndOfFile:
            ended = true;
            break;
        case Object:
            objects.objectRecord(flags, data);
            break;
        case Clear:
            clear(r.u32());
            break;
        case FillRects:
        case DrawRects: {
            // FillRects carries a brush value before the count. DrawRects names its pen in the
            // flags' low byte.
            const std::uint32_t brush = type == FillRects ? r.u32() : 0;
            const std::size_t count = r.u32();
            // Every rectangle takes at least 8 bytes, so the count is checked before anything is
            // read. Example: 40 bytes left allow at most 5 rectangles.
            if (count > r.left() / 8)
                break;
            QPainterPath path;
            for (std::size_t i = 0; i < count; ++i)
                path.addRect(readRect(r, flags & kCompressed));
            if (type == FillRects)
                fillWith(flags, brush, path);
            else
                strokeWith(flags & 0xFF, path);
            break;
        }
        case FillPolygon: {
            const std::uint32_t brush = r.u32();
            const auto pts = readPoints(r, r.u32(), flags);
            if (pts.size() < 2)
                break;
            QPainterPath path;
            path.addPolygon(QPolygonF(QList<QPointF>(pts.begin(), pts.end())));
            path.closeSubpath();
            fillWith(flags, brush, path);
            break;
        }
        case DrawLines: {
            const auto pts = readPoints(r, r.u32(), flags);
            if (pts.size() < 2)
                break;
            QPainterPath path;
            path.addPolygon(QPolygonF(QList<QPointF>(pts.begin(), pts.end())));
            // This flag bit closes the figure for DrawLines, but chooses the winding fill rule for
            // FillClosedCurve.
            if (flags & kClosedOrWinding)
                path.closeSubpath();
            strokeWith(flags & 0xFF, path);
            break;
        }
        case FillEllipse:
        case DrawEllipse: {
            const std::uint32_t brush = type == FillEllipse ? r.u32() : 0;
            QPainterPath path;
            path.addEllipse(readRect(r, flags & kCompressed));
            // Truncated data leaves the reader failed, and the record then draws nothing.
            if (!r.ok())
                break;
            if (type == FillEllipse)
                fillWith(flags, brush, path);
            else
                strokeWith(flags & 0xFF, path);
            break;
        }
        case FillPie:
        case DrawPie:
        case DrawArc: {
            const std::uint32_t brush = type == FillPie ? r.u32() : 0;
            const double start = r.f32();
            const double sweep = r.f32();
            const QRectF rect = readRect(r, flags & kCompressed);
            if (!r.ok())
                break;
            // The last argument is true for pies and false for arcs.
            const QPainterPath path = arcPath(rect, start, sweep, type != DrawArc);
            if (type == FillPie)
                fillWith(flags, brush, path);
            else
                strokeWith(flags & 0xFF, path);
            break;
        }
        case FillRegion:
            if (const Region* region = objects.get<Region>(flags & 0xFF))
                fillWith(flags, r.u32(), region->path);
            break;
        case FillPath:
            if (const QPainterPath* path = objects.get<QPainterPath>(flags & 0xFF))
                fillWith(flags, r.u32(), *path);
            break;
        case DrawPath:
            // Unlike the other draw records, DrawPath takes its path slot from the flags and its
            // pen from the data.
            if (const QPainterPath* path = objects.get<QPainterPath>(flags & 0xFF))
                strokeWith(r.u32(), *path);
            break;
        case FillClosedCurve: {
            const std::uint32_t brush = r.u32();
            const double tension = r.f32();
            const auto pts = readPoints(r, r.u32(), flags);
            QPainterPath path = cardinalSpline(pts, tension, true);
            path.setFillRule((flags & kClosedOrWinding) ? Qt::WindingFill : Qt::OddEvenFill);
            fillWith(flags, brush, path);
            break;
        }
        case DrawClosedCurve: {
            const double tension = r.f32();
            const auto pts = readPoints(r, r.u32(), flags);
            strokeWith(flags & 0xFF, cardinalSpline(pts, tension, true));
            break;
        }
        case DrawCurve: {
            const double tension = r.f32();
            // The offset and segment count pick which part of the spline is stroked.
            const std::size_t offset = r.u32();
            const std::size_t segments = r.u32();
            const auto pts = readPoints(r, r.u32(), flags);
            strokeWith(flags & 0xFF, cardinalSpline(pts, tension, false, offset, segments));
            break;
        }
        case DrawBeziers: {
            const auto pts = readPoints(r, r.u32(), flags);
            if (pts.empty())
                break;
            QPainterPath path(pts[0]);
            // After the first point, each full group of three adds one curve, and any leftover
            // points are ignored. Example: six points give one curve from points 1 to 3, and
            // points 4 and 5 are dropped.
            for (std::size_t i = 1; i + 2 < pts.size(); i += 3)
                path.cubicTo(pts[i], pts[i + 1], pts[i + 2]);
            strokeWith(flags & 0xFF, path);
            break;
        }
        case DrawImage:
        case DrawImagePoints: {
            const std::uint32_t attributes = r.u32();
            const Unit unit = unitOf(r.u32());
            const QRectF source = r.rectF();
            // The image slot comes from the flags. Its data is read first, so the destination
            // follows the source rectangle.
            const Image* image = objects.get<Image>(flags & 0xFF);
            if (!image)
                break;
            if (type == DrawImage) {
                const QRectF dest = readRect(r, flags & kCompressed);
                if (r.ok())
                    drawImage(*image, attributes, source, unit, dest.topLeft(), dest.topRight(), dest.bottomLeft());
            } else {
                const std::size_t count = r.u32();
                const auto pts = readPoints(r, count, flags);
                // Exactly three points are needed: ul, ur and ll.
                if (pts.size() == 3)
                    drawImage(*image, attributes, source, unit, pts[0], pts[1], pts[2]);
            }
            break;
        }
        case DrawString:
            drawString(state, objects, flags, r);
            break;
        case DrawDriverString:
            drawDriverString(state, objects, flags, r);
            break;
        default:
            break; // rendering hints and the rest change nothing we draw
        }
    }
};

EmfPlusPlayer::EmfPlusPlayer(EmfTarget& target, const EmfPlusScan& scan, const DecodeLimits& decodeLimits,
                             const EmfLimits& limits, EmfBudget& budget)
    : m_impl(std::make_unique<Impl>(target, scan, decodeLimits, limits, budget)) {}

// Defined here, where Impl is a complete type, as std::unique_ptr's destructor requires.
EmfPlusPlayer::~EmfPlusPlayer() = default;

// Walks 12-byte headers (type, flags, size, data size). It returns true when the bytes end,
// EndOfFile arrives or a size is malformed, and false when the record budget or time runs out.
// Example: size 28 with data size 12 gives a 16-byte body, of which the record sees 12 bytes.
bool EmfPlusPlayer::play(std::span<const std::byte> records) {
    EmfByteReader r(records);
    while (r.left() >= 12 && !m_impl->ended) {
        const std::uint16_t type = r.u16();
        const std::uint16_t flags = r.u16();
        const std::size_t size = r.u32();
        const std::size_t dataSize = r.u32();
        if (size < 12 || size - 12 > r.left())
            return true;
        const auto body = r.bytes(size - 12);
        // Zero is checked before the decrement, so the count cannot wrap below zero.
        if (m_impl->budget.recordsLeft == 0)
            return false;
        --m_impl->budget.recordsLeft;
        // The clock is checked once every 64 records, at counts such as 576 and 512.
        if (m_impl->budget.recordsLeft % 64 == 0 && m_impl->budget.expired())
            return false;
        m_impl->getDc = type == GetDC;
        m_impl->record(type, flags, body.first(std::min(dataSize, body.size())));
    }
    return true;
}

// True only while the last record played was a GetDC.
bool EmfPlusPlayer::drawsPlainRecords() const {
    return m_impl->getDc;
}

bool EmfPlusPlayer::ended() const {
    return m_impl->ended;
}

// The union of the areas reported through drew and drewFrame.
QRectF EmfPlusPlayer::drawnBounds() const {
    return m_impl->state.drawn();
}

} // namespace picture
