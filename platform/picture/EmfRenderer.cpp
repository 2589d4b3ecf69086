// SPDX-License-Identifier: GPL-2.0-or-later
#include "platform/picture/EmfRenderer.h"

#include "common/Font.h"
#include "platform/picture/BmpDecoder.h"
#include "platform/picture/EmfPlusPlayer.h"

#include <QFontMetricsF>
#include <QGlyphRun>
#include <QImage>
#include <QLinearGradient>
#include <QPaintEngine>
#include <QPainter>
#include <QPainterPath>
#include <QRawFont>
#include <QTransform>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <exception>
#include <memory>
#include <numbers>
#include <unordered_map>
#include <vector>

namespace picture {
namespace {

constexpr std::uint32_t kRecordHeader = 1;
constexpr std::uint32_t kRecordEof = 14;
constexpr std::uint32_t kSignature = 0x464D4520; // " EMF"
constexpr std::size_t kMinHeaderSize = 88;
constexpr std::uint32_t kStockObject = 0x80000000u;

// Record types drawn or tracked here.
enum Record : std::uint32_t {
    PolyBezier = 2,
    Polygon = 3,
    Polyline = 4,
    PolyBezierTo = 5,
    PolylineTo = 6,
    PolyPolyline = 7,
    PolyPolygon = 8,
    SetWindowExtEx = 9,
    SetWindowOrgEx = 10,
    SetViewportExtEx = 11,
    SetViewportOrgEx = 12,
    SetPixelV = 15,
    SetMapMode = 17,
    SetBkMode = 18,
    SetPolyFillMode = 19,
    SetTextAlign = 22,
    SetTextColor = 24,
    SetBkColor = 25,
    OffsetClipRgn = 26,
    MoveToEx = 27,
    ExcludeClipRect = 29,
    IntersectClipRect = 30,
    ScaleViewportExtEx = 31,
    ScaleWindowExtEx = 32,
    SaveDC = 33,
    RestoreDC = 34,
    SetWorldTransform = 35,
    ModifyWorldTransform = 36,
    SelectObject = 37,
    CreatePen = 38,
    CreateBrushIndirect = 39,
    DeleteObject = 40,
    AngleArc = 41,
    Ellipse = 42,
    Rectangle = 43,
    RoundRect = 44,
    Arc = 45,
    Chord = 46,
    Pie = 47,
    LineTo = 54,
    ArcTo = 55,
    PolyDraw = 56,
    SetArcDirection = 57,
    BeginPath = 59,
    EndPath = 60,
    CloseFigure = 61,
    FillPath = 62,
    StrokeAndFillPath = 63,
    StrokePath = 64,
    SelectClipPath = 67,
    AbortPath = 68,
    ExtSelectClipRgn = 75,
    BitBlt = 76,
    StretchBlt = 77,
    SetDIBitsToDevice = 80,
    StretchDIBits = 81,
    ExtCreateFontIndirectW = 82,
    ExtTextOutA = 83,
    ExtTextOutW = 84,
    PolyBezier16 = 85,
    Polygon16 = 86,
    Polyline16 = 87,
    PolyBezierTo16 = 88,
    PolylineTo16 = 89,
    PolyPolyline16 = 90,
    PolyPolygon16 = 91,
    PolyDraw16 = 92,
    CreateDibPatternBrushPt = 94,
    ExtCreatePen = 95,
    FillRgn = 71,
    FrameRgn = 72,
    InvertRgn = 73,
    PaintRgn = 74,
    SelectPalette = 48,
    CreatePalette = 49,
    SetPaletteEntries = 50,
    Comment = 70,
    AlphaBlend = 114,
    TransparentBlt = 116,
    GradientFill = 118,
};

// Raster operations of the bitmap records (source, destination and the brush's pattern).
enum Rop : std::uint32_t {
    RopBlackness = 0x00000042,
    RopNotSrcErase = 0x001100A6,
    RopNotSrcCopy = 0x00330008,
    RopSrcErase = 0x00440328,
    RopDstInvert = 0x00550009,
    RopPatInvert = 0x005A0049,
    RopSrcInvert = 0x00660046,
    RopSrcAnd = 0x008800C6,
    RopNop = 0x00AA0029,
    RopMergePaint = 0x00BB0226,
    RopMergeCopy = 0x00C000CA,
    RopSrcCopy = 0x00CC0020,
    RopSrcPaint = 0x00EE0086,
    RopPatCopy = 0x00F00021,
    RopWhiteness = 0x00FF0062,
};

// The colours of the default logical palette.
constexpr QRgb kDefaultPalette[] = {qRgb(0, 0, 0),       qRgb(128, 0, 0),     qRgb(0, 128, 0),     qRgb(128, 128, 0),
                                    qRgb(0, 0, 128),     qRgb(128, 0, 128),   qRgb(0, 128, 128),   qRgb(192, 192, 192),
                                    qRgb(192, 220, 192), qRgb(166, 202, 240), qRgb(255, 251, 240), qRgb(160, 160, 164),
                                    qRgb(128, 128, 128), qRgb(255, 0, 0),     qRgb(0, 255, 0),     qRgb(255, 255, 0),
                                    qRgb(0, 0, 255),     qRgb(255, 0, 255),   qRgb(0, 255, 255),   qRgb(255, 255, 255)};

std::uint32_t u32(std::span<const std::byte> d, std::size_t at) {
    return std::to_integer<std::uint32_t>(d[at]) | (std::to_integer<std::uint32_t>(d[at + 1]) << 8) |
           (std::to_integer<std::uint32_t>(d[at + 2]) << 16) | (std::to_integer<std::uint32_t>(d[at + 3]) << 24);
}
std::int32_t i32(std::span<const std::byte> d, std::size_t at) {
    return static_cast<std::int32_t>(u32(d, at));
}
std::int16_t i16(std::span<const std::byte> d, std::size_t at) {
    return static_cast<std::int16_t>(std::to_integer<std::uint16_t>(d[at]) |
                                     (std::to_integer<std::uint16_t>(d[at + 1]) << 8));
}
float f32(std::span<const std::byte> d, std::size_t at) {
    const std::uint32_t bits = u32(d, at);
    float f;
    std::memcpy(&f, &bits, sizeof f);
    return std::isfinite(f) ? f : 0.0f;
}
QColor colorRef(std::uint32_t c) {
    return QColor(static_cast<int>(c & 0xFF), static_cast<int>((c >> 8) & 0xFF), static_cast<int>((c >> 16) & 0xFF));
}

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

using Colours = std::vector<QRgb>;

struct Object {
    enum class Kind { Pen, Brush, Font, Palette } kind = Kind::Pen;
    Pen pen;
    Brush brush;
    Font font;
    Colours palette;
};

// The device-context state SaveDC keeps.
struct State {
    int mapMode = 1;
    QSizeF windowExt{1, 1};
    QSizeF viewportExt{1, 1};
    QPointF windowOrg;
    QPointF viewportOrg;
    QTransform world;
    Pen pen;
    Brush brush;
    Font font;
    QColor textColour = Qt::black;
    QColor bkColour = Qt::white;
    bool opaqueBk = true;
    Qt::FillRule fillRule = Qt::OddEvenFill;
    std::uint32_t textAlign = 0;
    bool clockwise = false;
    std::optional<QPainterPath> clip; // in device units
    QPointF position;
    std::shared_ptr<const Colours> palette; // none: the default palette
};

Font defaultFont() {
    Font f;
    f.font = FontValue{QStringLiteral("Arial"), 10}.toQFont();
    f.height = -12;
    return f;
}

class Player {
public:
    Player(std::span<const std::byte> d, QPainter& painter, const QRectF& frame, const DecodeLimits& decodeLimits,
           const EmfLimits& limits, EmfBudget& budget, EmfStream stream)
        : m_d(d),
          m_painter(painter),
          m_decodeLimits(decodeLimits),
          m_limits(limits),
          m_budget(budget),
          m_stream(stream) {
        m_state.font = defaultFont();
        // Device units of the reference device per HIMETRIC unit; the frame maps onto `frame`.
        const double devicePx[2] = {static_cast<double>(i32(d, 72)), static_cast<double>(i32(d, 76))};
        const double deviceMm[2] = {static_cast<double>(i32(d, 80)), static_cast<double>(i32(d, 84))};
        double sx = 96.0 / 2540.0;
        double sy = 96.0 / 2540.0;
        if (devicePx[0] > 0 && devicePx[1] > 0 && deviceMm[0] > 0 && deviceMm[1] > 0) {
            sx = devicePx[0] / (deviceMm[0] * 100.0);
            sy = devicePx[1] / (deviceMm[1] * 100.0);
        }
        const double left = i32(d, 24) * sx;
        const double top = i32(d, 28) * sy;
        const double width = std::max((static_cast<double>(i32(d, 32)) - i32(d, 24)) * sx, 1e-6);
        const double height = std::max((static_cast<double>(i32(d, 36)) - i32(d, 28)) * sy, 1e-6);
        m_deviceToTarget = QTransform::fromTranslate(-left, -top) *
                           QTransform::fromScale(frame.width() / width, frame.height() / height) *
                           QTransform::fromTranslate(frame.x(), frame.y()) * painter.worldTransform();
        m_baseClip = painter.hasClipping() ? std::optional<QPainterPath>(painter.clipPath() * painter.worldTransform())
                                           : std::nullopt;
        QPainterPath frameArea;
        frameArea.addRect(QRectF(left, top, width, height));
        m_frameArea = frameArea * m_deviceToTarget;
    }

