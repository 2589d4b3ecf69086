// SPDX-License-Identifier: GPL-2.0-or-later
#include "framella/thumbnails/ThumbNailCell.h"

#include "common/AppError.h"
#include "common/ErrorReport.h"
#include "common/PropertyTable.h"
#include "framella/thumbnails/LoadFailures.h"
#include "framella/viewing/modGraphics.h"
#include "platform/picture/PictureLoader.h"

#include <QApplication>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionButton>
#include <QWidget>

#include <cmath>
#include <cstdint>
#include <type_traits>

namespace {

// A value holding this separator is treated as a file path; without it, the value is a bare name.
constexpr QChar kSeparator = u'/';

/// The container's ambient font: the classic form font, so stored layouts do not depend on the
/// desktop the program runs on.
FontValue ambientFont() {
    // A default FontValue stands for the form font named above.
    return FontValue{};
}

// lastIndexOf gives -1 when there is no separator, so the whole text is returned. For example,
// "a/b.jpg" gives "b.jpg" and "b.jpg" stays "b.jpg".
QString namePart(const QString& path) {
    return path.mid(path.lastIndexOf(kSeparator) + 1);
}

QColor pictureBorderColour() {
    return colours::toQColor(colours::systemColour(colours::kButtonShadow));
}

} // namespace

// These defaults differ from the field initialisers in PictureBorder and FocusColor.
// InitProperties uses them, while reading stored properties falls back to the initialisers.
CellProperties CellProperties::newInstance() {
    CellProperties p;
    p.PictureBorder = 0;
    p.FocusColor = 0x00C00000u;
    return p;
}

// A null picture or an empty size gives a null image, which callers read as "no drawing". The
// image is filled first, so whatever the fitted picture leaves uncovered shows the background.
QImage renderFittedPicture(const PicturePtr& picture, QSize size, const QColor& background, ErrorReporter& reporter) {
    if (!picture || size.isEmpty())
        return {};
    QImage image(size, QImage::Format_RGB32);
    image.fill(background);
    modGraphics::DrawFittedPicture(picture, image, background, reporter);
    return image;
}

QSize deviceSize(QSize logical, qreal ratio) {
    if (logical.isEmpty())
        return {};
    // A hair below the next whole number still counts as that number (1.1 * 95 is 104.50000001).
    const auto up = [ratio](int length) { return static_cast<int>(std::ceil(length * ratio - 1e-6)); };
    return {up(logical.width()), up(logical.height())};
}

// A fresh cell owns its own style, laid out for a zero size until setSize gives it one.
ThumbNailCell::ThumbNailCell(ErrorReporter& reporter, CellHost* host)
    : m_reporter(&reporter), m_host(host), m_style(std::make_shared<CellStyle>()) {
    m_style->layout = thumbnails::computeCellLayout(thumbnails::CellLayoutInputs{0, 0, m_style->props.CellPadding},
                                                    thumbnails::CellLayout{});
}

// A copy shares the model's style until either cell restyles. A path is kept only if it holds the
// separator, and the name is then taken from it.
ThumbNailCell::ThumbNailCell(ErrorReporter& reporter, CellHost* host, const ThumbNailCell& model, const QString& path)
    : m_reporter(&reporter),
      m_host(host),
      m_style(model.m_style),
      m_filePath(path.contains(kSeparator) ? path : QString()),
      m_left(model.Left()),
      m_top(model.Top()),
      m_nameFromPath(!m_filePath.isEmpty()) {}

ThumbNailCell::~ThumbNailCell() = default;

// Without a host, changes reach no one.
void ThumbNailCell::changed() {
    if (m_host)
        m_host->cellChanged(*this);
}

void ThumbNailCell::propertyChanged(const char* name) {
    if (m_host)
        m_host->cellPropertyChanged(*this, QString::fromLatin1(name));
}

// The rarely used texts (a stored name, a load failure) live in a block made on first write; most
// cells never allocate it.
ThumbNailCell::Rare& ThumbNailCell::rare() {
    if (!m_rare)
        m_rare = std::make_unique<Rare>();
    return *m_rare;
}

// Returns a reference, so a cell without the block hands out a static empty string.
const QString& ThumbNailCell::loadFailure() const {
    static const QString none;
    return m_rare ? m_rare->loadFailure : none;
}

