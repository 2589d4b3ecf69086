// SPDX-License-Identifier: GPL-2.0-or-later
#include "framella/thumbnails/ctlThumbNailList.h"

#include "common/AppError.h"
#include "common/ErrorReport.h"
#include "common/PropertyTable.h"
#include "framella/thumbnails/AutoVerbMenu.h"
#include "framella/thumbnails/LoadFailures.h"
#include "framella/thumbnails/ThumbNailAccessible.h"
#include "framella/thumbnails/ThumbNailGrid.h"
#include "framella/thumbnails/ThumbNailInput.h"
#include "framella/thumbnails/ThumbNailModel.h"
#include "framella/thumbnails/ThumbNailRenameEditor.h"
#include "framella/thumbnails/ThumbNailView.h"
#include "platform/picture/PictureLoader.h"

#include <QAccessible>
#include <QEventLoop>
#include <QMenu>
#include <QMouseEvent>
#include <QScrollBar>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <functional>

using thumbnails::LoadSession;
using thumbnails::ThumbNailGrid;
using thumbnails::ThumbNailModel;

namespace {

// The vertical bar's width and the horizontal bar's height, set once in the constructor.
// placeParts and viewportInnerSize subtract them from the list's size.
constexpr int kScrollBarExtent = 17;
// The page step and single step of both bars, in surface pixels.
constexpr int kLargeChange = 200;
constexpr int kSmallChange = 1;

const QString kSource = QStringLiteral("ctlThumbNailList");

// An index with no cell raises the application's subscript-out-of-range error, with this control
// as the source.
[[noreturn]] void throwSubscriptOutOfRange() {
    throw AppError(errors::kSubscriptOutOfRange, QStringLiteral("Subscript out of range"), kSource);
}

// Only style 1 has a frame, one pixel wide. That width is taken off each side for the inner rect
// and added to the surface origin.
int borderWidth(int borderStyle) {
    return borderStyle == 1 ? 1 : 0;
}

} // namespace

// The model reports errors to reporter and tells this list, as its CellHost, of cell changes. The
// grid is built over the model, and the input handler gets the rename editor.
ctlThumbNailList::ctlThumbNailList(PictureLoaderPtr loader, ErrorReporter& reporter, QWidget* parent)
    : QWidget(parent),
      m_reporter(reporter),
      m_loader(std::move(loader)),
      m_model(std::make_unique<ThumbNailModel>(reporter, static_cast<CellHost*>(this))),
      m_grid(std::make_unique<ThumbNailGrid>(*m_model)),
      m_rename(std::make_unique<thumbnails::ThumbNailRenameEditor>(*this)),
      m_input(std::make_unique<thumbnails::ThumbNailInput>(*this, *m_rename)) {
    // The template cell gets the ratio before any load, because renderSize reads it for the
    // session.
    m_devicePixelRatio = devicePixelRatioF();
    m_model->templateCell().setDevicePixelRatio(m_devicePixelRatio);

    m_viewport = new thumbnails::ThumbNailView(*this, *m_input);
    // The bars are children of the list beside the viewport, not inside it.
    m_vsr = new QScrollBar(Qt::Vertical, this);
    m_vsr->setObjectName(QStringLiteral("vsrThumbList"));
    m_hsr = new QScrollBar(Qt::Horizontal, this);
    m_hsr->setObjectName(QStringLiteral("hsrThumbList"));
    for (QScrollBar* bar : {m_vsr, m_hsr}) {
        // Range 0..0 and disabled until UpdateScrollBars finds something to scroll.
        bar->setRange(0, 0);
        bar->setSingleStep(kSmallChange);
        bar->setPageStep(kLargeChange);
        bar->setEnabled(false);
    }
    m_vsr->resize(kScrollBarExtent, 0);
    m_hsr->resize(0, kScrollBarExtent);
    // A bar value v puts the surface edge at -v, and the other edge is kept from the current
    // surface. A vertical value of 120 moves the surface top to -120.
    connect(m_vsr, &QScrollBar::valueChanged, this, [this](int value) { scrollTo(m_grid->surface().left(), -value); });
    connect(m_hsr, &QScrollBar::valueChanged, this, [this](int value) { scrollTo(-value, m_grid->surface().top()); });
    m_menu = createAutoVerbMenu(this);
    thumbnails::accessibility::install();
    // Focusing the list focuses the viewport, where keys and focus events reach the input handler.
    setFocusProxy(m_viewport);
    placeParts();
}

