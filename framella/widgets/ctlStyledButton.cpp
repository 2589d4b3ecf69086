// SPDX-License-Identifier: GPL-2.0-or-later
#include "framella/widgets/ctlStyledButton.h"

#include "common/AppError.h"
#include "common/InputCodes.h"
#include "common/PropertyBag.h"
#include "common/PropertyTable.h"
#include "common/Rounding.h"
#include "common/Units.h"
#include "platform/picture/ImagePicture.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QApplication>
#include <QCursor>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QShortcutEvent>
#include <QTimer>

#include <algorithm>
#include <cmath>

using styledbutton::Shape;

// Resources of a static library are registered by hand; Q_INIT_RESOURCE must be called from the
// global namespace.
static void initStyledButtonResources() {
    Q_INIT_RESOURCE(StyledButton);
}

namespace {

constexpr int kResourceNotFound = 326;
constexpr int kPollMilliseconds = 3;
/// The fingertip of the hand cursor image.
constexpr QPoint kHandHotSpot(5, 0);

/// The classic virtual-key code of a key, as the key events report it; 0 for keys without one.
short keyCode(const QKeyEvent& event) {
    // Letters and digits are returned unchanged, because Qt's key values for A–Z and 0–9 are the
    // ASCII codes of the upper-case letters and of the digits.
    const int key = event.key();
    if ((key >= Qt::Key_A && key <= Qt::Key_Z) || (key >= Qt::Key_0 && key <= Qt::Key_9))
        return static_cast<short>(key);
    // F-keys are counted from 112 upward, so F1 gives 112 and F5 gives 112 + 4 = 116, up to F24.
    if (key >= Qt::Key_F1 && key <= Qt::Key_F24)
        return static_cast<short>(112 + (key - Qt::Key_F1));
    switch (key) {
    case Qt::Key_Space:
        return 32;
    case Qt::Key_Left:
        return 37;
    case Qt::Key_Up:
        return 38;
    case Qt::Key_Right:
        return 39;
    case Qt::Key_Down:
        return 40;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        return 13;
    case Qt::Key_Escape:
        return 27;
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
        return 9;
    case Qt::Key_Backspace:
        return 8;
    case Qt::Key_Delete:
        return 46;
    case Qt::Key_Insert:
        return 45;
    case Qt::Key_Home:
        return 36;
    case Qt::Key_End:
        return 35;
    case Qt::Key_PageUp:
        return 33;
    case Qt::Key_PageDown:
        return 34;
    case Qt::Key_Shift:
        return 16;
    case Qt::Key_Control:
        return 17;
    case Qt::Key_Alt:
        return 18;
    // Any key not listed gives 0, which still goes out in KeyDown and KeyUp but matches no case in
    // keyPressEvent.
    default:
        return 0;
    }
}

// The red byte is the lowest, green the next and blue the third; the top byte is dropped. For
// example, 0xC0C0C0 gives (192, 192, 192) and 0x0000FF gives pure red.
QColor qcolour(COLORREF c) {
    return QColor(int(c & 0xFF), int((c >> 8) & 0xFF), int((c >> 16) & 0xFF));
}

// Passes the colour through toQColor with the given palette and back, so the result is the plain
// COLORREF that toQColor yields under that palette.
COLORREF translated(COLORREF c, const QPalette& palette) {
    return colours::fromQColor(colours::toQColor(c, palette));
}

/// The program's hand cursor as a picture, loaded once and shared (so a stored mouse icon that is
/// this picture keeps its hot spot).
PicturePtr handPicture() {
    // Initialised once per process; a missing resource caches a null pointer, so later calls do
    // not retry the load.
    static const PicturePtr picture = []() -> PicturePtr {
        initStyledButtonResources();
        QImage image(QStringLiteral(":/framella/widgets/hand.png"));
        if (image.isNull())
            return nullptr;
        return std::make_shared<const ImagePicture>(std::move(image), PictureKind::Icon);
    }();
    return picture;
}

QSize pictureSizeOf(const PicturePtr& picture) {
    if (!picture)
        return {0, 0};
    // Picture sizes are held in HIMETRIC; each side is converted to pixels and rounded, and a
    // negative result is clamped to 0.
    const int w = rounding::roundToInt(units::pixelsFromHimetric(picture->widthHimetric()));
    const int h = rounding::roundToInt(units::pixelsFromHimetric(picture->heightHimetric()));
    return {std::max(0, w), std::max(0, h)};
}

/// A picture drawn at device pixels on the mask colour (so icons' transparent parts become the mask
/// colour). The picture is drawn at its own pixel size and enlarged pixel for pixel, so that mask
/// pixels stay exact. A picture that cannot be drawn gives a null image.
QImage pictureCanvas(const PicturePtr& picture, QSize size, COLORREF mask, qreal dpr) {
    // A null picture or an empty size gives a null image, which blitPicture then skips.
    if (!picture || size.isEmpty())
        return {};
    // RGB32 has no alpha, so after the fill every pixel the picture leaves uncovered keeps the
    // mask colour.
    QImage image(size, QImage::Format_RGB32);
    image.fill(qcolour(mask));
    // A drawing failure reported as AppError gives a null image rather than a half-drawn one.
    try {
        QPainter painter(&image);
        picture->draw(painter, QRectF(QPointF(0, 0), QSizeF(size)), QRectF(QPointF(0, 0), QSizeF(size)));
    } catch (const AppError&) {
        return {};
    }
    // Nearest-pixel scaling only: smoothing would mix mask pixels with their neighbours, and they
    // would no longer match the mask exactly. A 16×16 picture at ratio 1.5 becomes 24×24.
    if (dpr != 1.0) {
        const QSize device(qRound(size.width() * dpr), qRound(size.height() * dpr));
        image = image.scaled(device, Qt::IgnoreAspectRatio, Qt::FastTransformation);
    }
    return image;
}

// Writes the picture pixel by pixel into the canvas's device pixels, clipping at the canvas edges,
// and combines each pixel according to the shape's mode.
void blitPicture(QImage& canvas, const QImage& picture, const Shape& shape, bool useMask, COLORREF mask, qreal dpr) {
    if (picture.isNull())
        return;
    // Only the RGB bits are compared, so the alpha byte of either side never stops a mask match.
    const QRgb maskRgb = qcolour(mask).rgb() & 0xFFFFFF;
    const QRgb tint = qcolour(shape.colour).rgb();
    // The shape's position is in logical pixels and the canvas is in device pixels, so the
    // position is scaled by the ratio and rounded.
    const int ox = qRound(shape.at.x() * dpr);
    const int oy = qRound(shape.at.y() * dpr);
    for (int y = 0; y < picture.height(); ++y) {
        const int cy = oy + y;
        if (cy < 0 || cy >= canvas.height())
            continue;
        const auto* src = reinterpret_cast<const QRgb*>(picture.constScanLine(y));
        auto* dst = reinterpret_cast<QRgb*>(canvas.scanLine(cy));
        for (int x = 0; x < picture.width(); ++x) {
            const int cx = ox + x;
            if (cx < 0 || cx >= canvas.width())
                continue;
            const QRgb p = src[x];
            // Mask-coloured pixels are left out only when masking is on; otherwise they are copied
            // like any other pixel.
            if (useMask && (p & 0xFFFFFF) == maskRgb)
                continue;
            const int r = qRed(p), g = qGreen(p), b = qBlue(p);
            switch (shape.mode) {
            case styledbutton::PictureMode::Own:
                dst[cx] = qRgb(r, g, b);
                break;
            case styledbutton::PictureMode::Grey: {
                // The grey level is clamped to 0..255 before it is written.
                const int grey = std::clamp(styledbutton::greyOf(r, g, b), 0, 255);
                dst[cx] = qRgb(grey, grey, grey);
                break;
            }
            case styledbutton::PictureMode::Blend: {
                const QRgb bg = dst[cx];
                // Two parts picture to one part background. Over black, a picture value of 255
                // gives (0 + 510) / 3 = 170.
                dst[cx] = qRgb((qRed(bg) + 2 * r) / 3, (qGreen(bg) + 2 * g) / 3, (qBlue(bg) + 2 * b) / 3);
                break;
            }
            case styledbutton::PictureMode::Tint:
                // Only dark pixels are tinted: a pixel of (200, 100, 90) sums to 390, above 384,
                // so it is skipped and what lies under it stays.
                if (shape.darkPixelsOnly && r + g + b > 384)
                    break;
                dst[cx] = tint;
                break;
            }
        }
    }
}

} // namespace