// The name comes from the path while m_nameFromPath is set; otherwise it is the stored text, which
// may be empty.
QString ThumbNailCell::FileName() const {
    if (m_nameFromPath)
        return namePart(m_filePath);
    return m_rare ? m_rare->nameText : QString();
}

// The name shown from the path is frozen into nameText before the path goes, so FileName returns
// the same text afterwards. An empty name on a cell without the block allocates nothing.
void ThumbNailCell::clearFilePath() {
    if (m_nameFromPath) {
        const QString shown = namePart(m_filePath);
        if (!shown.isEmpty() || m_rare)
            rare().nameText = shown;
        m_nameFromPath = false;
    }
    m_filePath.clear();
}

// Changes the cell's style copy-on-write, lays the cell out again, then redraws only when the
// inner picture size changed while the pixel ratio did not; setDevicePixelRatio handles its own
// redraw.
template <typename Change> void ThumbNailCell::restyle(Change change) {
    const QSize before = pictureInnerRect().size();
    const qreal ratioBefore = devicePixelRatio();
    // A style shared with other cells is copied first, so the change reaches only this cell.
    if (m_style.use_count() > 1)
        m_style = std::make_shared<CellStyle>(*m_style);
    CellStyle& own = *m_style;
    change(own);
    thumbnails::CellLayoutInputs in;
    in.width = own.width;
    in.height = own.height;
    in.padding = own.props.CellPadding;
    in.fileNameBox = own.props.FileNameBox;
    in.checkBox = own.props.CheckBox;
    own.layout = thumbnails::computeCellLayout(in, own.layout);
    const QSize after = pictureInnerRect().size();
    // A changed ratio is left to setDevicePixelRatio, which may choose to redraw later.
    if (after == before || devicePixelRatio() != ratioBefore)
        return;
    if (m_picture) {
        drawPicture();
    } else if (!m_image.isNull()) {
        // Without a picture the area keeps what it showed, on a background that fills the new size.
        QImage resized;
        if (!after.isEmpty()) {
            resized = QImage(pictureDeviceSize(), QImage::Format_RGB32);
            resized.setDevicePixelRatio(devicePixelRatio());
            resized.fill(pictureBackground());
            QPainter painter(&resized);
            // The old drawing is painted at the top left, so a larger one is cropped and a smaller
            // one is padded with the background. A new size of zero drops the drawing entirely.
            painter.drawImage(0, 0, m_image);
        }
        adoptDrawing(std::move(resized));
    }
}

// Crops the cached drawing to the fitted picture alone. For example, a 2:1 picture in a 100×100
// drawing fits as 100×50 at y 25, giving the rect (0, 25, 100, 50). Edges are rounded inwards
// (ceil for left and top, floor for right and bottom), with at least one pixel each way. The
// result is null without a picture, without a drawing, or when the picture has no size.
QImage ThumbNailCell::drawnPicture() const {
    if (!m_picture || m_image.isNull() || m_picture->widthHimetric() <= 0 || m_picture->heightHimetric() <= 0)
        return {};
    const QSizeF fitted = QSizeF(m_picture->widthHimetric(), m_picture->heightHimetric())
                              .scaled(QSizeF(m_image.size()), Qt::KeepAspectRatio);
    const QRectF at((m_image.width() - fitted.width()) / 2, (m_image.height() - fitted.height()) / 2, fitted.width(),
                    fitted.height());
    // Inside the drawn picture only: no line of the background around it.
    const QRect inner(static_cast<int>(std::ceil(at.left())), static_cast<int>(std::ceil(at.top())),
                      std::max(1, static_cast<int>(std::floor(at.right())) - static_cast<int>(std::ceil(at.left()))),
                      std::max(1, static_cast<int>(std::floor(at.bottom())) - static_cast<int>(std::ceil(at.top()))));
    QImage picture = m_image.copy(inner);
    // The copy is handed out in device pixels, so its ratio is reset to 1.
    picture.setDevicePixelRatio(1.0);
    return picture;
}

QColor ThumbNailCell::pictureBackground() {
    return colours::toQColor(colours::systemColour(colours::kWindow));
}

