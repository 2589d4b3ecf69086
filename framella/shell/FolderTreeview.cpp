// SPDX-License-Identifier: GPL-2.0-or-later
#include "framella/shell/FolderTreeview.h"

#include <QApplication>
#include <QDir>
#include <QFileSystemModel>
#include <QHeaderView>
#include <QItemSelectionModel>

FolderTreeview::FolderTreeview(QWidget* parent) : QTreeView(parent), m_model(new QFileSystemModel(this)) {
    // Without QDir::Hidden, folders whose names start with a dot stay out of the tree.
    m_model->setFilter(QDir::AllDirs | QDir::Drives | QDir::NoDotAndDotDot);
    m_model->setReadOnly(true);
    m_model->setRootPath(QDir::rootPath());
    setModel(m_model);
    for (int column = 1; column < m_model->columnCount(); ++column)
        hideColumn(column);
    setHeaderHidden(true);
    setFrameShape(QFrame::NoFrame);
    // Fills the corner between the scroll bars in the scroll bars' own colour, not the pane's.
    auto* corner = new QWidget(this);
    QPalette cornerPalette = corner->palette();
    cornerPalette.setColor(QPalette::Window, QApplication::palette().color(QPalette::Window));
    corner->setPalette(cornerPalette);
    corner->setAutoFillBackground(true);
    setCornerWidget(corner);
    setUniformRowHeights(true);
    setAnimated(false);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    header()->setSectionResizeMode(0, QHeaderView::ResizeToContents);
    header()->setStretchLastSection(false);
    connect(selectionModel(), &QItemSelectionModel::currentChanged, this, &FolderTreeview::onCurrentChanged);
    connect(m_model, &QFileSystemModel::directoryLoaded, this, &FolderTreeview::onDirectoryLoaded);
}

QString FolderTreeview::SelectedPath() const {
    const QModelIndex current = currentIndex();
    return current.isValid() ? m_model->filePath(current) : QString();
}

bool FolderTreeview::SelectPath(const QString& path, bool ByProgram) {
    const QModelIndex index = m_model->index(QDir::cleanPath(path));
    if (!index.isValid())
        return false;
    for (QModelIndex up = index.parent(); up.isValid(); up = up.parent())
        expand(up);
    m_selectingByProgram = ByProgram;
    setCurrentIndex(index);
    m_selectingByProgram = false;
    m_keepVisible = ByProgram ? m_model->filePath(index) : QString();
    scrollTo(index, QAbstractItemView::PositionAtCenter);
    return true;
}

void FolderTreeview::onCurrentChanged(const QModelIndex& current, const QModelIndex& previous) {
    if (!current.isValid())
        return;
    if (!m_selectingByProgram)
        m_keepVisible.clear();
    const QString previousPath = previous.isValid() ? m_model->filePath(previous) : QString();
    Q_EMIT SelectionChange(FolderTreeItem(m_model->filePath(current)), m_selectingByProgram, previousPath);
}

void FolderTreeview::onDirectoryLoaded(const QString& path) {
    // Folders are read in the background; rows above the selection arrive late and push it away.
    if (m_keepVisible.isEmpty() || !m_keepVisible.startsWith(path))
        return;
    const QModelIndex current = currentIndex();
    if (current.isValid() && m_model->filePath(current) == m_keepVisible)
        scrollTo(current, QAbstractItemView::PositionAtCenter);
}
