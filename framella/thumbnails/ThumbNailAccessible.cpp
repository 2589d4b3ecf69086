// SPDX-License-Identifier: GPL-2.0-or-later
#include "framella/thumbnails/ThumbNailAccessible.h"

#include "framella/thumbnails/ThumbNailCell.h"
#include "framella/thumbnails/ctlThumbNailList.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QPointer>
#include <QWidget>

#include <unordered_map>

namespace thumbnails::accessibility {

namespace {

// Action names are read once and compared by value in doAction and keyBindingsForAction, so the
// list of names offered and the names acted on cannot drift apart.
const QString kToggle = QAccessibleActionInterface::toggleAction();
const QString kPress = QAccessibleActionInterface::pressAction();
const QString kShowMenu = QAccessibleActionInterface::showMenuAction();

// The list is the viewport's parent widget. A null viewport, or a parent that is not a
// ctlThumbNailList, gives null, and every caller then answers with an empty result instead of
// failing.
ctlThumbNailList* listOf(QWidget* viewport) {
    return viewport ? qobject_cast<ctlThumbNailList*>(viewport->parentWidget()) : nullptr;
}

/// The cell index of the n-th child (its grid place), or 0.
int cellIndexOfChild(const ctlThumbNailList& list, int child) {
    // Children are numbered by grid place. A negative child gives 0, which every caller reads as
    // "no cell" because cell indexes start at 1.
    return child < 0 ? 0 : list.indexAtPlace(child);
}

/// The child a cell is (its grid place), or -1.
int childOfCellIndex(const ctlThumbNailList& list, int index) {
    // Only a cell that exists has a grid place. For example, an index whose cell was removed gives
    // -1, and the notify functions then send nothing.
    return list.itemOrNull(index) ? list.placeOf(index) : -1;
}

class ListAccessible;

/// One cell: made when a reader first asks for it, kept by the list's interface.
class CellAccessible final : public QAccessibleInterface, public QAccessibleActionInterface {
public:
    // Both the cell pointer and its index are kept so that currentIndex can check that the list
    // still holds this very cell at this index. The viewport is a QPointer, so it reads as null
    // once the widget is destroyed.
    CellAccessible(QWidget* viewport, const ThumbNailCell* cell, int index)
        : m_viewport(viewport), m_cell(cell), m_index(index) {}

    // A cell interface goes invalid as soon as its cell leaves the list;
    // ListAccessible::cellInterface relies on this to replace stale interfaces.
    bool isValid() const override { return currentIndex() > 0; }
    QObject* object() const override { return nullptr; }
    QWindow* window() const override { return m_viewport ? m_viewport->window()->windowHandle() : nullptr; }
    QAccessibleInterface* parent() const override { return QAccessible::queryAccessibleInterface(m_viewport.data()); }
    QAccessibleInterface* child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }
    QAccessibleInterface* childAt(int, int) const override { return nullptr; }
    QAccessible::Role role() const override { return QAccessible::ListItem; }

    QString text(QAccessible::Text t) const override {
        const ThumbNailCell* cell = liveCell();
        if (!cell)
            return {};
        switch (t) {
        case QAccessible::Name:
            return cell->FileName();
        case QAccessible::Description:
            return cell->FilePath();
        default:
            return {};
        }
    }
    void setText(QAccessible::Text, const QString&) override {}

    // itemRect is in viewport coordinates; it is mapped to screen coordinates, which is what a
    // QAccessibleInterface rect is given in.
    QRect rect() const override {
        ctlThumbNailList* list = listOf(m_viewport);
        const int index = currentIndex();
        if (!list || index < 1)
            return {};
        const QRect r = list->itemRect(index);
        return QRect(m_viewport->mapToGlobal(r.topLeft()), r.size());
    }

    // A gone cell reports only the invalid flag. A live one is selectable and focusable, and it
    // counts as focused only while the viewport itself has keyboard focus.
    QAccessible::State state() const override {
        QAccessible::State s;
        ctlThumbNailList* list = listOf(m_viewport);
        const int index = currentIndex();
        if (!list || index < 1) {
            s.invalid = true;
            return s;
        }
        const ThumbNailCell* cell = list->itemOrNull(index);
        s.selectable = true;
        s.focusable = true;
        s.selected = list->SelectedItem() == cell;
        s.focused = list->currentIndex() == index && m_viewport->hasFocus();
        s.checkable = cell->CheckBox();
        // Checked is 0, 1 or 2: 1 is checked, 2 is mixed, and 0 sets neither flag.
        s.checked = cell->Checked() == 1;
        s.checkStateMixed = cell->Checked() == 2;
        // A cell whose rect lies wholly outside the viewport is reported both invisible and
        // offscreen.
        s.invisible = !list->itemRect(index).intersects(m_viewport->rect());
        s.offscreen = s.invisible;
        return s;
    }

