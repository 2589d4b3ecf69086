// SPDX-License-Identifier: GPL-2.0-or-later
// EMF+ drawings, written record by record and played onto a 320 x 240 picture whose pixels are
// checked: one reference-device pixel is one picture pixel, and EMF+ display units are pixels.
#include "platform/picture/EmfPlusPlayer.h"
#include "platform/picture/EmfRenderer.h"

#include "common/Font.h"
#include "tests/platform/picture/EmfPlusWriter.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QRawFont>

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <tuple>
#include <vector>

using namespace emfplus;

namespace {

// Views the array's bytes in place, without a copy, so the span is valid only while data is alive
// and unchanged; each caller here passes an array that outlives the call.
std::span<const std::byte> bytesOf(const QByteArray& data) {
    return {reinterpret_cast<const std::byte*>(data.constData()), static_cast<std::size_t>(data.size())};
}

// Plays emf into a fresh white 320 x 240 picture with the frame mapped onto the whole image, so
// drawing coordinates and picture pixels match one to one; finished, when given, receives
// playEmf's result, and stream and limits default to automatic choice and the default limits.
QImage render(const QByteArray& emf, picture::EmfStream stream = picture::EmfStream::Automatic,
              const picture::EmfLimits& limits = {}, bool* finished = nullptr) {
    QImage image(320, 240, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    const bool done = picture::playEmf(bytesOf(emf), painter, QRectF(0, 0, 320, 240), {}, limits, stream);
    if (finished)
        *finished = done;
    return image;
}

// Compares red, green and blue each within tolerance and ignores alpha; with the default 40, a
// pixel of (100, 20, 150) counts as near QColor(127, 0, 128), since no channel is more than 27
// away.
bool near(QRgb a, QColor b, int tolerance = 40) {
    return std::abs(qRed(a) - b.red()) <= tolerance && std::abs(qGreen(a) - b.green()) <= tolerance &&
           std::abs(qBlue(a) - b.blue()) <= tolerance;
}

// A pixel position and the colour expected there, checked with near()'s default tolerance of 40.
struct Probe {
    int x;
    int y;
    QColor colour;
};

// Checks each probe and prints the drawn and the expected colour as names, so a failure shows what
// actually landed on that pixel.
void expectProbes(const QImage& image, const std::vector<Probe>& probes) {
    for (const Probe& p : probes)
        EXPECT_TRUE(near(image.pixel(p.x, p.y), p.colour))
            << p.x << "," << p.y << " is " << QColor(image.pixel(p.x, p.y)).name().toStdString() << ", not "
            << p.colour.name().toStdString();
}

// QRect's right() and bottom() are inclusive, so the loops visit exactly width x height pixels:
// QRect(40, 40, 80, 80) covers 6400, the total the hatch check divides into eighths.
int countNear(const QImage& image, const QRect& area, QColor colour, int tolerance = 60) {
    int n = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            n += near(image.pixel(x, y), colour, tolerance);
    return n;
}

// Counts pixels whose Qt grey level is below 128, so black ink counts and so do pure red (87),
// green (127) and blue (39), while white, yellow (215) and the sampler's light yellow (235) do
// not.
int countInk(const QImage& image, const QRect& area) {
    int n = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            n += qGray(image.pixel(x, y)) < 128;
    return n;
}

// Colours in the EMF+ order, alpha in the top byte, then red, green and blue, all fully opaque.
constexpr std::uint32_t kRed = 0xFFFF0000;
constexpr std::uint32_t kGreen = 0xFF00FF00;
constexpr std::uint32_t kBlue = 0xFF0000FF;
constexpr std::uint32_t kBlack = 0xFF000000;
constexpr std::uint32_t kYellow = 0xFFFFFF00;
// Set in a record's flags, this bit makes the first data word a literal colour rather than a brush
// object id; the first shape case fills once each way to show the difference.
constexpr std::uint16_t kColour = 0x8000;

QByteArray rect16(std::uint32_t brush, QRect r, bool withBrush = true) {
    Bytes b;
    if (withBrush)
        b.u32(brush);
    b.u32(1)
        .u16(static_cast<std::uint16_t>(r.x()))
        .u16(static_cast<std::uint16_t>(r.y()))
        .u16(static_cast<std::uint16_t>(r.width()))
        .u16(static_cast<std::uint16_t>(r.height()));
    return b;
}

// A relative point coordinate: one byte for -64..63, two bytes up to 15 bits.
void relative(Bytes& b, int v) {
    // One-byte form, top bit clear: 10 is written as 0x0A and -1 as 0x7F, its 7-bit two's
    // complement.
    if (v >= -64 && v <= 63) {
        b.u8(static_cast<std::uint8_t>(v & 0x7F));
    } else {
        // Two-byte form: the top bit of the first byte marks it and the remaining 15 bits hold the
        // value, so 100 gives 0x80 0x64 and -100 gives 0xFF 0x9C.
        const auto u = static_cast<std::uint16_t>(v & 0x7FFF);
        b.u8(static_cast<std::uint8_t>(0x80 | (u >> 8))).u8(static_cast<std::uint8_t>(u & 0xFF));
    }
}

// A 4 x 4 image in 2 x 2 quadrants, red top left, green top right, blue bottom left, white bottom
// right, so probes can tell whether a drawing was scaled, mirrored or cropped.
QImage quadrants() {
    QImage image(4, 4, QImage::Format_ARGB32);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x)
            image.setPixel(x, y,
                           y < 2 ? (x < 2 ? qRgb(255, 0, 0) : qRgb(0, 255, 0))
                                 : (x < 2 ? qRgb(0, 0, 255) : qRgb(255, 255, 255)));
    return image;
}

// Fills the whole 320 x 240 frame with brush; flags is accepted but ignored, so callers set any
// flags on the record they wrap this data in.
QByteArray fillAll(std::uint32_t brush, std::uint16_t flags = 0) {
    (void)flags;
    return rects(brush, {QRectF(0, 0, 320, 240)});
}

/// A plain metafile (no EMF+) with one red rectangle over its whole 320 x 240 frame.
QByteArray plainRedPicture() {
    // The header is assembled field by field before the records; its total-length field cannot be
    // known yet and is patched at the end.
    Bytes h;
    h.u32(1).u32(88);
    for (int v : {0, 0, 319, 239, 0, 0, 10000, 7500})
        h.i32(v);
    h.u32(0x464D4520).u32(0x10000).u32(0).u32(0).u16(4).u16(0).u32(0).u32(0).u32(0);
    for (int v : {320, 240, 100, 75})
        h.i32(v);
    // Plain-record colours keep red in the lowest byte, so 0x0000FF here is the red the trailing
    // comment names.
    h.u32(39).u32(24).u32(1).u32(0).u32(0x0000FF).u32(0); // red brush
    h.u32(37).u32(12).u32(1);
    h.u32(37).u32(12).u32(0x80000008); // null pen
    h.u32(43).u32(24).u32(0).u32(0).u32(320).u32(240);
    h.u32(14).u32(20).u32(0).u32(16).u32(20);
    QByteArray out = h;
    const auto size = static_cast<std::uint32_t>(out.size());
    // The finished length goes into bytes 48 to 51, low byte first; a 200-byte file would get C8
    // 00 00 00 there.
    for (int i = 0; i < 4; ++i)
        out[48 + i] = static_cast<char>((size >> (8 * i)) & 0xFF);
    return out;
}

// One drawing to test: records fills a fresh EMF+-only file, probes are spot colours, and check,
// when set, runs any further test on the rendered picture.
struct Case {
    const char* name;
    std::function<void(File&)> records;
    std::vector<Probe> probes;
    std::function<void(const QImage&)> check = {};
};

// FRAMELLA_EMF_SEEDS=<folder> keeps each case's file there, to seed the metafile fuzz corpus.
void keepSeed(const char* name, const QByteArray& emf) {
    // Does nothing unless the variable is set; spaces in the case name become hyphens in the file
    // name, and a file that cannot be opened is skipped without failing the test.
    const QString folder = qEnvironmentVariable("FRAMELLA_EMF_SEEDS");
    if (folder.isEmpty())
        return;
    QFile out(QDir(folder).filePath(QString::fromLatin1(name).replace(QLatin1Char(' '), QLatin1Char('-')) +
                                    QStringLiteral(".emf")));
    if (out.open(QIODevice::WriteOnly))
        out.write(emf);
}

// Each case gets its own file, so no objects, transforms or clips carry over between cases;
// SCOPED_TRACE tags any failure with the case name.
void runCases(const std::vector<Case>& cases) {
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        File file(Kind::PlusOnly);
        c.records(file);
        // The seed is written before rendering, so it is kept even when the case goes on to fail.
        keepSeed(c.name, file.bytes());
        const QImage image = render(file.bytes());
        expectProbes(image, c.probes);
        if (c.check)
            c.check(image);
    }
}

} // namespace

