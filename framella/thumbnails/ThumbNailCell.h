// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include "common/Colour.h"
#include "common/Font.h"
#include "common/Picture.h"
#include "framella/thumbnails/ThumbNailLayout.h"

#include <QImage>
#include <QString>

#include <cstdint>
#include <memory>
#include <optional>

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

/// Everything about a cell's look that many cells have in common: its stored properties, size and
/// layout and the screen density it draws for. Cells made from the same template share one (a
/// folder of 100,000 pictures holds a handful, not 100,000); a cell that changes any of it gets its
/// own copy first. GUI thread only.
struct CellStyle {
    CellProperties props;
    int width = 0;
    int height = 0;
    thumbnails::CellLayout layout;
    qreal devicePixelRatio = 1.0;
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
    /// Where the host has placed the cell (its top-left corner, pixels), when it places its cells by
    /// itself, as a grid does; none when the cell stands where it was last moved.
    virtual std::optional<QPoint> cellPlace(const ThumbNailCell&) const { return std::nullopt; }
    /// The picture area needs a drawing (a new picture, size or density) and the cell leaves drawing
    /// it to its host (`setDrawnByHost`); the old drawing is shown stretched until
    /// `restorePictureImage` brings one.
    virtual void cellWantsDrawing(const ThumbNailCell&) {}
};

/// What a finished click on a cell asks its host to do.
enum class CellClick { Click, RightClick, ShowMenu };

/// One thumbnail: picture, name box, check box and focus frame, with the cell's properties, layout
/// and click rules. It is no widget: the thumbnail list holds thousands of them and draws and
/// hit-tests them itself, and ctlThumbNail wraps one for the stand-alone cell. GUI thread only.
class ThumbNailCell {
public:
    explicit ThumbNailCell(ErrorReporter& reporter, CellHost* host = nullptr);
    /// A cell made from `model` (the list's template): it shares the template's style, stands at its
    /// place and shows `path` (when it is one), with no notice to the host: the host made it.
    ThumbNailCell(ErrorReporter& reporter, CellHost* host, const ThumbNailCell& model, const QString& path);
    ~ThumbNailCell();
    ThumbNailCell(const ThumbNailCell&) = delete;
    ThumbNailCell& operator=(const ThumbNailCell&) = delete;

    // Picture and name.
    PicturePtr Picture() const { return m_picture; }
    /// Stores the picture, draws it fitted into the picture area and empties the file path. No
    /// picture leaves the area's drawing as it is.
    void SetPicture(PicturePtr picture);
    /// The same with the picture already drawn for the current picture area (by a worker thread).
    /// A drawing of another size (made before the screen or the area changed) is shown stretched
    /// until the host brings a new one (`needsRedraw`); no drawing at all is drawn here.
    /// Unlike SetPicture it keeps the file path: the cell shows its file's picture.
    void setRenderedPicture(PicturePtr picture, QImage rendered);
    /// Takes the picture without a drawing (one is brought later, when the cell comes into view).
    void setPictureOnly(PicturePtr picture);
    /// Lets go of the picture area's drawing to save memory (the picture stays); the area shows
    /// its background until `restorePictureImage` brings a drawing back.
    void dropPictureImage() { m_image = QImage(); }
    /// Whether the picture area holds a drawing (a cell whose drawing was let go shows its background).
    bool hasPictureImage() const { return !m_image.isNull(); }
    /// Puts back a drawing made for the current picture area; one of another size is ignored.
    void restorePictureImage(QImage rendered);
    /// The cell never draws its picture itself (decoding may take long and fail); it asks its host
    /// instead (`CellHost::cellWantsDrawing`), which draws in the background. A new picture then
    /// shows the background until its drawing comes.
    void setDrawnByHost(bool drawnByHost) { m_drawnByHost = drawnByHost; }
    /// Whether the cell has a picture whose drawing is missing or was made for another size or
    /// screen (the host then draws it again, the cells in view first).
    bool needsRedraw() const;
    /// Why the cell's file could not be read (the loader's error description), shown as a
    /// broken-picture mark in the picture area and as the cell's tooltip; empty when it was read.
    const QString& loadFailure() const;
    void setLoadFailure(const QString& description);
    /// The text of the name box (the displayed name, not the full path).
    QString FileName() const;
    void SetFileName(const QString& value);
    /// Full path of the file shown; empty when only a bare name was given.
    QString FilePath() const { return m_filePath; }
    /// Shows the file's picture and name and keeps the full path. The loader's AppError passes
    /// unchanged and the cell keeps what it showed.
    void LoadPictureFromFile(const QString& FileName, const PictureLoader& loader);
    /// What the user typed into the name box: changes the displayed text only, never the file.
    void renameTo(const QString& text);
    /// The cell's file was renamed on disk: it shows the new path's name from now on (the picture
    /// stays until its host loads it from the new path).
    void moveToFile(const QString& path);
    void Clear();

