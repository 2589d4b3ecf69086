// SPDX-License-Identifier: GPL-2.0-or-later
#include "tests/platform/picture/EmfPlusWriter.h"

#include <QBuffer>
#include <QDir>
#include <QFile>

#include <cmath>
#include <cstring>

namespace emfplus {

Bytes& Bytes::u8(std::uint8_t v) {
    m_data.append(static_cast<char>(v));
    return *this;
}
// Writes the low byte first, so 0x1234 becomes the bytes 34 12.
Bytes& Bytes::u16(std::uint16_t v) {
    m_data.append(static_cast<char>(v & 0xFF)).append(static_cast<char>(v >> 8));
    return *this;
}
// Writes the value least significant byte first, so 0x11223344 becomes 44 33 22 11.
Bytes& Bytes::u32(std::uint32_t v) {
    for (int i = 0; i < 4; ++i)
        m_data.append(static_cast<char>((v >> (8 * i)) & 0xFF));
    return *this;
}
Bytes& Bytes::f(double v) {
    const float f = static_cast<float>(v);
    std::uint32_t bits;
    std::memcpy(&bits, &f, 4);
    return u32(bits);
}
Bytes& Bytes::raw(const QByteArray& b) {
    m_data.append(b);
    return *this;
}
// Writes each UTF-16 code unit of the string with no length and no terminator. A character outside
// the basic plane takes two units, because QString iterates code units.
Bytes& Bytes::utf16(const QString& s) {
    for (QChar c : s)
        u16(c.unicode());
    return *this;
}
Bytes& Bytes::pad4() {
    // Appends zero bytes up to the next multiple of four. A size of 10 grows to 12, and a size
    // that is already aligned is left unchanged.
    while (m_data.size() % 4)
        m_data.append('\0');
    return *this;
}

namespace {
constexpr std::uint32_t kVersion = 0xDBC01002;

// Overwrites four existing bytes in place, little-endian. The caller must pass an offset `at` with
// at + 3 inside the array.
void setU32(QByteArray& data, qsizetype at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i)
        data[at + i] = static_cast<char>((v >> (8 * i)) & 0xFF);
}
} // namespace

File::File(Kind kind, int dpi) {
    Bytes h;
    // Plain header: type 1 and a fixed size of 108. The fields written below add up to exactly 108
    // bytes.
    h.u32(1).u32(108);
    // Bounds are inclusive device pixels 0..319 and 0..239. The frame is in hundredths of a
    // millimetre, so 10000 x 7500 covers the whole 100 x 75 mm device.
    for (int v : {0, 0, 319, 239, 0, 0, 10000, 7500})
        h.i32(v);
    // The two zero u32 fields after 0x10000 land at offsets 48 and 52. bytes() later fills them
    // with the total size and the record count.
    h.u32(0x464D4520).u32(0x10000).u32(0).u32(0).u16(16).u16(0).u32(0).u32(0).u32(0);
    for (int v : {320, 240, 100, 75})
        h.i32(v);
    h.u32(0).u32(0).u32(0);   // no pixel format; not for OpenGL
    h.u32(100000).u32(75000); // the device in micrometres
    m_data = h;
    // The EMF+ header record, alone in the first comment.
    plus(Header, kind == Kind::Dual ? 1 : 0,
         Bytes().u32(kVersion).u32(1).u32(static_cast<std::uint32_t>(dpi)).u32(static_cast<std::uint32_t>(dpi)));
    // Flushing here gives the EMF+ header a comment of its own, directly after the plain header.
    // Later plus() calls start a new comment.
    flush();
}

// Record header of 12 bytes, then the body padded to 4. For example, 10 data bytes give a padded
// body of 12, a size of 24 and a data size of 12. The record is only added to m_comment, and it
// reaches m_data when flush() runs.
File& File::plus(std::uint16_t type, std::uint16_t flags, const QByteArray& data) {
    Bytes r;
    QByteArray body = data;
    while (body.size() % 4)
        body.append('\0');
    r.u16(type)
        .u16(flags)
        .u32(static_cast<std::uint32_t>(12 + body.size()))
        .u32(static_cast<std::uint32_t>(body.size()));
    m_comment.append(r.data()).append(body);
    return *this;
}