// endSession runs before detach. detach makes focus-out events raised while the children are
// destroyed reach no input handler.
ctlThumbNailList::~ctlThumbNailList() {
    // A load waiting in its event loop sees the cancellation when that loop returns. Workers are
    // not waited for: what they find later goes nowhere.
    endSession();
    m_viewport->detach();
}

void ctlThumbNailList::endSession() {
    // m_session is cleared before cancel. Anything the cancellation calls back, such as
    // sessionFinished or isLoading, then sees no session.
    LoadSession* session = m_session;
    if (!session)
        return;
    m_session = nullptr;
    // The session is deleted at once unless it is busy, in which case deleteLater waits for its
    // turn to unwind.
    session->cancel();
    // A session whose own turn is on the stack (it called this list, which stopped it) goes once
    // that turn has returned to the event loop.
    if (session->isBusy())
        session->deleteLater();
    else
        delete session;
}

// ---------------------------------------------------------------------------------------------
// Loading

bool ctlThumbNailList::LoadPicturesFromPath(const QString& SearchPath, const QString& FileFilter,
                                            const QString& SelectFile) {
    // Clear ends any running session, closes the editor and empties the model before the new
    // session starts.
    Clear(); // stops a running load too
    m_selectOnLoad = SelectFile;
    auto outcome = std::make_shared<thumbnails::LoadOutcome>();
    auto* session =
        new LoadSession(m_loader, *m_model, *this, renderSize(), ThumbNailCell::pictureBackground(), nullptr);
    m_session = session;
    // The list may be destroyed while the nested loop runs; its destructor ends the session. After
    // the loop only self is checked before any member is read.
    const QPointer<ctlThumbNailList> self(this);
    QEventLoop loop;
    connect(session, &LoadSession::loadEnded, &loop, &QEventLoop::quit);
    // start can end the load at once, setting outcome->ended; then the loop is not entered, since
    // the quit signal has already gone.
    session->start(SearchPath, FileFilter, outcome);
    // The one event loop of a load: the session brings the listing and the pictures through it.
    if (!outcome->ended)
        loop.exec();
    // A cancelled load, or one whose list is gone, returns false without throwing.
    if (!self || outcome->cancelled)
        return false;
    // The loop returned without the load ending. The session is ended only if it is still this
    // one; a newer load or Clear may have replaced it.
    if (!outcome->ended) {
        // The application is ending and told every loop to return.
        if (m_session == session)
            endSession();
        return false;
    }
    // A listing error is thrown as a copy of the stored one. Any per-file failures are gathered
    // into one error that also carries the total, so true means every file loaded.
    if (outcome->listingError)
        throw AppError(*outcome->listingError);
    if (!outcome->failures.empty())
        throw thumbnails::loadFailureError(outcome->failures, outcome->total);
    return true;
}

// Only a running load is ended. A finished session is kept, because shownFolder and the folder
// updates use it.
void ctlThumbNailList::cancelLoad() {
    if (isLoading())
        endSession();
}

bool ctlThumbNailList::isLoading() const {
    return m_session && m_session->isLoading();
}

QString ctlThumbNailList::shownFolder() const {
    return m_session ? m_session->searchPath() : QString();
}

// m_makingCells stops cellChanged from repainting for each new cell until sessionCellsMade.
void ctlThumbNailList::sessionListed(const QString& searchPath, int total) {
    Q_EMIT BeforeLoadFromPath(searchPath, total);
    // The session makes a cell per file next; they are drawn once, when the grid stands.
    m_makingCells = true;
}

// Accessibility is reset and the cells are arranged once. Then the requested file is selected and
// scrolled to. The request is cleared whether or not a cell was found.
void ctlThumbNailList::sessionCellsMade() {
    m_makingCells = false;
    thumbnails::accessibility::notifyReset(m_viewport);
    ArrangeItems(false);
    if (!m_selectOnLoad.isEmpty())
        selectFile(m_selectOnLoad);
    m_selectOnLoad.clear();
}

void ctlThumbNailList::sessionFileDone(const QString& searchPath, const QString& name, int fileIndex, int total) {
    // The signal carries the index both as given and plus one; for the third file these are 2 and
    // 3.
    Q_EMIT LoadFromPath(searchPath, name, fileIndex, fileIndex + 1, total);
}

void ctlThumbNailList::sessionFinished(const QString& searchPath, int total) {
    // Handlers of AfterLoadFromPath may destroy the list, clear it, or start another load. The
    // QPointer, the session compare and the cancel check catch each case before any member is
    // touched again.
    const QPointer<ctlThumbNailList> self(this);
    const LoadSession* session = m_session;
    Q_EMIT AfterLoadFromPath(searchPath, total);
    if (!self || !session || m_session != session || session->isCancelled())
        return;
    // The cells stand where the arrangement puts them; only a grid that changed shape meanwhile is
    // arranged again, so a view scrolled during the load stays where it is.
    if (Columns() == GetColumnCount() && Rows() == GetRowCount())
        UpdateScrollBars();
    else
        ArrangeItems(false);
}

