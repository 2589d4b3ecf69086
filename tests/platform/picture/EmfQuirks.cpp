// SPDX-License-Identifier: GPL-2.0-or-later
#include "tests/platform/picture/EmfQuirks.h"

#include "tests/platform/picture/EmfPlusWriter.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImage>

#include <cmath>
#include <cstring>
#include <functional>
#include <initializer_list>

namespace emfquirks {
namespace {

using emfplus::Bytes;
using emfplus::Ending;
using emfplus::File;
using emfplus::HeaderFields;
using emfplus::Kind;

// Plain record types.
enum : std::uint32_t {
    // Each value is an EMF record type number, passed as the first argument of File::plain; the
    // values are set one by one, so the order of the list does not matter.
    SetWindowExtEx = 9,
    SetWindowOrgEx = 10,
    SetViewportExtEx = 11,
    SetViewportOrgEx = 12,
    SetBrushOrgEx = 13,
    SetMapMode = 17,
    SetBkMode = 18,
    SetStretchBltMode = 21,
    SetTextAlign = 22,
    SetTextColor = 24,
    SetBkColor = 25,
    MoveToEx = 27,
    SetMetaRgn = 28,
    ExcludeClipRect = 29,
    IntersectClipRect = 30,
    ScaleViewportExtEx = 31,
    SaveDC = 33,
    RestoreDC = 34,
    SetWorldTransform = 35,
    ModifyWorldTransform = 36,
    SelectObject = 37,
    CreateBrushIndirect = 39,
    DeleteObject = 40,
    Rectangle = 43,
    SetMiterLimit = 58,
    BeginPath = 59,
    EndPath = 60,
    CloseFigure = 61,
    FillPath = 62,
    SelectClipPath = 67,
    AbortPath = 68,
    Comment = 70,
    ExtSelectClipRgn = 75,
    StretchDIBits = 81,
    ExtCreateFontIndirectW = 82,
    ExtTextOutW = 84,
    Polygon16 = 86,
    PolyBezierTo16 = 88,
    CreateMonoBrush = 93,
    PolylineTo16 = 89,
    ExtCreatePen = 95,
    SetIcmMode = 98,
    AlphaBlend = 114,
    SetLayout = 115,
};

// Plain colours use the COLORREF layout 0x00BBGGRR, so red is the low byte and blue the third
// byte.
constexpr std::uint32_t kRed = 0x0000FF;
constexpr std::uint32_t kGreen = 0x00FF00;
constexpr std::uint32_t kBlue = 0xFF0000;
constexpr std::uint32_t kBlack = 0x000000;
// Stock objects are selected by a handle with the top bit set plus the stock index; other entries
// below select 0x80000002, 0x80000004, 0x80000012 and 0x80000013 the same way.
constexpr std::uint32_t kNullPen = 0x80000008;
// Region combine modes as ExtSelectClipRgn and SelectClipPath take them; the select-clip-path
// table below uses the same numbers 1 to 5.
constexpr std::uint32_t kRgnAnd = 1;
constexpr std::uint32_t kRgnCopy = 5;

// QColor forms of the colours, used in probes; white is what the probes expect where nothing was
// drawn.
const QColor red(Qt::red);
const QColor green(Qt::green);
const QColor blue(Qt::blue);
const QColor black(Qt::black);
const QColor white(Qt::white);

// The middles of the four quarters of the picture.
const QPoint topLeft(80, 60);
// The quarters of the 320 x 240 device are 160 x 120, so their middles sit at x 80 or 240 and y 60
// or 180.
const QPoint topRight(240, 60);
const QPoint bottomLeft(80, 180);
const QPoint bottomRight(240, 180);

// Reinterprets a signed value as its two's-complement word, so u(-1) is 0xFFFFFFFF; this is how
// negative coordinates and RestoreDC(-1) reach the 32-bit record fields.
std::uint32_t u(int v) {
    return static_cast<std::uint32_t>(v);
}
// Copies the IEEE bit pattern of a float into a 32-bit word, because transform and blend records
// store floats in fields written as integers; bits(1) converts the int 1 to 1.0f first.
std::uint32_t bits(float f) {
    std::uint32_t b;
    std::memcpy(&b, &f, 4);
    return b;
}

// Region data in device units: a header, then the rectangles (right and bottom exclusive).
QByteArray region(std::initializer_list<QRect> rects) {
    Bytes b;
    // The header word 32 is written as the header's size in bytes; then come a 1, the rectangle
    // count and the rectangle bytes at 16 per rectangle, e.g. two rectangles give 2 and 32.
    b.u32(32).u32(1).u32(static_cast<std::uint32_t>(rects.size())).u32(static_cast<std::uint32_t>(16 * rects.size()));
    // A default QRect is null, so the first |= takes the first rectangle as the bound; with no
    // rectangles the bound stays null and is written as 0, 0, 0, 0.
    QRect bound;
    for (const QRect& r : rects)
        bound |= r;
    // QRect's right() and bottom() are inclusive, so 1 is added to get the exclusive edges the
    // region format uses; QRect(0, 0, 160, 240) is written as 0, 0, 160, 240.
    b.i32(bound.left()).i32(bound.top()).i32(bound.right() + 1).i32(bound.bottom() + 1);
    for (const QRect& r : rects)
        b.i32(r.left()).i32(r.top()).i32(r.right() + 1).i32(r.bottom() + 1);
    return b;
}
void selectRegion(File& f, std::uint32_t mode, std::initializer_list<QRect> rects) {
    const QByteArray data = region(rects);
    // The record's two fields are the region data's byte count and the combine mode, and the
    // region bytes follow them; a size of 0 with no data is written directly elsewhere to test a
    // missing region.
    f.plain(ExtSelectClipRgn, {static_cast<std::uint32_t>(data.size()), mode}, data);
}

void brush(File& f, std::uint32_t index, std::uint32_t colour) {
    // Creates a solid brush (style 0) in the given object slot, selects it, then selects the null
    // pen so Rectangle fills without an outline; reusing a slot index replaces the object held
    // there.
    f.plain(CreateBrushIndirect, {index, 0, colour, 0}).plain(SelectObject, {index}).plain(SelectObject, {kNullPen});
}
void rectangle(File& f, int l, int t, int r, int b) {
    f.plain(Rectangle, {u(l), u(t), u(r), u(b)});
}
// The whole 320 x 240 device in one colour.
void fillAll(File& f, std::uint32_t colour, std::uint32_t index = 1) {
    // Index 1 is the default slot, so callers that need a second brush at the same time pass
    // another index, as redWithBlueCorner does with 2.
    brush(f, index, colour);
    rectangle(f, 0, 0, 320, 240);
}
void intersect(File& f, int l, int t, int r, int b) {
    f.plain(IntersectClipRect, {u(l), u(t), u(r), u(b)});
}
void world(File& f, float m11, float m22, float dx = 0, float dy = 0) {
    // The matrix is written as m11, m12, m21, m22, dx, dy with both shear terms zero, so only
    // scales and shifts can be set here.
    f.plain(SetWorldTransform, {bits(m11), 0, 0, bits(m22), bits(dx), bits(dy)});
}

std::vector<Probe> quarters(QColor tl, QColor tr, QColor bl, QColor br) {
    // Probes come in the order top-left, top-right, bottom-left, bottom-right, and callers pass
    // colours in that order.
    return {{topLeft, tl}, {topRight, tr}, {bottomLeft, bl}, {bottomRight, br}};
}

// A device-independent bitmap: its header (with masks when given) and its pixel rows.
struct Dib {
    // The bitmap header bytes, with any colour masks appended; written before the pixels in every
    // record that uses a Dib.
    QByteArray info;
    // The pixel rows, or a whole PNG or JPEG file when the compression says so.
    QByteArray pixels;
};
Dib dib(int width, int height, int bitCount, std::uint32_t compression, const QByteArray& pixels,
        std::initializer_list<std::uint32_t> masks = {}) {
    Bytes h;
    // A 40-byte header: width, height (negative for top-down rows), one plane, bit count and
    // compression, passed through as given.
    h.u32(40).i32(width).i32(height).u16(1).u16(static_cast<std::uint16_t>(bitCount)).u32(compression);
    // The image size field is the pixel byte count, so for PNG and JPEG data it is the encoded
    // file's length; the two colour-count fields are zero.
    h.u32(static_cast<std::uint32_t>(pixels.size())).u32(3780).u32(3780).u32(0).u32(0);
    // Masks go straight after the 40-byte header, as the bitfields compression (3) expects; with
    // no masks nothing is added.
    for (std::uint32_t m : masks)
        h.u32(m);
    return {h, pixels};
}
QByteArray encoded(const QImage& image, const char* format) {
    QByteArray out;
    QBuffer buffer(&out);
    buffer.open(QIODevice::WriteOnly);
    // Encodes into an in-memory buffer at quality 95, which only the JPEG case uses.
    image.save(&buffer, format, 95);
    return out;
}

// EMR_STRETCHDIBITS: the source rectangle of the bitmap stretched onto the destination.
void stretchDib(File& f, QRect dest, QRect source, const Dib& d, std::uint32_t rop = 0x00CC0020) {
    // 80 is 8 bytes of record type and size plus the 18 words given below, so the bitmap header
    // follows the fixed fields directly and the pixels follow the header.
    const auto bmiAt = 80u;
    const auto bitsAt = bmiAt + static_cast<std::uint32_t>(d.info.size());
    // The bounds are 0, 0 to the destination's inclusive right and bottom; destination width and
    // height go last and keep their sign, so a negative width reaches the record unchanged.
    f.plain(StretchDIBits,
            {0, 0, u(dest.right()), u(dest.bottom()), u(dest.x()), u(dest.y()), u(source.x()), u(source.y()),
             u(source.width()), u(source.height()), bmiAt, static_cast<std::uint32_t>(d.info.size()), bitsAt,
             static_cast<std::uint32_t>(d.pixels.size()), 0, rop, u(dest.width()), u(dest.height())},
            d.info + d.pixels);
}

// EMR_ALPHABLEND of a whole bitmap onto the destination.
void alphaBlend(File& f, QRect dest, const Dib& d, std::uint32_t blend, int sourceWidth, int sourceHeight) {
    // 108 is 8 bytes of record type and size plus the 25 words below, the same layout rule as
    // stretchDib's 80.
    const auto bmiAt = 108u;
    const auto bitsAt = bmiAt + static_cast<std::uint32_t>(d.info.size());
    // The words are bounds, destination position and size, the blend function, source x and y, an
    // identity transform (1, 0, 0, 1, 0, 0 as floats), a background colour and usage of zero, the
    // bitmap offsets and sizes, and the source size.
    f.plain(AlphaBlend,
            {0,
             0,
             u(dest.right()),
             u(dest.bottom()),
             u(dest.x()),
             u(dest.y()),
             u(dest.width()),
             u(dest.height()),
             blend,
             0,
             0,
             bits(1),
             0,
             0,
             bits(1),
             0,
             0,
             0,
             0,
             bmiAt,
             static_cast<std::uint32_t>(d.info.size()),
             bitsAt,
             static_cast<std::uint32_t>(d.pixels.size()),
             u(sourceWidth),
             u(sourceHeight)},
            d.info + d.pixels);
}

QByteArray faceName(const QString& name) {
    Bytes face;
    face.utf16(name);
    QByteArray out = face.data();
    // Pads the UTF-16 name with zeros to the 64-byte face-name field, i.e. 32 units; the name must
    // fit in those 64 bytes.
    out.append(QByteArray(64 - out.size(), '\0'));
    return out;
}
// A font: height in logical units (negative: the em height), escapement in tenths of a degree.
void font(File& f, std::uint32_t index, int height, int escapement = 0) {
    // The object slot comes first, then height, width 0, escapement and orientation both set to
    // the escapement, weight 400 and two zero words for the byte-sized font fields, then the
    // 64-byte face name.
    f.plain(ExtCreateFontIndirectW, {index, u(height), 0, u(escapement), u(escapement), 400, 0, 0},
            faceName(QStringLiteral("Arial")));
    // Selecting straight after creating makes the font current for the following text records.
    f.plain(SelectObject, {index});
}
// EMR_EXTTEXTOUTW at `reference` with the given options and spacing values (none: no spacing).
void textOut(File& f, QPoint reference, const QString& text, std::uint32_t options, const std::vector<int>& spacing) {
    Bytes chars;
    // The characters are padded to a 4-byte boundary, so the spacing values that follow them start
    // on a whole word.
    chars.utf16(text).pad4();
    // The count is in UTF-16 units, which equals the characters for the plain ASCII strings used
    // here.
    const auto n = static_cast<std::uint32_t>(text.size());
    // 76 is 8 bytes of record type and size plus the 17 words given below, so the string follows
    // the fixed fields directly.
    const std::uint32_t stringAt = 76;
    // An offset of 0 marks that there is no spacing array; otherwise it points just past the
    // padded string, e.g. "HHHH" is 8 bytes, giving 84.
    const std::uint32_t spacingAt = spacing.empty() ? 0 : stringAt + static_cast<std::uint32_t>(chars.data().size());
    Bytes tail = chars;
    for (int v : spacing)
        tail.i32(v);
    // The fields are empty bounds, graphics mode 1 and two zero scales, then the text part:
    // reference point, count, string offset, options, an empty rectangle (0, 0, -1, -1) and the
    // spacing offset.
    f.plain(
        ExtTextOutW,
        {0, 0, 0, 0, 1, 0, 0, u(reference.x()), u(reference.y()), n, stringAt, options, 0, 0, u(-1), u(-1), spacingAt},
        tail);
}
void blackText(File& f) {
    // Background mode 1 keeps text from painting a box behind the glyphs, so only the glyphs' own
    // ink lands on the white device.
    f.plain(SetTextColor, {kBlack}).plain(SetBkMode, {1});
}

// Writes 16-bit points in 28.4 fixed point, each coordinate multiplied by 16, e.g. 320 becomes
// 5120; they are meant to be drawn under the 1/16 world transform that scales them back to pixels.
QByteArray fixed(const std::vector<QPoint>& pts) {
    Bytes b;
    for (const QPoint& p : pts)
        b.u16(static_cast<std::uint16_t>(p.x() * 16)).u16(static_cast<std::uint16_t>(p.y() * 16));
    return b;
}

// A blank Windows metafile: its header and end record.
QByteArray emptyWmf() {
    // The header is 18 bytes, nine 16-bit words, and the end record six bytes, three words;
    // together they make the 12 words given as the file size, and the end record is the 3-word
    // largest record.
    Bytes b;
    b.u16(1).u16(9).u16(0x300).u32(12).u16(0).u32(3).u16(0); // header, 12 words in all
    b.u32(3).u16(0);                                         // end record
    return b;
}

// The header's fields patched after the file is made.
QByteArray patched(QByteArray emf, std::initializer_list<std::pair<int, std::uint32_t>> fields) {
    // Each value is stored little-endian over four bytes from its byte offset; the array is taken
    // by value, so the caller's bytes stay as they were, and the offsets must lie inside the file.
    for (const auto& [at, v] : fields)
        for (int i = 0; i < 4; ++i)
            emf[at + i] = static_cast<char>((v >> (8 * i)) & 0xFF);
    return emf;
}

struct Maker {
    // The case's name, also used as the .emf file name by writeQuirks.
    const char* name;
    const char* what;
    // Builds the file bytes only when called, so each case's lambdas must capture by value what
    // they need.
    std::function<QByteArray()> emf;
    // Points and the colours expected there once the file is drawn.
    std::vector<Probe> probes;
    // Region checks for cases whose expected result is an amount of a colour rather than a single
    // pixel; empty for most cases.
    std::vector<Ink> ink = {};
};

QByteArray plain(const std::function<void(File&)>& records, const HeaderFields& header = {},
                 Ending ending = Ending::Both) {
    // Every plain case goes through here, so they all share the same kind and the same 96 given to
    // File, and differ only in the header fields and the ending.
    File f(Kind::Plain, 96, header);
    // The callback appends all records, in order, before the bytes are asked for.
    records(f);
    return f.bytes(ending);
}

// The header of a picture whose frame is `frame` while its bounds cover the 320 x 240 device.
HeaderFields withFrame(std::array<int, 4> frame) {
    HeaderFields h;
    // Only the frame differs from the default header fields.
    h.frame = frame;
    return h;
}

// Red everywhere and blue in the top-left quarter.
void redWithBlueCorner(File& f) {
    fillAll(f, kRed);
    // Slot 2 keeps the red brush in slot 1 alive while the blue one is drawn.
    brush(f, 2, kBlue);
    rectangle(f, 0, 0, 160, 120);
}
// Beside the two quarter middles, three points near the corners check that the red fill reached
// the picture's edges.
const std::vector<Probe> redWithBlueCornerProbes = {
    {topLeft, blue}, {bottomRight, red}, {QPoint(310, 230), red}, {QPoint(310, 10), red}, {QPoint(10, 230), red}};

std::vector<Maker> makers() {
    // Shared probe sets: red everywhere, or red on the left half only.
    const auto whole = quarters(red, red, red, red);
    const auto leftHalf = quarters(red, white, red, white);
    std::vector<Maker> m = {
        // ---- Record structure ----
        {"odd-size-comment-padded", "a comment whose size leaves out the padding that follows it",
         [] {
             return plain([](File& f) {
                 // Record size 17 is 8 bytes of type and size, 4 of data size and the 5 bytes of
                 // "notes"; pad4 then adds 3 bytes so the next record starts at 20.
                 f.raw(Bytes().u32(Comment).u32(17).u32(5).raw("notes").pad4());
                 fillAll(f, kRed);
             });
         },
         whole},
        {"odd-size-comment-unpadded", "a comment of 17 bytes with the next record right after it",
         [] {
             return plain([](File& f) {
                 // Without padding the next record starts at byte 17, off the 4-byte grid.
                 f.raw(Bytes().u32(Comment).u32(17).u32(5).raw("notes"));
                 fillAll(f, kRed);
             });
         },
         whole},
        {"comment-data-size-disagrees", "comments whose data size is larger or smaller than the record",
         [] {
             return plain([](File& f) {
                 // A 20-byte record claiming 4000 data bytes, then a 24-byte record claiming 2;
                 // neither claim matches the bytes actually present.
                 f.raw(Bytes().u32(Comment).u32(20).u32(4000).u32(0x12345678).u32(0));
                 f.raw(Bytes().u32(Comment).u32(24).u32(2).u32(0).u32(0).u32(0));
                 fillAll(f, kRed);
             });
         },
         whole},
        {"header-counts-wrong", "a header whose byte and record counts disagree with the file",
         [] {
             // The two header words at byte offsets 48 and 52 are overwritten with 88 and 1 after
             // the file is built, so the records stay intact.
             return patched(plain([](File& f) { fillAll(f, kRed); }), {{48, 88}, {52, 1}});
         },
         whole},
        {"no-end-record", "the records stop without an end record",
         [] { return plain([](File& f) { fillAll(f, kRed); }, {}, Ending::None); }, whole},
        {"trailing-bytes", "bytes after the end record",
         [] { return plain([](File& f) { fillAll(f, kRed); }) + QByteArray(37, '\xCD'); }, whole},

        // ---- Clipping ----
        {"clip-copy-without-region", "a region-copy clip with no region data goes back to no clip",
         [] {
             return plain([](File& f) {
                 intersect(f, 0, 0, 10, 10);
                 // A zero data size with no region bytes; the probes expect the earlier 10 x 10
                 // clip to be dropped and the whole device filled.
                 f.plain(ExtSelectClipRgn, {0, kRgnCopy});
                 fillAll(f, kRed);
             });
         },
         whole},
        {"clip-and-without-region", "an intersecting region clip with no region data changes nothing",
         [] {
             return plain([](File& f) {
                 intersect(f, 0, 0, 160, 240);
                 // Here the probes expect the left-half clip to stay in force.
                 f.plain(ExtSelectClipRgn, {0, kRgnAnd});
                 fillAll(f, kRed);
             });
         },
         leftHalf},
        {"clip-region-in-device-units", "a clip region in device units under GDI+'s 1/16 world transform",
         [] {
             return plain([](File& f) {
                 f.plain(SaveDC, {});
                 // A 1/16 world scale makes the 28.4 polygon below cover the whole device, 5120 /
                 // 16 = 320 by 3840 / 16 = 240, while the region is in device units and so stays
                 // on the left half.
                 world(f, 1.0f / 16, 1.0f / 16);
                 selectRegion(f, kRgnCopy, {QRect(0, 0, 160, 240)});
                 brush(f, 1, kRed);
                 f.plain(Polygon16, {0, 0, 0, 0, 4}, fixed({{0, 0}, {320, 0}, {320, 240}, {0, 240}}));
                 // RestoreDC(-1) undoes the SaveDC above, taking the world transform back with it.
                 f.plain(RestoreDC, {u(-1)});
             });
         },
         leftHalf},
        {"clip-region-under-a-mapping-mode", "a clip region in device units while a metric mapping mode is set",
         [] {
             return plain([](File& f) {
                 f.plain(SetMapMode, {2}); // 0.1 mm, y up
                 selectRegion(f, kRgnCopy, {QRect(0, 0, 160, 240)});
                 brush(f, 1, kRed);
                 // With y up the rectangle goes to negative y to extend down the picture; the
                 // probes expect the region, not the rectangle, to set the left-half edge.
                 rectangle(f, 0, 0, 1000, -750);
             });
         },
         leftHalf},
        {"exclude-clip-rect", "ExcludeClipRect with no clip before it: all but the rectangle",
         [] {
             return plain([](File& f) {
                 // Excluding the left half from an unclipped device leaves the right half, as the
                 // probes show.
                 f.plain(ExcludeClipRect, {0, 0, 160, 240});
                 fillAll(f, kRed);
             });
         },
         quarters(white, red, white, red)},
        {"meta-region", "SetMetaRgn keeps the clip as the meta region and clears the clip",
         [] {
             return plain([](File& f) {
                 intersect(f, 0, 0, 160, 240);
                 // The left-half clip becomes the meta region; the copy with no region then clears
                 // only the clip, so the top-half clip that follows is combined with the meta
                 // region, leaving the top-left quarter.
                 f.plain(SetMetaRgn, {});
                 f.plain(ExtSelectClipRgn, {0, kRgnCopy});
                 intersect(f, 0, 0, 320, 120);
                 fillAll(f, kRed);
             });
         },
         quarters(red, white, white, white)},
        {"meta-region-saved", "a meta region set after SaveDC goes with RestoreDC",
         [] {
             return plain([](File& f) {
                 f.plain(SaveDC, {});
                 intersect(f, 0, 0, 160, 240);
                 f.plain(SetMetaRgn, {});
                 // The meta region was set after SaveDC, so restoring drops it and the fill covers
                 // everything.
                 f.plain(RestoreDC, {u(-1)});
                 fillAll(f, kRed);
             });
         },
         whole},
    };
    // A path of the left half selected as the clip onto a clip of the top half, in every mode.
    const struct {
        const char* name;
        std::uint32_t mode;
        std::vector<Probe> probes;
    } pathModes[] = {
        {"select-clip-path-and", 1, quarters(red, white, white, white)},
        {"select-clip-path-or", 2, quarters(red, red, red, white)},
        {"select-clip-path-xor", 3, quarters(white, red, red, white)},
        {"select-clip-path-diff", 4, quarters(white, red, white, white)},
        {"select-clip-path-copy", 5, quarters(red, white, red, white)},
    };
    // The clip before each path is the top half and the path the left half, e.g. mode 4 keeps the
    // top half minus the left half, the top-right quarter only.
    for (const auto& p : pathModes) {
        // The mode is copied out because the lambda runs later in quirks(), after pathModes has
        // gone out of scope.
        const std::uint32_t mode = p.mode;
        m.push_back({p.name, "a path selected as the clip, combined with the clip before it",
                     [mode] {
                         return plain([mode](File& f) {
                             intersect(f, 0, 0, 320, 120);
                             f.plain(BeginPath, {});
                             rectangle(f, 0, 0, 160, 240);
                             f.plain(EndPath, {});
                             f.plain(SelectClipPath, {mode});
                             fillAll(f, kRed);
                         });
                     },
                     p.probes});
    }
    const std::vector<Maker> more = {
        {"select-clip-path-without-path", "SelectClipPath with no path defined fails and keeps the clip",
         [] {
             return plain([](File& f) {
                 // No BeginPath or EndPath comes first, so no path exists.
                 f.plain(SelectClipPath, {kRgnCopy});
                 fillAll(f, kRed);
             });
         },
         whole},
        {"select-clip-path-open", "SelectClipPath while the path is still open fails and keeps the clip",
         [] {
             return plain([](File& f) {
                 f.plain(BeginPath, {});
                 rectangle(f, 0, 0, 160, 240);
                 f.plain(SelectClipPath, {kRgnCopy});
                 // AbortPath discards the open path so the later fill is drawn normally.
                 f.plain(AbortPath, {});
                 fillAll(f, kRed);
             });
         },
         whole},
        {"select-clip-path-after-fill-path", "SelectClipPath after FillPath has used the path up",
         [] {
             return plain([](File& f) {
                 brush(f, 1, kGreen);
                 f.plain(BeginPath, {});
                 rectangle(f, 0, 0, 50, 50);
                 f.plain(EndPath, {});
                 // FillPath paints the 50 x 50 green square and uses the path up, so the
                 // SelectClipPath after it has no path; the red fill in slot 2 then covers
                 // everything, the green square included.
                 f.plain(FillPath, {0, 0, 0, 0});
                 f.plain(SelectClipPath, {kRgnAnd});
                 fillAll(f, kRed, 2);
             });
         },
         whole},
        {"save-restore-relative",
         "RestoreDC(-1) goes back one saved state, with its clip",
         [] {
             return plain([](File& f) {
                 // Trace: the first save holds no clip, the second the left half; the top-half
                 // clip makes the top-left quarter, the first restore goes back to the left half
                 // for the red fill, and the second to no clip for the blue rectangle.
                 f.plain(SaveDC, {});
                 intersect(f, 0, 0, 160, 240);
                 f.plain(SaveDC, {});
                 intersect(f, 0, 0, 320, 120);
                 f.plain(RestoreDC, {u(-1)});
                 fillAll(f, kRed);
                 f.plain(RestoreDC, {u(-1)});
                 brush(f, 2, kBlue);
                 rectangle(f, 170, 200, 310, 230);
             });
         },
         {{topLeft, red}, {bottomLeft, red}, {topRight, white}, {QPoint(240, 215), blue}}},
        {"save-restore-absolute", "RestoreDC(2) goes back to the second saved state",
         [] {
             return plain([](File& f) {
                 // Three saves hold no clip, the left half, and the top-left quarter; RestoreDC(2)
                 // takes the second, so the fill is clipped to the left half.
                 f.plain(SaveDC, {});
                 intersect(f, 0, 0, 160, 240);
                 f.plain(SaveDC, {});
                 intersect(f, 0, 0, 320, 120);
                 f.plain(SaveDC, {});
                 f.plain(RestoreDC, {2});
                 fillAll(f, kRed);
             });
         },
         leftHalf},
        {"intersect-clip-under-world-and-page",
         "a clip rectangle in logical units under a world and a page scale",
         [] {
             return plain([](File& f) {
                 f.plain(SetMapMode, {8});
                 // Window 100 and viewport 200 double logical units, and the world scale of 2
                 // doubles them again, so the clip 40 x 60 becomes 160 x 240 device pixels.
                 f.plain(SetWindowExtEx, {100, 100}).plain(SetViewportExtEx, {200, 200});
                 world(f, 2, 2);
                 intersect(f, 0, 0, 40, 60);
                 // Resetting the world transform and mapping mode afterwards must not move the
                 // clip, which was fixed in device units when it was set.
                 world(f, 1, 1);
                 f.plain(SetMapMode, {1});
                 fillAll(f, kRed);
             });
         },
         {{topLeft, red}, {bottomLeft, red}, {QPoint(120, 180), red}, {topRight, white}, {bottomRight, white}}},

        // ---- Header ----
        {"frame-empty", "a frame of nothing while the bounds are right",
         [] {
             return plain(redWithBlueCorner, withFrame({0, 0, 0, 0}));
         },
         redWithBlueCornerProbes},
        {"frame-inverted", "a frame given right to left and bottom to top",
         [] {
             return plain(redWithBlueCorner, withFrame({10000, 7500, 0, 0}));
         },
         redWithBlueCornerProbes},
        {"millimetres-zero", "a device of no millimetres, its micrometres given",
         [] {
             HeaderFields h;
             h.millimetres = QSize(0, 0);
             return plain(redWithBlueCorner, h);
         },
         redWithBlueCornerProbes},
        {"millimetres-zero-without-extensions", "a device of no millimetres and no micrometres",
         [] {
             HeaderFields h;
             h.millimetres = QSize(0, 0);
             h.extensions = false;
             return plain(redWithBlueCorner, h);
         },
         redWithBlueCornerProbes},
        {"millimetres-mismatch",
         "a device whose pixels are not square: 1920 x 1080 pixels on 320 x 240 mm",
         [] {
             HeaderFields h;
             h.device = QSize(1920, 1080);
             h.millimetres = QSize(320, 240);
             h.micrometres = QSize(320000, 240000);
             h.bounds = {0, 0, 599, 337};
             return plain(
                 [](File& f) {
                     brush(f, 1, kRed);
                     rectangle(f, 0, 0, 600, 338);
                     brush(f, 2, kBlue);
                     rectangle(f, 300, 169, 600, 338);
                 },
                 h);
         },
         {{QPoint(10, 10), red}, {topLeft, red}, {bottomRight, blue}, {QPoint(310, 230), blue}}},
        {"description-outside", "a description said to lie far beyond the file",
         [] {
             HeaderFields h;
             h.description = QStringLiteral("Chart");
             return patched(plain(redWithBlueCorner, h), {{64, 100}, {68, 0x7FFFFFF0}});
         },
         redWithBlueCornerProbes},
        {"bounds-empty", "bounds of nothing (0, 0, -1, -1) over a drawing",
         [] {
             HeaderFields h;
             h.bounds = {0, 0, -1, -1};
             return plain(redWithBlueCorner, h);
         },
         redWithBlueCornerProbes},
        {"header-without-extensions", "an 88-byte header",
         [] {
             HeaderFields h;
             h.extensions = false;
             return plain(redWithBlueCorner, h);
         },
         redWithBlueCornerProbes},

        // ---- Mapping ----
        {"anisotropic-without-extents",
         "MM_ANISOTROPIC set with no extents: one unit a pixel",
         [] {
             return plain([](File& f) {
                 f.plain(SetMapMode, {8});
                 brush(f, 1, kRed);
                 // With the extents left unset one logical unit is taken as one pixel, so the
                 // rectangle lies from 20, 30 to 100, 90.
                 rectangle(f, 20, 30, 100, 90);
             });
         },
         {{QPoint(60, 60), red}, {QPoint(110, 95), white}, {QPoint(150, 150), white}}},
        {"extents-before-map-mode",
         "extents set while MM_TEXT is in force count for nothing",
         [] {
             return plain([](File& f) {
                 // If these extents counted, the scale would be 3.2 by 2.4 and the rectangle would
                 // reach 192, 144, covering the probe at 150, 120; the probes expect it white.
                 f.plain(SetWindowExtEx, {100, 100}).plain(SetViewportExtEx, {320, 240});
                 f.plain(SetMapMode, {8});
                 brush(f, 1, kRed);
                 rectangle(f, 20, 20, 60, 60);
             });
         },
         {{QPoint(40, 40), red}, {QPoint(150, 120), white}}},
        {"flipped-y-extents", "a negative window extent turns y upwards",
         [] {
             return plain([](File& f) {
                 f.plain(SetMapMode, {8});
                 // With window extent y of -240 and origin y 240, logical y maps to device 240 -
                 // y, so the rectangle's 0 to 120 lands at device 240 to 120, the bottom-left
                 // quarter.
                 f.plain(SetWindowExtEx, {320, u(-240)}).plain(SetViewportExtEx, {320, 240});
                 f.plain(SetWindowOrgEx, {0, 240});
                 brush(f, 1, kRed);
                 rectangle(f, 0, 0, 160, 120);
             });
         },
         quarters(white, white, red, white)},
        {"large-origins", "a window origin a million units away",
         [] {
             return plain([](File& f) {
                 // The rectangle is offset by the same origin, so it lands on device 0, 0 to 160,
                 // 120.
                 f.plain(SetWindowOrgEx, {1000000, u(-2000000)});
                 brush(f, 1, kRed);
                 rectangle(f, 1000000, -2000000, 1000160, -1999880);
             });
         },
         quarters(red, white, white, white)},
        {"scale-viewport-extent",
         "ScaleViewportExtEx stretches the viewport",
         [] {
             return plain([](File& f) {
                 f.plain(SetMapMode, {8});
                 f.plain(SetWindowExtEx, {100, 100}).plain(SetViewportExtEx, {100, 100});
                 // Numerators and denominators for x then y: 100 * 32 / 10 = 320 and 100 * 24 / 10
                 // = 240, so window units scale by 3.2 and 2.4 and the 50 x 50 rectangle fills 160
                 // x 120.
                 f.plain(ScaleViewportExtEx, {32, 10, 24, 10});
                 brush(f, 1, kRed);
                 rectangle(f, 0, 0, 50, 50);
             });
         },
         {{topLeft, red}, {QPoint(170, 60), white}, {bottomRight, white}}},
        {"lometric-then-anisotropic", "MM_ANISOTROPIC after MM_LOMETRIC keeps the metric extents",
         [] {
             return plain([](File& f) {
                 f.plain(SetMapMode, {2});
                 f.plain(SetMapMode, {8});
                 brush(f, 1, kRed);
                 // Negative y because the metric mode keeps y upwards even after MM_ANISOTROPIC is
                 // set.
                 rectangle(f, 0, 0, 500, -375);
             });
         },
         quarters(red, white, white, white)},
        {"himetric-then-anisotropic-window-extent",
         "MM_ANISOTROPIC after MM_HIMETRIC with only the window extent set again",
         [] {
             return plain([](File& f) {
                 f.plain(SetMapMode, {3});
                 f.plain(SetMapMode, {8});
                 f.plain(SetWindowExtEx, {5000, 3750});
                 brush(f, 1, kRed);
                 // The rectangle is half the new window extent each way, 2500 of 5000 and 1875 of
                 // 3750, with the viewport kept from the metric mode.
                 rectangle(f, 0, 0, 2500, -1875);
             });
         },
         quarters(red, white, white, white)},
        {"world-left-multiply",
         "ModifyWorldTransform applies a left-multiplied shift before the scale",
         [] {
             return plain([](File& f) {
                 world(f, 2, 2);
                 // Mode 2 puts the shift before the scale: x runs (0 + 20) * 2 = 40 to (40 + 20) *
                 // 2 = 120 and y 20 to 100, so 30, 15 stays white.
                 f.plain(ModifyWorldTransform, {bits(1), 0, 0, bits(1), bits(20), bits(10), 2});
                 brush(f, 1, kRed);
                 rectangle(f, 0, 0, 40, 40);
             });
         },
         {{QPoint(80, 60), red}, {QPoint(110, 95), red}, {QPoint(30, 15), white}}},
        {"world-right-multiply",
         "ModifyWorldTransform applies a right-multiplied shift after the scale",
         [] {
             return plain([](File& f) {
                 world(f, 2, 2);
                 // Mode 3 puts the shift after the scale: x runs 0 * 2 + 20 = 20 to 100 and y 10
                 // to 90, so 110, 95 stays white.
                 f.plain(ModifyWorldTransform, {bits(1), 0, 0, bits(1), bits(20), bits(10), 3});
                 brush(f, 1, kRed);
                 rectangle(f, 0, 0, 40, 40);
             });
         },
         {{QPoint(30, 15), red}, {QPoint(60, 50), red}, {QPoint(110, 95), white}}},
        {"world-identity-then-set", "ModifyWorldTransform to identity, then set outright",
         [] {
             return plain([](File& f) {
                 world(f, 3, 3);
                 // Mode 1 resets to identity whatever matrix is given, so the 5s are ignored; mode
                 // 4 then sets the 160 shift outright, moving the left-half rectangle onto the
                 // right half.
                 f.plain(ModifyWorldTransform, {bits(5), 0, 0, bits(5), 0, 0, 1});
                 f.plain(ModifyWorldTransform, {bits(1), 0, 0, bits(1), bits(160), 0, 4});
                 brush(f, 1, kRed);
                 rectangle(f, 0, 0, 160, 240);
             });
         },
         quarters(white, red, white, red)},

        // ---- GDI+'s plain records ----
        {"gdiplus-plain-records",
         "the plain records GDI+ writes: settings, a whole-device clip, 28.4 paths",
         [] {
             return plain([](File& f) {
                 f.plain(SetIcmMode, {1}).plain(SetLayout, {0}).plain(SetMiterLimit, {10});
                 f.plain(SetBrushOrgEx, {0, 0}).plain(SetStretchBltMode, {4});
                 // A region copying the whole device, which leaves drawing unclipped.
                 selectRegion(f, kRgnCopy, {QRect(0, 0, 320, 240)});
                 f.plain(SaveDC, {});
                 world(f, 1.0f / 16, 1.0f / 16);
                 f.plain(SelectObject, {kNullPen});
                 f.plain(CreateBrushIndirect, {1, 0, kRed, 0}).plain(SelectObject, {1});
                 f.plain(BeginPath, {});
                 // MoveToEx takes the 28.4 values directly, 320, 640, which the 1/16 transform
                 // turns into 20, 40.
                 f.plain(MoveToEx, {20 * 16, 40 * 16});
                 f.plain(PolyBezierTo16, {0, 0, 0, 0, 3}, fixed({{20, 20}, {20, 20}, {40, 20}}));
                 f.plain(PolylineTo16, {0, 0, 0, 0, 3}, fixed({{300, 20}, {300, 150}, {20, 150}}));
                 f.plain(CloseFigure, {}).plain(EndPath, {});
                 f.plain(FillPath, {0, 0, 0, 0});
                 // The brush is deselected by selecting a stock object before DeleteObject frees
                 // slot 1.
                 f.plain(SelectObject, {0x80000000}).plain(DeleteObject, {1});
                 f.plain(RestoreDC, {u(-1)});
                 // Drawn after RestoreDC, so the blue line is in pixels without the 1/16
                 // transform.
                 emfplus::PlainShapes(f).strokePolyline({{20, 200}, {300, 200}}, kBlue, 6);
             });
         },
         {{QPoint(160, 85), red}, {QPoint(290, 30), red}, {QPoint(160, 200), blue}, {QPoint(160, 175), white}}},
        {"stock-objects", "stock brushes and pens selected by number",
         [] {
             return plain([](File& f) {
                 // The probes expect black from the first stock brush and grey from the second;
                 // the null pen keeps both rectangles without outlines.
                 f.plain(SelectObject, {0x80000004}).plain(SelectObject, {kNullPen});
                 rectangle(f, 0, 0, 160, 120);
                 f.plain(SelectObject, {0x80000002});
                 rectangle(f, 160, 120, 320, 240);
             });
         },
         quarters(black, white, white, QColor(128, 128, 128))},
        {"stock-dc-brush-and-pen",
         "the DC brush and DC pen selected as stock objects, in their first colours",
         [] {
             return plain([](File& f) {
                 fillAll(f, kRed);
                 // The DC brush in its first colour paints the left half white over the red.
                 f.plain(SelectObject, {0x80000012});
                 rectangle(f, 0, 0, 160, 240);
                 // Slot 1 still holds the red brush from fillAll, so the right rectangle fills red
                 // and the DC pen draws its outline.
                 f.plain(SelectObject, {1}).plain(SelectObject, {0x80000013});
                 rectangle(f, 170, 10, 310, 230);
             });
         },
         {{topLeft, white}, {bottomLeft, white}, {bottomRight, red}},
         // The black outline takes the fill's red away down its left edge.
         {{QRect(169, 20, 2, 200), red, 0, 40}}},
        {"mono-pattern-brush",
         "a monochrome pattern brush: clear bits in the text colour, set bits in the background colour",
         [] {
             return plain([](File& f) {
                 f.plain(SetTextColor, {kRed}).plain(SetBkColor, {kBlue});
                 // 8 x 8, the left four pixels of each row clear, the right four set; a colour
                 // table of green and black that such a brush does not use.
                 Bytes rows;
                 for (int y = 0; y < 8; ++y)
                     rows.u8(0x0F).u8(0).u8(0).u8(0);
                 const Dib d = dib(8, 8, 1, 0, rows);
                 Bytes info;
                 info.raw(d.info).u32(kGreen).u32(kBlack);
                 const QByteArray table = info;
                 // 32 is 8 bytes of record type and size plus the six words given here; the header
                 // with its two-colour table follows, then the rows.
                 const auto bmiAt = 32u;
                 f.plain(CreateMonoBrush,
                         {1, 0, bmiAt, static_cast<std::uint32_t>(table.size()),
                          bmiAt + static_cast<std::uint32_t>(table.size()),
                          static_cast<std::uint32_t>(d.pixels.size())},
                         table + d.pixels);
                 f.plain(SelectObject, {1}).plain(SelectObject, {kNullPen});
                 rectangle(f, 0, 0, 320, 240);
             });
         },
         {},
         {{QRect(0, 0, 320, 240), red, 30000, 46000}, {QRect(0, 0, 320, 240), blue, 30000, 46000}}},

        // ---- Bitmaps ----
        {"dib-32-bit-zero-top-bytes", "a 32-bit bitmap whose fourth bytes are zero, stretched",
         [] {
             return plain([](File& f) {
                 // Two source pixels stretched over 320 pixels make each cover one half, as the
                 // probes show.
                 stretchDib(f, QRect(0, 0, 320, 240), QRect(0, 0, 2, 1),
                            dib(2, 1, 32, 0, QByteArray("\x00\x00\xFF\x00\x00\xFF\x00\x00", 8)));
             });
         },
         quarters(red, green, red, green)},
        {"dib-32-bit-bitfields", "a 32-bit bitmap with colour masks and zero fourth bytes",
         [] {
             return plain([](File& f) {
                 stretchDib(f, QRect(0, 0, 320, 240), QRect(0, 0, 2, 1),
                            dib(2, 1, 32, 3, QByteArray("\x00\x00\xFF\x00\x00\xFF\x00\x00", 8),
                                {0x00FF0000, 0x0000FF00, 0x000000FF}));
             });
         },
         quarters(red, green, red, green)},
        {"dib-top-down", "a top-down bitmap (negative height) whose top row is the source",
         [] {
             return plain([](File& f) {
                 // A height of -2 marks a top-down bitmap; 2 pixels of 3 bytes make 6 bytes,
                 // padded to 8 per row, so the 16 bytes hold two rows.
                 stretchDib(f, QRect(0, 0, 320, 240), QRect(0, 0, 2, 1),
                            dib(2, -2, 24, 0,
                                QByteArray("\xFF\x00\x00\x00\xFF\x00\x00\x00"
                                           "\x00\x00\xFF\xFF\xFF\xFF\x00\x00",
                                           16)));
             });
         },
         quarters(blue, green, blue, green)},
        {"dib-bottom-up-source-rows", "a bottom-up bitmap whose source row 0 is its bottom row",
         [] {
             return plain([](File& f) {
                 stretchDib(f, QRect(0, 0, 320, 240), QRect(0, 0, 2, 1),
                            dib(2, 2, 24, 0,
                                QByteArray("\x00\x00\xFF\x00\xFF\x00\x00\x00"
                                           "\xFF\x00\x00\xFF\xFF\xFF\x00\x00",
                                           16)));
             });
         },
         quarters(red, green, red, green)},
        {"dib-png", "a bitmap given as a PNG file",
         [] {
             QImage image(2, 1, QImage::Format_RGB32);
             image.setPixel(0, 0, qRgb(255, 0, 0));
             image.setPixel(1, 0, qRgb(0, 255, 0));
             return plain([image](File& f) {
                 // Bit count 0 and compression 5 mark the pixels as a PNG file, which carries its
                 // own colours.
                 stretchDib(f, QRect(0, 0, 320, 240), QRect(0, 0, 2, 1), dib(2, 1, 0, 5, encoded(image, "PNG")));
             });
         },
         quarters(red, green, red, green)},
        {"dib-jpeg", "a bitmap given as a JPEG file",
         [] {
             QImage image(16, 8, QImage::Format_RGB32);
             image.fill(qRgb(255, 0, 0));
             for (int y = 0; y < 8; ++y)
                 for (int x = 8; x < 16; ++x)
                     image.setPixel(x, y, qRgb(0, 255, 0));
             return plain([image](File& f) {
                 // Compression 4 marks a JPEG file; the probes sit in the middles of its two
                 // colour halves.
                 stretchDib(f, QRect(0, 0, 320, 240), QRect(0, 0, 16, 8), dib(16, 8, 0, 4, encoded(image, "JPEG")));
             });
         },
         quarters(red, green, red, green)},
        {"dib-mirrored", "a bitmap stretched onto a destination of negative width",
         [] {
             return plain([](File& f) {
                 // The destination starts at x 320 with width -320, so it runs leftward over the
                 // whole device.
                 stretchDib(f, QRect(320, 0, -320, 240), QRect(0, 0, 2, 1),
                            dib(2, 1, 24, 0, QByteArray("\x00\x00\xFF\x00\xFF\x00\x00\x00", 8)));
             });
         },
         quarters(green, red, green, red)},
        {"alpha-blend-source-alpha",
         "AlphaBlend of premultiplied 32-bit pixels: opaque, clear, half",
         [] {
             return plain([](File& f) {
                 fillAll(f, kBlue);
                 // The blend function keeps the constant alpha in its third byte and the alpha
                 // format in its top byte, so 0x01FF0000 is full constant alpha with per-pixel
                 // alpha; three source pixels over 320 give thirds whose middles are about 53, 160
                 // and 266.
                 alphaBlend(f, QRect(0, 0, 320, 240),
                            dib(3, 1, 32, 0, QByteArray("\x00\x00\xFF\xFF\x00\x00\x00\x00\x00\x00\x80\x80", 12)),
                            0x01FF0000, 3, 1);
             });
         },
         {{QPoint(53, 120), red}, {QPoint(160, 120), blue}, {QPoint(266, 120), QColor(128, 0, 127)}}},
        {"alpha-blend-constant",
         "AlphaBlend at half opacity of pixels whose fourth bytes are zero",
         [] {
             return plain([](File& f) {
                 fillAll(f, kBlue);
                 // Constant alpha 0x80 with format 0 ignores the pixels' fourth bytes; 128 of 255
                 // gives 128 of a full source channel and leaves 255 - 128 = 127 of the blue
                 // beneath.
                 alphaBlend(f, QRect(0, 0, 320, 240), dib(1, 1, 32, 0, QByteArray("\x00\x00\xFF\x00", 4)), 0x00800000,
                            1, 1);
             });
         },
         {{QPoint(160, 120), QColor(128, 0, 127)}}},

        // ---- Text ----
        {"text-dx-dy-pairs",
         "ETO_PDY: the spacing array holds a pair for every character",
         [] {
             return plain([](File& f) {
                 font(f, 1, -40);
                 blackText(f);
                 // Alignment 24 makes the reference point the baseline, so y 100 is where the
                 // glyphs sit.
                 f.plain(SetTextAlign, {24});
                 // Read as pairs, each character advances 60 with no vertical step, so the four
                 // start at 20, 80, 140 and 200; the first ink box covers the fourth.
                 textOut(f, QPoint(20, 100), QStringLiteral("HHHH"), 0x2000, {60, 0, 60, 0, 60, 0, 60, 0});
             });
         },
         {},
         {{QRect(200, 60, 40, 45), black, 150}, {QRect(60, 60, 20, 45), black, 0, 5}}},
        {"text-height-zero",
         "a font of height zero: the default height",
         [] {
             return plain([](File& f) {
                 font(f, 1, 0);
                 blackText(f);
                 f.plain(SetTextAlign, {24});
                 textOut(f, QPoint(20, 100), QStringLiteral("HHHH"), 0, {});
             });
         },
         {},
         {{QRect(20, 70, 120, 31), black, 30}}},
        {"text-escapement",
         "text turned a quarter counter-clockwise by the font's escapement",
         [] {
             return plain([](File& f) {
                 // 900 tenths of a degree is a quarter turn, so the text runs up from 160, 220.
                 font(f, 1, -40, 900);
                 blackText(f);
                 f.plain(SetTextAlign, {24});
                 textOut(f, QPoint(160, 220), QStringLiteral("HHHH"), 0, {});
             });
         },
         {},
         {{QRect(118, 90, 44, 132), black, 400}, {QRect(170, 0, 150, 240), black, 0, 5}}},
        {"text-update-current-position",
         "TA_UPDATECP: text from the current position, moving it on",
         [] {
             return plain([](File& f) {
                 font(f, 1, -40);
                 blackText(f);
                 // Adding 1 to the baseline alignment makes the text start at the current
                 // position, so both reference points of 200, 200 are ignored and the second "HH"
                 // follows the first from 20, 120.
                 f.plain(SetTextAlign, {24 | 1});
                 f.plain(MoveToEx, {20, 120});
                 textOut(f, QPoint(200, 200), QStringLiteral("HH"), 0, {});
                 textOut(f, QPoint(200, 200), QStringLiteral("HH"), 0, {});
             });
         },
         {},
         {{QRect(20, 90, 50, 31), black, 150},
          {QRect(82, 90, 50, 31), black, 150},
          {QRect(190, 150, 130, 90), black, 0, 5}}},
    };
    // The path-mode cases sit between the two lists, so the order of cases runs from structure
    // through clipping to the rest.
    m.insert(m.end(), more.begin(), more.end());

    // ---- EMF+ ----
    using namespace emfplus;
    const std::vector<Maker> plus = {
        {"plus-page-unit-millimetre",
         "a dual file whose EMF+ records draw in millimetres",
         [] {
             File f(Kind::Dual, 81);
             f.plus(SetPageTransform, UnitMillimeter, Bytes().f(1));
             // EMF+ colours are ARGB, so red is 0xFFFF0000 where the plain records use 0x0000FF;
             // flag 0x8000 says the brush value is such a colour.
             f.plus(FillRects, 0x8000, rects(0xFFFF0000, {QRectF(0, 0, 50, 37.5)}));
             // The plain fallback draws the same top-left quarter, so the probes match whichever
             // set of records is drawn.
             PlainShapes(f).fillRect({0, 0, 160, 120}, kRed);
             return f.bytes();
         },
         {{topLeft, red}, {QPoint(150, 110), red}, {QPoint(170, 60), white}, {bottomRight, white}}},
        {"plus-printer-display-units",
         "a dual file made for a 600 dpi printer, drawing in display units",
         [] {
             HeaderFields h;
             h.device = QSize(2362, 1772);
             h.bounds = {0, 0, 2361, 1771};
             h.printer = true;
             File f(Kind::Dual, 600, h);
             f.plus(SetPageTransform, UnitDisplay, Bytes().f(1));
             // At 600 dots per inch, 196.85 hundredths of an inch is about 1181 dots and 147.64
             // about 886, the size of the plain rectangle.
             f.plus(FillRects, 0x8000, rects(0xFFFF0000, {QRectF(0, 0, 196.85, 147.64)}));
             PlainShapes(f).fillRect({0, 0, 1181, 886}, kRed);
             return f.bytes();
         },
         {{topLeft, red}, {QPoint(150, 110), red}, {QPoint(170, 60), white}, {bottomRight, white}}},
        {"plus-stops-halfway", "a dual file whose EMF+ records stop after the first drawing",
         [] {
             File f(Kind::Dual);
             f.plus(FillRects, 0x8000, rects(0xFFFF0000, {QRectF(0, 0, 160, 120)}));
             PlainShapes plain(f);
             plain.fillRect({0, 0, 160, 120}, kRed);
             plain.fillRect({160, 0, 160, 120}, kGreen);
             plain.fillRect({0, 120, 160, 120}, kBlue);
             plain.fillRect({160, 120, 160, 120}, kBlack);
             // The file ends without an EMF+ end record after one EMF+ fill, and the probes expect
             // all four plain quarters.
             return f.bytes(Ending::WithoutEmfPlusEnd);
         },
         quarters(red, green, blue, black)},
        {"plus-windows-metafile-image", "a dual file whose EMF+ drawing is a Windows metafile image",
         [] {
             File f(Kind::Dual);
             const QByteArray wmf = emptyWmf();
             // Object slot 0 holds an image whose data is the blank metafile from emptyWmf, with
             // its byte size before it.
             f.object(
                 0, ImageObject,
                 Bytes().u32(0xDBC01002).u32(2).u32(1).u32(static_cast<std::uint32_t>(wmf.size())).raw(wmf).pad4());
             // The image is drawn over the whole 320 x 240 device, while the plain records fill it
             // red.
             f.plus(DrawImage, 0, Bytes().u32(0xFFFFFFFF).u32(UnitPixel).rect({0, 0, 100, 100}).rect({0, 0, 320, 240}));
             PlainShapes(f).fillRect({0, 0, 320, 240}, kRed);
             return f.bytes();
         },
         whole},
        {"plus-draws-a-sliver", "a dual file whose EMF+ records draw a speck while its plain records draw all",
         [] {
             File f(Kind::Dual);
             f.plus(FillRects, 0x8000, rects(0xFFFF0000, {QRectF(0, 0, 4, 4)}));
             // The plain records repeat the 4 x 4 speck, then paint three quarters, so the probes
             // expect plain colours and a white bottom-right.
             PlainShapes(f).fillRect({0, 0, 4, 4}, kRed);
             PlainShapes plain(f);
             plain.fillRect({0, 0, 160, 120}, kRed);
             plain.fillRect({160, 0, 160, 120}, kGreen);
             plain.fillRect({0, 120, 160, 120}, kBlue);
             return f.bytes();
         },
         quarters(red, green, blue, white)},
        {"plus-continued-image", "an image object over three records, the last without the continue flag",
         [] {
             File f(Kind::PlusOnly);
             QImage image(64, 48, QImage::Format_RGB32);
             image.fill(qRgb(255, 0, 0));
             for (int y = 0; y < 48; ++y)
                 for (int x = 32; x < 64; ++x)
                     image.setPixel(x, y, qRgb(0, 0, 255));
             const QByteArray data = bitmapImage(image, 0x00022009);
             // Each of the first two pieces is a third of the data rounded down to whole words,
             // e.g. 9001 bytes give 3000 and 3000, and the last record takes the remaining 3001.
             const qsizetype third = data.size() / 3 / 4 * 4; // pieces of whole 32-bit words
             // The image object type goes in the high byte of the flags with object id 0 in the
             // low byte.
             const auto flags = static_cast<std::uint16_t>(ImageObject << 8);
             // The first two records carry the continue bit 0x8000 and start with the total data
             // size before their piece.
             for (int i = 0; i < 2; ++i)
                 f.plus(Object, static_cast<std::uint16_t>(flags | 0x8000),
                        Bytes().u32(static_cast<std::uint32_t>(data.size())).raw(data.mid(i * third, third)))
                     .flush();
             // The last piece has no continue bit and no total size in front.
             f.plus(Object, flags, data.mid(2 * third));
             f.plus(DrawImage, 0, Bytes().u32(0xFFFFFFFF).u32(UnitPixel).rect({0, 0, 64, 48}).rect({0, 0, 320, 240}));
             return f.bytes();
         },
         quarters(red, blue, red, blue)},
    };
    m.insert(m.end(), plus.begin(), plus.end());
    return m;
}

} // namespace

std::vector<Quirk> quirks() {
    std::vector<Quirk> out;
    // makers() is rebuilt on every call, and each case's emf() runs here, so the bytes are made
    // when the list is asked for.
    for (const Maker& m : makers())
        out.push_back({QString::fromLatin1(m.name), QString::fromLatin1(m.what), m.emf(), m.probes, m.ink});
    return out;
}

bool writeQuirks(const QString& folder) {
    const QDir dir(folder);
    for (const Quirk& q : quirks()) {
        QFile file(dir.filePath(q.name + QStringLiteral(".emf")));
        // Stops at the first file that cannot be opened or is written short, leaving files already
        // written in place.
        if (!file.open(QIODevice::WriteOnly) || file.write(q.emf) != q.emf.size())
            return false;
    }
    return true;
}

} // namespace emfquirks