// Shapes and how they are given: colours or brush objects, 16-bit or relative coordinates, curves.
TEST(EmfPlus, DrawsEveryShapeRecord) {
    const std::vector<Case> cases = {
        {"fill rects with a colour and with a brush object",
         [](File& f) {
             // The same FillRects record twice: without kColour the first word 0 selects brush
             // object 0, with it kGreen is the colour itself; the white probe at x = 80 sits in
             // the gap between the two boxes.
             f.object(0, BrushObject, solidBrush(kBlue));
             f.plus(FillRects, 0, rects(0, {QRectF(10, 10, 60, 40)}));
             f.plus(FillRects, kColour, rects(kGreen, {QRectF(100, 10, 60, 40)}));
         },
         {{40, 30, Qt::blue}, {130, 30, Qt::green}, {80, 30, Qt::white}}},
        {"16-bit rectangles drawn with a pen",
         [](File& f) {
             f.object(1, PenObject, pen(6, solidBrush(kRed)));
             // The 0x4000 flag matches the 16-bit coordinates rect16 writes, and the low byte
             // picks pen object 1; with a 6-wide pen the edges at x = 20 and 120 and y = 20 are
             // red while the inside stays white.
             f.plus(DrawRects, 0x4000 | 1, rect16(0, QRect(20, 20, 100, 60), false));
         },
         {{20, 50, Qt::red}, {120, 50, Qt::red}, {70, 20, Qt::red}, {70, 50, Qt::white}}},
        {"polygon of relative points",
         [](File& f) {
             Bytes b;
             // Traced: start (10, 10), then +100 across gives (110, 10), then -100, +100 gives
             // (10, 110); the triangle holds (30, 30) and (15, 100) but not (100, 100), where x +
             // y passes 120.
             b.u32(kRed).u32(3);
             relative(b, 10);
             relative(b, 10);
             relative(b, 100);
             relative(b, 0);
             relative(b, -100);
             relative(b, 100);
             // The 0x0800 flag marks the points as relative, matching how relative() wrote them.
             f.plus(FillPolygon, kColour | 0x0800, b);
         },
         {{30, 30, Qt::red}, {100, 100, Qt::white}, {15, 100, Qt::red}}},
        {"closed lines",
         [](File& f) {
             f.object(2, PenObject, pen(5, solidBrush(kBlue)));
             // The 0x2000 flag closes the figure, adding the side from (20, 200) back to (20, 20)
             // that the probe at x = 20 checks; the slanted side passes through (110, 110).
             f.plus(DrawLines, 0x2000 | 2, points({{20, 20}, {200, 20}, {20, 200}}));
         },
         {{100, 20, Qt::blue}, {110, 110, Qt::blue}, {20, 100, Qt::blue}, {60, 60, Qt::white}}},
        {"ellipse, pie and arc",
         [](File& f) {
             // The green circle fills its box around (60, 60) and leaves the corner (12, 12)
             // white; the quarter pie below covers the lower right of the box around (200, 60), so
             // (220, 80) is blue while (220, 40) above and (180, 80) left of its centre stay
             // white.
             f.plus(FillEllipse, kColour, Bytes().u32(kGreen).rect({10, 10, 100, 100}));
             // A quarter pie clockwise from three o'clock to six o'clock.
             f.plus(FillPie, kColour, Bytes().u32(kBlue).f(0).f(90).rect({150, 10, 100, 100}));
             f.object(3, PenObject, pen(6, solidBrush(kRed)));
             // The arc starts at nine o'clock and sweeps 180 degrees clockwise over the top of the
             // circle around (70, 180), so its top point (70, 130) is red and its bottom (70, 230)
             // white.
             f.plus(DrawArc, 3, Bytes().f(180).f(180).rect({20, 130, 100, 100}));
         },
         {{60, 60, Qt::green},
          {12, 12, Qt::white},
          {220, 80, Qt::blue},
          {220, 40, Qt::white},
          {180, 80, Qt::white},
          {70, 130, Qt::red},
          {70, 230, Qt::white}}},
        {"path object filled and drawn",
         [](File& f) {
             // A closed triangle (20, 20), (200, 20), (200, 200): (150, 60) lies inside, (60, 150)
             // beyond its diagonal.
             f.object(4, PathObject, path({{20, 20}, {200, 20}, {200, 200}}, {0, 1, 0x81}));
             f.object(5, PathObject,
                      path({{220, 20}, {300, 20}, {300, 120}, {220, 120}}, {0, 3, 3, 3}, /*compressed=*/true));
             f.object(6, PenObject, pen(6, solidBrush(kBlue)));
             // FillPath takes path 4 from the flags' low byte and its colour from the data;
             // DrawPath takes path 5 from the flags and pen 6 from the data word, and that stroke
             // puts blue on the top edge at (220, 22).
             f.plus(FillPath, kColour | 4, Bytes().u32(kRed));
             f.plus(DrawPath, 5, Bytes().u32(6));
         },
         {{150, 60, Qt::red}, {60, 150, Qt::white}, {220, 22, Qt::blue}}},
        {"region with a hole",
         [](File& f) {
             // Mode 4, the mode the clip tests use to exclude, cuts the second rectangle out of
             // the first, so (80, 50) in the hole stays white while (190, 100) in the surrounding
             // band is red.
             f.object(7, RegionObject, rectRegion({{10, 10, 200, 100}, {60, 30, 50, 40}}, 4));
             f.plus(FillRegion, kColour | 7, Bytes().u32(kRed));
         },
         {{30, 30, Qt::red}, {80, 50, Qt::white}, {190, 100, Qt::red}, {250, 50, Qt::white}}},
        {"closed curve and Beziers",
         [](File& f) {
             // The float before the points is the curve tension; the closed curve through the four
             // points around (60, 60) covers its centre but not the corner (22, 22).
             f.plus(FillClosedCurve, kColour,
                    Bytes().u32(kGreen).f(0.5).raw(points({{60, 20}, {100, 60}, {60, 100}, {20, 60}})));
             f.object(8, PenObject, pen(8, solidBrush(kBlue)));
             // Four points make one cubic Bezier; at its midpoint the weights 1/8, 3/8, 3/8, 1/8
             // give (152.5, 160), which the probe at (152, 160) catches.
             f.plus(DrawBeziers, 8, points({{20, 160}, {100, 60}, {200, 260}, {300, 160}}));
             // The curve passes through its middle point (240, 60), which is blue, while (240,
             // 20), between its two ends, stays white.
             f.plus(DrawCurve, 8, Bytes().f(0.5).u32(0).u32(2).raw(points({{180, 20}, {240, 60}, {300, 20}})));
         },
         {{60, 60, Qt::green}, {22, 22, Qt::white}, {152, 160, Qt::blue}, {240, 60, Qt::blue}, {240, 20, Qt::white}}},
        {"clear",
         [](File& f) { f.plus(Clear, 0, Bytes().argb(kYellow)); },
         {{0, 0, Qt::yellow}, {319, 239, Qt::yellow}}},
    };
    runCases(cases);
}

