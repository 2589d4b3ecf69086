// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include "common/Colour.h"
#include "common/Font.h"
#include "common/Picture.h"
#include "framella/widgets/StyledButtonLook.h"

#include <QImage>
#include <QString>
#include <QWidget>

class PropertyBag;
class QTimer;
template <typename Owner> class PropertyTable;

/// The program's push button: drawn completely by itself in one of fourteen styles, with a hover
/// look, a pressed look for the left mouse button and the space key, an optional toggle behaviour
/// and a picture beside its caption. Owned by its parent widget; GUI thread only. The hover look
/// is ended by a short poll that runs only while the pointer is over a button, or, where the window
/// system tells the pointer's position only inside the program's own windows (Wayland), by the
/// leave event.
class ctlStyledButton : public QWidget {
    Q_OBJECT
public:
    explicit ctlStyledButton(QWidget* parent = nullptr);
    ~ctlStyledButton() override;

    int ButtonType() const { return m_buttonType; }
    void SetButtonType(int value);
    int ColorScheme() const { return m_colorScheme; }
    void SetColorScheme(int value);
    QString Caption() const { return m_caption; }
    void SetCaption(const QString& value);
    bool Enabled() const { return m_enabled; }
    void SetEnabled(bool value);

    FontValue Font() const { return m_font; }
    void SetFont(const FontValue& value);
    QString FontName() const { return m_font.name; }
    void SetFontName(const QString& value);
    /// Whole points (16-bit), rounded half to even.
    short FontSize() const;
    void SetFontSize(short value);
    bool FontBold() const { return m_font.bold; }
    void SetFontBold(bool value);
    bool FontItalic() const { return m_font.italic; }
    void SetFontItalic(bool value);
    bool FontUnderline() const { return m_font.underline; }
    void SetFontUnderline(bool value);

    COLORREF BackColor() const { return m_backColor; }
    void SetBackColor(COLORREF value);
    COLORREF BackOver() const { return m_backOver; }
    void SetBackOver(COLORREF value);
    COLORREF ForeColor() const { return m_foreColor; }
    void SetForeColor(COLORREF value);
    COLORREF ForeOver() const { return m_foreOver; }
    void SetForeOver(COLORREF value);
    COLORREF MaskColor() const { return m_maskColor; }
    void SetMaskColor(COLORREF value);
    bool UseMaskColor() const { return m_useMaskColor; }
    void SetUseMaskColor(bool value);

    PicturePtr PictureNormal() const { return m_pictureNormal; }
    void SetPictureNormal(PicturePtr value);
    PicturePtr PictureOver() const { return m_pictureOver; }
    void SetPictureOver(PicturePtr value);
    /// 0 left of the caption, 1 right, 2 above, 3 below, 4 behind (centred).
    int PicturePosition() const { return m_picturePosition; }
    void SetPicturePosition(int value);
    bool UseGreyscale() const { return m_useGreyscale; }
    void SetUseGreyscale(bool value);
    bool SoftBevel() const { return m_softBevel; }
    void SetSoftBevel(bool value);
    /// Caption relief: 0 none, 1 raised, 2 sunken, 3 and above drop shadow.
    int SpecialEffect() const { return m_specialEffect; }
    void SetSpecialEffect(int value);
    bool ShowFocusRect() const { return m_showFocusRect; }
    void SetShowFocusRect(bool value);
    bool CheckBoxBehaviour() const { return m_checkBoxBehaviour; }
    void SetCheckBoxBehaviour(bool value);
    bool Value() const { return m_value; }
    void SetValue(bool value);
    /// True: the program's hand cursor (pointer 99 with the hand as mouse icon); false: the arrow.
    bool HandPointer() const { return m_handPointer; }
    void SetHandPointer(bool value);
    /// Pointer numbers: 0 default, 1 arrow, 2 cross, 3 I-beam, ... 15 size all, 99 the mouse icon.
    short MousePointer() const { return m_mousePointer; }
    void SetMousePointer(short value);
    PicturePtr MouseIcon() const { return m_mouseIcon; }
    void SetMouseIcon(PicturePtr value);

    QString Version() const { return QStringLiteral("2.0.6"); }
    /// The control's window.
    QWidget* hwnd() { return this; }

    /// Whether the container treats this as its default button (Enter): the focus ring shows then.
    bool Default() const { return m_default; }
    void SetDefault(bool value);