/// What assistive technology sees of a styled button: a push button named by its caption, with its
/// access key, pressed, checked, default and focus states and the press (and toggle) action.
class StyledButtonAccessible : public QAccessibleWidget {
public:
    // The accessible role is always a push button, whatever the check-box behaviour.
    explicit StyledButtonAccessible(QWidget* widget) : QAccessibleWidget(widget, QAccessible::Button) {}

    ctlStyledButton* button() const { return static_cast<ctlStyledButton*>(widget()); }

    QString text(QAccessible::Text t) const override {
        switch (t) {
        case QAccessible::Name:
            return styledbutton::plainCaption(button()->Caption());
        case QAccessible::Accelerator:
            return accelerator();
        default:
            return QAccessibleWidget::text(t);
        }
    }
    QAccessible::State state() const override {
        QAccessible::State s = QAccessibleWidget::state();
        const ctlStyledButton* b = button();
        // A button that is down only because it is checked reports checked, not pressed.
        s.pressed = b->isDrawnDown() && !(b->CheckBoxBehaviour() && b->Value());
        s.checkable = b->CheckBoxBehaviour();
        s.checked = b->CheckBoxBehaviour() && b->Value();
        // Reported disabled when either the stored Enabled property or Qt's own enabled state is
        // off, for example when the parent is disabled.
        s.disabled = !b->Enabled() || !b->isEnabled();
        s.defaultButton = b->Default();
        s.focusable = true;
        s.focused = b->hasFocus();
        return s;
    }
    QStringList actionNames() const override {
        QStringList names{pressAction()};
        if (button()->CheckBoxBehaviour())
            names << toggleAction();
        return names;
    }
    void doAction(const QString& name) override {
        // Both actions go through pressFromOutside, so the toggle action also raises Click, and
        // the press action also flips Value in check-box mode.
        if (name == pressAction() || name == toggleAction())
            button()->pressFromOutside();
    }
    QStringList keyBindingsForAction(const QString& name) const override {
        if (name == pressAction() && !accelerator().isEmpty())
            return {accelerator()};
        return {};
    }

private:
    QString accelerator() const {
        const QChar key = button()->accessKey();
        if (key.isNull())
            return {};
        // The key binding is Alt plus the upper-cased access key, as text such as "Alt+S".
        return QKeySequence(QKeyCombination(Qt::AltModifier, Qt::Key(key.toUpper().unicode()))).toString();
    }
};

namespace {

QAccessibleInterface* styledButtonAccessibleFactory(const QString& className, QObject* object) {
    // Any other class or object gives null, so Qt falls back to its other factories for it.
    if (className == QLatin1String("ctlStyledButton") && object && object->isWidgetType())
        return new StyledButtonAccessible(static_cast<QWidget*>(object));
    return nullptr;
}

} // namespace

