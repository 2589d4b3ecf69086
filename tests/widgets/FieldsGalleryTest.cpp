// SPDX-License-Identifier: GPL-2.0-or-later
// Renders the labelled text box in both layouts, the file field and framed windows into PNGs under
// build/screenshots, for a person to look at.
#include "framella/widgets/ctlFileBrowser.h"
#include "framella/widgets/ctlLabelTextBox.h"
#include "framella/widgets/ctlWindowFrame.h"

#include "common/ErrorReport.h"
#include "common/PropertyBag.h"
#include "platform/dialogs/FakeDialogService.h"

#include <QDir>
#include <QLabel>
#include <QPainter>

#include <gtest/gtest.h>

namespace {

// Builds a copy of the settings window, a sheet of labelled text boxes and file fields in several
// states, and a framed window with an overlong title. Each is rendered into an image, and the
// three are stacked with grey gaps into one PNG, with the settings window also rendered alone at
// device pixel ratio 2. The only assertions are that the saves succeed. NoReporter answers every
// prompt with false, and FakeDialogService is given to each ctlFileBrowser so the fields can be
// built without real file dialogs.
class NoReporter final : public ErrorReporter {
public:
    bool askContinue(const QString&, const QString&) override { return false; }
};

// Every caption and text in the gallery uses this font.
const FontValue kArial{QStringLiteral("Arial"), 8.25};

/// The settings window as it is built: frame, three program fields and the tip.
struct SettingsLike {
    // dialogs and reporter are declared before window, so they are built first and destroyed after
    // the window and the file fields it owns, which are given them at construction.
    dialogs::FakeDialogService dialogs;
    NoReporter reporter;
    QWidget window;
    // Owned by window through its parent.
    ctlWindowFrame* wfm;
    SettingsLike() {
        window.setWindowTitle(QStringLiteral("Settings"));
        window.resize(449, 167);
        QPalette palette = window.palette();
        // The same colour value goes to each field's SetBackColor so the fields match the window's
        // fill.
        palette.setColor(QPalette::Window, colours::toQColor(0x00FFC0C0));
        window.setPalette(palette);
        window.setAutoFillBackground(true);
        wfm = new ctlWindowFrame(&window);
        // The frame is set up through ReadProperties with property names, not setters: a right
        // picture width of 46 and no maximize or minimize box.
        PropertyBag bag;
        bag.writeVariant(QStringLiteral("picturerightwidth"), 46, QVariant());
        bag.writeVariant(QStringLiteral("allowmaximize"), false, QVariant());
        bag.writeVariant(QStringLiteral("allowminimize"), false, QVariant());
        wfm->ReadProperties(bag);
        // The leading and trailing spaces in the captions are kept as given.
        const QString captions[] = {QStringLiteral(" External viewer"), QStringLiteral(" External editor  "),
                                    QStringLiteral(" External printer ")};
        const QString files[] = {QStringLiteral("/usr/bin/eog \"%FILENAME%\""), QStringLiteral("/usr/bin/gimp"),
                                 QString()};
        // The three fields sit 24 pixels apart at y 32, 56 and 80, and the tip follows at 32 + 24
        // × 3 = 104.
        for (int i = 0; i < 3; ++i) {
            auto* field = new ctlFileBrowser(dialogs, reporter, &window);
            field->setGeometry(16, 32 + 24 * i, 417, 21);
            field->SetCaption(captions[i]);
            field->SetButtonCaption(QStringLiteral("..."));
            field->SetFilter(QStringLiteral("Application|*.EXE"));
            field->SetBackColor(0x00FFC0C0);
            field->SetCaptionFont(kArial);
            field->SetFileFont(kArial);
            field->SetFile(files[i]);
        }
        auto* tip =
            new QLabel(QStringLiteral("*Use %FILENAME% to replace the command line with the filename."), &window);
        tip->setFont(kArial.toQFont());
        tip->move(16, 104);
        // The tip is sized to its text, since it is only moved, not given a geometry.
        tip->adjustSize();
        window.show();
    }
};

// The image is the widget's size times dpr, and the ratio set on it lets the widget paint in
// logical coordinates over a white fill.
QImage renderAt(QWidget& widget, qreal dpr) {
    QImage image(widget.size() * dpr, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(dpr);
    image.fill(Qt::white);
    widget.render(&image);
    return image;
}

QString screenshotPath(const QString& name) {
    // The folder is created first so that save does not fail on a missing directory.
    QDir().mkpath(QStringLiteral(FRAMELLA_SCREENSHOT_DIR));
    return QStringLiteral(FRAMELLA_SCREENSHOT_DIR "/") + name;
}

} // namespace

TEST(FieldsGallery, RendersTheFieldsAndFramesForAPersonToLookAt) {
    SettingsLike settings;

    // Shows the beside and above layouts, a password box, a locked box with a coloured border, and
    // a disabled file field.
    QWidget boxes;
    boxes.resize(449, 120);
    boxes.setAutoFillBackground(true);
    auto* beside = new ctlLabelTextBox(&boxes);
    beside->setGeometry(16, 10, 113, 27);
    beside->SetCaption(QStringLiteral("Top"));
    beside->SetText(QStringLiteral("1.00"));
    beside->SetCellPadding(2);
    beside->SetWidthTextBox(40);
    beside->SetBorder(true);
    beside->SetBorderStyleTextBox(1);
    beside->SetAlignmentText(1);
    beside->SetFontCaption(kArial);
    beside->SetFontText(kArial);
    auto* above = new ctlLabelTextBox(&boxes);
    above->setGeometry(150, 10, 73, 43);
    above->SetCaption(QStringLiteral("Width"));
    above->SetText(QStringLiteral("16.67"));
    above->SetLayout(1);
    above->SetCellPadding(2);
    above->SetWidthTextBox(60);
    above->SetBorder(true);
    above->SetBorderStyleTextBox(1);
    above->SetAlignmentText(2);
    above->SetFontCaption(kArial);
    above->SetFontText(kArial);
    auto* plain = new ctlLabelTextBox(&boxes);
    plain->setGeometry(240, 10, 190, 27);
    plain->SetCaption(QStringLiteral("Password"));
    plain->SetText(QStringLiteral("secret"));
    plain->SetPasswordChar(QStringLiteral("*"));
    plain->SetBorderStyleTextBox(1);
    plain->SetFontCaption(kArial);
    plain->SetFontText(kArial);
    auto* locked = new ctlLabelTextBox(&boxes);
    locked->setGeometry(240, 45, 190, 27);
    locked->SetCaption(QStringLiteral("Copies"));
    locked->SetText(QStringLiteral("1"));
    locked->SetLocked(true);
    locked->SetBorder(true);
    locked->SetBorderColor(colours::rgb(0x40, 0x40, 0xC0));
    locked->SetBorderStyleTextBox(1);
    locked->SetFontCaption(kArial);
    locked->SetFontText(kArial);
    auto* disabledField = new ctlFileBrowser(settings.dialogs, settings.reporter, &boxes);
    disabledField->setGeometry(16, 85, 417, 21);
    disabledField->SetCaption(QStringLiteral(" Disabled field "));
    disabledField->SetCaptionFont(kArial);
    disabledField->SetFileFont(kArial);
    disabledField->SetFile(QStringLiteral("/usr/bin/lp"));
    disabledField->SetEnabled(false);
    boxes.show();

    QWidget properties;
    // A title of 120 characters is longer than the bar, to show the caption cut before the boxes
    // and the 102-pixel right picture area.
    properties.setWindowTitle(QString(120, QLatin1Char('W')));
    properties.resize(449, 60);
    auto* wfm = new ctlWindowFrame(&properties);
    wfm->SetPictureRightWidth(102);
    wfm->SetAllowMaximize(true);
    properties.show();

    const QImage a = renderAt(settings.window, 1);
    const QImage b = renderAt(boxes, 1);
    const QImage c = renderAt(properties, 1);
    // The sheet's height is the three images plus two 10-pixel gaps: b is drawn at a's height +
    // 10, and c at a + b + 20.
    QImage sheet(449, a.height() + b.height() + c.height() + 20, QImage::Format_ARGB32_Premultiplied);
    sheet.fill(QColor(0x60, 0x60, 0x60));
    {
        QPainter p(&sheet);
        p.drawImage(0, 0, a);
        p.drawImage(0, a.height() + 10, b);
        p.drawImage(0, a.height() + b.height() + 20, c);
    }
    EXPECT_TRUE(sheet.save(screenshotPath(QStringLiteral("widgets_fields.png"))));
    // At ratio 2 the settings image is twice the window's size in pixels.
    EXPECT_TRUE(renderAt(settings.window, 2).save(screenshotPath(QStringLiteral("widgets_fields_settings_2x.png"))));
}
