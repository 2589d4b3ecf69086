// SPDX-License-Identifier: GPL-2.0-or-later
#include "platform/picture/EmfPlusPlayer.h"

#include "common/Font.h"
#include "platform/picture/BmpDecoder.h"

#include <QBuffer>
#include <QFontMetricsF>
#include <QGlyphRun>
#include <QImage>
#include <QImageReader>
#include <QLinearGradient>
#include <QPaintEngine>
#include <QPainter>
#include <QRadialGradient>
#include <QRawFont>
#include <QTextLayout>
#include <QTextOption>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <numbers>
#include <variant>
#include <vector>

namespace picture {
namespace {

constexpr std::uint32_t kCommentRecord = 70;
constexpr std::uint32_t kEmfPlusIdentifier = 0x2B464D45; // "EMF+"
constexpr std::uint32_t kEofRecord = 14;
constexpr int kObjectSlots = 64;
// Coordinates beyond this are damage; they are held here so that no geometry overflows.
constexpr double kMaxCoordinate = 1e9;
// A region or clip with no bounds, in world units.
constexpr double kInfinite = 4e6;

enum PlusRecord : std::uint16_t {
    Header = 0x4001,
    EndOfFile = 0x4002,
    GetDC = 0x4004,
    Object = 0x4008,
    Clear = 0x4009,
    FillRects = 0x400A,
    DrawRects = 0x400B,
    FillPolygon = 0x400C,
    DrawLines = 0x400D,
    FillEllipse = 0x400E,
    DrawEllipse = 0x400F,
    FillPie = 0x4010,
    DrawPie = 0x4011,
    DrawArc = 0x4012,
    FillRegion = 0x4013,
    FillPath = 0x4014,
    DrawPath = 0x4015,
    FillClosedCurve = 0x4016,
    DrawClosedCurve = 0x4017,
    DrawCurve = 0x4018,
    DrawBeziers = 0x4019,
    DrawImage = 0x401A,
    DrawImagePoints = 0x401B,
    DrawString = 0x401C,
    Save = 0x4025,
    Restore = 0x4026,
    BeginContainer = 0x4027,
    BeginContainerNoParams = 0x4028,
    EndContainer = 0x4029,
    SetWorldTransform = 0x402A,
    ResetWorldTransform = 0x402B,
    MultiplyWorldTransform = 0x402C,
    TranslateWorldTransform = 0x402D,
    ScaleWorldTransform = 0x402E,
    RotateWorldTransform = 0x402F,
    SetPageTransform = 0x4030,
    ResetClip = 0x4031,
    SetClipRect = 0x4032,
    SetClipPath = 0x4033,
    SetClipRegion = 0x4034,
    OffsetClip = 0x4035,
    DrawDriverString = 0x4036,
};

bool drawsSomething(std::uint16_t type) {
    return (type >= Clear && type <= DrawString) || type == DrawDriverString;
}

// Flags shared by the drawing records.
constexpr std::uint16_t kColourBrush = 0x8000; // the brush field is a colour, not an object
constexpr std::uint16_t kCompressed = 0x4000;  // 16-bit integer coordinates
constexpr std::uint16_t kAppend = 0x2000;      // transforms: applied after the current one
constexpr std::uint16_t kClosedOrWinding = 0x2000;
constexpr std::uint16_t kRelative = 0x0800; // points relative to the one before

enum class Unit { World = 0, Display = 1, Pixel = 2, Point = 3, Inch = 4, Document = 5, Millimeter = 6 };

std::uint32_t le32(std::span<const std::byte> d, std::size_t at) {
    return std::to_integer<std::uint32_t>(d[at]) | (std::to_integer<std::uint32_t>(d[at + 1]) << 8) |
           (std::to_integer<std::uint32_t>(d[at + 2]) << 16) | (std::to_integer<std::uint32_t>(d[at + 3]) << 24);
}
std::uint16_t le16(std::span<const std::byte> d, std::size_t at) {
    return static_cast<std::uint16_t>(std::to_integer<unsigned>(d[at]) | (std::to_integer<unsigned>(d[at + 1]) << 8));
}

/// Reads little-endian fields; a read past the end gives zeros and marks the reader failed.
class Reader {
public:
    explicit Reader(std::span<const std::byte> d) : m_d(d) {}

