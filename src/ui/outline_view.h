#pragma once
// The tree view of Outline1: a QTreeView over an adapter that mirrors the TOutline model.
// The model owns every decision (selection, expansion rules, the selection event); the view
// only reports what the user did and shows what the model says.

#include "tree/outline.h"
#include "ui/dialogs.h"

#include <QAbstractItemModel>
#include <QTreeView>

#include <functional>

namespace nodaria {

class TOutlineView;

class TOutlineModel : public QAbstractItemModel, public TOutlineListener {
public:
    TOutlineModel(TOutline& tree, TOutlineView& view);
    ~TOutlineModel() override;

    QModelIndex index(int row, int column, const QModelIndex& parent) const override;
    QModelIndex parent(const QModelIndex& child) const override;
    int rowCount(const QModelIndex& parent) const override;
    int columnCount(const QModelIndex& parent) const override;
    bool hasChildren(const QModelIndex& parent) const override;
    // The caption, its icon, and the whole caption again as the tooltip.
    QVariant data(const QModelIndex& index, int role) const override;
    // The tree's one column is the registry; no stray number on the accessibility bus.
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

    QModelIndex IndexOf(const TreeItem* item) const; // invalid for the top and nullptr
    TreeItem* ItemOf(const QModelIndex& index) const;

    // While bulk mode is on the model may change freely; the view is reset once at the end.
    void BeginBulk();
    void EndBulk();
    bool Bulk() const { return bulk_; }
    // After items were added or removed (once for a bulk load).
    std::function<void()> OnRowsChanged;
    // Items shown in bold, the matches of a search for one.
    std::function<bool(const TreeItem&)> IsMarked;

    void BeginInsert(TreeItem* parent, int row) override;
    void EndInsert() override;
    void BeginRemove(TreeItem* parent, int row) override;
    void EndRemove() override;
    void BeginReset() override;
    void EndReset() override;
    void TextChanged(TreeItem* item) override;
    void ExpandedChanged(TreeItem* item, bool expanded) override;
    void SelectionChanged(TreeItem* item) override;
    void Repaint() override;

private:
    void RowsChanged();

    TOutline& tree_;
    TOutlineView& view_;
    bool bulk_ = false;
    TreeItem* insertParent_ = nullptr;
};

class TOutlineView : public QTreeView {
public:
    // Every entry point from Qt runs guarded by dialogs, so failures never cross Qt.
    TOutlineView(TOutline& tree, Dialogs& dialogs, QWidget* parent = nullptr);
    ~TOutlineView() override;

    TOutlineModel& Model() { return *model_; }
    QModelIndex IndexOf(const TreeItem* item) const { return model_->IndexOf(item); }

    // View changes made on the model's behalf; they are not reported back to it.
    void SetExpandedQuiet(const QModelIndex& index, bool expanded);
    void SetCurrentQuiet(const QModelIndex& index, bool scroll);
    // Points the view's current row at the model's selection.
    void SyncCurrent(bool scroll);
    // Applies the model's expanded states to the whole view (after a reset).
    void ApplyExpandedStates();

    // Ctrl+C on a row, and the context menu of a row at a place on the screen.
    std::function<void(const TreeItem&)> OnCopy;
    std::function<void(const TreeItem&, const QPoint&)> OnItemMenu;

    bool Quiet() const { return quiet_ > 0; }
    void BeginQuiet() { ++quiet_; }
    void EndQuiet() { --quiet_; }

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    QItemSelectionModel::SelectionFlags selectionCommand(const QModelIndex& index,
                                                         const QEvent* event) const override;

private:
    void OnCurrentChanged(const QModelIndex& current);
    void OnExpanded(const QModelIndex& index, bool expanded);
    void ExpandSubtree(TreeItem* item);
    template <class F> void Guard(F&& f) { Guarded(dialogs_, std::forward<F>(f)); }

    TOutline& tree_;
    Dialogs& dialogs_;
    TOutlineModel* model_ = nullptr;
    int quiet_ = 0;
    bool pressing_ = false;
    bool pressMoved_ = false;
};

} // namespace nodaria
