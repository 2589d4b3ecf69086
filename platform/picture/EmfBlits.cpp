// SPDX-License-Identifier: GPL-2.0-or-later
#include "platform/picture/EmfBlits.h"

#include "platform/picture/EmfDib.h"
#include "platform/picture/EmfPlainRecords.h"

#include <QImage>
#include <QPaintEngine>
#include <QPainter>

#include <algorithm>
#include <iterator>
#include <optional>
#include <span>

namespace picture::plain {
namespace {

// Pairs a raster-operation code with the Qt composition mode that stands for it.
struct RopMode {
    std::uint32_t rop;
    QPainter::CompositionMode mode;
};

// The compositions raster operations stand for, on engines that combine pixels bit by bit.
constexpr RopMode kRasterModes[] = {
    {RopSrcAnd, QPainter::RasterOp_SourceAndDestination},
    {RopSrcPaint, QPainter::RasterOp_SourceOrDestination},
    {RopSrcInvert, QPainter::RasterOp_SourceXorDestination},
    {RopPatInvert, QPainter::RasterOp_SourceXorDestination},
    {RopSrcErase, QPainter::RasterOp_SourceAndNotDestination},
    {RopNotSrcCopy, QPainter::RasterOp_NotSource},
    {RopNotSrcErase, QPainter::RasterOp_NotSourceAndNotDestination},
    {RopMergePaint, QPainter::RasterOp_NotSourceOrDestination},
    {RopDstInvert, QPainter::RasterOp_NotDestination},
};

// Engines without bitwise operations (PDF, SVG) get the nearest blend, or nothing where none
// comes near.
constexpr RopMode kBlendModes[] = {
    {RopSrcAnd, QPainter::CompositionMode_Multiply},
    {RopSrcPaint, QPainter::CompositionMode_Lighten},
    {RopSrcInvert, QPainter::CompositionMode_Difference},
};

// A linear search that returns the first match, or nothing when the table lacks the operation.
std::optional<QPainter::CompositionMode> modeOf(std::span<const RopMode> modes, std::uint32_t rop) {
    for (const RopMode& m : modes)
        if (m.rop == rop)
            return m.mode;
    return std::nullopt;
}

// A painter with no engine counts as having no raster operations.
bool rasterOps(const QPainter& painter) {
    const QPaintEngine* engine = painter.paintEngine();
    return engine && engine->hasFeature(QPaintEngine::RasterOpModes);
}

// Operations of the brush's pattern with the destination, with no source bitmap.
void patternBlit(DeviceContext& dc, const QRectF& dest, std::uint32_t rop) {
    QPainter& painter = dc.painter();
    const Brush& brush = dc.state().brush;
    // A plain brush fill works on every engine; a null brush draws nothing.
    if (rop == RopPatCopy) {
        if (!brush.null)
            painter.fillRect(dest, brush.brush);
        return;
    }
    if (!rasterOps(painter))
        return; // inverting what lies beneath needs the pixels
    // Antialiased edges would invert some pixels only partly, so each pixel is either fully inside
    // the fill or fully outside it.
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.setCompositionMode(rop == RopDstInvert ? QPainter::RasterOp_NotDestination
                                                   : QPainter::RasterOp_SourceXorDestination);
    painter.fillRect(dest, rop == RopDstInvert || brush.null ? QBrush(Qt::black) : brush.brush);
}

// Draws `image` with `rop` once the painter's state is saved; false when the engine can do
// nothing like it.
bool drawWithRop(QPainter& painter, const QRectF& dest, QImage drawn, const QRectF& source, std::uint32_t rop) {
    // Plain copies need no composition and are drawn on every engine.
    if (rop != RopSrcCopy && rop != RopMergeCopy) {
        const QPaintEngine* engine = painter.paintEngine();
        // On a raster-capable engine, an operation missing from the table is drawn with the
        // painter's current composition, like a copy.
        if (rasterOps(painter)) {
            if (const auto mode = modeOf(kRasterModes, rop)) {
                // Bitwise operations see the opaque colours; they would not blend edges anyway.
                painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
                painter.setRenderHint(QPainter::Antialiasing, false);
                // Dropping alpha makes the bitwise operation act on whole colours.
                drawn = drawn.convertToFormat(QImage::Format_RGB32);
                painter.setCompositionMode(*mode);
            }
        } else if (rop == RopNotSrcCopy) {
            // Without raster operations, NotSrcCopy is done ahead of time by inverting a copy of
            // the pixels.
            drawn = drawn.convertToFormat(QImage::Format_RGB32);
            drawn.invertPixels();
        } else if (const auto blend = modeOf(kBlendModes, rop);
                   blend && engine && engine->hasFeature(QPaintEngine::BlendModes)) {
            painter.setCompositionMode(*blend);
        } else {
            // Nothing is drawn; any state changed here is undone by the caller's restore.
            return false;
        }
    }
    painter.drawImage(dest, drawn, source);
    return true;
}

// `dest` may have a negative width or height: the bitmap is drawn mirrored into it.
void drawBitmap(DeviceContext& dc, QRectF dest, QImage image, QRectF source, double opacity = 1.0,
                std::uint32_t rop = RopSrcCopy) {
    if (image.isNull() || dest.width() == 0 || dest.height() == 0 || rop == RopNop || !dc.drawing())
        return;
    // A negative extent mirrors the image and moves the source rectangle to match. For example,
    // with an image 100 wide, a source at x 10 of width 30 becomes x 100 - 10 - 30 = 60 after the
    // mirror.
    if (dest.width() < 0 || dest.height() < 0) {
        const bool across = dest.width() < 0;
        const bool down = dest.height() < 0;
        image = image.mirrored(across, down);
        if (across)
            source.moveLeft(image.width() - source.x() - source.width());
        if (down)
            source.moveTop(image.height() - source.y() - source.height());
        dest = dest.normalized();
    }
    dc.applyTransform();
    QPainter& painter = dc.painter();
    painter.save();
    // Multiplies rather than replaces, so AlphaBlend's constant alpha combines with any opacity
    // already in effect.
    painter.setOpacity(painter.opacity() * opacity);
    if (rop == RopBlackness || rop == RopWhiteness)
        painter.fillRect(dest, rop == RopBlackness ? Qt::black : Qt::white);
    else if (rop == RopPatCopy || rop == RopPatInvert || rop == RopDstInvert)
        patternBlit(dc, dest, rop);
    else
        drawWithRop(painter, dest, image, source, rop);
    painter.restore();
}

// A pattern operation with the brush, or plain black or white, over `dest` with no bitmap.
void drawWithoutBitmap(DeviceContext& dc, const QRectF& dest, std::uint32_t rop) {
    // The 1×1 image exists only to get past the null check in drawBitmap; each operation passed
    // here reaches a fill or patternBlit, which never read its pixels.
    drawBitmap(dc, dest, QImage(1, 1, QImage::Format_RGB32), QRectF(0, 0, 1, 1), 1.0, rop);
}

void stretchDibits(DeviceContext& dc, const EmfByteReader& r, const DecodeLimits& decodeLimits) {
    // Destination origin at 24 and 28 with its size at 72 and 76; source origin and size at 32 to
    // 44; the bitmap's header and bits offsets and sizes at 48 to 64.
    const QRectF dest(r.i32At(24), r.i32At(28), r.i32At(72), r.i32At(76));
    const QRectF source(r.i32At(32), r.i32At(36), r.i32At(40), r.i32At(44));
    const QImage image = readDib(r, {r.u32At(48), r.u32At(52), r.u32At(56), r.u32At(60), r.u32At(64)}, DibColours::Own,
                                 dc.state(), decodeLimits);
    // A bitmap stored bottom-up counts its source rows from the bottom.
    QRectF from = source;
    // With a header of at least 40 bytes, the height sits 8 bytes into it, and a positive value
    // means bottom-up rows. For example, with image height 100, source y 10 and height 20, the
    // source top becomes 70.
    if (!image.isNull() && r.u32At(52) >= 40 && r.i32At(r.u32At(48) + 8) > 0)
        from.moveTop(image.height() - source.y() - source.height());
    const std::uint32_t rop = r.u32At(68);
    // A record whose operation needs no source is still played when its bitmap is missing or fails
    // to decode.
    if (image.isNull() && (rop == RopPatCopy || rop == RopPatInvert || rop == RopDstInvert || rop == RopBlackness ||
                           rop == RopWhiteness)) {
        drawWithoutBitmap(dc, dest.normalized(), rop);
        return;
    }
    drawBitmap(dc, dest, image, from, 1.0, rop);
}

void blit(DeviceContext& dc, const EmfByteReader& r, std::uint32_t type, const DecodeLimits& decodeLimits) {
    if (type == StretchDIBits) {
        stretchDibits(dc, r, decodeLimits);
        return;
    }
    if (type == SetDIBitsToDevice) {
        const QImage image = readDib(r, {r.u32At(48), r.u32At(52), r.u32At(56), r.u32At(60), r.u32At(64)},
                                     DibColours::Own, dc.state(), decodeLimits);
        // The source has the destination's size, so the bitmap is never stretched.
        const QRectF dest(r.i32At(24), r.i32At(28), r.i32At(40), r.i32At(44));
        drawBitmap(dc, dest, image, QRectF(r.i32At(32), r.i32At(36), r.i32At(40), r.i32At(44)));
        return;
    }
    // The other four records share this layout: destination at 24 to 36, source origin at 44 and
    // 48, and a separate source size at 100 and 104 only for the stretching ones.
    const QRectF dest(r.i32At(24), r.i32At(28), r.i32At(32), r.i32At(36));
    const bool stretched = type == StretchBlt || type == AlphaBlend || type == TransparentBlt;
    const std::uint32_t blend = r.u32At(40);
    // The blend function is packed little-endian, so bits 16 to 23 hold the constant alpha and bit
    // 24 the per-pixel alpha flag. For example, 0x01800000 gives source alpha and a constant of
    // 128/255, about 0.5.
    const bool sourceAlpha = type == AlphaBlend && ((blend >> 24) & 1);
    const QImage image = readDib(r, {r.u32At(84), r.u32At(88), r.u32At(92), r.u32At(96), r.u32At(80)},
                                 sourceAlpha ? DibColours::SourceAlpha : DibColours::Own, dc.state(), decodeLimits);
    const QRectF source(r.i32At(44), r.i32At(48), stretched ? r.i32At(100) : r.i32At(32),
                        stretched ? r.i32At(104) : r.i32At(36));
    if (type == AlphaBlend) {
        const double constant = ((blend >> 16) & 0xFF) / 255.0;
        QImage img = image;
        // Without the per-pixel flag, any alpha the bitmap has is dropped, so only the constant
        // applies.
        if (!sourceAlpha && img.hasAlphaChannel())
            img = img.convertToFormat(QImage::Format_RGB32);
        drawBitmap(dc, dest, img, source, constant);
        return;
    }
    if (type == TransparentBlt) {
        // One colour of the source is left out.
        QImage img = image.convertToFormat(QImage::Format_ARGB32);
        const QRgb transparent = colorRef(r.u32At(40)).rgb();
        for (int y = 0; y < img.height(); ++y) {
            auto* line = reinterpret_cast<QRgb*>(img.scanLine(y));
            for (int x = 0; x < img.width(); ++x)
                if ((line[x] | 0xFF000000u) == transparent)
                    line[x] = 0;
        }
        drawBitmap(dc, dest, img, source);
        return;
    }
    const std::uint32_t rop = r.u32At(40);
    if (!image.isNull()) {
        drawBitmap(dc, dest, image, source, 1.0, rop);
        return;
    }
    // No source bitmap: a pattern operation with the brush, or plain black or white.
    const bool own =
        rop == RopBlackness || rop == RopWhiteness || rop == RopPatInvert || rop == RopDstInvert || rop == RopNop;
    drawWithoutBitmap(dc, dest.normalized(), own ? rop : RopPatCopy);
}

} // namespace

bool playBitmapRecord(DeviceContext& dc, const EmfByteReader& record, std::uint32_t type,
                      const DecodeLimits& decodeLimits) {
    static constexpr std::uint32_t kBitmapRecords[] = {BitBlt,     StretchBlt,    StretchDIBits, SetDIBitsToDevice,
                                                       AlphaBlend, TransparentBlt};
    // Records outside these six draw nothing here and leave the caller to play them.
    if (std::find(std::begin(kBitmapRecords), std::end(kBitmapRecords), type) == std::end(kBitmapRecords))
        return false;
    blit(dc, record, type, decodeLimits);
    return true;
}

} // namespace picture::plain
