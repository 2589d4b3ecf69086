// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include "framella/thumbnails/ThumbNailCell.h"

#include <QWidget>

#include <limits>
#include <memory>
#include <unordered_set>
#include <vector>

class ErrorReporter;
class PictureLoader;
class PropertyBag;
class QLineEdit;
class QMenu;
class QScrollBar;

namespace thumbnails {
class FolderLoader;
}

/// The scrolling grid of thumbnails of one folder. It owns its cells (index 0 is the hidden
/// template every new cell copies) and draws and hit-tests them itself on one viewport widget.
/// A load places every cell at once and its FolderLoader decodes and draws the thumbnails on a
/// thread pool, those in view first; every cell and every event stays on the GUI thread, and the
/// events come in file order.
class ctlThumbNailList : public QWidget, private CellHost {
    Q_OBJECT
public:
    ctlThumbNailList(PictureLoader& loader, ErrorReporter& reporter, QWidget* parent = nullptr);
    ~ctlThumbNailList() override;

    /// Empties the list and fills it with one cell per matching file of the folder. `FileFilter`
    /// holds patterns separated by ";", matched without regard to case. Keeps the GUI responsive
    /// (decoding runs on the pool, results arrive in a local event loop). Returns true when it ran
    /// to its end, false when a newer load or the list's destruction superseded it (nothing more
    /// was raised or touched then). A folder that cannot be listed throws AppError 76. After a
    /// complete load, throws the AppError of the first unreadable file, naming how many failed.
    bool LoadPicturesFromPath(const QString& SearchPath, const QString& FileFilter);

    /// Adds a cell at the end as a copy of the template; `Index` has no influence.
    ThumbNailCell* AddItem(PicturePtr picImage, const QString& FileName, int Index = 0, bool NoArrange = false);
    /// Removes a cell (its index stays empty) and arranges the grid. A missing index throws 9.
    void RemoveItem(int Index);
    /// Removes every picture cell; the template stays, and so do the grid and the scroll ranges.
    void Clear();
    /// The cell with that index (0 is the template); a missing index throws AppError 9.
    ThumbNailCell* Item(int Index) const;
    /// The highest index in use.
    int ItemCount() const;
    /// The index of a cell of this list, or -1.
    int IndexOf(const ThumbNailCell* cell) const;
    /// The cell with that index, or null for the template's index 0, a removed or a missing one.
    ThumbNailCell* itemOrNull(int index) const;
    /// How many cells there are (removed ones leave gaps in the indexes).
    int existingItemCount() const { return ItemCount() - m_gaps; }
    /// The cell that has the keyboard focus frame (0: none).
    int currentIndex() const { return m_current; }

    /// What the keyboard and assistive tools do to a cell: toggle its check mark (Space), open it as
    /// a double click does (Enter), show its menu as a right click does (the Menu key, Shift+F10).
    void toggleItemCheck(int index);
    /// Makes a cell the selected one and scrolls it into view, as the arrow keys do.
    void selectItem(int index);
    void openItem(int index);
    void showItemMenu(int index);

    int Columns() const { return m_columns; }
    int Rows() const { return m_rows; }
    /// The cell that last received the focus, or none.
    ThumbNailCell* SelectedItem() const;
    int GetColumnCount() const;
    int GetRowCount() const;
    void ArrangeItems(bool LastOnly);
    void UpdateScrollBars();
    /// The scrolled surface in viewport coordinates, and the scroll maxima as computed (negative
    /// when the surface fits; the bars themselves never go below 0).
    QRect surfaceGeometry() const { return m_surface; }
    int verticalMaximum() const { return m_vMax; }
    int horizontalMaximum() const { return m_hMax; }
    QWidget* viewport() const;
    QScrollBar* verticalScrollBar() const { return m_vsr; }
    QScrollBar* horizontalScrollBar() const { return m_hsr; }
    /// The cell under a point of the viewport, or 0.
    int indexAt(QPoint viewportPoint) const;
    /// Where a cell stands in viewport coordinates.
    QRect itemRect(int Index) const;

    // Property set. List properties hold their own value; cell properties live in the template.
    COLORREF BackColor() const { return m_backColor; }
    void SetBackColor(COLORREF value);
    COLORREF BackColorList() const { return m_backColorList; }
    void SetBackColorList(COLORREF value);
    COLORREF BackColorThumbNail() const;
    void SetBackColorThumbNail(COLORREF value);
    COLORREF BackColorFileName() const;
    void SetBackColorFileName(COLORREF value);
    int BorderStyle() const { return m_borderStyle; }
    void SetBorderStyle(int value);
    int BorderStylePicture() const;
    void SetBorderStylePicture(int value);
    FontValue FontFileName() const;
    void SetFontFileName(const FontValue& value);
    bool NoRename() const;
    void SetNoRename(bool value);
    int CellPadding() const { return m_cellPadding; }
    void SetCellPadding(int value);
    int CellPaddingThumbNail() const;
    void SetCellPaddingThumbNail(int value);
    int HeightThumbNail() const;
    void SetHeightThumbNail(int value);
    int WidthThumbNail() const;
    void SetWidthThumbNail(int value);
    bool AutoCheckUncheck() const;
    void SetAutoCheckUncheck(bool value);
    bool AutoVerbMenu() const;
    void SetAutoVerbMenu(bool value);
    bool FileNameBox() const;
    void SetFileNameBox(bool value);
    bool CheckBox() const;
    void SetCheckBox(bool value);
    COLORREF FocusColor() const;
    void SetFocusColor(COLORREF value);
    COLORREF FocusBackColor() const;
    void SetFocusBackColor(COLORREF value);
    int BorderStyleFileName() const;
    void SetBorderStyleFileName(int value);
    QString ExternalViewer() const;
    void SetExternalViewer(const QString& value);
    QString ExternalEditor() const;
    void SetExternalEditor(const QString& value);
    QString ExternalPrinter() const;
    void SetExternalPrinter(const QString& value);

