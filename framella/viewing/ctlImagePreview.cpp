// SPDX-License-Identifier: GPL-2.0-or-later
#include "framella/viewing/ctlImagePreview.h"

#include "common/AppError.h"
#include "common/PropertyBag.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QScopedValueRollback>
#include <QScrollBar>
#include <QSlider>
#include <QThreadPool>
#include <QTimer>
#include <QWheelEvent>

#include <cmath>

namespace preview {

/// The frame (viewport) `picImageContainer`: paints its background and the visible part of the
/// picture surface from the control's kept tiles, and hands its mouse input to the control.
class FrameView : public QWidget {
public:
    // Keeps keyboard focus off the frame so keys reach the control's keyPressEvent. Marks the
    // paint event opaque because paintFrame fills the whole exposed rect first.
    explicit FrameView(ctlImagePreview& owner) : QWidget(&owner), m_owner(owner) {
        setObjectName(QStringLiteral("picImageContainer"));
        setAttribute(Qt::WA_OpaquePaintEvent);
        setFocusPolicy(Qt::NoFocus);
    }

protected:
    // Passes only the exposed rect. paintFrame fills just that rect with the background before it
    // draws tiles over it.
    void paintEvent(QPaintEvent* event) override {
        QPainter painter(this);
        m_owner.paintFrame(painter, event->rect());
    }
    // Panning, focus and the context menu live in the control, so every mouse event is handed
    // straight to it.
    void mousePressEvent(QMouseEvent* event) override { m_owner.frameMousePressed(event); }
    void mouseMoveEvent(QMouseEvent* event) override { m_owner.frameMouseMoved(event); }
    void mouseReleaseEvent(QMouseEvent* event) override { m_owner.frameMouseReleased(event); }
    void wheelEvent(QWheelEvent* event) override { m_owner.frameWheel(event); }

private:
    ctlImagePreview& m_owner;
};

} // namespace preview

using namespace preview;

namespace {

// Zoom percentages offered in the context menu. Each becomes an action carrying its percent as
// data; the constructor connects those actions to zoomChosen.
constexpr int kMenuZooms[] = {50, 100, 200, 400};
// Pixels per arrow key press.
constexpr int kKeyScrollStep = 20;

/// What assistive tools see of the preview: a picture whose value is the zoom in percent, with
/// actions to zoom in, zoom out, show the picture at its size and open the zoom menu.
class ImagePreviewAccessible : public QAccessibleWidget, public QAccessibleValueInterface {
public:
    // Exposed as a graphic. The zoom is reached through the value interface, which interface_cast
    // below hands out.
    explicit ImagePreviewAccessible(ctlImagePreview* preview) : QAccessibleWidget(preview, QAccessible::Graphic) {}

    ctlImagePreview* preview() const { return static_cast<ctlImagePreview*>(widget()); }

    // Returning this for ValueInterface is what lets assistive tools read and set the zoom through
    // currentValue and setCurrentValue.
    void* interface_cast(QAccessible::InterfaceType type) override {
        if (type == QAccessible::ValueInterface)
            return static_cast<QAccessibleValueInterface*>(this);
        return QAccessibleWidget::interface_cast(type);
    }

    // Name falls back to "Picture preview" when no accessible name is set. Description prefers the
    // frame's message (renderer error or notice), then "No picture", then the zoom.
    QString text(QAccessible::Text t) const override {
        switch (t) {
        case QAccessible::Name:
            return preview()->accessibleName().isEmpty() ? QStringLiteral("Picture preview")
                                                         : preview()->accessibleName();
        case QAccessible::Value:
            return QStringLiteral("%1%").arg(preview()->Zoom());
        case QAccessible::Description: {
            if (const QString message = preview()->frameMessage(); !message.isEmpty())
                return message;
            if (!preview()->Picture())
                return QStringLiteral("No picture");
            return QStringLiteral("Zoom %1%").arg(preview()->Zoom());
        }
        default:
            return QAccessibleWidget::text(t);
        }
    }

    QVariant currentValue() const override { return preview()->Zoom(); }
    // Goes through SetZoom, which clamps with clampZoom, so a value outside kMinZoom..kMaxZoom
    // lands on the nearer bound rather than being refused.
    void setCurrentValue(const QVariant& value) override { preview()->SetZoom(value.toInt()); }
    QVariant maximumValue() const override { return kMaxZoom; }
    QVariant minimumValue() const override { return kMinZoom; }
    QVariant minimumStepSize() const override { return 1; }

