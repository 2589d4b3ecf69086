// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include <QByteArray>
#include <QColor>
#include <QImage>
#include <QPointF>
#include <QRectF>
#include <QString>
#include <QTransform>

#include <cstdint>
#include <initializer_list>
#include <vector>

/// Builds metafiles byte by byte for the tests: a header, plain records, and EMF+ records packed
/// into comment records as GDI+ packs them. The reference device has 320 x 240 pixels on
/// 100 x 75 mm and the frame covers all of it, so one device unit is one pixel of a 320 x 240
/// picture; the EMF+ records are written for 96 dpi.
namespace emfplus {

/// Little-endian fields, appended in order.
class Bytes {
public:
    Bytes& u8(std::uint8_t v);
    Bytes& u16(std::uint16_t v);
    Bytes& u32(std::uint32_t v);
    Bytes& i32(std::int32_t v) { return u32(static_cast<std::uint32_t>(v)); }
    Bytes& f(double v);
    Bytes& argb(std::uint32_t v) { return u32(v); }
    Bytes& rect(const QRectF& r) { return f(r.x()).f(r.y()).f(r.width()).f(r.height()); }
    Bytes& point(const QPointF& p) { return f(p.x()).f(p.y()); }
    Bytes& matrix(const QTransform& m) { return f(m.m11()).f(m.m12()).f(m.m21()).f(m.m22()).f(m.dx()).f(m.dy()); }
    Bytes& raw(const QByteArray& b);
    Bytes& utf16(const QString& s);
    Bytes& pad4();
    const QByteArray& data() const { return m_data; }
    operator QByteArray() const { return m_data; }

private:
    QByteArray m_data;
};

// Record types.
enum : std::uint16_t {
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
    SetAntiAliasMode = 0x401E,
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

// Object types.
enum : int {
    BrushObject = 1,
    PenObject,
    PathObject,
    RegionObject,
    ImageObject,
    FontObject,
    FormatObject,
    AttributesObject
};

// Units.
enum : int { UnitWorld = 0, UnitDisplay, UnitPixel, UnitPoint, UnitInch, UnitDocument, UnitMillimeter };

enum class Kind { Dual, PlusOnly };

/// A metafile under construction.
class File {
public:
    explicit File(Kind kind = Kind::Dual, int dpi = 96);

