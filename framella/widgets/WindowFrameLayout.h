// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include <QRect>
#include <QSize>

/// Pure placement of a self-drawn window frame: the caption bar along the top, the boxes at its
/// right end, and the thin borders down the sides and along the bottom. No widgets; all pixels of
/// the window.
namespace frame {

struct WindowFrameInputs {
    QSize window;       ///< the window's size
    int barHeight = 22; ///< height of the caption bar
    int borderLeft = 4; ///< widths of the borders; negative counts as 0
    int borderRight = 4;
    int borderBottom = 4;
    int pictureRightWidth = 0; ///< room kept free at the bar's right end (at least the boxes' room)
    bool maximizeBox = false;
    bool minimizeBox = false;
};

struct WindowFramePlaces {
    QRect bar;
    QRect caption; ///< where the caption text may go; empty when there is no room
    QRect closeBox;
    QRect maximizeBox; ///< empty when not allowed
    QRect minimizeBox; ///< empty when not allowed
    QRect leftBorder;
    QRect rightBorder;
    QRect bottomBorder;
};

/// The boxes' size for a bar of `barHeight` pixels.
QSize frameBoxSize(int barHeight);

/// The places of every part; sizes that would come out negative are 0, never an error.
WindowFramePlaces computeWindowFrameLayout(const WindowFrameInputs& in);

} // namespace frame