// Cells are about to change under the editor and the input state, so both are ended first.
void ctlThumbNailList::sessionCellsChanging() {
    m_rename->finish();
    m_input->reset();
    // The view keeps showing what it shows: the first cell in view stays at its height. Over the
    // batches of one burst it is the same cell, as long as the view stands as the last batch left
    // it (the cells before it come in batches of any size, and each would move it along its row).
    if (const ThumbNailCell* kept = itemOrNull(m_anchorIndex);
        kept && itemRect(m_anchorIndex).top() == m_anchorOffset.y())
        return;
    // A new anchor is the cell at the first place in view; index 0 means none. Its offset is in
    // viewport coordinates, since itemRect adds the surface origin.
    const thumbnails::PlaceRange inView = m_grid->placesInView(viewportInnerSize());
    m_anchorIndex = indexAtPlace(inView.first);
    m_anchorOffset = m_anchorIndex ? itemRect(m_anchorIndex).topLeft() : QPoint();
}

void ctlThumbNailList::sessionFolderChanged(const thumbnails::FolderUpdate& update) {
    // Indexes of removed cells are dropped from selection, current, menu and anchor before the
    // grid reflows.
    for (const int index : update.removed)
        forgetIndex(index);
    if (!update.removed.empty() || !update.added.empty() || !update.renamed.empty())
        thumbnails::accessibility::notifyReset(m_viewport);
    const QSize inner = viewportInnerSize();
    m_grid->reflow(inner);
    // The surface top is chosen so the anchor's top lands back at its recorded viewport height.
    // With an offset of 40, a border of 1 and Top 341, the top is -302. The clamp to [-max(0,
    // verticalMaximum), 0] gives -250 when the maximum is 250.
    if (const ThumbNailCell* anchor = itemOrNull(m_anchorIndex)) {
        const int border = borderWidth(m_borderStyle);
        const int top = m_anchorOffset.y() - border - anchor->Top();
        m_grid->moveSurface(
            QPoint(m_grid->surface().left(), std::clamp(top, -std::max(0, m_grid->verticalMaximum()), 0)));
    }
    // The bars take the surface's new position without moving it again.
    syncScrollBars();
    m_viewport->update();
    updateVisibleRange();
    // The count is existingItemCount, the model's cellCount.
    Q_EMIT FolderChanged(shownFolder(), existingItemCount());
}

void ctlThumbNailList::forgetIndex(int index) {
    // Each of the four indexes that pointed at the cell goes back to 0, meaning none.
    if (m_selected == index)
        m_selected = 0;
    if (m_current == index)
        m_current = 0;
    if (m_menuIndex == index)
        m_menuIndex = 0;
    if (m_anchorIndex == index)
        m_anchorIndex = 0;
}

void ctlThumbNailList::updateVisibleRange() {
    // Nothing is reported without a session, columns or cells. Otherwise the session gets the
    // first and last place in view.
    if (!m_session || m_grid->columns() <= 0 || m_model->cellCount() == 0)
        return;
    const thumbnails::PlaceRange inView = m_grid->placesInView(viewportInnerSize());
    m_session->setVisiblePositions(inView.first, inView.last);
}

QSize ctlThumbNailList::renderSize() const {
    return m_model->templateCell().pictureDeviceSize();
}

// Called from every paint; only a change of ratio does work. The new render size goes to the
// session, and the cells in view are reported again.
void ctlThumbNailList::syncDevicePixelRatio() {
    const qreal ratio = m_viewport->devicePixelRatioF();
    if (ratio == m_devicePixelRatio)
        return;
    m_devicePixelRatio = ratio;
    // Cells of a folder are drawn again on the pool, those in view first.
    m_model->setDevicePixelRatio(ratio);
    if (m_session)
        m_session->setRenderSize(renderSize());
    m_viewport->update();
    updateVisibleRange();
}

// ---------------------------------------------------------------------------------------------
// Cells

ThumbNailCell* ctlThumbNailList::AddItem(PicturePtr picImage, const QString& FileName, int, bool NoArrange) {
    // A new cell is appended and made visible. Only a named cell is remembered by the model.
    ThumbNailCell& added = m_model->append();
    if (picImage)
        added.SetPicture(std::move(picImage));
    if (!FileName.isEmpty()) {
        added.SetFileName(FileName);
        m_model->remember(added);
    }
    added.SetVisible(true);
    // With NoArrange the cell stays unplaced. paintCells draws such cells where they stand.
    if (!NoArrange)
        ArrangeItems(false);
    return &added;
}