File& File::object(int id, int type, const QByteArray& data, std::size_t chunk) {
    // The object type goes in bits 8-14 and the id in the low byte, so id 1 with BrushObject gives
    // 0x0101. Higher ids or types are masked off.
    const auto flags = static_cast<std::uint16_t>(((type & 0x7F) << 8) | (id & 0xFF));
    // An object that fits stays in the pending comment, alongside whatever records are gathered
    // there.
    if (chunk == 0 || static_cast<std::size_t>(data.size()) <= chunk)
        return plus(Object, flags, data);
    // Continued objects: every piece carries the whole size, each in a comment of its own.
    for (qsizetype at = 0; at < data.size(); at += static_cast<qsizetype>(chunk)) {
        const QByteArray piece = data.mid(at, static_cast<qsizetype>(chunk));
        plus(Object, static_cast<std::uint16_t>(flags | 0x8000),
             Bytes().u32(static_cast<std::uint32_t>(data.size())).raw(piece));
        flush();
    }
    return *this;
}

// Does nothing when nothing is pending, so repeated calls are harmless. The size counts the
// 12-byte record header plus the 4-byte identifier, so one 24-byte EMF+ record gives a size of 40
// and a data size of 28.
File& File::flush() {
    if (m_comment.isEmpty())
        return *this;
    Bytes c;
    c.u32(70)
        .u32(static_cast<std::uint32_t>(16 + m_comment.size()))
        .u32(static_cast<std::uint32_t>(4 + m_comment.size()));
    c.u32(0x2B464D45);
    m_data.append(c.data()).append(m_comment);
    m_comment.clear();
    return *this;
}

File& File::plain(std::uint32_t type, std::initializer_list<std::uint32_t> params, const QByteArray& tail) {
    // Flushing first keeps file order: EMF+ records gathered before this plain record are written
    // ahead of it.
    flush();
    Bytes r;
    QByteArray body = tail;
    while (body.size() % 4)
        body.append('\0');
    // The size is 8 plus four bytes per parameter plus the padded tail. For example, five
    // parameters and a 16-byte tail give 44.
    r.u32(type).u32(static_cast<std::uint32_t>(8 + 4 * params.size() + body.size()));
    for (std::uint32_t p : params)
        r.u32(p);
    m_data.append(r.data()).append(body);
    return *this;
}

QByteArray File::bytes() const {
    // Works on a copy, so the File can still be extended and bytes() called again without getting
    // a second end record.
    File copy = *this;
    copy.plus(EndOfFile).flush();
    QByteArray out = copy.m_data;
    // Plain end record of 20 bytes. Its 16 must stay equal to its own size.
    out.append(Bytes().u32(14).u32(20).u32(0).u32(16).u32(20).data());
    // Offset 48 is the header's size field, which is filled once every record has been appended.
    setU32(out, 48, static_cast<std::uint32_t>(out.size()));
    // The header counts the records, as other readers expect.
    std::uint32_t records = 0;
    // Walks the records by the size stored four bytes into each one, counting the header and both
    // end records. A record's size must never be zero, or the walk would not advance.
    for (qsizetype at = 0; at + 8 <= out.size(); ++records) {
        std::uint32_t size = 0;
        for (int i = 0; i < 4; ++i)
            size |= static_cast<std::uint32_t>(static_cast<unsigned char>(out[at + 4 + i])) << (8 * i);
        at += static_cast<qsizetype>(size);
    }
    setU32(out, 52, records);
    return out;
}

QByteArray solidBrush(std::uint32_t argb) {
    // The second field selects the brush kind, as written in this file: 0 solid, 1 hatch, 2
    // texture, 3 path gradient, 4 linear.
    return Bytes().u32(kVersion).u32(0).argb(argb);
}

QByteArray hatchBrush(std::uint32_t style, std::uint32_t fore, std::uint32_t back) {
    return Bytes().u32(kVersion).u32(1).u32(style).argb(fore).argb(back);
}