// A one-pixel border is taken off only when PictureBorder is 1 and the area is more than 2 pixels
// each way. For example, 100×80 becomes 98×78, while a 2×2 area is used whole.
QRect ThumbNailCell::pictureInnerRect() const {
    const QRect area = style().layout.picture;
    if (style().props.PictureBorder == 1 && area.width() > 2 && area.height() > 2)
        return area.adjusted(1, 1, -1, -1);
    return area;
}

QSize ThumbNailCell::pictureDeviceSize() const {
    return deviceSize(pictureInnerRect().size(), devicePixelRatio());
}

// A cell without a picture never needs a redraw. One with a picture needs it when its drawing's
// size or ratio differs from what the cell's current layout wants.
bool ThumbNailCell::needsRedraw() const {
    return m_picture && (m_image.size() != pictureDeviceSize() || m_image.devicePixelRatio() != devicePixelRatio());
}

// A ratio of zero or less counts as 1. With Redraw::Later the old drawing stays, stretched, and no
// notice goes out.
void ThumbNailCell::setDevicePixelRatio(qreal ratio, Redraw redraw) {
    ratio = ratio > 0 ? ratio : 1.0;
    if (ratio == devicePixelRatio())
        return;
    restyle([ratio](CellStyle& own) { own.devicePixelRatio = ratio; });
    if (redraw == Redraw::Later)
        return; // the host repaints once for all its cells
    if (m_picture)
        drawPicture();
    changed();
}

// The drawing takes the cell's ratio, so painting measures it in logical pixels.
void ThumbNailCell::adoptDrawing(QImage image) {
    image.setDevicePixelRatio(devicePixelRatio());
    m_image = std::move(image);
}

// When the host draws, the cell only asks the host and keeps its current image. Without a host
// nothing is drawn at all.
void ThumbNailCell::drawPicture() {
    if (!m_picture)
        return;
    if (m_drawnByHost) {
        if (m_host)
            m_host->cellWantsDrawing(*this);
        return;
    }
    adoptDrawing(renderFittedPicture(m_picture, pictureDeviceSize(), pictureBackground(), *m_reporter));
}

// The picture is drawn before the path is cleared, and the property notice comes before the change
// notice.
void ThumbNailCell::SetPicture(PicturePtr picture) {
    if (m_drawnByHost && picture && picture != m_picture)
        m_image = QImage(); // not the old picture's drawing while the new one's is made
    m_picture = std::move(picture);
    drawPicture();
    clearFilePath();
    propertyChanged("Picture");
    changed();
}

// An empty failure on a cell without the block allocates nothing. The block is dropped again once
// it holds neither a failure nor a name and the name comes from the path.
void ThumbNailCell::setLoadFailure(const QString& description) {
    if (!description.isEmpty() || m_rare)
        rare().loadFailure = description;
    if (m_rare && m_rare->loadFailure.isEmpty() && m_rare->nameText.isEmpty() && m_nameFromPath)
        m_rare.reset();
    changed();
}

// A null rendering, or no picture, falls back to the cell's own drawing path.
void ThumbNailCell::setRenderedPicture(PicturePtr picture, QImage rendered) {
    m_picture = std::move(picture);
    if (m_picture && !rendered.isNull()) {
        // One of another size stays, stretched, until the host draws it again (needsRedraw).
        adoptDrawing(std::move(rendered));
    } else {
        drawPicture();
    }
    changed();
}

// Stores the picture without drawing it or telling the host.
void ThumbNailCell::setPictureOnly(PicturePtr picture) {
    m_picture = std::move(picture);
}

// A drawing is accepted only for a cell that still has a picture and only at exactly the current
// device size; any other drawing is ignored.
void ThumbNailCell::restorePictureImage(QImage rendered) {
    if (!m_picture || rendered.size() != pictureDeviceSize())
        return;
    adoptDrawing(std::move(rendered));
    changed();
}

// Text containing the separator becomes the path and the name source; the block is dropped unless
// it still holds a load failure. Bare text becomes the stored name and the path is cleared.
void ThumbNailCell::SetFileName(const QString& value) {
    if (value.contains(kSeparator)) {
        m_filePath = value;
        m_nameFromPath = true;
        if (m_rare && m_rare->loadFailure.isEmpty())
            m_rare.reset();
        else if (m_rare)
            m_rare->nameText.clear();
    } else {
        if (!value.isEmpty() || m_rare)
            rare().nameText = value;
        m_filePath.clear();
        m_nameFromPath = false;
    }
    propertyChanged("FileName");
    changed();
}

