#include "ui/outline_view.h"

#include "ui/latin1.h"
#include "ui/tree_icons.h"

#include <QContextMenuEvent>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QScrollBar>

#include <vector>

namespace nodaria {

TOutlineModel::TOutlineModel(TOutline& tree, TOutlineView& view)
    : QAbstractItemModel(&view), tree_(tree), view_(view) {}

TOutlineModel::~TOutlineModel() = default;

QModelIndex TOutlineModel::index(int row, int column, const QModelIndex& parent) const {
    if (column != 0 || row < 0) return {};
    const TreeItem* p = parent.isValid() ? ItemOf(parent) : tree_.Top();
    if (static_cast<std::size_t>(row) >= p->Children().size()) return {};
    return createIndex(row, 0, p->Children()[static_cast<std::size_t>(row)].get());
}

QModelIndex TOutlineModel::parent(const QModelIndex& child) const {
    if (!child.isValid()) return {};
    return IndexOf(ItemOf(child)->Parent());
}

int TOutlineModel::rowCount(const QModelIndex& parent) const {
    if (parent.column() > 0) return 0;
    const TreeItem* p = parent.isValid() ? ItemOf(parent) : tree_.Top();
    return static_cast<int>(p->Children().size());
}

int TOutlineModel::columnCount(const QModelIndex&) const {
    return 1;
}

bool TOutlineModel::hasChildren(const QModelIndex& parent) const {
    return rowCount(parent) > 0;
}

QVariant TOutlineModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid()) return {};
    switch (role) {
    case Qt::DisplayRole:
    case Qt::ToolTipRole:
        return ToQString(std::string(ItemOf(index)->Text()));
    case Qt::DecorationRole:
        return TreeIcon(std::string(ItemOf(index)->Text()));
    case Qt::FontRole:
        if (IsMarked && IsMarked(*ItemOf(index))) {
            QFont bold = view_.font();
            bold.setBold(true);
            return bold;
        }
        return {};
    default:
        return {};
    }
}

QVariant TOutlineModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (section == 0 && orientation == Qt::Horizontal && role == Qt::DisplayRole)
        return QStringLiteral("Registry");
    return {};
}

Qt::ItemFlags TOutlineModel::flags(const QModelIndex& index) const {
    if (!index.isValid()) return Qt::NoItemFlags;
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable;
}

QModelIndex TOutlineModel::IndexOf(const TreeItem* item) const {
    if (item == nullptr || item == tree_.Top()) return {};
    return createIndex(item->Row(), 0, const_cast<TreeItem*>(item));
}

TreeItem* TOutlineModel::ItemOf(const QModelIndex& index) const {
    return static_cast<TreeItem*>(index.internalPointer());
}

void TOutlineModel::BeginBulk() {
    bulk_ = true;
    view_.BeginQuiet();
    beginResetModel();
}

void TOutlineModel::EndBulk() {
    bulk_ = false;
    endResetModel();
    view_.ApplyExpandedStates();
    view_.SyncCurrent(false);
    view_.EndQuiet();
    RowsChanged();
}

void TOutlineModel::BeginInsert(TreeItem* parent, int row) {
    if (bulk_) return;
    insertParent_ = parent;
    // QTreeView lays out every shown row again after an insert into an expanded item; one
    // collapsed for the insert and expanded again costs only its own subtree.
    const QModelIndex index = IndexOf(parent);
    if (index.isValid() && view_.isExpanded(index)) view_.SetExpandedQuiet(index, false);
    beginInsertRows(index, row, row);
}

void TOutlineModel::EndInsert() {
    if (bulk_) return;
    endInsertRows();
    // Children added to an expanded item are shown at once, also when it had none before.
    TreeItem* parent = insertParent_;
    insertParent_ = nullptr;
    if (parent != nullptr && parent != tree_.Top() && parent->Expanded())
        view_.SetExpandedQuiet(IndexOf(parent), true);
    RowsChanged();
}

void TOutlineModel::BeginRemove(TreeItem* parent, int row) {
    if (bulk_) return;
    // Qt moves the current row off a removed one; the model decides the selection instead.
    view_.BeginQuiet();
    beginRemoveRows(IndexOf(parent), row, row);
}

void TOutlineModel::EndRemove() {
    if (bulk_) return;
    endRemoveRows();
    view_.SyncCurrent(false);
    view_.EndQuiet();
    RowsChanged();
}

