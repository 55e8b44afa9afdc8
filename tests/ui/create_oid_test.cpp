// Creating child OIDs through the real window: typed arcs, Enter, the files and the tree.
#include "support/form_fixture.h"
#include "ui/ra_choice.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QStackedWidget>

namespace nodaria::test {
namespace {

// Types the arc into the field of the page shown and presses Enter, as a user does.
void TypeArc(TForm1& f, const std::string& arc) {
    QLineEdit* field = f.Notebook1->currentIndex() == kPageOid ? f.Edit1 : f.Edit2;
    TypeAndEnter(field, QString::fromStdString(arc));
}

using CreateOidTest = FormTest;

TEST_F(CreateOidTest, FirstOidInEmptyDirectoryGivesTheRootItsIdentityAndSavesNothingElse) {
    TForm1& f = Start();
    ASSERT_EQ(Page(), kPageOidIntro);
    TypeArc(f, "2");

    EXPECT_EQ(reg.Read("00000000.OID"),
              Crlf({"VERS2022", "SELF00000000", "SUPR00000000", "CHLD000000012", "DRFT0"}));
    EXPECT_EQ(reg.Read("00000001.OID"),
              Crlf({"VERS2022", "SELF000000012", "SUPR00000000", "DRFT0", "CDAT" + TodayText()}));
    EXPECT_EQ(reg.Files(),
              (std::vector<std::string>{"00000000.OID", "00000001.OID", "NODARIA.INI"}));
    EXPECT_EQ(dialogs.boxes, (std::vector<Box>{{Box::Info, "Created: OID:2"}}));

    const int item = FindItem(f, "OID:2");
    ASSERT_NE(item, 0);
    EXPECT_EQ(f.Outline1.ItemAt(item).Data, 1);
    EXPECT_EQ(f.Outline1.ItemAt(item).Parent()->Index(), 1);
    EXPECT_EQ(Selected(), item);
    EXPECT_EQ(Page(), kPageOid);
    EXPECT_EQ(f.Edit4->text(), "OID:2");
    EXPECT_EQ(f.Label16->text(), "00000001.OID");
    EXPECT_TRUE(f.Edit2->text().isEmpty());
}

// The parent's page keeps what the user typed and is saved by the move to the child; the
// child inherits the RA the parent has stored, not the one pending on the page.
TEST_F(CreateOidTest, ChildOnOidPageSavesTheParentsPendingEditsAndInheritsItsStoredRa) {
    reg.Write("00000000.OID", {"VERS2022", "SELF00000000", "SUPR00000000", "CHLD000000012"});
    reg.Write("00000001.OID", {"VERS2022", "SELF000000012", "SUPR00000000", "DESCOld title",
                               "RA__ACME", "DRFT0", "CDAT2020-01-01"});
    reg.Write("00000000.RA_",
              {"VERS2024", "SELF00000000", "SUPR00000000", "CHLD00000001ACME", "CHLD00000002BETA"});
    TForm1& f = Start();
    Click(FindItem(f, "OID:2"));
    ASSERT_EQ(Page(), kPageOid);
    Focus(f.Edit3);
    f.Edit3->selectAll();
    QTest::keyClicks(f.Edit3, "New title");
    f.ComboBox1->setCurrentIndex(f.ComboBox1->findText("BETA"));

    TypeArc(f, "5");

    EXPECT_EQ(reg.Read("00000001.OID"),
              Crlf({"VERS2022", "SELF000000012", "SUPR00000000", "CHLD000000022.5", "DESCNew title",
                    "RA__BETA", "DRFT0", "CDAT2020-01-01", "UDAT" + TodayText()}));
    EXPECT_EQ(reg.Read("00000002.OID"), Crlf({"VERS2022", "SELF000000022.5", "SUPR000000012",
                                              "RA__ACME", "DRFT0", "CDAT" + TodayText()}));
    EXPECT_EQ(dialogs.boxes, (std::vector<Box>{{Box::Info, "Created: OID:2.5"}}));
    const int item = FindItem(f, "OID:2.5");
    ASSERT_NE(item, 0);
    EXPECT_EQ(f.Outline1.ItemAt(item).Parent()->Text(), "OID:2");
    EXPECT_EQ(Selected(), item);
    EXPECT_EQ(f.Label16->text(), "00000002.OID");
    EXPECT_EQ(RaChoiceText(f.ComboBox1), "ACME");
    EXPECT_TRUE(f.Edit1->text().isEmpty());
}

// The parent carries an identifier and a draft mark in its caption, the existing child an
// identifier: only the first word of a caption is the OID.
TEST_F(CreateOidTest, ExistingChildIsFoundByTheFirstWordOfItsCaptionAndNewCaptionIsBare) {
    reg.Write("00000000.OID", {"VERS2022", "SELF00000000", "SUPR00000000", "CHLD000000011.3.6"});
    reg.Write("00000001.OID", {"VERS2022", "SELF000000011.3.6", "SUPR00000000",
                               "CHLD000000021.3.6.5", "ASN1dod", "DRFT1"});
    reg.Write("00000002.OID",
              {"VERS2022", "SELF000000021.3.6.5", "SUPR000000011.3.6", "ASN1example", "DRFT0"});
    TForm1& f = Start();
    ASSERT_NE(FindItem(f, "OID:1.3.6.5 example"), 0);
    Click(FindItem(f, "OID:1.3.6 dod [DRAFT]"));
    const auto before = Snapshot(reg);

    TypeArc(f, "5");
    EXPECT_EQ(dialogs.boxes, (std::vector<Box>{{Box::Error, "Item already exists"}}));
    EXPECT_EQ(Snapshot(reg), before);
    EXPECT_EQ(f.Edit1->text(), "5");

    f.Edit1->clear();
    dialogs.Reset();
    TypeArc(f, "6");
    EXPECT_EQ(dialogs.boxes, (std::vector<Box>{{Box::Info, "Created: OID:1.3.6.6"}}));
    const int item = FindItem(f, "OID:1.3.6.6");
    ASSERT_NE(item, 0);
    EXPECT_EQ(Selected(), item);
    EXPECT_EQ(reg.Read("00000003.OID"), Crlf({"VERS2022", "SELF000000031.3.6.6",
                                              "SUPR000000011.3.6", "DRFT0", "CDAT" + TodayText()}));
}

// A registry with the arcs 0, 1 and 2 below the root, 2.25 and one long OID below 2.
const std::string kLongOid = "2." + std::string(236, '7'); // 238 characters

struct ArcCase {
    const char* name;
    std::string parent; // caption of the selected item
    std::string typed;
    Box::Kind kind;      // Info: created; otherwise the kind of the refusal's box
    std::string message; // the created OID; the refusal's text (empty: no box at all)
};

std::ostream& operator<<(std::ostream& os, const ArcCase& c) {
    return os << c.name;
}

class ArcRuleTest : public FormTest, public ::testing::WithParamInterface<ArcCase> {
protected:
    void SetUp() override {
        reg.Write("00000000.OID", {"VERS2022", "SELF00000000", "SUPR00000000", "CHLD000000010",
                                   "CHLD000000021", "CHLD000000032"});
        reg.Write("00000001.OID", {"VERS2022", "SELF000000010", "SUPR00000000"});
        reg.Write("00000002.OID", {"VERS2022", "SELF000000021", "SUPR00000000"});
        reg.Write("00000003.OID", {"VERS2022", "SELF000000032", "SUPR00000000", "CHLD000000042.25",
                                   "CHLD00000005" + kLongOid});
        reg.Write("00000004.OID", {"VERS2022", "SELF000000042.25", "SUPR000000032"});
        reg.Write("00000005.OID", {"VERS2022", "SELF00000005" + kLongOid, "SUPR000000032"});
    }
};

// The rules themselves are tested in tests/registry; these rows pin the order of the checks,
// the kind of box each refusal shows and that a refusal changes nothing.
TEST_P(ArcRuleTest, ChecksTheArcBeforeAnythingChanges) {
    const ArcCase& c = GetParam();
    TForm1& f = Start();
    const int parent = FindItem(f, c.parent);
    ASSERT_NE(parent, 0);
    Click(parent);
    const std::string parentFile =
        Page() == kPageOid ? f.Label16->text().toStdString() : "00000000.OID";
    const auto before = Snapshot(reg);
    const int count = f.Outline1.Count();

    TypeArc(f, c.typed);

    if (c.kind == Box::Info) {
        const std::string oid = c.message;
        EXPECT_EQ(dialogs.boxes, (std::vector<Box>{{Box::Info, "Created: OID:" + oid}}));
        EXPECT_NE(reg.Read("00000006.OID").find("\r\nSELF00000006" + oid + "\r\n"),
                  std::string::npos);
        EXPECT_NE(reg.Read(parentFile).find("\r\nCHLD00000006" + oid + "\r\n"), std::string::npos);
        EXPECT_EQ(Selected(), FindItem(f, "OID:" + oid));
    } else {
        const std::vector<Box> expected =
            c.message.empty() ? std::vector<Box>{} : std::vector<Box>{{c.kind, c.message}};
        EXPECT_EQ(dialogs.boxes, expected);
        EXPECT_EQ(Snapshot(reg), before);
        EXPECT_EQ(f.Outline1.Count(), count);
        EXPECT_EQ(Selected(), parent);
        QLineEdit* field = Page() == kPageOid ? f.Edit1 : f.Edit2;
        EXPECT_EQ(field->text().toStdString(), c.typed);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Arcs, ArcRuleTest,
    ::testing::Values(
        ArcCase{"BlanksOnly", "Object Identifiers", "   ", Box::Error, ""},
        ArcCase{"RootAbove2", "Object Identifiers", "3", Box::Error, "Number must not exceed 2"},
        ArcCase{"RootExisting", "Object Identifiers", "2", Box::Error, "Item already exists"},
        ArcCase{"RootBeyondInteger", "Object Identifiers", "99999999999", Box::Error,
                "Number must not exceed 2"},
        ArcCase{"Below0Is39", "OID:0", "39", Box::Info, "0.39"},
        ArcCase{"Below0Above39", "OID:0", "40", Box::Error, "Number must not exceed 39"},
        ArcCase{"Below1Is39", "OID:1", "39", Box::Info, "1.39"},
        ArcCase{"Below1Above39", "OID:1", "40", Box::Error, "Number must not exceed 39"},
        ArcCase{"Below1BeyondInteger", "OID:1", "99999999999", Box::Error,
                "Number must not exceed 39"},
        ArcCase{"Below0JustBeyondInteger", "OID:0", "2147483648", Box::Error,
                "Number must not exceed 39"},
        ArcCase{"Below1IsShorterThan39", "OID:1", "9", Box::Info, "1.9"},
        ArcCase{"TrimmedBlanks", "OID:2", " 5 ", Box::Info, "2.5"},
        ArcCase{"DoubleZero", "OID:2", "00", Box::Error, "Not a valid number"},
        ArcCase{"Below2BeyondInteger", "OID:2", "99999999999", Box::Info, "2.99999999999"},
        ArcCase{"LongestThatFits", "OID:" + kLongOid, "1234", Box::Info, kLongOid + ".1234"},
        ArcCase{"OneTooLong", "OID:" + kLongOid, "12345", Box::Error, "OID too long"}),
    [](const ::testing::TestParamInfo<ArcCase>& p) { return std::string(p.param.name); });

} // namespace
} // namespace nodaria::test