QByteArray linearBrush(const QRectF& rect, std::uint32_t start, std::uint32_t end, int wrap,
                       const QTransform& transform, const std::vector<std::pair<float, float>>& blend) {
    std::uint32_t flags = 0;
    // Bit 0x02 announces the matrix and bit 0x08 the blend. Each optional block is written only
    // when its bit is set, so the flags and the bytes always agree.
    if (!transform.isIdentity())
        flags |= 0x02;
    if (!blend.empty())
        flags |= 0x08;
    Bytes b;
    // The start and end colours are written a second time after the first pair.
    b.u32(kVersion).u32(4).u32(flags).i32(wrap).rect(rect).argb(start).argb(end).argb(start).argb(end);
    if (!transform.isIdentity())
        b.matrix(transform);
    if (!blend.empty()) {
        // Blend data is the count, then every position, then every factor. For example,
        // {(0,0.2),(1,0.9)} gives 2, 0, 1, 0.2, 0.9.
        b.u32(static_cast<std::uint32_t>(blend.size()));
        for (const auto& [position, factor] : blend)
            b.f(position);
        for (const auto& [position, factor] : blend)
            b.f(factor);
    }
    return b;
}

QByteArray pathBrush(const std::vector<QPointF>& boundary, QPointF centrePoint, std::uint32_t centre,
                     std::uint32_t edge) {
    Bytes b;
    // The flags and wrap are zero, and a single surrounding colour follows the centre point. The
    // boundary comes last as a count and float points.
    b.u32(kVersion).u32(3).u32(0).i32(0).argb(centre).point(centrePoint).u32(1).argb(edge);
    b.u32(static_cast<std::uint32_t>(boundary.size()));
    for (const QPointF& p : boundary)
        b.point(p);
    return b;
}

QByteArray textureBrush(const QByteArray& image, int wrap, const QTransform& transform) {
    Bytes b;
    // The image object bytes are embedded whole, and the optional matrix follows them.
    b.u32(kVersion).u32(2).u32(transform.isIdentity() ? 0 : 0x02).i32(wrap).raw(image);
    if (!transform.isIdentity())
        b.matrix(transform);
    return b;
}

QByteArray pen(float width, const QByteArray& brush, const PenStyle& style) {
    // Each optional field below is written only when its flag is set, in ascending bit order:
    // start cap, end cap, join, line style, dashes, custom end cap. The brush comes last. A cap of
    // 0 is never written. The sampler's lineStyle 1 with endCap 0x14 gives flags 0x24, then the
    // end cap, then the line style.
    std::uint32_t flags = 0;
    if (style.startCap)
        flags |= 0x02;
    if (style.endCap)
        flags |= 0x04;
    if (style.join >= 0)
        flags |= 0x08;
    if (style.lineStyle >= 0)
        flags |= 0x20;
    if (!style.dashes.empty())
        flags |= 0x100;
    if (style.adjustableArrowAtEnd)
        flags |= 0x1000;
    Bytes b;
    b.u32(kVersion).u32(0).u32(flags).u32(static_cast<std::uint32_t>(style.unit)).f(width);
    if (style.startCap)
        b.u32(static_cast<std::uint32_t>(style.startCap));
    if (style.endCap)
        b.u32(static_cast<std::uint32_t>(style.endCap));
    if (style.join >= 0)
        b.u32(static_cast<std::uint32_t>(style.join));
    if (style.lineStyle >= 0)
        b.u32(static_cast<std::uint32_t>(style.lineStyle));
    if (!style.dashes.empty()) {
        b.u32(static_cast<std::uint32_t>(style.dashes.size()));
        for (float d : style.dashes)
            b.f(d);
    }
    if (style.adjustableArrowAtEnd) {
        // An arrow 3 pen widths wide and 4 long, filled.
        Bytes cap;
        cap.u32(kVersion).u32(1).f(3).f(4).f(0).u32(1).u32(0).u32(0).u32(0).f(10).f(1).point({}).point({});
        // The custom cap block is preceded by its own byte length.
        b.u32(static_cast<std::uint32_t>(cap.data().size())).raw(cap);
    }
    b.raw(brush);
    return b;
}

