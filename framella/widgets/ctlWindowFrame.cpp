// SPDX-License-Identifier: GPL-2.0-or-later
#include "framella/widgets/ctlWindowFrame.h"

#include "common/PropertyTable.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QApplication>
#include <QEvent>
#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>
#include <QShortcut>
#include <QStyle>
#include <QSystemTrayIcon>
#include <QWindow>

#include <cmath>

namespace {

// The frame's own colours: a light bar that carries the caption colour well, and borders one
// shade deeper so the window stands out from what lies behind it.
const QColor kBarTop(0xFF, 0xFF, 0xFF);
// Bottom end of the bar's vertical gradient in paintEvent; kBarTop is the top end.
const QColor kBarBottom(0xCC, 0xD2, 0xF2);
// Used for the bar's last row, the one-pixel caps at the bar's ends, and each box's outline unless
// the close box is hot.
const QColor kBarLine(0x7C, 0x84, 0xC8);
// The only fill of each FrameBorder strip.
const QColor kBorder(0x8E, 0x96, 0xD4);
const QColor kBoxFace(0xF6, 0xF7, 0xFD);
const QColor kBoxHover(0xFF, 0xFF, 0xFF);
// Face of a pressed minimise or maximise box; a pressed close box uses kCloseHover darkened
// instead.
const QColor kBoxPressed(0xB8, 0xC0, 0xEA);
// Close box face on hover; darkened by 115 when pressed and by 130 for its outline while hot.
const QColor kCloseHover(0xD9, 0x3A, 0x3A);

// Default of the persisted "captionfont" property, applied through the property table by
// InitProperties.
const FontValue kDefaultCaptionFont{QStringLiteral("Trebuchet MS"), 9, true, true};
// Default of the persisted "captioncolor" property.
constexpr COLORREF kDefaultCaptionColor = 0x00800000;

/// Announces the bar as the window's title bar, named by the window's caption.
class TitleBarAccessible final : public QAccessibleWidget {
public:
    // The TitleBar role tells assistive technology what the bar is; all texts except the name come
    // from the base class.
    explicit TitleBarAccessible(QWidget* widget) : QAccessibleWidget(widget, QAccessible::TitleBar) {}
    QString text(QAccessible::Text t) const override {
        // The name follows the window title through caption(), so it is empty when the frame has
        // no window.
        if (t == QAccessible::Name)
            return static_cast<const ctlWindowFrame*>(widget())->caption();
        return QAccessibleWidget::text(t);
    }
};

// Qt asks each installed factory with the object's class name as key; returning nullptr for every
// other key leaves those objects to the other factories.
QAccessibleInterface* titleBarFactory(const QString& key, QObject* object) {
    if (key == QLatin1String("ctlWindowFrame") && object && object->isWidgetType())
        return new TitleBarAccessible(static_cast<QWidget*>(object));
    return nullptr;
}

void installAccessibility() {
    // A function-local static is initialised only once, so however many frames are built, the
    // factory is registered a single time.
    static const bool installed = [] {
        QAccessible::installFactory(&titleBarFactory);
        return true;
    }();
    (void)installed;
}

// Serves as both the accessible name and the tooltip; `restore` only changes the Maximize box's
// text.
QString boxName(frame::BoxKind kind, bool restore) {
    switch (kind) {
    case frame::BoxKind::Close:
        return QStringLiteral("Close");
    case frame::BoxKind::Maximize:
        return restore ? QStringLiteral("Restore") : QStringLiteral("Maximize");
    case frame::BoxKind::Minimize:
        return QStringLiteral("Minimize");
    }
    // Reached only for a value outside the three enumerators, giving an empty name.
    return {};
}

// Rounds to the nearest device pixel but never below one, so thin lines never vanish: 1.5 at ratio
// 1 gives 2, 1 at ratio 0.5 gives 1.
int devicePixels(double logical, qreal dpr) {
    return std::max(1, static_cast<int>(std::lround(logical * dpr)));
}

// An outline of `t` device pixels inside `r`.
void outline(QPainter& p, const QRect& r, int t, const QColor& colour) {
    p.fillRect(QRect(r.left(), r.top(), r.width(), t), colour);
    // QRect::bottom() is top + height − 1, so bottom − t + 1 starts the strip exactly t rows
    // before the end; the right strip works the same way. The corners are painted twice.
    p.fillRect(QRect(r.left(), r.bottom() - t + 1, r.width(), t), colour);
    p.fillRect(QRect(r.left(), r.top(), t, r.height()), colour);
    p.fillRect(QRect(r.right() - t + 1, r.top(), t, r.height()), colour);
}

} // namespace

