// SPDX-License-Identifier: GPL-2.0-or-later
#include "framella/shell/ctlQEXHProgress.h"

#include <QAccessible>
#include <QAccessibleValueInterface>
#include <QAccessibleWidget>
#include <QFontMetrics>
#include <QLinearGradient>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace {

constexpr int kMargin = 2;      // between the widget's edge and the groove
constexpr int kTextPadding = 6; // between the groove's left edge and the title, and before the status

/// What a screen reader learns of the bar: a progress bar named by its title, whose value is the
/// loading count and whose description is the status text ("Complete").
class ProgressAccessible final : public QAccessibleWidget, public QAccessibleValueInterface {
public:
    // The accessible role is ProgressBar, whatever the widget's own class.
    explicit ProgressAccessible(ctlQEXHProgress* bar) : QAccessibleWidget(bar, QAccessible::ProgressBar) {}

    QString text(QAccessible::Text t) const override {
        switch (t) {
        case QAccessible::Name:
            return bar()->Title();
        case QAccessible::Description:
            return bar()->Status();
        case QAccessible::Value:
            // The value text is the number as QString::number formats it, for example "29" for
            // 29.0.
            return QString::number(bar()->Value());
        default:
            return QAccessibleWidget::text(t);
        }
    }
    // Exposing the value interface lets assistive tools read the current and maximum values as
    // numbers, not only as text.
    void* interface_cast(QAccessible::InterfaceType t) override {
        if (t == QAccessible::ValueInterface)
            return static_cast<QAccessibleValueInterface*>(this);
        return QAccessibleWidget::interface_cast(t);
    }
    QVariant currentValue() const override { return bar()->Value(); }
    void setCurrentValue(const QVariant&) override {} // the bar only reports
    // The maximum is whatever SetMax last stored, even zero or negative; the minimum is fixed at
    // 0.
    QVariant maximumValue() const override { return bar()->Max(); }
    QVariant minimumValue() const override { return 0.0; }
    QVariant minimumStepSize() const override { return 1.0; }

private:
    ctlQEXHProgress* bar() const { return static_cast<ctlQEXHProgress*>(widget()); }
};

// The class name and widget check pick this bar only; nullptr lets Qt build the interface for
// every other object its usual way.
QAccessibleInterface* progressAccessibleFactory(const QString& className, QObject* object) {
    if (className == QLatin1String("ctlQEXHProgress") && object && object->isWidgetType())
        return new ProgressAccessible(static_cast<ctlQEXHProgress*>(object));
    return nullptr;
}

} // namespace

ProgressLayout computeProgressLayout(const ProgressInputs& in) {
    ProgressLayout out;
    // std::max keeps the clamp's upper bound at least 0, so a negative widget height or slot
    // height gives a 0-high slot.
    const int slotHeight = std::clamp(in.slotHeight, 0, std::max(0, in.height));
    // Centred vertically, and an odd leftover pixel goes below. With height 24 and slot height 15,
    // the top is (24-15)/2 = 4.
    out.slot = QRect(kMargin, (in.height - slotHeight) / 2, std::max(0, in.width - 2 * kMargin), slotHeight);
    // The inside excludes the 1-px border that paintGroove draws around the slot.
    const QRect inside = out.slot.adjusted(1, 1, -1, -1);
    double fraction = 0;
    if (in.max > 0 && std::isfinite(in.value))
        fraction = std::clamp(in.value / in.max, 0.0, 1.0);
    const int fillWidth = static_cast<int>(std::floor(std::max(0, inside.width()) * fraction));
    if (fillWidth > 0 && inside.height() > 0)
        out.fill = QRect(inside.left(), inside.top(), fillWidth, inside.height());
    const int titleLeft = out.slot.left() + kTextPadding;
    out.title =
        QRect(titleLeft, in.titleOffsetY, std::max(0, in.statusOffsetX - kTextPadding - titleLeft), in.titleTextHeight);
    out.status = QRect(in.statusOffsetX, in.statusOffsetY, std::max(0, in.width - in.statusOffsetX - kMargin),
                       in.statusTextHeight);
    return out;
}

ctlQEXHProgress::ctlQEXHProgress(QWidget* parent) : QWidget(parent) {
    // The static local installs the factory once per process, on the first bar constructed.
    static const bool factoryInstalled = [] {
        QAccessible::installFactory(progressAccessibleFactory);
        return true;
    }();
    (void)factoryInstalled;
    m_statusFont.bold = true;
    // Laying out here gives the first paint a valid layout before any resize event arrives.
    relayout();
}

void ctlQEXHProgress::SetTitle(const QString& text) {
    m_title = text;
    // Text changes repaint without relayout: the rectangles depend on font heights only, and
    // elision happens at paint time.
    update();
    QAccessibleEvent event(this, QAccessible::NameChanged);
    QAccessible::updateAccessibility(&event);
}

