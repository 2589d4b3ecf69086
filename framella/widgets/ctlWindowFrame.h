// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include "common/Colour.h"
#include "common/Font.h"
#include "framella/widgets/WindowFrameLayout.h"

#include <QAbstractButton>
#include <QImage>
#include <QPointer>
#include <QWidget>

#include <functional>

class PropertyBag;
class QShortcut;
class QSystemTrayIcon;
template <typename Owner> class PropertyTable;

namespace frame {

/// The boxes at the caption bar's right end.
enum class BoxKind { Close, Maximize, Minimize };

/// How a box is drawn at the moment.
struct BoxLook {
    bool hover = false;
    bool down = false;
    bool enabled = true;
    bool restore = false; ///< the maximise box of a maximised window
};

/// The picture of one box, `logical` pixels large, drawn in device pixels for `dpr` (the image
/// carries that ratio): every line falls on whole device pixels.
QImage renderFrameBox(BoxKind kind, const BoxLook& look, QSize logical, qreal dpr);

/// One box of the caption bar: a small self-drawn button, drawn at device pixels.
class FrameBox final : public QAbstractButton {
    Q_OBJECT
public:
    FrameBox(BoxKind kind, QWidget* parent);
    BoxKind kind() const { return m_kind; }
    /// The maximise box shows the restore picture while the window is maximised.
    void setRestoreLook(bool restore);

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    BoxKind m_kind;
    bool m_restore = false;
    bool m_hover = false;
};

/// A thin border strip along one side of the framed window.
class FrameBorder final : public QWidget {
    Q_OBJECT
public:
    explicit FrameBorder(QWidget* window);

protected:
    void paintEvent(QPaintEvent* event) override;
};

} // namespace frame

/// The frame of a window that draws its own: a caption bar docked along the window's top edge with
/// the window's title in the configured font and colour and the close, maximise and minimise boxes
/// (the last two only where allowed), and thin borders down the sides and along the bottom. Dragging
/// the bar moves the window through the window system's own move. Alt+F4 closes the window;
/// Escape runs the owner's cancel action where it has one. Made a child of the window it frames
/// (which it makes frameless); GUI thread only.
class ctlWindowFrame : public QWidget {
    Q_OBJECT
public:
    explicit ctlWindowFrame(QWidget* window);
    ~ctlWindowFrame() override;

    /// Room at the bar's right end kept free of caption text, pixels.
    int PictureRightWidth() const { return m_pictureRightWidth; }
    void SetPictureRightWidth(int value);
    int FormBorderLeftWidth() const { return m_borderLeft; }
    void SetFormBorderLeftWidth(int value);
    int FormBorderRightWidth() const { return m_borderRight; }
    void SetFormBorderRightWidth(int value);
    int FormBorderBottomHeight() const { return m_borderBottom; }
    void SetFormBorderBottomHeight(int value);
    bool AllowMaximize() const { return m_allowMaximize; }
    void SetAllowMaximize(bool value);
    bool AllowMinimize() const { return m_allowMinimize; }
    void SetAllowMinimize(bool value);
    FontValue CaptionFont() const { return m_captionFont; }
    void SetCaptionFont(const FontValue& value);
    COLORREF CaptionColor() const { return m_captionColor; }
    void SetCaptionColor(COLORREF value);
    /// A double click on the bar rolls the window up to its caption bar and back.
    bool AllowShrink() const { return m_allowShrink; }
    void SetAllowShrink(bool value);
    /// The minimise box hides the window into the desktop's tray (where there is one).
    bool MinimizeToTray() const { return m_minimizeToTray; }
    void SetMinimizeToTray(bool value);
    /// Tool tip of the tray icon.
    QString TrayTip() const { return m_trayTip; }
    void SetTrayTip(const QString& value);

    void InitProperties();
    void ReadProperties(const PropertyBag& bag);
    void WriteProperties(PropertyBag& bag) const;
    static const PropertyTable<ctlWindowFrame>& properties();

    /// What Escape does; none (the default) leaves Escape to the window.
    void setCancelAction(std::function<void()> action);
    /// The caption shown: the window's title.
    QString caption() const;
    bool isRolledUp() const { return m_rolledUp; }
    const frame::WindowFramePlaces& places() const { return m_places; }
    frame::FrameBox* box(frame::BoxKind kind) const;

Q_SIGNALS:
    void PropertyChanged(const QString& name);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;

private:
    void relayout();
    void toggleMaximized();
    void minimize();
    void toggleRolledUp();
    void restoreFromTray();

    QPointer<QWidget> m_window;
    frame::FrameBox* m_close = nullptr;
    frame::FrameBox* m_maximize = nullptr;
    frame::FrameBox* m_minimize = nullptr;
    frame::FrameBorder* m_left = nullptr;
    frame::FrameBorder* m_right = nullptr;
    frame::FrameBorder* m_bottom = nullptr;
    QShortcut* m_escape = nullptr;
    QSystemTrayIcon* m_tray = nullptr;
    std::function<void()> m_cancel;
    frame::WindowFramePlaces m_places;
    int m_barHeight = 22;
    int m_pictureRightWidth = 0;
    int m_borderLeft = 4;
    int m_borderRight = 4;
    int m_borderBottom = 4;
    bool m_allowMaximize = true;
    bool m_allowMinimize = true;
    FontValue m_captionFont;
    COLORREF m_captionColor = 0;
    bool m_allowShrink = false;
    bool m_minimizeToTray = false;
    QString m_trayTip;
    bool m_rolledUp = false;
    int m_unrolledHeight = 0;
    bool m_manualDrag = false;
    QPoint m_dragOffset;
};
