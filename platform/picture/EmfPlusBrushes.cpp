// SPDX-License-Identifier: GPL-2.0-or-later
#include "platform/picture/EmfPlusBrushes.h"

#include "platform/picture/EmfPlusGeometry.h"
#include "platform/picture/EmfPlusImages.h"

#include <QLinearGradient>
#include <QPainter>
#include <QRadialGradient>

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

namespace picture::plus {
namespace {

// One 8 x 8 tile of a hatch style, a bit per pixel (row 0 on top, bit 7 on the left).
std::array<std::uint8_t, 8> hatchRows(std::uint32_t style) {
    // Ordered-dither thresholds 0 to 63, one for each pixel of the tile. The percentage styles
    // light every pixel whose threshold falls below their share of 64, so the lit pixels spread
    // evenly instead of clumping.
    static constexpr int kBayer[8][8] = {{0, 32, 8, 40, 2, 34, 10, 42},  {48, 16, 56, 24, 50, 18, 58, 26},
                                         {12, 44, 4, 36, 14, 46, 6, 38}, {60, 28, 52, 20, 62, 30, 54, 22},
                                         {3, 35, 11, 43, 1, 33, 9, 41},  {51, 19, 59, 27, 49, 17, 57, 25},
                                         {15, 47, 7, 39, 13, 45, 5, 37}, {63, 31, 55, 23, 61, 29, 53, 21}};
    std::array<std::uint8_t, 8> rows{};
    // Sets the bit of every pixel for which `on(x, y)` holds; 0x80 >> x puts column 0 in the top
    // bit of its row byte.
    const auto fill = [&](auto on) {
        for (int y = 0; y < 8; ++y)
            for (int x = 0; x < 8; ++x)
                if (on(x, y))
                    rows[static_cast<std::size_t>(y)] |= static_cast<std::uint8_t>(0x80 >> x);
    };
    // p percent of the 64 thresholds, rounded down: 50 gives 32 (thresholds 0 to 31 lit), 25 gives
    // 16, 5 gives 3.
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
            // Adding 4 before the second modulo keeps d in 0..3 when x - y is negative (x 0, y 1:
            // -1 % 4 is -1, then 3). Style 18 lights one diagonal in four, style 22 three in four,
            // and styles 20 and 30 two in four.
            const int d = ((x - y) % 4 + 4) % 4;
            return style == 18 ? d == 0 : (style == 22 ? d <= 2 : d <= 1);
        });
        break;
    case 19:
    case 21:
    case 23:
    case 31:
        fill([style](int x, int y) {
            // x + y is never negative here, so one modulo suffices. The widths follow the styles
            // above: 19 one diagonal in four, 23 three, 21 and 31 two.
            const int d = (x + y) % 4;
            return style == 19 ? d == 0 : (style == 23 ? d <= 2 : d <= 1);
        });
        break;
    case 24: // light vertical
    case 26: // narrow vertical
    case 28: // dark vertical
        // Columns lit: 28 two of every four, 26 every other one, 24 one in four.
        fill([style](int x, int) { return style == 28 ? x % 4 <= 1 : (style == 26 ? x % 2 == 0 : x % 4 == 0); });
        break;
    case 25:
    case 27:
    case 29:
        // Rows lit, as with the columns above: 29 two of every four, 27 every other one, 25 one in
        // four.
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
        // Distance is measured from the tile's centre at (3.5, 3.5), so the diamond is symmetric
        // on the even-sized tile. Corner pixels such as (0, 0) lie 7 away and stay off.
        fill([](int x, int y) { return std::abs(x - 3.5) + std::abs(y - 3.5) <= 4; });
        break;
    case 39: // horizontal brick
        fill([](int x, int y) { return y == 0 || y == 4 || (y < 4 ? x == 0 : x == 4); });
        break;
    default: // the remaining pictorial styles show as their overall density
        // 34 and 44 show as 20 percent, 47 and 42 as 30 percent. Every other style not listed,
        // including numbers past the last style, shows as 40 percent.
        percent(style == 34 || style == 44 ? 20 : (style == 47 || style == 42 ? 30 : 40));
        break;
    }
    return rows;
}

