/*
 * Builds a shadow copy of an outline from its change notifications, so that a wrong, absent or
 * doubled notification shows up as a difference from the model. For inserts and removals the begin
 * call notes parent and row, and the end call changes the copy once the model has changed. A map
 * from items to shadow nodes finds the target of each later notification. Free functions check
 * numbering against a depth-first walk without the listener.
 */
#pragma once
// A listener that rebuilds the tree from the notifications alone, the way a view adapter
// would, and checks that every begin/end pair brackets exactly one change.

#include "tree/outline.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace nodaria::testing {

struct MirrorNode {
    std::string Text;
    bool Expanded = false;
    // Held by pointer, so a node keeps the address stored in nodes_ when this vector grows or
    // shifts.
    std::vector<std::unique_ptr<MirrorNode>> Children;
};

class MirrorListener : public TOutlineListener {
public:
    // Registers the top item alone, so the tree must start empty: a notification about an unknown
    // item makes nodes_.at() throw. The tree must also outlive this listener.
    explicit MirrorListener(TOutline& tree) : tree_(tree) {
        nodes_[tree.Top()] = &top_;
        top_.Expanded = true;
        tree.SetListener(this);
    }
    ~MirrorListener() override { tree_.SetListener(nullptr); }

    void BeginInsert(TreeItem* parent, int row) override {
        ASSERT_FALSE(pending_) << "nested begin";
        // Accepts appending only: with two children the row must be 2. If this fails, pending_
        // stays false and EndInsert fails too.
        ASSERT_EQ(row, static_cast<int>(parent->Children().size())) << "child already there";
        pending_ = true;
        parent_ = parent;
        row_ = row;
        events.push_back("insert");
    }
    void EndInsert() override {
        ASSERT_TRUE(pending_);
        pending_ = false;
        TreeItem* item = parent_->Children().at(static_cast<std::size_t>(row_)).get();
        auto node = std::make_unique<MirrorNode>();
        node->Text = item->Text();
        nodes_[item] = node.get();
        auto& siblings = nodes_.at(parent_)->Children;
        siblings.insert(siblings.begin() + row_, std::move(node));
    }
    void BeginRemove(TreeItem* parent, int row) override {
        ASSERT_FALSE(pending_) << "nested begin";
        pending_ = true;
        parent_ = parent;
        row_ = row;
        // Taken now, because after the removal the row names the next sibling or nothing.
        removed_ = parent->Children().at(static_cast<std::size_t>(row)).get();
        removedCount_ = parent->Children().size();
        events.push_back("remove");
    }
    void EndRemove() override {
        ASSERT_TRUE(pending_);
        pending_ = false;
        ASSERT_EQ(parent_->Children().size() + 1, removedCount_);
        // Walks the removed item's children, so the tree must keep the detached subtree alive
        // until this call returns. The map entries go before the erase below frees their nodes.
        Forget(removed_);
        auto& siblings = nodes_.at(parent_)->Children;
        siblings.erase(siblings.begin() + row_);
    }
    void BeginReset() override {
        ASSERT_FALSE(pending_);
        pending_ = true;
        events.push_back("reset");
    }
    void EndReset() override {
        ASSERT_TRUE(pending_);
        pending_ = false;
        top_.Children.clear();
        nodes_.clear();
        nodes_[tree_.Top()] = &top_;
    }
    void TextChanged(TreeItem* item) override { nodes_.at(item)->Text = item->Text(); }
    void ExpandedChanged(TreeItem* item, bool expanded) override {
        // The model must already hold the new state here, while the mirror still holds the old
        // one.
        ASSERT_EQ(item->Expanded(), expanded);
        MirrorNode* node = nodes_.at(item);
        ASSERT_NE(node->Expanded, expanded) << "no change reported as a change";
        node->Expanded = expanded;
        events.push_back(std::string(expanded ? "expand " : "collapse ") +
                         std::string(item->Text()));
    }
    void SelectionChanged(TreeItem* item) override {
        selected = item;
        events.push_back("select " +
                         (item != nullptr ? std::string(item->Text()) : std::string("none")));
    }
    void Repaint() override { events.push_back("repaint"); }

    // The mirror equals the model, item by item.
    void ExpectMatches() const {
        EXPECT_FALSE(pending_);
        Compare(tree_.Top(), top_);
    }

    std::vector<std::string> events;
    TreeItem* selected = nullptr;

private:
    void Forget(TreeItem* item) {
        for (const auto& child : item->Children())
            Forget(child.get());
        nodes_.erase(item);
    }
    static void Compare(const TreeItem* item, const MirrorNode& node) {
        EXPECT_EQ(node.Text, item->Text());
        EXPECT_EQ(node.Expanded, item->Expanded()) << item->Text();
        ASSERT_EQ(node.Children.size(), item->Children().size()) << item->Text();
        for (std::size_t k = 0; k < node.Children.size(); ++k)
            Compare(item->Children()[k].get(), *node.Children[k]);
    }

    TOutline& tree_;
    MirrorNode top_;
    std::map<const TreeItem*, MirrorNode*> nodes_;
    bool pending_ = false;
    TreeItem* parent_ = nullptr;
    int row_ = 0;
    TreeItem* removed_ = nullptr;
    std::size_t removedCount_ = 0;
};

// Index, level, row and parent of every item agree with a depth-first walk.
inline void ExpectConsistent(const TOutline& tree, const TreeItem* item, int& next) {
    for (std::size_t k = 0; k < item->Children().size(); ++k) {
        const TreeItem* child = item->Children()[k].get();
        // The top is not counted, and next is shared by the whole recursion: A, its child A1, then
        // B get 1, 2 and 3.
        ++next;
        ASSERT_EQ(&tree.ItemAt(next), child);
        EXPECT_EQ(child->Index(), next);
        EXPECT_EQ(child->Level(), item->Level() + 1);
        EXPECT_EQ(child->Row(), static_cast<int>(k));
        EXPECT_EQ(child->Parent(), item);
        ExpectConsistent(tree, child, next);
    }
}

inline void ExpectConsistent(TOutline& tree) {
    int next = 0;
    ExpectConsistent(tree, tree.Top(), next);
    EXPECT_EQ(next, tree.Count());
}

// Every line of the tree, tabs included.
inline std::vector<std::string> AllLines(const TOutline& tree) {
    std::vector<std::string> lines;
    // Lines counts from 0, whereas the walk above numbers items from 1.
    for (int k = 0; k < tree.Count(); ++k)
        lines.push_back(tree.Lines(k));
    return lines;
}

} // namespace nodaria::testing