// Built once on first use. Each entry pairs a stored name and its default with the getter and
// setter that reading, writing and initialising use.
const PropertyTable<ctlStyledButton>& ctlStyledButton::propertyTable() {
    using B = ctlStyledButton;
    static const PropertyTable<B> table =
        PropertyTable<B>()
            .add<int>("BTYPE", 2, &B::ButtonType, &B::SetButtonType)
            .add<QString>("TX", QString(), &B::Caption, &B::SetCaption)
            .add<bool>("ENAB", true, &B::Enabled, &B::SetEnabled)
            // The container's font: a font equal to it is not stored and reads back as it.
            .add<FontValue>("FONT", FontValue{}, &B::Font, &B::SetFont)
            .add<int>("COLTYPE", 1, &B::ColorScheme, &B::SetColorScheme)
            .add<bool>("FOCUSR", true, &B::ShowFocusRect, &B::SetShowFocusRect)
            .add<COLORREF>("BCOL", colours::systemColour(colours::kButtonFace), &B::BackColor, &B::SetBackColor)
            .addWithDefault<COLORREF>(
                "BCOLO", [](const B& b) { return b.BackColor(); }, &B::BackOver, &B::SetBackOver)
            .add<COLORREF>("FCOL", colours::systemColour(colours::kButtonText), &B::ForeColor, &B::SetForeColor)
            .addWithDefault<COLORREF>(
                "FCOLO", [](const B& b) { return b.ForeColor(); }, &B::ForeOver, &B::SetForeOver)
            .add<COLORREF>("MCOL", 0xC0C0C0u, &B::MaskColor, &B::SetMaskColor)
            .add<short>("MPTR", short(0), &B::MousePointer, &B::SetMousePointer)
            .add<PicturePtr>("MICON", PicturePtr(), &B::MouseIcon, &B::SetMouseIcon)
            .add<PicturePtr>("PICN", PicturePtr(), &B::PictureNormal, &B::SetPictureNormal)
            .add<PicturePtr>("PICH", PicturePtr(), &B::PictureOver, &B::SetPictureOver)
            .add<bool>("UMCOL", true, &B::UseMaskColor, &B::SetUseMaskColor)
            .add<bool>("SOFT", false, &B::SoftBevel, &B::SetSoftBevel)
            .add<int>("PICPOS", 0, &B::PicturePosition, &B::SetPicturePosition)
            .add<bool>("NGREY", false, &B::UseGreyscale, &B::SetUseGreyscale)
            .add<int>("FX", 0, &B::SpecialEffect, &B::SetSpecialEffect)
            // Only the flag: the pointer itself came back through MPTR and MICON.
            .add<bool>("HAND", false, &B::HandPointer, [](B& b, bool value) { b.m_handPointer = value; })
            .add<bool>("CHECK", false, &B::CheckBoxBehaviour, &B::SetCheckBoxBehaviour)
            .add<bool>("VALUE", false, &B::Value, &B::SetValue);
    return table;
}

// The timer is a child of the button, so Qt deletes it with the button.
ctlStyledButton::ctlStyledButton(QWidget* parent) : QWidget(parent), m_overTimer(new QTimer(this)) {
    // The static initialiser installs the accessibility factory once, however many buttons are
    // made.
    static const bool factoryInstalled = [] {
        QAccessible::installFactory(styledButtonAccessibleFactory);
        return true;
    }();
    Q_UNUSED(factoryInstalled);
    setFocusPolicy(Qt::StrongFocus);
    // Tracking delivers moves with no button held, which is what the hover look and MouseOver
    // depend on.
    setMouseTracking(true);
    m_overTimer->setObjectName(QStringLiteral("OverTimer"));
    m_overTimer->setTimerType(Qt::PreciseTimer);
    // Every 3 ms the poll checks whether the pointer is still over the button; this is how hover
    // ends when no leave event is used.
    m_overTimer->setInterval(kPollMilliseconds);
    connect(m_overTimer, &QTimer::timeout, this, &ctlStyledButton::pollPointer);
    // The colours must exist before the first render, which reads m_colours.
    computeColours();
    layout();
}

ctlStyledButton::~ctlStyledButton() {
    // Turns drawing off first, so any redraw reached during destruction renders nothing.
    m_drawingAllowed = false;
    m_overTimer->stop();
}

QSize ctlStyledButton::sizeHint() const {
    return {81, 25};
}

void ctlStyledButton::propertyChanged(const char* name) {
    // While properties are initialised or read, setters change state but announce nothing.
    if (!m_reading)
        Q_EMIT PropertyChanged(QString::fromLatin1(name));
}

// ---- properties -------------------------------------------------------------------------------

void ctlStyledButton::SetButtonType(int value) {
    m_buttonType = value;
    propertyChanged("ButtonType");
    computeColours(); // the base colour's blue depends on the style
    layout();
    // The outline region depends on the button type, so it is rebuilt here and on each resize.
    applyRegion();
    redraw(kUp, true);
}

void ctlStyledButton::SetColorScheme(int value) {
    m_colorScheme = value;
    propertyChanged("ColorScheme");
    computeColours();
    redraw(kUp, true);
}

void ctlStyledButton::SetCaption(const QString& value) {
    m_caption = value;
    propertyChanged("Caption");
    // The caption carries the access key, so the Alt shortcut is rebound before layout and redraw.
    setAccessKey();
    layout();
    redraw(kUp, true);
    if (QAccessible::isActive()) {
        QAccessibleEvent event(this, QAccessible::NameChanged);
        QAccessible::updateAccessibility(&event);
    }
}

void ctlStyledButton::SetEnabled(bool value) {
    m_enabled = value;
    propertyChanged("Enabled");
    redraw(kUp, true);
    // The stored flag is set and the button redrawn before Qt's enabled state follows.
    QWidget::setEnabled(value);
}

void ctlStyledButton::SetFont(const FontValue& value) {
    m_font = value;
    propertyChanged("Font");
    layout();
    redraw(kUp, true);
}

void ctlStyledButton::SetFontName(const QString& value) {
    // The font-part setters copy the font, change one field and go through SetFont, so each emits
    // a single "Font" change and relays out.
    FontValue f = m_font;
    f.name = value;
    SetFont(f);
}