// Brushes: hatch, gradients, textures.
TEST(EmfPlus, FillsWithEveryKindOfBrush) {
    // The tile's left half is red and its right half blue, so plain tiling reads red, blue every
    // 10 pixels and a mirrored second tile reads blue, red.
    QImage tile(20, 20, QImage::Format_ARGB32);
    tile.fill(Qt::red);
    for (int y = 0; y < 20; ++y)
        for (int x = 10; x < 20; ++x)
            tile.setPixel(x, y, qRgb(0, 0, 255));
    const std::vector<Case> cases = {
        {"horizontal hatch",
         [](File& f) {
             f.object(0, BrushObject, hatchBrush(0, kBlack, kYellow));
             f.plus(FillRects, 0, fillAll(0));
         },
         {},
         [](const QImage& image) {
             // One line in eight is the fore colour, the rest the back colour, on device pixels.
             const int black = countNear(image, QRect(40, 40, 80, 80), Qt::black);
             const int yellow = countNear(image, QRect(40, 40, 80, 80), Qt::yellow);
             // The 80 x 80 area holds 6400 pixels: one eighth is 800 black and seven eighths 5600
             // yellow, each allowed 200 either way for anti-aliasing.
             EXPECT_NEAR(black, 6400 / 8, 200);
             EXPECT_NEAR(yellow, 6400 * 7 / 8, 200);
         }},
        {"linear gradient",
         [](File& f) {
             // Red at the left edge to blue at the right: both probes at x = 160 show the halfway
             // purple, at the centre and at the top, so the colour depends on x alone.
             f.object(0, BrushObject, linearBrush({0, 0, 320, 240}, kRed, kBlue));
             f.plus(FillRects, 0, fillAll(0));
         },
         {{2, 120, Qt::red}, {317, 120, Qt::blue}, {160, 120, QColor(127, 0, 128)}, {160, 2, QColor(127, 0, 128)}}},
        {"linear gradient with blend factors",
         [](File& f) {
             // Blend positions 0, 0.5 and 1 with factors 0, 0 and 1 hold red over the first half
             // and ramp over the second: x = 240 is position 0.75 with factor 0.5, the halfway
             // purple, and x = 100 is still red.
             f.object(0, BrushObject, linearBrush({0, 0, 320, 240}, kRed, kBlue, 4, {}, {{0, 0}, {0.5f, 0}, {1, 1}}));
             f.plus(FillRects, 0, fillAll(0));
         },
         {{100, 120, Qt::red}, {317, 120, Qt::blue}, {240, 120, QColor(127, 0, 128)}}},
        {"linear gradient turned upright",
         [](File& f) {
             // Across 0..240 along x, then turned a quarter: the colours run down the picture.
             f.object(0, BrushObject, linearBrush({0, 0, 240, 240}, kRed, kBlue, 4, QTransform(0, 1, -1, 0, 240, 0)));
             // The transform maps (x, y) to (240 - y, x), so the gradient's x from 0 to 240
             // becomes picture y: red at y = 3, blue at y = 236, and halfway purple at y = 120
             // whatever the x.
             f.plus(FillRects, 0, fillAll(0));
         },
         {{160, 3, Qt::red}, {160, 236, Qt::blue}, {5, 120, QColor(127, 0, 128)}}},
        {"path gradient paints inside its path only",
         [](File& f) {
             // The brush runs from red at the centre (160, 120) to blue on the square's edge;
             // although fillAll covers the whole frame, pixels outside the square, such as (20,
             // 120), stay white.
             f.object(0, BrushObject, pathBrush({{60, 20}, {260, 20}, {260, 220}, {60, 220}}, {160, 120}, kRed, kBlue));
             f.plus(FillRects, 0, fillAll(0));
         },
         {{160, 120, Qt::red}, {62, 120, QColor(0, 0, 255)}, {20, 120, Qt::white}, {300, 230, Qt::white}}},
        {"texture tiles",
         [&](File& f) {
             // Tiles repeat from the origin, so x = 25 is in the second tile's red half and (35,
             // 45) in the blue half of a tile two rows down.
             f.object(0, BrushObject, textureBrush(bitmapImage(tile, 0x0026200A)));
             f.plus(FillRects, 0, fillAll(0));
         },
         {{5, 5, Qt::red}, {15, 5, Qt::blue}, {25, 5, Qt::red}, {35, 45, Qt::blue}}},
        {"texture flipped across",
         [&](File& f) {
             // With the extra argument 1 the second tile across comes out mirrored, so x = 20 to
             // 40 reads blue then red.
             f.object(0, BrushObject, textureBrush(bitmapImage(tile, 0x0026200A), 1));
             f.plus(FillRects, 0, fillAll(0));
         },
         {{5, 5, Qt::red}, {15, 5, Qt::blue}, {25, 5, Qt::blue}, {35, 5, Qt::red}}},
    };
    runCases(cases);
}

// Pens: widths in units, dashes, caps, line ends.
TEST(EmfPlus, StrokesWithWidthsDashesCapsAndEnds) {
    const std::vector<Case> cases = {
        {"a width in millimetres",
         [](File& f) {
             PenStyle s;
             s.unit = UnitMillimeter;
             f.object(0, PenObject, pen(5, solidBrush(kBlue), s)); // 5 mm: 19 pixels at 96 dpi
             // A 19-pixel stroke centred on y = 100 spans about 90.5 to 109.5, so y = 92 and 108
             // are blue and 113 is white.
             f.plus(DrawLines, 0, points({{20, 100}, {300, 100}}));
         },
         {{150, 100, Qt::blue}, {150, 92, Qt::blue}, {150, 108, Qt::blue}, {150, 113, Qt::white}}},
        {"custom dashes",
         [](File& f) {
             PenStyle s;
             s.dashes = {2, 2}; // in pen widths: 8 on, 8 off
             f.object(0, PenObject, pen(4, solidBrush(kBlack), s));
             f.plus(DrawLines, 0, points({{0, 50}, {320, 50}}));
         },
         {},
         [](const QImage& image) {
             // A one-pixel row along the line's centre: with equal on and off lengths about half
             // its 320 pixels are ink, and the 35 to 65 per cent window allows for anti-aliased
             // dash ends.
             const int ink = countInk(image, QRect(0, 50, 320, 1));
             EXPECT_GT(ink, 320 * 35 / 100);
             EXPECT_LT(ink, 320 * 65 / 100);
         }},
        {"arrow at the end, flat at the start",
         [](File& f) {
             PenStyle s;
             // Only the end cap is set, so (190, 103), outside the 4-wide line's half width,
             // catches the arrow head, while (100, 106) and (24, 106) show a plain line and a flat
             // start.
             s.endCap = 0x14;
             f.object(0, PenObject, pen(4, solidBrush(kRed), s));
             f.plus(DrawLines, 0, points({{20, 100}, {200, 100}}));
         },
         {{190, 103, Qt::red}, {100, 100, Qt::red}, {100, 106, Qt::white}, {24, 106, Qt::white}}},
        {"an adjustable arrow",
         [](File& f) {
             PenStyle s;
             // The same line with an adjustable arrow in place of the end cap code; the head again
             // reaches (188, 103) beyond the line's width.
             s.adjustableArrowAtEnd = true;
             f.object(0, PenObject, pen(4, solidBrush(kRed), s));
             f.plus(DrawLines, 0, points({{20, 100}, {200, 100}}));
         },
         {{188, 103, Qt::red}, {100, 106, Qt::white}}},
        {"round caps on both ends",
         [](File& f) {
             PenStyle s;
             s.startCap = 2;
             s.endCap = 2;
             // A round cap of a 20-wide pen reaches 10 pixels past each end: (44, 100) is 6 past
             // the start and blue, while (43, 91) lies 11.4 from (50, 100) and stays white where a
             // square cap would have covered it.
             f.object(0, PenObject, pen(20, solidBrush(kBlue), s));
             f.plus(DrawLines, 0, points({{50, 100}, {250, 100}}));
         },
         {{44, 100, Qt::blue}, {256, 100, Qt::blue}, {43, 91, Qt::white}}},
        {"miter join reaches the corner, bevel does not",
         [](File& f) {
             PenStyle miter;
             miter.join = 0;
             PenStyle bevel;
             bevel.join = 1;
             f.object(0, PenObject, pen(20, solidBrush(kBlue), miter));
             f.object(1, PenObject, pen(20, solidBrush(kBlue), bevel));
             // Each polyline turns a right angle with 45-degree sides; a miter tip of a 20-wide
             // pen reaches 10 x 1.414, about 14.1, above the corner (100, 20), so y = 8 is blue,
             // whereas the bevel's edge sits about 7.1 above (220, 140), leaving y = 128 white and
             // y = 136 blue.
             f.plus(DrawLines, 0, points({{20, 100}, {100, 20}, {180, 100}}));
             f.plus(DrawLines, 1, points({{140, 220}, {220, 140}, {300, 220}}));
         },
         {{100, 8, Qt::blue}, {220, 128, Qt::white}, {220, 136, Qt::blue}}},
    };
    runCases(cases);
}