// The picture is loaded and drawn before it is stored. A null drawing keeps the previous image,
// and the file becomes the cell's path and name source.
void ThumbNailCell::LoadPictureFromFile(const QString& FileName, const PictureLoader& loader) {
    PicturePtr picture = loader.LoadPicture(FileName);
    QImage image = renderFittedPicture(picture, pictureDeviceSize(), pictureBackground(), *m_reporter);
    m_picture = std::move(picture);
    if (!image.isNull())
        adoptDrawing(std::move(image));
    m_filePath = FileName;
    m_nameFromPath = true;
    changed();
}

// The shown name changes while the path stays, so the cell still refers to its file.
void ThumbNailCell::renameTo(const QString& text) {
    rare().nameText = text;
    m_nameFromPath = false;
    changed();
}

// The cell now refers to the new file, and its name follows the new path.
void ThumbNailCell::moveToFile(const QString& path) {
    m_filePath = path;
    m_nameFromPath = true;
    if (m_rare)
        m_rare->nameText.clear();
    changed();
}

// Only the drawing, the name and the path go; the picture, the check mark and any load failure
// stay.
void ThumbNailCell::Clear() {
    m_image = QImage();
    if (m_rare)
        m_rare->nameText.clear();
    m_filePath.clear();
    m_nameFromPath = false;
    changed();
}

void ThumbNailCell::SetCellPadding(int value) {
    restyle([value](CellStyle& own) { own.props.CellPadding = value; });
    propertyChanged("CellPadding");
    changed();
}

void ThumbNailCell::SetFileNameBackColor(COLORREF value) {
    restyle([value](CellStyle& own) { own.props.FileNameBackColor = value; });
    propertyChanged("FileNameBackColor");
    changed();
}

void ThumbNailCell::SetFileNameFont(const FontValue& value) {
    restyle([&value](CellStyle& own) { own.props.FileNameFont = value; });
    propertyChanged("FileNameFont");
    changed();
}

// The picture is drawn again even when the inner size stayed the same.
void ThumbNailCell::SetPictureBorder(int value) {
    restyle([value](CellStyle& own) { own.props.PictureBorder = static_cast<std::int16_t>(value); });
    if (m_picture)
        drawPicture();
    propertyChanged("PictureBorder");
    changed();
}

void ThumbNailCell::SetBackColor(COLORREF value) {
    restyle([value](CellStyle& own) { own.props.BackColor = value; });
    propertyChanged("BackColor");
    changed();
}

void ThumbNailCell::SetNoRename(bool value) {
    restyle([value](CellStyle& own) { own.props.NoRename = value; });
    propertyChanged("NoRename");
    changed();
}

// Only the property notice goes out; the host is not told that the cell changed.
void ThumbNailCell::SetAutoCheckUncheck(bool value) {
    restyle([value](CellStyle& own) { own.props.AutoCheckUncheck = value; });
    propertyChanged("AutoCheckUncheck");
}

void ThumbNailCell::SetAutoVerbMenu(bool value) {
    restyle([value](CellStyle& own) { own.props.AutoVerbMenu = value; });
    propertyChanged("AutoVerbMenu");
}

void ThumbNailCell::SetFileNameBox(bool value) {
    restyle([value](CellStyle& own) { own.props.FileNameBox = value; });
    propertyChanged("FileNameBox");
    changed();
}

void ThumbNailCell::SetCheckBox(bool value) {
    restyle([value](CellStyle& own) { own.props.CheckBox = value; });
    propertyChanged("CheckBox");
    changed();
}

// Neither focus colour sends a property notice.
void ThumbNailCell::SetFocusColor(COLORREF value) {
    restyle([value](CellStyle& own) { own.props.FocusColor = value; });
    changed();
}

void ThumbNailCell::SetFocusBackColor(COLORREF value) {
    restyle([value](CellStyle& own) { own.props.FocusBackColor = value; });
    changed();
}