namespace frame {

FrameBox::FrameBox(BoxKind kind, QWidget* parent) : QAbstractButton(parent), m_kind(kind) {
    // The boxes never take keyboard focus, by click or by Tab, so the window's own focus stays
    // where it was.
    setFocusPolicy(Qt::NoFocus);
    setAccessibleName(boxName(kind, false));
    setToolTip(boxName(kind, false));
}

// Called from the frame's event filter on each window state change.
void FrameBox::setRestoreLook(bool restore) {
    m_restore = restore;
    setAccessibleName(boxName(m_kind, restore));
    setToolTip(boxName(m_kind, restore));
    update();
}

void FrameBox::enterEvent(QEnterEvent* event) {
    m_hover = true;
    update();
    QAbstractButton::enterEvent(event);
}

void FrameBox::leaveEvent(QEvent* event) {
    m_hover = false;
    update();
    QAbstractButton::leaveEvent(event);
}

// Depends only on its arguments, so it can be drawn without a widget; a zero or negative size
// gives a null image.
QImage renderFrameBox(BoxKind kind, const BoxLook& look, QSize logical, qreal dpr) {
    // Negative sides count as zero; an 18×18 box at ratio 1.5 becomes 27×27 device pixels.
    const QSize device(static_cast<int>(std::lround(std::max(0, logical.width()) * dpr)),
                       static_cast<int>(std::lround(std::max(0, logical.height()) * dpr)));
    if (device.isEmpty())
        return {};
    QImage image(device, QImage::Format_ARGB32_Premultiplied);
    QPainter p(&image);
    const QRect all(QPoint(0, 0), device);
    const bool closeHot = kind == BoxKind::Close && look.enabled && (look.hover || look.down);
    QColor face = kBoxFace;
    // The order sets precedence: disabled beats pressed, pressed beats hover, and close hover
    // takes kCloseHover over kBoxHover.
    if (!look.enabled)
        face = kBoxFace;
    else if (look.down)
        face = kind == BoxKind::Close ? kCloseHover.darker(115) : kBoxPressed;
    else if (closeHot)
        face = kCloseHover;
    else if (look.hover)
        face = kBoxHover;
    p.fillRect(all, face);
    const int line = devicePixels(1, dpr);
    outline(p, all, line, closeHot ? kCloseHover.darker(130) : kBarLine);

    // A disabled box always draws its glyph in the pale colour, hot or not.
    QColor glyph = closeHot ? QColor(Qt::white) : QColor(0x20, 0x28, 0x60);
    if (!look.enabled)
        glyph = QColor(0xA0, 0xA4, 0xC0);
    // 1.5 logical pixels: 2 device pixels at ratio 1, 3 at ratio 2.
    const int stroke = devicePixels(1.5, dpr);
    // The glyph square is half the smaller side. Its size is nudged so the width margin is even
    // and the glyph sits exactly centred: 27 wide, lround(13.5) = 14 leaves 13, so g becomes 15
    // and x0 is 6. Only the width's parity is checked.
    int g = static_cast<int>(std::lround(std::min(logical.width(), logical.height()) * dpr * 0.5));
    if ((device.width() - g) % 2)
        ++g;
    const int x0 = (device.width() - g) / 2;
    const int y0 = (device.height() - g) / 2;
    // Outline thickness of the maximise glyphs: stroke 2 or 3 gives 2, stroke 1 gives 1.
    const int t = std::max(1, stroke / 2 + 1);
    switch (kind) {
    case BoxKind::Close:
        // A staircase of whole pixels rather than a smoothed line: sharp at every scale.
        for (int i = 0; i + stroke <= g; ++i) {
            // Two stroke-sized squares step one pixel diagonally, one from the top left and one
            // from the top right. The loop stops before a square would leave the glyph: g 15 with
            // stroke 3 gives 13 steps.
            p.fillRect(QRect(x0 + i, y0 + i, stroke, stroke), glyph);
            p.fillRect(QRect(x0 + g - stroke - i, y0 + i, stroke, stroke), glyph);
        }
        break;
    case BoxKind::Minimize:
        // A bar two strokes thick along the bottom edge of the glyph square.
        p.fillRect(QRect(x0, y0 + g - 2 * stroke, g, 2 * stroke), glyph);
        break;
    case BoxKind::Maximize:
        if (look.restore) {
            // Two squares three quarters the glyph's size (g 15 gives 11). The front one is filled
            // with the face first, so the back square's outline is hidden where they overlap.
            const int s = g * 3 / 4;
            const QRect back(x0 + g - s, y0, s, s);
            const QRect front(x0, y0 + g - s, s, s);
            outline(p, back, t, glyph);
            // The thick top edge, 2t rows, marks each square as a window.
            p.fillRect(QRect(back.left(), back.top(), back.width(), 2 * t), glyph);
            p.fillRect(front, face);
            outline(p, front, t, glyph);
            p.fillRect(QRect(front.left(), front.top(), front.width(), 2 * t), glyph);
        } else {
            const QRect r(x0, y0, g, g);
            outline(p, r, t, glyph);
            p.fillRect(QRect(r.left(), r.top(), r.width(), 2 * t), glyph);
        }
        break;
    }
    // The painter is ended before the image's ratio is set and the image is returned, so no
    // painting is still active on it.
    p.end();
    // With the ratio set, drawImage treats the image as its logical size, so it fills the box
    // exactly.
    image.setDevicePixelRatio(dpr);
    return image;
}

void FrameBox::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    // The ratio of what is painted on (a 2x screen's backing store, a grab at 2x), not of the widget.
    const qreal dpr = painter.device()->devicePixelRatioF();
    // Rendered anew on every paint from the current hover, pressed, enabled and restore states;
    // nothing is cached.
    const QImage image = renderFrameBox(m_kind, BoxLook{m_hover, isDown(), isEnabled(), m_restore}, size(), dpr);
    if (!image.isNull())
        painter.drawImage(QPoint(0, 0), image);
}