// World and page transforms, saved states and containers.
TEST(EmfPlus, PlacesDrawingsThroughTransformsStatesAndContainers) {
    // Fills r with a literal colour through kColour, so no brush object is needed.
    const auto square = [](File& f, QRectF r, std::uint32_t colour = kRed) {
        f.plus(FillRects, kColour, rects(colour, {r}));
    };
    const std::vector<Case> cases = {
        {"translate then scale, each before the current transform",
         [&](File& f) {
             // Without 0x2000 each transform record applies before the current one, so the square
             // is scaled first and then moved: 0..30 becomes x 100..160, y 50..110, holding (150,
             // 100) but not (165, 115).
             f.plus(TranslateWorldTransform, 0, Bytes().f(100).f(50));
             f.plus(ScaleWorldTransform, 0, Bytes().f(2).f(2));
             square(f, {0, 0, 30, 30});
         },
         {{150, 100, Qt::red}, {95, 45, Qt::white}, {165, 115, Qt::white}}},
        {"a scale after the current transform",
         [&](File& f) {
             f.plus(TranslateWorldTransform, 0, Bytes().f(100).f(50));
             // With 0x2000 the scale applies after the translation: x becomes (0..30 + 100) x 2 =
             // 200..260 and y (0..30 + 50) x 2 = 100..160, so (230, 130) is red and (150, 80)
             // stays white.
             f.plus(ScaleWorldTransform, 0x2000, Bytes().f(2).f(2));
             square(f, {0, 0, 30, 30});
         },
         {{230, 130, Qt::red}, {150, 80, Qt::white}}},
        {"rotated a quarter",
         [&](File& f) {
             f.plus(SetWorldTransform, 0, Bytes().matrix(QTransform::fromTranslate(200, 0)));
             // The rotation applies before the translation, mapping (x, y) to (200 - y, x): the
             // 100 x 50 rectangle lands at x 150..200, y 0..100, red at (175, 50) and white to its
             // right and below.
             f.plus(RotateWorldTransform, 0, Bytes().f(90));
             square(f, {0, 0, 100, 50});
         },
         {{175, 50, Qt::red}, {225, 50, Qt::white}, {175, 110, Qt::white}}},
        {"multiplied and reset",
         [&](File& f) {
             // Tripled, the square 10..20 covers 30..60 and holds (45, 45); after the reset the
             // blue 0..10 is drawn untransformed.
             f.plus(MultiplyWorldTransform, 0, Bytes().matrix(QTransform(3, 0, 0, 3, 0, 0)));
             square(f, {10, 10, 10, 10});
             f.plus(ResetWorldTransform);
             square(f, {0, 0, 10, 10}, kBlue);
         },
         {{45, 45, Qt::red}, {5, 5, Qt::blue}, {25, 25, Qt::white}}},
        {"page in millimetres",
         [&](File& f) {
             // The unit travels in the record's flags and the page scale, 1 here, in the data.
             f.plus(SetPageTransform, UnitMillimeter, Bytes().f(1));
             square(f, {10, 10, 20, 20}); // 37.8 to 113.4 pixels
         },
         {{75, 75, Qt::red}, {33, 33, Qt::white}, {118, 118, Qt::white}}},
        {"page in inches, scaled",
         [&](File& f) {
             // Scale 0.5 halves each unit, so 2 units are 1 inch and 3 are 1.5 inches.
             f.plus(SetPageTransform, UnitInch, Bytes().f(0.5));
             square(f, {2, 2, 1, 1}); // 96 to 144 pixels
         },
         {{120, 120, Qt::red}, {90, 90, Qt::white}, {150, 150, Qt::white}}},
        {"save and restore",
         [&](File& f) {
             // Save and Restore are paired by the id in their data, 7 here, so the translation
             // made between them is undone and the square stays at 10..40.
             f.plus(Save, 0, Bytes().u32(7));
             f.plus(TranslateWorldTransform, 0, Bytes().f(100).f(0));
             f.plus(Restore, 0, Bytes().u32(7));
             square(f, {10, 10, 30, 30});
         },
         {{20, 20, Qt::red}, {120, 20, Qt::white}}},
        {"a container mapping a rectangle onto another",
         [&](File& f) {
             // The container maps 0..10 onto 100..200, a scale of 10 plus an offset of 100, so the
             // 5-unit square covers 100..150: (125, 125) is red and (175, 175) white.
             f.plus(BeginContainer, UnitPixel, Bytes().rect({100, 100, 100, 100}).rect({0, 0, 10, 10}).u32(1));
             square(f, {0, 0, 5, 5});
             // Ending container 1 brings back the state from before it, so the green square is
             // drawn untransformed at 0..20.
             f.plus(EndContainer, 0, Bytes().u32(1));
             square(f, {0, 0, 20, 20}, kGreen);
         },
         {{125, 125, Qt::red}, {175, 175, Qt::white}, {10, 10, Qt::green}}},
        {"a container keeps the transform it began in",
         [&](File& f) {
             f.plus(TranslateWorldTransform, 0, Bytes().f(50).f(50));
             f.plus(BeginContainerNoParams, 0, Bytes().u32(2));
             // Inside the container this reset returns to the transform the container began in,
             // the 50, 50 translation, so the red square covers 50..70; only the reset after
             // EndContainer reaches the identity used for the blue one.
             f.plus(ResetWorldTransform);
             square(f, {0, 0, 20, 20});
             f.plus(EndContainer, 0, Bytes().u32(2));
             f.plus(ResetWorldTransform);
             square(f, {0, 0, 10, 10}, kBlue);
         },
         {{60, 60, Qt::red}, {5, 5, Qt::blue}, {30, 30, Qt::white}}},
    };
    runCases(cases);
}