    bool play() {
        m_painter.save();
        m_painter.setRenderHint(QPainter::Antialiasing, true);
        m_painter.setRenderHint(QPainter::TextAntialiasing, true);
        m_painter.setRenderHint(QPainter::SmoothPixmapTransform, true);
        if (m_stream == EmfStream::Automatic) {
            const EmfPlusScan scan = scanEmfPlus(m_d);
            if (scan.playPlus())
                m_plus = std::make_unique<EmfPlusPlayer>(
                    EmfPlusPlayer::Target{m_painter, m_deviceToTarget, m_baseClip, m_clipOwner, m_frameArea}, scan,
                    m_decodeLimits, m_limits, m_budget);
        }
        bool finished = false;
        std::size_t pos = 0;
        std::size_t count = 0;
        while (pos + 8 <= m_d.size()) {
            const std::uint32_t type = u32(m_d, pos);
            const std::uint32_t size = u32(m_d, pos + 4);
            if (size < 8 || size % 4 != 0 || size > m_d.size() - pos)
                break;
            if (type == kRecordEof) {
                finished = true;
                break;
            }
            if (m_budget.recordsLeft == 0)
                break;
            --m_budget.recordsLeft;
            if (++count % 256 == 0 && m_budget.expired())
                break;
            m_record = m_d.subspan(pos, size);
            if (m_plus && type == Comment) {
                if (const auto records = emfPlusRecordsOf(m_record); records && !m_plus->play(*records))
                    break;
            } else {
                record(type);
            }
            pos += size;
        }
        m_plus.reset();
        m_painter.restore();
        return finished;
    }

private:
    // Fields read past a record's end read as zero, so a short record draws nothing harmful.
    bool has(std::size_t bytes) const { return m_record.size() >= bytes; }
    std::int32_t int32(std::size_t at) const { return at + 4 <= m_record.size() ? i32(m_record, at) : 0; }
    std::uint32_t uint32(std::size_t at) const { return at + 4 <= m_record.size() ? u32(m_record, at) : 0; }
    QPointF point(std::size_t at) const { return QPointF(int32(at), int32(at + 4)); }
    QRectF rect(std::size_t at) const {
        return QRectF(QPointF(int32(at), int32(at + 4)), QPointF(int32(at + 8), int32(at + 12))).normalized();
    }

    // Logical units to device units of the reference device.
    QTransform pageTransform() const {
        const State& s = m_state;
        double sx = 1;
        double sy = 1;
        const double pxPerMmX = deviceRatio(72, 80);
        const double pxPerMmY = deviceRatio(76, 84);
        switch (s.mapMode) {
        case 2: // 0.1 mm
            sx = pxPerMmX * 0.1;
            sy = -pxPerMmY * 0.1;
            break;
        case 3: // 0.01 mm
            sx = pxPerMmX * 0.01;
            sy = -pxPerMmY * 0.01;
            break;
        case 4: // 0.01 inch
            sx = pxPerMmX * 0.254;
            sy = -pxPerMmY * 0.254;
            break;
        case 5: // 0.001 inch
            sx = pxPerMmX * 0.0254;
            sy = -pxPerMmY * 0.0254;
            break;
        case 6: // twips
            sx = pxPerMmX * 25.4 / 1440.0;
            sy = -pxPerMmY * 25.4 / 1440.0;
            break;
        case 7:
        case 8:
            if (s.windowExt.width() != 0 && s.windowExt.height() != 0) {
                sx = s.viewportExt.width() / s.windowExt.width();
                sy = s.viewportExt.height() / s.windowExt.height();
                if (s.mapMode == 7) {
                    const double m = std::min(std::abs(sx), std::abs(sy));
                    sx = std::copysign(m, sx);
                    sy = std::copysign(m, sy);
                }
            }
            break;
        default:
            break;
        }
        if (!std::isfinite(sx) || !std::isfinite(sy) || sx == 0 || sy == 0)
            sx = sy = 1;
        return QTransform::fromTranslate(-s.windowOrg.x(), -s.windowOrg.y()) * QTransform::fromScale(sx, sy) *
               QTransform::fromTranslate(s.viewportOrg.x(), s.viewportOrg.y());
    }
    double deviceRatio(std::size_t pxAt, std::size_t mmAt) const {
        const double px = i32(m_d, pxAt);
        const double mm = i32(m_d, mmAt);
        return px > 0 && mm > 0 ? px / mm : 96.0 / 25.4;
    }
    QTransform logicalToTarget() const { return m_state.world * pageTransform() * m_deviceToTarget; }

    void applyTransform() { m_painter.setWorldTransform(logicalToTarget()); }

    // Whether the plain records draw now: not while EMF+ records stand in for them. Readies the
    // painter's clip when the EMF+ records had set their own.
    bool drawing() {
        if (m_plus && !m_plus->drawsPlainRecords())
            return false;
        if (m_clipOwner != ClipOwner::Plain)
            applyClip();
        return true;
    }

    void applyClip() {
        m_clipOwner = ClipOwner::Plain;
        std::optional<QPainterPath> clip;
        if (m_state.clip)
            clip = *m_state.clip * m_deviceToTarget;
        if (m_baseClip)
            clip = clip ? clip->intersected(*m_baseClip) : *m_baseClip;
        m_painter.setWorldTransform(QTransform());
        if (clip)
            m_painter.setClipPath(*clip);
        else
            m_painter.setClipping(false);
    }

    QPen qpen() const {
        const Pen& p = m_state.pen;
        if (p.null)
            return Qt::NoPen;
        QPen pen(p.colour);
        pen.setStyle(p.style);
        pen.setCapStyle(p.cap);
        pen.setJoinStyle(p.join);
        // Every pen draws at least one device pixel wide, as on the reference device.
        const QTransform t = logicalToTarget();
        const double scale = std::sqrt(std::abs(t.m11() * t.m22() - t.m12() * t.m21()));
        if (p.width * scale < 1.0) {
            pen.setCosmetic(true);
            pen.setWidthF(1.0);
        } else {
            pen.setWidthF(p.width);
        }
        return pen;
    }

