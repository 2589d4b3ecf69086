// SPDX-License-Identifier: GPL-2.0-or-later
#include "platform/dialogs/ScreenService.h"

#include <QCursor>
#include <QGuiApplication>
#include <QPainter>
#include <QScreen>
#include <QWidget>

#include <algorithm>
#include <cmath>

namespace dialogs {

namespace {

// Twips are 1/1440 inch, so 96 dpi gives 1440/96 = 15 and 120 dpi gives 12; the result is never
// below 1, and a zero, negative or NaN dpi falls back to 15.
int twipsPerPixel(double dpi) {
    if (!(dpi > 0))
        return 15;
    return std::max(1, static_cast<int>(std::lround(1440.0 / dpi)));
}

/// The checkerboard bar over white. As a window (no parent) it floats above all others; as a child
/// it lies over its siblings. It takes no input and no focus.
class DragBar final : public QWidget {
public:
    // Without a parent the bar is a frameless, stay-on-top window that passes input through; a
    // pattern with no brush style becomes a black Dense4 checkerboard.
    DragBar(const QBrush& pattern, QWidget* parent)
        : QWidget(parent, parent ? Qt::WindowFlags(Qt::Widget)
                                 : Qt::ToolTip | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint |
                                       Qt::WindowTransparentForInput | Qt::WindowDoesNotAcceptFocus),
          m_pattern(pattern.style() == Qt::NoBrush ? QBrush(Qt::black, Qt::Dense4Pattern) : pattern) {
        setObjectName(QStringLiteral("dragBar"));
        setAttribute(Qt::WA_ShowWithoutActivating);
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setAttribute(Qt::WA_OpaquePaintEvent);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        // White goes down first so the gaps in the checkerboard show white; WA_OpaquePaintEvent
        // requires the whole rectangle to be painted.
        painter.fillRect(rect(), Qt::white);
        painter.setBrushOrigin(-pos()); // the checkerboard stays put as the bar moves
        painter.fillRect(rect(), m_pattern);
    }

private:
    QBrush m_pattern;
};

} // namespace

std::unique_ptr<QWidget> makeDragBar(const QBrush& pattern, QWidget* parent) {
    return std::make_unique<DragBar>(pattern, parent);
}

QPoint clampInto(QPoint p, const std::optional<QRect>& rect) {
    if (!rect || rect->isEmpty())
        return p;
    // QRect's right() and bottom() are inclusive, so rect (0,0,100,50) moves point (150,-3) to
    // (99,0).
    return {std::clamp(p.x(), rect->left(), rect->right()), std::clamp(p.y(), rect->top(), rect->bottom())};
}

QRect screenRectOf(const QWidget& widget) {
    if (widget.isWindow())
        return widget.frameGeometry();
    // A child's top-left corner is mapped to global coordinates, so its frame and title bar are
    // left out.
    return QRect(widget.mapToGlobal(QPoint(0, 0)), widget.size());
}

QtScreenService::QtScreenService() = default;
QtScreenService::~QtScreenService() = default;

int QtScreenService::twipsPerPixelX() const {
    const QScreen* screen = QGuiApplication::primaryScreen();
    return twipsPerPixel(screen ? screen->logicalDotsPerInchX() : 96.0);
}

int QtScreenService::twipsPerPixelY() const {
    const QScreen* screen = QGuiApplication::primaryScreen();
    return twipsPerPixel(screen ? screen->logicalDotsPerInchY() : 96.0);
}

QPoint QtScreenService::cursorPos() const {
    // The real cursor is never moved; only the reported position is clamped.
    return clampInto(QCursor::pos(), m_confinement);
}

void QtScreenService::confineCursor(const QRect& screenRect) {
    m_confinement = screenRect;
}

void QtScreenService::releaseCursor() {
    m_confinement.reset();
}

QRect QtScreenService::windowRect(const QWidget& widget) const {
    return screenRectOf(widget);
}

bool QtScreenService::drawsOnDisplay() const {
    // Any platform name that starts with "wayland" counts as unable to draw outside its own
    // window.
    return !QGuiApplication::platformName().startsWith(QLatin1String("wayland"));
}

void QtScreenService::invertBar(const QRect& screenRect, const QBrush& pattern) {
    // Bars are matched by their exact x, y, width and height, so removing one needs the identical
    // rectangle; a rectangle one pixel off opens a second bar.
    const RectKey key{screenRect.x(), screenRect.y(), screenRect.width(), screenRect.height()};
    if (auto it = m_bars.find(key); it != m_bars.end()) {
        // Erasing the map entry destroys the bar widget, which takes it off the screen.
        m_bars.erase(it);
        return;
    }
    if (screenRect.width() <= 0 || screenRect.height() <= 0)
        return;
    std::unique_ptr<QWidget> bar = makeDragBar(pattern, nullptr);
    bar->setGeometry(screenRect);
    bar->show();
    m_bars.emplace(key, std::move(bar));
}

} // namespace dialogs