// Clipping by rectangle, path and region with each combine mode.
TEST(EmfPlus, ClipsByRectanglePathAndRegion) {
    const auto fillRed = [](File& f) { f.plus(FillRects, kColour, fillAll(kRed)); };
    // The combine mode sits in bits 8 and up of the flags; the cases use 0 to replace, 1
    // intersect, 2 union, 3 xor, 4 exclude and 5 complement, as their names show.
    const auto clipRect = [](File& f, QRectF r, int mode) {
        f.plus(SetClipRect, static_cast<std::uint16_t>(mode << 8), Bytes().rect(r));
    };
    const std::vector<Case> cases = {
        {"replace",
         [&](File& f) {
             clipRect(f, {0, 0, 160, 240}, 0);
             fillRed(f);
         },
         {{80, 120, Qt::red}, {240, 120, Qt::white}}},
        {"intersect",
         [&](File& f) {
             clipRect(f, {0, 0, 160, 240}, 0);
             // Intersecting x 0..160 with x 100..300, y 0..100 leaves x 100..160, y 0..100: (130,
             // 50) is red and the other probes white.
             clipRect(f, {100, 0, 200, 100}, 1);
             fillRed(f);
         },
         {{130, 50, Qt::red}, {50, 50, Qt::white}, {200, 50, Qt::white}, {130, 150, Qt::white}}},
        {"union and exclude",
         [&](File& f) {
             clipRect(f, {0, 0, 50, 50}, 0);
             clipRect(f, {200, 200, 50, 50}, 2);
             // The union of two 50-squares, then the top-left quarter of the first excluded: (40,
             // 40) and (225, 225) stay red while (10, 10) is cut out.
             clipRect(f, {0, 0, 25, 25}, 4);
             fillRed(f);
         },
         {{40, 40, Qt::red}, {225, 225, Qt::red}, {10, 10, Qt::white}, {120, 120, Qt::white}}},
        {"exclude with no clip yet",
         [&](File& f) {
             // With no clip set, excluding starts from everything, leaving all but the strip x
             // 100..150.
             clipRect(f, {100, 0, 50, 240}, 4);
             fillRed(f);
         },
         {{125, 120, Qt::white}, {50, 120, Qt::red}, {250, 120, Qt::red}}},
        {"xor and complement",
         [&](File& f) {
             clipRect(f, {0, 0, 100, 100}, 0);
             // XOR keeps the parts of the two squares that do not overlap, so (75, 75), inside
             // both, stays white.
             clipRect(f, {50, 50, 100, 100}, 3);
             fillRed(f);
             f.plus(ResetClip);
             clipRect(f, {200, 0, 50, 50}, 0);
             // Complement keeps the new rectangle minus the current clip: x 250..300 turns blue
             // and x 200..250 stays white.
             clipRect(f, {200, 0, 100, 50}, 5);
             f.plus(FillRects, kColour, fillAll(kBlue));
         },
         {{25, 25, Qt::red}, {75, 75, Qt::white}, {125, 125, Qt::red}, {275, 25, Qt::blue}, {225, 25, Qt::white}}},
        {"reset and offset",
         [&](File& f) {
             clipRect(f, {0, 0, 10, 10}, 0);
             f.plus(ResetClip);
             clipRect(f, {0, 0, 50, 50}, 0);
             // The reset drops the 10-square entirely, and the offset moves the 0..50 square to
             // 100..150.
             f.plus(OffsetClip, 0, Bytes().f(100).f(100));
             fillRed(f);
         },
         {{125, 125, Qt::red}, {25, 25, Qt::white}}},
        {"path and region",
         [&](File& f) {
             f.object(0, PathObject, path({{0, 0}, {160, 0}, {0, 240}}, {0, 1, 0x81}));
             // SetClipPath takes path 0 from the flags with empty data; the triangle (0, 0), (160,
             // 0), (0, 240) holds (20, 20) but not (150, 200).
             f.plus(SetClipPath, 0, {});
             fillRed(f);
             // The region is the 100-square minus its top-left 50-square, so (225, 25) stays white
             // while (275, 75) turns blue.
             f.object(1, RegionObject, rectRegion({{200, 0, 100, 100}, {200, 0, 50, 50}}, 4));
             f.plus(SetClipRegion, 1, {});
             f.plus(FillRects, kColour, fillAll(kBlue));
         },
         {{20, 20, Qt::red}, {150, 200, Qt::white}, {275, 75, Qt::blue}, {225, 25, Qt::white}}},
        {"a clip set under a transform",
         [&](File& f) {
             f.plus(TranslateWorldTransform, 0, Bytes().f(100).f(100));
             clipRect(f, {0, 0, 50, 50}, 0);
             // The clip was set in device space under the translation, so resetting the world
             // transform afterwards leaves it at 100..150.
             f.plus(ResetWorldTransform);
             fillRed(f);
         },
         {{125, 125, Qt::red}, {25, 25, Qt::white}}},
    };
    runCases(cases);
}