    bool ok() const { return m_ok; }
    std::size_t left() const { return m_d.size() - m_pos; }
    std::size_t pos() const { return m_pos; }
    bool need(std::size_t n) {
        if (n > left())
            m_ok = false;
        return m_ok;
    }
    std::uint32_t u32() {
        if (!need(4))
            return 0;
        m_pos += 4;
        return le32(m_d, m_pos - 4);
    }
    std::int32_t i32() { return static_cast<std::int32_t>(u32()); }
    std::uint16_t u16() {
        if (!need(2))
            return 0;
        m_pos += 2;
        return le16(m_d, m_pos - 2);
    }
    std::int16_t i16() { return static_cast<std::int16_t>(u16()); }
    std::uint8_t u8() {
        if (!need(1))
            return 0;
        return std::to_integer<std::uint8_t>(m_d[m_pos++]);
    }
    double f32() {
        const std::uint32_t bits = u32();
        float f;
        std::memcpy(&f, &bits, sizeof f);
        if (!std::isfinite(f))
            return 0;
        return std::clamp(static_cast<double>(f), -kMaxCoordinate, kMaxCoordinate);
    }
    QRgb argb() { return u32(); }
    QPointF pointF() {
        const double x = f32();
        return {x, f32()};
    }
    QPointF point16() {
        const double x = i16();
        return {x, static_cast<double>(i16())};
    }
    QRectF rectF() {
        const double x = f32();
        const double y = f32();
        const double w = f32();
        return {x, y, w, f32()};
    }
    QRectF rect16() {
        const double x = i16();
        const double y = i16();
        const double w = i16();
        return {x, y, w, static_cast<double>(i16())};
    }
    QRectF rect(bool compressed) { return compressed ? rect16() : rectF(); }
    // A coordinate of a relative point: 7 bits in one byte, or 15 bits in two.
    double relative() {
        const std::uint8_t first = u8();
        if (!(first & 0x80))
            return static_cast<std::int8_t>(static_cast<std::uint8_t>(first << 1)) / 2;
        const std::uint16_t value = static_cast<std::uint16_t>(((first & 0x7F) << 8) | u8());
        return static_cast<std::int16_t>(static_cast<std::uint16_t>(value << 1)) / 2;
    }
    /// `count` points in the layout the flags name; nothing when they do not fit.
    std::vector<QPointF> points(std::size_t count, std::uint16_t flags) {
        std::vector<QPointF> out;
        const std::size_t each = (flags & kRelative) ? 2 : ((flags & kCompressed) ? 4 : 8);
        if (count > left() / each) {
            m_ok = false;
            return out;
        }
        out.reserve(count);
        QPointF at;
        for (std::size_t i = 0; i < count && m_ok; ++i) {
            if (flags & kRelative) {
                const double dx = relative();
                at += QPointF(dx, relative());
                out.push_back(at);
            } else {
                out.push_back((flags & kCompressed) ? point16() : pointF());
            }
        }
        if (!m_ok)
            out.clear();
        return out;
    }
    std::span<const std::byte> bytes(std::size_t n) {
        if (!need(n))
            return {};
        m_pos += n;
        return m_d.subspan(m_pos - n, n);
    }
    std::span<const std::byte> rest() { return bytes(left()); }
    void skip(std::size_t n) { bytes(n); }
    QString utf16(std::size_t chars) {
        if (chars > left() / 2) {
            m_ok = false;
            return {};
        }
        QString s;
        s.reserve(static_cast<qsizetype>(chars));
        for (std::size_t i = 0; i < chars; ++i)
            s.append(QChar(static_cast<char16_t>(u16())));
        return s;
    }
    void align4() {
        const std::size_t pad = (4 - m_pos % 4) % 4;
        m_pos += std::min(pad, left());
    }

private:
    std::span<const std::byte> m_d;
    std::size_t m_pos = 0;
    bool m_ok = true;
};

QColor colourOf(QRgb argb) {
    return QColor::fromRgba(argb);
}

// ---- Objects -------------------------------------------------------------------------------------

struct Brush {
    QBrush brush{Qt::black};
    bool deviceSpace = false;           // a hatch: its pattern stands on device pixels
    std::optional<QPainterPath> bounds; // a path gradient paints only inside its path (world units)
};

enum class CapKind { Flat, Square, Round, Triangle, NoAnchor, SquareAnchor, RoundAnchor, DiamondAnchor, ArrowAnchor };

struct Cap {
    CapKind kind = CapKind::Flat;
    bool custom = false;
    double arrowWidth = 0; // an adjustable arrow, in pen widths
    double arrowHeight = 0;
    bool arrowFilled = true;
};

struct Pen {
    double width = 1;
    Unit unit = Unit::World;
    QBrush brush{Qt::black};
    Qt::PenStyle style = Qt::SolidLine;
    QList<qreal> dashes;
    double dashOffset = 0;
    Qt::PenCapStyle dashCap = Qt::FlatCap;
    Qt::PenJoinStyle join = Qt::MiterJoin;
    double miterLimit = 10;
    Cap start;
    Cap end;
};

struct Region {
    QPainterPath path;
};

struct Image {
    QImage bitmap;
    QByteArray metafile;   // an enhanced metafile drawn as an image
    QSizeF size;           // in pixels
    std::size_t bytes = 0; // what it holds in memory
    bool usable() const { return !bitmap.isNull() || !metafile.isEmpty(); }
};

struct Font {
    double emSize = 12;
    Unit unit = Unit::Point;
    QFont font;
};

struct StringFormat {
    std::uint32_t flags = 0;
    std::uint32_t align = 0;
    std::uint32_t lineAlign = 0;
};

struct ImageAttributes {
    std::uint32_t wrap = 0;
    QRgb clamp = 0;
};

using ObjectValue =
    std::variant<std::monostate, Brush, Pen, QPainterPath, Region, Image, Font, StringFormat, ImageAttributes>;

// ---- Geometry helpers ----------------------------------------------------------------------------

QPainterPath infiniteArea() {
    QPainterPath p;
    p.addRect(QRectF(-kInfinite, -kInfinite, 2 * kInfinite, 2 * kInfinite));
    return p;
}

// Cardinal spline through `pts` as Bezier segments; `closed` joins the last point to the first.
QPainterPath cardinalSpline(const std::vector<QPointF>& pts, double tension, bool closed, std::size_t offset = 0,
                            std::size_t segments = SIZE_MAX) {
    QPainterPath path;
    const std::size_t n = pts.size();
    if (n < 2)
        return path;
    const double t = tension / 3.0;
    const auto at = [&](std::ptrdiff_t i) {
        if (closed)
            return pts[static_cast<std::size_t>((i % static_cast<std::ptrdiff_t>(n) + static_cast<std::ptrdiff_t>(n)) %
                                                static_cast<std::ptrdiff_t>(n))];
        return pts[static_cast<std::size_t>(std::clamp<std::ptrdiff_t>(i, 0, static_cast<std::ptrdiff_t>(n) - 1))];
    };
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

// An angle measured on the ellipse (clockwise, degrees) as the parametric angle QPainterPath takes
// (counter-clockwise).
double parametricAngle(const QRectF& r, double degrees) {
    const double a = degrees * std::numbers::pi / 180.0;
    const double rx = std::max(std::abs(r.width()) / 2, 1e-12);
    const double ry = std::max(std::abs(r.height()) / 2, 1e-12);
    return -std::atan2(std::sin(a) / ry, std::cos(a) / rx) * 180.0 / std::numbers::pi;
}

void arcAngles(const QRectF& r, double start, double sweep, double& qtStart, double& qtSweep) {
    if (std::abs(sweep) >= 360) {
        qtStart = parametricAngle(r, start);
        qtSweep = sweep > 0 ? -360 : 360;
        return;
    }
    qtStart = parametricAngle(r, start);
    double end = parametricAngle(r, start + sweep);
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
        path.arcMoveTo(r, s);
        path.arcTo(r, s, w);
    }
    return path;
}

// ---- Hatch patterns ------------------------------------------------------------------------------

// One 8 x 8 tile of a hatch style, a bit per pixel (row 0 on top, bit 7 on the left).
std::array<std::uint8_t, 8> hatchRows(std::uint32_t style) {
    static constexpr int kBayer[8][8] = {{0, 32, 8, 40, 2, 34, 10, 42},  {48, 16, 56, 24, 50, 18, 58, 26},
                                         {12, 44, 4, 36, 14, 46, 6, 38}, {60, 28, 52, 20, 62, 30, 54, 22},
                                         {3, 35, 11, 43, 1, 33, 9, 41},  {51, 19, 59, 27, 49, 17, 57, 25},
                                         {15, 47, 7, 39, 13, 45, 5, 37}, {63, 31, 55, 23, 61, 29, 53, 21}};
    std::array<std::uint8_t, 8> rows{};
    const auto fill = [&](auto on) {
        for (int y = 0; y < 8; ++y)
            for (int x = 0; x < 8; ++x)
                if (on(x, y))
                    rows[static_cast<std::size_t>(y)] |= static_cast<std::uint8_t>(0x80 >> x);
    };
    const auto percent = [&](int p) { fill([&](int x, int y) { return kBayer[y][x] < p * 64 / 100; }); };
    switch (style) {
    case 0: // horizontal
        fill([](int, int y) { return y == 0; });
        break;
    case 1: // vertical
        fill([](int x, int) { return x == 0; });
        break;
    case 2: // forward diagonal
        fill([](int x, int y) { return x == y; });
        break;
    case 3: // backward diagonal
        fill([](int x, int y) { return x == 7 - y; });
        break;
    case 4: // cross
        fill([](int x, int y) { return x == 0 || y == 0; });
        break;
    case 5: // diagonal cross
        fill([](int x, int y) { return x == y || x == 7 - y; });
        break;
    case 6:
        percent(5);
        break;
    case 7:
        percent(10);
        break;
    case 8:
        percent(20);
        break;
    case 9:
        percent(25);
        break;
    case 10:
        percent(30);
        break;
    case 11:
        percent(40);
        break;
    case 12:
        percent(50);
        break;
    case 13:
        percent(60);
        break;
    case 14:
        percent(70);
        break;
    case 15:
        percent(75);
        break;
    case 16:
        percent(80);
        break;
    case 17:
        percent(90);
        break;
    case 18: // light downward diagonal
    case 20: // dark downward diagonal
    case 22: // wide downward diagonal
    case 30: // dashed downward diagonal
        fill([style](int x, int y) {
            const int d = ((x - y) % 4 + 4) % 4;
            return style == 18 ? d == 0 : (style == 22 ? d <= 2 : d <= 1);
        });
        break;
    case 19:
    case 21:
    case 23:
    case 31:
        fill([style](int x, int y) {
            const int d = (x + y) % 4;
            return style == 19 ? d == 0 : (style == 23 ? d <= 2 : d <= 1);
        });
        break;
    case 24: // light vertical
    case 26: // narrow vertical
    case 28: // dark vertical
        fill([style](int x, int) { return style == 28 ? x % 4 <= 1 : (style == 26 ? x % 2 == 0 : x % 4 == 0); });
        break;
    case 25:
    case 27:
    case 29:
        fill([style](int, int y) { return style == 29 ? y % 4 <= 1 : (style == 27 ? y % 2 == 0 : y % 4 == 0); });
        break;
    case 32: // dashed horizontal
        fill([](int x, int y) { return y % 4 == 0 && x < 4; });
        break;
    case 33: // dashed vertical
        fill([](int x, int y) { return x % 4 == 0 && y < 4; });
        break;
    case 43: // dotted grid
        fill([](int x, int y) { return (y == 0 && x % 2 == 0) || (x == 0 && y % 2 == 0); });
        break;
    case 48: // small grid
        fill([](int x, int y) { return x % 4 == 0 || y % 4 == 0; });
        break;
    case 49: // small checker board
        fill([](int x, int y) { return (x + y) % 2 == 0; });
        break;
    case 50: // large checker board
        fill([](int x, int y) { return (x / 4 + y / 4) % 2 == 0; });
        break;
    case 51: // outlined diamond
        fill([](int x, int y) { return x == y || x == 7 - y; });
        break;
    case 52: // solid diamond
        fill([](int x, int y) { return std::abs(x - 3.5) + std::abs(y - 3.5) <= 4; });
        break;
    case 39: // horizontal brick
        fill([](int x, int y) { return y == 0 || y == 4 || (y < 4 ? x == 0 : x == 4); });
        break;
    default: // the remaining pictorial styles show as their overall density
        percent(style == 34 || style == 44 ? 20 : (style == 47 || style == 42 ? 30 : 40));
        break;
    }
    return rows;
}

QImage hatchTile(std::uint32_t style, QRgb fore, QRgb back) {
    QImage tile(8, 8, QImage::Format_ARGB32);
    const auto rows = hatchRows(style);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x)
            tile.setPixel(x, y, (rows[static_cast<std::size_t>(y)] & (0x80 >> x)) ? fore : back);
    return tile;
}

QGradientStops blendStops(const std::vector<double>& positions, const std::vector<double>& factors, QColor a,
                          QColor b) {
    QGradientStops stops;
    for (std::size_t i = 0; i < positions.size(); ++i) {
        const double f = std::clamp(factors[i], 0.0, 1.0);
        const auto mix = [f](int x, int y) { return static_cast<int>(std::lround(x + (y - x) * f)); };
        stops.append({std::clamp(positions[i], 0.0, 1.0), QColor(mix(a.red(), b.red()), mix(a.green(), b.green()),
                                                                 mix(a.blue(), b.blue()), mix(a.alpha(), b.alpha()))});
    }
    return stops;
}

// ---- Saved states --------------------------------------------------------------------------------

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

} // namespace

std::optional<std::span<const std::byte>> emfPlusRecordsOf(std::span<const std::byte> record) {
    if (record.size() < 16 || le32(record, 0) != kCommentRecord || le32(record, 12) != kEmfPlusIdentifier)
        return std::nullopt;
    const std::size_t dataSize = le32(record, 8);
    const std::size_t end = std::min(record.size(), 12 + std::min<std::size_t>(dataSize, record.size()));
    if (end <= 16)
        return std::span<const std::byte>{};
    return record.subspan(16, end - 16);
}