    // Appends the three zoom actions and the menu action after whatever the base widget interface
    // already offers.
    QStringList actionNames() const override {
        return QAccessibleWidget::actionNames() << QStringLiteral("Zoom in") << QStringLiteral("Zoom out")
                                                << QStringLiteral("Actual size") << showMenuAction();
    }
    // Zoom steps are anchored at the frame's centre, so the middle of the view stays in place. The
    // menu opens there too. Unknown names go to the base class.
    void doAction(const QString& name) override {
        const QPointF centre(preview()->frameSize().width() / 2.0, preview()->frameSize().height() / 2.0);
        if (name == QLatin1String("Zoom in"))
            preview()->zoomAbout(1, centre);
        else if (name == QLatin1String("Zoom out"))
            preview()->zoomAbout(-1, centre);
        else if (name == QLatin1String("Actual size"))
            preview()->SetZoom(100);
        else if (name == showMenuAction())
            preview()->zoomMenu()->popup(preview()->frameWidget()->mapToGlobal(centre.toPoint()));
        else
            QAccessibleWidget::doAction(name);
    }
};

// Builds the accessible interface only for ctlImagePreview widgets; for any other class it returns
// null, leaving them to other factories.
QAccessibleInterface* previewAccessibleFactory(const QString& className, QObject* object) {
    if (className == QLatin1String("ctlImagePreview") && object && object->isWidgetType())
        return new ImagePreviewAccessible(static_cast<ctlImagePreview*>(object));
    return nullptr;
}

// The returned menu is parented to `parent`. Only the zoom actions get data, which is how the
// constructor tells them apart from the submenu entry.
QMenu* createZoomMenu(QWidget* parent) {
    auto* menu = new QMenu(parent);
    menu->setObjectName(QStringLiteral("mnuAutoVerb"));
    QMenu* zoom = menu->addMenu(QStringLiteral("Zoom"));
    zoom->setObjectName(QStringLiteral("mnuAutoVerbZoom"));
    for (int z : kMenuZooms) {
        QAction* action = zoom->addAction(QStringLiteral("%1%").arg(z));
        action->setObjectName(QStringLiteral("mnuAutoVerbZoom%1").arg(z));
        action->setData(z);
    }
    return menu;
}

} // namespace