QByteArray path(const std::vector<QPointF>& points, const std::vector<std::uint8_t>& types, bool compressed) {
    Bytes b;
    // Bit 0x4000 marks compressed points. These are stored as 16-bit integers truncated toward
    // zero, so 12.7 becomes 12.
    b.u32(kVersion).u32(static_cast<std::uint32_t>(points.size())).u32(compressed ? 0x4000 : 0);
    for (const QPointF& p : points) {
        if (compressed)
            b.u16(static_cast<std::uint16_t>(static_cast<std::int16_t>(p.x())))
                .u16(static_cast<std::uint16_t>(static_cast<std::int16_t>(p.y())));
        else
            b.point(p);
    }
    // One type byte per point, then padding. For example, three float points give 12 + 24 + 3 = 39
    // bytes, padded to 40.
    for (std::uint8_t t : types)
        b.u8(t);
    b.pad4();
    return b;
}

QByteArray rectRegion(const std::vector<QRectF>& rects, std::uint32_t mode) {
    Bytes b;
    // n rectangles make n leaf nodes and n - 1 combining nodes. Two rectangles therefore give 3
    // nodes: one mode, then two leaves.
    b.u32(kVersion).u32(static_cast<std::uint32_t>(2 * rects.size() - 1));
    // Combination nodes come first, each followed by its left and right children.
    for (std::size_t i = rects.size() - 1; i > 0; --i)
        b.u32(mode);
    // Each rectangle leaf is tagged 0x10000000 before its four floats.
    b.u32(0x10000000).rect(rects[0]);
    for (std::size_t i = 1; i < rects.size(); ++i)
        b.u32(0x10000000).rect(rects[i]);
    return b;
}

QByteArray bitmapImage(const QImage& source, std::uint32_t pixelFormat) {
    // Bits per pixel come from bits 8-15 of the format, so 0x00021808 gives 24. The stride rounds
    // each row up to four bytes: 10 pixels at 24 bits give (240 + 31) / 32 * 4 = 32.
    const int bits = static_cast<int>((pixelFormat >> 8) & 0xFF);
    const int w = source.width();
    const int h = source.height();
    const int stride = ((w * bits + 31) / 32) * 4;
    Bytes b;
    b.u32(kVersion).u32(1).i32(w).i32(h).i32(stride).u32(pixelFormat).u32(0);
    // Formats with bit 0x00010000 take the palette path, as with 0x00030803 and 0x00030101.
    if (pixelFormat & 0x00010000) {
        const QImage indexed = source.convertToFormat(bits == 1 ? QImage::Format_Mono : QImage::Format_Indexed8);
        QList<QRgb> table = indexed.colorTable();
        // The palette is filled with black up to 2^bits entries, capped at 256, and every entry is
        // made opaque.
        while (table.size() < (1 << std::min(bits, 8)))
            table.append(qRgb(0, 0, 0));
        b.u32(0).u32(static_cast<std::uint32_t>(table.size()));
        for (QRgb c : table)
            b.argb(c | 0xFF000000u);
        for (int y = 0; y < h; ++y) {
            QByteArray row(stride, '\0');
            for (int x = 0; x < w; ++x) {
                const int index = indexed.pixelIndex(x, y);
                // 1-bit rows pack the leftmost pixel into the top bit, so x = 0 sets bit 7 and x =
                // 9 sets bit 6 of byte 1.
                if (bits == 1)
                    row[x / 8] = static_cast<char>(row[x / 8] | (index << (7 - x % 8)));
                else
                    row[x] = static_cast<char>(index);
            }
            b.raw(row);
        }
        return b;
    }
    const QImage argb = source.convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < h; ++y) {
        QByteArray row(stride, '\0');
        for (int x = 0; x < w; ++x) {
            const QRgb c = argb.pixel(x, y);
            // Pixels are stored blue, green, red (then alpha at 32 bits) at x * bits / 8, so x = 3
            // at 24 bits starts at byte 9. Stride padding stays zero.
            const int at = x * bits / 8;
            row[at] = static_cast<char>(qBlue(c));
            row[at + 1] = static_cast<char>(qGreen(c));
            row[at + 2] = static_cast<char>(qRed(c));
            if (bits == 32)
                row[at + 3] = static_cast<char>(qAlpha(c));
        }
        b.raw(row);
    }
    return b;
}