FrameBorder::FrameBorder(QWidget* window) : QWidget(window) {
    // The borders only paint; mouse events pass through them to whatever lies beneath.
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void FrameBorder::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), kBorder);
}

} // namespace frame

using frame::BoxKind;
using frame::FrameBox;

const PropertyTable<ctlWindowFrame>& ctlWindowFrame::properties() {
    using T = ctlWindowFrame;
    // Built once on first use. Each entry gives the stored name, default, getter and setter used
    // by InitProperties, ReadProperties and WriteProperties.
    static const PropertyTable<T> table =
        PropertyTable<T>()
            .add<int>("picturerightwidth", 0, &T::PictureRightWidth, &T::SetPictureRightWidth)
            .add<int>("formborderleftwidth", 4, &T::FormBorderLeftWidth, &T::SetFormBorderLeftWidth)
            .add<int>("formborderbottomheight", 4, &T::FormBorderBottomHeight, &T::SetFormBorderBottomHeight)
            .add<int>("formborderrightwidth", 4, &T::FormBorderRightWidth, &T::SetFormBorderRightWidth)
            .add<bool>("allowmaximize", true, &T::AllowMaximize, &T::SetAllowMaximize)
            .add<bool>("allowminimize", true, &T::AllowMinimize, &T::SetAllowMinimize)
            .add<FontValue>("captionfont", kDefaultCaptionFont, &T::CaptionFont, &T::SetCaptionFont)
            .add<COLORREF>("captioncolor", kDefaultCaptionColor, &T::CaptionColor, &T::SetCaptionColor)
            .add<bool>("allowshrink", false, &T::AllowShrink, &T::SetAllowShrink)
            .add<bool>("minimizetotray", false, &T::MinimizeToTray, &T::SetMinimizeToTray)
            .add<QString>("traytip", QString(), &T::TrayTip, &T::SetTrayTip);
    return table;
}

