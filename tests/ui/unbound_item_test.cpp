// Items that stand for no readable record: a link whose file holds another record (or names a
// root) and a record that could not be read. Their pages show without reading the file, and
// nothing done through them writes, creates or deletes a file.
#include "support/form_fixture.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QTest>

namespace nodaria::test {
namespace {

const std::vector<std::string> kRaRoot = {"VERS2024", "SELF00000000", "SUPR00000000",
                                          "CHLD00000001ACME", "CHLD00000000ROOT"};

class UnboundItemTest : public FormTest {
protected:
    void SetUp() override {
        // 2.5 links file 7, which holds 1.9 since its number was handed out again; 2.6 links
        // file 1, which names itself record 0; 2.7 cannot be read (a date that does not parse).
        reg.Write("00000000.OID",
                  {"VERS2022", "SELF00000000", "SUPR00000000", "CHLD000000072.5", "CHLD000000012.6",
                   "CHLD000000022.7", "CHLD000000031.9", "DRFT0"});
        reg.Write("00000007.OID",
                  {"VERS2022", "SELF000000071.9", "SUPR00000000", "DESCNew one", "DRFT0"});
        reg.Write("00000003.OID", {"VERS2022", "SELF000000031.9", "SUPR00000000", "DRFT0"});
        reg.Write("00000001.OID", {"VERS2022", "SELF000000002.6", "SUPR00000000", "DRFT0"});
        reg.Write("00000002.OID", {"VERS2022", "SELF000000022.7", "SUPR00000000", "DESCOld",
                                   "DRFT0", "CDAT2024-02-30"});
        reg.Write("00000000.RA_", kRaRoot);
        reg.Write("00000001.RA_", {"VERS2024", "SELF00000001ACME", "SUPR00000000"});
        before = Snapshot(reg);
        Start();
        ASSERT_EQ(dialogs.Texts(Box::Failure),
                  std::vector<std::string>{"These records could not be read:\n00000002.OID: "
                                           "CDAT line: Invalid argument to date encode"});
        dialogs.Reset();
    }
    void Show(const std::string& caption) {
        const int index = FindItem(*form, caption);
        ASSERT_GT(index, 0) << caption;
        Click(index);
    }
    std::map<std::string, std::string> before;
};

struct RefusalCase {
    const char* name;
    const char* caption;
    const char* file;    // what the page shows as its file name
    const char* refusal; // the error box, or "" for a beep
};

class RefusalTest : public UnboundItemTest, public ::testing::WithParamInterface<RefusalCase> {};

TEST_P(RefusalTest, PageShowsEmptyAndEveryOperationRefusesWithoutWriting) {
    const RefusalCase& c = GetParam();
    Show(c.caption);
    const bool ra = std::string(c.caption).starts_with("RA:");
    ASSERT_EQ(Page(), ra ? kPageRa : kPageOid);
    EXPECT_EQ((ra ? form->Label17 : form->Label16)->text().toStdString(), c.file);
    if (!ra) {
        EXPECT_EQ(form->Edit3->text(), "") << "the page of another record or a failed read";
        EXPECT_EQ(form->Edit5->text(), "0000-00-00");
    }
    EXPECT_TRUE(dialogs.boxes.empty());

    const auto expectRefused = [&](const char* what) {
        SCOPED_TRACE(what);
        if (*c.refusal) {
            EXPECT_EQ(dialogs.Texts(Box::Error), std::vector<std::string>{c.refusal});
            EXPECT_EQ(dialogs.beeps, 0);
        } else {
            EXPECT_EQ(dialogs.beeps, 1);
            EXPECT_TRUE(dialogs.boxes.empty());
        }
        EXPECT_EQ(Snapshot(reg), before);
        dialogs.Reset();
    };
    (ra ? form->Edit11 : form->Edit3)->setText("typed");
    QTest::mouseClick(ra ? form->Button9 : form->Button2, Qt::LeftButton);
    expectRefused("Save");
    dialogs.answers.push_back(Answer::Yes);
    QTest::mouseClick(ra ? form->Button8 : form->Button6, Qt::LeftButton);
    dialogs.answers.clear();
    expectRefused("Delete");
    if (!ra) {
        form->Edit1->setText("3");
        QTest::mouseClick(form->Button4, Qt::LeftButton);
        expectRefused("Create child");
    }
    EXPECT_GT(FindItem(*form, c.caption), 0);

    // Leaving the page and closing the window save nothing and say nothing.
    Click(1);
    EXPECT_TRUE(form->close());
    EXPECT_TRUE(dialogs.boxes.empty());
    EXPECT_EQ(dialogs.beeps, 0);
    EXPECT_EQ(Snapshot(reg), before);
}

INSTANTIATE_TEST_SUITE_P(
    Items, RefusalTest,
    ::testing::Values(RefusalCase{"LinkToAReusedNumber", "OID:2.5", "", ""},
                      RefusalCase{"RecordNamingItselfRoot", "OID:2.6", "", ""},
                      RefusalCase{"UnreadableRecord", "OID:2.7", "00000002.OID",
                                  "00000002.OID could not be read and was not changed."},
                      RefusalCase{"RaEntryNamingTheRoot", "RA:ROOT", "", ""}),
    [](const auto& p) { return std::string(p.param.name); });

TEST_F(UnboundItemTest, BoundItemsBesideThemWorkAsBefore) {
    Show("OID:1.9");
    EXPECT_EQ(form->Label16->text(), "00000003.OID");
    form->Edit3->setText("Changed");
    QTest::mouseClick(form->Button2, Qt::LeftButton);
    EXPECT_TRUE(dialogs.boxes.empty());
    EXPECT_NE(reg.Read("00000003.OID"), before["00000003.OID"]);
}

// A root file whose line ends were converted to LF reads as no record: creating below it
// would write it back with the new entry alone and lose every other link.
TEST_F(FormTest, CreatingBelowAnUnreadableRootRefusesAndKeepsTheFile) {
    reg.WriteRaw("00000000.OID", "VERS2022\nSELF00000000\nSUPR00000000\nCHLD000000012.1\nDRFT0\n");
    reg.Write("00000001.OID", {"VERS2022", "SELF000000012.1", "SUPR00000000", "DRFT0"});
    reg.WriteRaw("00000000.RA_", "VERS2024\nSELF00000000\nCHLD00000001ACME\n");
    const auto before = Snapshot(reg);
    Start();
    EXPECT_EQ(dialogs.Texts(Box::Failure),
              std::vector<std::string>{"These records could not be read:\n"
                                       "00000000.OID: lines end in LF, not CR LF\n"
                                       "00000000.RA_: lines end in LF, not CR LF"});
    dialogs.Reset();
    ASSERT_EQ(Page(), kPageOidIntro);
    TypeAndEnter(form->Edit2, "2");
    EXPECT_EQ(dialogs.Texts(Box::Error),
              std::vector<std::string>{"00000000.OID could not be read and was not changed."});
    Click(FindItem(*form, "Registration Authorities"));
    TypeAndEnter(form->Edit8, "NEW");
    EXPECT_EQ(dialogs.Texts(Box::Error),
              (std::vector<std::string>{"00000000.OID could not be read and was not changed.",
                                        "00000000.RA_ could not be read and was not changed."}));
    EXPECT_EQ(form->Outline1.Count(), 2);
    EXPECT_EQ(Snapshot(reg), before);
}

} // namespace
} // namespace nodaria::test
