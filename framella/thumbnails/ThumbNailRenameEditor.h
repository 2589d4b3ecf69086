// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include <QMetaObject>
#include <QPointer>

class QLineEdit;
class ctlThumbNailList;

namespace thumbnails {

/// Renaming in the thumbnail list: a line editor over a cell's name box, in the box's font and
/// colour. What the user types changes the cell's shown name only, never the file; the editor closes
/// when editing finishes, the grid moves or the cell goes. Owned by the list; GUI thread only.
class ThumbNailRenameEditor {
public:
    explicit ThumbNailRenameEditor(ctlThumbNailList& list) : m_list(list) {}
    ~ThumbNailRenameEditor();

    void start(int index);
    /// Gives the cell the typed name and closes the editor (nothing when none is open).
    void finish();
    bool isOpen() const;
    /// The cell being renamed (0: none).
    int index() const { return m_index; }

private:
    ctlThumbNailList& m_list;
    QPointer<QLineEdit> m_editor;
    QMetaObject::Connection m_finished;
    int m_index = 0;
};

} // namespace thumbnails