void ctlThumbNailList::RemoveItem(int Index) {
    // Item throws for an index with no cell. Index 0, the template cell, passes Item and is
    // refused next.
    Item(Index);
    if (Index == 0)
        throwSubscriptOutOfRange();
    // An editor on this cell is closed first, which gives the cell the typed name before it goes.
    if (m_rename->index() == Index)
        m_rename->finish();
    // Taken before the removal, while the index still resolves.
    const QRect dirty = itemRect(Index);
    m_model->remove({Index});
    forgetIndex(Index);
    thumbnails::accessibility::notifyReset(m_viewport);
    m_viewport->update(dirty);
    ArrangeItems(false);
}

void ctlThumbNailList::Clear() {
    endSession();
    m_rename->finish();
    m_input->reset();
    m_selectOnLoad.clear();
    // With no items, only the session, the editor, the input and the pending selection are reset.
    // The selection indexes are left as they are.
    if (m_model->itemCount() == 0)
        return;
    m_model->clear();
    m_selected = 0;
    m_current = 0;
    m_menuIndex = 0;
    m_viewport->update();
    thumbnails::accessibility::notifyReset(m_viewport);
}

ThumbNailCell* ctlThumbNailList::Item(int Index) const {
    // Index 0 is the template cell, which holds the cell values of the property table.
    if (Index == 0)
        return &m_model->templateCell();
    ThumbNailCell* cell = m_model->cell(Index);
    if (!cell)
        throwSubscriptOutOfRange();
    return cell;
}

// No throw: null when the model has no cell at that index.
ThumbNailCell* ctlThumbNailList::itemOrNull(int index) const {
    return m_model->cell(index);
}

int ctlThumbNailList::ItemCount() const {
    return m_model->itemCount();
}

int ctlThumbNailList::existingItemCount() const {
    return m_model->cellCount();
}

// The cell at a grid place, or 0 when the place is empty.
int ctlThumbNailList::indexAtPlace(int place) const {
    const ThumbNailCell* cell = m_model->cellAt(place);
    return cell ? cell->index() : 0;
}

int ctlThumbNailList::placeOf(int index) const {
    return m_model->positionOf(index);
}

// -1 for null, or for a cell the model does not hold at its own index, such as one from another
// list. 0 for the template cell.
int ctlThumbNailList::IndexOf(const ThumbNailCell* cell) const {
    if (!cell)
        return -1;
    if (cell == &m_model->templateCell())
        return 0;
    return m_model->cell(cell->index()) == cell ? cell->index() : -1;
}

// When no cell has this path, it returns false and leaves current as it was.
bool ctlThumbNailList::selectFile(const QString& path) {
    const ThumbNailCell* cell = m_model->cellForPath(path);
    if (!cell)
        return false;
    setCurrent(cell->index());
    ensureVisible(cell->index());
    return true;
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
    if (cell->AutoVerbMenu())
        popupItemMenu(index, m_viewport->mapToGlobal(itemRect(index).center()));
    else
        Q_EMIT ItemRightClick(index);
}

void ctlThumbNailList::popupItemMenu(int index, QPoint globalPosition) {
    m_menuIndex = index;
    m_menu->popup(globalPosition);
}

ThumbNailCell* ctlThumbNailList::SelectedItem() const {
    return m_model->cell(m_selected);
}

ThumbNailCell* ctlThumbNailList::menuCell() const {
    return m_model->cell(m_menuIndex);
}

// The old current cell is repainted to drop its frame. m_current takes any index, but m_selected
// and the focus notification follow only a real cell.
void ctlThumbNailList::setCurrent(int index) {
    if (itemOrNull(m_current))
        m_viewport->update(itemRect(m_current));
    m_current = index;
    if (itemOrNull(index)) {
        m_selected = index;
        m_viewport->update(itemRect(index));
        thumbnails::accessibility::notifyFocus(*this, m_viewport, index);
    }
}

