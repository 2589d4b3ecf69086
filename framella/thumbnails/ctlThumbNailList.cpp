// SPDX-License-Identifier: GPL-2.0-or-later
#include "framella/thumbnails/ctlThumbNailList.h"

#include "common/AppError.h"
#include "common/ErrorReport.h"
#include "common/PropertyTable.h"
#include "framella/thumbnails/AutoVerbMenu.h"
#include "framella/thumbnails/FolderLoader.h"
#include "framella/thumbnails/LoadFailures.h"
#include "framella/thumbnails/ThumbNailAccessible.h"
#include "platform/picture/PictureLoader.h"

#include <QAccessible>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QPointer>
#include <QScrollBar>
#include <QToolTip>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <optional>

using thumbnails::CellPart;

namespace {

constexpr int kScrollBarExtent = 17;
constexpr int kLargeChange = 200;
constexpr int kSmallChange = 1;
constexpr int kWheelPixelsPerNotch = 60;
// Without a wait for a picture the load still lets input through this often.
constexpr int kYieldIntervalMs = 50;

const QString kSource = QStringLiteral("ctlThumbNailList");

[[noreturn]] void throwSubscriptOutOfRange() {
    throw AppError(errors::kSubscriptOutOfRange, QStringLiteral("Subscript out of range"), kSource);
}

} // namespace

/// One folder load as the list sees it. A superseded run is only marked, and the local loop that
/// waits for its next file is told to return.
struct ctlThumbNailList::LoadRun {
    bool cancelled = false;
    QEventLoop* loop = nullptr; // the local loop waiting for a result

    void wake() {
        if (loop)
            loop->quit();
    }
};

/// The visible window onto the grid (picThumbListContainer). It paints the surface and the cells
/// and hands every input event to the list.
class ctlThumbNailList::Viewport final : public QWidget {
public:
    explicit Viewport(ctlThumbNailList& list) : QWidget(&list), m_list(&list) {
        setObjectName(QStringLiteral("picThumbListContainer"));
        setFocusPolicy(Qt::StrongFocus);
        setAttribute(Qt::WA_OpaquePaintEvent);
    }
    /// The list is going away: events that still arrive (the focus leaving) go nowhere.
    void detach() { m_list = nullptr; }

protected:
    void paintEvent(QPaintEvent* event) override {
        if (!m_list)
            return;
        QPainter painter(this);
        m_list->paintViewport(painter, event->rect());
    }
    void mousePressEvent(QMouseEvent* event) override {
        if (m_list)
            m_list->viewportPress(event);
    }
    void mouseReleaseEvent(QMouseEvent* event) override {
        if (m_list)
            m_list->viewportRelease(event);
    }
    void mouseDoubleClickEvent(QMouseEvent* event) override {
        if (m_list)
            m_list->viewportDoubleClick(event);
    }
    void keyPressEvent(QKeyEvent* event) override {
        if (m_list)
            m_list->viewportKey(event);
    }
    void wheelEvent(QWheelEvent* event) override {
        if (m_list)
            m_list->viewportWheel(event);
    }
    void focusInEvent(QFocusEvent* event) override {
        if (m_list)
            m_list->viewportFocus(true, event->reason());
    }
    void focusOutEvent(QFocusEvent* event) override {
        if (m_list)
            m_list->viewportFocus(false, event->reason());
    }
    bool event(QEvent* event) override {
        // A cell whose file could not be read tells why.
        if (event->type() == QEvent::ToolTip && m_list) {
            const auto* help = static_cast<QHelpEvent*>(event);
            const int index = m_list->indexAt(help->pos());
            const QString reason = index > 0 ? m_list->Item(index)->loadFailure() : QString();
            if (reason.isEmpty())
                QToolTip::hideText();
            else
                QToolTip::showText(help->globalPos(), reason, this);
            return true;
        }
        return QWidget::event(event);
    }

private:
    ctlThumbNailList* m_list;
};

ctlThumbNailList::ctlThumbNailList(PictureLoader& loader, ErrorReporter& reporter, QWidget* parent)
    : QWidget(parent), m_reporter(reporter), m_folder(new thumbnails::FolderLoader(loader, this)) {
    connect(m_folder, &thumbnails::FolderLoader::fileReady, this, &ctlThumbNailList::showLoaded);
    connect(m_folder, &thumbnails::FolderLoader::redrawn, this, &ctlThumbNailList::redrawn);

    auto templateCell = std::make_unique<ThumbNailCell>(reporter, static_cast<CellHost*>(this));
    m_devicePixelRatio = devicePixelRatioF();
    templateCell->setDevicePixelRatio(m_devicePixelRatio);
    PropertyBag templateState;
    templateState.write(QStringLiteral("FileNameBackColor"), COLORREF{0x00C0FFC0u}, COLORREF{0x00C0E0FFu});
    templateState.write(QStringLiteral("PictureBorder"), 0, 1);
    templateState.write(QStringLiteral("BackColor"), COLORREF{0x00C0FFFFu},
                        colours::systemColour(colours::kButtonFace));
    templateCell->ReadProperties(templateState);
    templateCell->setSize(105, 113);
    templateCell->Move(0, 0);
    m_cells.push_back(std::move(templateCell));

    m_viewport = new Viewport(*this);
    m_vsr = new QScrollBar(Qt::Vertical, this);
    m_vsr->setObjectName(QStringLiteral("vsrThumbList"));
    m_hsr = new QScrollBar(Qt::Horizontal, this);
    m_hsr->setObjectName(QStringLiteral("hsrThumbList"));
    for (QScrollBar* bar : {m_vsr, m_hsr}) {
        bar->setRange(0, 0);
        bar->setSingleStep(kSmallChange);
        bar->setPageStep(kLargeChange);
        bar->setEnabled(false);
    }
    m_vsr->resize(kScrollBarExtent, 0);
    m_hsr->resize(0, kScrollBarExtent);
    connect(m_vsr, &QScrollBar::valueChanged, this, [this](int value) { scrollTo(m_surface.left(), -value); });
    connect(m_hsr, &QScrollBar::valueChanged, this, [this](int value) { scrollTo(-value, m_surface.top()); });
    m_menu = createAutoVerbMenu(this);
    thumbnails::accessibility::install();
    setFocusProxy(m_viewport);
    placeParts();
}

