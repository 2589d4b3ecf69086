// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include "framella/thumbnails/ThumbNailLayout.h"

#include <Qt>

class QFocusEvent;
class QKeyEvent;
class QMouseEvent;
class QWheelEvent;
class ctlThumbNailList;

namespace thumbnails {

class ThumbNailRenameEditor;

/// The thumbnail list's mouse and keyboard: clicks, double clicks and right clicks on cells (with
/// the cells' own check-box and menu rules) and on the background, the arrow keys, Home and End
/// over the grid's places, Space, Enter and the menu keys on the current cell, the wheel, and where
/// the focus frame goes. Raises the list's events. Owned by the list; GUI thread only.
class ThumbNailInput {
public:
    ThumbNailInput(ctlThumbNailList& list, ThumbNailRenameEditor& rename) : m_list(list), m_rename(rename) {}

    void press(QMouseEvent* event);
    void release(QMouseEvent* event);
    void doubleClick(QMouseEvent* event);
    void key(QKeyEvent* event);
    void wheel(QWheelEvent* event);
    void focus(bool in, Qt::FocusReason reason);
    /// Mouse events on the list itself, outside the viewport (the corner between the bars).
    void listReleased(QMouseEvent* event);
    void listDoubleClicked();

    /// The check box of the current cell has the focus (its cell then shows no focus frame).
    bool focusOnCheckBox() const { return m_focusOnCheckBox; }
    /// The cells were replaced: no press is under way any more.
    void reset();

private:
    void backgroundReleased(Qt::MouseButton button);

    ctlThumbNailList& m_list;
    ThumbNailRenameEditor& m_rename;
    int m_pressedIndex = -1;
    CellPart m_pressedPart = CellPart::Outside;
    bool m_focusOnCheckBox = false;
    bool m_releaseAfterDoubleClick = false;
    bool m_backgroundReleaseAfterDoubleClick = false;
    bool m_rightButtonUp = false;
};

} // namespace thumbnails