// Strings and driver strings with their fonts and formats.
TEST(EmfPlus, DrawsStringsWithFontsAndFormats) {
    // The glyph of "H" in the font the player finds for Arial.
    QFont arial = FontValue{QStringLiteral("Arial"), 10}.toQFont();
    arial.setPixelSize(64);
    const QRawFont raw = QRawFont::fromFont(arial);
    // The raw font gives the glyph index for "H" that the glyph-number case writes; the assertion
    // stops the test before hGlyph[0] is read from an empty list.
    const QList<quint32> hGlyph = raw.glyphIndexesForString(QStringLiteral("H"));
    ASSERT_FALSE(hGlyph.isEmpty());
    const std::vector<Case> cases = {
        {"centred in its box",
         [](File& f) {
             f.object(0, FontObject, font(40, UnitPixel, 1, QStringLiteral("Arial")));
             f.object(1, FormatObject, stringFormat(0, 1, 1));
             Bytes b;
             // The data is the colour or brush, the format object id, the character count, the
             // layout rectangle and the UTF-16 text; centred in the whole frame, two 40-pixel H's
             // stay within x 100..220, so both outer strips must be free of ink.
             b.u32(kBlack).u32(1).u32(2).rect({0, 0, 320, 240}).utf16(QStringLiteral("HH"));
             f.plus(DrawString, kColour | 0, b);
         },
         {},
         [](const QImage& image) {
             EXPECT_GT(countInk(image, QRect(120, 100, 80, 40)), 300);
             EXPECT_EQ(countInk(image, QRect(0, 0, 100, 240)), 0);
             EXPECT_EQ(countInk(image, QRect(220, 0, 100, 240)), 0);
         }},
        {"right-aligned from a point, in points, with a brush object",
         [](File& f) {
             f.object(0, FontObject, font(30, UnitPoint, 0, QStringLiteral("Arial"))); // 40 pixels
             f.object(1, FormatObject, stringFormat(0, 2, 0));
             f.object(2, BrushObject, solidBrush(kBlue));
             Bytes b;
             // The first word is 2, a brush object id since the flags lack kColour; a zero-size
             // box at (300, 20) puts the right end of the right-aligned text at x = 300, so blue
             // ink sits left of it and none falls below y = 80.
             b.u32(2).u32(1).u32(3).rect({300, 20, 0, 0}).utf16(QStringLiteral("HHH"));
             f.plus(DrawString, 0, b);
         },
         {},
         [](const QImage& image) {
             EXPECT_GT(countNear(image, QRect(200, 20, 100, 45), Qt::blue, 80), 300);
             EXPECT_EQ(countInk(image, QRect(0, 0, 180, 240)), 0);
             EXPECT_EQ(countNear(image, QRect(0, 80, 320, 160), Qt::blue, 80), 0);
         }},
        {"wrapped in a narrow box",
         [](File& f) {
             f.object(0, FontObject, font(30, UnitPixel, 0, QStringLiteral("Arial")));
             Bytes b;
             // The format id 0xFFFFFFFF names no stored object; the 120-wide box cannot hold "HHH
             // HHH" on one line at 30 pixels, so it wraps at the space into two lines, one per
             // 35-pixel band, with nothing reaching x = 140.
             b.u32(kBlack).u32(0xFFFFFFFF).u32(7).rect({10, 10, 120, 200}).utf16(QStringLiteral("HHH HHH"));
             f.plus(DrawString, kColour, b);
         },
         {},
         [](const QImage& image) {
             EXPECT_GT(countInk(image, QRect(10, 10, 120, 35)), 150);
             EXPECT_GT(countInk(image, QRect(10, 45, 120, 35)), 150);
             EXPECT_EQ(countInk(image, QRect(140, 0, 180, 240)), 0);
         }},
        {"turned a quarter, drawn as outlines",
         [](File& f) {
             f.object(0, FontObject, font(40, UnitPixel, 0, QStringLiteral("Arial")));
             f.plus(TranslateWorldTransform, 0, Bytes().f(200).f(20));
             // The rotation applies before the translation, so the line advances down from (200,
             // 20) and the glyphs, which lie below the box top, turn to the left of x = 200.
             f.plus(RotateWorldTransform, 0, Bytes().f(90));
             Bytes b;
             b.u32(kBlack).u32(0xFFFFFFFF).u32(3).rect({0, 0, 0, 0}).utf16(QStringLiteral("HHH"));
             f.plus(DrawString, kColour, b);
         },
         {},
         [](const QImage& image) {
             // The line runs down the picture, left of x = 200.
             EXPECT_GT(countInk(image, QRect(150, 20, 50, 90)), 300);
             EXPECT_EQ(countInk(image, QRect(0, 0, 140, 240)), 0);
             EXPECT_EQ(countInk(image, QRect(205, 0, 115, 240)), 0);
         }},
        {"huge letters, drawn as outlines",
         [](File& f) {
             f.object(0, FontObject, font(2000, UnitPixel, 0, QStringLiteral("Arial")));
             Bytes b;
             // At 2000 pixels only part of one H can fit; placing the box at (-200, -600) brings
             // some of its strokes over the picture, and the check asks for just 1000 dark pixels.
             b.u32(kBlack).u32(0xFFFFFFFF).u32(1).rect({-200, -600, 0, 0}).utf16(QStringLiteral("H"));
             f.plus(DrawString, kColour, b);
         },
         {},
         [](const QImage& image) { EXPECT_GT(countInk(image, image.rect()), 1000); }},
        {"driver string of characters",
         [](File& f) {
             f.object(0, FontObject, font(40, UnitPixel, 0, QStringLiteral("Arial")));
             Bytes b;
             // After the colour come an option word, a zero word, the glyph count, the codes and
             // one baseline position per glyph; option 1 here, against 0 in the glyph-number case,
             // makes the codes characters, and ink is expected just above y = 150.
             b.u32(kBlack).u32(1).u32(0).u32(2).u16('H').u16('I').point({50, 150}).point({90, 150});
             f.plus(DrawDriverString, kColour, b);
         },
         {},
         [](const QImage& image) {
             EXPECT_GT(countInk(image, QRect(50, 110, 80, 42)), 200);
             EXPECT_EQ(countInk(image, QRect(0, 0, 320, 100)), 0);
         }},
        {"driver string of glyph numbers",
         [&](File& f) {
             f.object(0, FontObject, font(40, UnitPixel, 0, QStringLiteral("Arial")));
             Bytes b;
             // Option 0: the two codes are the raw font's glyph index for "H", placed at x = 50
             // and 90.
             b.u32(kBlack).u32(0).u32(0).u32(2);
             b.u16(static_cast<std::uint16_t>(hGlyph[0])).u16(static_cast<std::uint16_t>(hGlyph[0]));
             b.point({50, 150}).point({90, 150});
             f.plus(DrawDriverString, kColour, b);
         },
         {},
         [](const QImage& image) {
             // Two H's: two upright bars each, ink in both halves.
             EXPECT_GT(countInk(image, QRect(50, 115, 35, 35)), 150);
             EXPECT_GT(countInk(image, QRect(90, 115, 35, 35)), 150);
             EXPECT_EQ(countInk(image, QRect(0, 0, 320, 100)), 0);
         }},
    };
    runCases(cases);
}

// Images in every form a file gives them, drawn to rectangles and parallelograms.
TEST(EmfPlus, DrawsEmbeddedBitmapsAndMetafiles) {
    const QImage q = quadrants();
    // At 160 x 120 each source pixel is 40 x 30, so each quadrant covers 80 x 60 and the probes
    // sit at quadrant centres, with (200, 60) past the image.
    const std::vector<Probe> quadrantProbes = {
        {40, 30, Qt::red}, {120, 30, Qt::green}, {40, 90, Qt::blue}, {120, 90, Qt::white}, {200, 60, Qt::white}};
    struct ImageCase {
        const char* name;
        QByteArray image;
    };
    QImage mono(16, 16, QImage::Format_RGB32);
    mono.fill(Qt::white);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x)
            mono.setPixel(x, y, qRgb(0, 0, 0));
    const std::vector<ImageCase> images = {
        {"32-bit with alpha", bitmapImage(q, 0x0026200A)},
        {"24-bit", bitmapImage(q, 0x00021808)},
        {"8-bit palette", bitmapImage(q, 0x00030803)},
        {"PNG", pngImage(q)},
    };
    for (const ImageCase& c : images) {
        SCOPED_TRACE(c.name);
        File f(Kind::PlusOnly);
        f.object(0, ImageObject, c.image);
        // The data gives no attributes object (0xFFFFFFFF), pixel units, the 4 x 4 source
        // rectangle and the 160 x 120 destination.
        f.plus(DrawImage, 0, Bytes().u32(0xFFFFFFFF).u32(UnitPixel).rect({0, 0, 4, 4}).rect({0, 0, 160, 120}));
        expectProbes(render(f.bytes()), quadrantProbes);
    }
    {
        SCOPED_TRACE("1-bit palette");
        File f(Kind::PlusOnly);
        // The top-left 8 x 8 block is black; at 10 times it covers 0..80, so (40, 40) is black and
        // the other probes white.
        f.object(0, ImageObject, bitmapImage(mono, 0x00030101));
        f.plus(DrawImage, 0, Bytes().u32(0xFFFFFFFF).u32(UnitPixel).rect({0, 0, 16, 16}).rect({0, 0, 160, 160}));
        expectProbes(render(f.bytes()), {{40, 40, Qt::black}, {120, 40, Qt::white}, {120, 120, Qt::white}});
    }
    {
        SCOPED_TRACE("mirrored onto three points, in pieces");
        File f(Kind::PlusOnly);
        // The object is written in pieces, as the trace says, so the player must join them before
        // the bitmap can be read.
        f.object(0, ImageObject, bitmapImage(q, 0x0026200A), 40);
        // The points are the destination's upper-left, upper-right and lower-left corners;
        // upper-left at x = 160 and upper-right at 0 mirror the image, so red now shows at (120,
        // 30).
        f.plus(DrawImagePoints, 0,
               Bytes()
                   .u32(0xFFFFFFFF)
                   .u32(UnitPixel)
                   .rect({0, 0, 4, 4})
                   .u32(3)
                   .point({160, 0})
                   .point({0, 0})
                   .point({160, 120}));
        expectProbes(render(f.bytes()),
                     {{120, 30, Qt::red}, {40, 30, Qt::green}, {120, 90, Qt::blue}, {40, 90, Qt::white}});
    }
    {
        SCOPED_TRACE("a part of the picture, the rest clamped to a colour");
        File f(Kind::PlusOnly);
        f.object(0, ImageObject, bitmapImage(q, 0x0026200A));
        // Attributes object 1 is selected by the first data word below; the source rectangle x
        // 2..6 runs two pixels past the 4-wide image, and that part comes out kYellow: green from
        // x 0 to 80, yellow from 80 to 160.
        f.object(1, AttributesObject, imageAttributes(4, kYellow));
        f.plus(DrawImage, 0, Bytes().u32(1).u32(UnitPixel).rect({2, 0, 4, 2}).rect({0, 0, 160, 80}));
        expectProbes(render(f.bytes()), {{40, 40, Qt::green}, {120, 40, Qt::yellow}, {200, 40, Qt::white}});
    }
    {
        SCOPED_TRACE("a metafile");
        File f(Kind::PlusOnly);
        f.object(0, ImageObject, metafileImage(plainRedPicture()));
        // The plain picture's 320 x 240 frame is shrunk into 100 x 50 at (100, 100); probes just
        // past its left, right and bottom edges stay white.
        f.plus(DrawImage, 0, Bytes().u32(0xFFFFFFFF).u32(UnitPixel).rect({0, 0, 320, 240}).rect({100, 100, 100, 50}));
        expectProbes(render(f.bytes()),
                     {{150, 125, Qt::red}, {95, 125, Qt::white}, {150, 155, Qt::white}, {205, 125, Qt::white}});
    }
}