// The frame is a child of the window it decorates; with no window it still lays out its boxes but
// has no borders, shortcuts or filter.
ctlWindowFrame::ctlWindowFrame(QWidget* window) : QWidget(window), m_window(window) {
    installAccessibility();
    setObjectName(QStringLiteral("wfm"));
    // Children of the bar, so relayout places them in bar coordinates.
    m_close = new FrameBox(BoxKind::Close, this);
    m_maximize = new FrameBox(BoxKind::Maximize, this);
    m_minimize = new FrameBox(BoxKind::Minimize, this);
    // Closing goes through QWidget::close, so the window's own close handling still runs and may
    // refuse.
    connect(m_close, &FrameBox::clicked, this, [this] {
        if (m_window)
            m_window->close();
    });
    // Both targets check the allow flags again, so a hidden box's signal can change nothing.
    connect(m_maximize, &FrameBox::clicked, this, &ctlWindowFrame::toggleMaximized);
    connect(m_minimize, &FrameBox::clicked, this, &ctlWindowFrame::minimize);
    if (m_window) {
        // Removes the system's title bar and borders; the frame draws its own.
        m_window->setWindowFlag(Qt::FramelessWindowHint, true);
        // Children of the window, not of the bar, because they run down the window's sides and
        // bottom.
        m_left = new frame::FrameBorder(m_window);
        m_right = new frame::FrameBorder(m_window);
        m_bottom = new frame::FrameBorder(m_window);
        // Frameless windows get no close key from every window manager; the frame brings its own.
        auto* closeKey = new QShortcut(QKeySequence(Qt::ALT | Qt::Key_F4), m_window);
        // Fires wherever the focus is inside this window.
        closeKey->setContext(Qt::WindowShortcut);
        connect(closeKey, &QShortcut::activated, this, [this] {
            if (m_window)
                m_window->close();
        });
        // Lets the frame follow the window's resizes, shows, title changes and state changes.
        m_window->installEventFilter(this);
    }
    // Defaults are applied before the first layout, so it uses the default border widths and box
    // choices.
    InitProperties();
    relayout();
}

ctlWindowFrame::~ctlWindowFrame() {
    if (m_window)
        m_window->removeEventFilter(this);
    // The tray icon was made without a parent, so it is deleted here; deleting null is harmless.
    delete m_tray;
}

void ctlWindowFrame::InitProperties() {
    properties().initialise(*this);
}

void ctlWindowFrame::ReadProperties(const PropertyBag& bag) {
    properties().read(*this, bag);
}

void ctlWindowFrame::WriteProperties(PropertyBag& bag) const {
    properties().write(*this, bag);
}

void ctlWindowFrame::SetPictureRightWidth(int value) {
    // Each setter stores, re-lays out and emits its table name, so the host can save it.
    m_pictureRightWidth = value;
    relayout();
    Q_EMIT PropertyChanged(QStringLiteral("picturerightwidth"));
}

void ctlWindowFrame::SetFormBorderLeftWidth(int value) {
    m_borderLeft = value;
    relayout();
    Q_EMIT PropertyChanged(QStringLiteral("formborderleftwidth"));
}

void ctlWindowFrame::SetFormBorderRightWidth(int value) {
    m_borderRight = value;
    relayout();
    Q_EMIT PropertyChanged(QStringLiteral("formborderrightwidth"));
}

void ctlWindowFrame::SetFormBorderBottomHeight(int value) {
    m_borderBottom = value;
    relayout();
    Q_EMIT PropertyChanged(QStringLiteral("formborderbottomheight"));
}

void ctlWindowFrame::SetAllowMaximize(bool value) {
    m_allowMaximize = value;
    relayout();
    Q_EMIT PropertyChanged(QStringLiteral("allowmaximize"));
}

void ctlWindowFrame::SetAllowMinimize(bool value) {
    m_allowMinimize = value;
    relayout();
    Q_EMIT PropertyChanged(QStringLiteral("allowminimize"));
}

void ctlWindowFrame::SetCaptionFont(const FontValue& value) {
    // Font and colour change only what is painted, so a repaint is enough.
    m_captionFont = value;
    update();
    Q_EMIT PropertyChanged(QStringLiteral("captionfont"));
}

void ctlWindowFrame::SetCaptionColor(COLORREF value) {
    m_captionColor = value;
    update();
    Q_EMIT PropertyChanged(QStringLiteral("captioncolor"));
}

void ctlWindowFrame::SetAllowShrink(bool value) {
    m_allowShrink = value;
    // Unrolls first; the unroll branch of toggleRolledUp ignores m_allowShrink, so it still works
    // with the flag now cleared.
    if (!value && m_rolledUp)
        toggleRolledUp();
    Q_EMIT PropertyChanged(QStringLiteral("allowshrink"));
}

void ctlWindowFrame::SetMinimizeToTray(bool value) {
    m_minimizeToTray = value;
    // Read only by minimize, so it takes effect from the next minimise.
    Q_EMIT PropertyChanged(QStringLiteral("minimizetotray"));
}

