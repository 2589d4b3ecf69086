// SPDX-License-Identifier: GPL-2.0-or-later
#include "platform/picture/EmfPlainText.h"

#include "platform/picture/EmfPlainRecords.h"

#include <QFontMetricsF>
#include <QGlyphRun>
#include <QPainter>
#include <QRawFont>

#include <cmath>
#include <optional>
#include <vector>

namespace picture::plain {
namespace {

// A line of text as a text record gives it.
struct TextRun {
    QPointF reference;
    QString string;
    std::uint32_t options = 0;
    QRectF box;
    bool hasBox = false;
    std::vector<double> dx; // advance after each character, logical units; empty: the font's own
    std::vector<double> dy; // with ETO_PDY: the advance downwards too
};

QString characters(const EmfByteReader& record, std::size_t at, std::size_t count, bool wide) {
    QString string;
    const std::size_t bytes = count * (wide ? 2 : 1);
    if (count > 65536 || !record.holds(at, bytes))
        return string;
    for (std::size_t i = 0; i < count; ++i) {
        if (wide)
            string.append(QChar(static_cast<char16_t>(record.u16At(at + 2 * i))));
        else
            string.append(QChar::fromLatin1(static_cast<char>(record.u8At(at + i))));
    }
    return string;
}

// Writers leave the box empty (right and bottom before left and top) when there is none.
bool boxAt(const EmfByteReader& record, std::size_t at, TextRun& run) {
    run.box = record.rectAt(at);
    return record.i32At(at + 8) > record.i32At(at) && record.i32At(at + 12) > record.i32At(at + 4);
}

// EMR_EXTTEXTOUTA and W.
std::optional<TextRun> extTextOut(const EmfByteReader& record, bool wide) {
    const std::size_t emr = 36;
    TextRun run;
    run.reference = record.pointAt(emr);
    const std::size_t chars = record.u32At(emr + 8);
    run.options = record.u32At(emr + 16);
    run.hasBox = boxAt(record, emr + 20, run);
    run.string = characters(record, record.u32At(emr + 12), chars, wide);
    if (run.string.size() != static_cast<qsizetype>(chars))
        return std::nullopt;
    // ETO_PDY: a pair of values for each character, across and down.
    const std::size_t each = (run.options & 0x2000) ? 2 : 1;
    const std::size_t offDx = record.u32At(emr + 36);
    if (offDx != 0 && offDx <= record.size() && chars <= (record.size() - offDx) / (4 * each)) {
        for (std::size_t i = 0; i < chars; ++i) {
            run.dx.push_back(record.i32At(offDx + 4 * each * i));
            if (each == 2)
                run.dy.push_back(record.i32At(offDx + 8 * i + 4));
        }
    }
    return run;
}

// EMR_SMALLTEXTOUT: text without spacing, its box left out with ETO_NO_RECT, its characters of
// one byte with ETO_SMALL_CHARS.
std::optional<TextRun> smallTextOut(const EmfByteReader& record) {
    TextRun run;
    run.reference = record.pointAt(8);
    const std::size_t chars = record.u32At(16);
    run.options = record.u32At(20);
    std::size_t at = 36;
    if (!(run.options & 0x100)) {
        run.hasBox = boxAt(record, at, run);
        at += 16;
    }
    run.string = characters(record, at, chars, !(run.options & 0x200));
    if (run.string.size() != static_cast<qsizetype>(chars))
        return std::nullopt;
    return run;
}

QList<quint32> glyphsOf(const QString& run) {
    QList<quint32> glyphs;
    for (QChar c : run)
        glyphs.append(c.unicode());
    return glyphs;
}

// Draws a run of characters, or of glyph numbers of `raw`, at `at` as text or filled as outlines.
void drawRun(QPainter& painter, QPointF at, const QString& run, const QFont& font, const QRawFont* raw, bool outlines,
             const QColor& colour) {
    if (raw) {
        if (!raw->isValid())
            return;
        QGlyphRun glyphRun;
        glyphRun.setRawFont(*raw);
        const QList<quint32> glyphs = glyphsOf(run);
        QList<QPointF> positions;
        double along = 0;
        const QList<QPointF> advances = raw->advancesForGlyphIndexes(glyphs);
        for (const QPointF& a : advances) {
            positions.append(QPointF(along, 0));
            along += a.x();
        }
        glyphRun.setGlyphIndexes(glyphs);
        glyphRun.setPositions(positions);
        if (outlines) {
            QPainterPath path;
            for (qsizetype i = 0; i < glyphs.size(); ++i)
                path.addPath(raw->pathForGlyph(glyphs[i]).translated(at + positions[i]));
            painter.fillPath(path, colour);
        } else {
            painter.drawGlyphRun(at, glyphRun);
        }
        return;
    }
    if (outlines) {
        QPainterPath path;
        path.addText(at, font, run);
        painter.fillPath(path, colour);
    } else {
        painter.drawText(at, run);
    }
}

void drawText(DeviceContext& dc, const TextRun& line) {
    const QString& string = line.string;
    const std::uint32_t options = line.options;
    const QRectF& box = line.box;
    const bool hasBox = line.hasBox;
    const std::vector<double>& dx = line.dx;
    const std::vector<double>& dy = line.dy;
    if (!dc.drawing())
        return;
    State& state = dc.state();
    QPainter& painter = dc.painter();
    dc.applyTransform();
    if ((options & 0x2) && hasBox) // opaque: the box is filled with the background colour
        painter.fillRect(box, state.bkColour);
    if (string.isEmpty())
        return;
    painter.save();
    if ((options & 0x4) && hasBox) // clipped to the box
        painter.setClipRect(box, Qt::IntersectClip);
    QPointF origin = (state.textAlign & 1) ? state.position : line.reference;
    // Fonts are laid out at a fixed pixel size and scaled to the logical height, so heights of a
    // fraction of a unit or of thousands of units come out right.
    QFont font = state.font.font;
    font.setPixelSize(static_cast<int>(kTextLayoutPx));
    const QFontMetricsF metrics(font);
    // Glyph numbers of the font rather than characters, as printer drivers and EMF+ writers leave them.
    const bool glyphIndices = options & 0x10;
    const QRawFont raw = glyphIndices ? QRawFont::fromFont(font) : QRawFont();
    const auto advanceOf = [&](const QString& run) {
        if (!glyphIndices)
            return metrics.horizontalAdvance(run);
        double sum = 0;
        if (raw.isValid())
            for (const QPointF& a : raw.advancesForGlyphIndexes(glyphsOf(run)))
                sum += a.x();
        return sum;
    };
    double height = std::abs(state.font.height);
    if (height == 0)
        height = 12;
    // A positive height is the cell height (ascent + descent); a negative one the em height.
    const double scale =
        state.font.height > 0 ? height / (metrics.ascent() + metrics.descent()) : height / kTextLayoutPx;
    // Text stands upright on the page whatever the direction of the logical y axis.
    const QTransform t = dc.logicalToTarget();
    const double ySign = (t.m22() * t.m11() - t.m12() * t.m21()) < 0 ? -1.0 : 1.0;
    double width = 0;
    if (!dx.empty())
        for (double d : dx)
            width += d / scale;
    else
        width = advanceOf(string);
    double x = 0;
    const std::uint32_t horizontal = state.textAlign & 6;
    if (horizontal == 6)
        x = -width / 2;
    else if (horizontal == 2)
        x = -width;
    double y = metrics.ascent(); // top
    const std::uint32_t vertical = state.textAlign & 24;
    if (vertical == 24)
        y = 0; // baseline
    else if (vertical == 8)
        y = -metrics.descent(); // bottom
    painter.translate(origin);
    painter.rotate(-state.font.escapement * ySign);
    painter.scale(scale, scale * ySign);
    painter.setFont(font);
    painter.setPen(state.textColour);
    // In the opaque background mode text stands on its cell filled with the background colour.
    if (state.opaqueBk && !((options & 0x2) && hasBox))
        painter.fillRect(QRectF(x, y - metrics.ascent(), width, metrics.ascent() + metrics.descent()), state.bkColour);
    // Glyphs of a normal size go through the font engine's glyph cache; letters drawn huge,
    // sheared or nearly flat are filled as outlines, which any transform can take.
    const QTransform device = painter.worldTransform();
    const double devicePx = kTextLayoutPx * std::sqrt(std::abs(device.determinant()));
    const bool finite = std::isfinite(device.m11()) && std::isfinite(device.m12()) && std::isfinite(device.m21()) &&
                        std::isfinite(device.m22()) && std::isfinite(device.dx()) && std::isfinite(device.dy());
    if (!finite || devicePx < 0.5) {
        painter.restore();
        return;
    }
    const bool outlines = glyphsAsOutlines(device);
    const QRawFont* glyphs = glyphIndices ? &raw : nullptr;
    if (dx.empty()) {
        drawRun(painter, QPointF(x, y), string, font, glyphs, outlines, state.textColour);
    } else {
        QPointF at(x, y);
        for (qsizetype i = 0; i < string.size(); ++i) {
            const auto k = static_cast<std::size_t>(i);
            drawRun(painter, at, QString(string[i]), font, glyphs, outlines, state.textColour);
            at += QPointF(dx[k] / scale, k < dy.size() ? dy[k] / (scale * ySign) : 0);
        }
    }
    painter.restore();
    if (state.textAlign & 1) {
        QPointF advance(dx.empty() ? width * scale : 0, 0);
        for (std::size_t k = 0; k < dx.size(); ++k)
            advance += QPointF(dx[k], k < dy.size() ? dy[k] : 0);
        state.position += advance;
    }
}

} // namespace

bool playTextRecord(DeviceContext& dc, const EmfByteReader& record, std::uint32_t type) {
    if (type != ExtTextOutA && type != ExtTextOutW && type != SmallTextOut)
        return false;
    const std::optional<TextRun> run =
        type == SmallTextOut ? smallTextOut(record) : extTextOut(record, type == ExtTextOutW);
    if (run)
        drawText(dc, *run);
    return true;
}

} // namespace picture::plain
