/*
 * Exercises an outline tree whose items are addressed by their 1-based position in pre-order, with
 * 0 standing for the root. Because any insert or delete can shift those positions, the tests look
 * items up by text again before each use instead of keeping old indices. The fixture builds one
 * small tree, counts OnClick calls and records which row was selected at each call. A listener
 * attached to the same tree logs its events and tracks the selected item, so the tests can compare
 * what the tree reports with what it announced. Selection, expansion and index shifts are checked
 * against both.
 */
#include "tree/outline.h"
#include "tree/recording_listener.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace nodaria {
namespace {

using testing::AllLines;
using ::testing::ElementsAre;
using testing::ExpectConsistent;
using testing::MirrorListener;

// Passes only if the action throws EOutlineError with exactly this text. ADD_FAILURE records a
// failure without ending the test, so later checks still run; an exception of another type leaves
// this helper.
void ExpectFailure(const std::function<void()>& action, const std::string& text) {
    try {
        action();
        ADD_FAILURE() << "no failure, expected: " << text;
    } catch (const EOutlineError& e) {
        EXPECT_STREQ(e.what(), text.c_str());
    }
}

// A: A1 (A1a), A2; B: B1. Built out of pre-order so that inserts land in the middle.
class OutlineTest : public ::testing::Test {
protected:
    // Indices shift while this runs: B is added at 2, moves to 3 when A1 goes in, to 4 with A1a
    // and to 5 with A2. The members a and b keep the values from creation, so b stays 2 while B
    // ends at 5.
    void SetUp() override {
        a = tree.AddChildItem(0, "A");
        b = tree.AddChildItem(0, "B");
        tree.AddChildItem(b, "B1");
        tree.AddChildItem(a, "A1");
        // FirstChildIndex(1) is A1, at 2 by now, so A1a lands at 3.
        tree.AddChildItem(tree.FirstChildIndex(1), "A1a");
        tree.AddChildItem(1, "A2");
        tree.OnClick = [this] {
            ++clicks;
            clickSelected.push_back(tree.SelectedIndex());
        };
    }
    // Scans in pre-order and returns the first match, so texts should be unique within a test. The
    // result holds only until the next insert or delete; -1 means no such text.
    int Find(const std::string& text) const {
        for (int i = 1; i <= tree.Count(); ++i)
            if (tree.ItemAt(i).Text() == text) return i;
        return -1;
    }