ctlThumbNailList::~ctlThumbNailList() {
    // A load waiting in its local loop sees the cancellation when that loop returns. Workers are
    // not waited for: what they find later goes nowhere.
    cancelLoad();
    if (m_editor)
        disconnect(m_editor, nullptr, this, nullptr);
    m_viewport->detach();
}

void ctlThumbNailList::cancelLoad() {
    if (!m_load)
        return;
    m_load->cancelled = true;
    m_load->wake();
    m_load.reset();
    m_folder->cancel();
}

// ---------------------------------------------------------------------------------------------
// Loading

bool ctlThumbNailList::LoadPicturesFromPath(const QString& SearchPath, const QString& FileFilter) {
    Clear(); // stops a running load too
    auto run = std::make_shared<LoadRun>();
    m_load = run;
    const QPointer<ctlThumbNailList> self(this);
    const auto superseded = [&] { return self.isNull() || run->cancelled; };
    const auto finished = [&] {
        if (m_load == run)
            m_load.reset();
        m_folder->cancel();
    };

    QStringList names;
    try {
        names = thumbnails::listPictureFiles(SearchPath, FileFilter);
    } catch (...) {
        finished();
        throw;
    }
    const int total = static_cast<int>(names.size());
    if (total == 0) {
        finished();
        return true;
    }
    Q_EMIT BeforeLoadFromPath(SearchPath, total);
    if (superseded())
        return false;

    // The whole grid at once: every cell in its place with its name; the pictures fill in as they
    // arrive, those in view first.
    QStringList paths;
    paths.reserve(total);
    for (const QString& name : std::as_const(names)) {
        paths.append(thumbnails::joinPath(SearchPath, name));
        AddItem(nullptr, paths.last(), 0, true);
    }
    ArrangeItems(false);
    m_folder->start(paths, renderSize(), ThumbNailCell::pictureBackground());
    updateVisibleRange();

    std::vector<AppError> failures;
    QElapsedTimer sinceYield;
    sinceYield.start();
    for (int i = 0; i < total; ++i) {
        bool yielded = false;
        if (m_folder->isReady(i) && sinceYield.elapsed() > kYieldIntervalMs) {
            QCoreApplication::processEvents();
            yielded = true;
            if (superseded())
                return false;
        }
        while (!m_folder->isReady(i)) {
            QEventLoop loop;
            run->loop = &loop;
            connect(m_folder, &thumbnails::FolderLoader::fileReady, &loop, [&loop, i](int index) {
                if (index == i)
                    loop.quit();
            });
            loop.exec();
            run->loop = nullptr;
            yielded = true;
            if (superseded())
                return false;
        }
        if (yielded)
            sinceYield.restart();
        thumbnails::LoadedFile result = m_folder->take(i);
        if (result.error)
            failures.push_back(*result.error);
        if (i + 1 < static_cast<int>(m_cells.size()) && m_cells[static_cast<std::size_t>(i + 1)]) {
            ThumbNailCell& cell = *m_cells[static_cast<std::size_t>(i + 1)];
            if (result.picture && !cell.Picture()) {
                cell.setRenderedPicture(std::move(result.picture), std::move(result.image));
                cell.SetFileName(paths.at(i));
                if (!keepsImage(i + 1))
                    cell.dropPictureImage();
                else
                    redrawIfStale(i + 1);
            } else if (!result.picture && result.error) {
                cell.setLoadFailure(result.error->description());
            }
        }
        Q_EMIT LoadFromPath(SearchPath, names.at(i), i, i + 1, total);
        if (superseded())
            return false;
    }
    Q_EMIT AfterLoadFromPath(SearchPath, total);
    if (superseded())
        return false;
    // The cells stand where the arrangement puts them; only a grid that changed shape meanwhile is
    // arranged again, so a view scrolled during the load stays where it is.
    if (m_columns == GetColumnCount() && m_rows == GetRowCount())
        UpdateScrollBars();
    else
        ArrangeItems(false);
    finished();
    if (!failures.empty())
        throw thumbnails::loadFailureError(failures, total);
    return true;
}

void ctlThumbNailList::showLoaded(int fileIndex) {
    const auto index = static_cast<std::size_t>(fileIndex + 1);
    if (!m_load || index >= m_cells.size() || !m_cells[index] || m_cells[index]->Picture())
        return;
    thumbnails::LoadedFile loaded = m_folder->peek(fileIndex);
    if (!loaded.picture)
        return;
    ThumbNailCell& cell = *m_cells[index];
    const QString path = cell.FilePath();
    cell.setRenderedPicture(std::move(loaded.picture), std::move(loaded.image));
    cell.SetFileName(path);
    if (!keepsImage(fileIndex + 1))
        cell.dropPictureImage();
    else
        redrawIfStale(fileIndex + 1);
}

bool ctlThumbNailList::keepsImage(int index) const {
    return index >= m_keepFirst && index <= m_keepLast;
}

void ctlThumbNailList::keepImagesNear(int first, int last) {
    // Two screenfuls either side stay drawn, so scrolling back a little needs no redraw; memory
    // then follows the size of the view, not of the folder.
    const int span = last - first + 1;
    m_keepFirst = std::max(1, first - 2 * span);
    m_keepLast = last + 2 * span;
    const int n = ItemCount();
    for (int i = 1; i <= n; ++i) {
        ThumbNailCell* cell = m_cells[static_cast<std::size_t>(i)].get();
        if (!cell || !cell->Picture() || cell->FilePath().isEmpty())
            continue;
        if (!keepsImage(i)) {
            if (!cell->pictureImage().isNull())
                cell->dropPictureImage();
        } else if (i >= first && i <= last) {
            redrawIfStale(i);
        }
    }
}

