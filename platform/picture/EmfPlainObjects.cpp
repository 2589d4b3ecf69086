// SPDX-License-Identifier: GPL-2.0-or-later
#include "platform/picture/EmfPlainObjects.h"

#include "common/Font.h"
#include "platform/picture/EmfDib.h"
#include "platform/picture/EmfPlainRecords.h"

#include <QImage>

#include <algorithm>
#include <cmath>
#include <iterator>
#include <utility>

namespace picture::plain {
namespace {

// Line styles; 5 is the null pen.
Qt::PenStyle penStyle(std::uint32_t style) {
    // The low four bits hold the line style. Values other than 5 go through emfDashStyle, which
    // maps 0–4 and turns anything else solid.
    return (style & 0xF) == 5 ? Qt::NoPen : emfDashStyle(style & 0xF);
}

// Hatch values 0–4 map to the listed patterns; any other value gives the diagonal cross.
Qt::BrushStyle hatch(std::uint32_t h) {
    static constexpr Qt::BrushStyle kHatches[] = {Qt::HorPattern, Qt::VerPattern, Qt::FDiagPattern, Qt::BDiagPattern,
                                                  Qt::CrossPattern};
    return h < std::size(kHatches) ? kHatches[h] : Qt::DiagCrossPattern;
}

// The two pen records differ in layout. The extended pen has its style at 28, an unsigned width at
// 32 and its colour at 40. The plain pen has its style at 12, its width as the absolute value of
// the signed value at 16, and its colour at 24.
Pen readPen(const EmfByteReader& record, bool extended) {
    Pen p;
    const std::uint32_t style = extended ? record.u32At(28) : record.u32At(12);
    p.width = extended ? record.u32At(32) : std::abs(static_cast<double>(record.i32At(16)));
    p.colour = colorRef(extended ? record.u32At(40) : record.u32At(24));
    p.style = penStyle(style);
    // An extended pen with 1 at offset 36 is also null; 1 is the style readBrush treats as the
    // null brush.
    p.null = p.style == Qt::NoPen || (extended && record.u32At(36) == 1);
    // The cap bits give 0x100 square and 0x200 flat, else round. The join bits give 0x1000 bevel
    // and 0x2000 miter, else round. For example, style 0x2201 gives a dashed pen with flat caps
    // and miter joins.
    const std::uint32_t cap = style & 0xF00;
    p.cap = cap == 0x100 ? Qt::SquareCap : (cap == 0x200 ? Qt::FlatCap : Qt::RoundCap);
    const std::uint32_t join = style & 0xF000;
    p.join = join == 0x1000 ? Qt::BevelJoin : (join == 0x2000 ? Qt::MiterJoin : Qt::RoundJoin);
    return p;
}

// Style 1 is null and style 2 is hatched, with the hatch at offset 20. Every other style becomes a
// solid brush of the colour at 16.
Brush readBrush(const EmfByteReader& record) {
    Brush b;
    const std::uint32_t style = record.u32At(12);
    const QColor colour = colorRef(record.u32At(16));
    if (style == 1) {
        b.null = true;
    } else if (style == 2) {
        b.brush = QBrush(colour, hatch(record.u32At(20)));
        b.hatched = true;
    } else {
        b.brush = QBrush(colour);
    }
    return b;
}

// A brush of a bitmap's pattern; a monochrome one takes the text and background colours.
Brush readPatternBrush(const EmfByteReader& record, bool monochrome, const State& state,
                       const DecodeLimits& decodeLimits) {
    // The image is baked into the brush, so a monochrome pattern keeps the text and background
    // colours of the state at creation. A bitmap that fails to decode gives a grey brush, so fills
    // with it still show.
    Brush b;
    const QImage image =
        readDib(record, {record.u32At(16), record.u32At(20), record.u32At(24), record.u32At(28), record.u32At(12)},
                monochrome ? DibColours::TextAndBack : DibColours::Own, state, decodeLimits);
    if (image.isNull())
        b.brush = QBrush(Qt::gray);
    else
        b.brush = QBrush(image);
    return b;
}

// The height at 12 keeps its sign, which drawText reads as cell or em height. The escapement at 20
// is in tenths of a degree, so 900 gives 90. The face name is read as up to 32 UTF-16 units from
// offset 40, ending at a zero or the record's end. An empty name falls back to Arial.
Font readFont(const EmfByteReader& record) {
    Font f;
    f.height = record.i32At(12);
    f.escapement = record.i32At(20) / 10.0;
    const int weight = record.i32At(28);
    QString face;
    for (std::size_t i = 0; i < 32 && 40 + 2 * i + 2 <= record.size(); ++i) {
        const auto c = record.u16At(40 + 2 * i);
        if (c == 0)
            break;
        face.append(QChar(static_cast<char16_t>(c)));
    }
    FontValue value;
    value.name = face.isEmpty() ? QStringLiteral("Arial") : face;
    // drawText replaces the size with a fixed pixel size, so this 10 matters only until then.
    value.size = 10;
    value.bold = weight >= 600;
    value.italic = record.holds(32, 1) && record.u8At(32) != 0;
    value.underline = record.holds(33, 1) && record.u8At(33) != 0;
    value.strikethrough = record.holds(34, 1) && record.u8At(34) != 0;
    f.font = value.toQFont();
    // A positive weight at 28 overrides the bold flag's weight, clamped to 100–900. Zero or less
    // keeps what toQFont set.
    if (weight > 0)
        f.font.setWeight(static_cast<QFont::Weight>(std::clamp(weight, 100, 900)));
    return f;
}

QRgb paletteEntry(std::uint32_t e) {
    // Red is in the low byte; the fourth byte is dropped.
    return qRgb(static_cast<int>(e & 0xFF), static_cast<int>((e >> 8) & 0xFF), static_cast<int>((e >> 16) & 0xFF));
}

Colours readPalette(const EmfByteReader& record) {
    Colours palette;
    // The entry count at 14 is capped at 1024. Reading also stops at the record's end, so the
    // palette can hold fewer entries than the count.
    const std::size_t count = std::min<std::size_t>(record.u16At(14), 1024);
    for (std::size_t i = 0; i < count && 16 + 4 * i + 4 <= record.size(); ++i)
        palette.push_back(paletteEntry(record.u32At(16 + 4 * i)));
    return palette;
}

// The stock brushes: white, light grey, grey, dark grey, black, the null brush and the DC brush.
std::optional<Brush> stockBrush(std::uint32_t n) {
    Brush b;
    switch (n) {
    case 0:
    case 1:
    case 2:
    case 3:
    case 4: {
        // Indices 0–4 index this table of greys directly.
        static const int greys[] = {255, 192, 128, 64, 0};
        b.brush = QBrush(QColor(greys[n], greys[n], greys[n]));
        return b;
    }
    case 5:
        b.null = true;
        return b;
    case 18: // the DC brush, in its first colour
        return b;
    default:
        return std::nullopt;
    }
}

// The stock pens: white, black, the null pen and the DC pen.
std::optional<Pen> stockPen(std::uint32_t n) {
    Pen p;
    switch (n) {
    case 6:
        p.colour = Qt::white;
        return p;
    case 7:
    case 19: // the DC pen, in its first colour
        return p;
    case 8:
        p.null = true;
        return p;
    default:
        return std::nullopt;
    }
}

// Stock fonts are indices 10–14, 16 and 17; selectStock gives each of them the default font.
bool stockFont(std::uint32_t n) {
    return (n >= 10 && n <= 14) || n == 16 || n == 17;
}

} // namespace

ObjectTable::ObjectTable(std::uint32_t maxObjects, const DecodeLimits& decodeLimits)
    : m_maxObjects(maxObjects), m_decodeLimits(decodeLimits) {}

bool ObjectTable::play(std::uint32_t type, const EmfByteReader& record, State& state) {
    // Each record handled here names its object at offset 8. The record is reported handled even
    // when that index is unknown or out of range.
    const std::uint32_t index = record.u32At(8);
    switch (type) {
    case SelectObject:
        select(index, state);
        break;
    case DeleteObject:
        // Erasing an unknown index does nothing. A selected object stays in the state, which holds
        // its own copy.
        m_objects.erase(index);
        break;
    case SelectPalette:
        selectPalette(index, state);
        break;
    case SetPaletteEntries:
        setPaletteEntries(record);
        break;
    case CreatePen:
    case ExtCreatePen:
        store(index, readPen(record, type == ExtCreatePen));
        break;
    case CreateBrushIndirect:
        store(index, readBrush(record));
        break;
    case CreateDibPatternBrushPt:
    case CreateMonoBrush:
        store(index, readPatternBrush(record, type == CreateMonoBrush, state, m_decodeLimits));
        break;
    case CreatePalette:
        store(index, readPalette(record));
        break;
    case ExtCreateFontIndirectW:
        store(index, readFont(record));
        break;
    default:
        return false;
    }
    return true;
}

std::optional<Brush> ObjectTable::brush(std::uint32_t index, const Brush& current) const {
    // The stock bit is masked off. A stock index that is not a stock brush, such as stock pen
    // 0x80000007, gives `current`.
    if (index & kStockObject)
        return stockBrush(index & 0x7FFFFFFF).value_or(current);
    const auto it = m_objects.find(index);
    if (it == m_objects.end())
        return std::nullopt;
    if (const Brush* brush = std::get_if<Brush>(&it->second))
        return *brush;
    return std::nullopt;
}

void ObjectTable::store(std::uint32_t index, Object o) {
    // Index 0 and indices at or beyond the limit are dropped. Storing to an index in use replaces
    // its object, whatever its kind.
    if (index == 0 || index >= m_maxObjects)
        return;
    m_objects[index] = std::move(o);
}

void ObjectTable::select(std::uint32_t index, State& state) const {
    if (index & kStockObject) {
        selectStock(index & 0x7FFFFFFF, state);
        return;
    }
    const auto it = m_objects.find(index);
    if (it == m_objects.end())
        return;
    // Palettes are selected by their own record.
    if (const Pen* pen = std::get_if<Pen>(&it->second))
        state.pen = *pen;
    else if (const Brush* brush = std::get_if<Brush>(&it->second))
        state.brush = *brush;
    else if (const Font* font = std::get_if<Font>(&it->second))
        state.font = *font;
}

void ObjectTable::selectPalette(std::uint32_t index, State& state) const {
    if (index & kStockObject) {
        // Any stock palette index clears the selected palette.
        state.palette.reset();
        return;
    }
    const auto it = m_objects.find(index);
    if (it == m_objects.end())
        return;
    if (const Colours* palette = std::get_if<Colours>(&it->second))
        state.palette = std::make_shared<const Colours>(*palette);
}

void ObjectTable::setPaletteEntries(const EmfByteReader& record) {
    // The palette index is at 8, the first entry at 12 and the count at 16. An index that holds no
    // palette ignores the record.
    const auto it = m_objects.find(record.u32At(8));
    Colours* entries = it != m_objects.end() ? std::get_if<Colours>(&it->second) : nullptr;
    if (!entries)
        return;
    Colours& palette = *entries;
    const std::size_t start = record.u32At(12);
    const std::size_t count = record.u32At(16);
    // Both values are capped at 1024, so the palette never grows past 2048 entries. For example,
    // start 250 and count 10 grow a 256-entry palette to 260, with new entries black.
    if (start > 1024 || count > 1024)
        return;
    if (palette.size() < start + count)
        palette.resize(start + count, qRgb(0, 0, 0));
    // Entries past the record's end keep their earlier value or the black fill.
    for (std::size_t i = 0; i < count && 20 + 4 * i + 4 <= record.size(); ++i)
        palette[start + i] = paletteEntry(record.u32At(20 + 4 * i));
}

void selectStock(std::uint32_t n, State& state) {
    // Stock brushes are tried first, then pens, then fonts. Their indices don't overlap, and an
    // index that is none of them leaves the state unchanged.
    if (const auto brush = stockBrush(n))
        state.brush = *brush;
    else if (const auto pen = stockPen(n))
        state.pen = *pen;
    else if (stockFont(n))
        state.font = defaultFont();
}

QPainterPath regionAt(const EmfByteReader& record, std::size_t at) {
    // The rectangle count sits 8 bytes into the region header, and the rectangles follow its 32
    // bytes, 16 bytes each. Reading stops at the count, at 100000 rectangles or at the record's
    // end. For example, at 28 two rectangles occupy 60–91, so the record needs 92 bytes.
    const std::size_t n = record.u32At(at + 8);
    QPainterPath region;
    for (std::size_t i = 0; i < n && i < 100000 && at + 32 + 16 * (i + 1) <= record.size(); ++i)
        region.addRect(record.rectAt(at + 32 + 16 * i));
    // Simplifying merges overlapping rectangles into one outline, so a frame follows the union's
    // edges.
    return region.simplified();
}

} // namespace picture::plain