    /// Captures the background again (style 11), recomputes colours and layout, allows drawing and
    /// redraws.
    void Refresh();
    /// Stops all drawing until Refresh or the next show, so an owner can change many properties.
    void DisableRefresh();

    void InitProperties();
    void ReadProperties(const PropertyBag& bag);
    void WriteProperties(PropertyBag& bag) const;
    static const PropertyTable<ctlStyledButton>& propertyTable();

    /// The access key in lower case, or a null QChar.
    QChar accessKey() const { return m_accessKey; }
    /// Whether the pressed look is shown now.
    bool isDrawnDown() const { return m_lastState == kDown; }
    bool isHoverShown() const { return m_over; }
    const styledbutton::ColourRoles& colourRoles() const { return m_colours; }
    const styledbutton::CaptionLayout& captionLayout() const { return m_layout; }
    /// The button as it is drawn now, at `devicePixelRatio` device pixels per pixel.
    QImage snapshot(qreal devicePixelRatio) const;

    QSize sizeHint() const override;

    /// How the hover look ends: by the poll of the window under the pointer's screen position, or by
    /// the leave event (the pointer's place then judged within the button's own window).
    enum class HoverEnd { Poll, LeaveEvent };
    /// LeaveEvent on Wayland, where windows do not know their place on the screen and the pointer's
    /// position outside our windows is never known; Poll elsewhere.
    static HoverEnd platformHoverEnd();
    HoverEnd hoverEnd() const { return m_hoverEnd; }
    void setHoverEnd(HoverEnd value) { m_hoverEnd = value; }

Q_SIGNALS:
    void Click();
    void MouseDown(short& Button, short& Shift, float& X, float& Y);
    void MouseMove(short& Button, short& Shift, float& X, float& Y);
    void MouseUp(short& Button, short& Shift, float& X, float& Y);
    void KeyPress(short& KeyAscii);
    void KeyDown(short& KeyCode, short& Shift);
    void KeyUp(short& KeyCode, short& Shift);
    void MouseOver();
    void MouseOut();
    /// A persisted property was written (the host saves its layout then).
    void PropertyChanged(const QString& name);

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void changeEvent(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    static constexpr int kUp = 0;
    static constexpr int kDown = 2;

    void propertyChanged(const char* name);
    void computeColours();
    void layout();
    void setAccessKey();
    void redraw(int state, bool forced);
    void redrawLast() { redraw(m_lastState, true); }
    void applyRegion();
    void applyPointer();
    void click();
    void pollPointer();
    bool pointerOver(const QPoint& global) const;
    void mouseDown(short button, short shift, float x, float y);
    void stopHover();
    void afterLoad();
    /// A click from the access key or assistive technology: as a left-button click.
    void pressFromOutside();
    QImage render(qreal dpr) const;

    friend class StyledButtonAccessible;

    int m_buttonType = 2;
    int m_colorScheme = 1;
    QString m_caption;
    bool m_enabled = true;
    FontValue m_font;
    COLORREF m_backColor = colours::systemColour(colours::kButtonFace);
    COLORREF m_backOver = colours::systemColour(colours::kButtonFace);
    COLORREF m_foreColor = colours::systemColour(colours::kButtonText);
    COLORREF m_foreOver = colours::systemColour(colours::kButtonText);
    COLORREF m_maskColor = 0xC0C0C0u;
    bool m_useMaskColor = true;
    PicturePtr m_pictureNormal;
    PicturePtr m_pictureOver;
    int m_picturePosition = 0;
    bool m_useGreyscale = false;
    bool m_softBevel = false;
    int m_specialEffect = 0;
    bool m_showFocusRect = true;
    bool m_checkBoxBehaviour = false;
    bool m_value = false;
    bool m_handPointer = false;
    short m_mousePointer = 0;
    PicturePtr m_mouseIcon;
    bool m_default = false;
    HoverEnd m_hoverEnd = platformHoverEnd();

    styledbutton::ColourRoles m_colours;
    styledbutton::CaptionLayout m_layout;
    QSize m_pictureSize;
    QChar m_accessKey;
    int m_shortcutId = 0;
    short m_lastButton = 0;
    short m_lastKey = 0;
    bool m_hasFocus = false;
    bool m_over = false;
    bool m_drawingAllowed = true;
    bool m_entered = false;
    bool m_reading = false;
    int m_lastState = kUp;
    QString m_lastCaption;
    QImage m_canvas;
    QTimer* m_overTimer = nullptr;
};