void ctlThumbNailList::redrawIfStale(int index) {
    const ThumbNailCell* cell = m_cells[static_cast<std::size_t>(index)].get();
    if (cell && cell->needsRedraw() && !cell->FilePath().isEmpty() && m_redrawing.insert(index).second)
        m_folder->redraw(index, cell->FilePath(), cell->pictureDeviceSize());
}

void ctlThumbNailList::syncDevicePixelRatio() {
    const qreal ratio = m_viewport->devicePixelRatioF();
    if (ratio == m_devicePixelRatio)
        return;
    m_devicePixelRatio = ratio;
    for (const auto& cell : m_cells) {
        if (!cell)
            continue;
        // Cells of a folder are drawn again on the pool, those in view first; a picture the program
        // gave a cell directly has no file to go back to and is drawn here.
        const bool fromFile = !cell->FilePath().isEmpty();
        cell->setDevicePixelRatio(ratio, fromFile ? ThumbNailCell::Redraw::Later : ThumbNailCell::Redraw::Now);
    }
    m_folder->setRenderSize(renderSize());
    m_viewport->update();
    updateVisibleRange();
}

void ctlThumbNailList::redrawn(int index, const QImage& image) {
    m_redrawing.erase(index);
    if (index < 1 || index > ItemCount() || !m_cells[static_cast<std::size_t>(index)] || !keepsImage(index))
        return;
    m_cells[static_cast<std::size_t>(index)]->restorePictureImage(image);
}

void ctlThumbNailList::updateVisibleRange() {
    if (m_columns <= 0 || ItemCount() == 0)
        return;
    const int pitch = m_cells[0]->Height() + m_cellPadding;
    if (pitch <= 0)
        return;
    const int top = std::max(0, -m_surface.top());
    const int firstRow = std::max(0, top - m_cellPadding) / pitch;
    const int lastRow = std::max(firstRow, (top + viewportInnerSize().height()) / pitch);
    const int first = firstRow * m_columns;
    const int last = (lastRow + 1) * m_columns - 1;
    if (m_folder->running())
        m_folder->setVisibleRange(first, last);
    keepImagesNear(first + 1, last + 1);
}

QSize ctlThumbNailList::renderSize() const {
    return m_cells[0]->pictureDeviceSize();
}

ThumbNailCell* ctlThumbNailList::AddItem(PicturePtr picImage, const QString& FileName, int, bool NoArrange) {
    const ThumbNailCell& templateCell = *m_cells[0];
    auto cell = std::make_unique<ThumbNailCell>(m_reporter, static_cast<CellHost*>(this));
    cell->setDevicePixelRatio(templateCell.devicePixelRatio());
    cell->copyPropertiesFrom(templateCell);
    cell->setSize(templateCell.Width(), templateCell.Height());
    cell->Move(templateCell.Left(), templateCell.Top());
    ThumbNailCell* added = cell.get();
    m_cells.push_back(std::move(cell));
    if (picImage)
        added->SetPicture(std::move(picImage));
    if (!FileName.isEmpty())
        added->SetFileName(FileName);
    added->SetVisible(true);
    if (!NoArrange)
        ArrangeItems(false);
    return added;
}

void ctlThumbNailList::RemoveItem(int Index) {
    Item(Index);
    if (Index == 0)
        throwSubscriptOutOfRange();
    if (m_editIndex == Index)
        finishRename();
    const QRect dirty = itemRect(Index);
    m_cells[static_cast<std::size_t>(Index)].reset();
    while (m_cells.size() > 1 && !m_cells.back())
        m_cells.pop_back();
    m_gaps = static_cast<int>(std::count(m_cells.begin() + 1, m_cells.end(), nullptr));
    thumbnails::accessibility::notifyReset(m_viewport);
    if (m_selected == Index)
        m_selected = 0;
    if (m_current == Index)
        m_current = 0;
    if (m_menuIndex == Index)
        m_menuIndex = 0;
    m_firstUnplaced = std::min(m_firstUnplaced, ItemCount() + 1);
    m_viewport->update(dirty);
    ArrangeItems(false);
}

void ctlThumbNailList::Clear() {
    cancelLoad();
    m_folder->forgetRedraws();
    m_redrawing.clear();
    m_keepFirst = 1;
    m_keepLast = std::numeric_limits<int>::max();
    if (m_editor)
        finishRename();
    if (m_cells.size() <= 1)
        return;
    m_cells.resize(1);
    m_gaps = 0;
    m_selected = 0;
    m_current = 0;
    m_menuIndex = 0;
    m_pressedIndex = -1;
    m_firstUnplaced = 1;
    m_viewport->update();
    thumbnails::accessibility::notifyReset(m_viewport);
}

ThumbNailCell* ctlThumbNailList::Item(int Index) const {
    if (Index < 0 || static_cast<std::size_t>(Index) >= m_cells.size() || !m_cells[static_cast<std::size_t>(Index)])
        throwSubscriptOutOfRange();
    return m_cells[static_cast<std::size_t>(Index)].get();
}

ThumbNailCell* ctlThumbNailList::itemOrNull(int index) const {
    if (index < 1 || static_cast<std::size_t>(index) >= m_cells.size())
        return nullptr;
    return m_cells[static_cast<std::size_t>(index)].get();
}

void ctlThumbNailList::toggleItemCheck(int index) {
    if (ThumbNailCell* cell = itemOrNull(index))
        cell->toggleCheckBox();
}

void ctlThumbNailList::selectItem(int index) {
    if (!itemOrNull(index))
        return;
    setCurrent(index);
    ensureVisible(index);
}

void ctlThumbNailList::openItem(int index) {
    if (!itemOrNull(index))
        return;
    setCurrent(index);
    Q_EMIT ItemDblClick(index);
}

void ctlThumbNailList::showItemMenu(int index) {
    ThumbNailCell* cell = itemOrNull(index);
    if (!cell)
        return;
    if (cell->AutoVerbMenu()) {
        m_menuIndex = index;
        m_menu->popup(m_viewport->mapToGlobal(itemRect(index).center()));
    } else {
        Q_EMIT ItemRightClick(index);
    }
}

int ctlThumbNailList::ItemCount() const {
    return static_cast<int>(m_cells.size()) - 1;
}

