// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include <QWidget>

/// A 5-pixel bar the user drags to move a pane boundary. It only draws itself, shows the sizing
/// pointer and reports pointer moves; its host moves it and lays the panes out. GUI thread only.
class SplitterBar : public QWidget {
    Q_OBJECT
public:
    SplitterBar(Qt::Orientation orientation, QWidget* parent = nullptr);

    /// Vertical: a west-east bar between side-by-side panes; horizontal: a north-south bar.
    Qt::Orientation orientation() const { return m_orientation; }

Q_SIGNALS:
    /// A pointer move over the bar (or while the bar holds the mouse); X and Y are in px from the
    /// bar's top-left corner.
    void MouseMove(Qt::MouseButtons Button, int X, int Y);

protected:
    void mouseMoveEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    Qt::Orientation m_orientation;
};