// Bar values are the surface offsets. A cell above the view is brought to the top with its padding
// above it, and one below to the bottom with its padding below. View height 400, value 0 and a
// cell from 380 to 492 with padding 5 give v = 98. setValue clamps to the range and moves the
// surface through valueChanged.
void ctlThumbNailList::ensureVisible(int index) {
    const QRect onSurface = Item(index)->rect();
    const QSize view = viewportInnerSize();
    const int padding = CellPadding();
    int v = m_vsr->value();
    if (onSurface.top() - padding < v)
        v = onSurface.top() - padding;
    else if (onSurface.bottom() + 1 + padding > v + view.height())
        v = onSurface.bottom() + 1 + padding - view.height();
    int h = m_hsr->value();
    if (onSurface.left() - padding < h)
        h = onSurface.left() - padding;
    else if (onSurface.right() + 1 + padding > h + view.width())
        h = onSurface.right() + 1 + padding - view.width();
    m_vsr->setValue(v);
    m_hsr->setValue(h);
}

// The cell being renamed keeps its frame while its editor is open. Otherwise only the current cell
// has a frame, and only while the viewport has the focus and the focus is not on its check box.
bool ctlThumbNailList::showsFocusFrame(int index) const {
    if (m_rename->isOpen() && m_rename->index() == index)
        return true;
    return m_viewport->hasFocus() && index == m_current && !m_input->focusOnCheckBox();
}

void ctlThumbNailList::cellChanged(const ThumbNailCell& cell) {
    // Skipped while cells are being made, while viewport or model are absent, for the template
    // cell and for hidden cells. Only a cell meeting the viewport is repainted.
    if (m_makingCells || !m_viewport || !m_model || &cell == &m_model->templateCell() || !cell.Visible())
        return;
    const QRect at = cell.rect().translated(surfaceOrigin());
    if (at.intersects(m_viewport->rect()))
        m_viewport->update(at);
}

// Changes to a cell's properties raise no PropertyChanged from the list.
void ctlThumbNailList::cellPropertyChanged(const ThumbNailCell&, const QString&) {}

std::optional<QPoint> ctlThumbNailList::cellPlace(const ThumbNailCell& cell) const {
    // A placed cell stands at its grid place; one added without an arrangement where it was put.
    if (!m_model || !m_grid)
        return std::nullopt;
    // A cell at a place outside [0, placedCount) has no grid place.
    const int place = m_model->positionOf(cell.index());
    if (place < 0 || place >= m_model->placedCount())
        return std::nullopt;
    return m_grid->placeTopLeft(place);
}

void ctlThumbNailList::cellCheckedChanged(const ThumbNailCell& cell) {
    // Only raised while an accessibility client is active.
    if (QAccessible::isActive())
        thumbnails::accessibility::notifyStateChanged(*this, m_viewport, IndexOf(&cell));
}

// ---------------------------------------------------------------------------------------------
// The grid

QSize ctlThumbNailList::viewportInnerSize() const {
    // From the control's own size, so that it holds before the first resize event as well.
    const int border = borderWidth(m_borderStyle);
    // Computed from the list's own size. A 400x300 list with 17-pixel bars and a border of 1 gives
    // 381x281.
    return {std::max(0, width() - m_vsr->width()) - 2 * border, std::max(0, height() - m_hsr->height()) - 2 * border};
}

QRect ctlThumbNailList::viewportInnerRect() const {
    const int border = borderWidth(m_borderStyle);
    return m_viewport->rect().adjusted(border, border, -border, -border);
}

QPoint ctlThumbNailList::surfaceOrigin() const {
    const int border = borderWidth(m_borderStyle);
    // Surface coordinates map to viewport coordinates by adding the surface top-left and the
    // border.
    return m_grid->surface().topLeft() + QPoint(border, border);
}

int ctlThumbNailList::Columns() const {
    return m_grid->columns();
}

int ctlThumbNailList::Rows() const {
    return m_grid->rows();
}

QRect ctlThumbNailList::surfaceGeometry() const {
    return m_grid->surface();
}

int ctlThumbNailList::verticalMaximum() const {
    return m_grid->verticalMaximum();
}

int ctlThumbNailList::horizontalMaximum() const {
    return m_grid->horizontalMaximum();
}

int ctlThumbNailList::GetColumnCount() const {
    return m_grid->columnCount(viewportInnerSize().width());
}

int ctlThumbNailList::GetRowCount() const {
    return m_grid->rowCount(viewportInnerSize().width());
}

// With no cells nothing happens, and bars and view keep their state. Otherwise the cells move, so
// an open editor is closed.
void ctlThumbNailList::ArrangeItems(bool LastOnly) {
    if (m_model->cellCount() == 0)
        return;
    m_grid->arrange(viewportInnerSize(), LastOnly);
    m_rename->finish();
    UpdateScrollBars();
    // The surface is back at the top-left corner; so are the bars.
    m_vsr->setValue(0);
    // setValue signals only when the value changes, and the surface is already at 0, so no extra
    // scroll follows.
    m_hsr->setValue(0);
    m_viewport->update();
    updateVisibleRange();
}