    // Only the action interface is offered; any other interface type gets null.
    void* interface_cast(QAccessible::InterfaceType t) override {
        if (t == QAccessible::ActionInterface)
            return static_cast<QAccessibleActionInterface*>(this);
        return nullptr;
    }

    QStringList actionNames() const override { return {kToggle, kPress, kShowMenu}; }
    // Acting on a cell that has left the list does nothing.
    void doAction(const QString& name) override {
        ctlThumbNailList* list = listOf(m_viewport);
        const int index = currentIndex();
        if (!list || index < 1)
            return;
        if (name == kToggle)
            list->toggleItemCheck(index);
        else if (name == kPress)
            list->openItem(index);
        else if (name == kShowMenu)
            list->showItemMenu(index);
    }
    // Each of the three actions reports one key name to tools; any other name has none.
    QStringList keyBindingsForAction(const QString& name) const override {
        if (name == kToggle)
            return {QStringLiteral("Space")};
        if (name == kPress)
            return {QStringLiteral("Return")};
        if (name == kShowMenu)
            return {QStringLiteral("Shift+F10")};
        return {};
    }

    const ThumbNailCell* cell() const { return m_cell; }

private:
    /// The cell's index now, or 0 when the cell is gone. A cell keeps its index for its life.
    int currentIndex() const {
        ctlThumbNailList* list = listOf(m_viewport);
        if (!list)
            return 0;
        // If the list now holds a different cell at this index, this interface is stale and
        // reports 0.
        if (list->itemOrNull(m_index) == m_cell)
            return m_index;
        return 0;
    }
    const ThumbNailCell* liveCell() const { return currentIndex() > 0 ? m_cell : nullptr; }

    QPointer<QWidget> m_viewport;
    const ThumbNailCell* m_cell;
    int m_index;
};

/// The grid: a list of its cells. The cells' interfaces are registered with Qt when first asked
/// for and released with this interface or when the list is filled anew.
class ListAccessible final : public QAccessibleWidget {
public:
    // The viewport itself is exposed with the List role; its cells are the children.
    explicit ListAccessible(QWidget* viewport) : QAccessibleWidget(viewport, QAccessible::List) {}
    // Releasing this interface also deletes every cell interface it registered.
    ~ListAccessible() override { reset(); }

    QString text(QAccessible::Text t) const override {
        if (t == QAccessible::Name) {
            // A name set on the widget wins; only an empty one falls back to "Thumbnails".
            const QString own = QAccessibleWidget::text(t);
            return own.isEmpty() ? QStringLiteral("Thumbnails") : own;
        }
        return QAccessibleWidget::text(t);
    }

    int childCount() const override {
        const ctlThumbNailList* list = listOf(widget());
        return list ? list->existingItemCount() : 0;
    }

    // Child n is a grid place. It is turned into a cell index, and that index's cell gets its
    // cached or new interface.
    QAccessibleInterface* child(int n) const override {
        ctlThumbNailList* list = listOf(widget());
        if (!list)
            return nullptr;
        const int index = cellIndexOfChild(*list, n);
        return index > 0 ? cellInterface(*list, index) : nullptr;
    }

    // Only CellAccessible children are recognised. The cell's index is looked up from its pointer
    // and then turned back into a grid place, so the answer follows the cell even after it moved.
    int indexOfChild(const QAccessibleInterface* child) const override {
        const auto* cellChild = dynamic_cast<const CellAccessible*>(child);
        ctlThumbNailList* list = listOf(widget());
        if (!cellChild || !list)
            return -1;
        const int index = list->IndexOf(cellChild->cell());
        return index > 0 ? childOfCellIndex(*list, index) : -1;
    }

    // x and y come in screen coordinates and are mapped into the viewport before the hit test.
    QAccessibleInterface* childAt(int x, int y) const override {
        ctlThumbNailList* list = listOf(widget());
        if (!list)
            return nullptr;
        const int index = list->indexAt(widget()->mapFromGlobal(QPoint(x, y)));
        return index > 0 ? cellInterface(*list, index) : nullptr;
    }

