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

int twipsPerPixel(double dpi) {
    if (!(dpi > 0))
        return 15;
    return std::max(1, static_cast<int>(std::lround(1440.0 / dpi)));
}

/// The checkerboard bar: a frameless window above all others that takes no input and no focus.
class DragBarWindow final : public QWidget {
public:
    DragBarWindow(const QRect& rect, const QBrush& pattern)
        : QWidget(nullptr, Qt::ToolTip | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint |
                               Qt::WindowTransparentForInput | Qt::WindowDoesNotAcceptFocus),
          m_pattern(pattern.style() == Qt::NoBrush ? QBrush(Qt::black, Qt::Dense4Pattern) : pattern) {
        setAttribute(Qt::WA_ShowWithoutActivating);
        setAttribute(Qt::WA_OpaquePaintEvent);
        setGeometry(rect);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.fillRect(rect(), Qt::white);
        painter.setBrushOrigin(-pos()); // the checkerboard stays put on the screen as the bar moves
        painter.fillRect(rect(), m_pattern);
    }

private:
    QBrush m_pattern;
};

} // namespace

QPoint clampInto(QPoint p, const std::optional<QRect>& rect) {
    if (!rect || rect->isEmpty())
        return p;
    return {std::clamp(p.x(), rect->left(), rect->right()), std::clamp(p.y(), rect->top(), rect->bottom())};
}

QRect screenRectOf(const QWidget& widget) {
    if (widget.isWindow())
        return widget.frameGeometry();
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
    return !QGuiApplication::platformName().startsWith(QLatin1String("wayland"));
}

void QtScreenService::invertBar(const QRect& screenRect, const QBrush& pattern) {
    const RectKey key{screenRect.x(), screenRect.y(), screenRect.width(), screenRect.height()};
    if (auto it = m_bars.find(key); it != m_bars.end()) {
        m_bars.erase(it);
        return;
    }
    if (screenRect.width() <= 0 || screenRect.height() <= 0)
        return;
    auto bar = std::make_unique<DragBarWindow>(screenRect, pattern);
    bar->show();
    m_bars.emplace(key, std::move(bar));
}

} // namespace dialogs