void ctlThumbNailList::UpdateScrollBars() {
    // The maxima are recomputed for the current inner size, and each bar is enabled only when
    // there is something to scroll.
    m_grid->updateMaxima(viewportInnerSize());
    const int vMax = m_grid->verticalMaximum();
    const int hMax = m_grid->horizontalMaximum();
    m_vsr->setRange(0, std::max(0, vMax));
    m_vsr->setEnabled(vMax > 0);
    m_hsr->setRange(0, std::max(0, hMax));
    m_hsr->setEnabled(hMax > 0);
}

// The signal blockers keep setValue from calling scrollTo, which would close the editor and scroll
// the viewport a second time.
void ctlThumbNailList::syncScrollBars() {
    // The surface was placed already: the bars follow it without moving it again.
    const QSignalBlocker blockVertical(m_vsr);
    const QSignalBlocker blockHorizontal(m_hsr);
    UpdateScrollBars();
    m_vsr->setValue(-m_grid->surface().top());
    m_hsr->setValue(-m_grid->surface().left());
}

void ctlThumbNailList::placeParts() {
    const int w = width();
    const int h = height();
    // The viewport gets the list minus the bars. The bars sit on the right and bottom edges, as
    // long as the viewport's height and width, so the corner stays empty. A negative size leaves
    // that part where it was.
    const int viewportWidth = w - m_vsr->width();
    const int viewportHeight = h - m_hsr->height();
    if (viewportWidth >= 0 && viewportHeight >= 0)
        m_viewport->setGeometry(0, 0, viewportWidth, viewportHeight);
    if (w - m_vsr->width() >= 0)
        m_vsr->setGeometry(w - m_vsr->width(), 0, m_vsr->width(), m_viewport->height());
    if (h - m_hsr->height() >= 0)
        m_hsr->setGeometry(0, h - m_hsr->height(), m_viewport->width(), m_hsr->height());
    // Before the first arrangement of an empty list, the surface is made the size of the inner
    // viewport.
    if (Columns() == 0 && ItemCount() == 0) {
        // Before the first arrangement the surface fills the viewport.
        const int border = borderWidth(m_borderStyle);
        m_grid->fillViewport(
            QSize(std::max(0, m_viewport->width() - 2 * border), std::max(0, m_viewport->height() - 2 * border)));
    }
    // A change of grid shape rearranges, which sends the view back to the top-left. The same shape
    // only updates the bar ranges.
    if (Columns() == GetColumnCount() && Rows() == GetRowCount())
        UpdateScrollBars();
    else
        ArrangeItems(false);
    updateVisibleRange();
}

void ctlThumbNailList::resizeEvent(QResizeEvent*) {
    placeParts();
}

void ctlThumbNailList::mouseReleaseEvent(QMouseEvent* event) {
    m_input->listReleased(event);
}

void ctlThumbNailList::mouseDoubleClickEvent(QMouseEvent*) {
    m_input->listDoubleClicked();
}

void ctlThumbNailList::scrollTo(int left, int top) {
    m_rename->finish();
    // delta is the move from the old surface position to the new one. When it is smaller than the
    // inner rect both ways, QWidget::scroll moves the pixels already painted and repaints only the
    // strip it uncovers. Scrolling 30 down gives delta.y = -30.
    const QPoint delta = QPoint(left, top) - m_grid->surface().topLeft();
    m_grid->moveSurface(QPoint(left, top));
    // What stays in view moves with the surface; only the strip it uncovers is painted.
    const QRect inner = viewportInnerRect();
    if (m_viewport->isVisible() && std::abs(delta.x()) < inner.width() && std::abs(delta.y()) < inner.height())
        m_viewport->scroll(delta.x(), delta.y(), inner);
    else
        m_viewport->update();
    updateVisibleRange();
}

QRect ctlThumbNailList::itemRect(int Index) const {
    return Item(Index)->rect().translated(surfaceOrigin());
}

// Points on the border or outside give 0. Others are looked up in surface coordinates.
int ctlThumbNailList::indexAt(QPoint viewportPoint) const {
    if (!viewportInnerRect().contains(viewportPoint))
        return 0;
    const ThumbNailCell* cell = m_grid->cellAt(viewportPoint - surfaceOrigin());
    return cell ? cell->index() : 0;
}

QWidget* ctlThumbNailList::viewport() const {
    return m_viewport;
}

// ---------------------------------------------------------------------------------------------
// Property set

void ctlThumbNailList::propertyChanged(const char* name) {
    // Property names are plain ASCII literals, so fromLatin1 converts them.
    Q_EMIT PropertyChanged(QString::fromLatin1(name));
}

