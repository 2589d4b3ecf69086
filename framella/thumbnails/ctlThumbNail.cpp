// SPDX-License-Identifier: GPL-2.0-or-later
#include "framella/thumbnails/ctlThumbNail.h"

#include "framella/thumbnails/AutoVerbMenu.h"

#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>

using thumbnails::CellPart;

namespace {

bool raisesCellEvents(CellPart part) {
    return part == CellPart::Surface || part == CellPart::Picture;
}

} // namespace

ctlThumbNail::ctlThumbNail(ErrorReporter& reporter, QWidget* parent)
    : QWidget(parent), m_cell(reporter, this), m_menu(createAutoVerbMenu(this)) {
    setFocusPolicy(Qt::StrongFocus);
    m_cell.setDevicePixelRatio(devicePixelRatioF());
    m_cell.InitProperties();
    m_cell.setSize(width(), height());
}

ctlThumbNail::~ctlThumbNail() {
    // An open editor loses the focus while the children go; this cell must not hear of it then.
    if (m_editor)
        disconnect(m_editor, nullptr, this, nullptr);
}

bool ctlThumbNail::focusFrameShown() const {
    if (m_editor && m_editor->hasFocus())
        return true;
    return hasFocus() && m_focusPart != CellPart::CheckBox;
}

void ctlThumbNail::cellChanged(const ThumbNailCell&) {
    update();
}

void ctlThumbNail::cellPropertyChanged(const ThumbNailCell&, const QString& name) {
    Q_EMIT PropertyChanged(name);
}

bool ctlThumbNail::event(QEvent* event) {
    // Moved to a screen with another pixel density: the picture is drawn again for it.
    if (event->type() == QEvent::ScreenChangeInternal)
        m_cell.setDevicePixelRatio(devicePixelRatioF());
    return QWidget::event(event);
}

void ctlThumbNail::paintEvent(QPaintEvent*) {
    m_cell.setDevicePixelRatio(devicePixelRatioF());
    QPainter painter(this);
    paintThumbNailCell(painter, m_cell, CellPaintOptions{focusFrameShown(), this});
}

void ctlThumbNail::resizeEvent(QResizeEvent*) {
    m_cell.setSize(width(), height());
}

void ctlThumbNail::showEvent(QShowEvent*) {
    m_cell.setDevicePixelRatio(devicePixelRatioF());
    update();
}

void ctlThumbNail::mousePressEvent(QMouseEvent* event) {
    m_pressedPart = m_cell.partAt(event->position().toPoint());
    m_focusPart = m_pressedPart;
    update();
    if (m_pressedPart == CellPart::NameBox && !m_cell.NoRename() && event->button() == Qt::LeftButton)
        startRename();
}

void ctlThumbNail::mouseReleaseEvent(QMouseEvent* event) {
    const CellPart pressed = m_pressedPart;
    m_pressedPart = CellPart::Outside;
    if (m_releaseAfterDoubleClick) {
        m_releaseAfterDoubleClick = false;
        return;
    }
    const QPoint pos = event->position().toPoint();
    const CellPart released = m_cell.partAt(pos);
    if (pressed == CellPart::CheckBox) {
        if (released == CellPart::CheckBox && event->button() == Qt::LeftButton)
            m_cell.toggleCheckBox();
        return;
    }
    if (!raisesCellEvents(pressed))
        return;
    m_cell.mouseReleased(event->button());
    if (released == CellPart::Outside)
        return;
    switch (m_cell.click()) {
    case CellClick::Click:
        Q_EMIT Click();
        break;
    case CellClick::RightClick:
        Q_EMIT RightClick();
        break;
    case CellClick::ShowMenu:
        m_menu->popup(mapToGlobal(pos));
        break;
    }
}

void ctlThumbNail::mouseDoubleClickEvent(QMouseEvent* event) {
    const CellPart part = m_cell.partAt(event->position().toPoint());
    if (!raisesCellEvents(part)) {
        mousePressEvent(event);
        return;
    }
    m_releaseAfterDoubleClick = true;
    Q_EMIT DblClick();
}

void ctlThumbNail::focusInEvent(QFocusEvent*) {
    update();
}

void ctlThumbNail::focusOutEvent(QFocusEvent*) {
    update();
}

void ctlThumbNail::startRename() {
    if (m_editor)
        return;
    m_editor = new QLineEdit(this);
    m_editor->setObjectName(QStringLiteral("txtFileName"));
    m_editor->setFrame(false);
    m_editor->setFont(m_cell.FileNameFont().toQFont());
    m_editor->setText(m_cell.FileName());
    m_editor->setGeometry(m_cell.layout().nameBox);
    QPalette palette = m_editor->palette();
    palette.setColor(QPalette::Base, colours::toQColor(m_cell.FileNameBackColor()));
    m_editor->setPalette(palette);
    connect(m_editor, &QLineEdit::editingFinished, this, &ctlThumbNail::finishRename);
    m_editor->show();
    m_editor->setFocus(Qt::MouseFocusReason);
}

void ctlThumbNail::finishRename() {
    QLineEdit* editor = m_editor;
    if (!editor)
        return;
    m_editor = nullptr;
    m_cell.renameTo(editor->text());
    editor->hide();
    editor->deleteLater();
}