// Turns the bit pattern into colours: set bits take `fore` and clear bits take `back`, both as the
// raw ARGB values read from the record.
QImage hatchTile(std::uint32_t style, QRgb fore, QRgb back) {
    QImage tile(8, 8, QImage::Format_ARGB32);
    const auto rows = hatchRows(style);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x)
            tile.setPixel(x, y, (rows[static_cast<std::size_t>(y)] & (0x80 >> x)) ? fore : back);
    return tile;
}

// Each stop's colour lies a fraction f of the way from `a` to `b`, channel by channel and rounded:
// f 0.25 between red 0 and red 200 gives 50. Factors and positions are clamped to 0..1, and
// `factors` must be at least as long as `positions`.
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

// Tiles repeat; flipped tiles reflect; clamped ones pad.
QGradient::Spread spreadOf(std::int32_t wrap) {
    // Only 0 repeats; 1, 2 and 3 reflect; any other value pads, unknown ones included.
    if (wrap == 0)
        return QGradient::RepeatSpread;
    return wrap >= 1 && wrap <= 3 ? QGradient::ReflectSpread : QGradient::PadSpread;
}

// The positions of a blend, when the data holds as many of eight bytes (each position and what
// goes with it).
std::optional<std::vector<double>> readPositions(EmfByteReader& r) {
    const std::size_t count = r.u32();
    // Dividing the bytes left by eight refuses a count that cannot fit before the vector is sized,
    // so a huge claimed count allocates nothing. The check also covers the four-byte colour or
    // factor that goes with each position.
    if (count > r.left() / 8)
        return std::nullopt;
    std::vector<double> positions(count);
    for (auto& p : positions)
        p = r.f32();
    return positions;
}

// Blend positions and factors between `a` and `b`, or preset colours, into `stops`.
void readBlend(EmfByteReader& r, std::uint32_t flags, QColor a, QColor b, QGradientStops& stops, bool reversed) {
    // Preset colours win when both flags are set. With neither flag, `stops` is left as it came
    // and the caller falls back to two stops.
    if (flags & 0x04) { // preset colours
        const auto positions = readPositions(r);
        if (!positions)
            return;
        for (double position : *positions) {
            const QColor c = colourOf(r.u32());
            const double p = std::clamp(position, 0.0, 1.0);
            // Positions are clamped before they are reversed, so every preset stop lies in 0..1.
            stops.append({reversed ? 1 - p : p, c});
        }
    } else if (flags & 0x08) { // blend factors
        auto positions = readPositions(r);
        if (!positions)
            return;
        std::vector<double> factors(positions->size());
        for (auto& f : factors)
            f = r.f32();
        // Reversing after the factors are read keeps each factor paired with its own position;
        // only where the stop lands changes.
        if (reversed)
            for (auto& p : *positions)
                p = 1 - p;
        stops = blendStops(*positions, factors, a, b);
    }
    // Qt takes stops in ascending order, but the file's order or the reversal can leave them
    // descending.
    std::sort(stops.begin(), stops.end(),
              [](const QGradientStop& x, const QGradientStop& y) { return x.first < y.first; });
}

// What follows a gradient's own geometry: its transform, and its colours from `a` to `b` (from `b`
// to `a` when `reversed`) as its blend says, or simply from one to the other.
struct GradientTail {
    QTransform transform;
    QGradientStops stops;
};

// The optional matrix sits before the blend data, so it has to be read first for the blend's
// fields to line up.
GradientTail readGradientTail(EmfByteReader& r, std::uint32_t flags, QColor a, QColor b, bool reversed) {
    GradientTail tail;
    if (flags & 0x02)
        tail.transform = readMatrix(r);
    readBlend(r, flags, a, b, tail.stops, reversed);
    return tail;
}

