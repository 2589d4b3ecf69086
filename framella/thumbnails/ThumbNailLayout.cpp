// SPDX-License-Identifier: GPL-2.0-or-later
#include "framella/thumbnails/ThumbNailLayout.h"

#include <QRectF>

#include <algorithm>
#include <cstdint>
#include <limits>

namespace thumbnails {

namespace {

// Clamps a 64-bit result into the int range, so the geometry of huge grids saturates instead of
// wrapping.
int saturate(std::int64_t value) {
    return static_cast<int>(
        std::clamp<std::int64_t>(value, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
}

QRect clampedRect(int left, int top, int width, int height) {
    return {left, top, std::max(0, width), std::max(0, height)};
}

// Division that rounds toward minus infinity: -7 / 2 gives -4 here, where C++ division gives -3.
std::int64_t floorDiv(std::int64_t a, std::int64_t b) {
    std::int64_t q = a / b;
    if ((a % b != 0) && ((a < 0) != (b < 0)))
        --q;
    return q;
}

} // namespace

// With a 105x113 cell, padding 5, a name box of 19 and both parts shown, the picture is
// (5,5,95,79). The bottom row starts at 89, the check box top sits at 89+(19-13)/2=92, and the
// name box is (23,89,77,19), to the right of the check box. With neither part shown, the picture
// takes the whole padded area.
CellLayout computeCellLayout(const CellLayoutInputs& in, const CellLayout& previous) {
    const int w = in.width;
    const int h = in.height;
    const int p = in.padding;
    const int t = in.nameBoxHeight;
    const int cw = in.checkBoxSize.width();
    const int ch = in.checkBoxSize.height();
    CellLayout out = previous;
    const double rowTop = h - t - p;
    if (!in.fileNameBox && !in.checkBox)
        out.picture = clampedRect(p, p, w - 2 * p, h - 2 * p);
    else
        out.picture = clampedRect(p, p, w - 2 * p, h - t - 3 * p);
    if (in.checkBox) {
        const double top = rowTop + (t - ch) / 2.0;
        // Without a name box the check box is centred across the cell, possibly on a half pixel.
        out.checkBox = in.fileNameBox ? QPointF(p, top) : QPointF((w - cw) / 2.0, top);
    }
    if (in.fileNameBox) {
        if (in.checkBox)
            out.nameBox = clampedRect(cw + 2 * p, h - t - p, w - 3 * p - cw, t);
        else
            out.nameBox = clampedRect(p, h - t - p, w - 2 * p, t);
    }
    out.focusFrame = clampedRect(0, 0, w, h);
    return out;
}

CellPart cellPartAt(const CellLayout& layout, QSize cellSize, bool fileNameBox, bool checkBox, QPoint point) {
    if (!QRect(QPoint(0, 0), cellSize).contains(point))
        return CellPart::Outside;
    // The check box is tested first so it wins over any part it overlaps. The pixel's centre is
    // tested because the box may stand on half pixels.
    if (checkBox && QRectF(layout.checkBox, QSizeF(kCheckBoxSize)).contains(QPointF(point) + QPointF(0.5, 0.5)))
        return CellPart::CheckBox;
    if (fileNameBox && layout.nameBox.contains(point))
        return CellPart::NameBox;
    if (layout.picture.contains(point))
        return CellPart::Picture;
    return CellPart::Surface;
}

int columnCount(int viewportWidth, const GridMetrics& grid) {
    const std::int64_t step = std::int64_t{grid.cellWidth} + grid.padding;
    if (step <= 0)
        return 1;
    // A viewport 500 wide with the default metrics gives (500-5)/110 = 4 columns. floorDiv keeps
    // widths narrower than the padding rounding down before the minimum of 1 applies.
    const std::int64_t columns = floorDiv(std::int64_t{viewportWidth} - grid.padding, step);
    return saturate(std::max<std::int64_t>(1, columns));
}

int rowCount(int itemCount, int columns) {
    if (itemCount <= 0)
        return 0;
    if (columns <= 0)
        return itemCount;
    return saturate((std::int64_t{itemCount} + columns - 1) / columns);
}

QPoint cellPosition(int index, int columns, const GridMetrics& grid) {
    const int cols = std::max(1, columns);
    // The index is turned 0-based, and anything at or below 1 maps to the first place. Index 6 in
    // 4 columns gives column 1, row 1, so the corner is (115,123) with the defaults.
    const std::int64_t zero = std::max(0, index - 1);
    const std::int64_t column = zero % cols;
    const std::int64_t row = zero / cols;
    const std::int64_t p = grid.padding;
    return {saturate(p + (p + grid.cellWidth) * column), saturate(p + (p + grid.cellHeight) * row)};
}

QSize surfaceSize(int columns, int rows, const GridMetrics& grid) {
    const std::int64_t p = grid.padding;
    // 4 columns by 2 rows with the default metrics give 445 x 241.
    return {saturate((p + grid.cellWidth) * columns + p), saturate((p + grid.cellHeight) * rows + p)};
}

int scrollMaximum(int surfaceExtent, int viewportExtent) {
    return saturate(std::int64_t{surfaceExtent} - viewportExtent);
}

int movedIndex(int current, GridMove move, int columns, int itemCount) {
    if (itemCount <= 0)
        return 0;
    if (current <= 0 || current > itemCount)
        return move == GridMove::End ? itemCount : 1;
    const int cols = std::max(1, columns);
    switch (move) {
    case GridMove::Left:
        return std::max(1, current - 1);
    case GridMove::Right:
        return std::min(itemCount, current + 1);
    case GridMove::Up:
        // Up and Down stay put when no cell is a row away. The Down sum is widened so current+cols
        // cannot overflow. Example with 10 cells and 4 columns: Down from 7 stays at 7, and Down
        // from 6 goes to 10.
        return current - cols >= 1 ? current - cols : current;
    case GridMove::Down:
        return std::int64_t{current} + cols <= itemCount ? current + cols : current;
    case GridMove::Home:
        return 1;
    case GridMove::End:
        return itemCount;
    }
    return current;
}

} // namespace thumbnails