void ThumbNailCell::SetBorderStyleFileName(int value) {
    restyle([value](CellStyle& own) { own.props.BorderStyleFileName = static_cast<std::int16_t>(value); });
    propertyChanged("BorderStyleFileName");
    changed();
}

void ThumbNailCell::SetExternalViewer(const QString& value) {
    restyle([&value](CellStyle& own) { own.props.ExternalViewer = value; });
    propertyChanged("ExternalViewer");
}

void ThumbNailCell::SetExternalEditor(const QString& value) {
    restyle([&value](CellStyle& own) { own.props.ExternalEditor = value; });
    propertyChanged("ExternalEditor");
}

void ThumbNailCell::SetExternalPrinter(const QString& value) {
    restyle([&value](CellStyle& own) { own.props.ExternalPrinter = value; });
    propertyChanged("ExternalPrinter");
}

// Values outside 0 to 2 throw. The host always gets changed(), but cellCheckedChanged only when
// the value actually differs.
void ThumbNailCell::SetChecked(int value) {
    const auto narrowed = static_cast<std::int16_t>(value);
    if (narrowed < 0 || narrowed > 2)
        throw AppError(errors::kInvalidPropertyValue, QStringLiteral("Invalid property value"),
                       QStringLiteral("ctlThumbNail"));
    const bool differs = m_checked != narrowed;
    m_checked = narrowed;
    changed();
    if (differs && m_host)
        m_host->cellCheckedChanged(*this);
}

// The toggle never leads to mixed: 1 becomes 0, while 0 and 2 both become 1. The host is told
// every time.
void ThumbNailCell::toggleCheckBox() {
    m_checked = m_checked == 1 ? 0 : 1;
    changed();
    if (m_host)
        m_host->cellCheckedChanged(*this);
}

// A right-button click never toggles the check mark; it asks for the menu when AutoVerbMenu is
// set. A left-button click toggles the mark first when AutoCheckUncheck is set.
CellClick ThumbNailCell::click() {
    if (m_rightButton)
        return style().props.AutoVerbMenu ? CellClick::ShowMenu : CellClick::RightClick;
    if (style().props.AutoCheckUncheck)
        toggleCheckBox();
    return CellClick::Click;
}

// Only the properties are reset; size and pixel ratio stay.
void ThumbNailCell::InitProperties() {
    restyle([](CellStyle& own) { own.props = CellProperties::newInstance(); });
    changed();
}

// Built once on first use and shared by every read and write.
const PropertyTable<ThumbNailCell>& ThumbNailCell::propertyTable() {
    static const PropertyTable<ThumbNailCell> table = [] {
        PropertyTable<ThumbNailCell> t;
        // Reading stores each value as it is and lays the cell out once at the end, so the stored
        // properties go straight to their fields; their defaults are the fields' initialisers.
        const CellProperties d;
        // Makes one entry per member pointer: its type, default and getter come from the member,
        // and its setter goes through restyle so that shared styles are copied first.
        auto field = [&t, &d](const char* name, auto member) {
            using T = std::remove_cvref_t<decltype(d.*member)>;
            t.template add<T>(
                name, d.*member, [member](const ThumbNailCell& c) { return c.style().props.*member; },
                [member](ThumbNailCell& c, T value) {
                    c.restyle([&](CellStyle& own) { own.props.*member = std::move(value); });
                });
        };
        // A stored picture freezes the shown name and drops the path. It is not drawn here,
        // because ReadProperties draws once after reading.
        t.add<PicturePtr>(
            "Picture", PicturePtr{}, [](const ThumbNailCell& c) { return c.m_picture; },
            [](ThumbNailCell& c, PicturePtr picture) {
                // No stored picture keeps what the cell shows.
                if (picture) {
                    c.m_picture = std::move(picture);
                    c.clearFilePath();
                }
            });
        // A stored name stays a bare name even if it holds the separator, unlike SetFileName.
        t.add<QString>(
            "FileName", QString(), [](const ThumbNailCell& c) { return c.FileName(); },
            [](ThumbNailCell& c, QString text) {
                if (!text.isEmpty() || c.m_rare)
                    c.rare().nameText = std::move(text);
                c.m_nameFromPath = false;
            });
        field("CellPadding", &CellProperties::CellPadding);
        field("FileNameBackColor", &CellProperties::FileNameBackColor);
        // The default font is asked for per cell instead of being a fixed value.
        t.addWithDefault<FontValue>(
            "FileNameFont", [](const ThumbNailCell&) { return ambientFont(); },
            [](const ThumbNailCell& c) { return c.style().props.FileNameFont; },
            [](ThumbNailCell& c, FontValue font) {
                c.restyle([&](CellStyle& own) { own.props.FileNameFont = std::move(font); });
            });
        field("PictureBorder", &CellProperties::PictureBorder);
        field("BackColor", &CellProperties::BackColor);
        field("NoRename", &CellProperties::NoRename);
        field("AutoCheckUncheck", &CellProperties::AutoCheckUncheck);
        field("AutoVerbMenu", &CellProperties::AutoVerbMenu);
        field("FileNameBox", &CellProperties::FileNameBox);
        field("CheckBox", &CellProperties::CheckBox);
        field("FocusColor", &CellProperties::FocusColor);
        field("FocusBackColor", &CellProperties::FocusBackColor);
        field("BorderStyleFileName", &CellProperties::BorderStyleFileName);
        field("ExternalViewer", &CellProperties::ExternalViewer);
        field("ExternalEditor", &CellProperties::ExternalEditor);
        field("ExternalPrinter", &CellProperties::ExternalPrinter);
        return t;
    }();
    return table;
}