// The reply box is shared with every background task, so a worker finishing after this control is
// gone still holds a valid box to post into.
ctlImagePreview::ctlImagePreview(QWidget* parent)
    : QWidget(parent), m_replies(std::make_shared<background::ReplyBox<ctlImagePreview>>(this)) {
    // A function-local static runs the lambda only once, so the factory is installed once per
    // process however many previews are made.
    static const bool factoryInstalled = [] {
        QAccessible::installFactory(previewAccessibleFactory);
        return true;
    }();
    (void)factoryInstalled;

    // Strong focus lets arrow, zoom and menu keys reach keyPressEvent. A press on the frame also
    // gives focus here.
    setFocusPolicy(Qt::StrongFocus);
    setAutoFillBackground(false);
    // Opaque because paintEvent fills the whole rect with the control's own colour.
    setAttribute(Qt::WA_OpaquePaintEvent);

    m_frame = new FrameView(*this);

    m_vbar = new QScrollBar(Qt::Vertical, this);
    m_vbar->setObjectName(QStringLiteral("vscImage"));
    m_vbar->setAccessibleName(QStringLiteral("Vertical scroll"));
    m_hbar = new QScrollBar(Qt::Horizontal, this);
    m_hbar->setObjectName(QStringLiteral("hscImage"));
    m_hbar->setAccessibleName(QStringLiteral("Horizontal scroll"));
    // The bars start disabled at 0..0. UpdateScrollBars gives them real ranges once the surface
    // and frame are known.
    for (QScrollBar* bar : {m_vbar, m_hbar}) {
        bar->setRange(0, 0);
        bar->setSingleStep(1);
        bar->setPageStep(1);
        bar->setEnabled(false);
        bar->setFocusPolicy(Qt::NoFocus);
    }
    // syncBarWidgets sets range and value, which emits valueChanged. Without the m_updatingBars
    // guard that would write back into the state and re-place the surface halfway through syncing.
    connect(m_vbar, &QScrollBar::valueChanged, this, [this](int value) {
        if (m_updatingBars)
            return;
        m_vertical.value = value;
        placeSurfaceFromBars();
    });
    connect(m_hbar, &QScrollBar::valueChanged, this, [this](int value) {
        if (m_updatingBars)
            return;
        m_horizontal.value = value;
        placeSurfaceFromBars();
    });

    // The slider holds the zoom: Zoom() reads its value, and its range is the allowed zoom range,
    // starting at 100 %.
    m_slider = new QSlider(Qt::Horizontal, this);
    m_slider->setObjectName(QStringLiteral("sldZoom"));
    m_slider->setAccessibleName(QStringLiteral("Zoom"));
    m_slider->setRange(kMinZoom, kMaxZoom);
    m_slider->setValue(100);
    m_slider->setSingleStep(1);
    m_slider->setPageStep(10);
    m_slider->setTickPosition(QSlider::NoTicks);
    // While the thumb is dragged, only ApplyZoom runs (zoomSliderMoved). The bars are worked out
    // once, on release.
    connect(m_slider, &QSlider::valueChanged, this, &ctlImagePreview::zoomSliderMoved);
    connect(m_slider, &QSlider::sliderReleased, this, &ctlImagePreview::UpdateScrollBars);

    m_menu = createZoomMenu(this);
    // Only actions with valid data are zoom choices; each one passes its percent to zoomChosen.
    for (QAction* action : m_menu->findChildren<QAction*>()) {
        if (action->data().isValid())
            connect(action, &QAction::triggered, this, [this, action] { zoomChosen(action->data().toInt()); });
    }

    // Idle time draws the ring of tiles around the view (so scrolling finds them) and the smaller
    // renditions of the picture (so zooming out finds them), a few pieces at a time.
    m_idle = new QTimer(this);
    // A single-shot zero-interval timer fires when the event loop next runs timers. idleWork
    // restarts it while it has more to do, so idle work is done in small slices.
    m_idle->setSingleShot(true);
    m_idle->setInterval(0);
    connect(m_idle, &QTimer::timeout, this, &ctlImagePreview::idleWork);

    // Placeholder square surface before any picture or frame size exists. layoutParts below
    // recentres it once the frame gets its size.
    m_surface = centredSurface(QSize(kEmptySurfaceSide, kEmptySurfaceSide), QSize(0, 0));
    // Properties are initialised before the layout, because computePreviewLayout uses the border
    // width.
    InitProperties();
    layoutParts();
}

// Closing the box makes replies that arrive later go nowhere instead of reaching a destroyed
// control.
ctlImagePreview::~ctlImagePreview() {
    // Work under way goes nowhere; the worker keeps its own hold on the picture.
    m_replies->close();
}

// Built once. Each entry gives the name, default, getter and setter. Restoring BackColor uses
// restoreBackColor, which colours the frame only, while SetBackColor colours both.
const PropertyTable<ctlImagePreview>& ctlImagePreview::properties() {
    static const PropertyTable<ctlImagePreview> table =
        PropertyTable<ctlImagePreview>()
            .add<PicturePtr>("Picture", PicturePtr(), &ctlImagePreview::Picture, &ctlImagePreview::SetPicture)
            .add<int>("Zoom", 100, &ctlImagePreview::Zoom, &ctlImagePreview::SetZoom)
            .add<bool>("ShowZoomSlider", true, &ctlImagePreview::ShowZoomSlider, &ctlImagePreview::SetShowZoomSlider)
            .add<COLORREF>("BorderColor", colours::systemColour(colours::kWindowText), &ctlImagePreview::BorderColor,
                           &ctlImagePreview::SetBorderColor)
            .add<short>("BorderWidth", short{1}, &ctlImagePreview::BorderWidth, &ctlImagePreview::SetBorderWidth)
            // Restoring colours the frame only; writing at run time colours the control as well.
            .add<COLORREF>("BackColor", colours::systemColour(colours::kButtonFace), &ctlImagePreview::BackColor,
                           &ctlImagePreview::restoreBackColor);
    return table;
}

