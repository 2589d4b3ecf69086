// SPDX-License-Identifier: GPL-2.0-or-later
#include "framella/shell/FolderTreeview.h"

#include <QApplication>
#include <QDir>
#include <QFileSystemModel>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QScrollBar>
#include <QTimer>

#include <utility>

namespace {
constexpr int kMinimumVisibleName = 80; // px of a folder name that a program selection keeps in view
}

FolderTreeview::FolderTreeview(QWidget* parent)
    : QTreeView(parent), m_model(new QFileSystemModel(this)), m_keyPause(new QTimer(this)) {
    m_keyPause->setSingleShot(true);
    m_keyPause->setInterval(kKeyPause);
    connect(m_keyPause, &QTimer::timeout, this, &FolderTreeview::raisePending);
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
    connect(
        m_model, &QFileSystemModel::directoryLoaded, this, [this] { keepSelectionVisible(); }, Qt::QueuedConnection);
    connect(m_model, &QAbstractItemModel::layoutChanged, this, [this] { keepSelectionVisible(); });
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
    showCurrent();
    return true;
}

void FolderTreeview::onCurrentChanged(const QModelIndex& current, const QModelIndex& previous) {
    if (!current.isValid())
        return;
    if (!m_selectingByProgram)
        m_keepVisible.clear();
    const QString previousPath = previous.isValid() ? m_model->filePath(previous) : QString();
    if (m_inKeyPress && !m_selectingByProgram) {
        // Typing a name or holding an arrow passes over folders the user does not want: the one the
        // keys rest on is reported.
        if (!m_keyPause->isActive())
            m_pendingPrevious = previousPath;
        m_keyPause->start();
        return;
    }
    m_keyPause->stop();
    Q_EMIT SelectionChange(FolderTreeItem(m_model->filePath(current)), m_selectingByProgram, previousPath);
}

void FolderTreeview::raisePending() {
    const QModelIndex current = currentIndex();
    if (current.isValid())
        Q_EMIT SelectionChange(FolderTreeItem(m_model->filePath(current)), false,
                               std::exchange(m_pendingPrevious, QString()));
}

void FolderTreeview::RaiseSelectionChange() {
    if (m_keyPause->isActive()) {
        m_keyPause->stop();
        raisePending();
        return;
    }
    const QModelIndex current = currentIndex();
    if (current.isValid())
        Q_EMIT SelectionChange(FolderTreeItem(m_model->filePath(current)), false, m_model->filePath(current));
}

bool FolderTreeview::selectionPending() const {
    return m_keyPause->isActive();
}

void FolderTreeview::keepSelectionVisible() {
    // Folders are read and sorted in the background; rows above the selection arrive late and push
    // it away until the user takes over.
    if (m_keepVisible.isEmpty())
        return;
    const QModelIndex current = currentIndex();
    if (current.isValid() && m_model->filePath(current) == m_keepVisible)
        showCurrent();
}

void FolderTreeview::showCurrent() {
    const QModelIndex current = currentIndex();
    if (!current.isValid())
        return;
    scrollTo(current, QAbstractItemView::PositionAtCenter);
    // Keep the names of the folders above readable: scroll sideways only for a deep folder.
    QScrollBar* sideways = horizontalScrollBar();
    sideways->setValue(0);
    const QRect row = visualRect(current);
    if (row.left() + kMinimumVisibleName > viewport()->width())
        sideways->setValue(row.left() - indentation());
}

void FolderTreeview::mousePressEvent(QMouseEvent* event) {
    m_keepVisible.clear();
    // Only the folder's name counts, not the branch sign in front of it that opens the folder.
    const QPoint pos = event->position().toPoint();
    const QModelIndex pressed = indexAt(pos);
    m_pressOnSelected = event->button() == Qt::LeftButton && pressed.isValid() && pressed == currentIndex() &&
                        visualRect(pressed).contains(pos);
    QTreeView::mousePressEvent(event);
}

void FolderTreeview::mouseReleaseEvent(QMouseEvent* event) {
    const bool reload = std::exchange(m_pressOnSelected, false) && event->button() == Qt::LeftButton &&
                        indexAt(event->position().toPoint()) == currentIndex();
    QTreeView::mouseReleaseEvent(event);
    // A click on the folder that is already selected shows it again (a click elsewhere reports the
    // new folder through the selection change).
    if (reload)
        RaiseSelectionChange();
}

void FolderTreeview::mouseDoubleClickEvent(QMouseEvent* event) {
    // The second click of a double click opens or closes the branch; the first one did the rest.
    QTreeView::mouseDoubleClickEvent(event);
    m_pressOnSelected = false;
}

void FolderTreeview::keyPressEvent(QKeyEvent* event) {
    m_keepVisible.clear();
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter || event->key() == Qt::Key_F5) &&
        !(event->modifiers() & ~Qt::KeypadModifier)) {
        RaiseSelectionChange();
        event->accept();
        return;
    }
    m_inKeyPress = true;
    QTreeView::keyPressEvent(event);
    m_inKeyPress = false;
}

void FolderTreeview::wheelEvent(QWheelEvent* event) {
    m_keepVisible.clear();
    QTreeView::wheelEvent(event);
}
