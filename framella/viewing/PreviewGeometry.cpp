// SPDX-License-Identifier: GPL-2.0-or-later
#include "framella/viewing/PreviewGeometry.h"

#include "common/Rounding.h"
#include "common/Units.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace preview {
namespace {

// Sizes beyond this are refused like any other failing placement.
constexpr int kMaxExtent = 1 << 24;

// Accepts sizes from 0 to 2^24 inclusive on both sides, so a part of zero width or height is still
// placed; only negative or oversized parts keep their former place.
bool placeable(int width, int height) {
    return width >= 0 && height >= 0 && width <= kMaxExtent && height <= kMaxExtent;
}

// Every rounding in this file except surfaceDeviceOrigin and the anchor values goes through
// rounding::roundToInt.
int roundToWhole(double value) {
    return rounding::roundToInt(value);
}

} // namespace

// Takes 64 bits so that values far outside an int clamp instead of wrapping: 3 gives 10, 9000
// gives 5000.
int clampZoom(qint64 zoom) {
    return static_cast<int>(std::clamp<qint64>(zoom, kMinZoom, kMaxZoom));
}

// Example: a control of 400x300 with border 2 gives frame (2,2,379x254), vertical bar
// (381,2,17x254), horizontal bar (2,256,379x17), and a slider of width 240 at (80,273) with height
// 25, ending at 298, which is 300 minus the border.
PreviewLayout computePreviewLayout(QSize controlSize, int borderWidth, const PreviewLayout& previous) {
    PreviewLayout out = previous;
    const int sw = controlSize.width();
    const int sh = controlSize.height();
    const int b = borderWidth;
    const int v = kScrollBarWidth;
    const int h = kScrollBarHeight;
    const int s = kSliderHeight;

    // Each step stands alone: one that cannot be placed keeps its former place and the next still runs.
    const int frameWidth = sw - v - 2 * b;
    const int frameHeight = sh - h - s - 2 * b;
    if (placeable(frameWidth, frameHeight))
        out.frame = QRect(b, b, frameWidth, frameHeight);

    // Refers to out.frame, so the bars follow the new frame, or the previous one if the new frame
    // was refused.
    const QRect& f = out.frame;
    if (placeable(v, f.height()))
        out.verticalBar = QRect(f.x() + f.width(), b, v, f.height());
    if (placeable(f.width(), h))
        out.horizontalBar = QRect(b, f.y() + f.height(), f.width(), h);

    const int sliderWidth = roundToWhole(0.6 * sw);
    // Width and left are rounded separately, so width plus twice the left can differ from the
    // control width by one pixel.
    const int sliderLeft = roundToWhole((sw - 0.6 * sw) / 2.0);
    if (placeable(sliderWidth, s))
        out.slider = QRect(sliderLeft, f.y() + f.height() + h, sliderWidth, s);

    if (placeable(sw, sh))
        out.border = QRect(0, 0, sw, sh);
    return out;
}

// Zoom is clamped first, so a zoom of 5 draws as 10. Example: 52875 HIMETRIC at 50 % gives 52875 /
// 26.4375 = 2000, then 1000 pixels.
QSize zoomedSize(int widthHimetric, int heightHimetric, int zoom) {
    if (widthHimetric <= 0 || heightHimetric <= 0)
        return QSize(0, 0);
    const double z = clampZoom(zoom);
    const double w = widthHimetric / units::kHimetricFactor * z / 100.0;
    const double h = heightHimetric / units::kHimetricFactor * z / 100.0;
    return QSize(roundToWhole(w), roundToWhole(h));
}

Surface centredSurface(QSize surfaceSize, QSize frameSize) {
    Surface s;
    s.width = surfaceSize.width();
    s.height = surfaceSize.height();
    // A frame of 300 and a surface of 101 give a left of 99.5; a surface of 500 gives -100.
    s.left = (static_cast<double>(frameSize.width()) - s.width) / 2.0;
    s.top = (static_cast<double>(frameSize.height()) - s.height) / 2.0;
    return s;
}

ScrollBarState scrollBarFor(double surfaceExtent, double frameExtent) {
    const double d = surfaceExtent - frameExtent;
    ScrollBarState bar;
    // A surface of 500 in a frame of 300 gives maximum 200, value 100 and an enabled bar. A
    // surface of 101 gives maximum -199, so the bar is disabled and its value is negative.
    bar.maximum = roundToWhole(d);
    bar.value = roundToWhole(d / 2.0);
    bar.enabled = bar.maximum >= 1;
    return bar;
}

