// SPDX-License-Identifier: GPL-2.0-or-later
#include "framella/thumbnails/ThumbNailInput.h"

#include "framella/thumbnails/ThumbNailCell.h"
#include "framella/thumbnails/ThumbNailRenameEditor.h"
#include "framella/thumbnails/ctlThumbNailList.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QScrollBar>
#include <QWheelEvent>

#include <algorithm>
#include <optional>

namespace thumbnails {
namespace {

// Pixels scrolled per wheel notch when the device reports only angles; Qt counts 120 angle units
// per notch, so one notch scrolls 60 pixels.
constexpr int kWheelPixelsPerNotch = 60;

} // namespace

void ThumbNailInput::reset() {
    m_pressedIndex = -1;
    m_pressedPart = CellPart::Outside;
}

// Records the pressed cell and part so release can compare against them. A press on the background
// (index 0) keeps only the index, and release then treats it as a background click. A press on a
// cell closes a rename editor open on another cell and makes this cell current. A left press on
// the name box of a renamable cell then opens the editor.
void ThumbNailInput::press(QMouseEvent* event) {
    const QPoint pos = event->position().toPoint();
    const int index = m_list.indexAt(pos);
    m_pressedIndex = index;
    m_pressedPart = CellPart::Outside;
    if (index == 0)
        return;
    ThumbNailCell& cell = *m_list.Item(index);
    // The part is looked up in cell coordinates by subtracting the cell's top-left corner in the
    // viewport.
    m_pressedPart = cell.partAt(pos - m_list.itemRect(index).topLeft());
    m_focusOnCheckBox = m_pressedPart == CellPart::CheckBox;
    if (m_rename.isOpen() && m_rename.index() != index)
        m_rename.finish();
    m_list.setCurrent(index);
    if (m_pressedPart == CellPart::NameBox && !cell.NoRename() && event->button() == Qt::LeftButton)
        m_rename.start(index);
}

// The press state is copied and cleared first, so every return path below leaves no press behind.
void ThumbNailInput::release(QMouseEvent* event) {
    const int pressed = m_pressedIndex;
    const CellPart pressedPart = m_pressedPart;
    reset();
    // The release that ends a double click was already handled by doubleClick and raises nothing
    // more.
    if (m_releaseAfterDoubleClick) {
        m_releaseAfterDoubleClick = false;
        return;
    }
    const QPoint pos = event->position().toPoint();
    // A background release counts only while the pointer is still inside the viewport, so pressing
    // and letting go outside it raises no click.
    if (pressed == 0) {
        if (m_list.viewport()->rect().contains(pos))
            backgroundReleased(event->button());
        return;
    }
    // The pressed cell may have been removed between press and release; then nothing happens.
    ThumbNailCell* cell = m_list.itemOrNull(pressed);
    if (!cell)
        return;
    // The released part stays Outside unless the pointer is over the same cell again, so a press
    // on one cell and a release on another raises no click.
    const CellPart released =
        m_list.indexAt(pos) == pressed ? cell->partAt(pos - m_list.itemRect(pressed).topLeft()) : CellPart::Outside;
    // A check box toggles only when it is pressed and released on with the left button; a
    // check-box press never reaches the cell's click rules.
    if (pressedPart == CellPart::CheckBox) {
        if (released == CellPart::CheckBox && event->button() == Qt::LeftButton)
            cell->toggleCheckBox();
        return;
    }
    // Presses on the name box (the rename path) or outside every part end here.
    if (pressedPart != CellPart::Surface && pressedPart != CellPart::Picture)
        return;
    // The cell hears every release of a surface or picture press, even one that ends off the cell.
    // Its click() then says which event, if any, the list raises.
    cell->mouseReleased(event->button());
    if (released == CellPart::Outside)
        return;
    switch (cell->click()) {
    case CellClick::Click:
        Q_EMIT m_list.ItemClick(pressed);
        break;
    case CellClick::RightClick:
        Q_EMIT m_list.ItemRightClick(pressed);
        break;
    case CellClick::ShowMenu:
        m_list.popupItemMenu(pressed, m_list.viewport()->mapToGlobal(pos));
        break;
    }
}

// On the background this raises DblClick. On a cell's surface or picture it makes the cell current
// and raises ItemDblClick. In both cases the release that follows is swallowed. On a check box or
// name box the double click counts as a plain press, so quick clicks on a check box still toggle
// it.
void ThumbNailInput::doubleClick(QMouseEvent* event) {
    const QPoint pos = event->position().toPoint();
    const int index = m_list.indexAt(pos);
    if (index == 0) {
        m_releaseAfterDoubleClick = true;
        Q_EMIT m_list.DblClick();
        return;
    }
    const CellPart part = m_list.Item(index)->partAt(pos - m_list.itemRect(index).topLeft());
    if (part != CellPart::Surface && part != CellPart::Picture) {
        press(event);
        return;
    }
    m_list.setCurrent(index);
    m_releaseAfterDoubleClick = true;
    Q_EMIT m_list.ItemDblClick(index);
}

void ThumbNailInput::backgroundReleased(Qt::MouseButton button) {
    m_rightButtonUp = button == Qt::RightButton;
    if (m_rightButtonUp)
        Q_EMIT m_list.RightClick();
    else
        Q_EMIT m_list.Click();
}

// Swallows the release after a double click the same way release does, with its own flag, for the
// corner between the scroll bars.
void ThumbNailInput::listReleased(QMouseEvent* event) {
    if (m_backgroundReleaseAfterDoubleClick) {
        m_backgroundReleaseAfterDoubleClick = false;
        return;
    }
    if (m_list.rect().contains(event->position().toPoint()))
        backgroundReleased(event->button());
}

void ThumbNailInput::listDoubleClicked() {
    m_backgroundReleaseAfterDoubleClick = true;
    Q_EMIT m_list.DblClick();
}

void ThumbNailInput::key(QKeyEvent* event) {
    std::optional<GridMove> move;
    const int current = m_list.currentIndex();
    switch (event->key()) {
    case Qt::Key_Left:
        move = GridMove::Left;
        break;
    case Qt::Key_Right:
        move = GridMove::Right;
        break;
    case Qt::Key_Up:
        move = GridMove::Up;
        break;
    case Qt::Key_Down:
        move = GridMove::Down;
        break;
    case Qt::Key_Home:
        move = GridMove::Home;
        break;
    case Qt::Key_End:
        move = GridMove::End;
        break;
    case Qt::Key_Space:
        m_list.toggleItemCheck(current);
        return;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        m_list.openItem(current);
        return;
    case Qt::Key_Menu:
        m_list.showItemMenu(current);
        return;
    case Qt::Key_F10:
        if (event->modifiers() & Qt::ShiftModifier) {
            m_list.showItemMenu(current);
            return;
        }
        event->ignore();
        return;
    default:
        event->ignore();
        return;
    }
    // Moves go over the grid's places (1-based here), whatever the cells' indexes.
    const int count = m_list.existingItemCount();
    // placeOf gives a 0-based place or -1 for no current cell, while movedIndex wants a 1-based
    // place with 0 for none. Example with 4 columns: a current cell at place 5 becomes 6, Up gives
    // 2, and indexAtPlace(1) finds the second cell of the top row.
    const int place = m_list.placeOf(current);
    const int target = movedIndex(place < 0 ? 0 : place + 1, *move, std::max(1, m_list.Columns()), count);
    const int index = m_list.indexAtPlace(target - 1);
    // indexAtPlace gives 0 when no cell stands at that place (an empty grid); the current cell
    // then stays.
    if (index == 0)
        return;
    m_focusOnCheckBox = false;
    m_list.setCurrent(index);
    m_list.ensureVisible(index);
}

void ThumbNailInput::wheel(QWheelEvent* event) {
    const QPoint pixels = event->pixelDelta();
    const QPoint angle = event->angleDelta();
    // Pixel deltas are used as given; otherwise 120 angle units scroll kWheelPixelsPerNotch
    // pixels. A positive delta means scrolling up or left, so it is subtracted from the bar's
    // value.
    const int dy = !pixels.isNull() ? pixels.y() : angle.y() * kWheelPixelsPerNotch / 120;
    const int dx = !pixels.isNull() ? pixels.x() : angle.x() * kWheelPixelsPerNotch / 120;
    QScrollBar* vertical = m_list.verticalScrollBar();
    QScrollBar* horizontal = m_list.horizontalScrollBar();
    // A vertical wheel scrolls sideways when the vertical bar is disabled, so a grid of one row
    // that is wider than the viewport still scrolls.
    if (dy != 0 && vertical->isEnabled())
        vertical->setValue(vertical->value() - dy);
    else if (dy != 0 && horizontal->isEnabled())
        horizontal->setValue(horizontal->value() - dy);
    if (dx != 0 && horizontal->isEnabled())
        horizontal->setValue(horizontal->value() - dx);
    event->accept();
}

void ThumbNailInput::focus(bool in, Qt::FocusReason reason) {
    const int current = m_list.currentIndex();
    // Tabbing into a list without a current cell makes the cell at the first place current. Focus
    // arriving any other way sets the existing current cell again.
    if (in && current == 0 && (reason == Qt::TabFocusReason || reason == Qt::BacktabFocusReason)) {
        if (const int first = m_list.indexAtPlace(0)) {
            m_focusOnCheckBox = false;
            m_list.setCurrent(first);
        }
    } else if (in && current > 0) {
        m_list.setCurrent(current);
    }
    // The current cell is repainted on focus in and on focus out, so its focus frame appears or
    // disappears.
    if (m_list.itemOrNull(m_list.currentIndex()))
        m_list.viewport()->update(m_list.itemRect(m_list.currentIndex()));
}

} // namespace thumbnails
