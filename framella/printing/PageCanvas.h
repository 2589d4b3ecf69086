// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include "framella/printing/PageLayout.h"

#include <QColor>
#include <QWidget>

class QPainter;

namespace printing {

/// The colours of the page drawing.
struct CanvasColours {
    QColor background; ///< the editor's BackColor
    QColor shadow = QColor(0x80, 0x80, 0x80);
    QColor paper;      ///< window background
    QColor marginLine; ///< window text
    QColor pictureFill = QColor(0x80, 0x80, 0xFF);
    QColor pictureLine = QColor(0xFF, 0, 0);
};

/// Draws the page: background, shadow, paper, the dotted margin outline and the picture rectangle,
/// in that order, in the painter's pixels. Outlines are one device pixel wide and sit on device
/// pixels at any device pixel ratio; shapes far beyond the surface are clipped before drawing.
void renderCanvas(QPainter& painter, const QSizeF& surface, const CanvasLayout& layout, const CanvasColours& colours);

/// The editor's canvas widget; it only paints the layout it is given. GUI thread.
class PageCanvas final : public QWidget {
    Q_OBJECT
public:
    explicit PageCanvas(QWidget* parent = nullptr);

    void setPage(const CanvasLayout& layout, const CanvasColours& colours, const QString& description);
    const CanvasLayout& page() const { return m_layout; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    CanvasLayout m_layout;
    CanvasColours m_colours;
};

} // namespace printing
