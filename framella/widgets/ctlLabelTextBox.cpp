// SPDX-License-Identifier: GPL-2.0-or-later
#include "framella/widgets/ctlLabelTextBox.h"

#include "common/PropertyTable.h"
#include "common/Rounding.h"

#include <QCoreApplication>
#include <QEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QProxyStyle>

namespace {

// Property names shared by the setters' PropertyChanged signals.
const QString kCaption = QStringLiteral("Caption");
const QString kText = QStringLiteral("Text");

// AlignmentText 1 aligns right and 2 centres. Any other value, 0 or negative included, aligns
// left. The text is vertically centred in every case.
Qt::Alignment boxAlignment(int value) {
    switch (value) {
    case 1:
        return Qt::AlignRight | Qt::AlignVCenter;
    case 2:
        return Qt::AlignHCenter | Qt::AlignVCenter;
    default:
        return Qt::AlignLeft | Qt::AlignVCenter;
    }
}

} // namespace

/// Masks the box with the control's own character rather than the style's.
class ctlLabelTextBox::PasswordStyle final : public QProxyStyle {
public:
    // Starts as '*' and is replaced by the first character given to SetPasswordChar.
    QChar mask = QLatin1Char('*');
    // Answers only the password character hint; every other hint goes to the base style.
    int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                  QStyleHintReturn* returnData) const override {
        if (hint == SH_LineEdit_PasswordCharacter)
            return mask.unicode();
        return QProxyStyle::styleHint(hint, option, widget, returnData);
    }
};

const PropertyTable<ctlLabelTextBox>& ctlLabelTextBox::properties() {
    using T = ctlLabelTextBox;
    // Built once, on the first call, and shared by every instance. Each entry gives the name, the
    // default, the getter and the setter used to initialise, read and write.
    static const PropertyTable<T> table =
        PropertyTable<T>()
            .add<QString>("Caption", QStringLiteral("Label"), &T::Caption, &T::SetCaption)
            .add<QString>("Text", QStringLiteral("TextBox"), &T::Text, &T::SetText)
            .add<bool>("Locked", false, &T::Locked, &T::SetLocked)
            .add<QString>("PasswordChar", QString(), &T::PasswordChar, &T::SetPasswordChar)
            .add<COLORREF>("BackColor", colours::systemColour(colours::kButtonFace), &T::BackColor, &T::SetBackColor)
            .add<COLORREF>("BackColorTextBox", colours::systemColour(colours::kWindow), &T::BackColorTextBox,
                           &T::SetBackColorTextBox)
            .add<bool>("Border", false, &T::Border, &T::SetBorder)
            .add<COLORREF>("BorderColor", colours::systemColour(colours::kWindowText), &T::BorderColor,
                           &T::SetBorderColor)
            .add<short>("BorderWidth", short(1), &T::BorderWidth, &T::SetBorderWidth)
            .add<int>("CellPadding", 4, &T::CellPadding, &T::SetCellPadding)
            .addWithDefault<FontValue>(
                "FontCaption", [](const T& c) { return c.AmbientFont(); }, &T::FontCaption, &T::SetFontCaption)
            .addWithDefault<FontValue>(
                "FontText", [](const T& c) { return c.AmbientFont(); }, &T::FontText, &T::SetFontText)
            .add<int>("Layout", 0, &T::Layout, &T::SetLayout)
            .add<COLORREF>("ColorCaption", colours::systemColour(colours::kButtonText), &T::ColorCaption,
                           &T::SetColorCaption)
            .add<COLORREF>("ColorText", colours::systemColour(colours::kWindowText), &T::ColorText, &T::SetColorText)
            // Stored as a single-precision number; the box takes it as whole pixels.
            .add<float>(
                "WidthTextBox", 100.0f, [](const T& c) { return static_cast<float>(c.WidthTextBox()); },
                [](T& c, float v) { c.SetWidthTextBox(rounding::roundToInt(v)); })
            // Always stored; a missing value leaves the box's alignment as it is.
            .addAlwaysStored<short>(
                "AlignmentText", [](const T& c) { return static_cast<short>(c.AlignmentText()); },
                [](const T& c) { return static_cast<short>(c.AlignmentText()); },
                [](T& c, short v) { c.SetAlignmentText(v); })
            .add<short>(
                "BorderStyleTextBox", short(1), [](const T& c) { return static_cast<short>(c.BorderStyleTextBox()); },
                [](T& c, short v) { c.SetBorderStyleTextBox(v); })
            .add<short>(
                "BorderStyleLabel", short(0), [](const T& c) { return static_cast<short>(c.BorderStyleLabel()); },
                [](T& c, short v) { c.SetBorderStyleLabel(v); });
    return table;
}