short ctlStyledButton::FontSize() const {
    // The font size may be fractional; this getter rounds it to a short.
    return rounding::roundToShort(m_font.size);
}

void ctlStyledButton::SetFontSize(short value) {
    FontValue f = m_font;
    f.size = value;
    SetFont(f);
}

void ctlStyledButton::SetFontBold(bool value) {
    FontValue f = m_font;
    f.bold = value;
    SetFont(f);
}

void ctlStyledButton::SetFontItalic(bool value) {
    FontValue f = m_font;
    f.italic = value;
    SetFont(f);
}

void ctlStyledButton::SetFontUnderline(bool value) {
    FontValue f = m_font;
    f.underline = value;
    SetFont(f);
}

void ctlStyledButton::SetBackColor(COLORREF value) {
    m_backColor = value;
    propertyChanged("BackColor");
    // Colour changes need no new layout, only new computed colours and a redraw.
    computeColours();
    redrawLast();
}

void ctlStyledButton::SetBackOver(COLORREF value) {
    m_backOver = value;
    propertyChanged("BackOver");
    computeColours();
    redrawLast();
}

void ctlStyledButton::SetForeColor(COLORREF value) {
    m_foreColor = value;
    propertyChanged("ForeColor");
    computeColours();
    redrawLast();
}

void ctlStyledButton::SetForeOver(COLORREF value) {
    m_foreOver = value;
    propertyChanged("ForeOver");
    computeColours();
    redrawLast();
}

void ctlStyledButton::SetMaskColor(COLORREF value) {
    m_maskColor = value;
    propertyChanged("MaskColor");
    computeColours();
    redrawLast();
}

void ctlStyledButton::SetUseMaskColor(bool value) {
    m_useMaskColor = value;
    propertyChanged("UseMaskColor");
    // The mask setting only changes how the normal picture is drawn, so without one there is
    // nothing to redraw.
    if (m_pictureNormal)
        redrawLast();
}

void ctlStyledButton::SetPictureNormal(PicturePtr value) {
    m_pictureNormal = std::move(value);
    propertyChanged("PictureNormal");
    // The cached size is what layout and render use; it must be updated before layout.
    m_pictureSize = pictureSizeOf(m_pictureNormal);
    layout();
    redrawLast();
}

void ctlStyledButton::SetPictureOver(PicturePtr value) {
    m_pictureOver = std::move(value);
    propertyChanged("PictureOver");
    // The over picture is only drawn while hovered, so a redraw is needed only then.
    if (m_over)
        redrawLast();
}

void ctlStyledButton::SetPicturePosition(int value) {
    m_picturePosition = value;
    propertyChanged("PicturePosition");
    layout();
    redrawLast();
}

void ctlStyledButton::SetUseGreyscale(bool value) {
    m_useGreyscale = value;
    propertyChanged("UseGreyscale");
    if (m_pictureNormal)
        redrawLast();
}

void ctlStyledButton::SetSoftBevel(bool value) {
    m_softBevel = value;
    propertyChanged("SoftBevel");
    computeColours();
    redrawLast();
}

void ctlStyledButton::SetSpecialEffect(int value) {
    m_specialEffect = value;
    propertyChanged("SpecialEffect");
    redrawLast();
}

void ctlStyledButton::SetShowFocusRect(bool value) {
    m_showFocusRect = value;
    propertyChanged("ShowFocusRect");
    redrawLast();
}

void ctlStyledButton::SetCheckBoxBehaviour(bool value) {
    m_checkBoxBehaviour = value;
    propertyChanged("CheckBoxBehaviour");
    redrawLast();
}

void ctlStyledButton::SetValue(bool value) {
    // Compared before assigning, so the accessibility event fires only on a real change, while
    // PropertyChanged fires on every write.
    const bool changed = value != m_value;
    m_value = value;
    propertyChanged("Value");
    // Value only changes the look in check-box mode, where redraw turns a true value into the down
    // state.
    if (m_checkBoxBehaviour)
        redraw(kUp, true);
    if (changed && m_checkBoxBehaviour && QAccessible::isActive()) {
        QAccessible::State s;
        // The state object only marks which state changed; readers query state() for the new
        // value.
        s.checked = true;
        QAccessibleStateChangeEvent event(this, s);
        QAccessible::updateAccessibility(&event);
    }
}

void ctlStyledButton::SetHandPointer(bool value) {
    // Turning the hand on sets pointer 99 with the hand picture; turning it off clears the icon
    // and sets pointer 1.
    if (value) {
        const PicturePtr hand = handPicture();
        // When the resource is missing it throws before anything changes, so the flag, icon and
        // pointer stay as they were.
        if (!hand)
            throw AppError(kResourceNotFound, QStringLiteral("Resource with identifier '101' not found"),
                           QStringLiteral("ctlStyledButton"));
        m_mouseIcon = hand;
        m_mousePointer = 99;
    } else {
        m_mouseIcon.reset();
        m_mousePointer = 1;
    }
    m_handPointer = value;
    propertyChanged("HandPointer");
    applyPointer();
}

void ctlStyledButton::SetMousePointer(short value) {
    m_mousePointer = value;
    propertyChanged("MousePointer");
    applyPointer();
}

void ctlStyledButton::SetMouseIcon(PicturePtr value) {
    m_mouseIcon = std::move(value);
    propertyChanged("MouseIcon");
    applyPointer();
}

void ctlStyledButton::SetDefault(bool value) {
    // No PropertyChanged here: Default is not among the stored properties.
    if (m_default == value)
        return;
    m_default = value;
    redrawLast();
}