void TOutlineModel::BeginReset() {
    if (bulk_) return;
    view_.BeginQuiet();
    beginResetModel();
}

void TOutlineModel::EndReset() {
    if (bulk_) return;
    endResetModel();
    view_.ApplyExpandedStates();
    view_.SyncCurrent(false);
    view_.EndQuiet();
    RowsChanged();
}

void TOutlineModel::RowsChanged() {
    if (OnRowsChanged) OnRowsChanged();
}

void TOutlineModel::TextChanged(TreeItem* item) {
    if (bulk_) return;
    const QModelIndex i = IndexOf(item);
    if (i.isValid()) emit dataChanged(i, i, {Qt::DisplayRole});
}

void TOutlineModel::ExpandedChanged(TreeItem* item, bool expanded) {
    if (bulk_) return;
    // The view keeps no state for an item without children; EndInsert catches up.
    if (expanded && item->Children().empty()) return;
    view_.SetExpandedQuiet(IndexOf(item), expanded);
}

void TOutlineModel::SelectionChanged(TreeItem*) {
    if (bulk_) return;
    // nullptr means the model fell back to its first row; SelectedIndex says which.
    view_.SyncCurrent(true);
}

void TOutlineModel::Repaint() {
    if (bulk_) return;
    view_.viewport()->update();
}

TOutlineView::TOutlineView(TOutline& tree, Dialogs& dialogs, QWidget* parent)
    : QTreeView(parent), tree_(tree), dialogs_(dialogs) {
    model_ = new TOutlineModel(tree_, *this);
    setModel(model_);
    setHeaderHidden(true);
    // Long captions scroll sideways instead of losing their ends.
    header()->setStretchLastSection(false);
    // Fitted to the rows on screen, not to a thousand of them, again after each scroll.
    header()->setSectionResizeMode(0, QHeaderView::ResizeToContents);
    header()->setResizeContentsPrecision(0);
    connect(verticalScrollBar(), &QScrollBar::valueChanged, this,
            [this] { header()->resizeSections(QHeaderView::ResizeToContents); });
    setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setIconSize(QSize(16, 16));
    setUniformRowHeights(true);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setDragEnabled(false);
    setAnimated(false);
    setExpandsOnDoubleClick(true);
    connect(selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this](const QModelIndex& current, const QModelIndex&) { OnCurrentChanged(current); });
    connect(this, &QTreeView::expanded, this,
            [this](const QModelIndex& index) { OnExpanded(index, true); });
    connect(this, &QTreeView::collapsed, this,
            [this](const QModelIndex& index) { OnExpanded(index, false); });
    tree_.SetListener(model_);
}

TOutlineView::~TOutlineView() {
    tree_.SetListener(nullptr);
}

void TOutlineView::SetExpandedQuiet(const QModelIndex& index, bool expanded) {
    if (!index.isValid()) return;
    BeginQuiet();
    setExpanded(index, expanded);
    EndQuiet();
}

void TOutlineView::SetCurrentQuiet(const QModelIndex& index, bool scroll) {
    BeginQuiet();
    if (index.isValid()) {
        selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect);
        if (scroll) scrollTo(index);
    } else {
        selectionModel()->clear();
    }
    EndQuiet();
}

void TOutlineView::SyncCurrent(bool scroll) {
    const int selected = tree_.SelectedIndex();
    SetCurrentQuiet(selected > 0 ? IndexOf(&tree_.ItemAt(selected)) : QModelIndex(), scroll);
}

void TOutlineView::ApplyExpandedStates() {
    BeginQuiet();
    // A collapsed item has no expanded items below it, so only expanded ones are walked.
    std::vector<const TreeItem*> pending;
    for (const auto& child : tree_.Top()->Children())
        pending.push_back(child.get());
    while (!pending.empty()) {
        const TreeItem* item = pending.back();
        pending.pop_back();
        if (!item->Expanded() || item->Children().empty()) continue;
        setExpanded(IndexOf(item), true);
        for (const auto& child : item->Children())
            pending.push_back(child.get());
    }
    EndQuiet();
}

void TOutlineView::OnCurrentChanged(const QModelIndex& current) {
    if (Quiet() || model_->Bulk()) return;
    if (pressing_) {
        pressMoved_ = true; // reported as the click once the press is done
        return;
    }
    if (!current.isValid()) return;
    const int index = model_->ItemOf(current)->Index();
    Guard([&] { tree_.UserMoveTo(index); });
}

