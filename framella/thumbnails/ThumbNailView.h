// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include <QWidget>

class ctlThumbNailList;

namespace thumbnails {

class ThumbNailInput;

/// The thumbnail list's viewport (picThumbListContainer), the visible window onto the grid: it
/// paints the background, the surface and the cells that meet the exposed area, looked up by their
/// grid places (a frame's cost follows what is visible, never the folder's size), says why a cell's
/// file could not be read in its tooltip, and hands every input event to the list's input handler.
/// A child of the list; GUI thread only.
class ThumbNailView final : public QWidget {
public:
    ThumbNailView(ctlThumbNailList& list, ThumbNailInput& input);
    /// The list is going away: events that still arrive (the focus leaving) go nowhere.
    void detach();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    bool event(QEvent* event) override;

private:
    void paintCells(QPainter& painter, const QRect& exposed);

    ctlThumbNailList* m_list;
    ThumbNailInput* m_input;
};

} // namespace thumbnails
