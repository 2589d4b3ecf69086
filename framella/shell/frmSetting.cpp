// SPDX-License-Identifier: GPL-2.0-or-later
#include "framella/shell/frmSetting.h"

#include "common/AppError.h"
#include "common/Font.h"
#include "framella/shell/frmAbout.h"
#include "framella/shell/modSetting.h"
#include "framella/widgets/ctlFileBrowser.h"
#include "framella/widgets/ctlStyledButton.h"
#include "framella/widgets/ctlWindowFrame.h"
#include "platform/dialogs/DialogService.h"

#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QKeyEvent>
#include <QLabel>

namespace {

// Each call returns a new Arial 8.25 FontValue. The caption font, the file font, the tip and both
// buttons each get their own copy.
FontValue arial8() {
    FontValue f;
    f.name = QStringLiteral("Arial");
    f.size = 8.25;
    return f;
}

// The three external-program fields share one look: a "..." browse button, a filter for
// executables and the same colours and fonts. Only the object name, caption and top differ. With
// tops of 32, 56 and 80 and a height of 21, each field starts 24 pixels below the one above it.
void configureField(ctlFileBrowser* field, const char* name, const QString& caption, int top) {
    field->setObjectName(QLatin1String(name));
    field->SetCaption(caption);
    field->SetButtonCaption(QStringLiteral("..."));
    field->SetFilter(QStringLiteral("Application|*.EXE"));
    field->SetBackColor(0xFFC0C0);
    field->SetCaptionFont(arial8());
    field->SetFileFont(arial8());
    field->setGeometry(16, top, 417, 21);
}

// Both buttons sit on the row at y 128 and are 97 x 25. Only the name, caption and left edge
// differ: Okay at 232, Cancel at 336, so Cancel ends at 433 like the fields (16 + 417).
void configureButton(ctlStyledButton* button, const char* name, const QString& text, int left) {
    button->setObjectName(QLatin1String(name));
    button->SetCaption(text);
    button->SetButtonType(3);
    button->SetFont(arial8());
    button->SetColorScheme(1);
    button->SetShowFocusRect(true);
    button->SetBackColor(14933984);
    button->SetBackOver(14933984);
    button->SetForeColor(0);
    button->SetForeOver(0);
    button->SetMaskColor(12632256);
    button->SetMousePointer(0);
    button->SetUseMaskColor(true);
    button->SetSoftBevel(false);
    button->SetPicturePosition(0);
    button->SetUseGreyscale(false);
    button->SetSpecialEffect(2);
    button->SetHandPointer(false);
    button->SetCheckBoxBehaviour(false);
    button->SetValue(false);
    button->setGeometry(left, 128, 97, 25);
}

} // namespace

