// SPDX-License-Identifier: GPL-2.0-or-later
#include "framella/thumbnails/ThumbNailCell.h"

#include "common/AppError.h"
#include "common/ErrorReport.h"
#include "common/PropertyBag.h"
#include "framella/thumbnails/LoadFailures.h"
#include "framella/viewing/modGraphics.h"
#include "platform/picture/PictureLoader.h"

#include <QApplication>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionButton>
#include <QWidget>

#include <cstdint>

namespace {

constexpr QChar kSeparator = u'/';

/// The container's ambient font: the classic form font, so stored layouts do not depend on the
/// desktop the program runs on.
FontValue ambientFont() {
    return FontValue{};
}

QString namePart(const QString& path) {
    return path.mid(path.lastIndexOf(kSeparator) + 1);
}

QColor pictureBorderColour() {
    return colours::toQColor(colours::systemColour(colours::kButtonShadow));
}

} // namespace

CellProperties CellProperties::newInstance() {
    CellProperties p;
    p.PictureBorder = 0;
    p.FocusColor = 0x00C00000u;
    return p;
}

QImage renderFittedPicture(const PicturePtr& picture, QSize size, const QColor& background, ErrorReporter& reporter) {
    if (!picture || size.isEmpty())
        return {};
    QImage image(size, QImage::Format_RGB32);
    image.fill(background);
    modGraphics::DrawFittedPicture(picture, image, background, reporter);
    return image;
}

ThumbNailCell::ThumbNailCell(ErrorReporter& reporter, CellHost* host) : m_reporter(reporter), m_host(host) {
    relayout();
}

void ThumbNailCell::changed() {
    if (m_host)
        m_host->cellChanged(*this);
}

void ThumbNailCell::propertyChanged(const char* name) {
    if (m_host)
        m_host->cellPropertyChanged(*this, QString::fromLatin1(name));
}

QColor ThumbNailCell::pictureBackground() {
    return colours::toQColor(colours::systemColour(colours::kWindow));
}

QRect ThumbNailCell::pictureInnerRect() const {
    const QRect area = m_layout.picture;
    if (m_props.PictureBorder == 1 && area.width() > 2 && area.height() > 2)
        return area.adjusted(1, 1, -1, -1);
    return area;
}

void ThumbNailCell::drawPicture() {
    if (!m_picture)
        return;
    m_image = renderFittedPicture(m_picture, pictureInnerRect().size(), pictureBackground(), m_reporter);
}

void ThumbNailCell::relayout() {
    const QSize before = pictureInnerRect().size();
    thumbnails::CellLayoutInputs in;
    in.width = m_width;
    in.height = m_height;
    in.padding = m_props.CellPadding;
    in.fileNameBox = m_props.FileNameBox;
    in.checkBox = m_props.CheckBox;
    m_layout = thumbnails::computeCellLayout(in, m_layout);
    const QSize after = pictureInnerRect().size();
    if (after == before)
        return;
    if (m_picture) {
        drawPicture();
    } else if (!m_image.isNull()) {
        // Without a picture the area keeps what it showed, on a background that fills the new size.
        QImage resized;
        if (!after.isEmpty()) {
            resized = QImage(after, QImage::Format_RGB32);
            resized.fill(pictureBackground());
            QPainter painter(&resized);
            painter.drawImage(0, 0, m_image);
        }
        m_image = resized;
    }
}

void ThumbNailCell::SetPicture(PicturePtr picture) {
    m_picture = std::move(picture);
    drawPicture();
    m_filePath.clear();
    propertyChanged("Picture");
    changed();
}

void ThumbNailCell::setLoadFailure(const QString& description) {
    m_loadFailure = description;
    changed();
}

void ThumbNailCell::setRenderedPicture(PicturePtr picture, QImage rendered) {
    m_picture = std::move(picture);
    if (m_picture && rendered.size() == pictureInnerRect().size())
        m_image = std::move(rendered);
    else
        drawPicture();
    m_filePath.clear();
    changed();
}

void ThumbNailCell::SetFileName(const QString& value) {
    if (value.contains(kSeparator)) {
        m_nameText = namePart(value);
        m_filePath = value;
    } else {
        m_nameText = value;
        m_filePath.clear();
    }
    propertyChanged("FileName");
    changed();
}

void ThumbNailCell::LoadPictureFromFile(const QString& FileName, const PictureLoader& loader) {
    PicturePtr picture = loader.LoadPicture(FileName);
    QImage image = renderFittedPicture(picture, pictureInnerRect().size(), pictureBackground(), m_reporter);
    m_picture = std::move(picture);
    if (!image.isNull())
        m_image = std::move(image);
    m_nameText = namePart(FileName);
    m_filePath = FileName;
    changed();
}

void ThumbNailCell::renameTo(const QString& text) {
    m_nameText = text;
    changed();
}

void ThumbNailCell::Clear() {
    m_image = QImage();
    m_nameText.clear();
    m_filePath.clear();
    changed();
}

void ThumbNailCell::SetCellPadding(int value) {
    m_props.CellPadding = value;
    relayout();
    propertyChanged("CellPadding");
    changed();
}

