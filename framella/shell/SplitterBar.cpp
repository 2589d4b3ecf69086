// SPDX-License-Identifier: GPL-2.0-or-later
#include "framella/shell/SplitterBar.h"

#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>

#include <cmath>

// A vertical bar sits between side-by-side panes and is dragged left or right, so it gets the
// west-east sizing pointer. The horizontal bar gets the north-south pointer. The paint event fills
// every pixel, so Qt need not clear the background first.
SplitterBar::SplitterBar(Qt::Orientation orientation, QWidget* parent) : QWidget(parent), m_orientation(orientation) {
    setCursor(orientation == Qt::Vertical ? Qt::SizeHorCursor : Qt::SizeVerCursor);
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void SplitterBar::mouseMoveEvent(QMouseEvent* event) {
    const QPointF at = event->position();
    // floor rather than truncation keeps fractional positions left of or above the bar negative
    // while the bar holds the mouse: -0.5 gives -1, not 0.
    Q_EMIT MouseMove(event->buttons(), static_cast<int>(std::floor(at.x())), static_cast<int>(std::floor(at.y())));
}

void SplitterBar::paintEvent(QPaintEvent*) {
    QPainter p(this);
    const QRect r = rect();
    const bool vertical = m_orientation == Qt::Vertical;
    // A raised look across the bar's thickness: light edge, face, dark edge.
    QLinearGradient face(r.topLeft(), vertical ? r.topRight() : r.bottomLeft());
    // The gradient runs across the bar's thickness: left to right on a vertical bar, top to bottom
    // on a horizontal one.
    face.setColorAt(0.0, QColor(0xFA, 0xFA, 0xFA));
    face.setColorAt(0.5, QColor(0xE2, 0xE2, 0xE2));
    face.setColorAt(1.0, QColor(0xC4, 0xC4, 0xC4));
    p.fillRect(r, face);
    // The dark line marks the far edge: right on a vertical bar, bottom on a horizontal one.
    p.setPen(QColor(0xA0, 0xA0, 0xA0));
    if (vertical)
        p.drawLine(r.topRight(), r.bottomRight());
    else
        p.drawLine(r.bottomLeft(), r.bottomRight());
    // A short grip in the middle.
    p.setPen(QColor(0x8C, 0x8C, 0x8C));
    const QPoint c = r.center();
    // Five dots 4 px apart along the bar's length, from 8 px before the centre to 8 px after it.
    for (int i = -2; i <= 2; ++i) {
        if (vertical)
            p.drawPoint(c.x(), c.y() + 4 * i);
        else
            p.drawPoint(c.x() + 4 * i, c.y());
    }
}
