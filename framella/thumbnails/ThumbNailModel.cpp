// SPDX-License-Identifier: GPL-2.0-or-later
#include "framella/thumbnails/ThumbNailModel.h"

#include "common/Colour.h"
#include "common/PropertyBag.h"
#include "framella/thumbnails/FolderListing.h"
#include "framella/thumbnails/ThumbNailCell.h"

#include <algorithm>

namespace thumbnails {

// The file name is the text after the last slash, or the whole path when it has no slash. A cell
// without a path sorts by its name box text.
QString sortName(const ThumbNailCell& cell) {
    const QString path = cell.FilePath();
    return path.isEmpty() ? cell.FileName() : path.mid(path.lastIndexOf(QLatin1Char('/')) + 1);
}

// The template takes index 0, so picture cells start at 1. The position table gets the template's
// slot too and starts up to date, because the order is empty.
ThumbNailModel::ThumbNailModel(ErrorReporter& reporter, CellHost* host) : m_reporter(reporter), m_host(host) {
    // The template is never shown: nobody needs to hear about its changes.
    auto templateCell = std::make_unique<ThumbNailCell>(reporter, nullptr);
    // The template's own values until the list reads its stored ones.
    PropertyBag templateState;
    templateState.write(QStringLiteral("FileNameBackColor"), COLORREF{0x00C0FFC0u}, COLORREF{0x00C0E0FFu});
    templateState.write(QStringLiteral("PictureBorder"), 0, 1);
    templateState.write(QStringLiteral("BackColor"), COLORREF{0x00C0FFFFu},
                        colours::systemColour(colours::kButtonFace));
    templateCell->ReadProperties(templateState);
    templateCell->setSize(105, 113);
    templateCell->Move(0, 0);
    m_cells.push_back(std::move(templateCell));
    m_positions.assign(1, -1);
}

ThumbNailModel::~ThumbNailModel() = default;

ThumbNailCell* ThumbNailModel::cell(int index) const {
    if (index < 1 || index > itemCount())
        return nullptr;
    return m_cells[static_cast<std::size_t>(index)].get();
}

// Grid places map to indexes through m_order; places at or past cellCount hold no cell.
ThumbNailCell* ThumbNailModel::cellAt(int position) const {
    if (position < 0 || position >= cellCount())
        return nullptr;
    return m_cells[static_cast<std::size_t>(m_order[static_cast<std::size_t>(position)])].get();
}

// The index-to-place table is rebuilt only after an order change marked it stale, so a run of
// inserts or removals costs one rebuild at the next lookup. Removed indexes keep -1.
void ThumbNailModel::renumberPositions() const {
    if (!m_positionsStale)
        return;
    m_positions.assign(m_cells.size(), -1);
    for (std::size_t p = 0; p < m_order.size(); ++p)
        m_positions[static_cast<std::size_t>(m_order[p])] = static_cast<int>(p);
    m_positionsStale = false;
}

int ThumbNailModel::positionOf(int index) const {
    if (!cell(index))
        return -1;
    renumberPositions();
    return m_positions[static_cast<std::size_t>(index)];
}

ThumbNailCell* ThumbNailModel::cellForPath(const QString& path) const {
    ThumbNailCell* found = m_byPath.value(path);
    // The program may have given the cell another file since; then it no longer shows this one.
    return found && found->FilePath() == path ? found : nullptr;
}

// A stale position table is rebuilt to full size anyway, so it is reserved only while it is up to
// date.
void ThumbNailModel::reserve(int count) {
    const auto more = static_cast<std::size_t>(std::max(count, 0));
    m_cells.reserve(m_cells.size() + more);
    m_order.reserve(m_order.size() + more);
    if (!m_positionsStale)
        m_positions.reserve(m_cells.size() + more);
    m_byPath.reserve(m_byPath.size() + static_cast<qsizetype>(more));
}

ThumbNailCell& ThumbNailModel::append(const QString& path) {
    auto made = std::make_unique<ThumbNailCell>(m_reporter, m_host, templateCell(), path);
    ThumbNailCell& added = *made;
    // The new index is one above the highest in use, even after gaps: with indexes 1 to 5 and 3
    // removed, the next cell gets 6.
    const int index = itemCount() + 1;
    added.setIndex(index);
    // A cell without a path stays out of the path map; remember can add it later.
    if (!added.FilePath().isEmpty())
        m_byPath.insert(path, &added);
    m_cells.push_back(std::move(made));
    m_order.push_back(index);
    // A cell at the end leaves every other place as it was: the table grows by one.
    if (!m_positionsStale) {
        m_positions.resize(m_cells.size(), -1);
        m_positions[static_cast<std::size_t>(index)] = cellCount() - 1;
    }
    return added;
}

std::vector<ThumbNailCell*> ThumbNailModel::insertInNameOrder(const QStringList& paths) {
    std::vector<ThumbNailCell*> added;
    added.reserve(static_cast<std::size_t>(paths.size()));
    // Each new cell's place among the present ones, found by halving; then one pass builds the order.
    std::vector<std::pair<int, int>> places; // place among the old order, new index
    places.reserve(added.capacity());
    for (const QString& path : paths) {
        const QString name = path.mid(path.lastIndexOf(QLatin1Char('/')) + 1);
        // upper_bound with nameLess puts a new cell after present cells of the same name. Places
        // are measured in the old order, which is why append's index is popped off the order right
        // away.
        const auto at = std::upper_bound(m_order.begin(), m_order.end(), name, [this](const QString& n, int index) {
            return nameLess(n, sortName(*m_cells[static_cast<std::size_t>(index)]));
        });
        const int place = static_cast<int>(at - m_order.begin());
        ThumbNailCell& cell = append(path);
        m_order.pop_back(); // placed below
        places.emplace_back(place, cell.index());
        added.push_back(&cell);
    }
    // New cells sharing a place are ordered by name among themselves; the stable sort keeps equal
    // names in the order of paths.
    std::stable_sort(places.begin(), places.end(), [this](const auto& a, const auto& b) {
        if (a.first != b.first)
            return a.first < b.first;
        return nameLess(sortName(*m_cells[static_cast<std::size_t>(a.second)]),
                        sortName(*m_cells[static_cast<std::size_t>(b.second)]));
    });
    std::vector<int> order;
    order.reserve(m_order.size() + places.size());
    std::size_t next = 0;
    int placedBefore = 0;
    // The merge walks the old order once. New cells whose place is p go before the old m_order[p],
    // and p equal to the size catches those that go at the end.
    for (std::size_t p = 0; p <= m_order.size(); ++p) {
        while (next < places.size() && places[next].first == static_cast<int>(p)) {
            // A new cell landing inside the placed region moves the boundary. With 3 placed cells,
            // one inserted at place 1 makes 4 placed, while one at place 3 stays unplaced.
            if (static_cast<int>(p) < m_placed)
                ++placedBefore;
            order.push_back(places[next++].second);
        }
        if (p < m_order.size())
            order.push_back(m_order[p]);
    }
    m_order = std::move(order);
    m_placed += placedBefore;
    m_positionsStale = true;
    return added;
}

void ThumbNailModel::remember(ThumbNailCell& cell) {
    if (!cell.FilePath().isEmpty())
        m_byPath.insert(cell.FilePath(), &cell);
}

void ThumbNailModel::setDevicePixelRatio(qreal ratio) {
    templateCell().setDevicePixelRatio(ratio);
    // One new style per old one: the first cell of each makes it, the others take it over.
    std::vector<std::pair<const void*, const ThumbNailCell*>> made;
    // Cells are grouped by their old style id: the first of each group changes its ratio and the
    // rest copy its new style. Removed indexes are null and skipped, and cells already at the
    // ratio are left as they are.
    for (std::size_t i = 1; i < m_cells.size(); ++i) {
        ThumbNailCell* cell = m_cells[i].get();
        if (!cell || cell->devicePixelRatio() == ratio)
            continue;
        if (cell->FilePath().isEmpty() && cell->Picture()) {
            cell->setDevicePixelRatio(ratio, ThumbNailCell::Redraw::Now); // no file to draw it from
            continue;
        }
        const void* before = cell->styleId();
        const auto found =
            std::find_if(made.begin(), made.end(), [before](const auto& m) { return m.first == before; });
        if (found != made.end()) {
            cell->copyStyleFrom(*found->second);
        } else {
            cell->setDevicePixelRatio(ratio, ThumbNailCell::Redraw::Later);
            made.emplace_back(before, cell);
        }
    }
}

// The entry is erased only while the path still maps to this cell, since another cell may have
// been given that path since.
void ThumbNailModel::forgetPath(const ThumbNailCell& cell) {
    const auto found = m_byPath.constFind(cell.FilePath());
    if (found != m_byPath.constEnd() && *found == &cell)
        m_byPath.erase(found);
}

void ThumbNailModel::remove(const std::vector<int>& indexes) {
    std::vector<bool> going(m_cells.size(), false);
    bool any = false;
    for (const int index : indexes) {
        if (ThumbNailCell* c = cell(index)) {
            going[static_cast<std::size_t>(index)] = true;
            forgetPath(*c);
            any = true;
        }
    }
    if (!any)
        return;
    // Removed cells inside the placed region are counted, so m_placed still marks the boundary
    // within the remaining order.
    int placedGone = 0;
    std::vector<int> order;
    order.reserve(m_order.size());
    for (std::size_t p = 0; p < m_order.size(); ++p) {
        if (going[static_cast<std::size_t>(m_order[p])])
            placedGone += static_cast<int>(p) < m_placed ? 1 : 0;
        else
            order.push_back(m_order[p]);
    }
    m_order = std::move(order);
    m_placed -= placedGone;
    // Cells are destroyed only after the path map and the order have dropped them. Trailing empty
    // slots are then trimmed, so itemCount falls: removing 4 and 5 of cells 1 to 5 gives 3, while
    // removing only 3 leaves 5 with a gap.
    for (std::size_t i = 1; i < m_cells.size(); ++i)
        if (going[i])
            m_cells[i].reset();
    // The highest index in use goes down when the last cells went.
    while (m_cells.size() > 1 && !m_cells.back())
        m_cells.pop_back();
    m_positionsStale = true;
}

// shrink_to_fit and squeeze give back the memory of a large folder. The position table starts up
// to date, holding only the template's slot.
void ThumbNailModel::clear() {
    m_cells.resize(1);
    m_cells.shrink_to_fit();
    m_order.clear();
    m_order.shrink_to_fit();
    m_byPath.clear();
    m_byPath.squeeze();
    m_positions.assign(1, -1);
    m_positions.shrink_to_fit();
    m_positionsStale = false;
    m_placed = 0;
}

void ThumbNailModel::moveToFile(ThumbNailCell& cell, const QString& path) {
    // The old path is forgotten before the cell takes the new one, because forgetPath looks the
    // entry up by the cell's current path.
    forgetPath(cell);
    cell.moveToFile(path);
    m_byPath.insert(path, &cell);
    // A cell that is not in the order stays out of the grid. Otherwise it is taken out and put
    // back by upper_bound after cells of equal name, which relies on the rest being in name order.
    const auto at = std::find(m_order.begin(), m_order.end(), cell.index());
    if (at == m_order.end())
        return;
    m_order.erase(at);
    const QString name = sortName(cell);
    const auto to = std::upper_bound(m_order.begin(), m_order.end(), name, [this](const QString& n, int index) {
        return nameLess(n, sortName(*m_cells[static_cast<std::size_t>(index)]));
    });
    m_order.insert(to, cell.index());
    m_positionsStale = true;
}

} // namespace thumbnails