int ctlThumbNailList::IndexOf(const ThumbNailCell* cell) const {
    for (std::size_t i = 0; i < m_cells.size(); ++i)
        if (cell && m_cells[i].get() == cell)
            return static_cast<int>(i);
    return -1;
}

ThumbNailCell* ctlThumbNailList::SelectedItem() const {
    return m_selected > 0 && m_selected <= ItemCount() ? m_cells[static_cast<std::size_t>(m_selected)].get() : nullptr;
}

ThumbNailCell* ctlThumbNailList::menuCell() const {
    return m_menuIndex > 0 && m_menuIndex <= ItemCount() ? m_cells[static_cast<std::size_t>(m_menuIndex)].get()
                                                         : nullptr;
}

// ---------------------------------------------------------------------------------------------
// The grid

namespace {
int borderWidth(int borderStyle) {
    return borderStyle == 1 ? 1 : 0;
}
} // namespace

QSize ctlThumbNailList::viewportInnerSize() const {
    // From the control's own size, so that it holds before the first resize event as well.
    const int border = borderWidth(m_borderStyle);
    return {std::max(0, width() - m_vsr->width()) - 2 * border, std::max(0, height() - m_hsr->height()) - 2 * border};
}

int ctlThumbNailList::GetColumnCount() const {
    const int inner = viewportInnerSize().width();
    return thumbnails::columnCount(inner, {m_cells[0]->Width(), m_cells[0]->Height(), m_cellPadding});
}

int ctlThumbNailList::GetRowCount() const {
    return thumbnails::rowCount(ItemCount(), GetColumnCount());
}

void ctlThumbNailList::ArrangeItems(bool LastOnly) {
    const int n = ItemCount();
    if (n == 0)
        return;
    const thumbnails::GridMetrics grid{m_cells[0]->Width(), m_cells[0]->Height(), m_cellPadding};
    const int cols = GetColumnCount();
    const int rows = thumbnails::rowCount(n, cols);
    for (int a = LastOnly ? n : 1; a <= n; ++a) {
        if (ThumbNailCell* cell = m_cells[static_cast<std::size_t>(a)].get()) {
            const QPoint at = thumbnails::cellPosition(a, cols, grid);
            cell->Move(at.x(), at.y());
        }
    }
    if (!LastOnly || m_firstUnplaced == n)
        m_firstUnplaced = n + 1;
    if (m_editor)
        finishRename();
    m_surface = QRect(QPoint(0, 0), thumbnails::surfaceSize(cols, rows, grid));
    UpdateScrollBars();
    // The surface is back at the top-left corner; so are the bars.
    m_vsr->setValue(0);
    m_hsr->setValue(0);
    m_columns = cols;
    m_rows = rows;
    m_viewport->update();
    updateVisibleRange();
}

void ctlThumbNailList::UpdateScrollBars() {
    const QSize inner = viewportInnerSize();
    m_vMax = thumbnails::scrollMaximum(m_surface.height(), inner.height());
    m_hMax = thumbnails::scrollMaximum(m_surface.width(), inner.width());
    m_vsr->setRange(0, std::max(0, m_vMax));
    m_vsr->setEnabled(m_vMax > 0);
    m_hsr->setRange(0, std::max(0, m_hMax));
    m_hsr->setEnabled(m_hMax > 0);
}

void ctlThumbNailList::placeParts() {
    const int w = width();
    const int h = height();
    const int viewportWidth = w - m_vsr->width();
    const int viewportHeight = h - m_hsr->height();
    if (viewportWidth >= 0 && viewportHeight >= 0)
        m_viewport->setGeometry(0, 0, viewportWidth, viewportHeight);
    if (w - m_vsr->width() >= 0)
        m_vsr->setGeometry(w - m_vsr->width(), 0, m_vsr->width(), m_viewport->height());
    if (h - m_hsr->height() >= 0)
        m_hsr->setGeometry(0, h - m_hsr->height(), m_viewport->width(), m_hsr->height());
    if (m_columns == 0 && ItemCount() == 0) {
        // Before the first arrangement the surface fills the viewport.
        const int border = borderWidth(m_borderStyle);
        m_surface.setSize(
            QSize(std::max(0, m_viewport->width() - 2 * border), std::max(0, m_viewport->height() - 2 * border)));
    }
    if (m_columns == GetColumnCount() && m_rows == GetRowCount())
        UpdateScrollBars();
    else
        ArrangeItems(false);
    updateVisibleRange();
}

void ctlThumbNailList::resizeEvent(QResizeEvent*) {
    placeParts();
}

void ctlThumbNailList::scrollTo(int left, int top) {
    if (m_editor)
        finishRename();
    const QPoint delta = QPoint(left, top) - m_surface.topLeft();
    m_surface.moveTo(left, top);
    // What stays in view moves with the surface; only the strip it uncovers is painted.
    const int border = borderWidth(m_borderStyle);
    const QRect inner = m_viewport->rect().adjusted(border, border, -border, -border);
    if (m_viewport->isVisible() && std::abs(delta.x()) < inner.width() && std::abs(delta.y()) < inner.height())
        m_viewport->scroll(delta.x(), delta.y(), inner);
    else
        m_viewport->update();
    updateVisibleRange();
}

QRect ctlThumbNailList::itemRect(int Index) const {
    const ThumbNailCell* cell = Item(Index);
    const int border = borderWidth(m_borderStyle);
    return cell->rect().translated(m_surface.topLeft() + QPoint(border, border));
}

int ctlThumbNailList::indexAt(QPoint viewportPoint) const {
    const int border = borderWidth(m_borderStyle);
    const QRect inner = m_viewport->rect().adjusted(border, border, -border, -border);
    if (!inner.contains(viewportPoint))
        return 0;
    const QPoint onSurface = viewportPoint - m_surface.topLeft() - QPoint(border, border);
    // Later cells lie above earlier ones, and unplaced cells above the placed ones.
    for (int i = ItemCount(); i >= 1; --i) {
        const ThumbNailCell* cell = m_cells[static_cast<std::size_t>(i)].get();
        if (cell && cell->Visible() && cell->rect().contains(onSurface))
            return i;
    }
    return 0;
}

