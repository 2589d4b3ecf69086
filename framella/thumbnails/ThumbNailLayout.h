// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include <QPointF>
#include <QRect>
#include <QSize>

/// Pure geometry of the thumbnail cell and of the thumbnail grid: no widgets, no globals. All
/// values are pixels. The cell and the list store their inputs, call these and paint the result.
namespace thumbnails {

/// Fixed sizes of a cell's parts (a 285-twip name box and a 195-twip check box at 15 twips/px).
inline constexpr int kNameBoxHeight = 19;
inline constexpr QSize kCheckBoxSize{13, 13};

struct CellLayoutInputs {
    int width = 0;  ///< the cell's inner width
    int height = 0; ///< the cell's inner height
    int padding = 0;
    int nameBoxHeight = kNameBoxHeight;
    QSize checkBoxSize = kCheckBoxSize;
    bool fileNameBox = true;
    bool checkBox = true;
};

/// Where a cell's parts stand, in the cell's coordinates. The check box may stand on half pixels.
struct CellLayout {
    QRect picture;
    QPointF checkBox;
    QRect nameBox;
    QRect focusFrame;
    friend bool operator==(const CellLayout&, const CellLayout&) = default;
};

/// Lays a cell out. A hidden part keeps its place from `previous`. Widths and heights that would
/// come out negative (a cell too small for its padding) are clamped to 0.
CellLayout computeCellLayout(const CellLayoutInputs& in, const CellLayout& previous);

/// Which part of a cell a point (cell coordinates) falls on; parts lie above the cell's surface.
enum class CellPart { Outside, Surface, Picture, CheckBox, NameBox };
CellPart cellPartAt(const CellLayout& layout, QSize cellSize, bool fileNameBox, bool checkBox, QPoint point);

/// The grid's spacing: every cell is `cellWidth` x `cellHeight`, `padding` apart and from the edges.
struct GridMetrics {
    int cellWidth = 105;
    int cellHeight = 113;
    int padding = 5;
};

/// Columns that fit a viewport of that inner width; at least 1, so a viewport narrower than one
/// cell still shows one column.
int columnCount(int viewportWidth, const GridMetrics& grid);
/// Rows that `itemCount` cells fill in `columns` columns (rounded up; 0 for no cell).
int rowCount(int itemCount, int columns);
/// Top-left corner of grid place `index` (1-based, row by row) on the surface.
QPoint cellPosition(int index, int columns, const GridMetrics& grid);
/// Size of the surface that holds `columns` x `rows` cells with padding around and between them.
/// Saturates at the int range instead of overflowing.
QSize surfaceSize(int columns, int rows, const GridMetrics& grid);
/// A scroll bar's maximum: how far the surface reaches past the viewport. Negative when it fits;
/// the bar is enabled exactly when it is above 0.
int scrollMaximum(int surfaceExtent, int viewportExtent);
/// The index a key press moves the current cell to in a grid of `itemCount` cells: Left/Right by
/// one, Up/Down by a row, Home/End to the ends. `current` 0 (no cell) starts at the first cell.
enum class GridMove { Left, Right, Up, Down, Home, End };
int movedIndex(int current, GridMove move, int columns, int itemCount);

} // namespace thumbnails
