// The tree view: one selection event per click or keyboard move, expand and collapse
// reported to the model, and the view following the model's own changes.
#include "support/form_fixture.h"
#include "text/text.h"

#include <QTreeView>

namespace nodaria::test {
namespace {

// Items: 1 Object Identifiers, 2 OID:2.5, 3 OID:2.999, 4 OID:2.999.1, 5 OID:2.999.1.1,
// 6 Registration Authorities. Every item is expanded after loading.
class OutlineViewTest : public FormTest {
protected:
    // The records are linked by eight-digit number followed by the OID: SELF000000012.999 is
    // record 00000001 for 2.999. The root lists 2.999 before 2.5, yet the tree shows 2.5 first, so
    // item positions follow the OIDs and not the order of the CHLD lines.
    void SetUp() override {
        reg.Write("00000000.OID", {"VERS2022", "SELF00000000", "SUPR00000000", "CHLD000000012.999",
                                   "CHLD000000042.5"});
        reg.Write("00000001.OID",
                  {"VERS2022", "SELF000000012.999", "SUPR00000000", "CHLD000000022.999.1"});
        reg.Write("00000002.OID", {"VERS2022", "SELF000000022.999.1", "SUPR000000012.999",
                                   "CHLD000000032.999.1.1"});
        reg.Write("00000003.OID", {"VERS2022", "SELF000000032.999.1.1", "SUPR000000022.999.1"});
        reg.Write("00000004.OID", {"VERS2022", "SELF000000042.5", "SUPR00000000"});
        Start();
        // The index constants below hold only for this exact tree, so a failure here stops the
        // test before its body runs on wrong positions.
        ASSERT_EQ(form->Outline1.Count(), 6);
        ASSERT_EQ(form->Outline1.ItemAt(3).Text(), "OID:2.999");
        // Count the selection events on their way to the window's handler.
        auto handler = form->Outline1.OnClick;
        // The window's handler is captured by value because OnClick itself is overwritten here,
        // and it must still run for the page checks to mean anything. The counter goes in after
        // Start, so nothing raised while loading is counted.
        form->Outline1.OnClick = [this, handler] {
            ++events;
            handler();
        };
        // Each test begins with the focus on the tree, so a click brings no focus change unless
        // the test first moves the focus away.
        Focus(form->Outline1View);
    }
    // One-based positions in the model, valid only until an item is added or removed above them: a
    // child added below 2.5 moves 2.999 from 3 to 4.
    static constexpr int k25 = 2, k2999 = 3, k29991 = 4, k299911 = 5, kRaBranch = 6;

    int events = 0;

