// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include "common/Colour.h"
#include "common/Font.h"
#include "common/Picture.h"
#include "framella/thumbnails/ThumbNailLayout.h"

#include <QImage>
#include <QString>

class ErrorReporter;
class PictureLoader;
class PropertyBag;
class QPainter;
class QWidget;
class ThumbNailCell;
template <typename Owner> class PropertyTable;

/// The persisted state a cell shares with the list's template cell (all stored properties except
/// the picture and the name box text). Member initialisers are the stored defaults.
struct CellProperties {
    int CellPadding = 4;
    COLORREF FileNameBackColor = 0x00C0E0FFu;
    FontValue FileNameFont;
    int PictureBorder = 1;
    COLORREF BackColor = colours::systemColour(colours::kButtonFace);
    bool NoRename = true;
    bool AutoCheckUncheck = true;
    bool AutoVerbMenu = false;
    bool FileNameBox = true;
    bool CheckBox = true;
    COLORREF FocusColor = 0x00FF0000u;
    COLORREF FocusBackColor = colours::systemColour(colours::kHighlight);
    int BorderStyleFileName = 0;
    QString ExternalViewer;
    QString ExternalEditor;
    QString ExternalPrinter;

    friend bool operator==(const CellProperties&, const CellProperties&) = default;
    /// The values a cell placed new on a form starts with (picture border 0, focus colour 0xC00000).
    static CellProperties newInstance();
};

/// Whoever shows a cell: told when the cell must be repainted or laid out, and when a stored
/// property was written. Lives on the GUI thread like the cell.
class CellHost {
public:
    virtual ~CellHost() = default;
    virtual void cellChanged(const ThumbNailCell& cell) = 0;
    virtual void cellPropertyChanged(const ThumbNailCell& cell, const QString& name) = 0;
    /// The check mark changed (by a click, the keyboard or the program).
    virtual void cellCheckedChanged(const ThumbNailCell&) {}
};

/// What a finished click on a cell asks its host to do.
enum class CellClick { Click, RightClick, ShowMenu };

/// One thumbnail: picture, name box, check box and focus frame, with the cell's properties, layout
/// and click rules. It is no widget: the thumbnail list holds thousands of them and draws and
/// hit-tests them itself, and ctlThumbNail wraps one for the stand-alone cell. GUI thread only.
class ThumbNailCell {
public:
    explicit ThumbNailCell(ErrorReporter& reporter, CellHost* host = nullptr);

    // Picture and name.
    PicturePtr Picture() const { return m_picture; }
    /// Stores the picture, draws it fitted into the picture area and empties the file path. No
    /// picture leaves the area's drawing as it is.
    void SetPicture(PicturePtr picture);
    /// The same with the picture already drawn for the current picture area (by a worker thread).
    /// A drawing of another size (made before the screen or the area changed) is shown stretched
    /// until the host brings a new one (`needsRedraw`); no drawing at all is drawn here.
    void setRenderedPicture(PicturePtr picture, QImage rendered);
    /// Lets go of the picture area's drawing to save memory (the picture stays); the area shows
    /// its background until `restorePictureImage` brings a drawing back.
    void dropPictureImage() { m_image = QImage(); }
    /// Puts back a drawing made for the current picture area; one of another size is ignored.
    void restorePictureImage(QImage rendered);
    /// Whether the cell has a picture whose drawing is missing or was made for another size or
    /// screen (the host then draws it again, the cells in view first).
    bool needsRedraw() const;
    /// Why the cell's file could not be read (the loader's error description), shown as a
    /// broken-picture mark in the picture area and as the cell's tooltip; empty when it was read.
    const QString& loadFailure() const { return m_loadFailure; }
    void setLoadFailure(const QString& description);
    /// The text of the name box (the displayed name, not the full path).
    QString FileName() const { return m_nameText; }
    void SetFileName(const QString& value);
    /// Full path of the file shown; empty when only a bare name was given.
    QString FilePath() const { return m_filePath; }
    /// Shows the file's picture and name and keeps the full path. The loader's AppError passes
    /// unchanged and the cell keeps what it showed.
    void LoadPictureFromFile(const QString& FileName, const PictureLoader& loader);
    /// What the user typed into the name box: changes the displayed text only, never the file.
    void renameTo(const QString& text);
    void Clear();

