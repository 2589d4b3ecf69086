// SPDX-License-Identifier: GPL-2.0-or-later
#include "framella/thumbnails/ThumbNailView.h"

#include "framella/thumbnails/ThumbNailCell.h"
#include "framella/thumbnails/ThumbNailGrid.h"
#include "framella/thumbnails/ThumbNailInput.h"
#include "framella/thumbnails/ThumbNailModel.h"
#include "framella/thumbnails/ctlThumbNailList.h"

#include <QHelpEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QToolTip>

namespace thumbnails {

// A child of the list. StrongFocus takes the focus on both tab and click, and key events arrive
// here.
ThumbNailView::ThumbNailView(ctlThumbNailList& list, ThumbNailInput& input)
    : QWidget(&list), m_list(&list), m_input(&input) {
    setObjectName(QStringLiteral("picThumbListContainer"));
    setFocusPolicy(Qt::StrongFocus);
    // paintCells fills the whole exposed area itself, so Qt need not erase it first.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

// Every event handler checks these pointers, so after this they all return at once.
void ThumbNailView::detach() {
    m_list = nullptr;
    m_input = nullptr;
}

void ThumbNailView::paintEvent(QPaintEvent* event) {
    if (!m_list)
        return;
    QPainter painter(this);
    paintCells(painter, event->rect());
}

// Order matters: the exposed area gets BackColor, which covers the border and anything beyond the
// surface. Clipping to the inner rect keeps cells off the border, and the surface is filled with
// BackColorList before the cells are painted on it.
void ThumbNailView::paintCells(QPainter& painter, const QRect& exposed) {
    m_list->syncDevicePixelRatio(); // the window may have moved to a screen of another density
    const QRect inner = m_list->viewportInnerRect();
    painter.fillRect(exposed, colours::toQColor(m_list->BackColor()));
    painter.setClipRect(inner.intersected(exposed));
    const QPoint origin = m_list->surfaceOrigin();
    const ThumbNailGrid& grid = m_list->grid();
    const ThumbNailModel& model = m_list->model();
    painter.fillRect(QRect(origin, grid.surface().size()), colours::toQColor(m_list->BackColorList()));

    const auto paintCell = [&](const ThumbNailCell& cell) {
        painter.save();
        painter.translate(origin + cell.rect().topLeft());
        paintThumbNailCell(painter, cell, CellPaintOptions{m_list->showsFocusFrame(cell.index()), this});
        painter.restore();
    };
    // Converts to surface coordinates, where cell rects live. With a border of 1 and the surface
    // scrolled 200 up, origin is (1, -199), so a viewport point (10, 10) is (9, 209) on the
    // surface.
    const QRect visible = exposed.intersected(inner).translated(-origin);
    const PlaceRange places = grid.placesMeeting(visible);
    // Only the grid places that meet the visible area are visited. Each cell found there is still
    // checked for visibility and an actual overlap.
    for (int p = places.first; p <= places.last; ++p) {
        const ThumbNailCell* cell = model.cellAt(p);
        if (cell && cell->Visible() && cell->rect().intersects(visible))
            paintCell(*cell);
    }
    // Cells added without an arrangement stand on one spot; only those the topmost does not cover
    // need drawing.
    const ThumbNailCell* top = nullptr;
    // Places from placedCount to cellCount hold cells added without an arrangement. Searching
    // backward finds the topmost visible one, which is the last in place order.
    for (int p = model.cellCount() - 1; p >= model.placedCount() && !top; --p)
        if (model.cellAt(p)->Visible())
            top = model.cellAt(p);
    if (top) {
        for (int p = model.placedCount(); p < model.cellCount(); ++p) {
            const ThumbNailCell& cell = *model.cellAt(p);
            // The topmost cell is painted last, because it has the highest place. A cell it wholly
            // contains is skipped, since it would be painted over anyway.
            if (cell.Visible() && cell.rect().intersects(visible) &&
                (&cell == top || !top->rect().contains(cell.rect())))
                paintCell(cell);
        }
    }
    // The frame lies outside the inner rect, so the clip must be off. The rect is shrunk by one so
    // that the one-pixel pen's right and bottom edges fall inside the widget.
    painter.setClipping(false);
    if (m_list->BorderStyle() == 1) {
        painter.setPen(colours::toQColor(colours::systemColour(colours::kWindowFrame)));
        painter.setBrush(Qt::NoBrush);
        painter.drawRect(rect().adjusted(0, 0, -1, -1));
    }
}

void ThumbNailView::mousePressEvent(QMouseEvent* event) {
    if (m_input)
        m_input->press(event);
}

void ThumbNailView::mouseReleaseEvent(QMouseEvent* event) {
    if (m_input)
        m_input->release(event);
}

void ThumbNailView::mouseDoubleClickEvent(QMouseEvent* event) {
    if (m_input)
        m_input->doubleClick(event);
}

void ThumbNailView::keyPressEvent(QKeyEvent* event) {
    if (m_input)
        m_input->key(event);
}

void ThumbNailView::wheelEvent(QWheelEvent* event) {
    if (m_input)
        m_input->wheel(event);
}

void ThumbNailView::focusInEvent(QFocusEvent* event) {
    if (m_input)
        m_input->focus(true, event->reason());
}

void ThumbNailView::focusOutEvent(QFocusEvent* event) {
    if (m_input)
        m_input->focus(false, event->reason());
}

// Returning true in both branches keeps QWidget from showing a tooltip of its own. hideText
// removes a tip still shown from another cell when this point has none.
bool ThumbNailView::event(QEvent* event) {
    // A cell tells its whole name (the name box may show only its start) and, when its file could
    // not be read, why.
    if (event->type() == QEvent::ToolTip && m_list) {
        const auto* help = static_cast<QHelpEvent*>(event);
        const QString tip = cellToolTip(m_list->itemOrNull(m_list->indexAt(help->pos())));
        if (tip.isEmpty())
            QToolTip::hideText();
        else
            QToolTip::showText(help->globalPos(), tip, this);
        return true;
    }
    return QWidget::event(event);
}

} // namespace thumbnails