QByteArray pngImage(const QImage& image) {
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    // Same layout as bitmapImage, but width, height, stride and format are zero, and the field
    // after them is 1 where bitmapImage writes 0. The encoded PNG follows, padded.
    return Bytes().u32(kVersion).u32(1).i32(0).i32(0).i32(0).u32(0).u32(1).raw(png).pad4();
}

QByteArray metafileImage(const QByteArray& emf) {
    return Bytes().u32(kVersion).u32(2).u32(3).u32(static_cast<std::uint32_t>(emf.size())).raw(emf).pad4();
}

// The family length counts UTF-16 units, so "Arial" gives 5, 10 bytes, padded to 12.
QByteArray font(float emSize, int unit, int style, const QString& family) {
    return Bytes()
        .u32(kVersion)
        .f(emSize)
        .u32(static_cast<std::uint32_t>(unit))
        .i32(style)
        .u32(0)
        .u32(static_cast<std::uint32_t>(family.size()))
        .utf16(family)
        .pad4();
}

QByteArray stringFormat(std::uint32_t flags, std::uint32_t align, std::uint32_t lineAlign) {
    Bytes b;
    // Only the flags and the two alignments vary. Every other field is zero.
    b.u32(kVersion)
        .u32(flags)
        .u32(0)
        .u32(align)
        .u32(lineAlign)
        .u32(0)
        .u32(0)
        .f(0)
        .i32(0)
        .f(0)
        .f(0)
        .f(0)
        .u32(0)
        .i32(0)
        .i32(0);
    return b;
}

QByteArray imageAttributes(std::uint32_t wrap, std::uint32_t clamp) {
    return Bytes().u32(kVersion).u32(0).u32(wrap).argb(clamp).i32(0).u32(0);
}

QByteArray rects(std::uint32_t brush, const std::vector<QRectF>& list, bool withBrush) {
    Bytes b;
    // Omitting the brush suits records that have no brush field. chart passes an object id with
    // plain flags and a colour with flag 0x8000.
    if (withBrush)
        b.u32(brush);
    b.u32(static_cast<std::uint32_t>(list.size()));
    for (const QRectF& r : list)
        b.rect(r);
    return b;
}

QByteArray points(const std::vector<QPointF>& pts) {
    Bytes b;
    b.u32(static_cast<std::uint32_t>(pts.size()));
    for (const QPointF& p : pts)
        b.point(p);
    return b;
}

namespace {
std::uint32_t fixed(double v) {
    // 28.4 fixed point: the value times 16, rounded. 40 becomes 640 and 2.53 becomes 40. Negative
    // values keep their two's complement bits.
    return static_cast<std::uint32_t>(static_cast<std::int32_t>(std::lround(v * 16)));
}
std::uint32_t floatBits(float f) {
    std::uint32_t u;
    std::memcpy(&u, &f, 4);
    return u;
}
} // namespace

PlainShapes& PlainShapes::fillPolygon(const std::vector<QPointF>& pts, std::uint32_t colourRef) {
    // The handles increase from 1 and are shared by every drawing call on this PlainShapes, so
    // each object gets a fresh number.
    const std::uint32_t brush = m_next++;
    m_file.plain(33, {});                                                                  // SaveDC
    // The 1/16 scale turns the fixed-point coordinates back into units: 640 is drawn at 40.
    m_file.plain(35, {floatBits(1.0f / 16), 0, 0, floatBits(1.0f / 16), 0, 0});            // world: 28.4 fixed point
    m_file.plain(39, {brush, 0, colourRef, 0}).plain(37, {brush}).plain(37, {0x80000008}); // brush, null pen
    m_file.plain(59, {});                                                                  // BeginPath
    QByteArray tail;
    Bytes b;
    for (const QPointF& p : pts)
        b.u32(fixed(p.x())).u32(fixed(p.y()));
    // EMR_POLYGON: bounds, count, points.
    m_file.plain(3, {0, 0, 0, 0, static_cast<std::uint32_t>(pts.size())}, b);
    m_file.plain(60, {});           // EndPath
    m_file.plain(62, {0, 0, 0, 0}); // FillPath
    // Another object is selected in place of the brush before the brush is deleted, so a deleted
    // handle is never the selected one.
    m_file.plain(37, {0x80000000}).plain(40, {brush});
    m_file.plain(34, {0xFFFFFFFF}); // RestoreDC
    return *this;
}

