// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include "framella/thumbnails/LoadSession.h"
#include "framella/thumbnails/ThumbNailCell.h"
#include "platform/picture/PictureLoader.h"

#include <QPointer>
#include <QWidget>

#include <memory>

class ErrorReporter;
class PropertyBag;
class QMenu;
class QScrollBar;

namespace thumbnails {
class ThumbNailGrid;
class ThumbNailInput;
class ThumbNailModel;
class ThumbNailRenameEditor;
class ThumbNailView;
} // namespace thumbnails

/// The scrolling grid of thumbnails of one folder: the control's public face (its methods,
/// properties and events) over the parts that do the work. `ThumbNailModel` holds the cells (index
/// 0 is the hidden template every new cell copies), `ThumbNailGrid` places them, `ThumbNailView`
/// draws those in view, `ThumbNailInput` takes the mouse and the keyboard, `ThumbNailRenameEditor`
/// edits a name, and a `LoadSession` loads the shown folder and follows it on disk. GUI thread only.
class ctlThumbNailList : public QWidget, private CellHost, private thumbnails::LoadSessionHost {
    Q_OBJECT
public:
    ctlThumbNailList(PictureLoaderPtr loader, ErrorReporter& reporter, QWidget* parent = nullptr);
    ~ctlThumbNailList() override;

    /// Empties the list and fills it with one cell per matching file of the folder. `FileFilter`
    /// holds patterns separated by ";", matched without regard to case. The grid stands at once and
    /// the pictures fill in, those in view first; the load events come in file order. Waits in one
    /// event loop of its own, so the window paints and takes input meanwhile. Returns true when it
    /// ran to its end, false when it was stopped (`cancelLoad`, a newer load, `Clear` or the list's
    /// destruction; nothing more was raised or touched then). A folder that cannot be listed throws
    /// AppError 76. After a complete load, throws the AppError of the first unreadable file, naming
    /// how many failed. When `SelectFile` names a file of the folder, its cell becomes the
    /// selected one and is scrolled into view as soon as the grid stands.
    bool LoadPicturesFromPath(const QString& SearchPath, const QString& FileFilter, const QString& SelectFile = {});
    /// Stops a running load: its LoadPicturesFromPath returns false; the cells made so far stay.
    void cancelLoad();
    /// True while a LoadPicturesFromPath is running.
    bool isLoading() const;
    /// The folder the list shows and follows on disk (empty when none).
    QString shownFolder() const;

    /// Adds a cell at the end as a copy of the template; `Index` has no influence.
    ThumbNailCell* AddItem(PicturePtr picImage, const QString& FileName, int Index = 0, bool NoArrange = false);
    /// Removes a cell (its index stays empty; nothing is renumbered), closes its place in the grid
    /// and arranges the grid. A missing index throws 9.
    void RemoveItem(int Index);
    /// Removes every picture cell; the template stays, and so do the grid and the scroll ranges.
    /// Stops a running load and the following of the shown folder.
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
    int existingItemCount() const;
    /// The index of the cell at a grid place (0 is the first), or 0.
    int indexAtPlace(int place) const;
    /// The grid place of the cell with that index, or -1.
    int placeOf(int index) const;
    /// The cell that has the keyboard focus frame (0: none).
    int currentIndex() const { return m_current; }
    /// Makes the cell current and selected (as a click does) and scrolls it into view; false when
    /// no cell shows that file.
    bool selectFile(const QString& path);

    /// What the keyboard and assistive tools do to a cell: toggle its check mark (Space), open it as
    /// a double click does (Enter), show its menu as a right click does (the Menu key, Shift+F10).
    void toggleItemCheck(int index);
    /// Makes a cell the selected one and scrolls it into view, as the arrow keys do.
    void selectItem(int index);
    void openItem(int index);
    void showItemMenu(int index);

    int Columns() const;
    int Rows() const;
    /// The cell that last received the focus, or none.
    ThumbNailCell* SelectedItem() const;
    int GetColumnCount() const;
    int GetRowCount() const;
    void ArrangeItems(bool LastOnly);
    void UpdateScrollBars();
    /// The scrolled surface in viewport coordinates, and the scroll maxima as computed (negative
    /// when the surface fits; the bars themselves never go below 0).
    QRect surfaceGeometry() const;
    int verticalMaximum() const;
    int horizontalMaximum() const;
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
    int CellPadding() const;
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