void ctlStyledButton::applyPointer() {
    // Pointer codes 1 to 15 pick a shape from this table. 99 uses the mouse icon, and 0 or any
    // other value clears the cursor.
    static const Qt::CursorShape shapes[] = {
        Qt::ArrowCursor,     Qt::ArrowCursor,   Qt::CrossCursor,     Qt::IBeamCursor,
        Qt::ArrowCursor,     Qt::SizeAllCursor, Qt::SizeBDiagCursor, Qt::SizeVerCursor,
        Qt::SizeFDiagCursor, Qt::SizeHorCursor, Qt::UpArrowCursor,   Qt::WaitCursor,
        Qt::ForbiddenCursor, Qt::BusyCursor,    Qt::WhatsThisCursor, Qt::SizeAllCursor,
    };
    // With no icon set, pointer 99 falls back to the arrow.
    if (m_mousePointer == 99) {
        if (!m_mouseIcon) {
            setCursor(Qt::ArrowCursor);
            return;
        }
        try {
            // A mouse icon that cannot be drawn leaves the pointer as it was.
            const QImage image = m_mouseIcon->fullImage();
            if (image.isNull())
                return;
            const QPoint hot =
                m_mouseIcon == handPicture() ? kHandHotSpot : QPoint(image.width() / 2, image.height() / 2);
            setCursor(QCursor(QPixmap::fromImage(image), hot.x(), hot.y()));
        } catch (const AppError&) {
        }
        return;
    }
    // Clearing the cursor lets the parent's cursor show through.
    if (m_mousePointer > 0 && m_mousePointer < static_cast<short>(std::size(shapes)))
        setCursor(shapes[m_mousePointer]);
    else
        unsetCursor();
}

// ---- persisted properties ---------------------------------------------------------------------

void ctlStyledButton::InitProperties() {
    // Setters run with announcements suppressed and drawing off; both are restored before
    // afterLoad does one full rebuild and redraw.
    m_reading = true;
    const bool allowed = m_drawingAllowed;
    m_drawingAllowed = false;
    propertyTable().initialise(*this);
    // A button placed new: its own name as caption, the computed face and text colours.
    computeColours();
    // The caption is the object name at the moment of placing.
    m_caption = objectName();
    // Normal and hover colours both start from the computed face and text colours, not from the
    // table defaults.
    m_backColor = m_backOver = m_colours.face;
    m_foreColor = m_foreOver = m_colours.text;
    // Overrides whatever the table set: a new button has pointer 0 and no icon.
    m_mousePointer = 0;
    m_mouseIcon.reset();
    applyPointer();
    m_reading = false;
    m_drawingAllowed = allowed;
    afterLoad();
}

void ctlStyledButton::ReadProperties(const PropertyBag& bag) {
    // Same guard as InitProperties; the previous drawing permission is put back rather than forced
    // on.
    m_reading = true;
    const bool allowed = m_drawingAllowed;
    m_drawingAllowed = false;
    propertyTable().read(*this, bag);
    m_reading = false;
    m_drawingAllowed = allowed;
    afterLoad();
}

void ctlStyledButton::WriteProperties(PropertyBag& bag) const {
    propertyTable().write(*this, bag);
}

// Order matters here: picture size before layout, colours before drawing, and the Qt enabled state
// and region before the forced redraw.
void ctlStyledButton::afterLoad() {
    QWidget::setEnabled(m_enabled);
    m_pictureSize = pictureSizeOf(m_pictureNormal);
    computeColours();
    layout();
    setAccessKey();
    applyRegion();
    redraw(kUp, true);
}

// ---- methods ----------------------------------------------------------------------------------

void ctlStyledButton::Refresh() {
    // Refresh also turns drawing back on after DisableRefresh.
    computeColours();
    layout();
    m_drawingAllowed = true;
    redrawLast();
}

void ctlStyledButton::DisableRefresh() {
    // Until Refresh or the next show, redraws render nothing and paints reuse the old image.
    m_drawingAllowed = false;
}

// ---- computation ------------------------------------------------------------------------------

void ctlStyledButton::computeColours() {
    const QPalette& own = palette();
    // Without a parent, the container colours come from the button's own palette.
    const QPalette& container = parentWidget() ? parentWidget()->palette() : own;
    styledbutton::SchemeInputs in;
    in.scheme = m_colorScheme;
    in.buttonType = m_buttonType;
    in.softBevel = m_softBevel;
    in.backColor = translated(m_backColor, own);
    in.backOver = translated(m_backOver, own);
    in.foreColor = translated(m_foreColor, own);
    in.foreOver = translated(m_foreOver, own);
    in.maskColor = translated(m_maskColor, own);
    const auto sys = [&own](int index) { return translated(colours::systemColour(index), own); };
    in.system.buttonFace = sys(colours::kButtonFace);
    in.system.buttonShadow = sys(colours::kButtonShadow);
    in.system.light3d = sys(colours::k3dLight);
    in.system.darkShadow3d = sys(colours::k3dDarkShadow);
    in.system.buttonHighlight = sys(colours::kButtonHighlight);
    in.system.buttonText = sys(colours::kButtonText);
    in.system.selection = sys(colours::kHighlight);
    // Container colours are read straight from the palette, without translation.
    in.system.containerBack = colours::fromQColor(container.color(QPalette::Window));
    in.system.containerText = colours::fromQColor(container.color(QPalette::WindowText));
    m_colours = styledbutton::computeColors(in);
}

void ctlStyledButton::layout() {
    // The measure lambda gives the size of the caption wrapped inside the edges it is given.
    // Negative sides count as 0, and an empty caption measures 0×0.
    const QFontMetrics metrics(m_font.toQFont());
    const QString caption = m_caption;
    const auto measure = [&metrics, &caption](const styledbutton::Edges& r) {
        if (caption.isEmpty())
            return QSize(0, 0);
        const QRect box(0, 0, std::max(0, r.width()), std::max(0, r.height()));
        return metrics.boundingRect(box, Qt::TextWordWrap | Qt::TextShowMnemonic, caption).size();
    };
    // A caption of only spaces counts as no caption for the layout, even though measure still
    // sizes it.
    m_layout = styledbutton::layoutCaption(m_picturePosition, width(), height(), m_pictureSize,
                                           m_caption.trimmed().isEmpty(), measure);
}

