// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include <QHash>
#include <QString>
#include <QStringList>

#include <memory>
#include <vector>

class CellHost;
class ErrorReporter;
class ThumbNailCell;

namespace thumbnails {

/// The thumbnail list's cells, known by their index and by their file, in grid order. Index 0 is
/// the hidden template every new cell copies. A new cell takes the index above the highest in use;
/// removing a cell leaves its index empty (nothing is renumbered) and closes its place in the grid.
/// Cells of files that arrive in the shown folder take new indexes but stand in name order. Cells
/// added at the end without an arrangement are "unplaced" until the next one. No widget; GUI
/// thread only.
class ThumbNailModel {
public:
    ThumbNailModel(ErrorReporter& reporter, CellHost* host);
    ~ThumbNailModel();

    ThumbNailCell& templateCell() const { return *m_cells.front(); }
    /// The highest index in use (0 when only the template exists).
    int itemCount() const { return static_cast<int>(m_cells.size()) - 1; }
    /// How many picture cells there are (removed ones leave gaps among the indexes, not here).
    int cellCount() const { return static_cast<int>(m_order.size()); }
    /// The cell with that index: null for the template's 0, a removed or a missing index.
    ThumbNailCell* cell(int index) const;
    /// The cell at a grid place (0 is the first), or null.
    ThumbNailCell* cellAt(int position) const;
    /// The grid place of the cell with that index, or -1.
    int positionOf(int index) const;
    /// The cell that shows that file (as the list made it: a load, the folder changing, AddItem),
    /// or null.
    ThumbNailCell* cellForPath(const QString& path) const;

    /// Adds a cell at the end of the grid as a copy of the template, showing `path` when it is one.
    ThumbNailCell& append(const QString& path = {});
    /// Makes room for `count` more cells, so a folder's cells are made without growing the tables.
    void reserve(int count);
    /// Adds one cell per path (each a copy of the template) at its place in name order, assuming the
    /// cells already there are in that order; returns them in the order of `paths`.
    std::vector<ThumbNailCell*> insertInNameOrder(const QStringList& paths);
    /// Removes the cells with these indexes (missing ones are passed over).
    void remove(const std::vector<int>& indexes);
    /// Removes every picture cell; the template stays.
    void clear();
    /// The cell's file was renamed: it is known by the new path and moves to its place in name order.
    void moveToFile(ThumbNailCell& cell, const QString& path);

    /// The cell shows a file the list should know it by (AddItem's file name).
    void remember(ThumbNailCell& cell);
    /// Every cell (and the template) is drawn for a screen of this density from now on. Cells that
    /// shared a style still share one; drawings stay (shown stretched) until the host brings new
    /// ones, except for cells whose picture was given directly, which draw theirs at once.
    void setDevicePixelRatio(qreal ratio);

    /// Grid places from this one on are taken by cells added without an arrangement; they stand at
    /// the template's place until the next one.
    int placedCount() const { return m_placed; }
    void setAllPlaced() { m_placed = cellCount(); }

private:
    void forgetPath(const ThumbNailCell& cell);
    void renumberPositions() const;

    ErrorReporter& m_reporter;
    CellHost* m_host;
    std::vector<std::unique_ptr<ThumbNailCell>> m_cells; // by index; [0] is the template
    std::vector<int> m_order;                            // indexes in grid order
    QHash<QString, ThumbNailCell*> m_byPath;
    mutable std::vector<int> m_positions; // by index; rebuilt after the order changed
    mutable bool m_positionsStale = false;
    int m_placed = 0;
};

/// The name a cell is sorted by: its file's name, or the name box text of a cell without a file.
QString sortName(const ThumbNailCell& cell);

} // namespace thumbnails
