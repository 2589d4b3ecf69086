// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include <QPointF>
#include <QRect>
#include <QRectF>
#include <QSize>

#include <optional>

/// Pure geometry of the zoomable preview: the layout of its parts, the zoomed picture surface, the
/// scroll bars and zooming about a point. Plain values only; the widget stores inputs and paints
/// from these results.
namespace preview {

inline constexpr int kMinZoom = 10;
inline constexpr int kMaxZoom = 5000;
/// Size of the picture surface before any picture is set, in pixels.
inline constexpr int kEmptySurfaceSide = 105;
inline constexpr int kScrollBarWidth = 17;
inline constexpr int kScrollBarHeight = 17;
inline constexpr int kSliderHeight = 25;

/// A zoom value brought into the slider's range 10..5000 percent.
int clampZoom(qint64 zoom);

/// Places of the preview's parts; a part whose step could not be placed (a negative size while the
/// control is very small) keeps the place it had.
struct PreviewLayout {
    QRect frame;
    QRect verticalBar;
    QRect horizontalBar;
    QRect slider;
    QRect border;
};

/// Lays the parts out in a control of `controlSize` pixels with border width `borderWidth`, from the
/// places they had before (`previous`).
PreviewLayout computePreviewLayout(QSize controlSize, int borderWidth, const PreviewLayout& previous);

/// The picture surface in the frame: left and top in pixels (halves kept) and its whole-pixel size.
struct Surface {
    double left = 0;
    double top = 0;
    int width = kEmptySurfaceSide;
    int height = kEmptySurfaceSide;

    friend bool operator==(const Surface&, const Surface&) = default;
};

/// Pixel size of a picture of `widthHimetric` x `heightHimetric` at `zoom` percent:
/// round(HIMETRIC / 26.4375 x zoom / 100), halves to even. Zero for an empty picture.
QSize zoomedSize(int widthHimetric, int heightHimetric, int zoom);

/// The surface of the given size centred in a frame of `frameSize` (left and top may be negative
/// and may end in a half).
Surface centredSurface(QSize surfaceSize, QSize frameSize);

/// One scroll bar as the preview keeps it. The minimum is always 0; when the surface is smaller than
/// the frame the maximum is negative and the bar is disabled. Whole numbers of 32 bits, so that a
/// surface of 200,000 pixels scrolls over its whole width.
struct ScrollBarState {
    int maximum = 0;
    int value = 0;
    bool enabled = false;

    friend bool operator==(const ScrollBarState&, const ScrollBarState&) = default;
};

/// The bar for a surface extent `surfaceExtent` in a frame extent `frameExtent`: maximum
/// round(surface - frame), value round(maximum / 2) (halves to even), enabled from 1 up.
ScrollBarState scrollBarFor(double surfaceExtent, double frameExtent);

/// A bar value kept inside 0..maximum (a disabled bar keeps its centred value).
int clampScrollValue(const ScrollBarState& bar, qint64 wanted);

/// Bar values that keep the picture point under `anchor` (frame pixels) where it is when the
/// surface `before` becomes `after` (same left/top rule as the bars: left = -value).
QPoint scrollValuesKeepingAnchor(const Surface& before, const Surface& after, QPointF anchor);

/// The next zoom for `steps` wheel notches or key presses (positive zooms in): x1.25 per step,
/// at least one percent of change, clamped into 10..5000.
int steppedZoom(int zoom, int steps);

/// The part of the surface (in device pixels, relative to the surface's top left) that the frame
/// shows; empty when nothing of it is visible.
QRect visibleSurfacePart(const Surface& surface, QSize frameSize, double devicePixelRatio);

/// The surface's top left in device pixels (rounded, so tiles land on whole device pixels).
QPoint surfaceDeviceOrigin(const Surface& surface, double devicePixelRatio);

} // namespace preview
