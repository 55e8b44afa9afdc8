// The window's own keys: Enter in the tree, Ctrl+Q through the close query, F1, Ctrl+S where
// nothing can be saved; the tree's rows: tooltips, icons, no stray header; and the splitter
// between the pages and the tree.
#include "ui/registry_fixture.h"

#include <QHeaderView>
#include <QLineEdit>
#include <QScrollBar>
#include <QSplitter>

namespace nodaria::test {
namespace {

// Fixture for the tests that need a form already open on the small registry. Each test gets its
// own SetUp run, so keys pressed or files saved in one test do not carry over to the next.
class WindowKeysTest : public FormTest {
protected:
    void SetUp() override {
        // The records go to disk before Start opens the form, so the tree already holds them when
        // a test body looks up its items.
        WriteSmallRegistry(reg);
        Start();
    }
};

TEST_F(WindowKeysTest, EnterInTheTreeOpensAndClosesTheSelectedItem) {
    const int dod = FindItem(*form, "OID:1.3.6 dod [DRAFT]");
    Click(dod);
    Focus(form->Outline1View);
    // The item has to begin expanded, otherwise the first key would open it and both halves of the
    // test would check the wrong direction.
    ASSERT_TRUE(form->Outline1.ItemAt(dod).Expanded());
    QTest::keyClick(form->Outline1View, Qt::Key_Return);
    EXPECT_FALSE(form->Outline1.ItemAt(dod).Expanded());
    // The outline item and the Qt view each report an expanded state, so both are checked after
    // each key; a toggle reaching just one of them fails here.
    EXPECT_FALSE(form->Outline1View->isExpanded(ModelIndexOf(*form, dod)));
    // Qt::Key_Enter is the keypad key and Qt::Key_Return the main one; both must toggle.
    QTest::keyClick(form->Outline1View, Qt::Key_Enter);
    EXPECT_TRUE(form->Outline1.ItemAt(dod).Expanded());
    EXPECT_TRUE(form->Outline1View->isExpanded(ModelIndexOf(*form, dod)));
    EXPECT_EQ(Selected(), dod);
    EXPECT_EQ(dialogs.beeps, 0);
}

TEST_F(WindowKeysTest, RowsShowTheirWholeCaptionAsTooltipWithAnIconAndNoHeader) {
    const QModelIndex row = ModelIndexOf(*form, FindItem(*form, "OID:1.3.6 dod [DRAFT]"));
    EXPECT_EQ(row.data(Qt::ToolTipRole).toString(), "OID:1.3.6 dod [DRAFT]");
    EXPECT_FALSE(row.data(Qt::DecorationRole).value<QIcon>().isNull());
    EXPECT_TRUE(form->Outline1View->header()->isHidden());
    EXPECT_EQ(form->Outline1View->model()->headerData(0, Qt::Horizontal).toString(), "Registry");
    // Long captions scroll instead of being cut.
    EXPECT_EQ(form->Outline1View->header()->sectionResizeMode(0), QHeaderView::ResizeToContents);
    EXPECT_EQ(form->Outline1View->horizontalScrollBarPolicy(), Qt::ScrollBarAsNeeded);
}

// The column fits what is shown, also rows far below the first screen.
TEST(WindowTreeWidthTest, ALongCaptionFarDownFitsOnceScrolledTo) {
    TempRegistry reg;
    std::vector<std::string> root = {"VERS2022", "SELF00000000", "SUPR00000000"};
    // Builds 80 children of the root. For n = 80 the root gets "CHLD000000802.80" and the file
    // 00000080.OID starts its SELF line with the same number and OID. Just that last record has a
    // long name, so a column measured from the first rows would be too narrow for it.
    for (int n = 1; n <= 80; ++n) {
        const std::string number = PadNumber(n, 8);
        root.push_back("CHLD" + number + "2." + std::to_string(n));
        std::vector<std::string> lines = {"VERS2022", "SELF" + number + "2." + std::to_string(n),
                                          "SUPR00000000"};
        if (n == 80) lines.push_back("ASN1a-rather-long-identifier-that-no-tree-column-fits");
        reg.Write(number + ".OID", lines);
    }
    reg.Write("00000000.OID", root);
    FakeDialogs dialogs;
    auto form = ShowForm(dialogs);
    // At 300 pixels high, 80 rows would have less than 4 pixels each, so the last one starts out
    // of view.
    form->resize(770, 300);
    QApplication::processEvents();
    const int last = FindItem(*form, "OID:2.80 a-rather-long-identifier-that-no-tree-column-fits");
    ASSERT_NE(last, 0);
    form->Outline1View->scrollTo(ModelIndexOf(*form, last));
    QApplication::processEvents();
    const QRect row = form->Outline1View->visualRect(ModelIndexOf(*form, last));
    // visualRect is relative to the viewport, so the scroll offset is added back to get the row's
    // left edge within the column. The text width comes on top; the icon and margins need room
    // too, hence at least and not equal.
    EXPECT_GE(form->Outline1View->header()->sectionSize(0),
              row.left() + form->Outline1View->horizontalScrollBar()->value() +
                  form->Outline1View->fontMetrics().horizontalAdvance(QString::fromLatin1(
                      std::string(form->Outline1.ItemAt(last).Text()).c_str())));
    EXPECT_TRUE(form->Outline1View->horizontalScrollBar()->maximum() > 0);
}

TEST_F(WindowKeysTest, CtrlQClosesThroughTheCloseQuerySoThePageIsSaved) {
    Click(FindItem(*form, "RA:BETA"));
    Focus(form->Edit11);
    QTest::keyClicks(form->Edit11, "Bo");
    // No Enter is pressed and the focus stays in the edit, so "Bo" can reach the file only through
    // the close itself.
    QTest::keyClick(form->Edit11, Qt::Key_Q, Qt::ControlModifier);
    EXPECT_FALSE(form->isVisible());
    // The line end is part of the match, so the stored name must be exactly "Bo".
    EXPECT_NE(reg.Read("00000002.RA_").find("NAMEBo\r\n"), std::string::npos);
}

TEST_F(WindowKeysTest, F1ShowsTheVersionAndTheDataDirectory) {
    QTest::keyClick(form->Outline1View, Qt::Key_F1);
    const auto infos = dialogs.Texts(Box::Info);
    // An assert, because infos[0] below needs an entry to exist.
    ASSERT_EQ(infos.size(), 1U);
    EXPECT_NE(infos[0].find(std::string("Nodaria ") + NODARIA_VERSION), std::string::npos);
    EXPECT_NE(infos[0].find("Data: " + reg.Dir()), std::string::npos);
}

TEST_F(WindowKeysTest, CtrlSOnABranchPageOnlyBeeps) {
    // Taken before the key, so the comparison at the end shows that the refused save changed
    // nothing in the registry.
    const auto before = Snapshot(reg);
    QTest::keyClick(form->Outline1View, Qt::Key_S, Qt::ControlModifier);
    EXPECT_EQ(dialogs.beeps, 1);
    EXPECT_EQ(Snapshot(reg), before);
}

TEST_F(WindowKeysTest, TheSplitterOpensAtTheDesignPlaceAndKeepsThePagesWidth) {
    QSplitter* splitter = form->Splitter1;
    ASSERT_NE(splitter, nullptr);
    EXPECT_EQ(form->Notebook1->width(), 440);
    EXPECT_EQ(form->Notebook1->minimumWidth(), 440);
    EXPECT_EQ(form->width(), 770);
    // Asks for 200, below the minimum of 440, so the pages stay at 440.
    splitter->setSizes({200, 570});
    QApplication::processEvents();
    EXPECT_EQ(form->Notebook1->width(), 440);
    // 600 + (170 - handle) + handle makes 770, the form's full width, so the splitter has no
    // difference to share out and the pages get exactly 600.
    splitter->setSizes({600, 170 - splitter->handleWidth()});
    QApplication::processEvents();
    EXPECT_EQ(form->Notebook1->width(), 600);
}

} // namespace
} // namespace nodaria::test