    /// An EMF+ record; records are gathered into one comment until a plain record follows.
    File& plus(std::uint16_t type, std::uint16_t flags = 0, const QByteArray& data = {});
    /// An object definition, split over continued records when it is longer than `chunk` bytes.
    File& object(int id, int type, const QByteArray& data, std::size_t chunk = 0);
    /// A plain record with 32-bit parameters and optional trailing bytes.
    File& plain(std::uint32_t type, std::initializer_list<std::uint32_t> params, const QByteArray& tail = {});
    /// Ends the comment being gathered.
    File& flush();
    /// The whole metafile, closed by the EMF+ end record and the plain end record.
    QByteArray bytes() const;

private:
    QByteArray m_data;
    QByteArray m_comment;
};

// Objects.
QByteArray solidBrush(std::uint32_t argb);
QByteArray hatchBrush(std::uint32_t style, std::uint32_t fore, std::uint32_t back);
/// A linear gradient across `rect` from left to right (rotated by `transform`), with optional
/// blend positions and factors.
QByteArray linearBrush(const QRectF& rect, std::uint32_t start, std::uint32_t end, int wrap = 0,
                       const QTransform& transform = {}, const std::vector<std::pair<float, float>>& blend = {});
/// A path gradient over a polygon: `centre` colour at `centrePoint`, `edge` around it.
QByteArray pathBrush(const std::vector<QPointF>& boundary, QPointF centrePoint, std::uint32_t centre,
                     std::uint32_t edge);
QByteArray textureBrush(const QByteArray& image, int wrap = 0, const QTransform& transform = {});

struct PenStyle {
    int unit = UnitWorld;
    int startCap = 0; ///< 0 flat, 1 square, 2 round, 3 triangle, 0x14 arrow anchor...
    int endCap = 0;
    int join = -1; ///< -1: none written
    int lineStyle = -1;
    std::vector<float> dashes;
    bool adjustableArrowAtEnd = false;
};
QByteArray pen(float width, const QByteArray& brush, const PenStyle& style = {});

/// A path of lines and Beziers: each point with its EMF+ point type (0 start, 1 line, 3 Bezier;
/// 0x80 closes the figure).
QByteArray path(const std::vector<QPointF>& points, const std::vector<std::uint8_t>& types, bool compressed = false);
/// A region: rectangles combined in order with `mode` (1 intersect, 2 union, 3 xor, 4 exclude,
/// 5 complement) onto the first.
QByteArray rectRegion(const std::vector<QRectF>& rects, std::uint32_t mode);

/// An image object holding pixels in a pixel format (0x0026200A ARGB, 0x00021808 RGB, 0x00030803
/// 8-bit palette, 0x00030101 1-bit palette).
QByteArray bitmapImage(const QImage& image, std::uint32_t pixelFormat);
/// An image object holding a PNG file.
QByteArray pngImage(const QImage& image);
/// An image object holding an enhanced metafile.
QByteArray metafileImage(const QByteArray& emf);
QByteArray font(float emSize, int unit, int style, const QString& family);
QByteArray stringFormat(std::uint32_t flags, std::uint32_t align, std::uint32_t lineAlign);
QByteArray imageAttributes(std::uint32_t wrap, std::uint32_t clamp);

// Record data.
QByteArray rects(std::uint32_t brushOrNothing, const std::vector<QRectF>& rects, bool withBrush = true);
QByteArray points(const std::vector<QPointF>& pts);

/// Plain records that draw the same shapes the way GDI+ writes its fall-back records: a brush
/// selected, the shape built as a path in 28.4 fixed point under a 1/16 world transform, filled.
class PlainShapes {
public:
    explicit PlainShapes(File& file) : m_file(file) {}
    PlainShapes& fillPolygon(const std::vector<QPointF>& pts, std::uint32_t colourRef);
    PlainShapes& fillRect(const QRectF& r, std::uint32_t colourRef);
    PlainShapes& strokePolyline(const std::vector<QPointF>& pts, std::uint32_t colourRef, int width);
    PlainShapes& text(QPointF baseline, const QString& s, std::uint32_t colourRef, int height);

private:
    File& m_file;
    std::uint32_t m_next = 1;
};

/// A chart as spreadsheets paste them: two axes, four bars shaded top to bottom by gradients, a
/// title and a legend. A dual file carries beside each drawing the plain records that draw the
/// same (gradients as bands of colour). Bars: (60..100, 140..200) blue, (120..160, 80..200)
/// orange, (180..220, 110..200) green, (240..280, 50..200) red; axes along x = 40 and y = 200;
/// title text around (110..210, 8..30); legend square (250..262, 12..24) blue, text right of it.
QByteArray chart(Kind kind);

/// Points of the chart, in its 320 x 240 units, and the colour each must show: the middle of each
/// bar (halfway down its gradient) and white places between and beside them.
struct ChartPoint {
    QPointF at;
    QColor colour;
};
std::vector<ChartPoint> chartPoints();
/// Writes the chart in both kinds and the sampler into `folder` as chart-dual.emf,
/// chart-emfplus.emf and sampler.emf; false when a file could not be written.
bool writeFixtures(const QString& folder);

/// Many EMF+ features in one picture: a hatched square (10..110, 10..110), a path gradient
/// (130..230, 10..110, red centre, blue edge), a texture of red and blue tiles (250..310,
/// 10..110), a dashed blue line with an arrow along y = 140, text "EMF+" (10..150, 160..220)
/// clipped by a region, and a bitmap of four colour quadrants (200..300, 150..230). EMF+ only.
QByteArray sampler();

} // namespace emfplus