void ThumbNailCell::ReadProperties(const PropertyBag& bag) {
    propertyTable().read(*this, bag);
    // After reading, the cell is drawn once and the host is told once.
    drawPicture();
    changed();
}

void ThumbNailCell::WriteProperties(PropertyBag& bag) const {
    propertyTable().write(*this, bag);
}

// The style object itself is shared. A redraw happens only when the inner size differs and there
// is a picture; the pixel ratio is not compared.
void ThumbNailCell::copyStyleFrom(const ThumbNailCell& other) {
    if (m_style == other.m_style)
        return;
    const QSize before = pictureInnerRect().size();
    m_style = other.m_style;
    if (pictureInnerRect().size() != before && m_picture)
        drawPicture();
}

// A place given by the host overrides the cell's own stored position.
QPoint ThumbNailCell::topLeft() const {
    if (m_host)
        if (const std::optional<QPoint> place = m_host->cellPlace(*this))
            return *place;
    return {m_left, m_top};
}

// Only stores the position, without a change notice, and the position is unused while the host
// gives a place.
void ThumbNailCell::Move(int left, int top) {
    m_left = left;
    m_top = top;
}

// Setting the same size is a no-op.
void ThumbNailCell::setSize(int width, int height) {
    if (width == Width() && height == Height())
        return;
    restyle([width, height](CellStyle& own) {
        own.width = width;
        own.height = height;
    });
    changed();
}

void ThumbNailCell::SetVisible(bool visible) {
    m_visible = visible;
    changed();
}

thumbnails::CellPart ThumbNailCell::partAt(QPoint cellPoint) const {
    return thumbnails::cellPartAt(style().layout, QSize(Width(), Height()), style().props.FileNameBox,
                                  style().props.CheckBox, cellPoint);
}