EmfPlusScan scanEmfPlus(std::span<const std::byte> emf) {
    EmfPlusScan scan;
    if (emf.size() < 8)
        return scan;
    std::size_t pos = le32(emf, 4); // after the header record
    bool afterGetDc = false;
    bool first = true;
    while (pos + 8 <= emf.size()) {
        const std::uint32_t type = le32(emf, pos);
        const std::size_t size = le32(emf, pos + 4);
        if (size < 8 || size > emf.size() - pos || type == kEofRecord)
            break;
        const auto plus = emfPlusRecordsOf(emf.subspan(pos, size));
        if (plus) {
            Reader r(*plus);
            while (r.left() >= 12) {
                const std::uint16_t t = r.u16();
                const std::uint16_t flags = r.u16();
                const std::size_t recordSize = r.u32();
                const std::size_t dataSize = r.u32();
                if (recordSize < 12 || recordSize - 12 > r.left() || dataSize > recordSize - 12) {
                    scan.intact = false;
                    break;
                }
                Reader data(r.bytes(recordSize - 12));
                if (first) {
                    first = false;
                    if (t != Header)
                        return scan; // EMF+ records without their header are not followed
                    scan.present = true;
                    scan.dual = flags & 1;
                    data.u32(); // version
                    scan.videoDisplay = data.u32() & 1;
                    const double dx = data.u32();
                    const double dy = data.u32();
                    if (dx >= 1 && dx <= 100000 && dy >= 1 && dy <= 100000) {
                        scan.dpiX = dx;
                        scan.dpiY = dy;
                    }
                    continue;
                }
                afterGetDc = t == GetDC;
                if (drawsSomething(t))
                    ++scan.drawings;
            }
            if (r.left() != 0 && r.left() < 12)
                scan.intact = false;
        } else if (afterGetDc && type != kCommentRecord) {
            ++scan.plainDrawsAfterGetDc;
        }
        pos += size;
    }
    return scan;
}

struct EmfPlusPlayer::Impl {
    Impl(Target t, const EmfPlusScan& s, const DecodeLimits& dl, const EmfLimits& l, EmfBudget& b)
        : target(t), painter(t.painter), scan(s), decodeLimits(dl), limits(l), budget(b) {}

    Target target;
    QPainter& painter;
    EmfPlusScan scan;
    DecodeLimits decodeLimits;
    EmfLimits limits;
    EmfBudget& budget;

    std::array<ObjectValue, kObjectSlots> objects;
    std::size_t objectBytes = 0;
    // An object whose data comes in several records.
    struct Pending {
        int id = -1;
        int type = 0;
        std::size_t total = 0;
        QByteArray data;
    } pending;

    State state;
    std::vector<Saved> saved;
    bool getDc = false;
    bool ended = false;
    bool clipApplied = false;

    // ---- Units and transforms ----

