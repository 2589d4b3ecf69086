// SPDX-License-Identifier: GPL-2.0-or-later
#include "framella/viewing/frmImageProperties.h"

#include "common/Colour.h"
#include "common/Font.h"
#include "common/PropertyBag.h"
#include "common/Units.h"
#include "common/modFileSystem.h"
#include "framella/viewing/ctlImagePreview.h"
#include "framella/widgets/ctlWindowFrame.h"
#include "platform/picture/Metafile.h"

#include <QApplication>
#include <QFileInfo>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>

#include <cmath>

namespace properties {

// Sizes below 1024 are shown in bytes alone (0 gives "0 bytes", and only exactly 1 takes the
// singular). Larger sizes are divided by 1024 until the value is under 1024 or the unit is PB, and
// the exact count follows in brackets. For 2,517,431 bytes, one division gives 2458.4, which is
// still 1024 or more, so a second gives 2.40 with unit MB, shown as "2.4 MB (2,517,431 bytes)".
QString fileSizeText(std::int64_t bytes) {
    // A fixed US English locale keeps the comma grouping and the decimal point the same whatever
    // the user's locale is.
    const QLocale english(QLocale::English, QLocale::UnitedStates);
    const QString exact = english.toString(static_cast<qlonglong>(bytes));
    if (bytes == 1)
        return QStringLiteral("1 byte");
    if (bytes < 1024)
        return QStringLiteral("%1 bytes").arg(exact);
    static const char* const units[] = {"KB", "MB", "GB", "TB", "PB"};
    double value = static_cast<double>(bytes) / 1024.0;
    int unit = 0;
    // The unit index stops at 4, so a size of 1024 PB or more stays in PB with a value of four or
    // more digits.
    while (value >= 1024.0 && unit < 4) {
        value /= 1024.0;
        ++unit;
    }
    return QStringLiteral("%1 %2 (%3 bytes)")
        .arg(english.toString(value, 'f', 1), QString::fromLatin1(units[unit]), exact);
}

QString pixelText(int himetric) {
    // Rounds down, so 2645 HIMETRIC (about 100.05 pixels) shows as "100".
    return QString::number(static_cast<qint64>(std::floor(units::pixelsFromHimetric(himetric))));
}

} // namespace properties

namespace {

// The window's parts are placed in twips, as they are designed; the window frame's caption bar
// takes the top 330 twips (22 pixels).
int px(int twips) {
    // Rounds to the nearest whole pixel, halves away from zero, so the parts placed in twips land
    // on the closest pixel rather than a truncated one.
    return static_cast<int>(std::lround(units::pixelsFromTwips(twips)));
}

// The frame's configuration: caption bar and borders drawn by the window itself, no maximise.
PropertyBag frameConfiguration() {
    PropertyBag bag;
    bag.writeVariant(QStringLiteral("picturerightwidth"), 102, QVariant());
    bag.writeVariant(QStringLiteral("formborderleftwidth"), 4, QVariant());
    bag.writeVariant(QStringLiteral("formborderrightwidth"), 4, QVariant());
    bag.writeVariant(QStringLiteral("formborderbottomheight"), 4, QVariant());
    bag.writeVariant(QStringLiteral("allowmaximize"), false, QVariant());
    bag.writeVariant(QStringLiteral("allowminimize"), false, QVariant());
    bag.writeVariant(QStringLiteral("captionfont"),
                     QVariant::fromValue(FontValue{QStringLiteral("Trebuchet MS"), 9, true, true}), QVariant());
    bag.writeVariant(QStringLiteral("captioncolor"), 8388608, QVariant());
    bag.writeVariant(QStringLiteral("traytip"), QStringLiteral(" Properties "), QVariant());
    return bag;
}

// The same white frame as the preview window's, given through the control's own property reading
// rather than through SetBackColor.
PropertyBag previewConfiguration() {
    PropertyBag bag;
    bag.write<COLORREF>(QStringLiteral("BackColor"), colours::rgb(255, 255, 255),
                        colours::systemColour(colours::kButtonFace));
    return bag;
}

} // namespace