void ctlQEXHProgress::SetStatus(const QString& text) {
    m_status = text;
    update();
    QAccessibleEvent event(this, QAccessible::DescriptionChanged);
    QAccessible::updateAccessibility(&event);
}

void ctlQEXHProgress::SetValue(double value) {
    m_inputs.value = value;
    relayout();
    // Assistive tools hear of each new value; SetMax sends no such event.
    QAccessibleValueChangeEvent event(this, value);
    QAccessible::updateAccessibility(&event);
}

void ctlQEXHProgress::SetMax(double max) {
    m_inputs.max = max;
    relayout();
}

void ctlQEXHProgress::SetStatusOffsetX(int px) {
    m_inputs.statusOffsetX = px;
    relayout();
}

void ctlQEXHProgress::SetSlotHeight(int px) {
    m_inputs.slotHeight = px;
    relayout();
}

void ctlQEXHProgress::SetTitleOffsetY(int px) {
    m_inputs.titleOffsetY = px;
    relayout();
}

void ctlQEXHProgress::SetStatusOffsetY(int px) {
    m_inputs.statusOffsetY = px;
    relayout();
}

void ctlQEXHProgress::SetTitleFont(const FontValue& font) {
    m_titleFont = font;
    relayout();
}

void ctlQEXHProgress::SetStatusFont(const FontValue& font) {
    m_statusFont = font;
    relayout();
}

void ctlQEXHProgress::SetStatusColor(COLORREF colour) {
    m_statusColor = colour;
    update();
}

QSize ctlQEXHProgress::sizeHint() const {
    return {300, 25};
}

void ctlQEXHProgress::resizeEvent(QResizeEvent*) {
    relayout();
}

void ctlQEXHProgress::relayout() {
    m_inputs.width = width();
    m_inputs.height = height();
    // Font heights are measured again on every relayout, so font changes reach the text rectangles
    // here.
    m_inputs.titleTextHeight = QFontMetrics(m_titleFont.toQFont()).height();
    m_inputs.statusTextHeight = QFontMetrics(m_statusFont.toQFont()).height();
    m_layout = computeProgressLayout(m_inputs);
    update();
}

void ctlQEXHProgress::paintEvent(QPaintEvent*) {
    QPainter p(this);
    paintGroove(p);
    paintTexts(p);
}

void ctlQEXHProgress::paintGroove(QPainter& p) const {
    const QRect r = rect();
    QLinearGradient face(r.topLeft(), r.bottomLeft());
    face.setColorAt(0, QColor(0xF7, 0xF7, 0xF7));
    face.setColorAt(1, QColor(0xE4, 0xE4, 0xE4));
    p.fillRect(r, face);
    p.setPen(QColor(0xB8, 0xB8, 0xB8));
    p.drawLine(r.bottomLeft(), r.bottomRight());

    // With no slot (too narrow or too low), only the background and its bottom line are drawn.
    if (m_layout.slot.isEmpty())
        return;
    p.fillRect(m_layout.slot, Qt::white);
    // A pale fill keeps the texts drawn over it legible.
    if (!m_layout.fill.isEmpty()) {
        QLinearGradient fill(m_layout.fill.topLeft(), m_layout.fill.bottomLeft());
        fill.setColorAt(0, QColor(0xD8, 0xEC, 0xFF));
        fill.setColorAt(1, QColor(0xA8, 0xD0, 0xF4));
        p.fillRect(m_layout.fill, fill);
    }
    p.setPen(QColor(0x9A, 0x9A, 0x9A));
    // The outline is drawn one pixel smaller because a 1-px pen on drawRect covers width+1 by
    // height+1 pixels, which would spill past the slot.
    p.drawRect(m_layout.slot.adjusted(0, 0, -1, -1));
}

void ctlQEXHProgress::paintTexts(QPainter& p) const {
    const QFont titleFont = m_titleFont.toQFont();
    p.setFont(titleFont);
    p.setPen(QColor(0x20, 0x20, 0x20));
    // The title is shortened in the middle to fit its rectangle; the status below is shortened at
    // its end.
    const QString title = QFontMetrics(titleFont).elidedText(m_title, Qt::ElideMiddle, m_layout.title.width());
    p.drawText(m_layout.title, Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine, title);

    const QFont statusFont = m_statusFont.toQFont();
    p.setFont(statusFont);
    p.setPen(colours::toQColor(m_statusColor, palette()));
    const QString status = QFontMetrics(statusFont).elidedText(m_status, Qt::ElideRight, m_layout.status.width());
    p.drawText(m_layout.status, Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine, status);
}
