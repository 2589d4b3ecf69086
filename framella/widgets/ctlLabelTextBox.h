// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include "common/Colour.h"
#include "common/Font.h"
#include "framella/widgets/FieldLayout.h"

#include <QWidget>

#include <memory>

class PropertyBag;
class QLabel;
class QLineEdit;
template <typename Owner> class PropertyTable;

/// A caption label and a one-line text box inside an optional outline, the label either left of
/// the box or above it. The parts' look is forwarded as the control's own properties; `Change`
/// reports every change of the box's text. Owned by its parent widget; GUI thread only.
class ctlLabelTextBox : public QWidget {
    Q_OBJECT
public:
    explicit ctlLabelTextBox(QWidget* parent = nullptr);
    ~ctlLabelTextBox() override;

    QString Caption() const;
    void SetCaption(const QString& value);
    QString Text() const;
    void SetText(const QString& value);
    /// The masking character of the box (its first character counts); empty for none.
    QString PasswordChar() const { return m_passwordChar; }
    void SetPasswordChar(const QString& value);
    bool Locked() const;
    void SetLocked(bool value);
    COLORREF BackColor() const { return m_backColor; }
    void SetBackColor(COLORREF value);
    COLORREF BackColorTextBox() const { return m_backColorTextBox; }
    void SetBackColorTextBox(COLORREF value);
    bool Border() const { return m_border; }
    void SetBorder(bool value);
    COLORREF BorderColor() const { return m_borderColor; }
    void SetBorderColor(COLORREF value);
    /// Outline width in pixels; below 1 no outline is drawn, but the value still counts in the layout.
    short BorderWidth() const { return m_borderWidth; }
    void SetBorderWidth(short value);
    int CellPadding() const { return m_cellPadding; }
    void SetCellPadding(int value);
    FontValue FontCaption() const { return m_fontCaption; }
    void SetFontCaption(const FontValue& value);
    FontValue FontText() const { return m_fontText; }
    void SetFontText(const FontValue& value);
    int Layout() const { return m_layout; }
    void SetLayout(int value);
    COLORREF ColorCaption() const { return m_colorCaption; }
    void SetColorCaption(COLORREF value);
    COLORREF ColorText() const { return m_colorText; }
    void SetColorText(COLORREF value);
    /// Width of the box in pixels.
    int WidthTextBox() const { return m_widthTextBox; }
    void SetWidthTextBox(int value);
    /// 0 left, 1 right, 2 centre; other values draw as left.
    int AlignmentText() const { return m_alignmentText; }
    void SetAlignmentText(int value);
    /// 0 none, 1 single line; other values draw as a single line.
    int BorderStyleTextBox() const { return m_borderStyleTextBox; }
    void SetBorderStyleTextBox(int value);
    int BorderStyleLabel() const { return m_borderStyleLabel; }
    void SetBorderStyleLabel(int value);

    /// The font of the window that holds the control: the default of both fonts.
    FontValue AmbientFont() const { return m_ambientFont; }
    void setAmbientFont(const FontValue& font) { m_ambientFont = font; }

    /// Placed new on a window: the stored defaults, with the box drawn without its border line.
    void InitProperties();
    void ReadProperties(const PropertyBag& bag);
    void WriteProperties(PropertyBag& bag) const;
    static const PropertyTable<ctlLabelTextBox>& properties();

    /// The parts' current places (pixels of the control).
    const fields::LabelTextBoxPlaces& places() const { return m_places; }
    QLabel* label() const { return m_label; }
    QLineEdit* textBox() const { return m_text; }

Q_SIGNALS:
    void Change();
    /// A stored property was written.
    void PropertyChanged(const QString& name);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    class PasswordStyle;

    void layoutParts();
    void sizeLabelToCaption();
    QSizeF captionSize() const;
    void applyPlaces();
    void applyColours();
    void applyAlignment();

    QLabel* m_label = nullptr;
    QLineEdit* m_text = nullptr;
    PasswordStyle* m_passwordStyle = nullptr;
    fields::LabelTextBoxPlaces m_places;
    QString m_passwordChar;
    COLORREF m_backColor = 0;
    COLORREF m_backColorTextBox = 0;
    bool m_border = false;
    COLORREF m_borderColor = 0;
    short m_borderWidth = 1;
    int m_cellPadding = 4;
    FontValue m_fontCaption;
    FontValue m_fontText;
    int m_layout = 0;
    COLORREF m_colorCaption = 0;
    COLORREF m_colorText = 0;
    int m_widthTextBox = 100;
    int m_alignmentText = 0;
    int m_borderStyleTextBox = 0;
    int m_borderStyleLabel = 0;
    FontValue m_ambientFont;
};