namespace {

// A border is drawn when the inner rect is smaller than the area. Without a drawing, the area
// shows the background and, for a failed load, the broken-picture mark.
void paintPictureArea(QPainter& painter, const ThumbNailCell& cell) {
    const QRect area = cell.layout().picture;
    if (area.isEmpty())
        return;
    const QRect inner = cell.pictureInnerRect();
    if (inner != area) {
        painter.setPen(pictureBorderColour());
        painter.setBrush(Qt::NoBrush);
        // The rect is shrunk by one so that the one-pixel outline stays inside the area.
        painter.drawRect(area.adjusted(0, 0, -1, -1));
    }
    const QImage& image = cell.pictureImage();
    if (image.isNull()) {
        painter.fillRect(inner, ThumbNailCell::pictureBackground());
        if (!cell.loadFailure().isEmpty())
            thumbnails::paintBrokenPictureMark(painter, inner);
        return;
    }
    painter.save();
    if (image.size() == cell.pictureDeviceSize()) {
        // Pixel for pixel: the drawing covers the area (its size rounded up); the clip trims it.
        painter.setClipRect(inner, Qt::IntersectClip);
        painter.drawImage(QPointF(inner.topLeft()), image);
    } else {
        // Made for another size or screen: stretched until the cell's host draws it again.
        painter.setRenderHint(QPainter::SmoothPixmapTransform, true);
        painter.drawImage(QRectF(inner), image);
    }
    painter.restore();
}

// The box is clipped to its nominal size at its rounded top left, so fractional positions never
// make it larger. It is filled with the window colour under the style's indicator. Checked 1 draws
// On, 2 draws NoChange, and anything else draws Off.
void paintCheckBox(QPainter& painter, const ThumbNailCell& cell, const QWidget* widget) {
    const QRectF box(cell.layout().checkBox, QSizeF(thumbnails::kCheckBoxSize));
    const QRect rect = box.toAlignedRect().intersected(QRect(box.topLeft().toPoint(), thumbnails::kCheckBoxSize));
    painter.fillRect(rect, colours::toQColor(colours::systemColour(colours::kWindow)));
    QStyleOptionButton option;
    if (widget)
        option.initFrom(widget);
    option.rect = rect;
    option.state = QStyle::State_Enabled;
    option.state |= cell.Checked() == 1   ? QStyle::State_On
                    : cell.Checked() == 2 ? QStyle::State_NoChange
                                          : QStyle::State_Off;
    // The widget's own style is used when a widget is given, so the box matches it; otherwise the
    // application style is used.
    const QStyle* style = widget ? widget->style() : QApplication::style();
    style->drawPrimitive(QStyle::PE_IndicatorCheckBox, &option, &painter, widget);
}

void paintNameBox(QPainter& painter, const ThumbNailCell& cell) {
    const QRect box = cell.layout().nameBox;
    if (box.isEmpty())
        return;
    painter.fillRect(box, colours::toQColor(cell.FileNameBackColor()));
    // A frame is drawn only when BorderStyleFileName is 1.
    if (cell.BorderStyleFileName() == 1) {
        painter.setPen(colours::toQColor(colours::systemColour(colours::kWindowFrame)));
        painter.setBrush(Qt::NoBrush);
        painter.drawRect(box.adjusted(0, 0, -1, -1));
    }
    if (cell.FileName().isEmpty())
        return;
    painter.save();
    painter.setClipRect(box.adjusted(1, 1, -1, -1));
    painter.setFont(cell.FileNameFont().toQFont());
    painter.setPen(colours::toQColor(colours::systemColour(colours::kWindowText)));
    // A name longer than the box ends in an ellipsis at a whole letter; the tooltip has it all.
    const QRect text = box.adjusted(3, 0, -2, 0);
    painter.drawText(text, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                     painter.fontMetrics().elidedText(cell.FileName(), Qt::ElideRight, text.width()));
    painter.restore();
}

} // namespace

// Name and failure go on separate lines; a cell with no name shows the failure alone.
QString cellToolTip(const ThumbNailCell* cell) {
    if (!cell)
        return {};
    QString tip = cell->FileName();
    if (!cell->loadFailure().isEmpty())
        tip += (tip.isEmpty() ? QString() : QStringLiteral("\n")) + cell->loadFailure();
    return tip;
}

// A cell of zero size paints nothing. Otherwise the layers go in order: background, optional focus
// frame, picture area, check box, name box.
void paintThumbNailCell(QPainter& painter, const ThumbNailCell& cell, const CellPaintOptions& options) {
    const QRect whole(0, 0, cell.Width(), cell.Height());
    if (whole.isEmpty())
        return;
    painter.fillRect(whole, colours::toQColor(cell.BackColor()));
    if (options.focusFrame) {
        const QRect frame = cell.layout().focusFrame;
        painter.fillRect(frame, colours::toQColor(cell.FocusBackColor()));
        painter.setPen(QPen(colours::toQColor(cell.FocusColor()), 1));
        painter.setBrush(Qt::NoBrush);
        painter.drawRect(frame.adjusted(0, 0, -1, -1));
    }
    paintPictureArea(painter, cell);
    if (cell.CheckBox())
        paintCheckBox(painter, cell, options.widget);
    if (cell.FileNameBox())
        paintNameBox(painter, cell);
}