    void fillAndStroke(const QPainterPath& path, bool fill, bool stroke) {
        if (!drawing())
            return;
        applyTransform();
        if (fill && !m_state.brush.null) {
            if (m_state.brush.hatched && m_state.opaqueBk)
                m_painter.fillPath(path, m_state.bkColour);
            m_painter.fillPath(path, m_state.brush.brush);
        }
        if (stroke && !m_state.pen.null)
            m_painter.strokePath(path, qpen());
    }

    // A shape drawn now, or added to the path under construction.
    void shape(QPainterPath path, bool fill, bool stroke = true) {
        path.setFillRule(m_state.fillRule);
        if (m_inPath) {
            m_path.addPath(path);
            return;
        }
        fillAndStroke(path, fill, stroke);
    }

    std::vector<QPointF> points(std::size_t countAt, std::size_t at, bool small) const {
        std::vector<QPointF> out;
        const std::size_t n = uint32(countAt);
        const std::size_t each = small ? 4 : 8;
        if (at > m_record.size() || n > (m_record.size() - at) / each)
            return out;
        out.reserve(n);
        for (std::size_t i = 0; i < n; ++i) {
            const std::size_t p = at + i * each;
            out.emplace_back(small ? QPointF(i16(m_record, p), i16(m_record, p + 2)) : point(p));
        }
        return out;
    }

    static void addBeziers(QPainterPath& path, const std::vector<QPointF>& pts, std::size_t from) {
        for (std::size_t i = from; i + 2 < pts.size(); i += 3)
            path.cubicTo(pts[i], pts[i + 1], pts[i + 2]);
    }

    void poly(std::uint32_t type) {
        const bool small = type >= PolyBezier16;
        const std::uint32_t base = small ? type - PolyBezier16 + PolyBezier : type;
        const auto pts = points(24, 28, small);
        if (pts.empty())
            return;
        QPainterPath path;
        switch (base) {
        case PolyBezier:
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
                if (m_path.elementCount() == 0)
                    m_path.moveTo(m_state.position);
                if (base == PolylineTo)
                    for (const QPointF& p : pts)
                        m_path.lineTo(p);
                else
                    addBeziers(m_path, pts, 0);
            } else {
                path.moveTo(m_state.position);
                if (base == PolylineTo)
                    for (const QPointF& p : pts)
                        path.lineTo(p);
                else
                    addBeziers(path, pts, 0);
                fillAndStroke(path, false, true);
            }
            m_state.position = pts.back();
            break;
        default:
            break;
        }
    }

    void polyPoly(std::uint32_t type) {
        const bool small = type >= PolyBezier16;
        const bool polygon = type == PolyPolygon || type == PolyPolygon16;
        const std::size_t polys = uint32(24);
        const std::size_t total = uint32(28);
        const std::size_t each = small ? 4 : 8;
        if (polys > m_record.size() / 4)
            return;
        const std::size_t at = 32 + polys * 4;
        if (at > m_record.size() || total > (m_record.size() - at) / each)
            return;
        QPainterPath path;
        std::size_t next = 0;
        for (std::size_t k = 0; k < polys; ++k) {
            const std::size_t n = uint32(32 + 4 * k);
            if (n > total - next)
                break;
            QPolygonF polygonPoints;
            for (std::size_t i = 0; i < n; ++i) {
                const std::size_t p = at + (next + i) * each;
                polygonPoints << (small ? QPointF(i16(m_record, p), i16(m_record, p + 2)) : point(p));
            }
            next += n;
            path.addPolygon(polygonPoints);
            if (polygon)
                path.closeSubpath();
        }
        shape(path, polygon);
    }

