// SPDX-License-Identifier: GPL-2.0-or-later
#include "framella/widgets/WindowFrameLayout.h"

#include <algorithm>

namespace frame {

namespace {

// Gaps in pixels used when placing boxes and the caption inside the bar.
constexpr int kBoxGap = 2;      // between neighbouring boxes
constexpr int kEdgeGap = 4;     // between the last box and the bar's right end
constexpr int kCaptionLeft = 8; // caption text inset from the bar's left end

// Widths and heights below 0 become 0, so a crowded bar yields empty rectangles rather than
// negative ones.
QRect nonNegative(int left, int top, int width, int height) {
    return QRect(left, top, std::max(0, width), std::max(0, height));
}

} // namespace

// The box height is the bar height less 6 (never below 0), and the width adds a quarter of that
// height: a 22-pixel bar gives boxes 16 high and 16 + 4 = 20 wide.
QSize frameBoxSize(int barHeight) {
    const int height = std::max(0, barHeight - 6);
    return QSize(height + height / 4, height);
}

WindowFramePlaces computeWindowFrameLayout(const WindowFrameInputs& in) {
    WindowFramePlaces out;
    const int w = std::max(0, in.window.width());
    const int h = std::max(0, in.window.height());
    const int barHeight = std::clamp(in.barHeight, 0, h);
    out.bar = QRect(0, 0, w, barHeight);

    const QSize box = frameBoxSize(barHeight);
    // Centres the boxes in the bar; for a 22-pixel bar, (22 - 16) / 2 = 3.
    const int boxTop = (barHeight - box.height()) / 2;
    int right = w - kEdgeGap;
    // Places boxes from right to left. Each shown box ends at `right`, then `right` moves left by
    // the box width plus the gap. A hidden box returns an empty rectangle and leaves `right`
    // alone, so the next box closes up. The close box is always shown.
    auto nextBox = [&](bool shown) {
        if (!shown)
            return QRect();
        const QRect r = nonNegative(right - box.width(), boxTop, box.width(), box.height());
        right -= box.width() + kBoxGap;
        return r;
    };
    out.closeBox = nextBox(true);
    out.maximizeBox = nextBox(in.maximizeBox);
    out.minimizeBox = nextBox(in.minimizeBox);

    // Adds back the gap subtracted after the last box. For a 200-wide window with only the close
    // box: the box spans 176 to 196, `right` becomes 174, and `boxesLeft` is 176.
    const int boxesLeft = right + kBoxGap;
    // The caption stops one gap before whichever is further left: the boxes or the room kept by
    // `pictureRightWidth`. In the example above this is 176 - 2 = 174, so the caption is 166 wide
    // from x = 8.
    const int captionRight = std::min(boxesLeft, w - std::max(0, in.pictureRightWidth)) - kBoxGap;
    out.caption = nonNegative(kCaptionLeft, 0, captionRight - kCaptionLeft, barHeight);

    const int left = std::clamp(in.borderLeft, 0, w);
    const int rightWidth = std::clamp(in.borderRight, 0, w);
    // The bottom border is clamped to the height below the bar, so it never reaches into the bar.
    const int bottom = std::clamp(in.borderBottom, 0, h - barHeight);
    // The side borders run from the bar's lower edge to the window's bottom, so they overlap the
    // bottom border at the corners.
    out.leftBorder = nonNegative(0, barHeight, left, h - barHeight);
    out.rightBorder = nonNegative(w - rightWidth, barHeight, rightWidth, h - barHeight);
    out.bottomBorder = nonNegative(0, h - bottom, w, bottom);
    return out;
}

} // namespace frame