    // Stored properties.
    int CellPadding() const { return style().props.CellPadding; }
    void SetCellPadding(int value);
    COLORREF FileNameBackColor() const { return style().props.FileNameBackColor; }
    void SetFileNameBackColor(COLORREF value);
    FontValue FileNameFont() const { return style().props.FileNameFont; }
    void SetFileNameFont(const FontValue& value);
    int PictureBorder() const { return style().props.PictureBorder; }
    void SetPictureBorder(int value);
    COLORREF BackColor() const { return style().props.BackColor; }
    void SetBackColor(COLORREF value);
    bool NoRename() const { return style().props.NoRename; }
    void SetNoRename(bool value);
    bool AutoCheckUncheck() const { return style().props.AutoCheckUncheck; }
    void SetAutoCheckUncheck(bool value);
    bool AutoVerbMenu() const { return style().props.AutoVerbMenu; }
    void SetAutoVerbMenu(bool value);
    bool FileNameBox() const { return style().props.FileNameBox; }
    void SetFileNameBox(bool value);
    bool CheckBox() const { return style().props.CheckBox; }
    void SetCheckBox(bool value);
    COLORREF FocusColor() const { return style().props.FocusColor; }
    void SetFocusColor(COLORREF value);
    COLORREF FocusBackColor() const { return style().props.FocusBackColor; }
    void SetFocusBackColor(COLORREF value);
    int BorderStyleFileName() const { return style().props.BorderStyleFileName; }
    void SetBorderStyleFileName(int value);
    QString ExternalViewer() const { return style().props.ExternalViewer; }
    void SetExternalViewer(const QString& value);
    QString ExternalEditor() const { return style().props.ExternalEditor; }
    void SetExternalEditor(const QString& value);
    QString ExternalPrinter() const { return style().props.ExternalPrinter; }
    void SetExternalPrinter(const QString& value);

    /// 0 unchecked, 1 checked, 2 grey. Other values (after narrowing to 16 bits) fail with 380.
    int Checked() const { return m_checked; }
    void SetChecked(int value);

    void InitProperties();
    void ReadProperties(const PropertyBag& bag);
    void WriteProperties(PropertyBag& bag) const;
    /// The stored properties in store order: the picture, the name box text, then CellProperties.
    static const PropertyTable<ThumbNailCell>& propertyTable();
    const CellProperties& properties() const { return style().props; }
    /// Takes over another cell's persisted state, size and density, as a new list cell does from the
    /// template; the two share it until either changes it.
    void copyStyleFrom(const ThumbNailCell& other);
    /// Whether the two cells share one style object (tests and memory checks).
    bool sharesStyleWith(const ThumbNailCell& other) const { return m_style == other.m_style; }
    /// Which style object the cell uses now (cells with the same one look alike).
    const void* styleId() const { return m_style.get(); }

    // Placement, set by the host (pixels).
    /// The cell's place: where its host (a grid) puts it, else where it was last moved.
    int Left() const { return topLeft().x(); }
    int Top() const { return topLeft().y(); }
    QPoint topLeft() const;
    int Width() const { return style().width; }
    int Height() const { return style().height; }
    QRect rect() const { return {topLeft(), QSize(style().width, style().height)}; }
    void Move(int left, int top);
    void setSize(int width, int height);
    bool Visible() const { return m_visible; }
    void SetVisible(bool visible);

    const thumbnails::CellLayout& layout() const { return style().layout; }
    /// The cell's index in the list that holds it (0 for the template and a cell on its own).
    int index() const { return m_index; }
    void setIndex(int index) { m_index = index; }
    /// The picture area inside its border (pixels).
    QRect pictureInnerRect() const;
    /// Device pixels per pixel of the screen the cell is shown on (1 until the host says). The
    /// layout stays in pixels; only the picture area's drawing is made in device pixels.
    qreal devicePixelRatio() const { return style().devicePixelRatio; }
    /// Changes the ratio. `Redraw::Now` draws the picture again at once (a cell on its own);
    /// `Redraw::Later` keeps the old drawing, shown stretched, until the host brings a new one.
    enum class Redraw { Now, Later };
    void setDevicePixelRatio(qreal ratio, Redraw redraw = Redraw::Now);
    /// The size of the picture area's drawing: the inner area in device pixels, rounded up.
    QSize pictureDeviceSize() const;
    /// The picture area's off-screen image (`pictureDeviceSize`, tagged with the ratio); null
    /// until something was drawn (shows the background).
    const QImage& pictureImage() const { return m_image; }
    /// The picture as the cell draws it, without the background around it (null when the cell
    /// holds no drawing): what a preview shows at once while it decodes the picture itself.
    QImage drawnPicture() const;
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
    /// The style, shared with other cells until this one changes it.
    const CellStyle& style() const { return *m_style; }
    /// Changes the style through `change` (on a copy of its own when others share it), lays the cell
    /// out again and draws its picture again when the picture area changed size.
    template <typename Change> void restyle(Change change);
    void drawPicture();
    /// Takes `image` as the picture area's drawing, tagged with the cell's ratio.
    void adoptDrawing(QImage image);
    /// Forgets the file path; the name box keeps showing what it showed.
    void clearFilePath();
    void changed();
    void propertyChanged(const char* name);

    /// What few cells have: a name box text of their own (renamed, or given without a folder) and
    /// the reason their file could not be read.
    struct Rare {
        QString nameText;
        QString loadFailure;
    };
    Rare& rare();

    ErrorReporter* m_reporter;
    CellHost* m_host;
    std::shared_ptr<CellStyle> m_style;
    PicturePtr m_picture;
    QImage m_image;
    QString m_filePath;
    std::unique_ptr<Rare> m_rare;
    int m_index = 0;
    int m_left = 0;
    int m_top = 0;
    std::int16_t m_checked = 0;
    bool m_rightButton = false;
    bool m_visible = false;
    bool m_nameFromPath = false; // the name box shows the name part of the file path
    bool m_drawnByHost = false;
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

/// The tooltip of a list's cell: its whole name, then why its file could not be read, if it could
/// not. Empty for no cell.
QString cellToolTip(const ThumbNailCell* cell);

/// Draws a cell at the painter's origin (the cell's top-left corner). The one drawing path of the
/// list's cells and of the stand-alone cell; it only copies the cell's off-screen picture image,
/// pixel for pixel where the painter's screen has the cell's ratio.
void paintThumbNailCell(QPainter& painter, const ThumbNailCell& cell, const CellPaintOptions& options);