void ctlThumbNailList::paintViewport(QPainter& painter, const QRect& exposed) {
    syncDevicePixelRatio(); // the window may have moved to a screen of another density
    const int border = borderWidth(m_borderStyle);
    const QRect inner = m_viewport->rect().adjusted(border, border, -border, -border);
    painter.fillRect(exposed, colours::toQColor(m_backColor));
    painter.setClipRect(inner.intersected(exposed));
    const QPoint origin = m_surface.topLeft() + QPoint(border, border);
    painter.fillRect(QRect(origin, m_surface.size()), colours::toQColor(m_backColorList));

    const auto paintCell = [&](int i) {
        const ThumbNailCell& cell = *m_cells[static_cast<std::size_t>(i)];
        painter.save();
        painter.translate(origin + cell.rect().topLeft());
        const bool focus =
            (m_viewport->hasFocus() && i == m_current && !m_focusOnCheckBox) || (m_editor && m_editIndex == i);
        paintThumbNailCell(painter, cell, CellPaintOptions{focus, m_viewport});
        painter.restore();
    };
    const QRect visible = exposed.intersected(inner).translated(-origin);
    const int n = ItemCount();
    const int firstUnplaced = std::min(m_firstUnplaced, n + 1);
    for (int i = 1; i < firstUnplaced; ++i) {
        const ThumbNailCell* cell = m_cells[static_cast<std::size_t>(i)].get();
        if (cell && cell->Visible() && cell->rect().intersects(visible))
            paintCell(i);
    }
    // Cells not yet placed stand on one spot; only those the topmost does not cover need drawing.
    int top = 0;
    for (int i = n; i >= firstUnplaced && top == 0; --i)
        if (m_cells[static_cast<std::size_t>(i)] && m_cells[static_cast<std::size_t>(i)]->Visible())
            top = i;
    if (top != 0) {
        const QRect topRect = m_cells[static_cast<std::size_t>(top)]->rect();
        for (int i = firstUnplaced; i <= top; ++i) {
            const ThumbNailCell* cell = m_cells[static_cast<std::size_t>(i)].get();
            if (cell && cell->Visible() && cell->rect().intersects(visible) &&
                (i == top || !topRect.contains(cell->rect())))
                paintCell(i);
        }
    }
    painter.setClipping(false);
    if (border > 0) {
        painter.setPen(colours::toQColor(colours::systemColour(colours::kWindowFrame)));
        painter.setBrush(Qt::NoBrush);
        painter.drawRect(m_viewport->rect().adjusted(0, 0, -1, -1));
    }
}

void ctlThumbNailList::cellChanged(const ThumbNailCell& cell) {
    if (!m_viewport || m_cells.empty() || &cell == m_cells[0].get() || !cell.Visible())
        return;
    const int border = borderWidth(m_borderStyle);
    m_viewport->update(cell.rect().translated(m_surface.topLeft() + QPoint(border, border)));
}

void ctlThumbNailList::cellPropertyChanged(const ThumbNailCell&, const QString&) {}

void ctlThumbNailList::cellCheckedChanged(const ThumbNailCell& cell) {
    if (QAccessible::isActive())
        thumbnails::accessibility::notifyStateChanged(*this, m_viewport, IndexOf(&cell));
}

void ctlThumbNailList::setCurrent(int index) {
    if (m_current > 0 && m_current <= ItemCount() && m_cells[static_cast<std::size_t>(m_current)])
        m_viewport->update(itemRect(m_current));
    m_current = index;
    if (index > 0) {
        m_selected = index;
        m_viewport->update(itemRect(index));
        thumbnails::accessibility::notifyFocus(*this, m_viewport, index);
    }
}

void ctlThumbNailList::ensureVisible(int index) {
    const QRect onSurface = Item(index)->rect();
    const int viewHeight = viewportInnerSize().height();
    const int viewWidth = viewportInnerSize().width();
    int v = m_vsr->value();
    if (onSurface.top() - m_cellPadding < v)
        v = onSurface.top() - m_cellPadding;
    else if (onSurface.bottom() + 1 + m_cellPadding > v + viewHeight)
        v = onSurface.bottom() + 1 + m_cellPadding - viewHeight;
    int h = m_hsr->value();
    if (onSurface.left() - m_cellPadding < h)
        h = onSurface.left() - m_cellPadding;
    else if (onSurface.right() + 1 + m_cellPadding > h + viewWidth)
        h = onSurface.right() + 1 + m_cellPadding - viewWidth;
    m_vsr->setValue(v);
    m_hsr->setValue(h);
}

// ---------------------------------------------------------------------------------------------
// Input

void ctlThumbNailList::viewportPress(QMouseEvent* event) {
    const QPoint pos = event->position().toPoint();
    const int index = indexAt(pos);
    m_pressedIndex = index;
    m_pressedPart = CellPart::Outside;
    if (index == 0)
        return;
    m_pressedPart = Item(index)->partAt(pos - itemRect(index).topLeft());
    m_focusOnCheckBox = m_pressedPart == CellPart::CheckBox;
    if (m_editor && m_editIndex != index)
        finishRename();
    setCurrent(index);
    if (m_pressedPart == CellPart::NameBox && !Item(index)->NoRename() && event->button() == Qt::LeftButton)
        startRename(index);
}