void ctlImagePreview::InitProperties() {
    properties().initialise(*this);
}

void ctlImagePreview::ReadProperties(const PropertyBag& bag) {
    properties().read(*this, bag);
}

void ctlImagePreview::WriteProperties(PropertyBag& bag) const {
    properties().write(*this, bag);
}

// Without a thumbnail, nothing stands in until the picture itself is drawn.
void ctlImagePreview::SetPicture(PicturePtr value) {
    showPicture(std::move(value), QImage());
}

// The renderer gets the new picture before zoomAndPlace, so the surface size and the tiles drawn
// there are for the new picture.
void ctlImagePreview::showPicture(PicturePtr value, QImage atHand) {
    m_picture = std::move(value);
    m_renderer.setPicture(m_picture, std::move(atHand));
    zoomAndPlace();
    m_frame->update();
    Q_EMIT PropertyChanged(QStringLiteral("Picture"));
}

int ctlImagePreview::Zoom() const {
    return m_slider->value();
}

// The blocker keeps zoomSliderMoved from running as well; zoomAndPlace then works the surface and
// bars out once. The value is clamped to the slider's range.
void ctlImagePreview::SetZoom(int value) {
    {
        const QSignalBlocker block(m_slider);
        m_slider->setValue(clampZoom(value));
    }
    zoomAndPlace();
    Q_EMIT PropertyChanged(QStringLiteral("Zoom"));
}

void ctlImagePreview::SetShowZoomSlider(bool value) {
    m_showZoomSlider = value;
    m_slider->setVisible(value);
    Q_EMIT PropertyChanged(QStringLiteral("ShowZoomSlider"));
}

// update() repaints the control, whose paintEvent draws the border.
void ctlImagePreview::SetBorderColor(COLORREF value) {
    m_borderColor = value;
    update();
    Q_EMIT PropertyChanged(QStringLiteral("BorderColor"));
}

void ctlImagePreview::SetBorderWidth(short value) {
    m_borderWidth = value;
    update();
    Q_EMIT PropertyChanged(QStringLiteral("BorderWidth"));
}

// Sets both the frame colour and the control's own fill colour, and repaints both widgets.
void ctlImagePreview::SetBackColor(COLORREF value) {
    m_frameBackColor = value;
    m_ownBackColor = value;
    update();
    m_frame->update();
    Q_EMIT PropertyChanged(QStringLiteral("BackColor"));
}

// Restored values colour only the frame; the control keeps its own fill colour.
void ctlImagePreview::restoreBackColor(COLORREF value) {
    m_frameBackColor = value;
    m_frame->update();
}

QSize ctlImagePreview::frameSize() const {
    return m_layout.frame.size();
}

QWidget* ctlImagePreview::frameWidget() const {
    return m_frame;
}

// The zoomed size comes from the picture's himetric size and the slider's zoom, centred in the
// frame. With no picture the surface is left as it is.
void ctlImagePreview::ApplyZoom() {
    if (!m_picture)
        return;
    const QSize size = zoomedSize(m_picture->widthHimetric(), m_picture->heightHimetric(), Zoom());
    setSurface(centredSurface(size, frameSize()));
}

// Bar states come from surface size against frame size. A shown message disables both bars. The
// widgets are synced before placing, so the surface goes where the widgets say.
void ctlImagePreview::UpdateScrollBars() {
    const QSize frame = frameSize();
    m_vertical = scrollBarFor(m_surface.height, frame.height());
    m_horizontal = scrollBarFor(m_surface.width, frame.width());
    if (!frameMessage().isEmpty())
        m_vertical.enabled = m_horizontal.enabled = false;
    syncBarWidgets();
    placeSurfaceFromBars();
}

// Returns early when there is no message or both bars are already off. Otherwise it also ends any
// pan, since a disabled view must not keep scrolling.
void ctlImagePreview::disableBarsForMessage() {
    if (frameMessage().isEmpty() || (!m_vertical.enabled && !m_horizontal.enabled))
        return;
    m_vertical.enabled = m_horizontal.enabled = false;
    m_panning = false;
    syncBarWidgets();
}

void ctlImagePreview::setNotice(const QString& text) {
    m_notice = text;
    UpdateScrollBars();
    m_frame->update();
}

