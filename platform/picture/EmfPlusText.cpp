// SPDX-License-Identifier: GPL-2.0-or-later
#include "platform/picture/EmfPlusText.h"

#include "platform/picture/EmfPlusGeometry.h"

#include <QFontMetricsF>
#include <QGlyphRun>
#include <QPaintEngine>
#include <QPainter>
#include <QRawFont>
#include <QTextLayout>
#include <QTextOption>

#include <algorithm>
#include <cmath>
#include <optional>
#include <vector>

namespace picture::plus {
namespace {

// The font laid out at kTextLayoutPx scaled to its size in world units.
double fontScale(const DrawingState& state, const Font& f) {
    const double em = state.toWorld(f.emSize, f.unit);
    // A zero, negative or NaN size gives 0, which setUpText rejects.
    return em > 0 ? em / kTextLayoutPx : 0;
}
bool drawableScale(const DrawingState& state, double scale) {
    const QTransform t = state.worldToTarget();
    // The square root of |determinant| is the transform's mean linear scale. The em drawn on the
    // target must be finite, at least half a pixel and under 20000 pixels. For example, an em of
    // 12 world units under a scale of 2 both ways comes to 24 px.
    const double device = kTextLayoutPx * scale * std::sqrt(std::abs(t.determinant()));
    return std::isfinite(device) && device >= 0.5 && device < 20000;
}

// On pixels, glyphs of a normal size go through the font engine's glyph cache; letters drawn huge,
// turned, sheared or nearly flat are filled as outlines, which any transform can take.
bool needsOutlines(const QPainter& painter) {
    // Documents (a printed page, SVG) keep text as text at any size.
    if (const QPaintEngine* engine = painter.paintEngine()) {
        const QPaintEngine::Type type = engine->type();
        if (type == QPaintEngine::Pdf || type == QPaintEngine::SVG || type == QPaintEngine::Picture)
            return false;
    }
    // For any other engine, or none, the painter's world transform decides.
    return glyphsAsOutlines(painter.worldTransform());
}

// The outlines of `text` laid out as drawText lays it out in `box` (a box of no size: lines
// placed at its corner by the alignment).
QPainterPath textOutlines(const QFont& font, const QRectF& box, int align, const QString& text) {
    QTextLayout layout(text, font);
    QTextOption option;
    // Without TextWordWrap, lines break only at explicit line breaks.
    option.setWrapMode((align & Qt::TextWordWrap) ? QTextOption::WordWrap : QTextOption::ManualWrap);
    layout.setTextOption(option);
    const bool boxed = box.width() > 0;
    layout.beginLayout();
    double y = 0;
    std::vector<QTextLine> lines;
    for (QTextLine line = layout.createLine(); line.isValid() && lines.size() < 10000; line = layout.createLine()) {
        // Unboxed text gets a width of 1e7, so it does not wrap; at most 10000 lines are laid out.
        line.setLineWidth(boxed ? box.width() : 1e7);
        line.setPosition(QPointF(0, y));
        y += line.height();
        lines.push_back(line);
    }
    layout.endLayout();
    const double h = align & Qt::AlignBottom ? 1.0 : (align & Qt::AlignVCenter ? 0.5 : 0.0);
    // The block is moved by the leftover height times 0, 0.5 or 1. With a box of no height and a
    // block 30 high, AlignBottom gives dy = -30, so the text ends at the corner.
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

// What a text record draws with, once the painter is ready for it.
struct TextSetup {
    Brush brush;
    // Dividing the font's world em by kTextLayoutPx gives this value, which the painter's scale
    // applies.
    double scale; // world units per pixel of the font laid out at kTextLayoutPx
    QFont font;   // laid out at kTextLayoutPx
};

// The font and brush a text record names (by its flags and `brushValue`), when the record was read
// whole (`readable`), both exist and the text comes out at a size that can be drawn.
std::optional<TextSetup> setUpText(DrawingState& state, const ObjectTable& objects, std::uint16_t flags,
                                   std::uint32_t brushValue, bool readable) {
    const Font* font = objects.get<Font>(flags & 0xFF);
    const auto brush = objects.brushFor(flags, brushValue);
    // The record is readable only when the reader stayed whole and there is text or glyphs to
    // draw.
    if (!readable || !font || !brush)
        return std::nullopt;
    const double scale = fontScale(state, *font);
    // prepare() comes last, so the painter is set up only for text that will be drawn.
    if (scale <= 0 || !drawableScale(state, scale) || !state.prepare())
        return std::nullopt;
    QFont qfont = font->font;
    // The font is always laid out at one pixel size and the painter is scaled by `scale`, so glyph
    // shapes and metrics come from a single size whatever the em.
    qfont.setPixelSize(static_cast<int>(kTextLayoutPx));
    return TextSetup{*brush, scale, qfont};
}

} // namespace

void drawString(DrawingState& state, const ObjectTable& objects, std::uint16_t flags, EmfByteReader& r) {
    QPainter& painter = state.painter();
    const std::uint32_t brushValue = r.u32();
    const std::uint32_t formatId = r.u32();
    const std::size_t length = r.u32();
    const QRectF layout = r.rectF();
    // At most 65536 UTF-16 units are read.
    const QString text = r.utf16(std::min<std::size_t>(length, 65536));
    const auto setup = setUpText(state, objects, flags, brushValue, r.ok() && !text.isEmpty());
    if (!setup)
        return;
    const auto& [brush, scale, qfont] = *setup;
    const StringFormat* format = objects.get<StringFormat>(formatId);
    const StringFormat fmt = format ? *format : StringFormat{};
    int align = 0;
    // String format values 1 and 2 select centre and far alignment; any other value aligns near.
    align |= fmt.align == 1 ? Qt::AlignHCenter : (fmt.align == 2 ? Qt::AlignRight : Qt::AlignLeft);
    align |= fmt.lineAlign == 1 ? Qt::AlignVCenter : (fmt.lineAlign == 2 ? Qt::AlignBottom : Qt::AlignTop);
    const bool boxed = layout.width() > 0 && layout.height() > 0;
    // Flag 0x1000 turns wrapping off in a box. Flag 0x4000, or having no box, turns clipping off.
    if (boxed && !(fmt.flags & 0x1000))
        align |= Qt::TextWordWrap;
    if (!boxed || (fmt.flags & 0x4000))
        align |= Qt::TextDontClip;
    // Unboxed text is estimated as one em per character wide and one em tall: 5 characters at an
    // em of 10 cover 50 by 10.
    state.drew(boxed ? layout
                     : QRectF(layout.topLeft(),
                              QSizeF(kTextLayoutPx * scale * static_cast<double>(text.size()), kTextLayoutPx * scale)));
    painter.save();
    painter.translate(layout.topLeft());
    // After the translate, painter units are pixels of the font laid out at kTextLayoutPx, so the
    // box is divided by `scale` to match.
    painter.scale(scale, scale);
    if (fmt.flags & 0x2) { // vertical: lines run downwards
        painter.rotate(90);
    }
    painter.setFont(qfont);
    // The pen is cosmetic (width 0), and its brush is taken after the translate and scale, so
    // brushForPainter corrects for them.
    painter.setPen(QPen(state.brushForPainter(brush), 0));
    const QRectF box(0, 0, boxed ? layout.width() / scale : 0, boxed ? layout.height() / scale : 0);
    QString shown = text;
    // Carriage returns are dropped, so a CR LF pair breaks the line only once.
    shown.replace(QChar(u'\r'), QString());
    if (needsOutlines(painter)) {
        // fillPath does not clip to the box as drawText does, so the clip is added here unless
        // clipping is off.
        if (!(align & Qt::TextDontClip)) {
            painter.setClipRect(box, Qt::IntersectClip);
        }
        painter.fillPath(textOutlines(qfont, box, align, shown), state.brushForPainter(brush));
    } else {
        painter.drawText(box, align, shown);
    }
    painter.restore();
}

void drawDriverString(DrawingState& state, const ObjectTable& objects, std::uint16_t flags, EmfByteReader& r) {
    QPainter& painter = state.painter();
    const std::uint32_t brushValue = r.u32();
    const std::uint32_t options = r.u32();
    const std::uint32_t matrixPresent = r.u32();
    const std::size_t count = r.u32();
    // Counts that the remaining bytes cannot hold at 10 bytes per glyph are rejected before
    // anything is allocated.
    if (count > r.left() / 10)
        return;
    std::vector<std::uint16_t> glyphs(count);
    for (auto& g : glyphs)
        g = r.u16();
    const std::vector<QPointF> positions = readPoints(r, count, 0);
    QTransform matrix;
    // The record's matrix applies on top of the world transform, both to the bounds noted below
    // and to the painter.
    if (matrixPresent)
        matrix = readMatrix(r);
    const auto setup = setUpText(state, objects, flags, brushValue, r.ok() && !glyphs.empty());
    if (!setup)
        return;
    const auto& [brush, scale, qfont] = *setup;
    const double em = kTextLayoutPx * scale;
    // The bounds of the positions are widened by one em on every side to cover the glyphs drawn at
    // them.
    state.drew(matrix.mapRect(
        QPolygonF(QList<QPointF>(positions.begin(), positions.end())).boundingRect().adjusted(-em, -em, em, em)));
    painter.save();
    painter.setWorldTransform(matrix * painter.worldTransform());
    painter.setFont(qfont);
    // Bit 0 makes the values UTF-16 characters rather than glyph indexes. With bit 2, only the
    // first position is used and each later glyph follows the advance of the one before.
    const bool characters = options & 0x1;
    const bool realized = options & 0x4;
    const QFontMetricsF metrics(qfont);
    // In character mode no raw font is made here, so the outline path builds one for each glyph.
    QRawFont raw = characters ? QRawFont() : QRawFont::fromFont(qfont);
    QPointF pen = positions.front();
    for (std::size_t i = 0; i < glyphs.size(); ++i) {
        const QPointF at = realized && i > 0 ? pen : positions[i];
        painter.save();
        painter.translate(at);
        painter.scale(scale, scale);
        painter.setPen(QPen(state.brushForPainter(brush), 0));
        double advance = 0;
        if (needsOutlines(painter)) {
            const QRawFont outlineFont = raw.isValid() ? raw : QRawFont::fromFont(qfont);
            quint32 glyph = glyphs[i];
            if (characters) {
                const QList<quint32> found =
                    outlineFont.glyphIndexesForString(QString(QChar(static_cast<char16_t>(glyphs[i]))));
                // A character with no glyph in the font falls back to glyph 0.
                glyph = found.isEmpty() ? 0 : found.front();
            }
            if (outlineFont.isValid()) {
                painter.fillPath(outlineFont.pathForGlyph(glyph), state.brushForPainter(brush));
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
        // The advance is in layout pixels, so multiplying by `scale` gives world units: an advance
        // of 600 at scale 0.01 moves the next glyph 6 units right. A glyph whose advance is
        // unknown leaves the pen where it was.
        pen = at + QPointF(advance * scale, 0);
    }
    painter.restore();
}

} // namespace picture::plus