void ctlStyledButton::setAccessKey() {
    m_accessKey = styledbutton::accessKeyOf(m_caption);
    // Each caption change drops the old shortcut before grabbing a new one; an id of 0 means none
    // is held.
    if (m_shortcutId != 0) {
        releaseShortcut(m_shortcutId);
        m_shortcutId = 0;
    }
    if (!m_accessKey.isNull())
        m_shortcutId =
            grabShortcut(QKeySequence(QKeyCombination(Qt::AltModifier, Qt::Key(m_accessKey.toUpper().unicode()))));
}

void ctlStyledButton::applyRegion() {
    const QRegion region = styledbutton::buttonRegion(m_buttonType, width(), height());
    // No mask is set when the region is empty or covers the whole rectangle, so plain rectangular
    // buttons stay unmasked.
    if (region.isEmpty() || region == QRegion(rect()))
        clearMask();
    else
        setMask(region);
}

void ctlStyledButton::redraw(int state, bool forced) {
    // A checked check-box button is always drawn down, whatever state was asked for.
    if (m_checkBoxBehaviour && m_value)
        state = kDown;
    // A redraw that is not forced is skipped when neither the state nor the caption has changed
    // since the last render.
    if (!forced && state == m_lastState && m_caption == m_lastCaption)
        return;
    // Nothing is recorded when drawing is off, so the next forced redraw or paint renders afresh.
    if (height() <= 0 || !m_drawingAllowed)
        return;
    const bool pressedChanged = state != m_lastState;
    m_lastState = state;
    m_lastCaption = m_caption;
    // Rendering happens here; paintEvent only copies this cached image.
    m_canvas = render(devicePixelRatioF());
    update();
    // The pressed event is sent only when the drawn state really changes.
    if (pressedChanged && QAccessible::isActive()) {
        QAccessible::State s;
        s.pressed = true;
        QAccessibleStateChangeEvent event(this, s);
        QAccessible::updateAccessibility(&event);
    }
}

// Renders at any ratio without touching the cached image or the last state.
QImage ctlStyledButton::snapshot(qreal devicePixelRatio) const {
    return render(devicePixelRatio);
}

QImage ctlStyledButton::render(qreal dpr) const {
    const int w = width();
    const int h = height();
    // A zero size or a non-positive ratio gives a null image.
    if (w <= 0 || h <= 0 || dpr <= 0)
        return {};
    // The canvas is in device pixels, rounded up, and painting uses logical coordinates. For
    // example, 81×25 at 1.25 gives 102×32.
    QImage canvas(qCeil(w * dpr), qCeil(h * dpr), QImage::Format_ARGB32_Premultiplied);
    canvas.fill(Qt::transparent);
    canvas.setDevicePixelRatio(dpr);

    styledbutton::LookInputs in;
    in.buttonType = m_buttonType;
    in.scheme = m_colorScheme;
    in.width = w;
    in.height = h;
    in.colours = m_colours;
    in.softBevel = m_softBevel;
    in.enabled = m_enabled;
    // Down is read from m_lastState, which redraw sets before calling render.
    in.down = m_lastState == kDown;
    in.over = m_over;
    in.hasFocus = m_hasFocus;
    in.isDefault = m_default;
    in.showFocusRect = m_showFocusRect;
    in.specialEffect = m_specialEffect;
    in.layout = m_layout;
    in.hasCaption = !m_caption.isEmpty();
    // A normal picture with an empty size counts as no picture.
    in.hasPicture = m_pictureNormal != nullptr && !m_pictureSize.isEmpty();
    in.hasPictureOver = m_pictureOver != nullptr;
    in.useGreyscale = m_useGreyscale;
    in.picturePosition = m_picturePosition;
    const std::vector<Shape> shapes = styledbutton::computeLook(in);

    // Each picture image is built at most once per render and reused by every shape that draws it.
    QImage normal;
    QImage over;
    QFont font = m_font.toQFont();
    QPainter painter(&canvas);
    painter.setRenderHint(QPainter::TextAntialiasing, true);
    for (const Shape& s : shapes) {
        switch (s.kind) {
        case Shape::Kind::Fill:
            painter.fillRect(s.rect, qcolour(s.colour));
            break;
        case Shape::Kind::Ellipse:
            painter.save();
            painter.setRenderHint(QPainter::Antialiasing, true);
            painter.setPen(QPen(qcolour(s.outline), 1));
            painter.setBrush(qcolour(s.colour));
            // Inset by half a pixel, so the 1-pixel pen falls inside the rectangle.
            painter.drawEllipse(QRectF(s.rect).adjusted(0.5, 0.5, -0.5, -0.5));
            painter.restore();
            break;
        case Shape::Kind::Caption:
            // Bold from the font or from the shape; the other font settings stay as set.
            font.setBold(m_font.bold || s.bold);
            painter.setFont(font);
            painter.setPen(qcolour(s.colour));
            painter.drawText(s.rect, Qt::AlignCenter | Qt::TextWordWrap | Qt::TextShowMnemonic, m_caption);
            break;
        case Shape::Kind::FocusRect: {
            // A dotted frame that inverts what is under it, every other pixel.
            painter.save();
            // XOR with white inverts each pixel it covers.
            painter.setCompositionMode(QPainter::RasterOp_SourceXorDestination);
            const QRect r = s.rect;
            for (int x = r.left(); x <= r.right(); ++x) {
                for (const int y : {r.top(), r.bottom()}) {
                    // Only pixels where x + y is even are inverted, which gives the dotted
                    // pattern. Top and bottom rows take the corners.
                    if ((x + y) % 2 == 0)
                        painter.fillRect(QRect(x, y, 1, 1), Qt::white);
                }
            }
            // The sides skip the top and bottom rows, so no corner is inverted twice, which would
            // undo it.
            for (int y = r.top() + 1; y < r.bottom(); ++y) {
                for (const int x : {r.left(), r.right()}) {
                    if ((x + y) % 2 == 0)
                        painter.fillRect(QRect(x, y, 1, 1), Qt::white);
                }
            }
            painter.restore();
            break;
        }
        case Shape::Kind::Picture: {
            QImage& image = s.overPicture ? over : normal;
            if (image.isNull()) {
                const PicturePtr& picture = s.overPicture ? m_pictureOver : m_pictureNormal;
                const QSize size = s.overPicture ? pictureSizeOf(m_pictureOver) : m_pictureSize;
                image = pictureCanvas(picture, size, m_colours.mask, dpr);
            }
            // The painter must be ended while blitPicture writes raw canvas pixels. Beginning
            // again resets render hints, so text antialiasing is set once more.
            painter.end();
            blitPicture(canvas, image, s, m_useMaskColor, m_colours.mask, dpr);
            painter.begin(&canvas);
            painter.setRenderHint(QPainter::TextAntialiasing, true);
            break;
        }
        }
    }
    return canvas;
}