void ctlThumbNailList::viewportRelease(QMouseEvent* event) {
    const int pressed = m_pressedIndex;
    const CellPart pressedPart = m_pressedPart;
    m_pressedIndex = -1;
    m_pressedPart = CellPart::Outside;
    if (m_releaseAfterDoubleClick) {
        m_releaseAfterDoubleClick = false;
        return;
    }
    const QPoint pos = event->position().toPoint();
    if (pressed == 0) {
        if (m_viewport->rect().contains(pos))
            backgroundReleased(event->button());
        return;
    }
    if (pressed < 0 || pressed > ItemCount() || !m_cells[static_cast<std::size_t>(pressed)])
        return;
    ThumbNailCell& cell = *m_cells[static_cast<std::size_t>(pressed)];
    const CellPart released =
        indexAt(pos) == pressed ? cell.partAt(pos - itemRect(pressed).topLeft()) : CellPart::Outside;
    if (pressedPart == CellPart::CheckBox) {
        if (released == CellPart::CheckBox && event->button() == Qt::LeftButton)
            cell.toggleCheckBox();
        return;
    }
    if (pressedPart != CellPart::Surface && pressedPart != CellPart::Picture)
        return;
    cell.mouseReleased(event->button());
    if (released == CellPart::Outside)
        return;
    switch (cell.click()) {
    case CellClick::Click:
        Q_EMIT ItemClick(pressed);
        break;
    case CellClick::RightClick:
        Q_EMIT ItemRightClick(pressed);
        break;
    case CellClick::ShowMenu:
        m_menuIndex = pressed;
        m_menu->popup(m_viewport->mapToGlobal(pos));
        break;
    }
}

void ctlThumbNailList::viewportDoubleClick(QMouseEvent* event) {
    const QPoint pos = event->position().toPoint();
    const int index = indexAt(pos);
    if (index == 0) {
        m_releaseAfterDoubleClick = true;
        Q_EMIT DblClick();
        return;
    }
    const CellPart part = Item(index)->partAt(pos - itemRect(index).topLeft());
    if (part != CellPart::Surface && part != CellPart::Picture) {
        viewportPress(event);
        return;
    }
    setCurrent(index);
    m_releaseAfterDoubleClick = true;
    Q_EMIT ItemDblClick(index);
}

void ctlThumbNailList::backgroundReleased(Qt::MouseButton button) {
    m_rightButtonUp = button == Qt::RightButton;
    if (m_rightButtonUp)
        Q_EMIT RightClick();
    else
        Q_EMIT Click();
}

void ctlThumbNailList::mouseReleaseEvent(QMouseEvent* event) {
    if (m_backgroundReleaseAfterDoubleClick) {
        m_backgroundReleaseAfterDoubleClick = false;
        return;
    }
    if (rect().contains(event->position().toPoint()))
        backgroundReleased(event->button());
}

void ctlThumbNailList::mouseDoubleClickEvent(QMouseEvent*) {
    m_backgroundReleaseAfterDoubleClick = true;
    Q_EMIT DblClick();
}

void ctlThumbNailList::viewportKey(QKeyEvent* event) {
    using thumbnails::GridMove;
    std::optional<GridMove> move;
    switch (event->key()) {
    case Qt::Key_Left:
        move = GridMove::Left;
        break;
    case Qt::Key_Right:
        move = GridMove::Right;
        break;
    case Qt::Key_Up:
        move = GridMove::Up;
        break;
    case Qt::Key_Down:
        move = GridMove::Down;
        break;
    case Qt::Key_Home:
        move = GridMove::Home;
        break;
    case Qt::Key_End:
        move = GridMove::End;
        break;
    case Qt::Key_Space:
        toggleItemCheck(m_current);
        return;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        openItem(m_current);
        return;
    case Qt::Key_Menu:
        showItemMenu(m_current);
        return;
    case Qt::Key_F10:
        if (event->modifiers() & Qt::ShiftModifier) {
            showItemMenu(m_current);
            return;
        }
        event->ignore();
        return;
    default:
        event->ignore();
        return;
    }
    const int n = ItemCount();
    int target = thumbnails::movedIndex(m_current, *move, std::max(1, m_columns), n);
    // Skip indexes whose cell was removed, in the direction of the move.
    const int step = (*move == GridMove::Left || *move == GridMove::Up || *move == GridMove::End) ? -1 : 1;
    while (target >= 1 && target <= n && !m_cells[static_cast<std::size_t>(target)])
        target += step;
    if (target < 1 || target > n)
        return;
    m_focusOnCheckBox = false;
    setCurrent(target);
    ensureVisible(target);
}

void ctlThumbNailList::viewportWheel(QWheelEvent* event) {
    const QPoint pixels = event->pixelDelta();
    const QPoint angle = event->angleDelta();
    const int dy = !pixels.isNull() ? pixels.y() : angle.y() * kWheelPixelsPerNotch / 120;
    const int dx = !pixels.isNull() ? pixels.x() : angle.x() * kWheelPixelsPerNotch / 120;
    if (dy != 0 && m_vsr->isEnabled())
        m_vsr->setValue(m_vsr->value() - dy);
    else if (dy != 0 && m_hsr->isEnabled())
        m_hsr->setValue(m_hsr->value() - dy);
    if (dx != 0 && m_hsr->isEnabled())
        m_hsr->setValue(m_hsr->value() - dx);
    event->accept();
}

void ctlThumbNailList::viewportFocus(bool in, Qt::FocusReason reason) {
    if (in && m_current == 0 && (reason == Qt::TabFocusReason || reason == Qt::BacktabFocusReason)) {
        for (int i = 1; i <= ItemCount(); ++i) {
            if (m_cells[static_cast<std::size_t>(i)]) {
                m_focusOnCheckBox = false;
                setCurrent(i);
                break;
            }
        }
    } else if (in && m_current > 0) {
        m_selected = m_current;
    }
    if (m_current > 0 && m_current <= ItemCount() && m_cells[static_cast<std::size_t>(m_current)])
        m_viewport->update(itemRect(m_current));
}

void ctlThumbNailList::startRename(int index) {
    if (m_editor)
        return;
    const ThumbNailCell& cell = *Item(index);
    m_editIndex = index;
    m_editor = new QLineEdit(m_viewport);
    m_editor->setObjectName(QStringLiteral("txtFileName"));
    m_editor->setFrame(false);
    m_editor->setFont(cell.FileNameFont().toQFont());
    m_editor->setText(cell.FileName());
    m_editor->setGeometry(cell.layout().nameBox.translated(itemRect(index).topLeft()));
    QPalette palette = m_editor->palette();
    palette.setColor(QPalette::Base, colours::toQColor(cell.FileNameBackColor()));
    m_editor->setPalette(palette);
    connect(m_editor, &QLineEdit::editingFinished, this, &ctlThumbNailList::finishRename);
    m_editor->show();
    m_editor->setFocus(Qt::MouseFocusReason);
}