    double unitToPixels(Unit unit, bool vertical) const {
        const double dpi = vertical ? scan.dpiY : scan.dpiX;
        switch (unit) {
        case Unit::World:
        case Unit::Pixel:
            return 1;
        case Unit::Display:
            return scan.videoDisplay ? 1 : dpi / 100.0;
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
    static Unit unitOf(std::uint32_t v) { return v <= 6 ? static_cast<Unit>(v) : Unit::Pixel; }

    QTransform pageTransform() const {
        double sx = state.pageScale * unitToPixels(state.pageUnit, false);
        double sy = state.pageScale * unitToPixels(state.pageUnit, true);
        if (!std::isfinite(sx) || !std::isfinite(sy) || sx == 0 || sy == 0)
            sx = sy = 1;
        return QTransform::fromScale(sx, sy);
    }
    QTransform worldToDevice() const { return state.world * state.base * pageTransform(); }
    QTransform worldToTarget() const { return worldToDevice() * target.deviceToTarget; }

    // A length in `unit` as world units: world units stay, others are absolute sizes that the
    // world transform scales but the page transform does not.
    double toWorld(double length, Unit unit) const {
        if (unit == Unit::World)
            return length;
        const double page = state.pageScale * unitToPixels(state.pageUnit, false);
        return page != 0 ? length * unitToPixels(unit, false) / page : length;
    }

    // ---- Painter state ----

    void applyClip() {
        std::optional<QPainterPath> clip;
        if (state.clip)
            clip = *state.clip * target.deviceToTarget;
        if (target.baseClip)
            clip = clip ? clip->intersected(*target.baseClip) : *target.baseClip;
        painter.setWorldTransform(QTransform());
        if (clip)
            painter.setClipPath(*clip);
        else
            painter.setClipping(false);
        target.clipOwner = ClipOwner::Plus;
        clipApplied = true;
    }
    void clipChanged() { clipApplied = false; }

    // Readies the painter for drawing in world units; false when nothing can be drawn.
    bool prepare() {
        if (target.clipOwner != ClipOwner::Plus || !clipApplied)
            applyClip();
        const QTransform t = worldToTarget();
        if (!t.isInvertible())
            return false;
        painter.setWorldTransform(t);
        return true;
    }

    // ---- Objects ----

    template <typename T> const T* object(std::uint32_t id) const {
        if (id >= kObjectSlots)
            return nullptr;
        return std::get_if<T>(&objects[id]);
    }

    std::optional<Brush> brushFor(std::uint16_t flags, std::uint32_t value) const {
        if (flags & kColourBrush)
            return Brush{QBrush(colourOf(value)), false, std::nullopt};
        if (const Brush* b = object<Brush>(value))
            return *b;
        return std::nullopt;
    }

    QPainterPath readPath(Reader& r) const {
        r.u32(); // version
        const std::size_t count = r.u32();
        const std::uint32_t flags = r.u32();
        QPainterPath path;
        std::uint16_t pointFlags = 0;
        if (flags & 0x0800)
            pointFlags = kRelative;
        else if (flags & 0x4000)
            pointFlags = kCompressed;
        const std::vector<QPointF> pts = r.points(count, pointFlags);
        if (!r.ok())
            return path;
        std::vector<std::uint8_t> types;
        types.reserve(pts.size());
        if (flags & 0x1000) {
            while (types.size() < pts.size() && r.ok() && r.left() > 0) {
                const std::uint8_t head = r.u8();
                if (head & 0x40) {
                    const std::uint8_t type = r.u8();
                    const std::size_t run = head & 0x3F;
                    for (std::size_t i = 0; i < run && types.size() < pts.size(); ++i)
                        types.push_back(type);
                } else {
                    types.push_back(head);
                }
            }
        } else {
            const auto raw = r.bytes(pts.size());
            for (std::byte b : raw)
                types.push_back(std::to_integer<std::uint8_t>(b));
        }
        if (types.size() != pts.size())
            return QPainterPath();
        r.align4();
        std::size_t i = 0;
        while (i < pts.size()) {
            const std::uint8_t kind = types[i] & 0x0F;
            std::size_t last = i;
            if (kind == 0 || path.elementCount() == 0) {
                path.moveTo(pts[i]);
            } else if (kind == 3 && i + 2 < pts.size()) {
                path.cubicTo(pts[i], pts[i + 1], pts[i + 2]);
                last = i + 2;
            } else {
                path.lineTo(pts[i]);
            }
            if (types[last] & 0x80)
                path.closeSubpath();
            i = last + 1;
        }
        return path;
    }

    std::optional<QPainterPath> readRegionNode(Reader& r, int depth) const {
        if (depth > 64 || !r.ok())
            return std::nullopt;
        const std::uint32_t type = r.u32();
        switch (type) {
        case 0x10000000: { // rectangle
            QPainterPath p;
            p.addRect(r.rectF().normalized());
            return p;
        }
        case 0x10000001: { // path
            const std::size_t length = r.u32();
            Reader sub(r.bytes(length));
            if (!r.ok())
                return std::nullopt;
            return readPath(sub);
        }
        case 0x10000002: // empty
            return QPainterPath();
        case 0x10000003: // infinite
            return infiniteArea();
        case 1:
        case 2:
        case 3:
        case 4:
        case 5: {
            const auto left = readRegionNode(r, depth + 1);
            const auto right = left ? readRegionNode(r, depth + 1) : std::nullopt;
            if (!left || !right)
                return std::nullopt;
            return combine(*left, *right, type);
        }
        default:
            return std::nullopt;
        }
    }

    static QPainterPath combine(const QPainterPath& a, const QPainterPath& b, std::uint32_t mode) {
        switch (mode) {
        case 1:
            return a.intersected(b);
        case 2:
            return a.united(b);
        case 3:
            return a.subtracted(b).united(b.subtracted(a));
        case 4:
            return a.subtracted(b);
        case 5:
            return b.subtracted(a);
        default:
            return b;
        }
    }

    std::optional<Brush> readBrush(Reader& r) {
        r.u32(); // version
        const std::uint32_t type = r.u32();
        Brush out;
        switch (type) {
        case 0:
            out.brush = QBrush(colourOf(r.argb()));
            return out;
        case 1: {
            const std::uint32_t style = r.u32();
            const QRgb fore = r.argb();
            const QRgb back = r.argb();
            out.brush = QBrush(hatchTile(style, fore, back));
            out.deviceSpace = true;
            return out;
        }
        case 2: { // texture
            const std::uint32_t flags = r.u32();
            const std::int32_t wrap = r.i32();
            Image image = readImage(r);
            if (image.bitmap.isNull())
                return std::nullopt;
            QImage tile = image.bitmap;
            if (wrap == 1 || wrap == 2 || wrap == 3) {
                // Flipped tiles: the picture and its mirror images side by side.
                const int w = tile.width();
                const int h = tile.height();
                QImage flipped(w * ((wrap & 1) ? 2 : 1), h * ((wrap & 2) ? 2 : 1), QImage::Format_ARGB32_Premultiplied);
                QPainter p(&flipped);
                p.drawImage(0, 0, tile);
                if (wrap & 1)
                    p.drawImage(w, 0, tile.mirrored(true, false));
                if (wrap & 2)
                    p.drawImage(0, h, tile.mirrored(false, true));
                if (wrap == 3)
                    p.drawImage(w, h, tile.mirrored(true, true));
                p.end();
                tile = flipped;
            }
            out.brush = QBrush(tile);
            if (flags & 0x02)
                out.brush.setTransform(readMatrix(r));
            return out;
        }
        case 3:
            return readPathGradient(r);
        case 4:
            return readLinearGradient(r);
        default:
            return std::nullopt;
        }
    }

    QTransform readMatrix(Reader& r) {
        const double m11 = r.f32();
        const double m12 = r.f32();
        const double m21 = r.f32();
        const double m22 = r.f32();
        const double dx = r.f32();
        const double dy = r.f32();
        return QTransform(m11, m12, m21, m22, dx, dy);
    }

    static QGradient::Spread spreadOf(std::int32_t wrap) {
        switch (wrap) {
        case 0:
            return QGradient::RepeatSpread;
        case 1:
        case 2:
        case 3:
            return QGradient::ReflectSpread;
        default:
            return QGradient::PadSpread;
        }
    }

    // Blend positions and factors, or preset colours; `count` at most what the data holds.
    bool readBlend(Reader& r, std::uint32_t flags, std::uint32_t factorsFlag, QColor a, QColor b, QGradientStops& stops,
                   bool reversed) {
        if (flags & 0x04) { // preset colours
            const std::size_t count = r.u32();
            if (count > r.left() / 8)
                return false;
            std::vector<double> positions(count);
            for (auto& p : positions)
                p = r.f32();
            for (std::size_t i = 0; i < count; ++i) {
                const QColor c = colourOf(r.argb());
                const double p = std::clamp(positions[i], 0.0, 1.0);
                stops.append({reversed ? 1 - p : p, c});
            }
        } else if (flags & factorsFlag) {
            const std::size_t count = r.u32();
            if (count > r.left() / 8)
                return false;
            std::vector<double> positions(count);
            std::vector<double> factors(count);
            for (auto& p : positions)
                p = r.f32();
            for (auto& f : factors)
                f = r.f32();
            if (reversed)
                for (auto& p : positions)
                    p = 1 - p;
            stops = blendStops(positions, factors, a, b);
        }
        std::sort(stops.begin(), stops.end(),
                  [](const QGradientStop& x, const QGradientStop& y) { return x.first < y.first; });
        return r.ok();
    }

    std::optional<Brush> readLinearGradient(Reader& r) {
        const std::uint32_t flags = r.u32();
        const std::int32_t wrap = r.i32();
        const QRectF rect = r.rectF();
        const QColor start = colourOf(r.argb());
        const QColor end = colourOf(r.argb());
        r.u32();
        r.u32();
        if (!r.ok())
            return std::nullopt;
        QTransform transform;
        if (flags & 0x02)
            transform = readMatrix(r);
        QGradientStops stops;
        readBlend(r, flags, 0x08, start, end, stops, false);
        if (stops.isEmpty())
            stops = {{0, start}, {1, end}};
        QLinearGradient gradient(rect.left(), rect.top(), rect.right(), rect.top());
        if (rect.width() == 0)
            gradient.setFinalStop(rect.left() + 1e-6, rect.top());
        gradient.setStops(stops);
        gradient.setSpread(spreadOf(wrap));
        Brush out;
        out.brush = QBrush(gradient);
        out.brush.setTransform(transform);
        return out;
    }

    std::optional<Brush> readPathGradient(Reader& r) {
        const std::uint32_t flags = r.u32();
        r.i32(); // wrap mode: the brush paints only inside its path
        const QColor centre = colourOf(r.argb());
        const QPointF centrePoint = r.pointF();
        const std::size_t surroundingCount = r.u32();
        if (surroundingCount > r.left() / 4)
            return std::nullopt;
        // Colours around the edge are averaged: a radial gradient has one outer colour.
        double sum[4] = {0, 0, 0, 0};
        for (std::size_t i = 0; i < surroundingCount; ++i) {
            const QColor c = colourOf(r.argb());
            sum[0] += c.red();
            sum[1] += c.green();
            sum[2] += c.blue();
            sum[3] += c.alpha();
        }
        const double n = std::max<double>(1, static_cast<double>(surroundingCount));
        const QColor edge = surroundingCount == 0 ? centre
                                                  : QColor(static_cast<int>(sum[0] / n), static_cast<int>(sum[1] / n),
                                                           static_cast<int>(sum[2] / n), static_cast<int>(sum[3] / n));
        QPainterPath boundary;
        if (flags & 0x01) {
            const std::size_t size = r.u32();
            Reader sub(r.bytes(size));
            if (!r.ok())
                return std::nullopt;
            boundary = readPath(sub);
        } else {
            const std::size_t count = r.u32();
            const auto pts = r.points(count, 0);
            if (!pts.empty()) {
                boundary.addPolygon(QPolygonF(QList<QPointF>(pts.begin(), pts.end())));
                boundary.closeSubpath();
            }
        }
        if (!r.ok())
            return std::nullopt;
        QTransform transform;
        if (flags & 0x02)
            transform = readMatrix(r);
        QGradientStops stops;
        readBlend(r, flags, 0x08, edge, centre, stops, true);
        double focus = 0;
        if ((flags & 0x40) && r.left() >= 12) {
            r.u32();
            const double fx = r.f32();
            const double fy = r.f32();
            focus = std::clamp((fx + fy) / 2, 0.0, 0.999);
        }
        if (stops.isEmpty()) {
            stops = {{0, centre}, {1, edge}};
        }
        if (focus > 0) {
            QGradientStops scaled{{0, centre}};
            for (const auto& s : stops)
                scaled.append({focus + s.first * (1 - focus), s.second});
            stops = scaled;
        }
        // The gradient runs from the centre to the boundary's bounding ellipse.
        const QRectF box = boundary.boundingRect();
        const double rx =
            std::max({std::abs(box.right() - centrePoint.x()), std::abs(centrePoint.x() - box.left()), 1e-6});
        const double ry =
            std::max({std::abs(box.bottom() - centrePoint.y()), std::abs(centrePoint.y() - box.top()), 1e-6});
        QRadialGradient gradient(QPointF(0, 0), 1.0);
        gradient.setStops(stops);
        Brush out;
        out.brush = QBrush(gradient);
        out.brush.setTransform(QTransform::fromScale(rx, ry) *
                               QTransform::fromTranslate(centrePoint.x(), centrePoint.y()) * transform);
        out.bounds = boundary * transform;
        return out;
    }

    std::optional<Pen> readPen(Reader& r) {
        r.u32(); // version
        r.u32(); // type
        const std::uint32_t flags = r.u32();
        Pen pen;
        pen.unit = unitOf(r.u32());
        pen.width = std::abs(r.f32());
        if (flags & 0x0001)
            readMatrix(r); // a pen transform shapes only calligraphic strokes; left aside
        const auto cap = [](std::uint32_t v) {
            Cap c;
            switch (v) {
            case 1:
                c.kind = CapKind::Square;
                break;
            case 2:
                c.kind = CapKind::Round;
                break;
            case 3:
                c.kind = CapKind::Triangle;
                break;
            case 0x10:
                c.kind = CapKind::NoAnchor;
                break;
            case 0x11:
                c.kind = CapKind::SquareAnchor;
                break;
            case 0x12:
                c.kind = CapKind::RoundAnchor;
                break;
            case 0x13:
                c.kind = CapKind::DiamondAnchor;
                break;
            case 0x14:
                c.kind = CapKind::ArrowAnchor;
                break;
            default:
                break;
            }
            return c;
        };
        if (flags & 0x0002)
            pen.start = cap(r.u32());
        if (flags & 0x0004)
            pen.end = cap(r.u32());
        if (flags & 0x0008) {
            switch (r.u32()) {
            case 1:
                pen.join = Qt::BevelJoin;
                break;
            case 2:
                pen.join = Qt::RoundJoin;
                break;
            case 3:
                pen.join = Qt::SvgMiterJoin;
                break;
            default:
                pen.join = Qt::MiterJoin;
                break;
            }
        }
        if (flags & 0x0010)
            pen.miterLimit = std::clamp(r.f32(), 1.0, 1000.0);
        if (flags & 0x0020) {
            switch (r.u32()) {
            case 1:
                pen.style = Qt::DashLine;
                break;
            case 2:
                pen.style = Qt::DotLine;
                break;
            case 3:
                pen.style = Qt::DashDotLine;
                break;
            case 4:
                pen.style = Qt::DashDotDotLine;
                break;
            case 5:
                pen.style = Qt::CustomDashLine;
                break;
            default:
                pen.style = Qt::SolidLine;
                break;
            }
        }
        if (flags & 0x0040) {
            const std::uint32_t c = r.u32();
            pen.dashCap = c == 2 ? Qt::RoundCap : Qt::FlatCap;
        }
        if (flags & 0x0080)
            pen.dashOffset = r.f32();
        if (flags & 0x0100) {
            const std::size_t count = r.u32();
            if (count > r.left() / 4)
                return std::nullopt;
            QList<qreal> dashes;
            for (std::size_t i = 0; i < count; ++i)
                dashes.append(std::clamp(r.f32(), 0.01, 1000.0));
            if (dashes.size() % 2 == 1)
                dashes.append(dashes.back());
            if (!dashes.isEmpty()) {
                pen.dashes = dashes;
                pen.style = Qt::CustomDashLine;
            }
        }
        if (flags & 0x0200)
            r.u32(); // alignment: strokes are centred on the outline
        if (flags & 0x0400) {
            const std::size_t count = r.u32();
            r.skip(count <= r.left() / 4 ? count * 4 : r.left() + 1); // compound lines draw as one
        }
        if (flags & 0x0800)
            pen.start = readCustomCap(r);
        if (flags & 0x1000)
            pen.end = readCustomCap(r);
        if (!r.ok())
            return std::nullopt;
        const auto brush = readBrush(r);
        if (!brush)
            return std::nullopt;
        pen.brush = brush->brush;
        return pen;
    }

    Cap readCustomCap(Reader& r) {
        const std::size_t size = r.u32();
        Reader c(r.bytes(size));
        Cap cap;
        cap.custom = true;
        c.u32(); // version
        const std::uint32_t type = c.u32();
        if (type == 1) { // an adjustable arrow
            cap.arrowWidth = std::clamp(c.f32(), 0.0, 100.0);
            cap.arrowHeight = std::clamp(c.f32(), 0.0, 100.0);
            c.f32(); // middle inset
            cap.arrowFilled = c.u32() != 0;
            cap.kind = CapKind::ArrowAnchor;
        } else {
            // A cap drawn from paths of its own shows as its base cap.
            c.u32(); // flags
            const std::uint32_t base = c.u32();
            cap.custom = false;
            cap.kind = base == 1 ? CapKind::Square
                                 : (base == 2 ? CapKind::Round : (base == 3 ? CapKind::Triangle : CapKind::Flat));
        }
        return cap;
    }

    // Pixel formats of bitmaps written as pixels.
    QImage readPixels(Reader& r, std::int32_t width, std::int32_t height, std::int32_t stride, std::uint32_t format) {
        if (width <= 0 || height <= 0 || !fitsLimits(width, height, 4, decodeLimits))
            return {};
        const int bits = static_cast<int>((format >> 8) & 0xFF);
        if (bits != 1 && bits != 4 && bits != 8 && bits != 16 && bits != 24 && bits != 32 && bits != 48 && bits != 64)
            return {};
        std::vector<QRgb> palette;
        if (format & 0x00010000) { // indexed: a palette comes first
            r.u32();
            const std::size_t count = r.u32();
            if (count > 256 || count > r.left() / 4)
                return {};
            for (std::size_t i = 0; i < count; ++i)
                palette.push_back(r.argb());
            palette.resize(256, qRgb(0, 0, 0));
        } else if (bits <= 8) {
            return {}; // pixels of eight bits or fewer are palette indices, and there is no palette
        }
        const std::int64_t rowBytes = (static_cast<std::int64_t>(width) * bits + 7) / 8;
        const std::int64_t step = stride > 0 ? stride : ((rowBytes + 3) / 4) * 4;
        if (step < rowBytes || step > static_cast<std::int64_t>(r.left()) ||
            static_cast<std::int64_t>(height - 1) * step + rowBytes > static_cast<std::int64_t>(r.left()))
            return {};
        const auto data = r.bytes(static_cast<std::size_t>(static_cast<std::int64_t>(height - 1) * step + rowBytes));
        const bool premultiplied = format == 0x000E200B || format == 0x001A400E;
        const bool alpha = format & 0x00040000;
        QImage image(width, height, premultiplied ? QImage::Format_ARGB32_Premultiplied : QImage::Format_ARGB32);
        if (image.isNull())
            return {};
        const auto byteAt = [&](std::int64_t i) { return std::to_integer<int>(data[static_cast<std::size_t>(i)]); };
        for (int y = 0; y < height; ++y) {
            const std::int64_t row = y * step;
            auto* out = reinterpret_cast<QRgb*>(image.scanLine(y));
            for (int x = 0; x < width; ++x) {
                QRgb px = 0;
                switch (bits) {
                case 1:
                    px = palette[static_cast<std::size_t>((byteAt(row + x / 8) >> (7 - x % 8)) & 1)];
                    break;
                case 4:
                    px = palette[static_cast<std::size_t>((byteAt(row + x / 2) >> (x % 2 ? 0 : 4)) & 0xF)];
                    break;
                case 8:
                    px = palette[static_cast<std::size_t>(byteAt(row + x))];
                    break;
                case 16: {
                    const int v = byteAt(row + 2 * x) | (byteAt(row + 2 * x + 1) << 8);
                    if (format == 0x00101004) { // grey
                        px = qRgb(v >> 8, v >> 8, v >> 8);
                    } else if (format == 0x00021006) { // 5-6-5
                        px = qRgb(((v >> 11) & 0x1F) * 255 / 31, ((v >> 5) & 0x3F) * 255 / 63, (v & 0x1F) * 255 / 31);
                    } else {
                        const int a = (format == 0x00061007 && !(v & 0x8000)) ? 0 : 255;
                        px = qRgba(((v >> 10) & 0x1F) * 255 / 31, ((v >> 5) & 0x1F) * 255 / 31, (v & 0x1F) * 255 / 31,
                                   a);
                    }
                    break;
                }
                case 24:
                    px = qRgb(byteAt(row + 3 * x + 2), byteAt(row + 3 * x + 1), byteAt(row + 3 * x));
                    break;
                case 32: {
                    const std::int64_t p = row + 4 * x;
                    px = qRgba(byteAt(p + 2), byteAt(p + 1), byteAt(p), alpha ? byteAt(p + 3) : 255);
                    break;
                }
                case 48: {
                    const std::int64_t p = row + 6 * x;
                    px = qRgb(byteAt(p + 5), byteAt(p + 3), byteAt(p + 1));
                    break;
                }
                default: {
                    const std::int64_t p = row + 8 * x;
                    px = qRgba(byteAt(p + 5), byteAt(p + 3), byteAt(p + 1), byteAt(p + 7));
                    break;
                }
                }
                out[x] = px;
            }
        }
        return image;
    }

    QImage readCompressed(std::span<const std::byte> bytes) {
        if (bytes.size() >= 2 && bytes[0] == std::byte{'B'} && bytes[1] == std::byte{'M'})
            return decodeBmp(bytes, decodeLimits).image;
        QByteArray data(reinterpret_cast<const char*>(bytes.data()), static_cast<qsizetype>(bytes.size()));
        QBuffer buffer(&data);
        buffer.open(QIODevice::ReadOnly);
        QImageReader reader(&buffer);
        reader.setAutoTransform(false);
        reader.setAllocationLimit(static_cast<int>(std::min<std::int64_t>(decodeLimits.maxBytes >> 20, 1 << 20)));
        const QSize size = reader.size();
        if (!size.isValid() || !fitsLimits(size.width(), size.height(), 4, decodeLimits))
            return {};
        QImage image = reader.read();
        return image;
    }

    Image readImage(Reader& r) {
        Image out;
        r.u32(); // version
        const std::uint32_t type = r.u32();
        if (type == 1) {
            const std::int32_t w = r.i32();
            const std::int32_t h = r.i32();
            const std::int32_t stride = r.i32();
            const std::uint32_t format = r.u32();
            const std::uint32_t kind = r.u32();
            if (!r.ok())
                return out;
            out.bitmap = kind == 0 ? readPixels(r, w, h, stride, format) : readCompressed(r.rest());
            if (!out.bitmap.isNull()) {
                out.size = QSizeF(out.bitmap.width(), out.bitmap.height());
                out.bytes = static_cast<std::size_t>(out.bitmap.sizeInBytes());
            }
        } else if (type == 2) {
            const std::uint32_t kind = r.u32();
            const std::size_t size = r.u32();
            const auto bytes = r.bytes(std::min(size, r.left()));
            // Enhanced metafiles are drawn; the older Windows metafiles are not read here.
            if ((kind == 3 || kind == 4 || kind == 5) && budget.depth + 1 < kMaxMetafileDepth &&
                checkEmf(bytes, limits).isEmpty()) {
                const auto frame = emfFrameHimetric(bytes);
                if (frame) {
                    const double pxPerMmX = deviceRatio(bytes, 72, 80);
                    const double pxPerMmY = deviceRatio(bytes, 76, 84);
                    out.size = QSizeF(frame->width() * pxPerMmX / 100.0, frame->height() * pxPerMmY / 100.0);
                    out.metafile =
                        QByteArray(reinterpret_cast<const char*>(bytes.data()), static_cast<qsizetype>(bytes.size()));
                    out.bytes = bytes.size();
                }
            }
        }
        return out;
    }

    static double deviceRatio(std::span<const std::byte> emf, std::size_t pxAt, std::size_t mmAt) {
        const double px = static_cast<std::int32_t>(le32(emf, pxAt));
        const double mm = static_cast<std::int32_t>(le32(emf, mmAt));
        return px > 0 && mm > 0 ? px / mm : 96.0 / 25.4;
    }

    std::optional<Font> readFont(Reader& r) {
        r.u32(); // version
        Font f;
        f.emSize = std::abs(r.f32());
        f.unit = unitOf(r.u32());
        const std::int32_t style = r.i32();
        r.u32();
        const std::size_t length = r.u32();
        const QString family = r.utf16(std::min<std::size_t>(length, 256));
        if (!r.ok())
            return std::nullopt;
        FontValue value;
        value.name = family.isEmpty() ? QStringLiteral("Arial") : family;
        value.size = 10;
        value.bold = style & 1;
        value.italic = style & 2;
        value.underline = style & 4;
        value.strikethrough = style & 8;
        f.font = value.toQFont();
        return f;
    }

    void defineObject(int id, int type, std::span<const std::byte> data) {
        Reader r(data);
        ObjectValue value;
        switch (type) {
        case 1:
            if (auto b = readBrush(r))
                value = *b;
            break;
        case 2:
            if (auto p = readPen(r))
                value = *p;
            break;
        case 3: {
            QPainterPath path = readPath(r);
            if (r.ok())
                value = path;
            break;
        }
        case 4: {
            r.u32(); // version
            r.u32(); // node count
            if (auto region = readRegionNode(r, 0))
                value = Region{*region};
            break;
        }
        case 5: {
            Image image = readImage(r);
            if (image.usable())
                value = image;
            break;
        }
        case 6:
            if (auto f = readFont(r))
                value = *f;
            break;
        case 7: {
            r.u32();
            StringFormat format;
            format.flags = r.u32();
            r.u32(); // language
            format.align = r.u32();
            format.lineAlign = r.u32();
            value = format;
            break;
        }
        case 8: {
            r.u32();
            r.u32();
            ImageAttributes attributes;
            attributes.wrap = r.u32();
            attributes.clamp = r.argb();
            value = attributes;
            break;
        }
        default:
            break;
        }
        // The object table holds at most one drawing's worth of decoded images.
        if (const Image* old = std::get_if<Image>(&objects[static_cast<std::size_t>(id)]))
            objectBytes -= std::min(objectBytes, old->bytes);
        if (const Image* image = std::get_if<Image>(&value)) {
            if (objectBytes + image->bytes > static_cast<std::size_t>(decodeLimits.maxBytes))
                value = std::monostate{};
            else
                objectBytes += image->bytes;
        }
        objects[static_cast<std::size_t>(id)] = std::move(value);
    }

    void objectRecord(std::uint16_t flags, std::span<const std::byte> data) {
        const int id = flags & 0xFF;
        const int type = (flags >> 8) & 0x7F;
        if (id >= kObjectSlots)
            return;
        if (flags & 0x8000) {
            if (data.size() < 4)
                return;
            const std::size_t total = le32(data, 0);
            if (pending.id != id || pending.type != type) {
                pending = Pending{id, type, total, {}};
                // A claimed size is not allocated up front: the data must arrive first.
            }
            if (total > static_cast<std::size_t>(decodeLimits.maxBytes) ||
                static_cast<std::size_t>(pending.data.size()) + data.size() - 4 > total) {
                pending = Pending{};
                return;
            }
            pending.data.append(reinterpret_cast<const char*>(data.data()) + 4,
                                static_cast<qsizetype>(data.size() - 4));
            if (static_cast<std::size_t>(pending.data.size()) >= pending.total) {
                const QByteArray whole = pending.data;
                pending = Pending{};
                defineObject(
                    id, type,
                    {reinterpret_cast<const std::byte*>(whole.constData()), static_cast<std::size_t>(whole.size())});
            }
            return;
        }
        if (pending.id == id && pending.type == type) {
            pending.data.append(reinterpret_cast<const char*>(data.data()), static_cast<qsizetype>(data.size()));
            const QByteArray whole = pending.data;
            pending = Pending{};
            defineObject(
                id, type,
                {reinterpret_cast<const std::byte*>(whole.constData()), static_cast<std::size_t>(whole.size())});
            return;
        }
        pending = Pending{};
        defineObject(id, type, data);
    }

    // ---- Drawing ----

    // The brush as the painter's current coordinates need it: brushes are placed in world units
    // (hatches on device pixels), while text is drawn in coordinates of its own.
    QBrush brushForPainter(const Brush& brush) const {
        QBrush b = brush.brush;
        const QTransform local = painter.worldTransform();
        // A plain colour has no place; a transform on it would make some engines paint a pattern.
        if (!local.isInvertible() || b.style() == Qt::SolidPattern || b.style() == Qt::NoBrush)
            return b;
        if (brush.deviceSpace)
            b.setTransform(local.inverted());
        else if (local != worldToTarget())
            b.setTransform(b.transform() * worldToTarget() * local.inverted());
        return b;
    }

    void fill(const QPainterPath& path, const Brush& brush) {
        if (!prepare())
            return;
        const QBrush b = brushForPainter(brush);
        if (brush.bounds) {
            painter.save();
            painter.setClipPath(*brush.bounds, Qt::IntersectClip);
            painter.fillPath(path, b);
            painter.restore();
            return;
        }
        painter.fillPath(path, b);
    }

    QPen qpen(const Pen& p, double& worldWidth) const {
        QPen pen(p.brush, 1);
        worldWidth = toWorld(p.width, p.unit);
        const QTransform t = worldToTarget();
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

    static std::vector<std::pair<End, End>> openEnds(const QPainterPath& path) {
        std::vector<std::pair<End, End>> out;
        const QList<QPolygonF> polys = path.toSubpathPolygons();
        for (const QPolygonF& poly : polys) {
            if (poly.size() < 2 || poly.isClosed())
                continue;
            const auto dir = [](QPointF from, QPointF to) {
                const QPointF delta = to - from;
                const double len = std::hypot(delta.x(), delta.y());
                return len > 0 ? delta / len : QPointF(1, 0);
            };
            // The direction at each end from the nearest point that differs from it.
            qsizetype i = 1;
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
        const QPointF along = end.direction;
        const QPointF n(-along.y(), along.x());
        const double w = std::max(width, 1e-9);
        QPainterPath shape;
        switch (cap.kind) {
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
            const double s = 1.5 * w;
            shape.addPolygon(QPolygonF({end.at + (n + along) * s, end.at + (along - n) * s, end.at - (n + along) * s,
                                        end.at + (n - along) * s}));
            break;
        }
        case CapKind::RoundAnchor:
            shape.addEllipse(end.at, 2 * w, 2 * w);
            break;
        case CapKind::DiamondAnchor:
            shape.addPolygon(
                QPolygonF({end.at + along * 2 * w, end.at + n * 2 * w, end.at - along * 2 * w, end.at - n * 2 * w}));
            break;
        case CapKind::ArrowAnchor: {
            const double length = cap.custom ? cap.arrowHeight * w : 4 * w;
            const double half = cap.custom ? cap.arrowWidth * w / 2 : 2 * w;
            QPolygonF arrow({end.at, end.at - along * length + n * half, end.at - along * length - n * half});
            shape.addPolygon(arrow);
            shape.closeSubpath();
            if (!cap.arrowFilled) {
                painter.strokePath(shape, QPen(brush, w / 2));
                return;
            }
            break;
        }
        default:
            return;
        }
        shape.closeSubpath();
        painter.fillPath(shape, brush);
    }

    void stroke(const QPainterPath& path, const Pen& p) {
        if (!prepare())
            return;
        double width = 0;
        const QPen pen = qpen(p, width);
        painter.strokePath(path, pen);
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

    void fillWith(std::uint16_t flags, std::uint32_t brushValue, const QPainterPath& path) {
        if (const auto brush = brushFor(flags, brushValue))
            fill(path, *brush);
    }
    void strokeWith(std::uint32_t penId, const QPainterPath& path) {
        if (const Pen* pen = object<Pen>(penId))
            stroke(path, *pen);
    }

    void setClip(const QPainterPath& worldPath, std::uint32_t mode) {
        const QPainterPath device = worldPath * worldToDevice();
        if (mode == 0) {
            state.clip = device;
        } else {
            const QPainterPath current = state.clip ? *state.clip : infiniteArea();
            state.clip = combine(current, device, mode);
        }
        clipChanged();
    }

    void drawImage(const Image& image, std::uint32_t attributesId, QRectF source, Unit sourceUnit, QPointF ul,
                   QPointF ur, QPointF ll) {
        if (!image.usable())
            return;
        const double sx = sourceUnit == Unit::Pixel || sourceUnit == Unit::World ? 1 : unitToPixels(sourceUnit, false);
        const double sy = sourceUnit == Unit::Pixel || sourceUnit == Unit::World ? 1 : unitToPixels(sourceUnit, true);
        source = QRectF(source.x() * sx, source.y() * sy, source.width() * sx, source.height() * sy);
        if (source.width() == 0 || source.height() == 0 || !prepare())
            return;
        const QTransform fromSource =
            QTransform::fromTranslate(-source.x(), -source.y()) *
            QTransform::fromScale(1 / source.width(), 1 / source.height()) *
            QTransform(ur.x() - ul.x(), ur.y() - ul.y(), ll.x() - ul.x(), ll.y() - ul.y(), ul.x(), ul.y());
        if (!fromSource.isInvertible())
            return;
        painter.save();
        painter.setWorldTransform(fromSource * painter.worldTransform());
        const QRectF whole(QPointF(0, 0), image.size);
        const QRectF shown = source.normalized();
        // Outside the picture a clamping image attribute paints its colour; a tiling one repeats it.
        if (const ImageAttributes* a = object<ImageAttributes>(attributesId); a && !whole.contains(shown)) {
            if (a->wrap == 4)
                painter.fillRect(shown, colourOf(a->clamp));
            else if (!image.bitmap.isNull())
                painter.fillRect(shown, QBrush(image.bitmap));
        }
        painter.setClipRect(shown, Qt::IntersectClip);
        if (!image.bitmap.isNull()) {
            painter.drawImage(whole, image.bitmap);
        } else {
            const std::span<const std::byte> bytes(reinterpret_cast<const std::byte*>(image.metafile.constData()),
                                                   static_cast<std::size_t>(image.metafile.size()));
            EmfBudget inner = budget;
            inner.depth = budget.depth + 1;
            playEmfWithin(bytes, painter, whole, decodeLimits, limits, inner);
            budget.recordsLeft = inner.recordsLeft;
        }
        painter.restore();
        // The nested drawing may have set a clip of its own on this painter's state.
        clipApplied = false;
    }

    // Text laid out at a fixed pixel size and scaled to the font's size in world units, so sizes of a
    // fraction of a unit or of thousands of units come out right.
    static constexpr double kLayoutPx = 64.0;

    double fontScale(const Font& f) const {
        const double em = toWorld(f.emSize, f.unit);
        return em > 0 ? em / kLayoutPx : 0;
    }
    bool drawableScale(double scale) const {
        const QTransform t = worldToTarget();
        const double device = kLayoutPx * scale * std::sqrt(std::abs(t.determinant()));
        return std::isfinite(device) && device >= 0.5 && device < 20000;
    }

    // On pixels, glyphs of a normal size go through the font engine's glyph cache; letters drawn huge,
    // turned, sheared or nearly flat are filled as outlines, which any transform can take.
    bool needsOutlines() const {
        // Documents (a printed page, SVG) keep text as text at any size.
        if (const QPaintEngine* engine = painter.paintEngine()) {
            const QPaintEngine::Type type = engine->type();
            if (type == QPaintEngine::Pdf || type == QPaintEngine::SVG || type == QPaintEngine::Picture)
                return false;
        }
        const QTransform device = painter.worldTransform();
        const double devicePx = kLayoutPx * std::sqrt(std::abs(device.determinant()));
        return devicePx > 400 || device.isRotating() || std::abs(device.m11()) > 4 * std::abs(device.m22()) ||
               std::abs(device.m22()) > 4 * std::abs(device.m11());
    }

    // The outlines of `text` laid out as drawText lays it out in `box` (a box of no size: lines
    // placed at its corner by the alignment).
    static QPainterPath textOutlines(const QFont& font, const QRectF& box, int align, const QString& text) {
        QTextLayout layout(text, font);
        QTextOption option;
        option.setWrapMode((align & Qt::TextWordWrap) ? QTextOption::WordWrap : QTextOption::ManualWrap);
        layout.setTextOption(option);
        const bool boxed = box.width() > 0;
        layout.beginLayout();
        double y = 0;
        std::vector<QTextLine> lines;
        for (QTextLine line = layout.createLine(); line.isValid() && lines.size() < 10000; line = layout.createLine()) {
            line.setLineWidth(boxed ? box.width() : 1e7);
            line.setPosition(QPointF(0, y));
            y += line.height();
            lines.push_back(line);
        }
        layout.endLayout();
        const double h = align & Qt::AlignBottom ? 1.0 : (align & Qt::AlignVCenter ? 0.5 : 0.0);
        const double dy = (box.height() - y) * h;
        QPainterPath path;
        for (const QTextLine& line : lines) {
            const double width = line.naturalTextWidth();
            const double hx = align & Qt::AlignRight ? 1.0 : (align & Qt::AlignHCenter ? 0.5 : 0.0);
            const double dx = (box.width() - width) * hx - line.x();
            for (const QGlyphRun& run : line.glyphRuns()) {
                const QRawFont raw = run.rawFont();
                const QList<quint32> glyphs = run.glyphIndexes();
                const QList<QPointF> positions = run.positions();
                for (qsizetype i = 0; i < glyphs.size() && i < positions.size(); ++i)
                    path.addPath(raw.pathForGlyph(glyphs[i]).translated(positions[i] + QPointF(dx, dy)));
            }
        }
        return path;
    }

    void drawString(std::uint16_t flags, Reader& r) {
        const std::uint32_t brushValue = r.u32();
        const std::uint32_t formatId = r.u32();
        const std::size_t length = r.u32();
        const QRectF layout = r.rectF();
        const QString text = r.utf16(std::min<std::size_t>(length, 65536));
        const Font* font = object<Font>(flags & 0xFF);
        const auto brush = brushFor(flags, brushValue);
        if (!r.ok() || !font || !brush || text.isEmpty())
            return;
        const double scale = fontScale(*font);
        if (scale <= 0 || !drawableScale(scale) || !prepare())
            return;
        const StringFormat* format = object<StringFormat>(formatId);
        const StringFormat fmt = format ? *format : StringFormat{};
        int align = 0;
        align |= fmt.align == 1 ? Qt::AlignHCenter : (fmt.align == 2 ? Qt::AlignRight : Qt::AlignLeft);
        align |= fmt.lineAlign == 1 ? Qt::AlignVCenter : (fmt.lineAlign == 2 ? Qt::AlignBottom : Qt::AlignTop);
        const bool boxed = layout.width() > 0 && layout.height() > 0;
        if (boxed && !(fmt.flags & 0x1000))
            align |= Qt::TextWordWrap;
        if (!boxed || (fmt.flags & 0x4000))
            align |= Qt::TextDontClip;
        QFont qfont = font->font;
        qfont.setPixelSize(static_cast<int>(kLayoutPx));
        painter.save();
        painter.translate(layout.topLeft());
        painter.scale(scale, scale);
        if (fmt.flags & 0x2) { // vertical: lines run downwards
            painter.rotate(90);
        }
        painter.setFont(qfont);
        painter.setPen(QPen(brushForPainter(*brush), 0));
        const QRectF box(0, 0, boxed ? layout.width() / scale : 0, boxed ? layout.height() / scale : 0);
        QString shown = text;
        shown.replace(QChar(u'\r'), QString());
        if (needsOutlines()) {
            if (!(align & Qt::TextDontClip)) {
                painter.setClipRect(box, Qt::IntersectClip);
            }
            painter.fillPath(textOutlines(qfont, box, align, shown), brushForPainter(*brush));
        } else {
            painter.drawText(box, align, shown);
        }
        painter.restore();
    }

    void drawDriverString(std::uint16_t flags, Reader& r) {
        const std::uint32_t brushValue = r.u32();
        const std::uint32_t options = r.u32();
        const std::uint32_t matrixPresent = r.u32();
        const std::size_t count = r.u32();
        if (count > r.left() / 10)
            return;
        std::vector<std::uint16_t> glyphs(count);
        for (auto& g : glyphs)
            g = r.u16();
        const std::vector<QPointF> positions = r.points(count, 0);
        QTransform matrix;
        if (matrixPresent)
            matrix = readMatrix(r);
        const Font* font = object<Font>(flags & 0xFF);
        const auto brush = brushFor(flags, brushValue);
        if (!r.ok() || !font || !brush || glyphs.empty())
            return;
        const double scale = fontScale(*font);
        if (scale <= 0 || !drawableScale(scale) || !prepare())
            return;
        QFont qfont = font->font;
        qfont.setPixelSize(static_cast<int>(kLayoutPx));
        painter.save();
        painter.setWorldTransform(matrix * painter.worldTransform());
        painter.setFont(qfont);
        const bool characters = options & 0x1;
        const bool realized = options & 0x4;
        const QFontMetricsF metrics(qfont);
        QRawFont raw = characters ? QRawFont() : QRawFont::fromFont(qfont);
        QPointF pen = positions.front();
        for (std::size_t i = 0; i < glyphs.size(); ++i) {
            const QPointF at = realized && i > 0 ? pen : positions[i];
            painter.save();
            painter.translate(at);
            painter.scale(scale, scale);
            painter.setPen(QPen(brushForPainter(*brush), 0));
            double advance = 0;
            if (needsOutlines()) {
                const QRawFont outlineFont = raw.isValid() ? raw : QRawFont::fromFont(qfont);
                quint32 glyph = glyphs[i];
                if (characters) {
                    const QList<quint32> found =
                        outlineFont.glyphIndexesForString(QString(QChar(static_cast<char16_t>(glyphs[i]))));
                    glyph = found.isEmpty() ? 0 : found.front();
                }
                if (outlineFont.isValid()) {
                    painter.fillPath(outlineFont.pathForGlyph(glyph), brushForPainter(*brush));
                    const auto advances = outlineFont.advancesForGlyphIndexes(QList<quint32>{glyph});
                    advance = advances.isEmpty() ? 0 : advances.front().x();
                }
            } else if (characters) {
                const QString ch(QChar(static_cast<char16_t>(glyphs[i])));
                painter.drawText(QPointF(0, 0), ch);
                advance = metrics.horizontalAdvance(ch);
            } else if (raw.isValid()) {
                QGlyphRun run;
                run.setRawFont(raw);
                run.setGlyphIndexes({glyphs[i]});
                run.setPositions({QPointF(0, 0)});
                painter.drawGlyphRun(QPointF(0, 0), run);
                const auto advances = raw.advancesForGlyphIndexes(QList<quint32>{glyphs[i]});
                advance = advances.isEmpty() ? 0 : advances.front().x();
            }
            painter.restore();
            pen = at + QPointF(advance * scale, 0);
        }
        painter.restore();
    }

    void clear(QRgb argb) {
        if (!prepare())
            return;
        // The whole drawing area inside the clip takes the colour.
        painter.save();
        painter.setWorldTransform(QTransform());
        painter.setClipPath(target.frame, Qt::IntersectClip);
        painter.fillPath(target.frame, colourOf(argb));
        painter.restore();
    }

    // ---- Records ----

    void record(std::uint16_t type, std::uint16_t flags, std::span<const std::byte> data) {
        Reader r(data);
        switch (type) {
        case Header:
        case GetDC:
            break;
        case EndOfFile:
            ended = true;
            break;
        case Object:
            objectRecord(flags, data);
            break;
        case Clear:
            clear(r.argb());
            break;
        case FillRects:
        case DrawRects: {
            const std::uint32_t brush = type == FillRects ? r.u32() : 0;
            const std::size_t count = r.u32();
            if (count > r.left() / 8)
                break;
            QPainterPath path;
            for (std::size_t i = 0; i < count; ++i)
                path.addRect(r.rect(flags & kCompressed));
            if (type == FillRects)
                fillWith(flags, brush, path);
            else
                strokeWith(flags & 0xFF, path);
            break;
        }
        case FillPolygon: {
            const std::uint32_t brush = r.u32();
            const auto pts = r.points(r.u32(), flags);
            if (pts.size() < 2)
                break;
            QPainterPath path;
            path.addPolygon(QPolygonF(QList<QPointF>(pts.begin(), pts.end())));
            path.closeSubpath();
            fillWith(flags, brush, path);
            break;
        }
        case DrawLines: {
            const auto pts = r.points(r.u32(), flags);
            if (pts.size() < 2)
                break;
            QPainterPath path;
            path.addPolygon(QPolygonF(QList<QPointF>(pts.begin(), pts.end())));
            if (flags & kClosedOrWinding)
                path.closeSubpath();
            strokeWith(flags & 0xFF, path);
            break;
        }
        case FillEllipse:
        case DrawEllipse: {
            const std::uint32_t brush = type == FillEllipse ? r.u32() : 0;
            QPainterPath path;
            path.addEllipse(r.rect(flags & kCompressed));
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
            const QRectF rect = r.rect(flags & kCompressed);
            if (!r.ok())
                break;
            const QPainterPath path = arcPath(rect, start, sweep, type != DrawArc);
            if (type == FillPie)
                fillWith(flags, brush, path);
            else
                strokeWith(flags & 0xFF, path);
            break;
        }
        case FillRegion:
            if (const Region* region = object<Region>(flags & 0xFF))
                fillWith(flags, r.u32(), region->path);
            break;
        case FillPath:
            if (const QPainterPath* path = object<QPainterPath>(flags & 0xFF))
                fillWith(flags, r.u32(), *path);
            break;
        case DrawPath:
            if (const QPainterPath* path = object<QPainterPath>(flags & 0xFF))
                strokeWith(r.u32(), *path);
            break;
        case FillClosedCurve: {
            const std::uint32_t brush = r.u32();
            const double tension = r.f32();
            const auto pts = r.points(r.u32(), flags);
            QPainterPath path = cardinalSpline(pts, tension, true);
            path.setFillRule((flags & kClosedOrWinding) ? Qt::WindingFill : Qt::OddEvenFill);
            fillWith(flags, brush, path);
            break;
        }
        case DrawClosedCurve: {
            const double tension = r.f32();
            const auto pts = r.points(r.u32(), flags);
            strokeWith(flags & 0xFF, cardinalSpline(pts, tension, true));
            break;
        }
        case DrawCurve: {
            const double tension = r.f32();
            const std::size_t offset = r.u32();
            const std::size_t segments = r.u32();
            const auto pts = r.points(r.u32(), flags);
            strokeWith(flags & 0xFF, cardinalSpline(pts, tension, false, offset, segments));
            break;
        }
        case DrawBeziers: {
            const auto pts = r.points(r.u32(), flags);
            if (pts.empty())
                break;
            QPainterPath path(pts[0]);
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
            const Image* image = object<Image>(flags & 0xFF);
            if (!image)
                break;
            if (type == DrawImage) {
                const QRectF dest = r.rect(flags & kCompressed);
                if (r.ok())
                    drawImage(*image, attributes, source, unit, dest.topLeft(), dest.topRight(), dest.bottomLeft());
            } else {
                const std::size_t count = r.u32();
                const auto pts = r.points(count, flags);
                if (pts.size() == 3)
                    drawImage(*image, attributes, source, unit, pts[0], pts[1], pts[2]);
            }
            break;
        }
        case DrawString:
            drawString(flags, r);
            break;
        case DrawDriverString:
            drawDriverString(flags, r);
            break;
        case Save:
        case BeginContainerNoParams:
            if (saved.size() < 4096) {
                saved.push_back({r.u32(), state});
                if (type == BeginContainerNoParams) {
                    state.base = state.world * state.base;
                    state.world = QTransform();
                    state.containerClip = state.clip;
                }
            }
            break;
        case BeginContainer: {
            const QRectF dest = r.rectF();
            QRectF source = r.rectF();
            const std::uint32_t index = r.u32();
            if (!r.ok() || saved.size() >= 4096)
                break;
            saved.push_back({index, state});
            // The source rectangle is in the record's unit; the container maps it onto `dest`.
            const double unit = toWorld(1, unitOf(flags & 0xFF));
            source = QRectF(source.x() * unit, source.y() * unit, source.width() * unit, source.height() * unit);
            QTransform container;
            if (source.width() != 0 && source.height() != 0)
                container = QTransform::fromTranslate(-source.x(), -source.y()) *
                            QTransform::fromScale(dest.width() / source.width(), dest.height() / source.height()) *
                            QTransform::fromTranslate(dest.x(), dest.y());
            state.base = container * state.world * state.base;
            state.world = QTransform();
            state.containerClip = state.clip;
            break;
        }
        case Restore:
        case EndContainer: {
            const std::uint32_t index = r.u32();
            for (std::size_t i = saved.size(); i-- > 0;) {
                if (saved[i].index == index) {
                    state = saved[i].state;
                    saved.resize(i);
                    clipChanged();
                    break;
                }
            }
            break;
        }
        case SetWorldTransform:
            state.world = readMatrix(r);
            break;
        case ResetWorldTransform:
            state.world = QTransform();
            break;
        case MultiplyWorldTransform: {
            const QTransform m = readMatrix(r);
            state.world = (flags & kAppend) ? state.world * m : m * state.world;
            break;
        }
        case TranslateWorldTransform: {
            const double dx = r.f32();
            const QTransform m = QTransform::fromTranslate(dx, r.f32());
            state.world = (flags & kAppend) ? state.world * m : m * state.world;
            break;
        }
        case ScaleWorldTransform: {
            const double sx = r.f32();
            const QTransform m = QTransform::fromScale(sx, r.f32());
            state.world = (flags & kAppend) ? state.world * m : m * state.world;
            break;
        }
        case RotateWorldTransform: {
            QTransform m;
            m.rotate(r.f32());
            state.world = (flags & kAppend) ? state.world * m : m * state.world;
            break;
        }
        case SetPageTransform: {
            state.pageUnit = unitOf(flags & 0xFF);
            const double scale = r.f32();
            state.pageScale = scale > 0 ? scale : 1;
            break;
        }
        case ResetClip:
            state.clip = state.containerClip;
            clipChanged();
            break;
        case SetClipRect: {
            QPainterPath p;
            p.addRect(r.rectF().normalized());
            if (r.ok())
                setClip(p, (flags >> 8) & 0xF);
            break;
        }
        case SetClipPath:
            if (const QPainterPath* path = object<QPainterPath>(flags & 0xFF))
                setClip(*path, (flags >> 8) & 0xF);
            break;
        case SetClipRegion:
            if (const Region* region = object<Region>(flags & 0xFF))
                setClip(region->path, (flags >> 8) & 0xF);
            break;
        case OffsetClip:
            if (state.clip) {
                const double dx = r.f32();
                const double dy = r.f32();
                const QTransform toDevice = worldToDevice();
                if (toDevice.isInvertible()) {
                    *state.clip = *state.clip * (toDevice.inverted() * QTransform::fromTranslate(dx, dy) * toDevice);
                    clipChanged();
                }
            }
            break;
        default:
            break; // rendering hints and the rest change nothing we draw
        }
    }
};

EmfPlusPlayer::EmfPlusPlayer(Target target, const EmfPlusScan& scan, const DecodeLimits& decodeLimits,
                             const EmfLimits& limits, EmfBudget& budget)
    : m_impl(std::make_unique<Impl>(target, scan, decodeLimits, limits, budget)) {}

EmfPlusPlayer::~EmfPlusPlayer() = default;

bool EmfPlusPlayer::play(std::span<const std::byte> records) {
    Reader r(records);
    while (r.left() >= 12 && !m_impl->ended) {
        const std::uint16_t type = r.u16();
        const std::uint16_t flags = r.u16();
        const std::size_t size = r.u32();
        const std::size_t dataSize = r.u32();
        if (size < 12 || size - 12 > r.left())
            return true;
        const auto body = r.bytes(size - 12);
        if (m_impl->budget.recordsLeft == 0)
            return false;
        --m_impl->budget.recordsLeft;
        if (m_impl->budget.recordsLeft % 64 == 0 && m_impl->budget.expired())
            return false;
        m_impl->getDc = type == GetDC;
        m_impl->record(type, flags, body.first(std::min(dataSize, body.size())));
    }
    return true;
}

bool EmfPlusPlayer::drawsPlainRecords() const {
    return m_impl->getDc;
}

bool EmfPlusPlayer::ended() const {
    return m_impl->ended;
}

} // namespace picture