void ctlWindowFrame::SetTrayTip(const QString& value) {
    m_trayTip = value;
    if (m_tray)
        m_tray->setToolTip(value);
    Q_EMIT PropertyChanged(QStringLiteral("traytip"));
}

void ctlWindowFrame::setCancelAction(std::function<void()> action) {
    m_cancel = std::move(action);
    // Drops any earlier shortcut first, so this frame never holds two Escape shortcuts, which Qt
    // would treat as ambiguous; an empty action or no window leaves none.
    delete m_escape;
    m_escape = nullptr;
    if (!m_cancel || !m_window)
        return;
    m_escape = new QShortcut(QKeySequence(Qt::Key_Escape), m_window);
    m_escape->setContext(Qt::WindowShortcut);
    connect(m_escape, &QShortcut::activated, this, [this] {
        if (m_cancel)
            m_cancel();
    });
}

QString ctlWindowFrame::caption() const {
    return m_window ? m_window->windowTitle() : QString();
}

FrameBox* ctlWindowFrame::box(BoxKind kind) const {
    switch (kind) {
    case BoxKind::Close:
        return m_close;
    case BoxKind::Maximize:
        return m_maximize;
    case BoxKind::Minimize:
        return m_minimize;
    }
    return nullptr;
}

void ctlWindowFrame::relayout() {
    frame::WindowFrameInputs in;
    // Without a window the frame lays itself out within its own size.
    in.window = m_window ? m_window->size() : size();
    in.barHeight = m_barHeight;
    in.borderLeft = m_borderLeft;
    in.borderRight = m_borderRight;
    in.borderBottom = m_borderBottom;
    in.pictureRightWidth = m_pictureRightWidth;
    in.maximizeBox = m_allowMaximize;
    in.minimizeBox = m_allowMinimize;
    // computeWindowFrameLayout turns the inputs into rectangles; paintEvent also reads
    // m_places.caption.
    m_places = frame::computeWindowFrameLayout(in);
    if (m_window) {
        // The bar's rectangle is in window coordinates, since the frame is the window's child.
        setGeometry(m_places.bar);
        m_left->setGeometry(m_places.leftBorder);
        m_right->setGeometry(m_places.rightBorder);
        m_bottom->setGeometry(m_places.bottomBorder);
        // The borders and the bar lie over whatever the window placed along its edges.
        for (QWidget* w : {static_cast<QWidget*>(m_left), static_cast<QWidget*>(m_right),
                           static_cast<QWidget*>(m_bottom), static_cast<QWidget*>(this)})
            w->raise();
    }
    m_close->setGeometry(m_places.closeBox);
    m_maximize->setGeometry(m_places.maximizeBox);
    // Hidden boxes still get a geometry, so showing them later needs only the flag and a relayout.
    m_maximize->setVisible(m_allowMaximize);
    m_minimize->setGeometry(m_places.minimizeBox);
    m_minimize->setVisible(m_allowMinimize);
    update();
}

bool ctlWindowFrame::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_window) {
        switch (event->type()) {
        case QEvent::Resize:
        case QEvent::Show:
            // Resizing or showing the window moves the borders and boxes to its new edges.
            relayout();
            break;
        case QEvent::WindowTitleChange:
            update();
            // Announces the change only when assistive technology is listening; the new name is
            // read through TitleBarAccessible.
            if (QAccessible::isActive()) {
                QAccessibleEvent nameChanged(this, QAccessible::NameChanged);
                QAccessible::updateAccessibility(&nameChanged);
            }
            break;
        case QEvent::WindowStateChange:
            // Shows the restore glyph while maximised and the maximise glyph otherwise.
            m_maximize->setRestoreLook(m_window->isMaximized());
            break;
        default:
            break;
        }
    }
    // The base result is returned, so the window still gets every event it was sent.
    return QWidget::eventFilter(watched, event);
}

