// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include <QBrush>
#include <QPoint>
#include <QRect>

#include <map>
#include <memory>
#include <optional>
#include <tuple>

class QWidget;

namespace dialogs {

/// The screen as the programs see it: twips per pixel, the mouse cursor, the on-screen rectangle of
/// a window, and the inverted bar drawn over everything while a divider is dragged. Created in
/// `main` and passed in; GUI thread only.
class ScreenService {
public:
    virtual ~ScreenService() = default;
    /// Twips (1/1440 inch) per screen pixel, 15 on a 96-dpi screen.
    virtual int twipsPerPixelX() const = 0;
    virtual int twipsPerPixelY() const = 0;
    /// The cursor position in screen pixels, kept inside the confinement rectangle if one is set.
    virtual QPoint cursorPos() const = 0;
    /// Keeps the cursor inside `screenRect` (screen pixels) until releaseCursor().
    virtual void confineCursor(const QRect& screenRect) = 0;
    virtual void releaseCursor() = 0;
    /// The rectangle of `widget` on the screen in screen pixels, its frame included.
    virtual QRect windowRect(const QWidget& widget) const = 0;
    /// Inverts `screenRect` with `pattern` (a checkerboard brush). Inverting the same rectangle again
    /// restores the screen, which is how the bar is removed.
    virtual void invertBar(const QRect& screenRect, const QBrush& pattern) = 0;
    /// Whether invertBar can show a bar anywhere on the display. Where it cannot (Wayland: a window
    /// neither places itself nor draws outside its own surface), callers draw the bar in their window.
    virtual bool drawsOnDisplay() const { return true; }
};

/// The real screen. The inverted bar is a small frameless window above everything else that shows
/// the checkerboard; the desktop has no XOR drawing onto other windows. The cursor can't be held by
/// force, so the reported position is kept inside the confinement rectangle instead.
class QtScreenService final : public ScreenService {
public:
    QtScreenService();
    ~QtScreenService() override;
    int twipsPerPixelX() const override;
    int twipsPerPixelY() const override;
    QPoint cursorPos() const override;
    void confineCursor(const QRect& screenRect) override;
    void releaseCursor() override;
    QRect windowRect(const QWidget& widget) const override;
    void invertBar(const QRect& screenRect, const QBrush& pattern) override;
    bool drawsOnDisplay() const override;

private:
    using RectKey = std::tuple<int, int, int, int>;
    std::optional<QRect> m_confinement;
    std::map<RectKey, std::unique_ptr<QWidget>> m_bars;
};

/// The drag bar: the checkerboard `pattern` over white, taking no input. Without a parent a frameless
/// window above all others; with one a child widget over its siblings. Place it with setGeometry.
std::unique_ptr<QWidget> makeDragBar(const QBrush& pattern, QWidget* parent);

/// A point moved into a confinement rectangle (unchanged without one).
QPoint clampInto(QPoint p, const std::optional<QRect>& rect);
/// A widget's rectangle in screen coordinates: the frame of a window, the client area of a child.
QRect screenRectOf(const QWidget& widget);

} // namespace dialogs