    TOutline tree;
    // Must stay below tree: members are built in order, so the mirror attaches to a finished tree,
    // before SetUp adds items, and is destroyed first.
    MirrorListener mirror{tree};
    int a = 0;
    int b = 0;
    int clicks = 0;
    // SelectedIndex as read inside the handler, one entry per click, which shows whether the
    // selection had already moved when the event was raised.
    std::vector<int> clickSelected;
};

TEST_F(OutlineTest, InsertsInTheMiddleRenumberTheItemsBehind) {
    EXPECT_THAT(AllLines(tree), ElementsAre("A", "\tA1", "\t\tA1a", "\tA2", "B", "\tB1"));
    EXPECT_EQ(tree.ItemAt(Find("B")).Index(), 5);
    EXPECT_EQ(tree.ItemAt(Find("A1a")).Level(), 3);
    EXPECT_EQ(tree.FirstChildIndex(0), 1);
    // The last child of the root is B at 5, not the last row, which is B1 at 6.
    EXPECT_EQ(tree.LastChildIndex(0), 5);
    EXPECT_EQ(tree.LastChildIndex(1), 4);
    EXPECT_EQ(tree.FirstChildIndex(Find("A2")), -1);
    EXPECT_FALSE(tree.HasChildItems(Find("A2")));
    EXPECT_EQ(tree.ItemAt(1).Parent(), tree.Top());
    ExpectConsistent(tree);
    mirror.ExpectMatches();
}

TEST_F(OutlineTest, LastDescendantEndsTheSubtree) {
    // A subtree is a contiguous run of indices: A covers 1 to 4 and ends at A2. A leaf is its own
    // last descendant, and the root is refused.
    EXPECT_EQ(tree.LastDescendantIndex(Find("A")), Find("A2"));
    EXPECT_EQ(tree.LastDescendantIndex(Find("A1")), Find("A1a"));
    EXPECT_EQ(tree.LastDescendantIndex(Find("A2")), Find("A2"));
    EXPECT_EQ(tree.LastDescendantIndex(Find("B")), tree.Count());
    EXPECT_THROW(tree.LastDescendantIndex(0), EOutlineError);
}

TEST_F(OutlineTest, DeleteRemovesTheSubtreeAndRenumbers) {
    tree.ItemAt(Find("B1")).Data = 77;
    tree.DeleteItem(Find("A1"));
    EXPECT_THAT(AllLines(tree), ElementsAre("A", "\tA2", "B", "\tB1"));
    // Row is the zero-based place among siblings, so A2 drops from 1 to 0 once A1 is gone.
    EXPECT_EQ(tree.ItemAt(Find("A2")).Row(), 0);
    // B1 was at 6; removing A1 and A1a moves it to 4, and its Data goes with it.
    EXPECT_EQ(tree.ItemAt(4).Data, 77);
    tree.DeleteItem(1);
    EXPECT_THAT(AllLines(tree), ElementsAre("B", "\tB1"));
    EXPECT_EQ(tree.ItemAt(1).Row(), 0);
    ExpectConsistent(tree);
    mirror.ExpectMatches();
}

// With six items, ItemAt and DeleteItem take 1 to 6. AddChildItem and SetSelectedIndex also accept
// 0, so their low bound is probed with -1. Lines is zero-based and takes 0 to 5.
TEST_F(OutlineTest, IndicesOutsideTheTreeAreErrors) {
    const std::string text = "Tree index out of range";
    ExpectFailure([&] { tree.ItemAt(0); }, text);
    ExpectFailure([&] { tree.ItemAt(7); }, text);
    ExpectFailure([&] { tree.DeleteItem(0); }, text);
    ExpectFailure([&] { tree.DeleteItem(7); }, text);
    ExpectFailure([&] { tree.AddChildItem(-1, "x"); }, text);
    ExpectFailure([&] { tree.AddChildItem(7, "x"); }, text);
    ExpectFailure([&] { tree.SetSelectedIndex(-1); }, text);
    ExpectFailure([&] { tree.SetSelectedIndex(7); }, text);
    ExpectFailure([&] { tree.Lines(6); }, text);
    ExpectFailure([&] { tree.Lines(-1); }, text);
    // The rejected calls left the tree and the selection event untouched.
    EXPECT_EQ(tree.Count(), 6);
    EXPECT_EQ(clicks, 0);
}

TEST(OutlineLevels, ChildOfLevel256IsAnError) {
    TOutline tree;
    int index = 0;
    // Each pass nests one deeper, so index and level both reach 256 at the end.
    for (int level = 1; level <= kMaxLevel; ++level)
        index = tree.AddChildItem(index, "x");
    EXPECT_EQ(tree.ItemAt(index).Level(), 256);
    // Level 256 is indented by 255 tabs, which fills the whole 255-character line.
    EXPECT_EQ(tree.Lines(index - 1), std::string(255, '\t')); // a short string: the text is cut
    ExpectFailure([&] { tree.AddChildItem(index, "y"); },
                  "Tree items nest at most 256 levels deep");
    EXPECT_EQ(tree.Count(), 256);
    // The parent at index 255 has level 255, so its new child is at level 256, still allowed.
    tree.AddChildItem(index - 1, "sibling at 256");
    EXPECT_EQ(tree.Count(), 257);
}

TEST_F(OutlineTest, TextsAreCutTo255AndRedrawn) {
    const std::string long300(300, 'x');
    const int added = tree.AddChildItem(0, long300);
    EXPECT_EQ(tree.ItemAt(added).Text(), std::string(255, 'x'));
    tree.ItemAt(Find("A1a")).SetText(long300 + "y");
    EXPECT_EQ(tree.ItemAt(3).Text(), std::string(255, 'x'));
    // Lines(2) is item 3: 2 tabs plus 253 of its 255 characters. The stored text keeps all 255.
    EXPECT_EQ(tree.Lines(2).size(), 255U); // two tabs count within the short string
    mirror.ExpectMatches();
}

TEST_F(OutlineTest, ExpandingFollowsTheAncestorRules) {
    const int a1 = Find("A1");
    EXPECT_FALSE(tree.ItemAt(1).Expanded());
    EXPECT_FALSE(tree.IsShown(a1));
    ExpectFailure([&] { tree.ExpandItem(a1); }, "Cannot expand an item inside a collapsed item");
    // Unlike ExpandItem, the user action is ignored silently here instead of throwing.
    tree.UserExpand(a1); // a hidden row cannot be opened by the user either
    EXPECT_FALSE(tree.ItemAt(a1).Expanded());

    ExpandToRoot(tree, tree.ItemAt(Find("A1a")));
    // The six inserts come from SetUp. Ancestors open from the top down, since an item inside a
    // collapsed one cannot be expanded.
    EXPECT_THAT(mirror.events, ElementsAre("insert", "insert", "insert", "insert", "insert",
                                           "insert", "expand A", "expand A1", "expand A1a"));
    EXPECT_TRUE(tree.ItemAt(Find("A1a")).Expanded()); // expandable without children
    mirror.events.clear();
    // Expanding an open item or the root changes nothing and so announces nothing.
    tree.ExpandItem(a1);
    tree.ExpandItem(0);
    EXPECT_TRUE(mirror.events.empty());
    const int late = tree.AddChildItem(Find("A1a"), "late");
    EXPECT_TRUE(tree.IsShown(late));
    EXPECT_FALSE(tree.IsShown(0));
    mirror.ExpectMatches();
}

TEST_F(OutlineTest, CollapseClosesTheWholeSubtree) {
    ExpandToRoot(tree, tree.ItemAt(Find("A1a")));
    tree.ExpandItem(Find("A2"));
    tree.ExpandItem(Find("B"));
    mirror.events.clear();
    tree.UserCollapse(1);
    // Closing runs in pre-order over the open items of the subtree, including A2, which has no
    // children. B lies outside it and stays open.
    EXPECT_THAT(mirror.events,
                ElementsAre("collapse A", "collapse A1", "collapse A1a", "collapse A2"));
    EXPECT_TRUE(tree.ItemAt(Find("B")).Expanded());
    ExpectFailure([&] { tree.ExpandItem(Find("A1")); },
                  "Cannot expand an item inside a collapsed item");
    EXPECT_EQ(clicks, 0); // the selection (row 1) was not hidden
    mirror.ExpectMatches();
}

TEST_F(OutlineTest, NothingSelectedMeansTheFirstRow) {
    EXPECT_EQ(tree.SelectedIndex(), 1);
    tree.SetSelectedIndex(0); // taken as 1: the current row, so no event
    EXPECT_EQ(clicks, 0);
    // The listener holds row 1 as selected even though OnClick stayed silent.
    EXPECT_EQ(mirror.selected, &tree.ItemAt(1));

    TOutline empty;
    int emptyClicks = 0;
    empty.OnClick = [&] { ++emptyClicks; };
    EXPECT_EQ(empty.SelectedIndex(), 0);
    empty.SetSelectedIndex(0);
    EXPECT_EQ(empty.SelectedIndex(), 0);
    EXPECT_EQ(emptyClicks, 0);
}

// Each row starts from B selected with A collapsed and B expanded.
struct SelectCase {
    // Becomes part of the generated test name, so it must be unique and use only characters that
    // GoogleTest accepts there.
    const char* name;
    void (*act)(TOutline&, int target);
    // Targets are given as texts and turned into indices by Find when the case runs, after the
    // tree exists.
    const char* target;
    const char* selectedAfter;
    int clicks;
};

// A click on the selected row still raises the event, while a write or a key move to it does not.
// For the hidden A1a the search passes A1, hidden as well, and stops at A. The lambdas capture
// nothing, so they convert to plain function pointers.
const SelectCase kSelectCases[] = {
    {"WriteAnotherRow", [](TOutline& t, int i) { t.SetSelectedIndex(i); }, "B1", "B1", 1},
    {"WriteSameRow", [](TOutline& t, int i) { t.SetSelectedIndex(i); }, "B", "B", 0},
    {"WriteHiddenGoesToShownAncestor", [](TOutline& t, int i) { t.SetSelectedIndex(i); }, "A1a",
     "A", 1},
    {"ClickAnotherRow", [](TOutline& t, int i) { t.UserClick(i); }, "B1", "B1", 1},
    {"ClickSelectedRow", [](TOutline& t, int i) { t.UserClick(i); }, "B", "B", 1},
    {"KeyToAnotherRow", [](TOutline& t, int i) { t.UserMoveTo(i); }, "A", "A", 1},
    {"KeyToSameRow", [](TOutline& t, int i) { t.UserMoveTo(i); }, "B", "B", 0},
};

class SelectionTest : public OutlineTest, public ::testing::WithParamInterface<SelectCase> {};

TEST_P(SelectionTest, RaisesTheEventOnlyWhenItShould) {
    const SelectCase& c = GetParam();
    tree.ExpandItem(Find("B"));
    tree.SetSelectedIndex(Find("B"));
    // Selecting B in the setup can raise the event itself, so the counters start over before the
    // action under test.
    clicks = 0;
    clickSelected.clear();
    c.act(tree, Find(c.target));
    EXPECT_EQ(clicks, c.clicks);
    EXPECT_EQ(tree.SelectedIndex(), Find(c.selectedAfter));
    EXPECT_EQ(mirror.selected, &tree.ItemAt(Find(c.selectedAfter)));
    // The handler already sees the new selection.
    for (int seen : clickSelected)
        EXPECT_EQ(seen, Find(c.selectedAfter));
}

INSTANTIATE_TEST_SUITE_P(Cases, SelectionTest, ::testing::ValuesIn(kSelectCases),
                         [](const auto& p) { return std::string(p.param.name); });

TEST_F(OutlineTest, SelectionFollowsItsItemWhenIndicesShift) {
    tree.ExpandItem(Find("B"));
    tree.SetSelectedIndex(Find("B1"));
    // A2a goes in at 5 and pushes B1 from 6 to 7; deleting A1 with A1a later brings it back to 5.
    tree.AddChildItem(Find("A2"), "A2a");
    EXPECT_EQ(tree.SelectedIndex(), Find("B1"));
    clicks = 0;
    tree.SetSelectedIndex(Find("B1")); // same row under its new index
    EXPECT_EQ(clicks, 0);
    tree.DeleteItem(Find("A1"));
    EXPECT_EQ(tree.SelectedIndex(), Find("B1"));
}

TEST_F(OutlineTest, CollapseThatHidesTheSelectionSelectsTheCollapsedItem) {
    ExpandToRoot(tree, tree.ItemAt(Find("A1")));
    tree.SetSelectedIndex(Find("A1a"));
    clicks = 0;
    clickSelected.clear();
    bool collapsedWhenRaised = false;
    // Replaces the fixture's handler to also record whether A was already closed when the event
    // came: the collapse must be complete before OnClick runs.
    tree.OnClick = [&] {
        ++clicks;
        clickSelected.push_back(tree.SelectedIndex());
        collapsedWhenRaised = !tree.ItemAt(1).Expanded();
    };
    tree.UserCollapse(1);
    EXPECT_EQ(clicks, 1);
    EXPECT_THAT(clickSelected, ElementsAre(1));
    EXPECT_TRUE(collapsedWhenRaised);
    EXPECT_EQ(mirror.selected, &tree.ItemAt(1));
    // Expanding again does not bring the old selection back.
    tree.UserExpand(1);
    // A must be opened first, because A1 was closed along with it and is hidden until then.
    tree.UserExpand(Find("A1"));
    EXPECT_EQ(tree.SelectedIndex(), 1);
}

TEST_F(OutlineTest, CollapsingTheSelectedItemItselfKeepsItSelected) {
    ExpandToRoot(tree, tree.ItemAt(Find("A1")));
    tree.SetSelectedIndex(Find("A1"));
    clicks = 0;
    // Only A1a disappears; the selected row stays visible, so no event is due.
    tree.UserCollapse(Find("A1"));
    EXPECT_EQ(clicks, 0);
    EXPECT_EQ(tree.SelectedIndex(), Find("A1"));
}

TEST_F(OutlineTest, DeletingTheSelectionFallsBackToTheFirstRow) {
    tree.ExpandItem(Find("B"));
    tree.SetSelectedIndex(Find("B1"));
    clicks = 0;
    tree.DeleteItem(Find("B"));
    EXPECT_EQ(tree.SelectedIndex(), 1);
    // The tree reports row 1 as a fallback while the listener is told that no item is selected.
    // Losing the selection this way raises no click.
    EXPECT_EQ(mirror.selected, nullptr);
    EXPECT_EQ(clicks, 0);
    tree.SetSelectedIndex(1); // the current row: no event
    EXPECT_EQ(clicks, 0);
    mirror.ExpectMatches();
}

TEST_F(OutlineTest, ClearTreeEmptiesAndForgetsTheSelection) {
    tree.SetSelectedIndex(Find("B"));
    mirror.events.clear();
    tree.ClearTree();
    // The order matters: the listener hears of the reset before the selection is dropped.
    EXPECT_THAT(mirror.events, ElementsAre("reset", "select none"));
    EXPECT_EQ(tree.Count(), 0);
    EXPECT_EQ(tree.SelectedIndex(), 0);
    EXPECT_EQ(tree.FirstChildIndex(0), -1);
    tree.AddChildItem(0, "again");
    tree.AddChildItem(0, "more");
    // Two new rows exist, yet the selection reads as the first one, not the old index of B.
    EXPECT_EQ(tree.SelectedIndex(), 1);
    mirror.ExpectMatches();
}

TEST(OutlineChildren, KeepTheirOrderThroughRemovalsAndAdditions) {
    TOutline tree;
    MirrorListener mirror{tree};
    const int parent = tree.AddChildItem(0, "P");
    for (int k = 0; k < 9; ++k)
        tree.AddChildItem(parent, "c" + std::to_string(k));
    // P is 1 and c0 to c8 are 2 to 10, so index 5 is c3. The next delete takes c8, and c9 is
    // appended after c7.
    tree.DeleteItem(parent + 4);
    tree.DeleteItem(tree.LastChildIndex(parent));
    tree.AddChildItem(parent, "c9");
    EXPECT_THAT(AllLines(tree),
                ElementsAre("P", "\tc0", "\tc1", "\tc2", "\tc4", "\tc5", "\tc6", "\tc7", "\tc9"));
    ExpectConsistent(tree);
    mirror.ExpectMatches();
}

TEST(OutlineRename, ChangesOnlyTheTreeTheItemIsIn) {
    TOutline first;
    TOutline second;
    first.AddChildItem(0, "A");
    const int deep = second.AddChildItem(second.AddChildItem(0, "B"), "B1");
    const auto before = first.Version();
    const auto secondBefore = second.Version();
    second.ItemAt(deep).SetText("B1 renamed");
    EXPECT_EQ(second.ItemAt(deep).Text(), "B1 renamed");
    // Only growth is required, not a step of one. The other tree's version must stay exactly
    // equal, so the counter is kept per tree.
    EXPECT_GT(second.Version(), secondBefore);
    EXPECT_EQ(first.Version(), before);
}

} // namespace
} // namespace nodaria