void ctlWindowFrame::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const QRect bar = rect();
    QLinearGradient gradient(0, bar.top(), 0, bar.bottom());
    gradient.setColorAt(0, kBarTop);
    gradient.setColorAt(1, kBarBottom);
    painter.fillRect(bar, gradient);
    // bar.bottom() is the last row, so this line is the bar's final row, over the gradient.
    painter.fillRect(QRect(bar.left(), bar.bottom(), bar.width(), 1), kBarLine);
    // The bar's ends continue the side borders, so the frame reads as one line around the window.
    painter.fillRect(QRect(0, 0, std::max(0, std::min(m_borderLeft, 1)), bar.height()), kBarLine);
    painter.fillRect(QRect(bar.right(), 0, std::max(0, std::min(m_borderRight, 1)), bar.height()), kBarLine);

    const QString text = caption();
    // Nothing is drawn for an empty title or when the layout leaves the caption no width.
    if (text.isEmpty() || m_places.caption.width() <= 0)
        return;
    const QFont font = m_captionFont.toQFont();
    painter.setFont(font);
    painter.setPen(colours::toQColor(m_captionColor));
    // A title too long for the caption rectangle is cut on the right with an ellipsis.
    const QString shown = QFontMetrics(font).elidedText(text, Qt::ElideRight, m_places.caption.width());
    painter.drawText(m_places.caption, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, shown);
}

void ctlWindowFrame::mousePressEvent(QMouseEvent* event) {
    // Only the bar's own presses arrive here; the boxes handle presses on themselves.
    if (event->button() != Qt::LeftButton || !m_window)
        return;
    // The window system's own move works under every window manager and on Wayland; where it is not
    // offered (a bare server, the offscreen platform) the frame moves the window itself.
    QWindow* handle = m_window->windowHandle();
    // When the platform takes over the move, it returns true and the frame tracks nothing.
    if (handle && handle->startSystemMove())
        return;
    m_manualDrag = true;
    // The pointer's offset from the window's corner is kept, so the window follows the pointer
    // without jumping.
    m_dragOffset = event->globalPosition().toPoint() - m_window->pos();
}

void ctlWindowFrame::mouseMoveEvent(QMouseEvent* event) {
    // Moves only while the left button is still held.
    if (m_manualDrag && m_window && (event->buttons() & Qt::LeftButton))
        m_window->move(event->globalPosition().toPoint() - m_dragOffset);
}

void ctlWindowFrame::mouseReleaseEvent(QMouseEvent*) {
    // Any release ends the manual drag.
    m_manualDrag = false;
}

void ctlWindowFrame::mouseDoubleClickEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton)
        return;
    // Maximising takes precedence; with neither allowed, a double-click does nothing.
    if (m_allowMaximize)
        toggleMaximized();
    else if (m_allowShrink)
        toggleRolledUp();
}

void ctlWindowFrame::toggleMaximized() {
    if (!m_window || !m_allowMaximize)
        return;
    if (m_window->isMaximized())
        m_window->showNormal();
    else
        m_window->showMaximized();
}

void ctlWindowFrame::minimize() {
    if (!m_window || !m_allowMinimize)
        return;
    // Falls back to an ordinary minimise when the tray is not wanted or not available.
    if (m_minimizeToTray && QSystemTrayIcon::isSystemTrayAvailable()) {
        // The tray icon is created once and reused, using the window's icon or a standard icon
        // when it has none.
        if (!m_tray) {
            QIcon icon = m_window->windowIcon();
            if (icon.isNull())
                icon = QApplication::style()->standardIcon(QStyle::SP_DesktopIcon);
            m_tray = new QSystemTrayIcon(icon);
            // Any activation, whatever its reason, restores the window.
            connect(m_tray, &QSystemTrayIcon::activated, this, &ctlWindowFrame::restoreFromTray);
        }
        m_tray->setToolTip(m_trayTip);
        m_tray->show();
        // Hidden rather than minimised, so only the tray icon stays in view.
        m_window->hide();
        return;
    }
    m_window->showMinimized();
}

void ctlWindowFrame::restoreFromTray() {
    if (m_tray)
        m_tray->hide();
    if (m_window) {
        // Always restores to normal size, even if the window was maximised before.
        m_window->showNormal();
        m_window->activateWindow();
    }
}

void ctlWindowFrame::toggleRolledUp() {
    if (!m_window)
        return;
    if (m_rolledUp) {
        m_rolledUp = false;
        // Only the height comes back; the width stays as it is now.
        m_window->resize(m_window->width(), m_unrolledHeight);
        return;
    }
    if (!m_allowShrink)
        return;
    m_rolledUp = true;
    m_unrolledHeight = m_window->height();
    // Clears the minimum height so the resize can go below it.
    m_window->setMinimumHeight(0);
    // The rolled-up window keeps only the bar and the bottom border: a 24-pixel bar with a border
    // of 4 gives 28.
    m_window->resize(m_window->width(), m_barHeight + std::max(0, m_borderBottom));
}
