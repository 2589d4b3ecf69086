// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include "platform/dialogs/ScreenService.h"

#include <map>
#include <optional>
#include <tuple>
#include <vector>

namespace dialogs {

/// An in-memory screen for tests: a fixed twips-per-pixel value, a cursor the test moves, and the set
/// of rectangles currently inverted.
class FakeScreenService final : public ScreenService {
public:
    int twipsPerPixelX() const override { return m_twipsX; }
    int twipsPerPixelY() const override { return m_twipsY; }
    QPoint cursorPos() const override;
    void confineCursor(const QRect& screenRect) override { m_confinement = screenRect; }
    void releaseCursor() override { m_confinement.reset(); }
    QRect windowRect(const QWidget& widget) const override;
    void invertBar(const QRect& screenRect, const QBrush& pattern) override;
    bool drawsOnDisplay() const override { return m_drawsOnDisplay; }
    /// False acts as a display that windows cannot draw over (Wayland).
    void setDrawsOnDisplay(bool value) { m_drawsOnDisplay = value; }

    void setTwipsPerPixel(int x, int y) {
        m_twipsX = x;
        m_twipsY = y;
    }
    void setCursorPos(QPoint p) { m_cursor = p; }
    const std::optional<QRect>& confinement() const { return m_confinement; }
    /// Rectangles inverted an odd number of times, i.e. visible now.
    std::vector<QRect> visibleBars() const;
    int invertCount() const { return m_invertCount; }

private:
    int m_twipsX = 15;
    int m_twipsY = 15;
    QPoint m_cursor;
    std::optional<QRect> m_confinement;
    std::map<std::tuple<int, int, int, int>, QRect> m_visible;
    int m_invertCount = 0;
    bool m_drawsOnDisplay = true;
};

} // namespace dialogs
