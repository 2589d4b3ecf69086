// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include "framella/thumbnails/ThumbNailLayout.h"

#include <QPoint>
#include <QRect>
#include <QSize>

class ThumbNailCell;

namespace thumbnails {

class ThumbNailModel;

/// A range of grid places (0-based, both ends included; empty when last < first).
struct PlaceRange {
    int first = 0;
    int last = -1;
    bool isEmpty() const { return last < first; }
};

/// Where the thumbnail list's cells stand: the column and row counts of the last arrangement, the
/// scrolled surface and the scroll maxima, from the viewport's inner size, the template's cell size
/// and the cell padding. A placed cell's place follows from its grid place and the spacing of the
/// last arrangement, so arranging 100,000 cells moves none of them; the cells in view and under a
/// point are found in a time that does not grow with the folder. No widget; owned by the list, GUI
/// thread only.
class ThumbNailGrid {
public:
    explicit ThumbNailGrid(ThumbNailModel& model) : m_model(model) {}

    int cellPadding() const { return m_cellPadding; }
    void setCellPadding(int padding) { m_cellPadding = padding; }
    int columns() const { return m_columns; }
    int rows() const { return m_rows; }
    /// The scrolled surface relative to the viewport's inner area (its top-left is minus the scroll
    /// values), and the scroll maxima as computed (negative when the surface fits).
    const QRect& surface() const { return m_surface; }
    int verticalMaximum() const { return m_vMax; }
    int horizontalMaximum() const { return m_hMax; }
    /// The spacing the template and the padding give now (a new arrangement uses it).
    GridMetrics metrics() const;
    /// Top-left corner (surface coordinates) of a grid place of the last arrangement.
    QPoint placeTopLeft(int place) const;

    /// Columns that fit a viewport of that inner width (at least one).
    int columnCount(int innerWidth) const;
    /// Rows the cells fill in those columns.
    int rowCount(int innerWidth) const;
    /// Places every cell (or only the last) at its grid place, sizes the surface for the grid and
    /// brings it back to the top-left corner. Nothing happens without picture cells. Only the last
    /// is placed when others are waiting too: it moves, they keep standing where they stand.
    void arrange(QSize inner, bool lastOnly);
    /// Places every cell at its grid place for the present cells and viewport, keeping the surface
    /// where it is as far as the new size allows (the folder changed; the view stays).
    void reflow(QSize inner);
    /// The scroll maxima for a viewport of that inner size.
    void updateMaxima(QSize inner);
    /// Before the first arrangement the surface fills the viewport.
    void fillViewport(QSize inner) { m_surface.setSize(inner); }
    void moveSurface(QPoint topLeft) { m_surface.moveTo(topLeft); }

    /// The places whose cells meet `surfaceRect` (surface coordinates), one row more on each side
    /// for cells larger than their place.
    PlaceRange placesMeeting(const QRect& surfaceRect) const;
    /// The places in a viewport of that inner size, as the user sees them.
    PlaceRange placesInView(QSize inner) const;
    /// The cell at a point of the surface, or null. Cells added without an arrangement lie above
    /// the others, later ones above earlier ones.
    ThumbNailCell* cellAt(QPoint surfacePoint) const;
    /// The place of the cell shown at a point of the surface's grid (whether or not a cell is
    /// there), or -1 outside the columns.
    int placeAt(QPoint surfacePoint) const;

private:
    ThumbNailModel& m_model;
    int m_cellPadding = 5;
    GridMetrics m_arranged; // the spacing of the last arrangement
    int m_columns = 0;
    int m_rows = 0;
    int m_vMax = 0;
    int m_hMax = 0;
    QRect m_surface;
};

} // namespace thumbnails