// A file of both kinds of records draws the same picture from either; the plain records that the
// EMF+ records stand in for are not drawn over them.
TEST(EmfPlus, DualFilesDrawTheSamePictureFromBothStreams) {
    File f(Kind::Dual);
    PlainShapes plain(f);
    // Each EMF+ drawing is followed by the plain records a player without EMF+ draws instead, in
    // 28.4 fixed point under a 1/16 world transform, as GDI+ writes them.
    f.plus(SetAntiAliasMode, 0x09).plus(FillRects, kColour, rects(kRed, {QRectF(10, 10, 100, 80)}));
    // Red in the plain colour order is 0x0000FF, matching kRed in the EMF+ record above.
    plain.fillRect({10, 10, 100, 80}, 0x0000FF);
    f.object(0, BrushObject, solidBrush(kBlue));
    f.plus(FillEllipse, 0, Bytes().u32(0).rect({150, 20, 100, 100}));
    std::vector<QPointF> ellipse;
    for (int i = 0; i < 64; ++i)
        ellipse.emplace_back(200 + 50 * std::cos(i * 2 * M_PI / 64), 70 + 50 * std::sin(i * 2 * M_PI / 64));
    plain.fillPolygon(ellipse, 0xFF0000);
    f.object(1, PenObject, pen(6, solidBrush(kGreen)));
    f.plus(DrawLines, 1, points({{20, 200}, {300, 200}}));
    plain.strokePolyline({{20, 200}, {300, 200}}, 0x00FF00, 6);
    f.object(2, FontObject, font(30, UnitPixel, 0, QStringLiteral("Arial")));
    f.plus(DrawString, kColour | 2,
           Bytes().u32(kBlack).u32(0xFFFFFFFF).u32(5).rect({20, 120, 0, 0}).utf16(QStringLiteral("Chart")));
    // The plain text is placed by its baseline, 27 pixels below the EMF+ layout top of 120.
    plain.text({20, 147}, QStringLiteral("Chart"), 0, 30);
    const QByteArray emf = f.bytes();
    // checkEmf must report nothing about the file before the scan and the renders are trusted to
    // mean anything.
    ASSERT_TRUE(picture::checkEmf(bytesOf(emf)).isEmpty());
    const picture::EmfPlusScan scan = picture::scanEmfPlus(bytesOf(emf));
    EXPECT_TRUE(scan.present);
    EXPECT_TRUE(scan.dual);
    EXPECT_TRUE(scan.playPlus());

    const QImage plus = render(emf);
    const QImage gdi = render(emf, picture::EmfStream::PlainOnly);
    const std::vector<Probe> probes = {{60, 50, Qt::red},    {200, 70, Qt::blue},   {160, 200, Qt::green},
                                       {130, 50, Qt::white}, {200, 150, Qt::white}, {5, 5, Qt::white}};
    {
        SCOPED_TRACE("EMF+ records");
        expectProbes(plus, probes);
        EXPECT_GT(countInk(plus, QRect(20, 120, 80, 30)), 100);
    }
    {
        SCOPED_TRACE("plain records");
        expectProbes(gdi, probes);
        EXPECT_GT(countInk(gdi, QRect(20, 120, 80, 30)), 100);
    }
    int differing = 0;
    for (int y = 0; y < 240; ++y)
        for (int x = 0; x < 320; ++x)
            differing += !near(plus.pixel(x, y), gdi.pixel(x, y), 60);
    // Fewer than one pixel in 50, 1536 of 76800, may differ beyond tolerance 60, leaving room for
    // the polygon ellipse's edge and text rendered two ways.
    EXPECT_LT(differing, 320 * 240 / 50) << "the two streams differ in " << differing << " pixels";

    // When the plain stand-ins differ, only the EMF+ drawing shows.
    File g(Kind::Dual);
    g.plus(FillRects, kColour, rects(kRed, {QRectF(10, 10, 100, 80)}));
    PlainShapes(g).fillRect({10, 10, 100, 80}, 0x00FF00);
    EXPECT_TRUE(near(render(g.bytes()).pixel(60, 50), Qt::red));
    EXPECT_TRUE(near(render(g.bytes(), picture::EmfStream::PlainOnly).pixel(60, 50), Qt::green));
}

// EMF+-only files draw; plain records are drawn where EmfPlusGetDC hands over to them; a dual
// file whose EMF+ part cannot be followed is drawn from its plain records.
TEST(EmfPlus, ChoosesWhichRecordsDraw) {
    {
        SCOPED_TRACE("EMF+ only, with plain records after EmfPlusGetDC");
        File f(Kind::PlusOnly);
        f.plus(FillRects, kColour, rects(kRed, {QRectF(0, 0, 100, 100)}));
        // GetDC lets the plain record right after it draw in an EMF+-only file; the plain record
        // after the later FillRects has no GetDC before it, so (50, 170) stays white in the
        // automatic render.
        f.plus(GetDC);
        PlainShapes(f).fillRect({100, 0, 100, 100}, 0xFF0000); // blue, handed over
        f.plus(FillRects, kColour, rects(kGreen, {QRectF(200, 0, 100, 100)}));
        PlainShapes(f).fillRect({0, 120, 100, 100}, 0xFF0000); // blue, not handed over
        const QByteArray emf = f.bytes();
        expectProbes(render(emf), {{50, 50, Qt::red}, {150, 50, Qt::blue}, {250, 50, Qt::green}, {50, 170, Qt::white}});
        // A player of plain records alone draws only those.
        expectProbes(render(emf, picture::EmfStream::PlainOnly),
                     {{50, 50, Qt::white}, {150, 50, Qt::blue}, {250, 50, Qt::white}, {50, 170, Qt::blue}});
    }
    {
        SCOPED_TRACE("dual, an EMF+ record running past its comment");
        File f(Kind::Dual);
        f.plus(FillRects, kColour, rects(kRed, {QRectF(0, 0, 100, 100)}));
        PlainShapes(f).fillRect({0, 0, 100, 100}, 0x00FF00);
        QByteArray emf = f.bytes();
        // The FillRects record's size (in the second comment) made larger than its comment.
        const qsizetype at = emf.indexOf(QByteArray::fromHex("0a400080"));
        ASSERT_GT(at, 0);
        // Raising this byte makes the record's stated size exceed its comment; the automatic
        // render must then use the plain records, showing green where EMF+ would have drawn red.
        emf[at + 5] = 0x10;
        expectProbes(render(emf), {{50, 50, Qt::green}});
    }
    {
        SCOPED_TRACE("dual, EMF+ records that draw nothing");
        File f(Kind::Dual);
        f.plus(SetAntiAliasMode, 1);
        PlainShapes(f).fillRect({0, 0, 100, 100}, 0x00FF00);
        // The EMF+ part only sets state and draws nothing, so the plain green fill is what shows.
        expectProbes(render(f.bytes()), {{50, 50, Qt::green}});
    }
}

