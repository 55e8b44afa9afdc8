// Deleting an RA through the real window: the root entry, the file, the tree and the list.
#include "support/form_fixture.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>

namespace nodaria::test {
namespace {

using DeleteRaTest = FormTest;

// Number 2 is in the root twice, first as Acme, then as ALIAS; its file holds Acme. Deleting
// the item RA:Acme removes the first entry of number 2, and its stored name Acme takes out the
// first list entry equal to it without regard to case: ACME, not ALIAS or Acme. The item
// RA:ALIAS names a file that holds another RA, so deleting through it is refused.
TEST_F(DeleteRaTest, RemovesTheFirstRootEntryOfItsNumberAndTheFirstListEntryOfItsName) {
    reg.Write("00000000.RA_",
              {"VERS2024", "SELF00000000", "SUPR00000000", "CHLD00000001ACME", "CHLD00000002Acme",
               "CHLD00000003BETA", "CHLD00000002ALIAS", "CDAT2020-01-01"});
    reg.Write("00000001.RA_", {"VERS2024", "SELF00000001ACME", "SUPR00000000"});
    reg.Write("00000002.RA_", {"VERS2024", "SELF00000002Acme", "SUPR00000000", "NAMEDesk"});
    reg.Write("00000003.RA_", {"VERS2024", "SELF00000003BETA", "SUPR00000000"});
    reg.Write("00000000.OID", {"VERS2022", "SELF00000000", "SUPR00000000", "CHLD000000012"});
    const std::string oid =
        Crlf({"VERS2022", "SELF000000012", "SUPR00000000", "RA__Acme", "DRFT0"});
    reg.WriteRaw("00000001.OID", oid);
    TForm1& f = Start();
    ASSERT_EQ(RaChoices(f.ComboBox1), (std::vector<std::string>{"ACME", "ALIAS", "Acme", "BETA"}));
    const auto before = Snapshot(reg);
    Click(FindItem(f, "RA:ALIAS"));
    dialogs.answers = {Answer::Yes};
    QTest::mouseClick(f.Button8, Qt::LeftButton);
    EXPECT_EQ(dialogs.boxes, (std::vector<Box>{{Box::Confirm, "Are you sure?"},
                                               {Box::Failure, "00000002.RA_ holds another "
                                                              "record: 00000002 Acme"}}));
    EXPECT_EQ(Snapshot(reg), before);
    EXPECT_NE(FindItem(f, "RA:ALIAS"), 0);
    dialogs.Reset();

    Click(FindItem(f, "RA:Acme"));
    ASSERT_EQ(Page(), kPageRa);
    Focus(f.Edit11);
    QTest::keyClicks(f.Edit11, " unsaved");
    dialogs.answers = {Answer::Yes};

    QTest::mouseClick(f.Button8, Qt::LeftButton);

    EXPECT_EQ(dialogs.boxes, (std::vector<Box>{{Box::Confirm, "Are you sure?"}}));
    EXPECT_EQ(
        reg.Read("00000000.RA_"),
        Crlf({"VERS2024", "SELF00000000", "SUPR00000000", "CHLD00000001ACME", "CHLD00000003BETA",
              "CHLD00000002ALIAS", "CDAT2020-01-01", "UDAT" + TodayText()}));
    EXPECT_FALSE(reg.Exists("00000002.RA_"));
    EXPECT_TRUE(reg.Exists("00000001.RA_"));
    EXPECT_EQ(reg.Read("00000001.OID"), oid);
    EXPECT_EQ(FindItem(f, "RA:Acme"), 0);
    EXPECT_NE(FindItem(f, "RA:ALIAS"), 0);
    EXPECT_EQ(RaChoices(f.ComboBox1), (std::vector<std::string>{"ALIAS", "Acme", "BETA"}));
    EXPECT_EQ(Selected(), FindItem(f, "Registration Authorities"));
    EXPECT_EQ(Page(), kPageRaIntro);
    EXPECT_EQ(f.Button8Tag, 0);
}

// No root entry carries the number: the root and the list stay, the file and item go.
TEST_F(DeleteRaTest, RaMissingFromTheRootLeavesRootAndListAlone) {
    const std::string root =
        Crlf({"VERS2024", "SELF00000000", "SUPR00000000", "CHLD00000001ACME", "CHLD00000002BETA"});
    reg.WriteRaw("00000000.RA_", root);
    reg.Write("00000001.RA_", {"VERS2024", "SELF00000001ACME", "SUPR00000000"});
    TForm1& f = Start();
    reg.Write("00000000.RA_", {"VERS2024", "SELF00000000", "SUPR00000000", "CHLD00000002BETA"});
    Click(FindItem(f, "RA:ACME"));
    dialogs.answers = {Answer::Yes};

    QTest::mouseClick(f.Button8, Qt::LeftButton);

    EXPECT_EQ(reg.Read("00000000.RA_"),
              Crlf({"VERS2024", "SELF00000000", "SUPR00000000", "CHLD00000002BETA"}));
    EXPECT_FALSE(reg.Exists("00000001.RA_"));
    EXPECT_EQ(FindItem(f, "RA:ACME"), 0);
    EXPECT_EQ(RaChoices(f.ComboBox1), (std::vector<std::string>{"ACME", "BETA"}));
    EXPECT_EQ(Page(), kPageRaIntro);
}

} // namespace
} // namespace nodaria::test