    QTreeView* View() { return form->Outline1View; }
    // The index is looked up afresh on each call, since a plain QModelIndex must not be kept
    // across changes to the model.
    QModelIndex Row(int index) { return ModelIndexOf(*form, index); }
    void Key(Qt::Key key) { QTest::keyClick(View(), key); }
    // Clicks the expand mark to the left of the item.
    void ClickMark(int index) {
        // The item's rectangle starts to the right of its mark, so half an indentation to the left
        // of it hits the mark: with a left edge of 60 and an indentation of 20 the click lands at
        // 50. The item must be shown, as a hidden one has an empty rectangle.
        const QRect rect = View()->visualRect(Row(index));
        QTest::mouseClick(View()->viewport(), Qt::LeftButton, {},
                          QPoint(rect.left() - View()->indentation() / 2, rect.center().y()));
    }
    // Qt keeps the current row and the selected rows apart, so a row can be current without being
    // highlighted. Both must match the model's selection.
    bool ViewCurrentIsModelSelection() {
        return View()->currentIndex() == Row(Selected()) &&
               View()->selectionModel()->isSelected(Row(Selected()));
    }
};

TEST_F(OutlineViewTest, EveryMouseClickOnAnItemRaisesOneEventAlsoOnTheSelectedOne) {
    Click(k2999);
    EXPECT_EQ(events, 1);
    EXPECT_EQ(Selected(), k2999);
    EXPECT_EQ(form->Label16->text(), "00000001.OID");
    // The row does not change here, so a count taken from the view's row changes alone would stay
    // at 1.
    Click(k2999);
    EXPECT_EQ(events, 2);
    Click(kRaBranch);
    EXPECT_EQ(events, 3);
    EXPECT_EQ(Page(), kPageRaIntro);
    EXPECT_TRUE(ViewCurrentIsModelSelection());
}

TEST_F(OutlineViewTest, AClickThatBringsFocusToTheTreeRaisesOneEvent) {
    Click(k2999);
    Focus(form->Edit3);
    // The press both focuses the tree and picks the row; the two together must count once, which
    // makes 2 with the first click.
    Click(k29991);
    EXPECT_EQ(events, 2);
    Focus(form->Edit3);
    Click(k29991); // the selected row
    EXPECT_EQ(events, 3);
}

TEST_F(OutlineViewTest, CtrlClickAndCtrlSpaceKeepTheSelectedRowHighlighted) {
    Click(k2999);
    const QRect rect = View()->visualRect(Row(k2999));
    // Ctrl with a click, or with Space below, asks Qt to toggle the row, which could leave it
    // current but no longer highlighted.
    QTest::mouseClick(View()->viewport(), Qt::LeftButton, Qt::ControlModifier,
                      QPoint(rect.left() + 4, rect.center().y()));
    EXPECT_EQ(Selected(), k2999);
    EXPECT_TRUE(ViewCurrentIsModelSelection());
    QTest::keyClick(View(), Qt::Key_Space, Qt::ControlModifier);
    EXPECT_TRUE(ViewCurrentIsModelSelection());
}

TEST_F(OutlineViewTest, ClicksBesideTheItemsAndWithOtherButtonsRaiseNothing) {
    Click(k25);
    const QRect last = View()->visualRect(Row(kRaBranch));
    // With everything expanded the last item is the lowest row, so 20 pixels below it is empty
    // space in the viewport.
    QTest::mouseClick(View()->viewport(), Qt::LeftButton, {},
                      QPoint(last.left() + 4, last.bottom() + 20));
    const QRect rect = View()->visualRect(Row(k2999));
    QTest::mouseClick(View()->viewport(), Qt::RightButton, {}, rect.center());
    QTest::mouseClick(View()->viewport(), Qt::MiddleButton, {}, rect.center());
    // The one event is the left click on 2.5 at the start.
    EXPECT_EQ(events, 1);
    EXPECT_EQ(Selected(), k25);
    EXPECT_TRUE(ViewCurrentIsModelSelection());
}

TEST_F(OutlineViewTest, DoubleClickIsOneClickAndTogglesTheItem) {
    const QRect rect = View()->visualRect(Row(k29991));
    // A real double click: press and release, then the double-click press and release.
    QTest::mouseClick(View()->viewport(), Qt::LeftButton, {}, rect.center());
    QTest::mouseDClick(View()->viewport(), Qt::LeftButton, {}, rect.center());
    // The first press selects the item and is counted; the second only toggles it. As every item
    // starts expanded, one toggle leaves it collapsed.
    EXPECT_EQ(events, 1);
    EXPECT_EQ(Selected(), k29991);
    EXPECT_FALSE(form->Outline1.ItemAt(k29991).Expanded());
    EXPECT_FALSE(View()->isExpanded(Row(k29991)));
}

TEST_F(OutlineViewTest, KeyboardMovesRaiseOneEventPerRowChange) {
    // The selection starts on item 1 after loading, so the first Down lands on item 2.
    Key(Qt::Key_Down);
    EXPECT_EQ(Selected(), k25);
    EXPECT_EQ(events, 1);
    EXPECT_EQ(Page(), kPageOid);
    Key(Qt::Key_Down);
    EXPECT_EQ(Selected(), k2999);
    EXPECT_EQ(events, 2);
    // End passes over items 4 and 5 on its way from 3 to 6, yet it is one move and one event.
    Key(Qt::Key_End);
    EXPECT_EQ(Selected(), kRaBranch);
    EXPECT_EQ(events, 3);
    EXPECT_EQ(Page(), kPageRaIntro);
    Key(Qt::Key_Down); // already on the last row
    EXPECT_EQ(events, 3);
    Key(Qt::Key_Home);
    EXPECT_EQ(Selected(), 1);
    EXPECT_EQ(events, 4);
}

TEST_F(OutlineViewTest, CollapsingAnAncestorOfTheSelectionSelectsItAndThePageFollows) {
    Click(k299911);
    ASSERT_EQ(form->Label16->text(), "00000003.OID");
    // This hides the selected item two levels down. The selection goes to the collapsed item
    // itself and not to the nearer parent 2.999.1, and that forced move is the second event.
    ClickMark(k2999);
    EXPECT_EQ(Selected(), k2999);
    EXPECT_EQ(events, 2);
    EXPECT_EQ(form->Label16->text(), "00000001.OID");
    EXPECT_TRUE(ViewCurrentIsModelSelection());
    // Everything below the collapsed item was collapsed with it.
    EXPECT_FALSE(form->Outline1.ItemAt(k2999).Expanded());
    EXPECT_FALSE(form->Outline1.ItemAt(k29991).Expanded());

    ClickMark(k2999); // open again: the child shows, collapsed
    EXPECT_TRUE(form->Outline1.ItemAt(k2999).Expanded());
    EXPECT_TRUE(View()->isExpanded(Row(k2999)));
    EXPECT_FALSE(View()->isExpanded(Row(k29991)));
    // Its parent 2.999.1 is still collapsed, so opening 2.999 shows one level only.
    EXPECT_FALSE(form->Outline1.IsShown(k299911));
    EXPECT_EQ(events, 2);
}

TEST_F(OutlineViewTest, CollapsingAnItemBesideTheSelectionKeepsIt) {
    Click(k25);
    ClickMark(k2999);
    EXPECT_EQ(Selected(), k25);
    EXPECT_EQ(events, 1);
    EXPECT_FALSE(form->Outline1.ItemAt(k2999).Expanded());
}

TEST_F(OutlineViewTest, KeyboardCollapseAndExpandReachTheModel) {
    Click(k29991);
    // Left has two meanings in the tree: on an expanded item it collapses it, on a collapsed one
    // it goes to the parent. Only the second moves the row, so only it raises an event.
    Key(Qt::Key_Left); // collapses the selected item
    EXPECT_FALSE(form->Outline1.ItemAt(k29991).Expanded());
    EXPECT_EQ(events, 1);
    Key(Qt::Key_Left); // moves to the parent
    EXPECT_EQ(Selected(), k2999);
    EXPECT_EQ(events, 2);
    Key(Qt::Key_Left);
    EXPECT_FALSE(form->Outline1.ItemAt(k2999).Expanded());
    Key(Qt::Key_Asterisk); // opens the whole subtree
    EXPECT_TRUE(form->Outline1.ItemAt(k2999).Expanded());
    EXPECT_TRUE(form->Outline1.ItemAt(k29991).Expanded());
    EXPECT_TRUE(View()->isExpanded(Row(k29991)));
    // Neither the last collapse nor the opening of the subtree moved the selected row, so the
    // count is still 2.
    EXPECT_EQ(events, 2);
}

TEST_F(OutlineViewTest, WritingSelectedIndexRaisesTheEventOnlyWhenTheRowMoves) {
    form->Outline1.SetSelectedIndex(k299911);
    EXPECT_EQ(events, 1);
    EXPECT_TRUE(ViewCurrentIsModelSelection());
    // Unlike a second mouse click on the selected item, a write of the index already selected
    // raises nothing.
    form->Outline1.SetSelectedIndex(k299911);
    EXPECT_EQ(events, 1);
    ClickMark(k29991); // hides the selection: selects 2.999.1
    EXPECT_EQ(events, 2);
    // Item 5 lies under the collapsed item 4, so the write resolves to 4, which is already
    // selected, and no event follows.
    form->Outline1.SetSelectedIndex(k299911); // hidden: its shown ancestor, the same row
    EXPECT_EQ(Selected(), k29991);
    EXPECT_EQ(events, 2);
}

TEST_F(OutlineViewTest, ViewFollowsItemsTheModelAddsRemovesAndRenames) {
    Click(k2999);
    // 2.5 has no children but is expanded, so a new child shows at once.
    const int added = form->Outline1.AddChildItem(k25, "OID:2.5.1");
    EXPECT_TRUE(form->Outline1.IsShown(added));
    EXPECT_TRUE(View()->visualRect(Row(added)).isValid());
    form->Outline1.ItemAt(added).SetText("OID:2.5.1 renamed");
    EXPECT_EQ(View()->model()->data(Row(added)).toString(), "OID:2.5.1 renamed");
    // The new item takes position 3 and pushes 2.999 to 4; the selection stays with the item, not
    // with the number. From here on the constants above 2 no longer fit.
    EXPECT_EQ(Selected(), k2999 + 1);
    EXPECT_TRUE(ViewCurrentIsModelSelection());

    form->Outline1.DeleteItem(Selected()); // the selected subtree goes
    EXPECT_EQ(Selected(), 1);
    EXPECT_TRUE(ViewCurrentIsModelSelection());
    // Only 2.5 is left below the root item. The Registration Authorities branch stands beside the
    // root, so it is not counted.
    EXPECT_EQ(View()->model()->rowCount(Row(1)), 1);
    EXPECT_EQ(events, 1); // removing raises no selection event
}

// 125 listed children, each listing 125 files that do not exist: nothing below the item is
// expanded, so it stays collapsed.
TEST_F(OutlineViewTest, AddingBelowAnExpandedItemKeepsItsSubtreeShownAndTheSelection) {
    Click(k299911);
    // The new child goes after the subtree of 2.999.1, at position 6, so the constants 3 to 5
    // still name the same items.
    const int added = form->Outline1.AddChildItem(k2999, "OID:2.999.2");
    EXPECT_TRUE(View()->isExpanded(Row(k2999)));
    EXPECT_TRUE(View()->isExpanded(Row(k29991)));
    for (int index : {k2999, k29991, k299911, added})
        EXPECT_TRUE(View()->visualRect(Row(index)).isValid()) << index;
    EXPECT_TRUE(ViewCurrentIsModelSelection());
    EXPECT_EQ(events, 1);
}

TEST(OutlineViewLoadTest, LoadedExpandedStatesReachTheView) {
    TempRegistry reg;
    std::vector<std::string> wide{"VERS2022", "SELF000000012.7", "SUPR00000000"};
    for (int k = 0; k < 125; ++k) {
        // The children are records 00000002 to 00000126, following 00000001 for 2.7 itself.
        const std::string number = PadNumber(2 + k, 8);
        const std::string oid = "2.7." + std::to_string(k);
        wide.push_back("CHLD" + number + oid);
        std::vector<std::string> child{"VERS2022", "SELF" + number + oid, "SUPR000000012.7"};
        for (int m = 0; m < 125; ++m)
            child.push_back("CHLD" + PadNumber(90000000 + m, 8) + oid + "." + std::to_string(m));
        reg.Write(number + ".OID", child);
    }
    reg.Write("00000001.OID", wide);
    reg.Write("00000000.OID", {"VERS2022", "SELF00000000", "SUPR00000000", "CHLD000000012.7"});
    FakeDialogs dialogs;
    // Declared after the registry and the dialogs, so the window is destroyed before either of
    // them.
    auto form = ShowForm(dialogs);
    // The root, 2.7, its 125 children and the RA branch make 128. The files the children list do
    // not exist and add no items.
    ASSERT_EQ(form->Outline1.Count(), 128);
    ASSERT_FALSE(form->Outline1.ItemAt(2).Expanded());
    for (int i = 1; i <= form->Outline1.Count(); ++i) {
        const TreeItem& item = form->Outline1.ItemAt(i);
        // An item without children can be marked expanded with nothing to show for it, so the
        // states are compared only where there is something to open, here items 1 and 2.
        if (item.Children().empty()) continue;
        EXPECT_EQ(form->Outline1View->isExpanded(ModelIndexOf(*form, i)), item.Expanded())
            << item.Text();
    }
    // Item 3 is the first child of the collapsed 2.7, and a row that is not shown has an empty
    // rectangle.
    EXPECT_FALSE(form->Outline1View->visualRect(ModelIndexOf(*form, 3)).isValid());
    EXPECT_EQ(form->Outline1View->currentIndex(), ModelIndexOf(*form, 1));

    // The user opens it; the model learns it.
    ClickItem(*form, 2);
    QTest::keyClick(form->Outline1View, Qt::Key_Right);
    EXPECT_TRUE(form->Outline1.ItemAt(2).Expanded());
    EXPECT_TRUE(form->Outline1.IsShown(3));
}

} // namespace
} // namespace nodaria::test