    void polyDraw(bool small) {
        const auto pts = points(24, 28, small);
        const std::size_t typesAt = 28 + pts.size() * (small ? 4 : 8);
        if (typesAt + pts.size() > m_record.size())
            return;
        QPainterPath path;
        path.moveTo(m_state.position);
        for (std::size_t i = 0; i < pts.size(); ++i) {
            const unsigned t = std::to_integer<unsigned>(m_record[typesAt + i]);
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
            m_state.position = pts.back();
        shape(path, false);
    }

    // Angles of an arc from its bounding rectangle and two radial points, as QPainterPath wants them.
    void arcAngles(const QRectF& r, QPointF start, QPointF end, double& startDeg, double& sweepDeg) const {
        const QPointF c = r.center();
        const double rx = std::max(r.width() / 2, 1e-9);
        const double ry = std::max(r.height() / 2, 1e-9);
        const auto angle = [&](QPointF p) {
            return std::atan2(-(p.y() - c.y()) / ry, (p.x() - c.x()) / rx) * 180.0 / std::numbers::pi;
        };
        startDeg = angle(start);
        double sweep = angle(end) - startDeg;
        if (m_state.clockwise) {
            while (sweep >= 0)
                sweep -= 360;
        } else {
            while (sweep <= 0)
                sweep += 360;
        }
        sweepDeg = sweep;
    }

    void arcFamily(std::uint32_t type) {
        const QRectF r = rect(8);
        double start = 0;
        double sweep = 0;
        arcAngles(r, point(24), point(32), start, sweep);
        QPainterPath path;
        if (type == Pie) {
            path.moveTo(r.center());
            path.arcTo(r, start, sweep);
            path.closeSubpath();
            shape(path, true);
        } else if (type == Chord) {
            path.arcMoveTo(r, start);
            path.arcTo(r, start, sweep);
            path.closeSubpath();
            shape(path, true);
        } else if (type == ArcTo) {
            if (m_inPath) {
                if (m_path.elementCount() == 0)
                    m_path.moveTo(m_state.position);
                m_path.arcTo(r, start, sweep);
                m_state.position = m_path.currentPosition();
            } else {
                path.moveTo(m_state.position);
                path.arcTo(r, start, sweep);
                m_state.position = path.currentPosition();
                fillAndStroke(path, false, true);
            }
        } else {
            path.arcMoveTo(r, start);
            path.arcTo(r, start, sweep);
            shape(path, false);
        }
    }

    // A bitmap's colour table of 16-bit indices into the selected logical palette, as the colours
    // themselves.
    QByteArray paletteColours(std::span<const std::byte> bmi) const {
        const std::uint32_t headerSize = u32(bmi, 0);
        if (headerSize < 40 || headerSize > bmi.size())
            return {};
        const unsigned bits = static_cast<std::uint16_t>(i16(bmi, 14));
        std::size_t entries = u32(bmi, 32);
        if (entries == 0 && bits <= 8)
            entries = std::size_t{1} << bits;
        entries = std::min<std::size_t>({entries, 256, (bmi.size() - headerSize) / 2});
        QByteArray out(reinterpret_cast<const char*>(bmi.data()), static_cast<qsizetype>(headerSize));
        const Colours fallback(std::begin(kDefaultPalette), std::end(kDefaultPalette));
        const Colours& palette = m_state.palette ? *m_state.palette : fallback;
        for (std::size_t i = 0; i < entries; ++i) {
            const std::size_t index = static_cast<std::uint16_t>(i16(bmi, headerSize + 2 * i));
            const QRgb c = palette.empty() ? qRgb(0, 0, 0) : palette[std::min(index, palette.size() - 1)];
            const char quad[4] = {static_cast<char>(qBlue(c)), static_cast<char>(qGreen(c)), static_cast<char>(qRed(c)),
                                  0};
            out.append(quad, 4);
        }
        // The table now holds four bytes an entry; the header says how many.
        const auto count = static_cast<std::uint32_t>(entries);
        for (int i = 0; i < 4; ++i)
            out[32 + i] = static_cast<char>((count >> (8 * i)) & 0xFF);
        return out;
    }

    QImage dib(std::size_t bmiAt, std::size_t bmiSize, std::size_t bitsAt, std::size_t bitsSize,
               std::uint32_t usage = 0) const {
        if (bmiSize < 12 || bmiAt > m_record.size() || bmiSize > m_record.size() - bmiAt || bitsAt > m_record.size() ||
            bitsSize > m_record.size() - bitsAt)
            return {};
        QByteArray info(reinterpret_cast<const char*>(m_record.data() + bmiAt), static_cast<qsizetype>(bmiSize));
        if (usage == 1) { // the colour table indexes the logical palette
            info = paletteColours(m_record.subspan(bmiAt, bmiSize));
            if (info.isEmpty())
                return {};
        }
        // The device-independent bitmap read as the bitmap file it would be.
        QByteArray file("BM", 2);
        const auto le32 = [&file](std::uint32_t v) {
            for (int i = 0; i < 4; ++i)
                file.append(static_cast<char>((v >> (8 * i)) & 0xFF));
        };
        le32(static_cast<std::uint32_t>(14 + static_cast<std::size_t>(info.size()) + bitsSize));
        le32(0);
        le32(static_cast<std::uint32_t>(14 + info.size()));
        file.append(info);
        file.append(reinterpret_cast<const char*>(m_record.data() + bitsAt), static_cast<qsizetype>(bitsSize));
        DecodedImage decoded =
            decodeBmp({reinterpret_cast<const std::byte*>(file.constData()), static_cast<std::size_t>(file.size())},
                      m_decodeLimits);
        return decoded.image;
    }

    // The composition a raster operation stands for, on engines that combine pixels bit by bit.
    static std::optional<QPainter::CompositionMode> rasterMode(std::uint32_t rop) {
        switch (rop) {
        case RopSrcAnd:
            return QPainter::RasterOp_SourceAndDestination;
        case RopSrcPaint:
            return QPainter::RasterOp_SourceOrDestination;
        case RopSrcInvert:
        case RopPatInvert:
            return QPainter::RasterOp_SourceXorDestination;
        case RopSrcErase:
            return QPainter::RasterOp_SourceAndNotDestination;
        case RopNotSrcCopy:
            return QPainter::RasterOp_NotSource;
        case RopNotSrcErase:
            return QPainter::RasterOp_NotSourceAndNotDestination;
        case RopMergePaint:
            return QPainter::RasterOp_NotSourceOrDestination;
        case RopDstInvert:
            return QPainter::RasterOp_NotDestination;
        default:
            return std::nullopt;
        }
    }

    // Engines without bitwise operations (PDF, SVG) get the nearest blend, or nothing where none
    // comes near.
    static std::optional<QPainter::CompositionMode> blendMode(std::uint32_t rop) {
        switch (rop) {
        case RopSrcAnd:
            return QPainter::CompositionMode_Multiply;
        case RopSrcPaint:
            return QPainter::CompositionMode_Lighten;
        case RopSrcInvert:
            return QPainter::CompositionMode_Difference;
        default:
            return std::nullopt;
        }
    }

    void drawBitmap(const QRectF& dest, const QImage& image, const QRectF& source, double opacity = 1.0,
                    std::uint32_t rop = RopSrcCopy) {
        if (image.isNull() || dest.isEmpty() || rop == RopNop || !drawing())
            return;
        applyTransform();
        m_painter.save();
        m_painter.setOpacity(m_painter.opacity() * opacity);
        if (rop == RopBlackness || rop == RopWhiteness) {
            m_painter.fillRect(dest, rop == RopBlackness ? Qt::black : Qt::white);
            m_painter.restore();
            return;
        }
        if (rop == RopPatCopy || rop == RopPatInvert || rop == RopDstInvert) {
            patternBlit(dest, rop);
            m_painter.restore();
            return;
        }
        QImage drawn = image;
        if (rop != RopSrcCopy && rop != RopMergeCopy) {
            const QPaintEngine* engine = m_painter.paintEngine();
            if (engine && engine->hasFeature(QPaintEngine::RasterOpModes)) {
                if (const auto mode = rasterMode(rop)) {
                    // Bitwise operations see the opaque colours; they would not blend edges anyway.
                    m_painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
                    m_painter.setRenderHint(QPainter::Antialiasing, false);
                    drawn = drawn.convertToFormat(QImage::Format_RGB32);
                    m_painter.setCompositionMode(*mode);
                }
            } else if (rop == RopNotSrcCopy) {
                drawn = drawn.convertToFormat(QImage::Format_RGB32);
                drawn.invertPixels();
            } else if (const auto blend = blendMode(rop);
                       blend && engine && engine->hasFeature(QPaintEngine::BlendModes)) {
                m_painter.setCompositionMode(*blend);
            } else {
                m_painter.restore();
                return;
            }
        }
        m_painter.drawImage(dest, drawn, source);
        m_painter.restore();
    }

    // Operations of the brush's pattern with the destination, with no source bitmap.
    void patternBlit(const QRectF& dest, std::uint32_t rop) {
        const QPaintEngine* engine = m_painter.paintEngine();
        const bool bitwise = engine && engine->hasFeature(QPaintEngine::RasterOpModes);
        if (rop == RopPatCopy) {
            if (!m_state.brush.null)
                m_painter.fillRect(dest, m_state.brush.brush);
            return;
        }
        if (!bitwise)
            return; // inverting what lies beneath needs the pixels
        m_painter.setRenderHint(QPainter::Antialiasing, false);
        m_painter.setCompositionMode(rop == RopDstInvert ? QPainter::RasterOp_NotDestination
                                                         : QPainter::RasterOp_SourceXorDestination);
        m_painter.fillRect(dest, rop == RopDstInvert || m_state.brush.null ? QBrush(Qt::black) : m_state.brush.brush);
    }

    void blit(std::uint32_t type) {
        if (type == StretchDIBits) {
            const QRectF dest(int32(24), int32(28), int32(72), int32(76));
            const QRectF source(int32(32), int32(36), int32(40), int32(44));
            const QImage image = dib(uint32(48), uint32(52), uint32(56), uint32(60), uint32(64));
            // A bitmap stored bottom-up counts its source rows from the bottom.
            QRectF from = source;
            if (!image.isNull() && uint32(52) >= 40 && int32(uint32(48) + 8) > 0)
                from.moveTop(image.height() - source.y() - source.height());
            const std::uint32_t rop = uint32(68);
            if (image.isNull() && (rop == RopPatCopy || rop == RopPatInvert || rop == RopDstInvert ||
                                   rop == RopBlackness || rop == RopWhiteness)) {
                drawBitmap(dest.normalized(), QImage(1, 1, QImage::Format_RGB32), QRectF(0, 0, 1, 1), 1.0, rop);
                return;
            }
            drawBitmap(dest.normalized(), image, from, 1.0, rop);
            return;
        }
        if (type == SetDIBitsToDevice) {
            const QImage image = dib(uint32(48), uint32(52), uint32(56), uint32(60), uint32(64));
            const QRectF dest(int32(24), int32(28), int32(40), int32(44));
            drawBitmap(dest, image, QRectF(int32(32), int32(36), int32(40), int32(44)));
            return;
        }
        const QRectF dest(int32(24), int32(28), int32(32), int32(36));
        const bool stretched = type == StretchBlt || type == AlphaBlend || type == TransparentBlt;
        const QImage image = dib(uint32(84), uint32(88), uint32(92), uint32(96), uint32(80));
        const QRectF source(int32(44), int32(48), stretched ? int32(100) : int32(32),
                            stretched ? int32(104) : int32(36));
        if (type == AlphaBlend) {
            const std::uint32_t blend = uint32(40);
            const double constant = ((blend >> 16) & 0xFF) / 255.0;
            QImage img = image;
            if (!((blend >> 24) & 1) && img.hasAlphaChannel())
                img = img.convertToFormat(QImage::Format_RGB32);
            drawBitmap(dest.normalized(), img, source, constant);
            return;
        }
        if (type == TransparentBlt) {
            // One colour of the source is left out.
            QImage img = image.convertToFormat(QImage::Format_ARGB32);
            const QRgb transparent = colorRef(uint32(40)).rgb();
            for (int y = 0; y < img.height(); ++y) {
                auto* line = reinterpret_cast<QRgb*>(img.scanLine(y));
                for (int x = 0; x < img.width(); ++x)
                    if ((line[x] | 0xFF000000u) == transparent)
                        line[x] = 0;
            }
            drawBitmap(dest.normalized(), img, source);
            return;
        }
        const std::uint32_t rop = uint32(40);
        if (!image.isNull()) {
            drawBitmap(dest.normalized(), image, source, 1.0, rop);
            return;
        }
        // No source bitmap: a pattern operation with the brush, or plain black or white.
        const bool own =
            rop == RopBlackness || rop == RopWhiteness || rop == RopPatInvert || rop == RopDstInvert || rop == RopNop;
        drawBitmap(dest.normalized(), QImage(1, 1, QImage::Format_RGB32), QRectF(0, 0, 1, 1), 1.0,
                   own ? rop : RopPatCopy);
    }

    void text(bool wide) {
        const std::size_t emr = 36;
        const QPointF reference = point(emr);
        const std::size_t chars = uint32(emr + 8);
        const std::size_t offString = uint32(emr + 12);
        const std::uint32_t options = uint32(emr + 16);
        const QRectF box = rect(emr + 20);
        // Writers leave the box empty (right and bottom before left and top) when there is none.
        const bool hasBox = int32(emr + 28) > int32(emr + 20) && int32(emr + 32) > int32(emr + 24);
        const std::size_t offDx = uint32(emr + 36);
        const std::size_t bytes = chars * (wide ? 2 : 1);
        if (chars > 65536 || offString > m_record.size() || bytes > m_record.size() - offString)
            return;
        QString string;
        for (std::size_t i = 0; i < chars; ++i) {
            if (wide)
                string.append(
                    QChar(static_cast<char16_t>(static_cast<std::uint16_t>(i16(m_record, offString + 2 * i)))));
            else
                string.append(QChar::fromLatin1(static_cast<char>(std::to_integer<unsigned>(m_record[offString + i]))));
        }
        std::vector<double> dx;
        if (offDx != 0 && offDx <= m_record.size() && chars <= (m_record.size() - offDx) / 4)
            for (std::size_t i = 0; i < chars; ++i)
                dx.push_back(int32(offDx + 4 * i));
        if (!drawing())
            return;
        applyTransform();
        if ((options & 0x2) && hasBox) // opaque: the box is filled with the background colour
            m_painter.fillRect(box, m_state.bkColour);
        if (string.isEmpty())
            return;
        m_painter.save();
        if ((options & 0x4) && hasBox) // clipped to the box
            m_painter.setClipRect(box, Qt::IntersectClip);
        QPointF origin = (m_state.textAlign & 1) ? m_state.position : reference;
        // Fonts are laid out at a fixed pixel size and scaled to the logical height, so heights of a
        // fraction of a unit or of thousands of units come out right.
        constexpr double kLayoutPx = 64.0;
        QFont font = m_state.font.font;
        font.setPixelSize(static_cast<int>(kLayoutPx));
        const QFontMetricsF metrics(font);
        // Glyph numbers of the font rather than characters, as printer drivers and EMF+ writers leave them.
        const bool glyphIndices = options & 0x10;
        const QRawFont raw = glyphIndices ? QRawFont::fromFont(font) : QRawFont();
        const auto glyphsOf = [](const QString& run) {
            QList<quint32> glyphs;
            for (QChar c : run)
                glyphs.append(c.unicode());
            return glyphs;
        };
        const auto advanceOf = [&](const QString& run) {
            if (!glyphIndices)
                return metrics.horizontalAdvance(run);
            double sum = 0;
            if (raw.isValid())
                for (const QPointF& a : raw.advancesForGlyphIndexes(glyphsOf(run)))
                    sum += a.x();
            return sum;
        };
        double height = std::abs(m_state.font.height);
        if (height == 0)
            height = 12;
        // A positive height is the cell height (ascent + descent); a negative one the em height.
        const double scale =
            m_state.font.height > 0 ? height / (metrics.ascent() + metrics.descent()) : height / kLayoutPx;
        // Text stands upright on the page whatever the direction of the logical y axis.
        const QTransform t = logicalToTarget();
        const double ySign = (t.m22() * t.m11() - t.m12() * t.m21()) < 0 ? -1.0 : 1.0;
        double width = 0;
        if (!dx.empty())
            for (double d : dx)
                width += d / scale;
        else
            width = advanceOf(string);
        double x = 0;
        const std::uint32_t horizontal = m_state.textAlign & 6;
        if (horizontal == 6)
            x = -width / 2;
        else if (horizontal == 2)
            x = -width;
        double y = metrics.ascent(); // top
        const std::uint32_t vertical = m_state.textAlign & 24;
        if (vertical == 24)
            y = 0; // baseline
        else if (vertical == 8)
            y = -metrics.descent(); // bottom
        m_painter.translate(origin);
        m_painter.rotate(-m_state.font.escapement * ySign);
        m_painter.scale(scale, scale * ySign);
        m_painter.setFont(font);
        m_painter.setPen(m_state.textColour);
        // In the opaque background mode text stands on its cell filled with the background colour.
        if (m_state.opaqueBk && !((options & 0x2) && hasBox))
            m_painter.fillRect(QRectF(x, y - metrics.ascent(), width, metrics.ascent() + metrics.descent()),
                               m_state.bkColour);
        // Glyphs of a normal size go through the font engine's glyph cache; letters drawn huge,
        // sheared or nearly flat are filled as outlines, which any transform can take.
        const QTransform device = m_painter.worldTransform();
        const double devicePx = kLayoutPx * std::sqrt(std::abs(device.determinant()));
        const bool finite = std::isfinite(device.m11()) && std::isfinite(device.m12()) && std::isfinite(device.m21()) &&
                            std::isfinite(device.m22()) && std::isfinite(device.dx()) && std::isfinite(device.dy());
        if (!finite || devicePx < 0.5) {
            m_painter.restore();
            return;
        }
        const bool outlines = devicePx > 400 || device.isRotating() ||
                              std::abs(device.m11()) > 4 * std::abs(device.m22()) ||
                              std::abs(device.m22()) > 4 * std::abs(device.m11());
        const auto drawRun = [&](QPointF at, const QString& run) {
            if (glyphIndices) {
                if (!raw.isValid())
                    return;
                QGlyphRun glyphRun;
                glyphRun.setRawFont(raw);
                const QList<quint32> glyphs = glyphsOf(run);
                QList<QPointF> positions;
                double along = 0;
                const QList<QPointF> advances = raw.advancesForGlyphIndexes(glyphs);
                for (const QPointF& a : advances) {
                    positions.append(QPointF(along, 0));
                    along += a.x();
                }
                glyphRun.setGlyphIndexes(glyphs);
                glyphRun.setPositions(positions);
                if (outlines) {
                    QPainterPath path;
                    for (qsizetype i = 0; i < glyphs.size(); ++i)
                        path.addPath(raw.pathForGlyph(glyphs[i]).translated(at + positions[i]));
                    m_painter.fillPath(path, m_state.textColour);
                } else {
                    m_painter.drawGlyphRun(at, glyphRun);
                }
                return;
            }
            if (outlines) {
                QPainterPath path;
                path.addText(at, font, run);
                m_painter.fillPath(path, m_state.textColour);
            } else {
                m_painter.drawText(at, run);
            }
        };
        if (dx.empty()) {
            drawRun(QPointF(x, y), string);
        } else {
            double at = x;
            for (qsizetype i = 0; i < string.size(); ++i) {
                drawRun(QPointF(at, y), QString(string[i]));
                at += dx[static_cast<std::size_t>(i)] / scale;
            }
        }
        m_painter.restore();
        if (m_state.textAlign & 1) {
            double advance = 0;
            for (double d : dx)
                advance += d;
            m_state.position += QPointF(dx.empty() ? width * scale : advance, 0);
        }
    }

    void createFont() {
        const std::uint32_t index = uint32(8);
        Font f;
        f.height = int32(12);
        f.escapement = int32(20) / 10.0;
        const int weight = int32(28);
        QString face;
        for (std::size_t i = 0; i < 32 && 40 + 2 * i + 2 <= m_record.size(); ++i) {
            const auto c = static_cast<std::uint16_t>(i16(m_record, 40 + 2 * i));
            if (c == 0)
                break;
            face.append(QChar(static_cast<char16_t>(c)));
        }
        FontValue value;
        value.name = face.isEmpty() ? QStringLiteral("Arial") : face;
        value.size = 10;
        value.bold = weight >= 600;
        value.italic = has(33) && m_record[32] != std::byte{0};
        value.underline = has(34) && m_record[33] != std::byte{0};
        value.strikethrough = has(35) && m_record[34] != std::byte{0};
        f.font = value.toQFont();
        if (weight > 0)
            f.font.setWeight(static_cast<QFont::Weight>(std::clamp(weight, 100, 900)));
        Object o;
        o.kind = Object::Kind::Font;
        o.font = f;
        store(index, o);
    }

    Qt::PenStyle penStyle(std::uint32_t style) const {
        switch (style & 0xF) {
        case 1:
            return Qt::DashLine;
        case 2:
            return Qt::DotLine;
        case 3:
            return Qt::DashDotLine;
        case 4:
            return Qt::DashDotDotLine;
        case 5:
            return Qt::NoPen;
        default:
            return Qt::SolidLine;
        }
    }

    void createPen(bool extended) {
        Pen p;
        const std::uint32_t style = extended ? uint32(28) : uint32(12);
        p.width = extended ? uint32(32) : std::abs(static_cast<double>(int32(16)));
        p.colour = colorRef(extended ? uint32(40) : uint32(24));
        p.style = penStyle(style);
        p.null = p.style == Qt::NoPen || (extended && uint32(36) == 1);
        const std::uint32_t cap = style & 0xF00;
        p.cap = cap == 0x100 ? Qt::SquareCap : (cap == 0x200 ? Qt::FlatCap : Qt::RoundCap);
        const std::uint32_t join = style & 0xF000;
        p.join = join == 0x1000 ? Qt::BevelJoin : (join == 0x2000 ? Qt::MiterJoin : Qt::RoundJoin);
        Object o;
        o.kind = Object::Kind::Pen;
        o.pen = p;
        store(uint32(8), o);
    }

    static Qt::BrushStyle hatch(std::uint32_t h) {
        switch (h) {
        case 0:
            return Qt::HorPattern;
        case 1:
            return Qt::VerPattern;
        case 2:
            return Qt::FDiagPattern;
        case 3:
            return Qt::BDiagPattern;
        case 4:
            return Qt::CrossPattern;
        default:
            return Qt::DiagCrossPattern;
        }
    }

    void createBrush() {
        Brush b;
        const std::uint32_t style = uint32(12);
        const QColor colour = colorRef(uint32(16));
        if (style == 1) {
            b.null = true;
        } else if (style == 2) {
            b.brush = QBrush(colour, hatch(uint32(20)));
            b.hatched = true;
        } else {
            b.brush = QBrush(colour);
        }
        Object o;
        o.kind = Object::Kind::Brush;
        o.brush = b;
        store(uint32(8), o);
    }

    void createPatternBrush() {
        Brush b;
        const QImage image = dib(uint32(16), uint32(20), uint32(24), uint32(28), uint32(12));
        if (image.isNull())
            b.brush = QBrush(Qt::gray);
        else
            b.brush = QBrush(image);
        Object o;
        o.kind = Object::Kind::Brush;
        o.brush = b;
        store(uint32(8), o);
    }

    void store(std::uint32_t index, const Object& o) {
        if (index == 0 || index >= m_limits.maxObjects)
            return;
        m_objects[index] = o;
    }

    void selectStock(std::uint32_t n) {
        Brush b;
        Pen p;
        switch (n) {
        case 0:
        case 1:
        case 2:
        case 3:
        case 4: {
            static const int greys[] = {255, 192, 128, 64, 0};
            b.brush = QBrush(QColor(greys[n], greys[n], greys[n]));
            m_state.brush = b;
            break;
        }
        case 5:
            b.null = true;
            m_state.brush = b;
            break;
        case 6:
            p.colour = Qt::white;
            m_state.pen = p;
            break;
        case 7:
            m_state.pen = p;
            break;
        case 8:
            p.null = true;
            m_state.pen = p;
            break;
        case 10:
        case 11:
        case 12:
        case 13:
        case 14:
        case 16:
        case 17:
            m_state.font = defaultFont();
            break;
        default:
            break;
        }
    }

    void select(std::uint32_t index) {
        if (index & kStockObject) {
            selectStock(index & 0x7FFFFFFF);
            return;
        }
        const auto it = m_objects.find(index);
        if (it == m_objects.end())
            return;
        switch (it->second.kind) {
        case Object::Kind::Pen:
            m_state.pen = it->second.pen;
            break;
        case Object::Kind::Brush:
            m_state.brush = it->second.brush;
            break;
        case Object::Kind::Font:
            m_state.font = it->second.font;
            break;
        case Object::Kind::Palette:
            break; // palettes are selected by their own record
        }
    }

    void createPalette() {
        Object o;
        o.kind = Object::Kind::Palette;
        const std::size_t count = std::min<std::size_t>(static_cast<std::uint16_t>(i16(m_record, 14)), 1024);
        for (std::size_t i = 0; i < count && 16 + 4 * i + 4 <= m_record.size(); ++i) {
            const std::uint32_t e = uint32(16 + 4 * i);
            o.palette.push_back(qRgb(static_cast<int>(e & 0xFF), static_cast<int>((e >> 8) & 0xFF),
                                     static_cast<int>((e >> 16) & 0xFF)));
        }
        store(uint32(8), o);
    }

    void setPaletteEntries() {
        const auto it = m_objects.find(uint32(8));
        if (it == m_objects.end() || it->second.kind != Object::Kind::Palette)
            return;
        Colours& palette = it->second.palette;
        const std::size_t start = uint32(12);
        const std::size_t count = uint32(16);
        if (start > 1024 || count > 1024)
            return;
        if (palette.size() < start + count)
            palette.resize(start + count, qRgb(0, 0, 0));
        for (std::size_t i = 0; i < count && 20 + 4 * i + 4 <= m_record.size(); ++i) {
            const std::uint32_t e = uint32(20 + 4 * i);
            palette[start + i] =
                qRgb(static_cast<int>(e & 0xFF), static_cast<int>((e >> 8) & 0xFF), static_cast<int>((e >> 16) & 0xFF));
        }
    }

    void selectPalette(std::uint32_t index) {
        if (index & kStockObject) {
            m_state.palette.reset();
            return;
        }
        const auto it = m_objects.find(index);
        if (it != m_objects.end() && it->second.kind == Object::Kind::Palette)
            m_state.palette = std::make_shared<const Colours>(it->second.palette);
    }

    // Clip paths are kept in device units.
    QPainterPath toDevice(const QPainterPath& logical) const { return logical * (m_state.world * pageTransform()); }

    void combineClip(const QPainterPath& path, std::uint32_t mode) {
        QPainterPath current;
        if (m_state.clip) {
            current = *m_state.clip;
        } else {
            current.addRect(QRectF(-1e7, -1e7, 2e7, 2e7));
        }
        switch (mode) {
        case 1:
            m_state.clip = current.intersected(path);
            break;
        case 2:
            m_state.clip = m_state.clip ? current.united(path) : current;
            break;
        case 3:
            m_state.clip =
                m_state.clip ? current.subtracted(path).united(path.subtracted(current)) : current.subtracted(path);
            break;
        case 4:
            m_state.clip = current.subtracted(path);
            break;
        default:
            m_state.clip = path;
            break;
        }
        applyClip();
    }

    void regionClip() {
        const std::size_t cb = uint32(8);
        const std::uint32_t mode = uint32(12);
        if (cb < 32 || 16 + cb > m_record.size()) {
            if (mode == 5) {
                m_state.clip.reset();
                applyClip();
            }
            return;
        }
        combineClip(regionAt(16), mode);
    }

    // The rectangles of region data at `at` (a 32-byte header, then the rectangles).
    QPainterPath regionAt(std::size_t at) const {
        const std::size_t n = uint32(at + 8);
        QPainterPath region;
        for (std::size_t i = 0; i < n && i < 100000 && at + 32 + 16 * (i + 1) <= m_record.size(); ++i)
            region.addRect(rect(at + 32 + 16 * i));
        return region.simplified();
    }

    // Region fills: with a brush object, with the current brush, as a frame, or inverting.
    void regionFill(std::uint32_t type) {
        if (!drawing())
            return;
        applyTransform();
        if (type == PaintRgn) {
            if (!m_state.brush.null)
                m_painter.fillPath(regionAt(28), m_state.brush.brush);
            return;
        }
        if (type == InvertRgn) {
            const QPaintEngine* engine = m_painter.paintEngine();
            if (!engine || !engine->hasFeature(QPaintEngine::RasterOpModes))
                return;
            m_painter.save();
            m_painter.setRenderHint(QPainter::Antialiasing, false);
            m_painter.setCompositionMode(QPainter::RasterOp_NotDestination);
            m_painter.fillPath(regionAt(28), Qt::black);
            m_painter.restore();
            return;
        }
        const auto it = m_objects.find(uint32(28));
        Brush brush;
        if (uint32(28) & kStockObject) {
            const Brush saved = m_state.brush;
            selectStock(uint32(28) & 0x7FFFFFFF);
            brush = m_state.brush;
            m_state.brush = saved;
        } else if (it != m_objects.end() && it->second.kind == Object::Kind::Brush) {
            brush = it->second.brush;
        } else {
            return;
        }
        if (brush.null)
            return;
        if (type == FillRgn) {
            m_painter.fillPath(regionAt(32), brush.brush);
            return;
        }
        // A frame: the region less itself shrunk by the frame's width and height.
        const QPainterPath region = regionAt(40);
        const double w = std::abs(int32(32));
        const double h = std::abs(int32(36));
        QPainterPath inner;
        for (const QPolygonF& poly : region.toFillPolygons()) {
            const QRectF r = poly.boundingRect().adjusted(w, h, -w, -h);
            if (r.isValid())
                inner.addRect(r);
        }
        m_painter.fillPath(region.subtracted(inner), brush.brush);
    }

    // Gradient fills: rectangles shaded across or down, triangles in their vertices' mean colour.
    void gradientFill() {
        if (!drawing())
            return;
        const std::size_t vertices = uint32(24);
        const std::size_t shapes = uint32(28);
        const std::uint32_t mode = uint32(32);
        if (vertices > m_record.size() / 16 || 36 + vertices * 16 > m_record.size())
            return;
        const auto vertex = [&](std::size_t i, QPointF& at, QColor& colour) {
            if (i >= vertices)
                return false;
            const std::size_t v = 36 + 16 * i;
            at = point(v);
            const auto channel = [&](std::size_t o) {
                return static_cast<int>(static_cast<std::uint16_t>(i16(m_record, v + o)) >> 8);
            };
            colour = QColor(channel(8), channel(10), channel(12));
            return true;
        };
        applyTransform();
        const std::size_t at = 36 + vertices * 16;
        const std::size_t each = mode == 2 ? 12 : 8;
        for (std::size_t k = 0; k < shapes && k < 100000 && at + each * (k + 1) <= m_record.size(); ++k) {
            const std::size_t g = at + each * k;
            QPointF a, b, c;
            QColor ca, cb, cc;
            if (mode == 2) {
                if (!vertex(uint32(g), a, ca) || !vertex(uint32(g + 4), b, cb) || !vertex(uint32(g + 8), c, cc))
                    continue;
                QPainterPath triangle;
                triangle.addPolygon(QPolygonF({a, b, c}));
                triangle.closeSubpath();
                m_painter.fillPath(triangle, QColor((ca.red() + cb.red() + cc.red()) / 3,
                                                    (ca.green() + cb.green() + cc.green()) / 3,
                                                    (ca.blue() + cb.blue() + cc.blue()) / 3));
                continue;
            }
            if (!vertex(uint32(g), a, ca) || !vertex(uint32(g + 4), b, cb))
                continue;
            const QRectF r = QRectF(a, b).normalized();
            QLinearGradient gradient(mode == 0 ? QPointF(a.x(), 0) : QPointF(0, a.y()),
                                     mode == 0 ? QPointF(b.x(), 0) : QPointF(0, b.y()));
            gradient.setColorAt(0, ca);
            gradient.setColorAt(1, cb);
            m_painter.fillRect(r, gradient);
        }
    }

    void record(std::uint32_t type) {
        State& s = m_state;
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
        case SetWindowExtEx:
            s.windowExt = QSizeF(int32(8), int32(12));
            break;
        case SetWindowOrgEx:
            s.windowOrg = point(8);
            break;
        case SetViewportExtEx:
            s.viewportExt = QSizeF(int32(8), int32(12));
            break;
        case SetViewportOrgEx:
            s.viewportOrg = point(8);
            break;
        case ScaleViewportExtEx:
        case ScaleWindowExtEx: {
            if (int32(12) == 0 || int32(20) == 0)
                break;
            QSizeF& ext = type == ScaleViewportExtEx ? s.viewportExt : s.windowExt;
            ext = QSizeF(ext.width() * int32(8) / int32(12), ext.height() * int32(16) / int32(20));
            break;
        }
        case SetMapMode:
            s.mapMode = static_cast<int>(uint32(8));
            break;
        case SetBkMode:
            s.opaqueBk = uint32(8) == 2;
            break;
        case SetPolyFillMode:
            s.fillRule = uint32(8) == 2 ? Qt::WindingFill : Qt::OddEvenFill;
            break;
        case SetTextAlign:
            s.textAlign = uint32(8);
            break;
        case SetTextColor:
            s.textColour = colorRef(uint32(8));
            break;
        case SetBkColor:
            s.bkColour = colorRef(uint32(8));
            break;
        case SetArcDirection:
            s.clockwise = uint32(8) == 2;
            break;
        case MoveToEx:
            s.position = point(8);
            if (m_inPath)
                m_path.moveTo(s.position);
            break;
        case LineTo: {
            const QPointF to = point(8);
            if (m_inPath) {
                if (m_path.elementCount() == 0)
                    m_path.moveTo(s.position);
                m_path.lineTo(to);
            } else {
                QPainterPath path(s.position);
                path.lineTo(to);
                fillAndStroke(path, false, true);
            }
            s.position = to;
            break;
        }
        case SetPixelV:
            if (!drawing())
                break;
            applyTransform();
            m_painter.fillRect(QRectF(point(8), QSizeF(1, 1)), colorRef(uint32(16)));
            break;
        case Rectangle: {
            QPainterPath path;
            path.addRect(rect(8));
            shape(path, true);
            break;
        }
        case RoundRect: {
            QPainterPath path;
            path.addRoundedRect(rect(8), int32(24) / 2.0, int32(28) / 2.0);
            shape(path, true);
            break;
        }
        case Ellipse: {
            QPainterPath path;
            path.addEllipse(rect(8));
            shape(path, true);
            break;
        }
        case Arc:
        case Chord:
        case Pie:
        case ArcTo:
            arcFamily(type);
            break;
        case AngleArc: {
            const QPointF c = point(8);
            const double r = uint32(16);
            const QRectF box(c.x() - r, c.y() - r, 2 * r, 2 * r);
            QPainterPath path(s.position);
            path.arcTo(box, f32(m_record, 20), f32(m_record, 24));
            s.position = path.currentPosition();
            shape(path, false);
            break;
        }
        case SaveDC:
            if (m_saved.size() < 1024)
                m_saved.push_back(s);
            break;
        case RestoreDC: {
            const std::int32_t n = int32(8);
            const std::size_t depth = m_saved.size();
            std::size_t keep = depth;
            if (n < 0 && static_cast<std::size_t>(-static_cast<std::int64_t>(n)) <= depth)
                keep = depth - static_cast<std::size_t>(-static_cast<std::int64_t>(n));
            else if (n > 0 && static_cast<std::size_t>(n) <= depth)
                keep = static_cast<std::size_t>(n) - 1;
            if (keep < depth) {
                s = m_saved[keep];
                m_saved.resize(keep);
                applyClip();
            }
            break;
        }
        case SetWorldTransform:
            s.world = QTransform(f32(m_record, 8), f32(m_record, 12), f32(m_record, 16), f32(m_record, 20),
                                 f32(m_record, 24), f32(m_record, 28));
            break;
        case ModifyWorldTransform: {
            const QTransform x(f32(m_record, 8), f32(m_record, 12), f32(m_record, 16), f32(m_record, 20),
                               f32(m_record, 24), f32(m_record, 28));
            switch (uint32(32)) {
            case 1:
                s.world = QTransform();
                break;
            case 2:
                s.world = x * s.world;
                break;
            case 3:
                s.world = s.world * x;
                break;
            case 4:
                s.world = x;
                break;
            default:
                break;
            }
            break;
        }
        case SelectObject:
            select(uint32(8));
            break;
        case DeleteObject:
            m_objects.erase(uint32(8));
            break;
        case CreatePen:
            createPen(false);
            break;
        case ExtCreatePen:
            createPen(true);
            break;
        case CreateBrushIndirect:
            createBrush();
            break;
        case CreateDibPatternBrushPt:
            createPatternBrush();
            break;
        case CreatePalette:
            createPalette();
            break;
        case SetPaletteEntries:
            setPaletteEntries();
            break;
        case SelectPalette:
            selectPalette(uint32(8));
            break;
        case ExtCreateFontIndirectW:
            createFont();
            break;
        case BeginPath:
            m_inPath = true;
            m_path = QPainterPath();
            break;
        case EndPath:
            m_inPath = false;
            break;
        case AbortPath:
            m_inPath = false;
            m_path = QPainterPath();
            break;
        case CloseFigure:
            if (m_inPath)
                m_path.closeSubpath();
            break;
        case FillPath:
        case StrokeAndFillPath:
        case StrokePath:
            m_inPath = false;
            m_path.setFillRule(s.fillRule);
            fillAndStroke(m_path, type != StrokePath, type != FillPath);
            m_path = QPainterPath();
            break;
        case SelectClipPath:
            m_inPath = false;
            m_path.setFillRule(s.fillRule);
            combineClip(toDevice(m_path), uint32(8));
            m_path = QPainterPath();
            break;
        case IntersectClipRect:
        case ExcludeClipRect: {
            QPainterPath path;
            path.addRect(rect(8));
            combineClip(toDevice(path), type == IntersectClipRect ? 1 : 4);
            break;
        }
        case OffsetClipRgn:
            if (s.clip) {
                const QPointF offset = pageTransform().map(point(8)) - pageTransform().map(QPointF(0, 0));
                s.clip->translate(offset);
                applyClip();
            }
            break;
        case ExtSelectClipRgn:
            regionClip();
            break;
        case FillRgn:
        case FrameRgn:
        case InvertRgn:
        case PaintRgn:
            regionFill(type);
            break;
        case GradientFill:
            gradientFill();
            break;
        case BitBlt:
        case StretchBlt:
        case StretchDIBits:
        case SetDIBitsToDevice:
        case AlphaBlend:
        case TransparentBlt:
            blit(type);
            break;
        case ExtTextOutA:
        case ExtTextOutW:
            text(type == ExtTextOutW);
            break;
        default:
            break; // comments (EMF+ among them), palettes and the rest draw nothing
        }
    }