ctlLabelTextBox::ctlLabelTextBox(QWidget* parent) : QWidget(parent) {
    m_label = new QLabel(QStringLiteral("Label"), this);
    m_label->setObjectName(QStringLiteral("lblLabel"));
    m_label->setMargin(0);
    m_label->setIndent(0);
    m_text = new QLineEdit(QStringLiteral("TextBox"), this);
    m_text->setObjectName(QStringLiteral("txtTextBox"));
    // The box starts without a frame; SetBorderStyleTextBox switches it later.
    m_text->setFrame(false);
    m_label->setBuddy(m_text);
    // Created after the box, so the box goes first when the control's children are destroyed.
    m_passwordStyle = new PasswordStyle;
    // QWidget::setStyle does not take ownership, so the control is made the style's parent and
    // deletes it.
    m_passwordStyle->setParent(this);
    m_text->setStyle(m_passwordStyle);
    setAutoFillBackground(true);
    // Focus given to the control goes to the text box.
    setFocusProxy(m_text);
    // Any change of the box's text, typed or set by code, emits Change.
    connect(m_text, &QLineEdit::textChanged, this, [this] { Q_EMIT Change(); });

    // The setters run here lay out against the parts' current places.
    InitProperties();
    // The layout's starting places are the parts' current geometry, because
    // computeLabelTextBoxLayout takes the previous places as input.
    m_places.label = QRectF(m_label->geometry());
    m_places.box = QRectF(m_text->geometry());
    layoutParts();
}

ctlLabelTextBox::~ctlLabelTextBox() = default;

void ctlLabelTextBox::InitProperties() {
    properties().initialise(*this);
    // A text box placed new has no border line; the stored default is the single line.
    SetBorderStyleTextBox(0);
}

void ctlLabelTextBox::ReadProperties(const PropertyBag& bag) {
    properties().read(*this, bag);
}

void ctlLabelTextBox::WriteProperties(PropertyBag& bag) const {
    properties().write(*this, bag);
}

QString ctlLabelTextBox::Caption() const {
    return m_label->text();
}

void ctlLabelTextBox::SetCaption(const QString& value) {
    m_label->setText(value);
    // The label keeps its '&' marks, while the box's name drops them and is trimmed: "&Name: "
    // becomes "Name:".
    m_label->setAccessibleName(value);
    m_text->setAccessibleName(QString(value).remove(QLatin1Char('&')).trimmed());
    // A caption change only resizes the label in place and does not move the box.
    sizeLabelToCaption();
    Q_EMIT PropertyChanged(kCaption);
}

QString ctlLabelTextBox::Text() const {
    return m_text->text();
}

void ctlLabelTextBox::SetText(const QString& value) {
    m_text->setText(value);
    Q_EMIT PropertyChanged(kText);
}