PlainShapes& PlainShapes::fillRect(const QRectF& r, std::uint32_t colourRef) {
    return fillPolygon({r.topLeft(), r.topRight(), r.bottomRight(), r.bottomLeft()}, colourRef);
}

PlainShapes& PlainShapes::strokePolyline(const std::vector<QPointF>& pts, std::uint32_t colourRef, int width) {
    const std::uint32_t pen = m_next++;
    m_file.plain(33, {});
    m_file.plain(35, {floatBits(1.0f / 16), 0, 0, floatBits(1.0f / 16), 0, 0});
    // EMR_EXTCREATEPEN: geometric, flat caps, miter joins; width in logical (1/16) units.
    m_file.plain(95, {pen, 0, 0, 0, 0, 0x00012200, static_cast<std::uint32_t>(width * 16), 0, colourRef, 0, 0});
    m_file.plain(37, {pen});
    m_file.plain(59, {});
    Bytes b;
    for (const QPointF& p : pts)
        b.u32(fixed(p.x())).u32(fixed(p.y()));
    // The polyline record has the same layout as the polygon record: zero bounds, count,
    // fixed-point points.
    m_file.plain(4, {0, 0, 0, 0, static_cast<std::uint32_t>(pts.size())}, b);
    m_file.plain(60, {});
    m_file.plain(64, {0, 0, 0, 0}); // StrokePath
    // The pen is swapped out before deletion, for the same reason as the brush in fillPolygon.
    m_file.plain(37, {0x80000007}).plain(40, {pen});
    m_file.plain(34, {0xFFFFFFFF});
    return *this;
}

PlainShapes& PlainShapes::text(QPointF baseline, const QString& s, std::uint32_t colourRef, int height) {
    const std::uint32_t font = m_next++;
    Bytes face;
    face.utf16(QStringLiteral("Arial"));
    QByteArray faceBytes = face.data();
    // The face name field is 64 bytes, 32 UTF-16 units. "Arial" takes 10 bytes and 54 zeros
    // follow.
    faceBytes.append(QByteArray(64 - faceBytes.size(), '\0'));
    m_file.plain(82, {font, static_cast<std::uint32_t>(-height), 0, 0, 0, 400, 0, 0}, faceBytes);
    m_file.plain(37, {font});
    // There is no SaveDC around the text, so the colour, mode and alignment set here stay in
    // effect for later records.
    m_file.plain(24, {colourRef}).plain(18, {1}).plain(22, {24}); // colour, transparent, baseline
    Bytes chars;
    chars.utf16(s).pad4();
    // The count is in UTF-16 units. Offset 76 is where the characters start: an 8-byte header plus
    // seventeen 4-byte parameters.
    const auto n = static_cast<std::uint32_t>(s.size());
    // EMR_EXTTEXTOUTW: bounds, graphics mode, scales, then the text: reference, count, offset,
    // options, rectangle (empty), offset of spacing (none).
    m_file.plain(84,
                 {0, 0, 0, 0, 1, 0, 0, static_cast<std::uint32_t>(std::lround(baseline.x())),
                  static_cast<std::uint32_t>(std::lround(baseline.y())), n, 76, 0, 0, 0, 0xFFFFFFFF, 0xFFFFFFFF, 0},
                 chars);
    m_file.plain(37, {0x8000000D}).plain(40, {font});
    return *this;
}