    std::span<const std::byte> m_d;
    std::span<const std::byte> m_record;
    QPainter& m_painter;
    DecodeLimits m_decodeLimits;
    EmfLimits m_limits;
    EmfBudget& m_budget;
    EmfStream m_stream;
    QTransform m_deviceToTarget;
    std::optional<QPainterPath> m_baseClip;
    QPainterPath m_frameArea; // the header's frame on the painter's device
    ClipOwner m_clipOwner = ClipOwner::None;
    std::unique_ptr<EmfPlusPlayer> m_plus;
    State m_state;
    std::vector<State> m_saved;
    std::unordered_map<std::uint32_t, Object> m_objects;
    bool m_inPath = false;
    QPainterPath m_path;
};

} // namespace

bool looksLikeEmf(std::span<const std::byte> d) {
    return d.size() >= kMinHeaderSize && u32(d, 0) == kRecordHeader && u32(d, 40) == kSignature;
}

std::optional<QSize> emfFrameHimetric(std::span<const std::byte> d) {
    if (!looksLikeEmf(d))
        return std::nullopt;
    const std::int64_t width = static_cast<std::int64_t>(i32(d, 32)) - i32(d, 24);
    const std::int64_t height = static_cast<std::int64_t>(i32(d, 36)) - i32(d, 28);
    // Up to about 21 metres a side; larger frames are damage, not drawings.
    constexpr std::int64_t kMaxFrame = 2'100'000;
    if (width <= 0 || height <= 0 || width > kMaxFrame || height > kMaxFrame)
        return std::nullopt;
    return QSize(static_cast<int>(width), static_cast<int>(height));
}

