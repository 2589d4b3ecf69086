// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include <QString>
#include <QTreeView>

class QFileSystemModel;
class QTimer;

/// The folder a SelectionChange reports.
class FolderTreeItem {
public:
    explicit FolderTreeItem(QString fullPath = {}) : m_fullPath(std::move(fullPath)) {}
    /// The folder's absolute path ("/" for the root; no trailing separator otherwise).
    const QString& FullPath() const { return m_fullPath; }

private:
    QString m_fullPath;
};

/// The main window's folder tree: the file system's folders (hidden ones left out) from the root
/// down, read lazily as branches open. It raises SelectionChange when the current folder changes:
/// at once for a click or a selection by the program, and once the keys rest for kKeyPause after
/// the keyboard moved it (typing a name or holding an arrow key passes over many folders). Enter,
/// F5 and a click on the selected folder raise it again for that folder. Owned by its pane; GUI
/// thread only.
class FolderTreeview : public QTreeView {
    Q_OBJECT
public:
    /// How long the keys must rest after a keyboard move before the folder is reported.
    static constexpr int kKeyPause = 350; // ms

    explicit FolderTreeview(QWidget* parent = nullptr);

    /// The folder the tree shows as selected, or an empty path.
    QString SelectedPath() const;
    /// Selects `path` and opens the branches above it. `ByProgram` is passed on as SelectionChange's
    /// flag. Returns false when the tree does not know the folder.
    bool SelectPath(const QString& path, bool ByProgram = true);
    /// Raises SelectionChange for the selected folder now, as the user's (a keyboard move still
    /// waiting for its pause is reported by this). Does nothing without a selection.
    void RaiseSelectionChange();
    /// True while a keyboard move waits for the keys to rest.
    bool selectionPending() const;

    QFileSystemModel* model() const { return m_model; }

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;

Q_SIGNALS:
    /// `ByProgram` is true when the program moved the selection (at start-up), false when the user
    /// did; `PreviousPath` is the folder selected before (empty at the first selection).
    void SelectionChange(const FolderTreeItem& Folder, bool ByProgram, const QString& PreviousPath);

private:
    void onCurrentChanged(const QModelIndex& current, const QModelIndex& previous);
    void keepSelectionVisible();
    void showCurrent();
    void raisePending();

    QFileSystemModel* m_model;
    QTimer* m_keyPause;
    bool m_selectingByProgram = false;
    bool m_inKeyPress = false;
    /// A press on the name of the folder that was already selected (a release there reloads it).
    bool m_pressOnSelected = false;
    /// The folder reported last before the keyboard moves that wait for their pause.
    QString m_pendingPrevious;
    /// Folder the program selected whose row may move while the branches above it are still read.
    QString m_keepVisible;
};