void ctlThumbNailList::SetBackColor(COLORREF value) {
    // BackColor sets both the area colour and the surface colour. Setting BackColorList afterwards
    // changes only the surface.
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
    // Stored in 16 bits. The border changes the inner size, so the maxima and bars are recomputed.
    m_borderStyle = static_cast<std::int16_t>(value);
    propertyChanged("BorderStyle");
    UpdateScrollBars();
    m_viewport->update();
}

int ctlThumbNailList::CellPadding() const {
    return m_grid->cellPadding();
}

void ctlThumbNailList::SetCellPadding(int value) {
    // Padding changes the grid's spacing, so the cells are arranged again.
    m_grid->setCellPadding(value);
    propertyChanged("CellPadding");
    ArrangeItems(false);
}

COLORREF ctlThumbNailList::BackColorThumbNail() const {
    return m_model->templateCell().BackColor();
}
void ctlThumbNailList::SetBackColorThumbNail(COLORREF value) {
    // The template-cell setters store the value and raise PropertyChanged. Only the width and
    // height setters also rearrange.
    m_model->templateCell().SetBackColor(value);
    propertyChanged("BackColorThumbNail");
}
COLORREF ctlThumbNailList::BackColorFileName() const {
    return m_model->templateCell().FileNameBackColor();
}
void ctlThumbNailList::SetBackColorFileName(COLORREF value) {
    m_model->templateCell().SetFileNameBackColor(value);
    propertyChanged("BackColorFileName");
}
int ctlThumbNailList::BorderStylePicture() const {
    return m_model->templateCell().PictureBorder();
}
void ctlThumbNailList::SetBorderStylePicture(int value) {
    m_model->templateCell().SetPictureBorder(value);
    propertyChanged("BorderStylePicture");
}
FontValue ctlThumbNailList::FontFileName() const {
    return m_model->templateCell().FileNameFont();
}
void ctlThumbNailList::SetFontFileName(const FontValue& value) {
    m_model->templateCell().SetFileNameFont(value);
    propertyChanged("FontFileName");
}
bool ctlThumbNailList::NoRename() const {
    return m_model->templateCell().NoRename();
}
void ctlThumbNailList::SetNoRename(bool value) {
    m_model->templateCell().SetNoRename(value);
    propertyChanged("NoRename");
}
int ctlThumbNailList::CellPaddingThumbNail() const {
    return m_model->templateCell().CellPadding();
}
void ctlThumbNailList::SetCellPaddingThumbNail(int value) {
    m_model->templateCell().SetCellPadding(value);
    propertyChanged("CellPaddingThumbNail");
}
int ctlThumbNailList::HeightThumbNail() const {
    return m_model->templateCell().Height();
}
void ctlThumbNailList::SetHeightThumbNail(int value) {
    ThumbNailCell& templ = m_model->templateCell();
    templ.setSize(templ.Width(), value);
    propertyChanged("HeightThumbNail");
    ArrangeItems(false);
}
int ctlThumbNailList::WidthThumbNail() const {
    return m_model->templateCell().Width();
}
void ctlThumbNailList::SetWidthThumbNail(int value) {
    ThumbNailCell& templ = m_model->templateCell();
    templ.setSize(value, templ.Height());
    propertyChanged("WidthThumbNail");
    ArrangeItems(false);
}
bool ctlThumbNailList::AutoCheckUncheck() const {
    return m_model->templateCell().AutoCheckUncheck();
}
void ctlThumbNailList::SetAutoCheckUncheck(bool value) {
    m_model->templateCell().SetAutoCheckUncheck(value);
    propertyChanged("AutoCheckUncheck");
}
bool ctlThumbNailList::AutoVerbMenu() const {
    return m_model->templateCell().AutoVerbMenu();
}
void ctlThumbNailList::SetAutoVerbMenu(bool value) {
    m_model->templateCell().SetAutoVerbMenu(value);
    propertyChanged("AutoVerbMenu");
}
bool ctlThumbNailList::FileNameBox() const {
    return m_model->templateCell().FileNameBox();
}
void ctlThumbNailList::SetFileNameBox(bool value) {
    m_model->templateCell().SetFileNameBox(value);
    propertyChanged("FileNameBox");
}
bool ctlThumbNailList::CheckBox() const {
    return m_model->templateCell().CheckBox();
}
void ctlThumbNailList::SetCheckBox(bool value) {
    m_model->templateCell().SetCheckBox(value);
    propertyChanged("CheckBox");
}
COLORREF ctlThumbNailList::FocusColor() const {
    return m_model->templateCell().FocusColor();
}
void ctlThumbNailList::SetFocusColor(COLORREF value) {
    m_model->templateCell().SetFocusColor(value);
}
COLORREF ctlThumbNailList::FocusBackColor() const {
    return m_model->templateCell().FocusBackColor();
}
void ctlThumbNailList::SetFocusBackColor(COLORREF value) {
    m_model->templateCell().SetFocusBackColor(value);
}
int ctlThumbNailList::BorderStyleFileName() const {
    return m_model->templateCell().BorderStyleFileName();
}
void ctlThumbNailList::SetBorderStyleFileName(int value) {
    m_model->templateCell().SetBorderStyleFileName(value);
    propertyChanged("BorderStyleFileName");
}
QString ctlThumbNailList::ExternalViewer() const {
    return m_model->templateCell().ExternalViewer();
}
void ctlThumbNailList::SetExternalViewer(const QString& value) {
    m_model->templateCell().SetExternalViewer(value);
    propertyChanged("ExternalViewer");
}
QString ctlThumbNailList::ExternalEditor() const {
    return m_model->templateCell().ExternalEditor();
}
void ctlThumbNailList::SetExternalEditor(const QString& value) {
    m_model->templateCell().SetExternalEditor(value);
    propertyChanged("ExternalEditor");
}
QString ctlThumbNailList::ExternalPrinter() const {
    return m_model->templateCell().ExternalPrinter();
}
void ctlThumbNailList::SetExternalPrinter(const QString& value) {
    m_model->templateCell().SetExternalPrinter(value);
    propertyChanged("ExternalPrinter");
}

