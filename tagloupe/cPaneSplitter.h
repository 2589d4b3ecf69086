// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include <QBrush>
#include <QObject>
#include <QPoint>
#include <QPointer>
#include <QRect>
#include <QString>
#include <QWidget>

#include <array>
#include <cstdint>

namespace dialogs {
class ScreenService;
}

/// Divides a container widget between two panes with a draggable divider: the strip of the container
/// that the panes leave uncovered. The owner forwards the container's mouse and resize events. It
/// never owns the container or the panes; GUI thread only. All sizes are in pixels.
class cPaneSplitter : public QObject {
    Q_OBJECT
public:
    /// Orientation 1: panes stacked, divider dragged up and down; any other value (2): side by side.
    static constexpr int kStacked = 1;
    static constexpr int kSideBySide = 2;

    /// `programName` starts the source text of the errors raised (default: the executable's name).
    explicit cPaneSplitter(dialogs::ScreenService& screen, QString programName = {}, QObject* parent = nullptr);
    ~cPaneSplitter() override;

    int Orientation() const { return m_orientation; }
    void SetOrientation(int value);
    bool FullDrag() const { return m_fullDrag; }
    /// False shows an inverted bar during a drag and moves the panes on release.
    void SetFullDrag(bool value);
    bool KeepProportion() const { return m_keepProportion; }
    void SetKeepProportion(bool value) { m_keepProportion = value; }
    /// Divider position as a percentage (0 ... 100) of the container's extent. Error 380 outside.
    float Proportion();
    void SetProportion(float percent);
    /// Size of the first pane in pixels.
    int Position() const { return m_position; }
    void SetPosition(int value);
    /// Thickness of the divider in pixels; error 380 when negative.
    int SplitterSize() const { return m_splitterSize; }
    void SetSplitterSize(int value);
    /// Limits of pane 1 (top or left) and pane 2 (bottom or right), pixels; applied when > 0.
    /// A pane number other than 1 or 2 raises error 9.
    int MinimumSize(int pane) const;
    void SetMinimumSize(int pane, int value);
    int MaximumSize(int pane) const;
    void SetMaximumSize(int pane, int value);
    QWidget* Container() const { return m_container; }
    void SetContainer(QWidget* container) { m_container = container; }

    /// Takes the first pane's parent as the container if none is set, makes the container the parent
    /// of both panes and lays them out.
    void Bind(QWidget* leftTop, QWidget* rightBottom);
    /// Lays the panes out again; the owner calls it when the container changes size.
    void Resize();
    /// Mouse events of the container: Button 1 left, 2 right, 4 middle; x, y in container pixels.
    /// Only a left press on the divider itself starts a drag, never one inside a pane.
    void MouseDown(short Button, short Shift, float x, float y);
    void MouseMove(short Button, short Shift, float x, float y);
    void MouseUp(short Button, short Shift, float x, float y);

    bool isDragging() const { return m_dragging; }
    bool hasDragBrush() const { return m_dragBrush.style() != Qt::NoBrush; }
    /// The bar drawn inside the container's window where the display cannot be drawn on, while shown.
    QWidget* dragBarOverlay() const { return m_overlay; }
    const QBrush& dragBrush() const { return m_dragBrush; }
    Qt::CursorShape cursorShape() const;

Q_SIGNALS:
    /// Raised at a left-button press before a drag starts; setting bCancel keeps the divider still.
    void Split(float& x, float& y, bool& bCancel);

private:
    bool isBound() const;
    bool onDivider(float x, float y) const;
    int extent() const;
    void clampPosition();
    void updateProportion();
    void layoutPanes();
    void movePosition(QPoint cursor);
    QRect barRect() const;
    void drawDragBar();
    void createDragBrush();
    void deleteDragBrush();
    [[noreturn]] void raiseInvalidValue() const;
    static int checkedPane(int pane);

    dialogs::ScreenService& m_screen;
    QString m_programName;
    bool m_keepProportion = false;
    float m_proportion = 0.5f;
    int m_position = 128;
    int m_splitterSize = 4;
    std::array<int, 2> m_minimum{8, 8};
    std::array<int, 2> m_maximum{-1, -1};
    bool m_fullDrag = true;
    bool m_dragging = false;
    QPoint m_dragStart;
    int m_dragStartPosition = 0;
    QBrush m_dragBrush;
    QRect m_bar;
    bool m_barShown = false;
    QPointer<QWidget> m_overlay;
    QPointer<QWidget> m_container;
    QPointer<QWidget> m_first;
    QPointer<QWidget> m_second;
    int m_orientation = kStacked;
};