QString checkEmf(std::span<const std::byte> d, const EmfLimits& limits) {
    if (!looksLikeEmf(d))
        return QStringLiteral("not a picture format we read");
    const std::uint32_t headerSize = u32(d, 4);
    if (headerSize < kMinHeaderSize || headerSize % 4 != 0 || headerSize > d.size())
        return QStringLiteral("damaged header");
    if (!emfFrameHimetric(d))
        return QStringLiteral("damaged header");
    // The header's description and pixel format are not read, so whatever stands after its first
    // 88 bytes (often the description itself) is no reason to refuse the file.
    std::size_t pos = 0;
    std::size_t count = 0;
    while (pos + 8 <= d.size()) {
        const std::uint32_t type = u32(d, pos);
        const std::uint32_t size = u32(d, pos + 4);
        if (size < 8 || size % 4 != 0 || (pos > 0 && type == kRecordHeader))
            return QStringLiteral("damaged metafile record");
        if (size > d.size() - pos)
            return QStringLiteral("metafile cut short");
        if (++count > limits.maxRecords)
            return QStringLiteral("too many metafile records");
        pos += size;
        if (type == kRecordEof)
            return {};
    }
    return QStringLiteral("metafile cut short");
}

bool playEmfWithin(std::span<const std::byte> data, QPainter& painter, const QRectF& frame,
                   const DecodeLimits& decodeLimits, const EmfLimits& limits, EmfBudget& budget, EmfStream stream) {
    if (!looksLikeEmf(data) || frame.isEmpty() || budget.depth >= kMaxMetafileDepth || budget.expired())
        return false;
    try {
        return Player(data, painter, frame, decodeLimits, limits, budget, stream).play();
    } catch (const std::exception&) {
        return false;
    }
}

bool playEmf(std::span<const std::byte> data, QPainter& painter, const QRectF& frame, const DecodeLimits& decodeLimits,
             const EmfLimits& limits, EmfStream stream) {
    EmfBudget budget;
    budget.deadline = std::chrono::steady_clock::now() + limits.maxDrawTime;
    budget.recordsLeft = limits.maxRecords;
    return playEmfWithin(data, painter, frame, decodeLimits, limits, budget, stream);
}

} // namespace picture
