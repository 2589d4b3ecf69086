// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include "common/Colour.h"
#include "common/Font.h"

#include <QRect>
#include <QWidget>

/// Inputs of the progress bar's drawing, in px.
struct ProgressInputs {
    int width = 0;
    int height = 0;
    int slotHeight = 17;
    int titleOffsetY = 3;
    int statusOffsetX = 195;
    int statusOffsetY = 4;
    int titleTextHeight = 16;  ///< line height of the title font
    int statusTextHeight = 16; ///< line height of the status font
    double value = 0;
    double max = 100;
};

struct ProgressLayout {
    QRect slot;   ///< the sunken groove, vertically centred
    QRect fill;   ///< the filled part of the groove's inside (empty when nothing is done)
    QRect title;  ///< where the title is drawn, elided at its right end
    QRect status; ///< where the status text is drawn
};

/// Lays out the bar: the groove spans the width, the fill covers value / max of its inside
/// (clamped to 0..1; nothing for a maximum of 0 or less), the title runs from the left up to just
/// before the status text, which starts at statusoffsetx.
ProgressLayout computeProgressLayout(const ProgressInputs& in);

/// The folder-loading progress bar of the main window: a title line, a status text in its own font
/// and colour, and a groove filled in proportion to value over its maximum. Owned by its pane; GUI
/// thread only.
class ctlQEXHProgress : public QWidget {
    Q_OBJECT
public:
    explicit ctlQEXHProgress(QWidget* parent = nullptr);

    QString Title() const { return m_title; }
    void SetTitle(const QString& text);
    QString Status() const { return m_status; }
    void SetStatus(const QString& text);
    double Value() const { return m_inputs.value; }
    void SetValue(double value);
    double Max() const { return m_inputs.max; }
    void SetMax(double max);
    /// px from the left edge where the status text starts.
    int StatusOffsetX() const { return m_inputs.statusOffsetX; }
    void SetStatusOffsetX(int px);
    int SlotHeight() const { return m_inputs.slotHeight; }
    void SetSlotHeight(int px);
    int TitleOffsetY() const { return m_inputs.titleOffsetY; }
    void SetTitleOffsetY(int px);
    int StatusOffsetY() const { return m_inputs.statusOffsetY; }
    void SetStatusOffsetY(int px);
    FontValue TitleFont() const { return m_titleFont; }
    void SetTitleFont(const FontValue& font);
    FontValue StatusFont() const { return m_statusFont; }
    void SetStatusFont(const FontValue& font);
    COLORREF StatusColor() const { return m_statusColor; }
    void SetStatusColor(COLORREF colour);

    const ProgressLayout& layout() const { return m_layout; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void relayout();
    void paintGroove(QPainter& p) const;
    void paintTexts(QPainter& p) const;

    QString m_title;
    QString m_status;
    FontValue m_titleFont;
    FontValue m_statusFont;
    COLORREF m_statusColor = colours::rgb(0, 0, 0xC0);
    ProgressInputs m_inputs;
    ProgressLayout m_layout;
};