    // For the parts of the control (view, input, rename editor, accessibility).
    thumbnails::ThumbNailModel& model() const { return *m_model; }
    thumbnails::ThumbNailGrid& grid() const { return *m_grid; }
    /// The running or last load session (null before the first load and after Clear).
    thumbnails::LoadSession* session() const { return m_session; }
    /// Makes the cell current and, for a cell, the selected one (0: none).
    void setCurrent(int index);
    /// Scrolls so the cell is in view with its padding.
    void ensureVisible(int index);
    /// Opens the cell context menu for the cell at a global position.
    void popupItemMenu(int index, QPoint globalPosition);
    /// Whether the cell is drawn with its focus frame.
    bool showsFocusFrame(int index) const;
    /// The viewport's area inside its border.
    QRect viewportInnerRect() const;
    /// Viewport coordinates of the surface's top-left corner.
    QPoint surfaceOrigin() const;

Q_SIGNALS:
    void BeforeLoadFromPath(const QString& SearchPath, int ImageTotal);
    void LoadFromPath(const QString& SearchPath, const QString& FileName, int ImageIndex, int ImageLoaded,
                      int ImageTotal);
    void AfterLoadFromPath(const QString& SearchPath, int ImageTotal);
    /// The shown folder changed on disk and the grid followed it: `ImageTotal` pictures now.
    void FolderChanged(const QString& SearchPath, int ImageTotal);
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
    friend class thumbnails::ThumbNailView;

    // CellHost
    void cellChanged(const ThumbNailCell& cell) override;
    void cellPropertyChanged(const ThumbNailCell& cell, const QString& name) override;
    void cellCheckedChanged(const ThumbNailCell& cell) override;
    std::optional<QPoint> cellPlace(const ThumbNailCell& cell) const override;
    // LoadSessionHost
    void sessionListed(const QString& searchPath, int total) override;
    void sessionCellsMade() override;
    void sessionFileDone(const QString& searchPath, const QString& name, int fileIndex, int total) override;
    void sessionFinished(const QString& searchPath, int total) override;
    void sessionCellsChanging() override;
    void sessionFolderChanged(const thumbnails::FolderUpdate& update) override;

    void endSession();
    void propertyChanged(const char* name);
    void placeParts();
    void syncScrollBars();
    void scrollTo(int left, int top);
    QSize viewportInnerSize() const;
    /// The size of a cell's picture drawing in device pixels.
    QSize renderSize() const;
    void syncDevicePixelRatio();
    void updateVisibleRange();
    void forgetIndex(int index);

    ErrorReporter& m_reporter;
    PictureLoaderPtr m_loader;
    std::unique_ptr<thumbnails::ThumbNailModel> m_model;
    std::unique_ptr<thumbnails::ThumbNailGrid> m_grid;
    std::unique_ptr<thumbnails::ThumbNailRenameEditor> m_rename;
    std::unique_ptr<thumbnails::ThumbNailInput> m_input;
    thumbnails::ThumbNailView* m_viewport = nullptr;
    QScrollBar* m_vsr = nullptr;
    QScrollBar* m_hsr = nullptr;
    QMenu* m_menu = nullptr;
    COLORREF m_backColor = 0x00C0C0FFu;
    COLORREF m_backColorList = 0x00C0E0FFu;
    int m_borderStyle = 1;
    int m_current = 0;
    int m_selected = 0;
    int m_menuIndex = 0;
    qreal m_devicePixelRatio = 1.0; // of the screen the cells were last drawn for
    QPointer<thumbnails::LoadSession> m_session;
    QString m_selectOnLoad;
    bool m_makingCells = false; // cells made in bulk are drawn once, when the grid stands
    // The cell the view was anchored at while the folder changed, and where it stood.
    int m_anchorIndex = 0;
    QPoint m_anchorOffset;
};