    // A focus child exists only while the viewport has focus and the current index (1 and up)
    // names a live cell.
    QAccessibleInterface* focusChild() const override {
        ctlThumbNailList* list = listOf(widget());
        if (!list || !widget()->hasFocus() || list->currentIndex() < 1 || !list->itemOrNull(list->currentIndex()))
            return nullptr;
        return cellInterface(*list, list->currentIndex());
    }

    // One interface per cell pointer. A cached one is reused only while Qt still knows its id and
    // it is valid. Otherwise it is deleted and a fresh one is registered with the cell's present
    // index. The map is mutable because Qt calls this from const methods.
    QAccessibleInterface* cellInterface(ctlThumbNailList& list, int index) const {
        const ThumbNailCell* cell = list.itemOrNull(index);
        if (!cell)
            return nullptr;
        auto it = m_children.find(cell);
        if (it != m_children.end()) {
            QAccessibleInterface* existing = QAccessible::accessibleInterface(it->second);
            if (existing && existing->isValid())
                return existing;
            QAccessible::deleteAccessibleInterface(it->second);
            m_children.erase(it);
        }
        // Registration gives Qt the interface; the id is kept so that reset or a later replacement
        // can delete it.
        const QAccessible::Id id = QAccessible::registerAccessibleInterface(new CellAccessible(widget(), cell, index));
        m_children.emplace(cell, id);
        return QAccessible::accessibleInterface(id);
    }

    // Called when the cells are replaced, so no interface survives for a cell of the old folder.
    void reset() {
        for (const auto& [cell, id] : m_children)
            QAccessible::deleteAccessibleInterface(id);
        m_children.clear();
    }

private:
    mutable std::unordered_map<const ThumbNailCell*, QAccessible::Id> m_children;
};

// Only the viewport of a ctlThumbNailList gets a ListAccessible. Every other object gets null,
// which leaves it to Qt's other factories.
QAccessibleInterface* factory(const QString&, QObject* object) {
    if (!object || !object->isWidgetType())
        return nullptr;
    auto* widget = static_cast<QWidget*>(object);
    if (listOf(widget) && listOf(widget)->viewport() == widget)
        return new ListAccessible(widget);
    return nullptr;
}

// Null when the viewport's interface is of some other type or none was made.
ListAccessible* listInterface(QWidget* viewport) {
    return dynamic_cast<ListAccessible*>(QAccessible::queryAccessibleInterface(viewport));
}

} // namespace

// The static local is set by a lambda that runs on the first call only, so the factory is
// installed exactly once.
void install() {
    static const bool installed = [] {
        QAccessible::installFactory(factory);
        return true;
    }();
    (void)installed;
}

// Sends a Focus event and then a Selection event for the same child. Nothing is sent when no tool
// is listening, when the viewport lacks focus, or when the index has no grid place.
void notifyFocus(ctlThumbNailList& list, QWidget* viewport, int index) {
    if (!QAccessible::isActive() || !viewport || !viewport->hasFocus())
        return;
    const int child = childOfCellIndex(list, index);
    if (child < 0)
        return;
    QAccessibleEvent focus(viewport, QAccessible::Focus);
    focus.setChild(child);
    QAccessible::updateAccessibility(&focus);
    QAccessibleEvent selection(viewport, QAccessible::Selection);
    selection.setChild(child);
    QAccessible::updateAccessibility(&selection);
}

// The event marks checked, mixed and selected as possibly changed, so tools read the cell's state
// again.
void notifyStateChanged(ctlThumbNailList& list, QWidget* viewport, int index) {
    if (!QAccessible::isActive() || !viewport)
        return;
    const int child = childOfCellIndex(list, index);
    if (child < 0)
        return;
    QAccessible::State changed;
    changed.checked = true;
    changed.checkStateMixed = true;
    changed.selected = true;
    QAccessibleStateChangeEvent event(viewport, changed);
    event.setChild(child);
    QAccessible::updateAccessibility(&event);
}

// The cached cell interfaces are dropped even when no tool is active, so none outlives its cell.
// The ObjectReorder event is sent only while a tool listens.
void notifyReset(QWidget* viewport) {
    if (!viewport)
        return;
    if (ListAccessible* iface = listInterface(viewport))
        iface->reset();
    if (!QAccessible::isActive())
        return;
    QAccessibleEvent event(viewport, QAccessible::ObjectReorder);
    QAccessible::updateAccessibility(&event);
}

} // namespace thumbnails::accessibility