// ---- interaction ------------------------------------------------------------------------------

bool ctlStyledButton::pointerOver(const QPoint& global) const {
    // On Wayland no window knows where it is on the screen, so screen positions only compare within
    // one window, and Qt's own enter and leave tracking tells which widget the pointer is over.
    if (m_hoverEnd == HoverEnd::LeaveEvent)
        return underMouse() && rect().contains(mapFromGlobal(global));
    // Over means this widget is the topmost one at that screen point; a child or overlapping
    // widget there counts as not over.
    const QWidget* under = QApplication::widgetAt(global);
    return under == this;
}

void ctlStyledButton::mouseDown(short button, short shift, float x, float y) {
    Q_EMIT MouseDown(button, shift, x, y);
    // The recorded button is what click() checks on release.
    m_lastButton = button;
    // Button code 2 raises MouseDown but does not draw the button pressed.
    if (button != 2)
        redraw(kDown, false);
}

void ctlStyledButton::mousePressEvent(QMouseEvent* event) {
    const QPointF p = event->position();
    mouseDown(mouseButtonCode(event->button()), shiftCode(event->modifiers()), float(p.x()), float(p.y()));
}

void ctlStyledButton::mouseDoubleClickEvent(QMouseEvent* event) {
    // Only a left double click after a left press is taken as a second press; any other falls
    // through to an ordinary press.
    if (event->button() == Qt::LeftButton && m_lastButton == 1) {
        // The second press of a double click: pressed again, and the release that follows is a
        // click of its own (Qt grabs the mouse for it).
        mouseDown(1, 0, 0.0f, 0.0f);
        return;
    }
    mousePressEvent(event);
}

void ctlStyledButton::mouseMoveEvent(QMouseEvent* event) {
    const QPointF p = event->position();
    short held = mouseButtonCode(event->buttons());
    short shift = shiftCode(event->modifiers());
    float x = float(p.x());
    float y = float(p.y());
    Q_EMIT MouseMove(held, shift, x, y);
    const short buttons = mouseButtonCode(event->buttons());
    // The look only follows moves with no button or with button code 1 alone; other combinations
    // only raise MouseMove.
    if (buttons != 0 && buttons != 1)
        return;
    // Leaving the widget mid-move draws it up, but does not end the hover; the poll or the leave
    // event does that.
    if (!pointerOver(event->globalPosition().toPoint())) {
        redraw(kUp, false);
    } else if (buttons == 0 && !m_over) {
        // The poll runs only while hovered, and only on platforms that end hover by polling.
        if (m_hoverEnd == HoverEnd::Poll)
            m_overTimer->start();
        m_over = true;
        redraw(kUp, true);
        if (!m_entered) {
            // After a drag the hover look comes back on the next move, but the pointer never left.
            m_entered = true;
            Q_EMIT MouseOver();
        }
    } else if (buttons == 1) {
        // Over is set only for this render and then cleared, so the next move with no button goes
        // through the hover branch again.
        m_over = true;
        redraw(kDown, false);
        m_over = false;
    }
}

void ctlStyledButton::pollPointer() {
    // Still over: keep polling. Otherwise hover ends and the timer stops.
    if (pointerOver(QCursor::pos()))
        return;
    stopHover();
}

ctlStyledButton::HoverEnd ctlStyledButton::platformHoverEnd() {
    // Wayland platforms end hover on the leave event; all others poll the pointer position.
    return QGuiApplication::platformName().startsWith(QLatin1String("wayland")) ? HoverEnd::LeaveEvent : HoverEnd::Poll;
}

void ctlStyledButton::leaveEvent(QEvent* event) {
    QWidget::leaveEvent(event);
    // On Wayland the cursor position is only known inside our windows, so no poll can see the
    // pointer go out to another program's window; the leave event says it.
    if (m_hoverEnd == HoverEnd::LeaveEvent && (m_entered || m_over))
        stopHover();
}

void ctlStyledButton::stopHover() {
    m_overTimer->stop();
    // MouseOut is raised only if MouseOver was, keeping the two paired.
    const bool wasEntered = m_entered;
    m_over = false;
    m_entered = false;
    redraw(kUp, true);
    if (wasEntered)
        Q_EMIT MouseOut();
}