void ctlLabelTextBox::SetPasswordChar(const QString& value) {
    m_passwordChar = value;
    // An empty value shows plain text. Otherwise only the first character masks: "#!" masks with
    // '#'.
    if (value.isEmpty()) {
        m_text->setEchoMode(QLineEdit::Normal);
    } else {
        m_passwordStyle->mask = value.at(0);
        // The box asks its style for the character when the style changes.
        QEvent styleChanged(QEvent::StyleChange);
        // sendEvent delivers the event at once, so the box reads the new mask before password echo
        // is switched on.
        QCoreApplication::sendEvent(m_text, &styleChanged);
        m_text->setEchoMode(QLineEdit::Password);
    }
    Q_EMIT PropertyChanged(QStringLiteral("PasswordChar"));
}

bool ctlLabelTextBox::Locked() const {
    return m_text->isReadOnly();
}

void ctlLabelTextBox::SetLocked(bool value) {
    m_text->setReadOnly(value);
    Q_EMIT PropertyChanged(QStringLiteral("Locked"));
}

void ctlLabelTextBox::SetBackColor(COLORREF value) {
    m_backColor = value;
    applyColours();
    Q_EMIT PropertyChanged(QStringLiteral("BackColor"));
}

void ctlLabelTextBox::SetBackColorTextBox(COLORREF value) {
    m_backColorTextBox = value;
    applyColours();
    Q_EMIT PropertyChanged(QStringLiteral("BackColorTextBox"));
}

void ctlLabelTextBox::SetBorder(bool value) {
    m_border = value;
    // The border is drawn in paintEvent, so its setters only ask for a repaint.
    update();
    Q_EMIT PropertyChanged(QStringLiteral("Border"));
}

void ctlLabelTextBox::SetBorderColor(COLORREF value) {
    m_borderColor = value;
    update();
    Q_EMIT PropertyChanged(QStringLiteral("BorderColor"));
}

void ctlLabelTextBox::SetBorderWidth(short value) {
    m_borderWidth = value;
    update();
    Q_EMIT PropertyChanged(QStringLiteral("BorderWidth"));
}

void ctlLabelTextBox::SetCellPadding(int value) {
    m_cellPadding = value;
    layoutParts();
    Q_EMIT PropertyChanged(QStringLiteral("CellPadding"));
}

void ctlLabelTextBox::SetFontCaption(const FontValue& value) {
    m_fontCaption = value;
    m_label->setFont(value.toQFont());
    sizeLabelToCaption();
    Q_EMIT PropertyChanged(QStringLiteral("FontCaption"));
}

void ctlLabelTextBox::SetFontText(const FontValue& value) {
    m_fontText = value;
    m_text->setFont(value.toQFont());
    layoutParts();
    Q_EMIT PropertyChanged(QStringLiteral("FontText"));
}

void ctlLabelTextBox::SetLayout(int value) {
    m_layout = value;
    layoutParts();
    Q_EMIT PropertyChanged(QStringLiteral("Layout"));
}

void ctlLabelTextBox::SetColorCaption(COLORREF value) {
    m_colorCaption = value;
    applyColours();
    Q_EMIT PropertyChanged(QStringLiteral("ColorCaption"));
}

void ctlLabelTextBox::SetColorText(COLORREF value) {
    m_colorText = value;
    applyColours();
    Q_EMIT PropertyChanged(QStringLiteral("ColorText"));
}

void ctlLabelTextBox::SetWidthTextBox(int value) {
    m_widthTextBox = value;
    layoutParts();
    Q_EMIT PropertyChanged(QStringLiteral("WidthTextBox"));
}

void ctlLabelTextBox::SetAlignmentText(int value) {
    m_alignmentText = value;
    m_text->setAlignment(boxAlignment(value));
    Q_EMIT PropertyChanged(QStringLiteral("AlignmentText"));
}

void ctlLabelTextBox::SetBorderStyleTextBox(int value) {
    m_borderStyleTextBox = value;
    // Any non-zero style gives the box its frame; 0 removes it.
    m_text->setFrame(value != 0);
    Q_EMIT PropertyChanged(QStringLiteral("BorderStyleTextBox"));
}

