// SPDX-License-Identifier: GPL-2.0-or-later
#include "platform/picture/EmfPlainFills.h"

#include "platform/picture/EmfPlainRecords.h"

#include <QLinearGradient>
#include <QPaintEngine>
#include <QPainter>

#include <cmath>
#include <optional>

namespace picture::plain {
namespace {

// Region fills: with a brush object, with the current brush, as a frame, or inverting.
void regionFill(DeviceContext& dc, const ObjectTable& objects, const EmfByteReader& record, std::uint32_t type) {
    // Nothing is drawn while the context isn't drawing, yet playFillRecord still reports the
    // record as played, so the caller does not treat it as unknown.
    if (!dc.drawing())
        return;
    // The context's transform goes onto the painter first, so the region's rectangles, read in the
    // record's own units, land where the rest of the drawing does.
    dc.applyTransform();
    QPainter& painter = dc.painter();
    const State& s = dc.state();
    // PaintRgn has no brush index: its region data starts at offset 28, and it fills with the
    // selected brush, or draws nothing when that brush is null.
    if (type == PaintRgn) {
        if (!s.brush.null)
            painter.fillPath(regionAt(record, 28), s.brush.brush);
        return;
    }
    // InvertRgn flips the destination's pixels. Under RasterOp_NotDestination the black source is
    // ignored. Engines without raster operations skip the record rather than paint it black.
    // Antialiasing is off so edge pixels are inverted whole, not blended, and save/restore keeps
    // the composition mode from leaking into later records.
    if (type == InvertRgn) {
        const QPaintEngine* engine = painter.paintEngine();
        if (!engine || !engine->hasFeature(QPaintEngine::RasterOpModes))
            return;
        painter.save();
        painter.setRenderHint(QPainter::Antialiasing, false);
        painter.setCompositionMode(QPainter::RasterOp_NotDestination);
        painter.fillPath(regionAt(record, 28), Qt::black);
        painter.restore();
        return;
    }
    // FillRgn and FrameRgn name a brush at offset 28. An unknown stock index falls back to the
    // current brush. A missing index, or one holding no brush, gives nothing, and the record then
    // draws nothing.
    const std::optional<Brush> brush = objects.brush(record.u32At(28), s.brush);
    if (!brush || brush->null)
        return;
    // FillRgn's region data follows the brush index at offset 32.
    if (type == FillRgn) {
        painter.fillPath(regionAt(record, 32), brush->brush);
        return;
    }
    // A frame: the region less itself shrunk by the frame's width and height.
    const QPainterPath region = regionAt(record, 40);
    // The frame's width and height sit at offsets 32 and 36 and its region at 40. Their absolute
    // values are used, so negative sizes frame the same way.
    const double w = std::abs(record.i32At(32));
    const double h = std::abs(record.i32At(36));
    QPainterPath inner;
    // Each fill polygon's bounding box is shrunk on every side. For example, 0,0–100,50 with w=2
    // and h=3 leaves 2,3–98,47, a frame 2 wide at the sides and 3 at top and bottom. A box no
    // thicker than twice the frame is invalid and skipped, so it is filled whole.
    for (const QPolygonF& poly : region.toFillPolygons()) {
        const QRectF r = poly.boundingRect().adjusted(w, h, -w, -h);
        if (r.isValid())
            inner.addRect(r);
    }
    painter.fillPath(region.subtracted(inner), brush->brush);
}

// Rectangles shaded across or down, triangles in their vertices' mean colour.
void gradientFill(DeviceContext& dc, const EmfByteReader& record) {
    if (!dc.drawing())
        return;
    // The vertex count is at 24, the shape count at 28 and the mode at 32. Mode 0 shades
    // rectangles across x, mode 2 draws triangles, and any other mode shades rectangles down y.
    const std::size_t vertices = record.u32At(24);
    const std::size_t shapes = record.u32At(28);
    const std::uint32_t mode = record.u32At(32);
    // Vertices start at 36, 16 bytes each. The first test keeps vertices * 16 from overflowing
    // before the second test runs. A 100-byte record allows at most 4 vertices (36 + 64).
    if (vertices > record.size() / 16 || 36 + vertices * 16 > record.size())
        return;
    // Colour channels are 16 bits at offsets 8, 10 and 12 of a vertex, and only their high byte is
    // kept, so 0xFF00 gives 255. An index past the vertex count returns false, and its shape is
    // skipped.
    const auto vertex = [&](std::size_t i, QPointF& at, QColor& colour) {
        if (i >= vertices)
            return false;
        const std::size_t v = 36 + 16 * i;
        at = record.pointAt(v);
        const auto channel = [&](std::size_t o) { return static_cast<int>(record.u16At(v + o) >> 8); };
        colour = QColor(channel(8), channel(10), channel(12));
        return true;
    };
    dc.applyTransform();
    QPainter& painter = dc.painter();
    // Shapes follow the vertices: a triangle is three 32-bit vertex indices (12 bytes), a
    // rectangle two (8 bytes). The loop stops at the shape count, at 100000 shapes, or at the
    // record's end.
    const std::size_t at = 36 + vertices * 16;
    const std::size_t each = mode == 2 ? 12 : 8;
    for (std::size_t k = 0; k < shapes && k < 100000 && at + each * (k + 1) <= record.size(); ++k) {
        const std::size_t g = at + each * k;
        QPointF a, b, c;
        QColor ca, cb, cc;
        if (mode == 2) {
            if (!vertex(record.u32At(g), a, ca) || !vertex(record.u32At(g + 4), b, cb) ||
                !vertex(record.u32At(g + 8), c, cc))
                continue;
            QPainterPath triangle;
            triangle.addPolygon(QPolygonF({a, b, c}));
            triangle.closeSubpath();
            // The triangle takes the integer mean of its vertex colours. Pure red, black and black
            // give red 85.
            painter.fillPath(triangle,
                             QColor((ca.red() + cb.red() + cc.red()) / 3, (ca.green() + cb.green() + cc.green()) / 3,
                                    (ca.blue() + cb.blue() + cc.blue()) / 3));
            continue;
        }
        if (!vertex(record.u32At(g), a, ca) || !vertex(record.u32At(g + 4), b, cb))
            continue;
        // The fill rectangle is normalized, so either corner order works. The gradient still runs
        // from a's coordinate to b's, so a's colour always sits at a's side.
        const QRectF r = QRectF(a, b).normalized();
        QLinearGradient gradient(mode == 0 ? QPointF(a.x(), 0) : QPointF(0, a.y()),
                                 mode == 0 ? QPointF(b.x(), 0) : QPointF(0, b.y()));
        gradient.setColorAt(0, ca);
        gradient.setColorAt(1, cb);
        painter.fillRect(r, gradient);
    }
}

} // namespace

// True for every region and gradient type, even when nothing is drawn, so the caller knows the
// record is handled.
bool playFillRecord(DeviceContext& dc, const ObjectTable& objects, const EmfByteReader& record, std::uint32_t type) {
    switch (type) {
    case FillRgn:
    case FrameRgn:
    case InvertRgn:
    case PaintRgn:
        regionFill(dc, objects, record, type);
        return true;
    case GradientFill:
        gradientFill(dc, record);
        return true;
    default:
        return false;
    }
}

} // namespace picture::plain