void ctlStyledButton::mouseReleaseEvent(QMouseEvent* event) {
    const QPointF p = event->position();
    short button = mouseButtonCode(event->button());
    short shift = shiftCode(event->modifiers());
    float x = float(p.x());
    float y = float(p.y());
    Q_EMIT MouseUp(button, shift, x, y);
    // As in mouseDown, code 2 never changes the look.
    if (mouseButtonCode(event->button()) != 2)
        redraw(kUp, false);
    // The platform's click: released over the button that was pressed.
    if (rect().contains(p.toPoint()) && pointerOver(event->globalPosition().toPoint()))
        click();
}

void ctlStyledButton::click() {
    // Only a press with code 1 on an enabled button clicks; this covers releases, shortcuts and
    // accessibility actions alike.
    if (m_lastButton != 1 || !m_enabled)
        return;
    // The value flips before the redraw, so the new checked look is what gets shown.
    if (m_checkBoxBehaviour)
        SetValue(!m_value);
    redraw(kUp, true);
    // Painted at once, so the look is on screen before Click handlers run.
    repaint();
    Q_EMIT Click();
}

void ctlStyledButton::pressFromOutside() {
    // Acts as if the button was pressed with code 1, so click() accepts it.
    m_lastButton = 1;
    click();
}

void ctlStyledButton::keyPressEvent(QKeyEvent* event) {
    short code = keyCode(*event);
    short shift = shiftCode(event->modifiers());
    Q_EMIT KeyDown(code, shift);
    // Only the low byte is kept; every code keyCode returns fits in it.
    m_lastKey = static_cast<short>(code & 0xFF);
    bool handled = true;
    switch (m_lastKey) {
    // Space only draws the button down; the click comes with the key release.
    case 32:
        redraw(kDown, false);
        break;
    // Left and Up move focus to the previous control; Right and Down move it to the next.
    case 37:
    case 38:
        focusNextPrevChild(false);
        break;
    case 39:
    case 40:
        focusNextPrevChild(true);
        break;
    default:
        handled = false;
        break;
    }
    if (!event->text().isEmpty()) {
        // KeyPress carries the first UTF-16 unit of the typed text; keys that type nothing raise
        // no KeyPress.
        short ascii = static_cast<short>(event->text().at(0).unicode());
        Q_EMIT KeyPress(ascii);
    }
    // Keys the button does not use go on to its window (Enter, Escape, shortcuts).
    if (!handled)
        event->ignore();
}

void ctlStyledButton::keyReleaseEvent(QKeyEvent* event) {
    // Auto-repeat releases are dropped, so holding space gives one click, on the real release.
    if (event->isAutoRepeat())
        return;
    short code = keyCode(*event);
    short shift = shiftCode(event->modifiers());
    Q_EMIT KeyUp(code, shift);
    // Clicks only when space is released after a space press; other keys are passed on to the
    // window.
    if (code != 32 || m_lastKey != 32) {
        event->ignore();
        return;
    }
    // One press, one click: a second stray key-up of space does not click again.
    m_lastKey = 0;
    if (m_checkBoxBehaviour)
        SetValue(!m_value);
    // Not forced, because SetValue may already have redrawn the button.
    redraw(kUp, false);
    repaint();
    Q_EMIT Click();
}

void ctlStyledButton::focusInEvent(QFocusEvent*) {
    // Focus changes only redraw, for the focus frame and default look; they raise no event of
    // their own.
    m_hasFocus = true;
    redrawLast();
}

void ctlStyledButton::focusOutEvent(QFocusEvent*) {
    m_hasFocus = false;
    redrawLast();
}

// ---- life cycle -------------------------------------------------------------------------------

bool ctlStyledButton::event(QEvent* event) {
    if (event->type() == QEvent::Shortcut) {
        const auto* shortcut = static_cast<QShortcutEvent*>(event);
        // Only the shortcut this button grabbed counts; an id of 0 never matches.
        if (shortcut->shortcutId() == m_shortcutId && m_shortcutId != 0) {
            pressFromOutside();
            return true;
        }
    }
    return QWidget::event(event);
}

void ctlStyledButton::paintEvent(QPaintEvent*) {
    const qreal dpr = devicePixelRatioF();
    // Renders again only when drawing is allowed and the cache is missing, at another ratio, or of
    // another size.
    if (m_drawingAllowed && height() > 0 &&
        (m_canvas.isNull() || m_canvas.devicePixelRatio() != dpr ||
         m_canvas.size() != QSize(qCeil(width() * dpr), qCeil(height() * dpr)))) {
        // Moved to a screen of another pixel density, or drawn before the first resize.
        m_canvas = render(dpr);
    }
    QPainter painter(this);
    // When drawing is off, the old image is painted, or nothing if there is none.
    painter.drawImage(0, 0, m_canvas);
}

void ctlStyledButton::resizeEvent(QResizeEvent*) {
    // Layout and region depend on the size, so both are rebuilt before the forced redraw.
    layout();
    applyRegion();
    if (height() > 0)
        redraw(kUp, true);
}

void ctlStyledButton::showEvent(QShowEvent*) {
    // Showing always turns drawing on and recomputes colours, since the parent and palette may
    // have changed while hidden.
    m_drawingAllowed = true;
    computeColours();
    redraw(kUp, true);
}

void ctlStyledButton::hideEvent(QHideEvent*) {
    // Hiding turns drawing off, so redraws made while hidden render nothing.
    m_drawingAllowed = false;
    // A hidden button is not under the pointer: end the hover and its poll now.
    if (m_overTimer->isActive() || m_entered) {
        m_overTimer->stop();
        m_over = false;
        const bool wasEntered = m_entered;
        m_entered = false;
        if (wasEntered)
            Q_EMIT MouseOut();
    }
}

void ctlStyledButton::changeEvent(QEvent* event) {
    // With colour scheme 2, palette and style changes leave the computed colours as they are.
    if ((event->type() == QEvent::PaletteChange || event->type() == QEvent::StyleChange) && m_colorScheme != 2) {
        computeColours();
        redrawLast();
    }
    QWidget::changeEvent(event);
}