QByteArray chart(Kind kind) {
    File f(kind);
    const bool dual = kind == Kind::Dual;
    PlainShapes plain(f);
    // Axes.
    f.object(0, PenObject, pen(2, solidBrush(0xFF000000)));
    f.plus(DrawLines, 0, points({{40, 20}, {40, 200}, {300, 200}}));
    if (dual)
        plain.strokePolyline({{40, 20}, {40, 200}, {300, 200}}, 0x000000, 2);
    // Bars, lighter at the top.
    struct Bar {
        QRectF r;
        std::uint32_t top;
        std::uint32_t bottom;
    };
    const Bar bars[] = {{{60, 140, 40, 60}, 0xFF8080FF, 0xFF0000C0},
                        {{120, 80, 40, 120}, 0xFFFFC080, 0xFFE06000},
                        {{180, 110, 40, 90}, 0xFF80FF80, 0xFF00A000},
                        {{240, 50, 40, 150}, 0xFFFF8080, 0xFFC00000}};
    for (const Bar& bar : bars) {
        // Across the bar's height along x, turned a quarter so that it runs downwards.
        const QRectF g(0, 0, bar.r.height(), bar.r.width());
        const QTransform down(0, 1, -1, 0, bar.r.right(), bar.r.top());
        f.object(1, BrushObject, linearBrush(g, bar.top, bar.bottom, 4, down));
        f.plus(FillRects, 1, rects(1, {bar.r}));
        if (dual) {
            constexpr int kBands = 8;
            for (int i = 0; i < kBands; ++i) {
                // Each band takes the colour at its middle: band 0 of 8 uses t = 0.0625. For the
                // first bar's red channel that is 128 * 0.9375 = 120.
                const double t = (i + 0.5) / kBands;
                const auto mix = [t](std::uint32_t a, std::uint32_t b, int shift) {
                    const double x = ((a >> shift) & 0xFF) * (1 - t) + ((b >> shift) & 0xFF) * t;
                    return static_cast<std::uint32_t>(std::lround(x));
                };
                // Moves from ARGB to the plain records' layout, with red in the low byte and blue
                // in bits 16-23. ARGB 0xFF0000C0 thus becomes 0xC00000, as in the legend below.
                const std::uint32_t ref = mix(bar.top, bar.bottom, 16) | (mix(bar.top, bar.bottom, 8) << 8) |
                                          (mix(bar.top, bar.bottom, 0) << 16);
                // Eight equal bands cover the bar. The first bar's 60-pixel height gives bands 7.5
                // high.
                const double h = bar.r.height() / kBands;
                plain.fillRect({bar.r.x(), bar.r.y() + i * h, bar.r.width(), h}, ref);
            }
        }
    }
    // Title and legend.
    f.object(2, FontObject, font(16, UnitPoint, 1, QStringLiteral("Arial")));
    f.object(3, FormatObject, stringFormat(0, 1, 0));
    // The low bits name font 2 and 0x8000 makes the first field a colour. Then come format 3, the
    // length 7 of "Revenue" and the layout rectangle. plus() pads the 14 text bytes to 16.
    f.plus(DrawString, 0x8000 | 2,
           Bytes().u32(0xFF000000).u32(3).u32(7).rect({0, 6, 320, 30}).utf16(QStringLiteral("Revenue")));
    if (dual)
        plain.text({122, 27}, QStringLiteral("Revenue"), 0x000000, 21);
    f.plus(FillRects, 0x8000, rects(0xFF0000C0, {QRectF(250, 12, 12, 12)}));
    f.object(4, FontObject, font(9, UnitPoint, 0, QStringLiteral("Arial")));
    // Format 0xFFFFFFFF and an empty layout rectangle go with a text length of 4.
    f.plus(DrawString, 0x8000 | 4,
           Bytes().u32(0xFF000000).u32(0xFFFFFFFF).u32(4).rect({266, 10, 0, 0}).utf16(QStringLiteral("2024")));
    if (dual) {
        plain.fillRect({250, 12, 12, 12}, 0xC00000);
        plain.text({266, 22}, QStringLiteral("2024"), 0x000000, 12);
    }
    return f.bytes();
}