// Gives nothing only when the fixed fields run past the data. A missing or short blend still
// yields a two-stop gradient.
std::optional<Brush> readLinearGradient(EmfByteReader& r) {
    const std::uint32_t flags = r.u32();
    const std::int32_t wrap = r.i32();
    const QRectF rect = r.rectF();
    const QColor start = colourOf(r.u32());
    const QColor end = colourOf(r.u32());
    // Two more colour-sized fields are read past and not used.
    r.u32();
    r.u32();
    if (!r.ok())
        return std::nullopt;
    auto [transform, stops] = readGradientTail(r, flags, start, end, false);
    if (stops.isEmpty())
        stops = {{0, start}, {1, end}};
    // The gradient runs left to right across the rectangle along its top edge. The rectangle's
    // height plays no part; the record's transform turns or shears the gradient.
    QLinearGradient gradient(rect.left(), rect.top(), rect.right(), rect.top());
    // A zero-width rectangle would make the start and final stops equal, so the final one is
    // nudged right to keep a defined direction.
    if (rect.width() == 0)
        gradient.setFinalStop(rect.left() + 1e-6, rect.top());
    gradient.setStops(stops);
    gradient.setSpread(spreadOf(wrap));
    Brush out;
    out.brush = QBrush(gradient);
    // The brush transform maps the gradient's own coordinates, so the record's matrix carries the
    // gradient with whatever it fills.
    out.brush.setTransform(transform);
    return out;
}

std::optional<Brush> readPathGradient(EmfByteReader& r) {
    const std::uint32_t flags = r.u32();
    r.i32(); // wrap mode: the brush paints only inside its path
    const QColor centre = colourOf(r.u32());
    const QPointF centrePoint = r.pointF();
    const std::size_t surroundingCount = r.u32();
    // Each surrounding colour takes four bytes, so a count that cannot fit is refused before the
    // loop.
    if (surroundingCount > r.left() / 4)
        return std::nullopt;
    // Colours around the edge are averaged: a radial gradient has one outer colour.
    double sum[4] = {0, 0, 0, 0};
    for (std::size_t i = 0; i < surroundingCount; ++i) {
        const QColor c = colourOf(r.u32());
        sum[0] += c.red();
        sum[1] += c.green();
        sum[2] += c.blue();
        sum[3] += c.alpha();
    }
    // n is at least 1, so the division stays defined. With no surrounding colours, the edge takes
    // the centre's colour.
    const double n = std::max<double>(1, static_cast<double>(surroundingCount));
    const QColor edge = surroundingCount == 0 ? centre
                                              : QColor(static_cast<int>(sum[0] / n), static_cast<int>(sum[1] / n),
                                                       static_cast<int>(sum[2] / n), static_cast<int>(sum[3] / n));
    QPainterPath boundary;
    // With flag 0x01 the boundary is a path in its own size-prefixed block, read through a
    // sub-reader so the path cannot read into the fields that follow. Without the flag, it is a
    // point list closed into a polygon.
    if (flags & 0x01) {
        const std::size_t size = r.u32();
        EmfByteReader sub(r.bytes(size));
        if (!r.ok())
            return std::nullopt;
        boundary = readPath(sub);
    } else {
        const std::size_t count = r.u32();
        const auto pts = readPoints(r, count, 0);
        if (!pts.empty()) {
            boundary.addPolygon(QPolygonF(QList<QPointF>(pts.begin(), pts.end())));
            boundary.closeSubpath();
        }
    }
    if (!r.ok())
        return std::nullopt;
    // The edge is passed as the first colour and the positions are reversed, so a blend position p
    // lands at 1 - p. The stops then run from the centre at 0 out to the boundary at 1.
    auto [transform, stops] = readGradientTail(r, flags, edge, centre, true);
    double focus = 0;
    // The focus scales need twelve bytes: one skipped field and two floats. Their average, kept
    // below 1, sets how far out the centre colour holds.
    if ((flags & 0x40) && r.left() >= 12) {
        r.u32();
        const double fx = r.f32();
        const double fy = r.f32();
        focus = std::clamp((fx + fy) / 2, 0.0, 0.999);
    }
    if (stops.isEmpty()) {
        stops = {{0, centre}, {1, edge}};
    }
    // With focus 0.5 and stops {0 centre, 1 edge}, the stops become {0 centre, 0.5 centre, 1
    // edge}, so the centre stays solid out to half the radius.
    if (focus > 0) {
        QGradientStops scaled{{0, centre}};
        for (const auto& s : stops)
            scaled.append({focus + s.first * (1 - focus), s.second});
        stops = scaled;
    }
    // The gradient runs from the centre to the boundary's bounding ellipse.
    const QRectF box = boundary.boundingRect();
    // Each radius reaches from the centre to the farther side of the boundary's box, and is at
    // least 1e-6 so the scale never collapses: a box from 0 to 10 with the centre at 2 gives rx 8.
    const double rx = std::max({std::abs(box.right() - centrePoint.x()), std::abs(centrePoint.x() - box.left()), 1e-6});
    const double ry = std::max({std::abs(box.bottom() - centrePoint.y()), std::abs(centrePoint.y() - box.top()), 1e-6});
    QRadialGradient gradient(QPointF(0, 0), 1.0);
    gradient.setStops(stops);
    Brush out;
    out.brush = QBrush(gradient);
    // QTransform composes left to right: the unit circle at the origin is scaled to the radii,
    // moved to the centre point, and then carried by the record's matrix.
    out.brush.setTransform(QTransform::fromScale(rx, ry) * QTransform::fromTranslate(centrePoint.x(), centrePoint.y()) *
                           transform);
    // The bounds confine painting to the path, under the same matrix as the gradient.
    out.bounds = boundary * transform;
    return out;
}

} // namespace