void TOutlineView::OnExpanded(const QModelIndex& index, bool expanded) {
    if (Quiet() || model_->Bulk() || !index.isValid()) return;
    const int item = model_->ItemOf(index)->Index();
    Guard([&] {
        if (expanded)
            tree_.UserExpand(item);
        else
            tree_.UserCollapse(item);
    });
}

void TOutlineView::mousePressEvent(QMouseEvent* event) {
    // Only the left button selects; the others do nothing in the tree.
    if (event->button() != Qt::LeftButton) {
        event->accept();
        return;
    }
    const QPoint pos = event->position().toPoint();
    const QPersistentModelIndex hit = indexAt(pos);
    // Below the last row: Qt would clear the selection, which the model keeps.
    if (!hit.isValid()) {
        event->accept();
        return;
    }
    // Left of the item's rectangle lie the indentation and the expand mark.
    const bool onItem = hit.isValid() && pos.x() >= visualRect(hit).left();
    pressing_ = true;
    pressMoved_ = false;
    QTreeView::mousePressEvent(event);
    pressing_ = false;
    QModelIndex target;
    if (onItem && hit.isValid())
        target = hit;
    else if (pressMoved_)
        target = currentIndex();
    if (!target.isValid()) return;
    const int index = model_->ItemOf(target)->Index();
    Guard([&] { tree_.UserClick(index); });
}

void TOutlineView::mouseMoveEvent(QMouseEvent* event) {
    // No drag selection: a click selects one row, and only once.
    if (event->buttons() & Qt::LeftButton) {
        event->accept();
        return;
    }
    QTreeView::mouseMoveEvent(event);
}

void TOutlineView::mouseDoubleClickEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) {
        event->accept();
        return;
    }
    QTreeView::mouseDoubleClickEvent(event);
}

void TOutlineView::keyPressEvent(QKeyEvent* event) {
    const QModelIndex current = currentIndex();
    const bool plain = (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
    if (plain && (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)) {
        // Opens or closes the selected item, through the model like the mouse.
        if (current.isValid()) {
            const TreeItem* item = model_->ItemOf(current);
            if (!item->Children().empty()) {
                Guard([&] {
                    if (item->Expanded())
                        tree_.UserCollapse(item->Index());
                    else
                        tree_.UserExpand(item->Index());
                });
            }
        }
        event->accept();
        return;
    }
    if (event->matches(QKeySequence::Copy)) {
        if (current.isValid() && OnCopy) Guard([&] { OnCopy(*model_->ItemOf(current)); });
        event->accept();
        return;
    }
    if (event->key() == Qt::Key_Asterisk) {
        // Expands the current item and everything below it, top down, through the model.
        if (current.isValid()) {
            TreeItem* item = model_->ItemOf(current);
            Guard([&] { ExpandSubtree(item); });
        }
        event->accept();
        return;
    }
    QTreeView::keyPressEvent(event);
}

void TOutlineView::contextMenuEvent(QContextMenuEvent* event) {
    // The row under the mouse, or the selected one for the menu key; the selection stays.
    QModelIndex row =
        event->reason() == QContextMenuEvent::Mouse ? indexAt(event->pos()) : currentIndex();
    if (!row.isValid() || !OnItemMenu) return;
    const QPoint at = event->reason() == QContextMenuEvent::Mouse
                          ? event->globalPos()
                          : viewport()->mapToGlobal(visualRect(row).center());
    Guard([&] { OnItemMenu(*model_->ItemOf(row), at); });
    event->accept();
}

QItemSelectionModel::SelectionFlags TOutlineView::selectionCommand(const QModelIndex& index,
                                                                   const QEvent* event) const {
    // The selection is always on one row: Ctrl+click or Ctrl+Space must not clear it.
    if (index.isValid()) return QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows;
    return QTreeView::selectionCommand(index, event);
}

void TOutlineView::ExpandSubtree(TreeItem* item) {
    std::vector<const TreeItem*> pending{item};
    while (!pending.empty()) {
        const TreeItem* each = pending.back();
        pending.pop_back();
        if (each->Children().empty()) continue;
        tree_.UserExpand(each->Index());
        for (auto it = each->Children().rbegin(); it != each->Children().rend(); ++it)
            pending.push_back(it->get());
    }
}

} // namespace nodaria