// Records and objects that break the rules or the limits draw nothing and cost little.
TEST(EmfPlus, KeepsToItsLimits) {
    {
        SCOPED_TRACE("objects outside the table, missing or of the wrong kind");
        File f(Kind::PlusOnly);
        // Object flags put the kind in bits 8 and up and the id in the low byte; id 99 is outside
        // the table, so this brush is not stored.
        f.plus(Object, static_cast<std::uint16_t>((BrushObject << 8) | 99), solidBrush(kRed));
        f.object(3, PenObject, pen(5, solidBrush(kRed)));
        // 99 was never stored, 3 holds a pen rather than a brush, 12 was never defined, and
        // DrawPath names pen 3 as its path; each must draw nothing, leaving (50, 50) white.
        f.plus(FillRects, 0, rects(99, {QRectF(0, 0, 100, 100)}));
        f.plus(FillRects, 0, rects(3, {QRectF(0, 0, 100, 100)}));
        f.plus(FillRects, 0, rects(12, {QRectF(0, 0, 100, 100)}));
        f.plus(DrawPath, 3, Bytes().u32(3));
        expectProbes(render(f.bytes()), {{50, 50, Qt::white}});
    }
    {
        SCOPED_TRACE("a bitmap claiming more pixels than the limits, and a continued object claiming 2 GB");
        File f(Kind::PlusOnly);
        // The first bitmap claims 100000 x 100000 pixels; the second is a continued object
        // (0x8000) announcing a total near 2 GB with only a few bytes behind it. Both DrawImage
        // records must draw nothing, and the green fill after them shows playback carries on.
        f.plus(Object, (ImageObject << 8) | 0,
               Bytes().u32(0xDBC01002).u32(1).i32(100000).i32(100000).i32(400000).u32(0x0026200A).u32(0).u32(0));
        f.plus(Object, 0x8000 | (ImageObject << 8) | 1, Bytes().u32(0x7FFFFFF0).u32(0xDBC01002).u32(1));
        f.plus(DrawImage, 0, Bytes().u32(0xFFFFFFFF).u32(UnitPixel).rect({0, 0, 4, 4}).rect({0, 0, 160, 120}));
        f.plus(DrawImage, 1, Bytes().u32(0xFFFFFFFF).u32(UnitPixel).rect({0, 0, 4, 4}).rect({0, 0, 160, 120}));
        f.plus(FillRects, kColour, rects(kGreen, {QRectF(200, 0, 100, 100)}));
        expectProbes(render(f.bytes()), {{50, 50, Qt::white}, {250, 50, Qt::green}});
    }
    {
        SCOPED_TRACE("metafiles inside metafiles, deeper than allowed");
        QByteArray inner = plainRedPicture();
        // Each pass wraps the previous file as the only image of a new EMF+ file, so after eight
        // passes the red picture sits eight levels down.
        for (int depth = 0; depth < 8; ++depth) {
            File f(Kind::PlusOnly);
            f.object(0, ImageObject, metafileImage(inner));
            f.plus(DrawImage, 0, Bytes().u32(0xFFFFFFFF).u32(UnitPixel).rect({0, 0, 320, 240}).rect({0, 0, 320, 240}));
            inner = f.bytes();
        }
        bool finished = false;
        const QImage image = render(inner, picture::EmfStream::Automatic, {}, &finished);
        EXPECT_TRUE(near(image.pixel(160, 120), Qt::white)); // the red one lies too deep to be drawn
    }
    {
        SCOPED_TRACE("the record limit counts EMF+ records");
        File f(Kind::PlusOnly);
        // 50 strips, each 6 wide and one record, cover x 0..300; with maxRecords 20 playback stops
        // early, so the strip at x = 3 is red, the one at 297 white, and playEmf reports it did
        // not finish.
        for (int i = 0; i < 50; ++i)
            f.plus(FillRects, kColour, rects(kRed, {QRectF(i * 6, 0, 6, 100)}));
        picture::EmfLimits few;
        few.maxRecords = 20;
        bool finished = true;
        const QImage image = render(f.bytes(), picture::EmfStream::Automatic, few, &finished);
        EXPECT_FALSE(finished);
        EXPECT_TRUE(near(image.pixel(3, 50), Qt::red));
        EXPECT_TRUE(near(image.pixel(297, 50), Qt::white));
    }
}

// The combined fixtures: a chart as spreadsheets paste it, in both kinds of file, and many EMF+
// features in one picture.
TEST(EmfPlus, DrawsTheChartAndSamplerFixtures) {
    const std::vector<Probe> chartProbes = {{80, 170, QColor(64, 64, 224)},
                                            {140, 140, QColor(240, 144, 64)},
                                            {200, 155, QColor(64, 208, 64)},
                                            {260, 125, QColor(224, 64, 64)},
                                            {40, 100, Qt::black},
                                            {170, 200, Qt::black},
                                            {256, 18, QColor(0, 0, 192)},
                                            {300, 100, Qt::white},
                                            {80, 100, Qt::white}};
    const QByteArray dual = chart(Kind::Dual);
    const QByteArray plusOnly = chart(Kind::PlusOnly);
    // Structured bindings give each run a name, a file and a stream: the dual chart played both
    // ways and the EMF+-only chart played automatically, all checked against the same probes.
    for (const auto& [name, emf, stream] : {std::tuple{"dual, EMF+ records", dual, picture::EmfStream::Automatic},
                                            std::tuple{"dual, plain records", dual, picture::EmfStream::PlainOnly},
                                            std::tuple{"EMF+ only", plusOnly, picture::EmfStream::Automatic}}) {
        SCOPED_TRACE(name);
        ASSERT_TRUE(picture::checkEmf(bytesOf(emf)).isEmpty());
        const QImage image = render(emf, stream);
        expectProbes(image, chartProbes);
        EXPECT_GT(countInk(image, QRect(100, 6, 120, 30)), 60) << "title";
        EXPECT_GT(countInk(image, QRect(264, 8, 40, 20)), 15) << "legend";
    }
    // A player without EMF+ has nothing to draw in the EMF+-only chart.
    const QImage blank = render(plusOnly, picture::EmfStream::PlainOnly);
    // Tolerance 0 demands that each of the 76800 pixels be exactly white.
    EXPECT_EQ(countNear(blank, blank.rect(), Qt::white, 0), 320 * 240);

    const QImage image = render(sampler());
    // The sampler's hatch square mixes black lines with a light yellow background; both counts are
    // taken over the same 100 x 100 area.
    EXPECT_GT(countNear(image, QRect(10, 10, 100, 100), Qt::black), 1000) << "hatch";
    EXPECT_GT(countNear(image, QRect(10, 10, 100, 100), QColor(255, 255, 128)), 5000) << "hatch";
    expectProbes(image, {{180, 60, Qt::red},
                         {252, 50, Qt::red},
                         {257, 50, Qt::blue},
                         {225, 170, Qt::red},
                         {275, 170, Qt::green},
                         {225, 210, Qt::blue},
                         {275, 210, Qt::white},
                         {160, 190, Qt::white}});
    // A one-pixel row along the dashed line: between a third and nine tenths of its 270 pixels
    // blue means dashes with gaps, neither a solid line nor nothing.
    const int dashes = countNear(image, QRect(10, 140, 270, 1), Qt::blue, 80);
    EXPECT_GT(dashes, 270 / 3);
    EXPECT_LT(dashes, 270 * 9 / 10);
    EXPECT_GT(countNear(image, QRect(10, 160, 140, 60), QColor(0, 128, 0), 60), 200) << "text";
}
