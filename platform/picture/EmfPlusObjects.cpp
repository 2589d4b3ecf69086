// SPDX-License-Identifier: GPL-2.0-or-later
#include "platform/picture/EmfPlusObjects.h"

#include "common/Font.h"
#include "platform/picture/EmfPlayback.h"
#include "platform/picture/EmfPlusBrushes.h"
#include "platform/picture/EmfPlusGeometry.h"
#include "platform/picture/EmfPlusImages.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <vector>

namespace picture::plus {
namespace {

std::optional<QPainterPath> readRegionNode(EmfByteReader& r, int depth) {
    // Nesting deeper than 64 ends the region, so combined nodes cannot recurse without bound. A
    // reader that has already failed stops it too.
    if (depth > 64 || !r.ok())
        return std::nullopt;
    const std::uint32_t type = r.u32();
    switch (type) {
    case 0x10000000: { // rectangle
        QPainterPath p;
        // Normalized, so a negative width or height still covers its area.
        p.addRect(r.rectF().normalized());
        return p;
    }
    case 0x10000001: { // path
        const std::size_t length = r.u32();
        // The path is read from its own block of `length` bytes, so it cannot read into the next
        // node.
        EmfByteReader sub(r.bytes(length));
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
        // A combine node holds its two children in turn, and its type doubles as the combine mode.
        // The right child is read only after the left parses, and either failing fails the whole
        // region.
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

// The line caps 0 to 3 and the anchor caps 0x10 to 0x14; flat for any other.
CapKind capKindOf(std::uint32_t v) {
    static constexpr CapKind kLineCaps[] = {CapKind::Flat, CapKind::Square, CapKind::Round, CapKind::Triangle};
    static constexpr CapKind kAnchors[] = {CapKind::NoAnchor, CapKind::SquareAnchor, CapKind::RoundAnchor,
                                           CapKind::DiamondAnchor, CapKind::ArrowAnchor};
    // 0 flat, 1 square, 2 round, 3 triangle; 0x10 to 0x14 map to the anchors in the order listed.
    if (v < std::size(kLineCaps))
        return kLineCaps[v];
    if (v >= 0x10 && v - 0x10 < std::size(kAnchors))
        return kAnchors[v - 0x10];
    return CapKind::Flat;
}

Cap capOf(std::uint32_t v) {
    Cap c;
    c.kind = capKindOf(v);
    return c;
}

Cap readCustomCap(EmfByteReader& r) {
    const std::size_t size = r.u32();
    // The cap's data sits in its own sized block, so `r` moves past exactly `size` bytes whatever
    // the cap holds.
    EmfByteReader c(r.bytes(size));
    Cap cap;
    cap.custom = true;
    c.u32(); // version
    const std::uint32_t type = c.u32();
    if (type == 1) { // an adjustable arrow
        // The arrow's width and height are each clamped to 0..100.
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
        // Only base values below 4 count as line caps; anything else is flat.
        cap.kind = base < 4 ? capKindOf(base) : CapKind::Flat;
    }
    return cap;
}

Qt::PenJoinStyle joinOf(std::uint32_t v) {
    static constexpr Qt::PenJoinStyle kJoins[] = {Qt::MiterJoin, Qt::BevelJoin, Qt::RoundJoin, Qt::SvgMiterJoin};
    // Values past 3 fall back to a miter join.
    return v < std::size(kJoins) ? kJoins[v] : Qt::MiterJoin;
}

// Dash styles; 5 is a pattern of the pen's own.
Qt::PenStyle dashStyleOf(std::uint32_t v) {
    return v == 5 ? Qt::CustomDashLine : emfDashStyle(v);
}

std::optional<Pen> readPen(EmfByteReader& r, const ImageReading& reading) {
    r.u32(); // version
    r.u32(); // type
    const std::uint32_t flags = r.u32();
    Pen pen;
    pen.unit = unitOf(r.u32());
    // Taken as an absolute value, so a negative width strokes as a positive one.
    pen.width = std::abs(r.f32());
    // The optional fields follow in the order of their flag bits, each present only when its bit
    // is set, so the reads must keep this order.
    if (flags & 0x0001)
        readMatrix(r); // a pen transform shapes only calligraphic strokes; left aside
    if (flags & 0x0002)
        pen.start = capOf(r.u32());
    if (flags & 0x0004)
        pen.end = capOf(r.u32());
    if (flags & 0x0008)
        pen.join = joinOf(r.u32());
    if (flags & 0x0010)
        pen.miterLimit = std::clamp(r.f32(), 1.0, 1000.0);
    if (flags & 0x0020)
        pen.style = dashStyleOf(r.u32());
    if (flags & 0x0040) {
        const std::uint32_t c = r.u32();
        // Only dash cap 2 is round; every other value is flat.
        pen.dashCap = c == 2 ? Qt::RoundCap : Qt::FlatCap;
    }
    if (flags & 0x0080)
        pen.dashOffset = r.f32();
    if (flags & 0x0100) {
        const std::size_t count = r.u32();
        if (count > r.left() / 4)
            return std::nullopt;
        QList<qreal> dashes;
        // Clamping keeps every dash and gap positive and bounded.
        for (std::size_t i = 0; i < count; ++i)
            dashes.append(std::clamp(r.f32(), 0.01, 1000.0));
        // Dash patterns alternate dash and gap, so an odd count repeats its last entry: {3}
        // becomes {3, 3}, and {2, 1, 4} becomes {2, 1, 4, 4}.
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
        // A count that does not fit asks to skip more bytes than are left, so the pen's reads
        // fail.
        r.skip(count <= r.left() / 4 ? count * 4 : r.left() + 1); // compound lines draw as one
    }
    if (flags & 0x0800)
        pen.start = readCustomCap(r);
    if (flags & 0x1000)
        pen.end = readCustomCap(r);
    if (!r.ok())
        return std::nullopt;
    // The pen's brush follows every optional field. Only its QBrush is kept, not its bounds or its
    // device-space mark.
    const auto brush = readBrush(r, reading);
    if (!brush)
        return std::nullopt;
    pen.brush = brush->brush;
    return pen;
}

std::optional<Font> readFont(EmfByteReader& r) {
    r.u32(); // version
    Font f;
    f.emSize = std::abs(r.f32());
    f.unit = unitOf(r.u32());
    const std::int32_t style = r.i32();
    r.u32();
    const std::size_t length = r.u32();
    // At most 256 UTF-16 units of the family name are read.
    const QString family = r.utf16(std::min<std::size_t>(length, 256));
    if (!r.ok())
        return std::nullopt;
    FontValue value;
    value.name = family.isEmpty() ? QStringLiteral("Arial") : family;
    // A nominal size: the record's own size and unit are kept in emSize and unit for the drawing
    // to scale.
    value.size = 10;
    // Style bits: 1 bold, 2 italic, 4 underline, 8 strike-through.
    value.bold = style & 1;
    value.italic = style & 2;
    value.underline = style & 4;
    value.strikethrough = style & 8;
    f.font = value.toQFont();
    return f;
}

} // namespace

QPainterPath readPath(EmfByteReader& r) {
    r.u32(); // version
    const std::size_t count = r.u32();
    const std::uint32_t flags = r.u32();
    QPainterPath path;
    std::uint16_t pointFlags = 0;
    // Relative points win when both layout flags are set.
    if (flags & 0x0800)
        pointFlags = kRelative;
    else if (flags & 0x4000)
        pointFlags = kCompressed;
    const std::vector<QPointF> pts = readPoints(r, count, pointFlags);
    if (!r.ok())
        return path;
    std::vector<std::uint8_t> types;
    types.reserve(pts.size());
    if (flags & 0x1000) {
        // With flag 0x1000 the types are run-length coded. A byte with 0x40 set gives a count in
        // its low six bits, followed by the type to repeat; any other byte is one type. Runs are
        // cut off at the point count.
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
    // A type list that falls short of the points gives an empty path.
    if (types.size() != pts.size())
        return QPainterPath();
    // The point types pad to four bytes, so the reader skips the padding before whatever follows.
    r.align4();
    std::size_t i = 0;
    while (i < pts.size()) {
        const std::uint8_t kind = types[i] & 0x0F;
        std::size_t last = i;
        // Low nibble 0 starts a figure. The first point always moves, whatever its type, so the
        // path never draws a line from its origin.
        if (kind == 0 || path.elementCount() == 0) {
            path.moveTo(pts[i]);
        } else if (kind == 3 && i + 2 < pts.size()) {
            // Type 3 starts a Bezier that takes this point and the next two. With fewer than three
            // points left, it falls back to a line.
            path.cubicTo(pts[i], pts[i + 1], pts[i + 2]);
            last = i + 2;
        } else {
            path.lineTo(pts[i]);
        }
        // The close flag is read from the segment's last point, which for a Bezier is the third
        // one.
        if (types[last] & 0x80)
            path.closeSubpath();
        i = last + 1;
    }
    return path;
}

ObjectTable::ObjectTable(const ImageReading& reading) : m_reading(reading) {}

std::optional<Brush> ObjectTable::brushFor(std::uint16_t flags, std::uint32_t value) const {
    // With this flag the value is the colour itself. Otherwise it names a table slot, and a slot
    // holding anything but a brush gives nothing.
    if (flags & kColourBrush)
        return Brush{QBrush(colourOf(value)), false, std::nullopt};
    if (const Brush* b = get<Brush>(value))
        return *b;
    return std::nullopt;
}

void ObjectTable::define(int id, int type, std::span<const std::byte> data) {
    EmfByteReader r(data);
    Value value;
    switch (type) {
    // Object types 1 to 8 are brush, pen, path, region, image, font, string format and image
    // attributes. A kind that fails to read leaves monostate, so redefining a slot with bad data
    // empties it.
    case 1:
        if (auto b = readBrush(r, m_reading))
            value = *b;
        break;
    case 2:
        if (auto p = readPen(r, m_reading))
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
        // The node count is skipped: the tree is read by its own structure.
        r.u32(); // node count
        if (auto region = readRegionNode(r, 0))
            value = Region{*region};
        break;
    }
    case 5: {
        Image image = readImage(r, m_reading);
        // An image that is not usable is not stored.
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
        attributes.clamp = r.u32();
        value = attributes;
        break;
    }
    default:
        break;
    }
    // The object table holds at most one drawing's worth of decoded images.
    if (const Image* old = std::get_if<Image>(&m_objects[static_cast<std::size_t>(id)]))
        m_objectBytes -= std::min(m_objectBytes, old->bytes);
    // The bytes of an image already in the slot come off the count first, and min keeps the count
    // from wrapping, so redefining a slot does not charge twice. A new image that would take the
    // total past maxBytes is dropped and the slot left empty.
    if (const Image* image = std::get_if<Image>(&value)) {
        if (m_objectBytes + image->bytes > static_cast<std::size_t>(m_reading.decodeLimits.maxBytes))
            value = std::monostate{};
        else
            m_objectBytes += image->bytes;
    }
    m_objects[static_cast<std::size_t>(id)] = std::move(value);
}

// The object whose data has all arrived, defined from it.
void ObjectTable::defineWhole(int id, int type) {
    // The copy keeps the bytes alive after m_pending is reset. Resetting first means the next
    // continued record finds no leftover object.
    const QByteArray whole = m_pending.data;
    m_pending = Pending{};
    define(id, type, {reinterpret_cast<const std::byte*>(whole.constData()), static_cast<std::size_t>(whole.size())});
}

void ObjectTable::objectRecord(std::uint16_t flags, std::span<const std::byte> data) {
    // The low byte names the slot, the next seven bits the object type, and 0x8000 marks data
    // continued in further records.
    const int id = flags & 0xFF;
    const int type = (flags >> 8) & 0x7F;
    if (id >= kObjectSlots)
        return;
    if (flags & 0x8000) {
        if (data.size() < 4)
            return;
        // Each continued piece begins with the object's total size; the rest of the piece is data.
        const std::size_t total = EmfByteReader(data).u32At(0);
        // A piece for a different slot or type starts over and discards any unfinished object.
        if (m_pending.id != id || m_pending.type != type) {
            m_pending = Pending{id, type, total, {}};
            // A claimed size is not allocated up front: the data must arrive first.
        }
        // The total must stay within maxBytes, and the pieces must not add up to more than it:
        // with a total of 100 and 60 held, a piece may carry at most 40 data bytes.
        if (total > static_cast<std::size_t>(m_reading.decodeLimits.maxBytes) ||
            static_cast<std::size_t>(m_pending.data.size()) + data.size() - 4 > total) {
            m_pending = Pending{};
            return;
        }
        m_pending.data.append(reinterpret_cast<const char*>(data.data()) + 4, static_cast<qsizetype>(data.size() - 4));
        // Once the data reaches the total, the object is defined without waiting for a final
        // piece.
        if (static_cast<std::size_t>(m_pending.data.size()) >= m_pending.total)
            defineWhole(id, type);
        return;
    }
    // A record without the flag that matches the pending slot and type is that object's last
    // piece.
    if (m_pending.id == id && m_pending.type == type) {
        m_pending.data.append(reinterpret_cast<const char*>(data.data()), static_cast<qsizetype>(data.size()));
        defineWhole(id, type);
        return;
    }
    // Any other record drops an unfinished object and defines its own in one go.
    m_pending = Pending{};
    define(id, type, data);
}

} // namespace picture::plus
