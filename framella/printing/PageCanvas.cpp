// SPDX-License-Identifier: GPL-2.0-or-later
#include "framella/printing/PageCanvas.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QPainter>
#include <QPen>

#include <algorithm>
#include <cmath>

namespace printing {
namespace {

/// Far beyond any canvas but small enough for the raster engine's fixed-point coordinates.
constexpr double kLimit = 100000.0;

// A NaN or infinite coordinate becomes 0; any other value is held within plus or minus kLimit.
double clampCoordinate(double v) {
    return std::isfinite(v) ? std::clamp(v, -kLimit, kLimit) : 0.0;
}

// Clamps the corners, not the size, so a huge rectangle keeps the edges that fall on the surface;
// normalized swaps the sides of a negative width or height.
QRectF drawable(const QRectF& r) {
    return QRectF(QPointF(clampCoordinate(r.left()), clampCoordinate(r.top())),
                  QPointF(clampCoordinate(r.right()), clampCoordinate(r.bottom())))
        .normalized();
}

/// A one-device-pixel outline whose line lies inside the rectangle's first device pixel.
void outline(QPainter& painter, const QRectF& rect, const QPen& pen) {
    const double dpr = painter.device() ? painter.device()->devicePixelRatioF() : 1.0;
    // Half a device pixel in logical units: at a ratio of 2 the outline moves in 0.25 on each
    // side, so the cosmetic line's centre falls in the middle of the first device pixel.
    const double half = 0.5 / dpr;
    const QRectF r = rect.adjusted(half, half, -half, -half);
    // A rectangle narrower or shorter than one device pixel draws no outline.
    if (r.width() < 0 || r.height() < 0)
        return;
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(r);
}

/// The canvas is a picture for assistive tools: role Graphic, its name, and the page described.
class PageCanvasAccessible final : public QAccessibleWidget {
public:
    explicit PageCanvasAccessible(QWidget* widget) : QAccessibleWidget(widget, QAccessible::Graphic) {}
    QAccessible::State state() const override {
        QAccessible::State s = QAccessibleWidget::state();
        s.readOnly = true;
        return s;
    }
};

QAccessibleInterface* canvasAccessibleFactory(const QString& className, QObject* object) {
    // Matches the class name Qt reports for PageCanvas objects; any other object returns nullptr
    // and is left to other factories.
    if (className == QLatin1String("printing::PageCanvas") && object && object->isWidgetType())
        return new PageCanvasAccessible(static_cast<QWidget*>(object));
    return nullptr;
}

} // namespace

void renderCanvas(QPainter& painter, const QSizeF& surface, const CanvasLayout& layout, const CanvasColours& colours) {
    // save and restore leave the caller's hints, clip, pen and brush as they were after drawing.
    painter.save();
    // Antialiasing off keeps the fills and outlines on whole device pixels.
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.fillRect(QRectF(QPointF(0, 0), surface), colours.background);
    // The clip is set after the background, so the shapes drawn after it cannot paint past the
    // surface.
    painter.setClipRect(QRectF(QPointF(0, 0), surface));
    painter.fillRect(drawable(layout.shadow), colours.shadow);
    painter.fillRect(drawable(layout.paper), colours.paper);

    QPen dotted(colours.marginLine, 0, Qt::DotLine);
    dotted.setCosmetic(true);
    outline(painter, drawable(layout.margin), dotted);

    const QRectF picture = drawable(layout.image);
    painter.fillRect(picture, colours.pictureFill);
    QPen solid(colours.pictureLine, 0, Qt::SolidLine);
    solid.setCosmetic(true);
    outline(painter, picture, solid);
    painter.restore();
}

PageCanvas::PageCanvas(QWidget* parent) : QWidget(parent) {
    // The function-local static runs the installation once per process, however many canvases are
    // built.
    static const bool factoryInstalled = [] {
        QAccessible::installFactory(canvasAccessibleFactory);
        return true;
    }();
    (void)factoryInstalled;
    // renderCanvas fills the whole surface with the background, so Qt need not erase it first.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setAccessibleName(QStringLiteral("Page preview"));
}

void PageCanvas::setPage(const CanvasLayout& layout, const CanvasColours& colours, const QString& description) {
    m_layout = layout;
    m_colours = colours;
    setAccessibleDescription(description);
    update();
}

void PageCanvas::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    renderCanvas(painter, size(), m_layout, m_colours);
}

} // namespace printing