    /// The values a list placed new starts with (cell padding 5, the template's own values).
    void InitProperties();
    void ReadProperties(const PropertyBag& bag);
    void WriteProperties(PropertyBag& bag) const;
    /// The property values the main window keeps for its list (white, 0xFFC0C0 name boxes, ...).
    static PropertyBag BrowserProperties();
    /// The stored properties in store order: the list's own and those held by the template cell.
    static const PropertyTable<ctlThumbNailList>& propertyTable();

    /// The cell context menu (its commands are connected by whoever provides them) and the cell it
    /// was last opened for.
    QMenu* autoVerbMenu() const { return m_menu; }
    ThumbNailCell* menuCell() const;

Q_SIGNALS:
    void BeforeLoadFromPath(const QString& SearchPath, int ImageTotal);
    void LoadFromPath(const QString& SearchPath, const QString& FileName, int ImageIndex, int ImageLoaded,
                      int ImageTotal);
    void AfterLoadFromPath(const QString& SearchPath, int ImageTotal);
    void ItemClick(int Index);
    void ItemRightClick(int Index);
    void ItemDblClick(int Index);
    void Click();
    void RightClick();
    void DblClick();
    /// A stored property was written (the host saves its layout then).
    void PropertyChanged(const QString& name);

protected:
    void resizeEvent(QResizeEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;

private:
    class Viewport;
    struct LoadRun;
    friend class Viewport;

    void cellChanged(const ThumbNailCell& cell) override;
    void cellPropertyChanged(const ThumbNailCell& cell, const QString& name) override;
    void cellCheckedChanged(const ThumbNailCell& cell) override;
    void propertyChanged(const char* name);
    void placeParts();
    void applyColours();
    void scrollTo(int left, int top);
    void setCurrent(int index);
    void ensureVisible(int index);
    QSize viewportInnerSize() const;
    /// The size of a cell's picture drawing in device pixels.
    QSize renderSize() const;
    void syncDevicePixelRatio();
    void redrawIfStale(int index);
    void cancelLoad();
    void showLoaded(int fileIndex);
    void updateVisibleRange();
    void keepImagesNear(int first, int last);
    bool keepsImage(int index) const;
    void redrawn(int index, const QImage& image);

    // Viewport events.
    void paintViewport(QPainter& painter, const QRect& exposed);
    void viewportPress(QMouseEvent* event);
    void viewportRelease(QMouseEvent* event);
    void viewportDoubleClick(QMouseEvent* event);
    void viewportKey(QKeyEvent* event);
    void viewportWheel(QWheelEvent* event);
    void viewportFocus(bool in, Qt::FocusReason reason);
    void backgroundReleased(Qt::MouseButton button);
    void startRename(int index);
    void finishRename();

    ErrorReporter& m_reporter;
    std::vector<std::unique_ptr<ThumbNailCell>> m_cells; // [0] is the template
    int m_gaps = 0;                                      // removed cells below ItemCount()
    int m_firstUnplaced = 1;                             // cells from this index on stand at the template's place
    int m_current = 0;
    int m_selected = 0;
    int m_columns = 0;
    int m_rows = 0;
    int m_vMax = 0;
    int m_hMax = 0;
    QRect m_surface;
    COLORREF m_backColor = 0x00C0C0FFu;
    COLORREF m_backColorList = 0x00C0E0FFu;
    int m_borderStyle = 1;
    int m_cellPadding = 5;
    bool m_rightButtonUp = false;
    bool m_backgroundReleaseAfterDoubleClick = false;
    int m_pressedIndex = -1;
    thumbnails::CellPart m_pressedPart = thumbnails::CellPart::Outside;
    bool m_focusOnCheckBox = false;
    bool m_releaseAfterDoubleClick = false;
    int m_menuIndex = 0;
    int m_editIndex = 0;
    Viewport* m_viewport = nullptr;
    QScrollBar* m_vsr = nullptr;
    QScrollBar* m_hsr = nullptr;
    QMenu* m_menu = nullptr;
    QLineEdit* m_editor = nullptr;
    thumbnails::FolderLoader* m_folder = nullptr; // child; listing, scheduling and decoding of a load
    // Cells (indexes) whose drawings are kept; the others let go of theirs and draw them again
    // from the disk cache when they come back into view.
    int m_keepFirst = 1;
    int m_keepLast = std::numeric_limits<int>::max();
    std::unordered_set<int> m_redrawing;
    qreal m_devicePixelRatio = 1.0; // of the screen the cells were last drawn for
    std::shared_ptr<LoadRun> m_load;
};