// A renderer error outranks the notice and is shown with a fixed first line.
QString ctlImagePreview::frameMessage() const {
    if (!m_renderer.errorText().isEmpty())
        return QStringLiteral("This picture can no longer be shown.\n") + m_renderer.errorText();
    return m_notice;
}

// m_updatingBars stays true for the whole sync so the valueChanged handlers ignore the values set
// here.
void ctlImagePreview::syncBarWidgets() {
    m_updatingBars = true;
    const auto sync = [](QScrollBar* bar, const ScrollBarState& state) {
        // The widget cannot hold a negative maximum over a minimum of 0: a disabled bar shows 0..0.
        if (state.enabled) {
            bar->setRange(0, state.maximum);
            bar->setValue(state.value);
        } else {
            bar->setRange(0, 0);
        }
        bar->setEnabled(state.enabled);
    };
    sync(m_vbar, m_vertical);
    sync(m_hbar, m_horizontal);
    m_updatingBars = false;
    // The open hand only shows when at least one bar can scroll, because panning needs an enabled
    // bar.
    m_frame->setCursor(m_vertical.enabled || m_horizontal.enabled ? Qt::OpenHandCursor : Qt::ArrowCursor);
}

// Bar values become a negative offset. For example, a horizontal value of 120 puts the surface's
// left edge 120 pixels left of the frame.
void ctlImagePreview::placeSurfaceFromBars() {
    Surface s = m_surface;
    s.left = -static_cast<double>(m_horizontal.value);
    s.top = -static_cast<double>(m_vertical.value);
    setSurface(s);
}

// Both values are clamped to their bar's range before syncing, so a pan or key press past an end
// stops at the end.
void ctlImagePreview::scrollTo(int horizontalValue, int verticalValue) {
    m_horizontal.value = clampScrollValue(m_horizontal, horizontalValue);
    m_vertical.value = clampScrollValue(m_vertical, verticalValue);
    syncBarWidgets();
    placeSurfaceFromBars();
}

void ctlImagePreview::setSurface(const Surface& surface) {
    m_surface = surface;
    refreshSurface();
}

// The renderer drops its kept tiles when size or ratio change. Drawing happens only when the frame
// is visible and not held by zoomAndPlace; idle work and background work start only then.
void ctlImagePreview::refreshSurface() {
    const double dpr = m_frame->devicePixelRatioF();
    m_renderer.setSurface(QSize(m_surface.width, m_surface.height), dpr);
    // Only a frame on screen draws; showing it draws what it then shows.
    if (m_frame->isVisible() && !m_holdDrawing) {
        // A picture whose file has gone is found out only here, when it is first drawn.
        if (!m_renderer.prepare(visibleSurfacePart(m_surface, frameSize(), dpr)))
            disableBarsForMessage();
        m_idle->start();
        startBackgroundWork();
    }
    m_frame->update();
}

// Only one piece of work runs at a time. takeWork gives the latest wanted piece. The task keeps
// the reply box alive through its own shared pointer and turns an AppError into error text for the
// reply.
void ctlImagePreview::startBackgroundWork() {
    if (m_working)
        return; // the next piece is taken when this one is back: what the view wanted meanwhile
    std::optional<PreviewRenderer::Work> work = m_renderer.takeWork();
    if (!work)
        return;
    m_working = true;
    background::pool()->start([box = m_replies, work = std::move(*work)] {
        QImage result;
        QString error;
        try {
            result = PreviewRenderer::perform(work);
        } catch (const AppError& e) {
            error = e.description();
        }
        box->post([work, result = std::move(result), error](ctlImagePreview& preview) mutable {
            preview.backgroundWorkDone(work, std::move(result), error);
        });
    });
}

// m_working is cleared first so that refreshSurface or startBackgroundWork can hand out the next
// piece. When the result changed nothing visible, only the next piece is started.
void ctlImagePreview::backgroundWorkDone(const PreviewRenderer::Work& work, QImage result, const QString& error) {
    m_working = false;
    if (m_renderer.workDone(work, std::move(result), error))
        refreshSurface(); // draws from what came, and hands out the next piece
    else
        startBackgroundWork();
}