frmImageProperties::frmImageProperties(QWidget* parent)
    : QWidget(parent, Qt::Window), m_preview(new ctlImagePreview(this)) {
    setObjectName(QStringLiteral("frmImageProperties"));
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("Properties"));
    if (!QApplication::windowIcon().isNull())
        setWindowIcon(QApplication::windowIcon());
    // Makes the window background white; the fill is switched on so that the palette colour is
    // painted behind the child widgets.
    QPalette pal = palette();
    pal.setColor(QPalette::Window, Qt::white);
    setPalette(pal);
    setAutoFillBackground(true);
    // The size never changes, so the parts placed below in twips need no resize handling.
    setFixedSize(kWidth, kHeight);
    m_frame = new ctlWindowFrame(this);
    m_frame->setObjectName(QStringLiteral("wfm"));
    m_frame->ReadProperties(frameConfiguration());
    m_frame->setCancelAction([this] { close(); }); // Escape closes, as the close box does

    m_preview->setObjectName(QStringLiteral("ctlImagePreview"));
    m_preview->ReadProperties(previewConfiguration());
    m_preview->setGeometry(px(120), px(360), px(3135), px(3015));

    // Each call gives the label's left and top, then the box's left, top, width and height, all in
    // twips.
    m_txtPath = addBox("txtPath", "lblPath", "Path", 3360, 480, 3960, 435, 4095, 285);
    m_txtFileName = addBox("txtFileName", "lblFileName", "File", 3360, 840, 3960, 795, 4095, 285);
    m_txtWidth = addBox("txtWidth", "lblWidth", "Width", 3360, 1200, 3960, 1155, 975, 285);
    m_txtHeight = addBox("txtHeight", "lblHeight", "Height", 6480, 1200, 7080, 1155, 975, 285);
    // As wide as the Type box: the size text ("2.4 MB (2,517,431 bytes)") needs the room.
    m_txtSize = addBox("txtSize", "lblSize", "Size", 3360, 1560, 3960, 1515, 4095, 285);
    m_txtType = addBox("txtType", "lblType", "Type", 3360, 1920, 3960, 1875, 4095, 285);
}

QLineEdit* frmImageProperties::addBox(const char* name, const char* labelName, const char* caption, int labelLeft,
                                      int labelTop, int left, int top, int width, int height) {
    auto* label = new QLabel(QString::fromLatin1(caption), this);
    label->setObjectName(QString::fromLatin1(labelName));
    label->move(px(labelLeft), px(labelTop));
    // Only the label's position is given, so adjustSize fits its size to the caption text.
    label->adjustSize();
    auto* box = new QLineEdit(this);
    box->setObjectName(QString::fromLatin1(name));
    box->setReadOnly(true);
    box->setGeometry(px(left), px(top), px(width), px(height));
    box->setAccessibleName(QString::fromLatin1(caption));
    // The buddy link and the accessible name tie the caption to the box for assistive tools.
    label->setBuddy(box);
    return box;
}

void frmImageProperties::ShowProperties(PicturePtr Picture, const QString& FileName, const QString& unreadable) {
    // The picture is set before the notice, and a readable file passes an empty notice, so a
    // notice left from an earlier call cannot keep hiding the new picture.
    m_preview->SetPicture(Picture);
    m_preview->setNotice(
        unreadable.isEmpty() ? QString() : QStringLiteral("This file cannot be shown as a picture.\n") + unreadable);
    const QString fileName = modFileSystem::GetFileNamePart(FileName);
    m_txtPath->setText(modFileSystem::GetFolderPart(FileName));
    m_txtFileName->setText(fileName);
    // Without a picture, Width and Height stay empty rather than showing zero.
    m_txtWidth->setText(Picture ? properties::pixelText(Picture->widthHimetric()) : QString());
    m_txtHeight->setText(Picture ? properties::pixelText(Picture->heightHimetric()) : QString());

    // Size and format only describe a named file; the mini preview passes no name.
    QString size;
    QString type;
    if (!FileName.isEmpty()) {
        const QFileInfo info(FileName);
        // Only a regular file gets a size; a folder or a path that no longer exists leaves the box
        // empty.
        if (info.isFile())
            size = properties::fileSizeText(info.size());
        if (Picture) {
            // A picture whose format has no name leaves Type empty instead of showing " picture"
            // on its own.
            if (const auto format = picture::fileFormatName(*Picture))
                type = *format + QStringLiteral(" picture");
        }
    }
    m_txtSize->setText(size);
    m_txtType->setText(type);
    // setText leaves the cursor at the end, which scrolls a long path so that only its tail is
    // visible; moving the cursor to 0 shows the start instead. Width and Height are short and are
    // not reset.
    for (QLineEdit* box : {m_txtPath, m_txtFileName, m_txtSize, m_txtType})
        box->setCursorPosition(0);
    // show() returns at once; the window is not modal.
    show();
}