int clampScrollValue(const ScrollBarState& bar, qint64 wanted) {
    // The stored value of a disabled bar may be negative; it is returned unchanged. An enabled
    // bar's maximum is an int, so the clamped result fits the cast.
    if (!bar.enabled)
        return bar.value;
    return static_cast<int>(std::clamp<qint64>(wanted, 0, bar.maximum));
}

// Example: left -100, width 500, anchor x 150 gives a fraction of 0.5. With a new width of 1000,
// the new start is -350, so the value is 350. Results are not limited to a bar's 0..maximum here.
QPoint scrollValuesKeepingAnchor(const Surface& before, const Surface& after, QPointF anchor) {
    const auto along = [](double anchorPos, double oldStart, int oldExtent, int newExtent) {
        // The fraction of the picture under the anchor stays under it.
        const double fraction = oldExtent > 0 ? (anchorPos - oldStart) / oldExtent : 0.5;
        const double newStart = anchorPos - fraction * newExtent;
        // Bounding to ±1e15 keeps llround inside the qint64 range, even for huge extents or a
        // far-off anchor.
        const double value = std::clamp(-newStart, -1e15, 1e15);
        return static_cast<qint64>(std::llround(value));
    };
    const qint64 x = along(anchor.x(), before.left, before.width, after.width);
    const qint64 y = along(anchor.y(), before.top, before.height, after.height);
    // The final values are narrowed into the int range for QPoint.
    constexpr qint64 lo = std::numeric_limits<int>::min();
    constexpr qint64 hi = std::numeric_limits<int>::max();
    return QPoint(static_cast<int>(std::clamp(x, lo, hi)), static_cast<int>(std::clamp(y, lo, hi)));
}

int steppedZoom(int zoom, int steps) {
    double z = clampZoom(zoom);
    // From 10, about 28 steps of x1.25 reach 5000, so the cap of 64 steps never cuts short a
    // reachable zoom. Example: 100 up one step gives 125; 10 up gives 12.5, rounded to 13; 10 down
    // gives 8, which clamps back to 10.
    for (int i = 0; i < std::abs(steps) && i < 64; ++i) {
        const double next = steps > 0 ? z * 1.25 : z / 1.25;
        const double rounded = std::round(next);
        z = steps > 0 ? std::max(rounded, z + 1) : std::min(rounded, z - 1);
        z = std::clamp(z, static_cast<double>(kMinZoom), static_cast<double>(kMaxZoom));
    }
    return clampZoom(static_cast<qint64>(z));
}

// floor(x + 0.5) rounds halves upwards: 99.5 gives 100 and -99.5 gives -99.
QPoint surfaceDeviceOrigin(const Surface& surface, double devicePixelRatio) {
    return QPoint(static_cast<int>(std::floor(surface.left * devicePixelRatio + 0.5)),
                  static_cast<int>(std::floor(surface.top * devicePixelRatio + 0.5)));
}

// Example: left -100, width 500, frame 300, dpr 2. The origin is -200, the surface is 1000 and the
// frame 600 device pixels, so left = 200 and right = min(1000, 800) = 800, a width of 600.
QRect visibleSurfacePart(const Surface& surface, QSize frameSize, double devicePixelRatio) {
    if (surface.width <= 0 || surface.height <= 0 || frameSize.isEmpty())
        return {};
    const QPoint origin = surfaceDeviceOrigin(surface, devicePixelRatio);
    const qint64 dw = std::llround(surface.width * devicePixelRatio);
    const qint64 dh = std::llround(surface.height * devicePixelRatio);
    const qint64 fw = std::llround(frameSize.width() * devicePixelRatio);
    const qint64 fh = std::llround(frameSize.height() * devicePixelRatio);
    // Frame in surface device coordinates, intersected with the surface; 64-bit until the result,
    // which is at most the frame's size.
    const qint64 left = std::max<qint64>(0, -qint64{origin.x()});
    const qint64 top = std::max<qint64>(0, -qint64{origin.y()});
    const qint64 right = std::min<qint64>(dw, fw - origin.x());
    const qint64 bottom = std::min<qint64>(dh, fh - origin.y());
    if (right <= left || bottom <= top)
        return {};
    return QRect(static_cast<int>(left), static_cast<int>(top), static_cast<int>(right - left),
                 static_cast<int>(bottom - top));
}

} // namespace preview
