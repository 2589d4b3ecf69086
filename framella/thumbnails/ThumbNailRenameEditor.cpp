// SPDX-License-Identifier: GPL-2.0-or-later
#include "framella/thumbnails/ThumbNailRenameEditor.h"

#include "framella/thumbnails/ThumbNailCell.h"
#include "framella/thumbnails/ctlThumbNailList.h"

#include <QLineEdit>

namespace thumbnails {

ThumbNailRenameEditor::~ThumbNailRenameEditor() {
    // The list is going: the editor loses the focus while it goes, which must find nothing to do.
    QObject::disconnect(m_finished);
}

bool ThumbNailRenameEditor::isOpen() const {
    return m_editor != nullptr;
}

// Opens at most one editor: a second call while one is open, or an index with no cell, does
// nothing. The editor is a child of the list's viewport, so the cell's name box is moved by the
// cell's top-left in viewport coordinates.
void ThumbNailRenameEditor::start(int index) {
    if (m_editor)
        return;
    const ThumbNailCell* cell = m_list.itemOrNull(index);
    if (!cell)
        return;
    m_index = index;
    auto* editor = new QLineEdit(m_list.viewport());
    m_editor = editor;
    editor->setObjectName(QStringLiteral("txtFileName"));
    editor->setFrame(false);
    editor->setFont(cell->FileNameFont().toQFont());
    editor->setText(cell->FileName());
    editor->setGeometry(cell->layout().nameBox.translated(m_list.itemRect(index).topLeft()));
    QPalette palette = editor->palette();
    palette.setColor(QPalette::Base, colours::toQColor(cell->FileNameBackColor()));
    editor->setPalette(palette);
    // The connection is kept so that finish and the destructor can cut it. Its context object is
    // the editor, so it also ends when the editor is deleted.
    m_finished = QObject::connect(editor, &QLineEdit::editingFinished, editor, [this] { finish(); });
    editor->show();
    editor->setFocus(Qt::MouseFocusReason);
}

void ThumbNailRenameEditor::finish() {
    QLineEdit* editor = m_editor;
    if (!editor)
        return;
    // Cleared first, so a second editingFinished, raised as the hidden editor loses the focus,
    // finds no editor and returns. The cell is looked up again because it may have gone while the
    // editor was open; then the typed name is dropped.
    m_editor = nullptr;
    QObject::disconnect(m_finished);
    const int index = m_index;
    m_index = 0;
    if (ThumbNailCell* cell = m_list.itemOrNull(index))
        cell->renameTo(editor->text());
    editor->hide();
    // deleteLater rather than delete, because finish can run from inside the editor's own
    // editingFinished signal.
    editor->deleteLater();
}

} // namespace thumbnails
