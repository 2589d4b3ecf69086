// SPDX-License-Identifier: GPL-2.0-or-later
#include "framella/thumbnails/ThumbNailGrid.h"

#include "framella/thumbnails/ThumbNailCell.h"
#include "framella/thumbnails/ThumbNailModel.h"

#include <algorithm>
#include <limits>

namespace thumbnails {

// Lays the model's cells out in rows and columns sized from the template cell and its padding, and
// maps surface rectangles and points back to place indexes. `arrange` and `reflow` compute columns
// and rows from the viewport's inner width, place the cells, size the surface and its scroll
// maxima, and record the metrics they used in `m_arranged`. `placesMeeting`, `placesInView` and
// `placeAt` read `m_arranged` and `m_columns`, so they find no places until one of the two has
// run. `cellAt` first checks cells beyond `placedCount`, which stand where they were moved, then
// the grid places near the point.
GridMetrics ThumbNailGrid::metrics() const {
    const ThumbNailCell& templ = m_model.templateCell();
    return {templ.Width(), templ.Height(), m_cellPadding};
}

int ThumbNailGrid::columnCount(int innerWidth) const {
    return thumbnails::columnCount(innerWidth, metrics());
}

int ThumbNailGrid::rowCount(int innerWidth) const {
    return thumbnails::rowCount(m_model.cellCount(), columnCount(innerWidth));
}

// `place` counts from 0, while `cellPosition` takes a position counting from 1. A grid not yet
// arranged is treated as one column.
QPoint ThumbNailGrid::placeTopLeft(int place) const {
    return cellPosition(place + 1, std::max(1, m_columns), m_arranged);
}

void ThumbNailGrid::arrange(QSize inner, bool lastOnly) {
    const int n = m_model.cellCount();
    if (n == 0)
        return;
    const GridMetrics grid = metrics();
    const int cols = columnCount(inner.width());
    const int rows = thumbnails::rowCount(n, cols);
    // Every cell is placed unless only the last was asked for and more than one cell is still
    // unplaced. In that case only the newest cell is moved, to position n (it has index n-1).
    if (!lastOnly || m_model.placedCount() >= n - 1) {
        m_model.setAllPlaced();
    } else {
        const QPoint at = cellPosition(n, cols, grid);
        m_model.cellAt(n - 1)->Move(at.x(), at.y());
    }
    // Later lookups use these metrics, not the template's current size, so they match the places
    // actually laid out.
    m_arranged = grid;
    m_surface = QRect(QPoint(0, 0), surfaceSize(cols, rows, grid));
    updateMaxima(inner);
    m_columns = cols;
    m_rows = rows;
}

void ThumbNailGrid::reflow(QSize inner) {
    // The old offset is kept to restore the scroll position. For example, a top of -500 with a new
    // vertical maximum of 300 becomes -300.
    const QPoint at = m_surface.topLeft();
    const int n = m_model.cellCount();
    // With no cells only the offset resets; surface size and maxima keep their old values.
    if (n == 0) {
        m_surface.moveTo(0, 0);
        return;
    }
    const GridMetrics grid = metrics();
    const int cols = columnCount(inner.width());
    const int rows = thumbnails::rowCount(n, cols);
    m_model.setAllPlaced();
    m_arranged = grid;
    m_surface = QRect(QPoint(0, 0), surfaceSize(cols, rows, grid));
    updateMaxima(inner);
    m_columns = cols;
    m_rows = rows;
    // The surface stays where it was unless it would now end above the viewport's bottom.
    m_surface.moveTo(-std::clamp(-at.x(), 0, std::max(0, m_hMax)), -std::clamp(-at.y(), 0, std::max(0, m_vMax)));
}

void ThumbNailGrid::updateMaxima(QSize inner) {
    m_vMax = scrollMaximum(m_surface.height(), inner.height());
    m_hMax = scrollMaximum(m_surface.width(), inner.width());
}

PlaceRange ThumbNailGrid::placesMeeting(const QRect& surfaceRect) const {
    const int n = m_model.placedCount();
    if (n == 0 || m_columns <= 0 || surfaceRect.isEmpty())
        return {};
    const GridMetrics& grid = m_arranged;
    const int pitch = grid.cellHeight + grid.padding;
    if (pitch <= 0)
        return {0, n - 1};
    // Rows are widened by one on each side so partly covered cells are included. For example, with
    // pitch 110 and padding 4, a top of 230 gives row 1 and a bottom of 450 gives row 5.
    const int firstRow = std::max(0, (surfaceRect.top() - grid.padding) / pitch - 1);
    const int lastRow = std::max(0, surfaceRect.bottom() / pitch + 1);
    const qint64 first = qint64(firstRow) * m_columns;
    // 64-bit products keep row times columns from overflowing int; the end is clamped to the last
    // placed cell.
    const qint64 last = std::min<qint64>(qint64(lastRow + 1) * m_columns - 1, n - 1);
    if (first > last)
        return {};
    return {static_cast<int>(first), static_cast<int>(last)};
}

PlaceRange ThumbNailGrid::placesInView(QSize inner) const {
    if (m_columns <= 0 || m_model.cellCount() == 0)
        return {};
    const GridMetrics& grid = m_arranged;
    const int pitch = grid.cellHeight + grid.padding;
    if (pitch <= 0)
        return {};
    // The scroll offset is the surface's negative top.
    const int top = std::max(0, -m_surface.top());
    const int firstRow = std::max(0, top - grid.padding) / pitch;
    const int lastRow = std::max(firstRow, (top + inner.height()) / pitch);
    const qint64 first = qint64(firstRow) * m_columns;
    const qint64 last = std::min<qint64>(qint64(lastRow + 1) * m_columns - 1, m_model.cellCount() - 1);
    if (first > last)
        return {};
    return {static_cast<int>(first), static_cast<int>(last)};
}

int ThumbNailGrid::placeAt(QPoint surfacePoint) const {
    if (m_columns <= 0)
        return -1;
    const GridMetrics& grid = m_arranged;
    const int pitchX = grid.cellWidth + grid.padding;
    const int pitchY = grid.cellHeight + grid.padding;
    if (pitchX <= 0 || pitchY <= 0 || surfacePoint.x() < 0 || surfacePoint.y() < 0)
        return -1;
    // Integer division truncates toward zero, so points in the leading padding count as column or
    // row 0. The place is not checked against the cell count here.
    const int column = (surfacePoint.x() - grid.padding) / pitchX;
    const int row = (surfacePoint.y() - grid.padding) / pitchY;
    if (column < 0 || column >= m_columns || row < 0)
        return -1;
    const qint64 place = qint64(row) * m_columns + column;
    return place > std::numeric_limits<int>::max() ? -1 : static_cast<int>(place);
}

ThumbNailCell* ThumbNailGrid::cellAt(QPoint surfacePoint) const {
    const int n = m_model.cellCount();
    // Cells from `placedCount` on stand where they were moved, so they are tested one by one, the
    // latest first.
    for (int p = n - 1; p >= m_model.placedCount(); --p) {
        ThumbNailCell* cell = m_model.cellAt(p);
        if (cell->Visible() && cell->rect().contains(surfacePoint))
            return cell;
    }
    // A cell larger than its place (the template shrank after it was made) reaches into the next
    // ones, which lie above it: the later of the neighbours wins.
    const PlaceRange near = placesMeeting(QRect(surfacePoint, QSize(1, 1)));
    for (int p = near.last; p >= near.first; --p) {
        ThumbNailCell* cell = m_model.cellAt(p);
        if (cell && cell->Visible() && cell->rect().contains(surfacePoint))
            return cell;
    }
    return nullptr;
}

} // namespace thumbnails