frmSetting::frmSetting(modSetting& settings, dialogs::DialogService& dialogs, ErrorReporter& reporter, QWidget* parent)
    : QDialog(parent), m_settings(settings), m_dialogs(dialogs) {
    setObjectName(QStringLiteral("frmSetting"));
    setWindowTitle(QStringLiteral("Settings"));
    setWindowModality(Qt::ApplicationModal);
    // The size is fixed because every child is placed at absolute coordinates chosen for 449 x
    // 167.
    setFixedSize(449, 167);

    m_wfm = new ctlWindowFrame(this);
    m_wfm->setObjectName(QStringLiteral("wfm"));
    m_wfm->SetPictureRightWidth(46);
    m_wfm->SetFormBorderLeftWidth(4);
    m_wfm->SetFormBorderBottomHeight(4);
    m_wfm->SetFormBorderRightWidth(4);
    m_wfm->SetAllowMaximize(false);
    m_wfm->SetAllowMinimize(false);
    FontValue captionFont;
    captionFont.name = QStringLiteral("Trebuchet MS");
    captionFont.size = 9;
    captionFont.bold = true;
    captionFont.italic = true;
    m_wfm->SetCaptionFont(captionFont);
    m_wfm->SetCaptionColor(8388608);
    m_wfm->SetAllowShrink(false);
    m_wfm->SetMinimizeToTray(false);
    m_wfm->SetTrayTip(QStringLiteral(" Settings "));
    // The frame's close box goes through reject(), so like Cancel and Escape it stores nothing.
    m_wfm->setCancelAction([this] { reject(); });

    m_viewer = new ctlFileBrowser(dialogs, reporter, this);
    configureField(m_viewer, "txtExternalApplicationViewer", QStringLiteral(" External viewer"), 32);
    m_editor = new ctlFileBrowser(dialogs, reporter, this);
    configureField(m_editor, "txtExternalApplicationEditor", QStringLiteral(" External editor  "), 56);
    m_printer = new ctlFileBrowser(dialogs, reporter, this);
    configureField(m_printer, "txtExternalApplicationPrinter", QStringLiteral(" External printer "), 80);

    // The tip sits at y 104, just under the last field (80 + 21 = 101). adjustSize() fits the
    // label to the text.
    m_tip = new QLabel(kTip, this);
    m_tip->setObjectName(QStringLiteral("lblExternalApplicationTip"));
    m_tip->setFont(arial8().toQFont());
    m_tip->move(16, 104);
    m_tip->adjustSize();

    m_cmdOk = new ctlStyledButton(this);
    configureButton(m_cmdOk, "cmdOk", QStringLiteral("Okay"), 232);
    m_cmdCancel = new ctlStyledButton(this);
    configureButton(m_cmdCancel, "cmdCancel", QStringLiteral("Cancel"), 336);
    // Marking Okay as default only sets how the button looks and acts. keyPressEvent below is what
    // actually sends Return to onOkay.
    m_cmdOk->SetDefault(true);
    connect(m_cmdOk, &ctlStyledButton::Click, this, &frmSetting::onOkay);
    connect(m_cmdCancel, &ctlStyledButton::Click, this, &QDialog::reject);

    // The record in force is read once, after the fields are configured. Settings stored elsewhere
    // while the dialog is open do not show up in it.
    const SettingRecord& current = m_settings.CurrentSetting();
    m_viewer->SetFile(current.ExternalViewer);
    m_editor->SetFile(current.ExternalEditor);
    m_printer->SetFile(current.ExternalPrinter);
    m_viewer->setFocus();
}

frmSetting::~frmSetting() = default;

void frmSetting::onOkay() {
    // Exactly as typed: no trimming, no check of the program or the placeholder.
    try {
        // The texts are passed in the order viewer, editor, printer, the same order the
        // constructor reads ExternalViewer, ExternalEditor and ExternalPrinter.
        m_settings.StoreSetting({m_viewer->File(), m_editor->File(), m_printer->File()});
    } catch (const AppError& error) {
        // Nothing was stored; the dialog stays open with what was typed, for another Okay or Cancel.
        m_dialogs.showMessage(this, kNotSaved + QStringLiteral("\n\n") + error.description(),
                              dialogs::MessageIcon::Exclamation, frmAbout::kApplicationTitle);
        return;
    }
    // accept() is reached only when StoreSetting did not throw, so exec() reports Accepted only
    // for stored settings.
    accept();
}

void frmSetting::keyPressEvent(QKeyEvent* event) {
    // Return on the main keyboard and Enter on the keypad both count.
    const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    // Keypad Enter carries KeypadModifier, so that modifier is masked out. Shift+Return,
    // Ctrl+Return and other keys go to QDialog's own handling.
    if (!enter || (event->modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier) {
        QDialog::keyPressEvent(event);
        return;
    }
    // As in any dialog: Return presses the push button that has the focus (Cancel, a browse
    // button), and anywhere else the default button, Okay.
    auto* focused = qobject_cast<ctlStyledButton*>(focusWidget());
    // Okay is left out here so that it goes straight to onOkay. Focus on anything that is not a
    // ctlStyledButton, such as a field's text, gives null and also ends in onOkay.
    QAccessibleInterface* button =
        focused && focused != m_cmdOk ? QAccessible::queryAccessibleInterface(focused) : nullptr;
    if (QAccessibleActionInterface* actions = button ? button->actionInterface() : nullptr)
        actions->doAction(QAccessibleActionInterface::pressAction());
    else
        onOkay();
    // The event is accepted so that Return does not travel on to the parent widget.
    event->accept();
}