void ctlThumbNailList::finishRename() {
    QLineEdit* editor = m_editor;
    if (!editor)
        return;
    m_editor = nullptr;
    const int index = m_editIndex;
    m_editIndex = 0;
    if (index > 0 && index <= ItemCount() && m_cells[static_cast<std::size_t>(index)])
        m_cells[static_cast<std::size_t>(index)]->renameTo(editor->text());
    editor->hide();
    editor->deleteLater();
}

// ---------------------------------------------------------------------------------------------
// Property set

void ctlThumbNailList::propertyChanged(const char* name) {
    Q_EMIT PropertyChanged(QString::fromLatin1(name));
}

void ctlThumbNailList::SetBackColor(COLORREF value) {
    m_backColor = value;
    m_backColorList = value;
    propertyChanged("BackColor");
    m_viewport->update();
}

void ctlThumbNailList::SetBackColorList(COLORREF value) {
    m_backColorList = value;
    propertyChanged("BackColorList");
    m_viewport->update();
}

void ctlThumbNailList::SetBorderStyle(int value) {
    m_borderStyle = static_cast<std::int16_t>(value);
    propertyChanged("BorderStyle");
    UpdateScrollBars();
    m_viewport->update();
}

void ctlThumbNailList::SetCellPadding(int value) {
    m_cellPadding = value;
    propertyChanged("CellPadding");
    ArrangeItems(false);
}

COLORREF ctlThumbNailList::BackColorThumbNail() const {
    return m_cells[0]->BackColor();
}
void ctlThumbNailList::SetBackColorThumbNail(COLORREF value) {
    m_cells[0]->SetBackColor(value);
    propertyChanged("BackColorThumbNail");
}
COLORREF ctlThumbNailList::BackColorFileName() const {
    return m_cells[0]->FileNameBackColor();
}
void ctlThumbNailList::SetBackColorFileName(COLORREF value) {
    m_cells[0]->SetFileNameBackColor(value);
    propertyChanged("BackColorFileName");
}
int ctlThumbNailList::BorderStylePicture() const {
    return m_cells[0]->PictureBorder();
}
void ctlThumbNailList::SetBorderStylePicture(int value) {
    m_cells[0]->SetPictureBorder(value);
    propertyChanged("BorderStylePicture");
}
FontValue ctlThumbNailList::FontFileName() const {
    return m_cells[0]->FileNameFont();
}
void ctlThumbNailList::SetFontFileName(const FontValue& value) {
    m_cells[0]->SetFileNameFont(value);
    propertyChanged("FontFileName");
}
bool ctlThumbNailList::NoRename() const {
    return m_cells[0]->NoRename();
}
void ctlThumbNailList::SetNoRename(bool value) {
    m_cells[0]->SetNoRename(value);
    propertyChanged("NoRename");
}
int ctlThumbNailList::CellPaddingThumbNail() const {
    return m_cells[0]->CellPadding();
}
void ctlThumbNailList::SetCellPaddingThumbNail(int value) {
    m_cells[0]->SetCellPadding(value);
    propertyChanged("CellPaddingThumbNail");
}
int ctlThumbNailList::HeightThumbNail() const {
    return m_cells[0]->Height();
}
void ctlThumbNailList::SetHeightThumbNail(int value) {
    m_cells[0]->setSize(m_cells[0]->Width(), value);
    propertyChanged("HeightThumbNail");
    ArrangeItems(false);
}
int ctlThumbNailList::WidthThumbNail() const {
    return m_cells[0]->Width();
}
void ctlThumbNailList::SetWidthThumbNail(int value) {
    m_cells[0]->setSize(value, m_cells[0]->Height());
    propertyChanged("WidthThumbNail");
    ArrangeItems(false);
}
bool ctlThumbNailList::AutoCheckUncheck() const {
    return m_cells[0]->AutoCheckUncheck();
}
void ctlThumbNailList::SetAutoCheckUncheck(bool value) {
    m_cells[0]->SetAutoCheckUncheck(value);
    propertyChanged("AutoCheckUncheck");
}
bool ctlThumbNailList::AutoVerbMenu() const {
    return m_cells[0]->AutoVerbMenu();
}
void ctlThumbNailList::SetAutoVerbMenu(bool value) {
    m_cells[0]->SetAutoVerbMenu(value);
    propertyChanged("AutoVerbMenu");
}
bool ctlThumbNailList::FileNameBox() const {
    return m_cells[0]->FileNameBox();
}
void ctlThumbNailList::SetFileNameBox(bool value) {
    m_cells[0]->SetFileNameBox(value);
    propertyChanged("FileNameBox");
}
bool ctlThumbNailList::CheckBox() const {
    return m_cells[0]->CheckBox();
}
void ctlThumbNailList::SetCheckBox(bool value) {
    m_cells[0]->SetCheckBox(value);
    propertyChanged("CheckBox");
}
COLORREF ctlThumbNailList::FocusColor() const {
    return m_cells[0]->FocusColor();
}
void ctlThumbNailList::SetFocusColor(COLORREF value) {
    m_cells[0]->SetFocusColor(value);
}
COLORREF ctlThumbNailList::FocusBackColor() const {
    return m_cells[0]->FocusBackColor();
}
void ctlThumbNailList::SetFocusBackColor(COLORREF value) {
    m_cells[0]->SetFocusBackColor(value);
}
int ctlThumbNailList::BorderStyleFileName() const {
    return m_cells[0]->BorderStyleFileName();
}
void ctlThumbNailList::SetBorderStyleFileName(int value) {
    m_cells[0]->SetBorderStyleFileName(value);
    propertyChanged("BorderStyleFileName");
}
QString ctlThumbNailList::ExternalViewer() const {
    return m_cells[0]->ExternalViewer();
}
void ctlThumbNailList::SetExternalViewer(const QString& value) {
    m_cells[0]->SetExternalViewer(value);
    propertyChanged("ExternalViewer");
}
QString ctlThumbNailList::ExternalEditor() const {
    return m_cells[0]->ExternalEditor();
}
void ctlThumbNailList::SetExternalEditor(const QString& value) {
    m_cells[0]->SetExternalEditor(value);
    propertyChanged("ExternalEditor");
}
QString ctlThumbNailList::ExternalPrinter() const {
    return m_cells[0]->ExternalPrinter();
}
void ctlThumbNailList::SetExternalPrinter(const QString& value) {
    m_cells[0]->SetExternalPrinter(value);
    propertyChanged("ExternalPrinter");
}