// No picture or an error means nothing more will come, so the view counts as final. Otherwise it
// must wait for no work and have tiles covering the whole visible part.
bool ctlImagePreview::showsPictureSharp() const {
    if (!m_picture || !m_renderer.errorText().isEmpty())
        return true;
    const QRect visible = visibleSurfacePart(m_surface, frameSize(), m_frame->devicePixelRatioF());
    return !m_renderer.isWaiting() && m_renderer.covers(visible);
}

// Each tick draws at most four ring tiles. Smaller renditions are built only once the ring is
// complete or the slider is held. The timer is restarted while either still has work.
void ctlImagePreview::idleWork() {
    if (!m_frame->isVisible() || !m_renderer.errorText().isEmpty())
        return;
    // While the thumb is dragged every value is passing: smaller renditions help, a ring does not.
    bool more = false;
    if (!m_slider->isSliderDown()) {
        const QRect visible = visibleSurfacePart(m_surface, frameSize(), m_frame->devicePixelRatioF());
        more = m_renderer.prefetch(PreviewRenderer::ringAround(visible), 4);
    }
    if (!more)
        more = m_renderer.prepareSmallerRendition();
    if (more)
        m_idle->start();
}

// A drag only resizes the surface at its centred place. A keyboard or click change also works out
// the bars and scrolls, through zoomAndPlace.
void ctlImagePreview::zoomSliderMoved(int) {
    if (m_slider->isSliderDown())
        ApplyZoom();
    else
        zoomAndPlace();
}

// m_holdDrawing suppresses drawing inside ApplyZoom and returns to its old value at the end of the
// block. UpdateScrollBars then draws once at the final place.
void ctlImagePreview::zoomAndPlace() {
    {
        // Drawn once, where the bars then put the surface, not first at its centred place as well.
        const QScopedValueRollback<bool> hold(m_holdDrawing, true);
        ApplyZoom();
    }
    UpdateScrollBars();
}

// Like SetZoom, but the menu's values are not clamped and no PropertyChanged is emitted.
void ctlImagePreview::zoomChosen(int zoom) {
    {
        const QSignalBlocker block(m_slider);
        m_slider->setValue(zoom);
    }
    zoomAndPlace();
}

// At a zoom limit steppedZoom returns the same zoom and nothing happens. The slider moves even
// without a picture, but only a picture gets a new surface.
void ctlImagePreview::zoomAbout(int steps, QPointF anchor) {
    const int zoom = steppedZoom(Zoom(), steps);
    if (zoom == Zoom())
        return;
    const Surface before = m_surface;
    {
        const QSignalBlocker block(m_slider);
        m_slider->setValue(zoom);
    }
    if (!m_picture)
        return;
    // The surface and bar states are set directly rather than through setSurface, so nothing is
    // drawn at the centred place. scrollTo draws once where the anchor point stays under the
    // pointer.
    const QSize size = zoomedSize(m_picture->widthHimetric(), m_picture->heightHimetric(), zoom);
    const Surface centred = centredSurface(size, frameSize());
    // Work the bars out for the new size, then scroll so the anchored point stays put; only the
    // final place is drawn.
    m_surface = centred;
    m_vertical = scrollBarFor(centred.height, frameSize().height());
    m_horizontal = scrollBarFor(centred.width, frameSize().width());
    const QPoint values = scrollValuesKeepingAnchor(before, centred, anchor);
    scrollTo(values.x(), values.y());
}

// The previous layout is passed in. frameResized runs only when the frame's size changed, so a
// move alone does not recentre the surface.
void ctlImagePreview::layoutParts() {
    const QSize oldFrame = m_layout.frame.size();
    m_layout = computePreviewLayout(size(), m_borderWidth, m_layout);
    m_frame->setGeometry(m_layout.frame);
    m_vbar->setGeometry(m_layout.verticalBar);
    m_hbar->setGeometry(m_layout.horizontalBar);
    m_slider->setGeometry(m_layout.slider);
    if (m_layout.frame.size() != oldFrame)
        frameResized();
}

// Keeps the surface's size and recentres it in the new frame, then works out bars and scroll place
// again.
void ctlImagePreview::frameResized() {
    m_surface = centredSurface(QSize(m_surface.width, m_surface.height), frameSize());
    UpdateScrollBars();
}

void ctlImagePreview::resizeEvent(QResizeEvent*) {
    layoutParts();
}