void ThumbNailCell::SetFileNameBackColor(COLORREF value) {
    m_props.FileNameBackColor = value;
    propertyChanged("FileNameBackColor");
    changed();
}

void ThumbNailCell::SetFileNameFont(const FontValue& value) {
    m_props.FileNameFont = value;
    relayout();
    propertyChanged("FileNameFont");
    changed();
}

void ThumbNailCell::SetPictureBorder(int value) {
    m_props.PictureBorder = static_cast<std::int16_t>(value);
    relayout();
    if (m_picture)
        drawPicture();
    propertyChanged("PictureBorder");
    changed();
}

void ThumbNailCell::SetBackColor(COLORREF value) {
    m_props.BackColor = value;
    propertyChanged("BackColor");
    changed();
}

void ThumbNailCell::SetNoRename(bool value) {
    m_props.NoRename = value;
    propertyChanged("NoRename");
    changed();
}

void ThumbNailCell::SetAutoCheckUncheck(bool value) {
    m_props.AutoCheckUncheck = value;
    propertyChanged("AutoCheckUncheck");
}

void ThumbNailCell::SetAutoVerbMenu(bool value) {
    m_props.AutoVerbMenu = value;
    propertyChanged("AutoVerbMenu");
}

void ThumbNailCell::SetFileNameBox(bool value) {
    m_props.FileNameBox = value;
    relayout();
    propertyChanged("FileNameBox");
    changed();
}

void ThumbNailCell::SetCheckBox(bool value) {
    m_props.CheckBox = value;
    relayout();
    propertyChanged("CheckBox");
    changed();
}

void ThumbNailCell::SetFocusColor(COLORREF value) {
    m_props.FocusColor = value;
    changed();
}

void ThumbNailCell::SetFocusBackColor(COLORREF value) {
    m_props.FocusBackColor = value;
    changed();
}

void ThumbNailCell::SetBorderStyleFileName(int value) {
    m_props.BorderStyleFileName = static_cast<std::int16_t>(value);
    propertyChanged("BorderStyleFileName");
    changed();
}

void ThumbNailCell::SetExternalViewer(const QString& value) {
    m_props.ExternalViewer = value;
    propertyChanged("ExternalViewer");
}

void ThumbNailCell::SetExternalEditor(const QString& value) {
    m_props.ExternalEditor = value;
    propertyChanged("ExternalEditor");
}

void ThumbNailCell::SetExternalPrinter(const QString& value) {
    m_props.ExternalPrinter = value;
    propertyChanged("ExternalPrinter");
}

void ThumbNailCell::SetChecked(int value) {
    const auto narrowed = static_cast<std::int16_t>(value);
    if (narrowed < 0 || narrowed > 2)
        throw AppError(errors::kInvalidPropertyValue, QStringLiteral("Invalid property value"),
                       QStringLiteral("ctlThumbNail"));
    m_checked = narrowed;
    changed();
}

void ThumbNailCell::toggleCheckBox() {
    m_checked = m_checked == 1 ? 0 : 1;
    changed();
}

CellClick ThumbNailCell::click() {
    if (m_rightButton)
        return m_props.AutoVerbMenu ? CellClick::ShowMenu : CellClick::RightClick;
    if (m_props.AutoCheckUncheck)
        toggleCheckBox();
    return CellClick::Click;
}

void ThumbNailCell::InitProperties() {
    m_props = CellProperties::newInstance();
    relayout();
    changed();
}

void ThumbNailCell::ReadProperties(const PropertyBag& bag) {
    const CellProperties d;
    if (PicturePtr picture = bag.read<PicturePtr>(QStringLiteral("Picture"), PicturePtr{})) {
        m_picture = std::move(picture);
        m_filePath.clear();
    }
    m_nameText = bag.read<QString>(QStringLiteral("FileName"), QString());
    CellProperties p;
    p.CellPadding = bag.read<int>(QStringLiteral("CellPadding"), d.CellPadding);
    p.FileNameBackColor = bag.read<COLORREF>(QStringLiteral("FileNameBackColor"), d.FileNameBackColor);
    p.FileNameFont = bag.read<FontValue>(QStringLiteral("FileNameFont"), ambientFont());
    p.PictureBorder = bag.read<int>(QStringLiteral("PictureBorder"), d.PictureBorder);
    p.BackColor = bag.read<COLORREF>(QStringLiteral("BackColor"), d.BackColor);
    p.NoRename = bag.read<bool>(QStringLiteral("NoRename"), d.NoRename);
    p.AutoCheckUncheck = bag.read<bool>(QStringLiteral("AutoCheckUncheck"), d.AutoCheckUncheck);
    p.AutoVerbMenu = bag.read<bool>(QStringLiteral("AutoVerbMenu"), d.AutoVerbMenu);
    p.FileNameBox = bag.read<bool>(QStringLiteral("FileNameBox"), d.FileNameBox);
    p.CheckBox = bag.read<bool>(QStringLiteral("CheckBox"), d.CheckBox);
    p.FocusColor = bag.read<COLORREF>(QStringLiteral("FocusColor"), d.FocusColor);
    p.FocusBackColor = bag.read<COLORREF>(QStringLiteral("FocusBackColor"), d.FocusBackColor);
    p.BorderStyleFileName = bag.read<int>(QStringLiteral("BorderStyleFileName"), d.BorderStyleFileName);
    p.ExternalViewer = bag.read<QString>(QStringLiteral("ExternalViewer"), d.ExternalViewer);
    p.ExternalEditor = bag.read<QString>(QStringLiteral("ExternalEditor"), d.ExternalEditor);
    p.ExternalPrinter = bag.read<QString>(QStringLiteral("ExternalPrinter"), d.ExternalPrinter);
    m_props = p;
    relayout();
    drawPicture();
    changed();
}

