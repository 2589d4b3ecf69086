// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include "common/Colour.h"
#include "common/Font.h"
#include "framella/widgets/FieldLayout.h"

#include <QWidget>

class ErrorReporter;
class PropertyBag;
class QLabel;
class QLineEdit;
class QPushButton;
template <typename Owner> class PropertyTable;
namespace dialogs {
class DialogService;
}

/// A one-line field for a file path: a caption, a text box and a browse button that asks the
/// dialog service for a file and writes it into the box. The dialog remembers its own file name
/// (set by writing `File` and by a successful browse, not by typing). Owned by its parent widget;
/// the dialog service and the error reporter must outlive it. GUI thread only.
class ctlFileBrowser : public QWidget {
    Q_OBJECT
public:
    ctlFileBrowser(dialogs::DialogService& dialogs, ErrorReporter& reporter, QWidget* parent = nullptr);
    ~ctlFileBrowser() override;

    QString Caption() const;
    void SetCaption(const QString& value);
    /// The text of the box; writing it also sets the dialog's remembered file name.
    QString File() const;
    void SetFile(const QString& value);
    QString ButtonCaption() const;
    void SetButtonCaption(const QString& value);
    /// Description and pattern pairs separated by '|', e.g. "Application|*.EXE".
    QString Filter() const { return m_filter; }
    void SetFilter(const QString& value);
    /// The pair shown first, counted from 1 (0 also shows the first).
    short FilterIndex() const { return m_filterIndex; }
    void SetFilterIndex(short value);
    QString InitialPath() const { return m_initialPath; }
    void SetInitialPath(const QString& value);
    QString DialogCaption() const { return m_dialogCaption; }
    void SetDialogCaption(const QString& value);
    bool Locked() const;
    void SetLocked(bool value);
    bool Enabled() const { return isEnabled(); }
    /// Enables or disables the label, the box and the button together.
    void SetEnabled(bool value);
    COLORREF BackColor() const { return m_backColor; }
    void SetBackColor(COLORREF value);
    COLORREF FileBackColor() const { return m_fileBackColor; }
    void SetFileBackColor(COLORREF value);
    COLORREF CaptionColor() const { return m_captionColor; }
    void SetCaptionColor(COLORREF value);
    COLORREF FileColor() const { return m_fileColor; }
    void SetFileColor(COLORREF value);
    /// Width of the browse button in pixels.
    int ButtonWidth() const { return m_buttonWidth; }
    void SetButtonWidth(int value);
    FontValue CaptionFont() const { return m_captionFont; }
    void SetCaptionFont(const FontValue& value);
    FontValue FileFont() const { return m_fileFont; }
    void SetFileFont(const FontValue& value);

    /// The font of the window that holds the field: the default of both fonts.
    FontValue AmbientFont() const { return m_ambientFont; }
    void setAmbientFont(const FontValue& font) { m_ambientFont = font; }
    /// The file name the dialog starts with.
    QString rememberedFile() const { return m_rememberedFile; }

    /// Placed new on a window: the stored defaults, with the button's "..." caption.
    void InitProperties();
    void ReadProperties(const PropertyBag& bag);
    void WriteProperties(PropertyBag& bag) const;
    static const PropertyTable<ctlFileBrowser>& properties();

    /// Asks for a file as a click on the button does.
    void browse();

    const fields::FileBrowserPlaces& places() const { return m_places; }
    QLabel* label() const { return m_label; }
    QLineEdit* fileBox() const { return m_file; }
    QWidget* browseButton() const;

Q_SIGNALS:
    void Change();
    void PropertyChanged(const QString& name);

protected:
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void layoutParts();
    void applyColours();
    void askForFile();

    dialogs::DialogService& m_dialogs;
    ErrorReporter& m_reporter;
    QLabel* m_label = nullptr;
    QLineEdit* m_file = nullptr;
    QPushButton* m_browse = nullptr;
    fields::FileBrowserPlaces m_places;
    QString m_rememberedFile;
    QString m_filter;
    short m_filterIndex = 0;
    QString m_initialPath;
    QString m_dialogCaption;
    COLORREF m_backColor = 0;
    COLORREF m_fileBackColor = 0;
    COLORREF m_captionColor = 0;
    COLORREF m_fileColor = 0;
    int m_buttonWidth = 25;
    FontValue m_captionFont;
    FontValue m_fileFont;
    FontValue m_ambientFont;
};