// refreshSurface does not draw while the frame is hidden, so the first draw happens here.
void ctlImagePreview::showEvent(QShowEvent*) {
    m_slider->setVisible(m_showZoomSlider);
    // Drawing waits for the frame to be on screen; it is now.
    refreshSurface();
}

void ctlImagePreview::changeEvent(QEvent* event) {
    if (event->type() == QEvent::PaletteChange) {
        update();
        m_frame->update();
    }
    QWidget::changeEvent(event);
}

// A negative border width counts as 0. The border is four strips, each at most as thick as the
// rect. For example, a 100 x 50 border with b = 3 gets a top strip of rows 0..2 and a bottom strip
// starting at r.bottom() - 2.
void ctlImagePreview::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), colours::toQColor(m_ownBackColor, palette()));
    const int b = std::max<int>(0, m_borderWidth);
    if (b > 0 && !m_layout.border.isEmpty()) {
        const QColor colour = colours::toQColor(m_borderColor, palette());
        const QRect r = m_layout.border;
        painter.fillRect(QRect(r.left(), r.top(), r.width(), std::min(b, r.height())), colour);
        painter.fillRect(QRect(r.left(), r.bottom() - b + 1, r.width(), std::min(b, r.height())), colour);
        painter.fillRect(QRect(r.left(), r.top(), std::min(b, r.width()), r.height()), colour);
        painter.fillRect(QRect(r.right() - b + 1, r.top(), std::min(b, r.width()), r.height()), colour);
    }
}

void ctlImagePreview::paintFrame(QPainter& painter, const QRect& exposed) {
    const QColor back = colours::toQColor(m_frameBackColor, palette());
    painter.fillRect(exposed, back);
    const double dpr = m_frame->devicePixelRatioF();
    if (dpr != m_renderer.devicePixelRatio())
        refreshSurface(); // the window moved to a screen of another density: tiles for that one
    // The origin is in device pixels. surfaceRect divides it back by the ratio, giving the surface
    // in the frame's logical coordinates.
    const QPoint origin = surfaceDeviceOrigin(m_surface, dpr);
    const QRectF surfaceRect(origin.x() / dpr, origin.y() / dpr, m_surface.width, m_surface.height);

    if (const QString message = frameMessage(); !message.isEmpty()) {
        painter.setPen(colours::toQColor(colours::systemColour(colours::kWindowText), palette()));
        const QRect box = m_frame->rect().adjusted(8, 8, -8, -8);
        painter.drawText(box, Qt::AlignCenter | Qt::TextWordWrap, message);
        return;
    }
    if (!m_renderer.hasPicture()) {
        // With no picture, the surface is shown as a white rectangle.
        painter.fillRect(surfaceRect, Qt::white);
        return;
    }
    const QRect visible = visibleSurfacePart(m_surface, frameSize(), dpr);
    if (visible.isEmpty())
        return;
    // White under the visible part, so transparent parts of the picture and tiles not yet drawn
    // show white.
    painter.fillRect(QRectF(origin.x() / dpr + visible.x() / dpr, origin.y() / dpr + visible.y() / dpr,
                            visible.width() / dpr, visible.height() / dpr),
                     Qt::white);
    // Until the picture itself is drawn there, what is at hand stands in for it, scaled.
    if (!m_renderer.covers(visible))
        m_renderer.paintAtHand(painter, surfaceRect);
    for (const PreviewRenderer::Tile* tile : m_renderer.tilesIn(visible)) {
        // Setting the ratio on a local copy leaves the kept tile's own ratio unchanged. It makes
        // drawImage map the tile's device pixels one to one at the logical position computed
        // below.
        QImage image = tile->image;
        image.setDevicePixelRatio(dpr);
        painter.drawImage(QPointF((origin.x() + tile->origin.x()) / dpr, (origin.y() + tile->origin.y()) / dpr), image);
    }
}

// Focus comes here on any press. A left press starts a pan only when a bar is enabled, remembering
// the start point and bar values.
void ctlImagePreview::frameMousePressed(QMouseEvent* event) {
    setFocus(Qt::MouseFocusReason);
    if (event->button() == Qt::LeftButton && (m_vertical.enabled || m_horizontal.enabled)) {
        m_panning = true;
        m_panStart = event->position().toPoint();
        m_panStartValues = QPoint(m_horizontal.value, m_vertical.value);
        m_frame->setCursor(Qt::ClosedHandCursor);
    }
}

