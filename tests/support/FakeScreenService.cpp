// SPDX-License-Identifier: GPL-2.0-or-later
#include "tests/support/FakeScreenService.h"

namespace dialogs {

// cursorPos passes the test's cursor through clampInto with the current confinement. invertBar
// works as a toggle keyed by x, y, width and height, and ignores the brush. A rectangle inverted
// twice drops out of visibleBars, which lists what remains in key order.
QPoint FakeScreenService::cursorPos() const {
    return clampInto(m_cursor, m_confinement);
}

QRect FakeScreenService::windowRect(const QWidget& widget) const {
    return screenRectOf(widget);
}

void FakeScreenService::invertBar(const QRect& screenRect, const QBrush&) {
    ++m_invertCount;
    const std::tuple<int, int, int, int> key{screenRect.x(), screenRect.y(), screenRect.width(), screenRect.height()};
    if (auto it = m_visible.find(key); it != m_visible.end())
        m_visible.erase(it);
    else
        m_visible.emplace(key, screenRect);
}

std::vector<QRect> FakeScreenService::visibleBars() const {
    std::vector<QRect> bars;
    for (const auto& [key, rect] : m_visible)
        bars.push_back(rect);
    return bars;
}

} // namespace dialogs