std::vector<ChartPoint> chartPoints() {
    // The first bar spans (60..100, 140..200), so its centre is (80, 170). Halfway from 0x8080FF
    // to 0x0000C0 gives red 64, green 64 and blue 223.5, written here as 224.
    return {{{80, 170}, QColor(64, 64, 224)},  {{140, 140}, QColor(240, 144, 64)},
            {{200, 155}, QColor(64, 208, 64)}, {{260, 125}, QColor(224, 64, 64)},
            {{170, 100}, Qt::white},           {{300, 150}, Qt::white}};
}

bool writeFixtures(const QString& folder) {
    const QDir dir(folder);
    // All three files are built before the first one is written.
    for (const auto& [name, bytes] : {std::pair{QStringLiteral("chart-dual.emf"), chart(Kind::Dual)},
                                      std::pair{QStringLiteral("chart-emfplus.emf"), chart(Kind::PlusOnly)},
                                      std::pair{QStringLiteral("sampler.emf"), sampler()}}) {
        QFile file(dir.filePath(name));
        // A short write counts as failure. The loop stops at the first failure, so files already
        // written stay on disk. The folder is not created here.
        if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
            return false;
    }
    return true;
}

QByteArray sampler() {
    File f(Kind::PlusOnly);
    f.object(0, BrushObject, hatchBrush(5, 0xFF000000, 0xFFFFFF80));
    f.plus(FillRects, 0, rects(0, {QRectF(10, 10, 100, 100)}));
    f.object(1, BrushObject,
             pathBrush({{130, 10}, {230, 10}, {230, 110}, {130, 110}}, {180, 60}, 0xFFFF0000, 0xFF0000FF));
    f.plus(FillEllipse, 1, Bytes().u32(1).rect({130, 10, 100, 100}));
    QImage tile(10, 10, QImage::Format_ARGB32);
    tile.fill(qRgb(255, 0, 0));
    for (int y = 0; y < 10; ++y)
        for (int x = 5; x < 10; ++x)
            tile.setPixel(x, y, qRgb(0, 0, 255));
    // 0x00021808 gives 24 bits, so each 10-pixel row of the tile takes 32 bytes: red in columns
    // 0-4, blue in columns 5-9.
    f.object(2, BrushObject, textureBrush(bitmapImage(tile, 0x00021808)));
    f.plus(FillRects, 2, rects(2, {QRectF(250, 10, 60, 100)}));
    PenStyle dashed;
    dashed.lineStyle = 1;
    dashed.endCap = 0x14;
    f.object(3, PenObject, pen(3, solidBrush(0xFF0000FF), dashed));
    f.plus(DrawLines, 3, points({{10, 140}, {300, 140}}));
    // Mode 2 joins a rectangle with its own top half, so the clip equals the first rectangle.
    f.object(4, RegionObject, rectRegion({{10, 160, 140, 60}, {10, 160, 140, 30}}, 2));
    f.plus(SetClipRegion, 4);
    f.object(5, FontObject, font(40, UnitPixel, 1, QStringLiteral("Arial")));
    f.plus(DrawString, 0x8000 | 5,
           Bytes().u32(0xFF008000).u32(0xFFFFFFFF).u32(4).rect({10, 165, 0, 0}).utf16(QStringLiteral("EMF+")));
    // Resetting the clip keeps the image that follows from being clipped by the region.
    f.plus(ResetClip);
    QImage q(4, 4, QImage::Format_ARGB32);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x)
            q.setPixel(x, y,
                       y < 2 ? (x < 2 ? qRgb(255, 0, 0) : qRgb(0, 255, 0))
                             : (x < 2 ? qRgb(0, 0, 255) : qRgb(255, 255, 255)));
    f.object(6, ImageObject, pngImage(q));
    // The source rectangle is the whole 4 x 4 image, stretched to 100 x 80 at (200, 150).
    f.plus(DrawImage, 6, Bytes().u32(0xFFFFFFFF).u32(UnitPixel).rect({0, 0, 4, 4}).rect({200, 150, 100, 80}));
    return f.bytes();
}

} // namespace emfplus
