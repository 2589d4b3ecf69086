// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include <QString>
#include <QTreeView>

class QFileSystemModel;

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
/// down, read lazily as branches open. It starts on the user's home folder and raises
/// SelectionChange whenever the current folder changes. Owned by its pane; GUI thread only.
class FolderTreeview : public QTreeView {
    Q_OBJECT
public:
    explicit FolderTreeview(QWidget* parent = nullptr);

    /// The folder the tree shows as selected, or an empty path.
    QString SelectedPath() const;
    /// Selects `path` and opens the branches above it. `ByProgram` is passed on as SelectionChange's
    /// flag. Returns false when the tree does not know the folder.
    bool SelectPath(const QString& path, bool ByProgram = true);

    QFileSystemModel* model() const { return m_model; }

protected:
    void mousePressEvent(QMouseEvent* event) override;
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

    QFileSystemModel* m_model;
    bool m_selectingByProgram = false;
    /// Folder the program selected whose row may move while the branches above it are still read.
    QString m_keepVisible;
};