void ctlLabelTextBox::SetBorderStyleLabel(int value) {
    m_borderStyleLabel = value;
    // Any non-zero style draws a plain one-pixel box around the label.
    m_label->setFrameStyle(value != 0 ? (QFrame::Box | QFrame::Plain) : QFrame::NoFrame);
    m_label->setLineWidth(1);
    // The frame changes the label's size hint, so the label is resized to fit.
    sizeLabelToCaption();
    Q_EMIT PropertyChanged(QStringLiteral("BorderStyleLabel"));
}

QSizeF ctlLabelTextBox::captionSize() const {
    return QSizeF(m_label->sizeHint());
}

// The label sizes itself to its caption where it stands; the parts move at the next layout.
void ctlLabelTextBox::sizeLabelToCaption() {
    // Only the size changes; the label keeps its position.
    m_places.label.setSize(captionSize());
    applyPlaces();
}

void ctlLabelTextBox::layoutParts() {
    fields::LabelTextBoxInputs in;
    in.control = QSizeF(size());
    in.borderWidth = m_borderWidth;
    in.cellPadding = m_cellPadding;
    in.boxWidth = m_widthTextBox;
    in.caption = captionSize();
    in.layout = m_layout;
    // The previous places go in with the inputs, and the result replaces them.
    m_places = fields::computeLabelTextBoxLayout(in, m_places);
    applyPlaces();
    // Repaints so the border follows the new border rectangle.
    update();
}

void ctlLabelTextBox::applyPlaces() {
    m_label->setGeometry(fields::toWidgetRect(m_places.label));
    m_text->setGeometry(fields::toWidgetRect(m_places.box));
}

void ctlLabelTextBox::applyColours() {
    QPalette own = palette();
    own.setColor(QPalette::Window, colours::toQColor(m_backColor));
    setPalette(own);
    QPalette label = m_label->palette();
    label.setColor(QPalette::WindowText, colours::toQColor(m_colorCaption));
    m_label->setPalette(label);
    QPalette box = m_text->palette();
    box.setColor(QPalette::Base, colours::toQColor(m_backColorTextBox));
    box.setColor(QPalette::Text, colours::toQColor(m_colorText));
    m_text->setPalette(box);
}

void ctlLabelTextBox::paintEvent(QPaintEvent*) {
    // Nothing is drawn when the border is off or its width is below 1.
    if (!m_border || m_borderWidth < 1)
        return;
    // The outline lies inside the border rectangle, in whole pixels, so it stays sharp at any scale.
    const QRect r = fields::toWidgetRect(m_places.border);
    // The line width is capped by the larger side. Each strip is also capped by its own side, so a
    // width of 30 on a 100 x 20 rectangle makes the top strip fill all 20 rows.
    const int w = std::min<int>(m_borderWidth, std::max(r.width(), r.height()));
    const QColor colour = colours::toQColor(m_borderColor);
    QPainter painter(this);
    // Top, bottom, left and right strips, each `w` pixels thick, drawn inside the rectangle.
    painter.fillRect(QRect(r.left(), r.top(), r.width(), std::min(w, r.height())), colour);
    // QRect::bottom is the last row, top + height - 1. For a rectangle at top 0, 20 high, with w =
    // 3, the strip covers rows 17 to 19.
    painter.fillRect(QRect(r.left(), r.bottom() - w + 1, r.width(), std::min(w, r.height())), colour);
    painter.fillRect(QRect(r.left(), r.top(), std::min(w, r.width()), r.height()), colour);
    painter.fillRect(QRect(r.right() - w + 1, r.top(), std::min(w, r.width()), r.height()), colour);
}

// Every resize lays out the parts and repaints the border.
void ctlLabelTextBox::resizeEvent(QResizeEvent*) {
    layoutParts();
}

// Showing only repaints; the layout is kept as it is.
void ctlLabelTextBox::showEvent(QShowEvent*) {
    update();
}