void ThumbNailCell::WriteProperties(PropertyBag& bag) const {
    const CellProperties d;
    const CellProperties& p = m_props;
    bag.write(QStringLiteral("Picture"), m_picture, PicturePtr{});
    bag.write(QStringLiteral("FileName"), m_nameText, QString());
    bag.write(QStringLiteral("CellPadding"), p.CellPadding, d.CellPadding);
    bag.write(QStringLiteral("FileNameBackColor"), p.FileNameBackColor, d.FileNameBackColor);
    bag.write(QStringLiteral("FileNameFont"), p.FileNameFont, ambientFont());
    bag.write(QStringLiteral("PictureBorder"), p.PictureBorder, d.PictureBorder);
    bag.write(QStringLiteral("BackColor"), p.BackColor, d.BackColor);
    bag.write(QStringLiteral("NoRename"), p.NoRename, d.NoRename);
    bag.write(QStringLiteral("AutoCheckUncheck"), p.AutoCheckUncheck, d.AutoCheckUncheck);
    bag.write(QStringLiteral("AutoVerbMenu"), p.AutoVerbMenu, d.AutoVerbMenu);
    bag.write(QStringLiteral("FileNameBox"), p.FileNameBox, d.FileNameBox);
    bag.write(QStringLiteral("CheckBox"), p.CheckBox, d.CheckBox);
    bag.write(QStringLiteral("FocusColor"), p.FocusColor, d.FocusColor);
    bag.write(QStringLiteral("FocusBackColor"), p.FocusBackColor, d.FocusBackColor);
    bag.write(QStringLiteral("BorderStyleFileName"), p.BorderStyleFileName, d.BorderStyleFileName);
    bag.write(QStringLiteral("ExternalViewer"), p.ExternalViewer, d.ExternalViewer);
    bag.write(QStringLiteral("ExternalEditor"), p.ExternalEditor, d.ExternalEditor);
    bag.write(QStringLiteral("ExternalPrinter"), p.ExternalPrinter, d.ExternalPrinter);
}

void ThumbNailCell::copyPropertiesFrom(const ThumbNailCell& other) {
    m_props = other.m_props;
    relayout();
}

void ThumbNailCell::Move(int left, int top) {
    m_left = left;
    m_top = top;
}

void ThumbNailCell::setSize(int width, int height) {
    if (width == m_width && height == m_height)
        return;
    m_width = width;
    m_height = height;
    relayout();
    changed();
}

void ThumbNailCell::SetVisible(bool visible) {
    m_visible = visible;
    changed();
}

thumbnails::CellPart ThumbNailCell::partAt(QPoint cellPoint) const {
    return thumbnails::cellPartAt(m_layout, QSize(m_width, m_height), m_props.FileNameBox, m_props.CheckBox, cellPoint);
}

namespace {

void paintPictureArea(QPainter& painter, const ThumbNailCell& cell) {
    const QRect area = cell.layout().picture;
    if (area.isEmpty())
        return;
    const QRect inner = cell.pictureInnerRect();
    if (inner != area) {
        painter.setPen(pictureBorderColour());
        painter.setBrush(Qt::NoBrush);
        painter.drawRect(area.adjusted(0, 0, -1, -1));
    }
    const QImage& image = cell.pictureImage();
    if (image.isNull()) {
        painter.fillRect(inner, ThumbNailCell::pictureBackground());
        if (!cell.loadFailure().isEmpty())
            thumbnails::paintBrokenPictureMark(painter, inner);
        return;
    }
    if (image.width() < inner.width() || image.height() < inner.height())
        painter.fillRect(inner, ThumbNailCell::pictureBackground());
    painter.drawImage(inner.topLeft(), image, QRect(QPoint(0, 0), inner.size()));
}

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
    const QStyle* style = widget ? widget->style() : QApplication::style();
    style->drawPrimitive(QStyle::PE_IndicatorCheckBox, &option, &painter, widget);
}

void paintNameBox(QPainter& painter, const ThumbNailCell& cell) {
    const QRect box = cell.layout().nameBox;
    if (box.isEmpty())
        return;
    painter.fillRect(box, colours::toQColor(cell.FileNameBackColor()));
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
    painter.drawText(box.adjusted(3, 0, -2, 0), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, cell.FileName());
    painter.restore();
}

} // namespace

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