std::optional<Brush> readBrush(EmfByteReader& r, const ImageReading& reading) {
    r.u32(); // version
    const std::uint32_t type = r.u32();
    Brush out;
    switch (type) {
    case 0:
        out.brush = QBrush(colourOf(r.u32()));
        return out;
    case 1: {
        const std::uint32_t style = r.u32();
        const QRgb fore = r.u32();
        const QRgb back = r.u32();
        // The hatch's two colours are taken as raw 32-bit ARGB values.
        out.brush = QBrush(hatchTile(style, fore, back));
        // Marked device space, so the 8 x 8 pattern repeats on device pixels instead of scaling
        // with the drawing.
        out.deviceSpace = true;
        return out;
    }
    case 2: { // texture
        const std::uint32_t flags = r.u32();
        const std::int32_t wrap = r.i32();
        Image image = readImage(r, reading);
        // A texture with no bitmap gives no brush; that covers a metafile image and an image that
        // failed to decode.
        if (image.bitmap.isNull())
            return std::nullopt;
        QImage tile = image.bitmap;
        if (wrap == 1 || wrap == 2 || wrap == 3) {
            // Flipped tiles: the picture and its mirror images side by side.
            const int w = tile.width();
            const int h = tile.height();
            // wrap & 1 doubles the width for the left-right mirror, and wrap & 2 doubles the
            // height for the top-bottom one. 3 doubles both and fills the fourth quarter mirrored
            // both ways. A 10 x 6 tile with wrap 1 becomes 20 x 6.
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
        // The texture's matrix follows the image data, so it can only be read once the image has
        // used up its bytes.
        if (flags & 0x02)
            out.brush.setTransform(readMatrix(r));
        return out;
    }
    case 3:
        return readPathGradient(r);
    case 4:
        return readLinearGradient(r);
    // Unknown brush types give nothing, and the object slot is left empty.
    default:
        return std::nullopt;
    }
}

} // namespace picture::plus