// Only the grid padding is set here.
void ctlThumbNailList::InitProperties() {
    m_grid->setCellPadding(5);
}

const PropertyTable<ctlThumbNailList>& ctlThumbNailList::propertyTable() {
    using L = ctlThumbNailList;
    // A function-local static, built once on first use; C++ makes that first build happen once
    // even across threads.
    static const PropertyTable<L> table = [] {
        PropertyTable<L> t;
        // The list's own values go to their fields without redrawing (reading redraws once at the
        // end); the cell values are applied to the template cell, where they are held.
        auto own = [&t](const char* name, auto member, auto defaultValue) {
            using T = decltype(defaultValue);
            // own stores a field through a member pointer. T is taken from the default value's
            // type, so the default's literal type decides the property type.
            t.template add<T>(
                name, defaultValue, [member](const L& l) { return l.*member; },
                [member](L& l, T value) { l.*member = value; });
        };
        // cell applies the value to the template cell through std::invoke. This accepts both
        // member function pointers and lambdas, as the size entries use.
        auto cell = [&t](const char* name, auto defaultValue, auto get, auto set) {
            using T = decltype(defaultValue);
            t.template add<T>(
                name, defaultValue, [get](const L& l) { return std::invoke(get, l.m_model->templateCell()); },
                [set](L& l, T value) { std::invoke(set, l.m_model->templateCell(), value); });
        };
        own("BackColor", &L::m_backColor, COLORREF{0x00C0C0FFu});
        own("BackColorList", &L::m_backColorList, COLORREF{0x00C0E0FFu});
        cell("BackColorThumbNail", COLORREF{0x00C0FFFFu}, &ThumbNailCell::BackColor, &ThumbNailCell::SetBackColor);
        cell("BackColorFileName", COLORREF{0x00C0FFC0u}, &ThumbNailCell::FileNameBackColor,
             &ThumbNailCell::SetFileNameBackColor);
        // Added directly because the field is 16-bit while the property is an int.
        t.add<int>(
            "BorderStyle", 1, [](const L& l) { return l.m_borderStyle; },
            [](L& l, int value) { l.m_borderStyle = static_cast<std::int16_t>(value); });
        cell("BorderStylePicture", 1, &ThumbNailCell::PictureBorder, &ThumbNailCell::SetPictureBorder);
        cell("FontFileName", FontValue{}, &ThumbNailCell::FileNameFont, &ThumbNailCell::SetFileNameFont);
        cell("NoRename", true, &ThumbNailCell::NoRename, &ThumbNailCell::SetNoRename);
        // The padding is held by the grid, not by a field of the list.
        t.add<int>(
            "CellPadding", 5, [](const L& l) { return l.m_grid->cellPadding(); },
            [](L& l, int value) { l.m_grid->setCellPadding(value); });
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
    // The table writes the fields without redrawing. The bars and the viewport are refreshed once
    // afterwards.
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
    // Only these values are written; any other property read from this bag takes its table
    // default.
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