void ctlThumbNailList::InitProperties() {
    m_cellPadding = 5;
}

const PropertyTable<ctlThumbNailList>& ctlThumbNailList::propertyTable() {
    using L = ctlThumbNailList;
    static const PropertyTable<L> table = [] {
        PropertyTable<L> t;
        // The list's own values go to their fields without redrawing (reading redraws once at the
        // end); the cell values are applied to the template cell, where they are held.
        auto own = [&t](const char* name, auto member, auto defaultValue) {
            using T = decltype(defaultValue);
            t.template add<T>(
                name, defaultValue, [member](const L& l) { return l.*member; },
                [member](L& l, T value) { l.*member = value; });
        };
        auto cell = [&t](const char* name, auto defaultValue, auto get, auto set) {
            using T = decltype(defaultValue);
            t.template add<T>(
                name, defaultValue, [get](const L& l) { return std::invoke(get, *l.m_cells[0]); },
                [set](L& l, T value) { std::invoke(set, *l.m_cells[0], value); });
        };
        own("BackColor", &L::m_backColor, COLORREF{0x00C0C0FFu});
        own("BackColorList", &L::m_backColorList, COLORREF{0x00C0E0FFu});
        cell("BackColorThumbNail", COLORREF{0x00C0FFFFu}, &ThumbNailCell::BackColor, &ThumbNailCell::SetBackColor);
        cell("BackColorFileName", COLORREF{0x00C0FFC0u}, &ThumbNailCell::FileNameBackColor,
             &ThumbNailCell::SetFileNameBackColor);
        t.add<int>(
            "BorderStyle", 1, [](const L& l) { return l.m_borderStyle; },
            [](L& l, int value) { l.m_borderStyle = static_cast<std::int16_t>(value); });
        cell("BorderStylePicture", 1, &ThumbNailCell::PictureBorder, &ThumbNailCell::SetPictureBorder);
        cell("FontFileName", FontValue{}, &ThumbNailCell::FileNameFont, &ThumbNailCell::SetFileNameFont);
        cell("NoRename", true, &ThumbNailCell::NoRename, &ThumbNailCell::SetNoRename);
        own("CellPadding", &L::m_cellPadding, 5);
        cell("CellPaddingThumbNail", 4, &ThumbNailCell::CellPadding, &ThumbNailCell::SetCellPadding);
        cell("HeightThumbNail", 113, &ThumbNailCell::Height,
             [](ThumbNailCell& c, int value) { c.setSize(c.Width(), value); });
        cell("WidthThumbNail", 105, &ThumbNailCell::Width,
             [](ThumbNailCell& c, int value) { c.setSize(value, c.Height()); });
        cell("AutoCheckUncheck", true, &ThumbNailCell::AutoCheckUncheck, &ThumbNailCell::SetAutoCheckUncheck);
        cell("AutoVerbMenu", false, &ThumbNailCell::AutoVerbMenu, &ThumbNailCell::SetAutoVerbMenu);
        cell("FileNameBox", true, &ThumbNailCell::FileNameBox, &ThumbNailCell::SetFileNameBox);
        cell("CheckBox", true, &ThumbNailCell::CheckBox, &ThumbNailCell::SetCheckBox);
        cell("FocusColor", COLORREF{0x00FF0000u}, &ThumbNailCell::FocusColor, &ThumbNailCell::SetFocusColor);
        cell("FocusBackColor", colours::systemColour(colours::kHighlight), &ThumbNailCell::FocusBackColor,
             &ThumbNailCell::SetFocusBackColor);
        cell("BorderStyleFileName", 0, &ThumbNailCell::BorderStyleFileName, &ThumbNailCell::SetBorderStyleFileName);
        cell("ExternalViewer", QString(), &ThumbNailCell::ExternalViewer, &ThumbNailCell::SetExternalViewer);
        cell("ExternalEditor", QString(), &ThumbNailCell::ExternalEditor, &ThumbNailCell::SetExternalEditor);
        cell("ExternalPrinter", QString(), &ThumbNailCell::ExternalPrinter, &ThumbNailCell::SetExternalPrinter);
        return t;
    }();
    return table;
}

void ctlThumbNailList::ReadProperties(const PropertyBag& bag) {
    propertyTable().read(*this, bag);
    UpdateScrollBars();
    m_viewport->update();
}

void ctlThumbNailList::WriteProperties(PropertyBag& bag) const {
    propertyTable().write(*this, bag);
}

PropertyBag ctlThumbNailList::BrowserProperties() {
    // The main window's list, as its form keeps it; the other values are the defaults.
    const COLORREF white = colours::rgb(255, 255, 255);
    const std::pair<const char*, QVariant> values[] = {
        {"BackColor", QVariant::fromValue(white)},
        {"BackColorList", QVariant::fromValue(white)},
        {"BackColorThumbNail", QVariant::fromValue(white)},
        {"BackColorFileName", QVariant::fromValue(COLORREF{0x00FFC0C0u})},
        {"BorderStyle", 0},
        {"BorderStylePicture", 0},
        {"FontFileName", QVariant::fromValue(FontValue{QStringLiteral("Verdana"), 8.25})},
        {"AutoVerbMenu", true},
        {"BorderStyleFileName", 1},
    };
    PropertyBag bag;
    for (const auto& [name, value] : values)
        bag.writeVariant(QString::fromLatin1(name), value, QVariant());
    return bag;
}

QWidget* ctlThumbNailList::viewport() const {
    return m_viewport;
}