    // Stored properties.
    int CellPadding() const { return m_props.CellPadding; }
    void SetCellPadding(int value);
    COLORREF FileNameBackColor() const { return m_props.FileNameBackColor; }
    void SetFileNameBackColor(COLORREF value);
    FontValue FileNameFont() const { return m_props.FileNameFont; }
    void SetFileNameFont(const FontValue& value);
    int PictureBorder() const { return m_props.PictureBorder; }
    void SetPictureBorder(int value);
    COLORREF BackColor() const { return m_props.BackColor; }
    void SetBackColor(COLORREF value);
    bool NoRename() const { return m_props.NoRename; }
    void SetNoRename(bool value);
    bool AutoCheckUncheck() const { return m_props.AutoCheckUncheck; }
    void SetAutoCheckUncheck(bool value);
    bool AutoVerbMenu() const { return m_props.AutoVerbMenu; }
    void SetAutoVerbMenu(bool value);
    bool FileNameBox() const { return m_props.FileNameBox; }
    void SetFileNameBox(bool value);
    bool CheckBox() const { return m_props.CheckBox; }
    void SetCheckBox(bool value);
    COLORREF FocusColor() const { return m_props.FocusColor; }
    void SetFocusColor(COLORREF value);
    COLORREF FocusBackColor() const { return m_props.FocusBackColor; }
    void SetFocusBackColor(COLORREF value);
    int BorderStyleFileName() const { return m_props.BorderStyleFileName; }
    void SetBorderStyleFileName(int value);
    QString ExternalViewer() const { return m_props.ExternalViewer; }
    void SetExternalViewer(const QString& value);
    QString ExternalEditor() const { return m_props.ExternalEditor; }
    void SetExternalEditor(const QString& value);
    QString ExternalPrinter() const { return m_props.ExternalPrinter; }
    void SetExternalPrinter(const QString& value);

    /// 0 unchecked, 1 checked, 2 grey. Other values (after narrowing to 16 bits) fail with 380.
    int Checked() const { return m_checked; }
    void SetChecked(int value);

    void InitProperties();
    void ReadProperties(const PropertyBag& bag);
    void WriteProperties(PropertyBag& bag) const;
    /// The stored properties in store order: the picture, the name box text, then CellProperties.
    static const PropertyTable<ThumbNailCell>& propertyTable();
    const CellProperties& properties() const { return m_props; }
    /// Takes over another cell's persisted state, as a new list cell does from the template.
    void copyPropertiesFrom(const ThumbNailCell& other);

    // Placement, set by the host (pixels).
    int Left() const { return m_left; }
    int Top() const { return m_top; }
    int Width() const { return m_width; }
    int Height() const { return m_height; }
    QRect rect() const { return {m_left, m_top, m_width, m_height}; }
    void Move(int left, int top);
    void setSize(int width, int height);
    bool Visible() const { return m_visible; }
    void SetVisible(bool visible);

    const thumbnails::CellLayout& layout() const { return m_layout; }
    /// The picture area inside its border (pixels).
    QRect pictureInnerRect() const;
    /// Device pixels per pixel of the screen the cell is shown on (1 until the host says). The
    /// layout stays in pixels; only the picture area's drawing is made in device pixels.
    qreal devicePixelRatio() const { return m_devicePixelRatio; }
    /// Changes the ratio. `Redraw::Now` draws the picture again at once (a cell on its own);
    /// `Redraw::Later` keeps the old drawing, shown stretched, until the host brings a new one.
    enum class Redraw { Now, Later };
    void setDevicePixelRatio(qreal ratio, Redraw redraw = Redraw::Now);
    /// The size of the picture area's drawing: the inner area in device pixels, rounded up.
    QSize pictureDeviceSize() const;
    /// The picture area's off-screen image (`pictureDeviceSize`, tagged with the ratio); null
    /// until something was drawn (shows the background).
    const QImage& pictureImage() const { return m_image; }
    /// The picture area's background (the system window colour).
    static QColor pictureBackground();
    thumbnails::CellPart partAt(QPoint cellPoint) const;

    /// Mouse rules: a mouse-up on the surface or picture area records the button; the click that
    /// follows toggles the check mark when it should and says which event to raise.
    void mouseReleased(Qt::MouseButton button) { m_rightButton = button == Qt::RightButton; }
    CellClick click();
    /// A click on the check box itself: it toggles as a check box does.
    void toggleCheckBox();

private:
    void relayout();
    void drawPicture();
    /// Takes `image` as the picture area's drawing, tagged with the cell's ratio.
    void adoptDrawing(QImage image);
    void changed();
    void propertyChanged(const char* name);

    ErrorReporter& m_reporter;
    CellHost* m_host;
    CellProperties m_props;
    PicturePtr m_picture;
    QString m_loadFailure;
    QString m_nameText;
    QString m_filePath;
    int m_checked = 0;
    bool m_rightButton = false;
    bool m_visible = false;
    int m_left = 0;
    int m_top = 0;
    int m_width = 0;
    int m_height = 0;
    thumbnails::CellLayout m_layout;
    qreal m_devicePixelRatio = 1.0;
    QImage m_image;
};

/// How to draw a cell: the focus frame, and the widget whose style draws the check box.
struct CellPaintOptions {
    bool focusFrame = false;
    const QWidget* widget = nullptr;
};

/// Draws a picture fitted and centred into a new image of `size` (device pixels) on `background`; a
/// null image for no picture or an empty size. Safe on worker threads: each call draws its own image.
QImage renderFittedPicture(const PicturePtr& picture, QSize size, const QColor& background, ErrorReporter& reporter);

/// The size in device pixels of `logical` pixels at `ratio`, rounded up so a drawing covers them.
QSize deviceSize(QSize logical, qreal ratio);

/// Draws a cell at the painter's origin (the cell's top-left corner). The one drawing path of the
/// list's cells and of the stand-alone cell; it only copies the cell's off-screen picture image,
/// pixel for pixel where the painter's screen has the cell's ratio.
void paintThumbNailCell(QPainter& painter, const ThumbNailCell& cell, const CellPaintOptions& options);