// The drag offset is taken from the start, not the last move. For example, start values (100, 50)
// dragged 30 pixels right give a horizontal value of 70.
void ctlImagePreview::frameMouseMoved(QMouseEvent* event) {
    if (!m_panning)
        return;
    const QPoint delta = event->position().toPoint() - m_panStart;
    scrollTo(m_panStartValues.x() - delta.x(), m_panStartValues.y() - delta.y());
}

// Remembers whether this was a right release. The menu opens only for a right release inside the
// frame.
void ctlImagePreview::frameMouseReleased(QMouseEvent* event) {
    if (m_panning && event->button() == Qt::LeftButton) {
        m_panning = false;
        m_frame->setCursor(m_vertical.enabled || m_horizontal.enabled ? Qt::OpenHandCursor : Qt::ArrowCursor);
    }
    m_rightButton = event->button() == Qt::RightButton;
    // A click is a release over the frame that was pressed; only the right button opens the menu.
    if (m_rightButton && m_frame->rect().contains(event->position().toPoint()))
        m_menu->popup(event->globalPosition().toPoint());
}

// With Ctrl, every 120 angle units is one zoom step. Smaller deltas, as from touchpads, give 0
// steps and no zoom, though the event is still taken.
void ctlImagePreview::frameWheel(QWheelEvent* event) {
    const QPoint angle = event->angleDelta();
    if (event->modifiers() & Qt::ControlModifier) {
        const int notches = angle.y() / 120;
        if (notches != 0)
            zoomAbout(notches, event->position());
        event->accept();
        return;
    }
    // For example, with 3 wheel lines a notch moves 3 * 20 = 60 pixels, and an angle of 120 gives
    // dy = 60, scrolling up 60. With Shift the vertical wheel scrolls sideways instead.
    const int lines = QApplication::wheelScrollLines();
    const int pixelsPerNotch = std::max(1, lines) * kKeyScrollStep;
    int dx = angle.x() * pixelsPerNotch / 120;
    int dy = angle.y() * pixelsPerNotch / 120;
    if (event->modifiers() & Qt::ShiftModifier) {
        dx = dy != 0 ? dy : dx;
        dy = 0;
    }
    scrollTo(m_horizontal.value - dx, m_vertical.value - dy);
    event->accept();
}

// Plus and Equal both zoom in, so the unshifted key works. 0 shows actual size. Page keys scroll
// by the frame height, at least 1. Menu and Shift+F10 open the menu at the centre. Other keys go
// to QWidget.
void ctlImagePreview::keyPressEvent(QKeyEvent* event) {
    const QPointF centre(frameSize().width() / 2.0, frameSize().height() / 2.0);
    switch (event->key()) {
    case Qt::Key_Plus:
    case Qt::Key_Equal:
        zoomAbout(1, centre);
        return;
    case Qt::Key_Minus:
        zoomAbout(-1, centre);
        return;
    case Qt::Key_0:
        SetZoom(100);
        return;
    case Qt::Key_Left:
        scrollTo(m_horizontal.value - kKeyScrollStep, m_vertical.value);
        return;
    case Qt::Key_Right:
        scrollTo(m_horizontal.value + kKeyScrollStep, m_vertical.value);
        return;
    case Qt::Key_Up:
        scrollTo(m_horizontal.value, m_vertical.value - kKeyScrollStep);
        return;
    case Qt::Key_Down:
        scrollTo(m_horizontal.value, m_vertical.value + kKeyScrollStep);
        return;
    case Qt::Key_PageUp:
        scrollTo(m_horizontal.value, m_vertical.value - std::max(1, frameSize().height()));
        return;
    case Qt::Key_PageDown:
        scrollTo(m_horizontal.value, m_vertical.value + std::max(1, frameSize().height()));
        return;
    case Qt::Key_Menu:
        m_menu->popup(m_frame->mapToGlobal(centre.toPoint()));
        return;
    default:
        break;
    }
    if (event->key() == Qt::Key_F10 && (event->modifiers() & Qt::ShiftModifier)) {
        m_menu->popup(m_frame->mapToGlobal(centre.toPoint()));
        return;
    }
    QWidget::keyPressEvent(event);
}
