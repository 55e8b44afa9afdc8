// Showing the selected item on its page; the auto-save before the page changes is in
// save_test.cpp.
#include "support/form_fixture.h"
#include "ui/latin1.h"
#include "ui/ra_choice.h"

#include <QCloseEvent>
#include <QFontMetrics>

namespace nodaria::test {
namespace {

// Items: 1 Object Identifiers, 2 OID:2.999 example [DRAFT] (file 5), 3 OID:2.999.1 (file 6,
// removed once loaded), 4 Registration Authorities, 5 RA:ACME (file 3), 6 RA:ZED (file 4, no
// file).
class SelectionTest : public FormTest {
protected:
    // Start has to come between the writes and the removal: the tree is built from the files, so
    // 2.999.1 gets its item, and only later does its page find no file.
    void SetUp() override {
        reg.Write("00000000.OID",
                  {"VERS2022", "SELF00000000", "SUPR00000000", "CHLD000000052.999", "DRFT0"});
        // The first DESC line is the title and the others are the memo, which here begins with an
        // empty line. The RA is written acme to differ in letter case from the ACME of the list.
        WriteOid({"ASN1example", "ASN1other", "DESCSample arc", "DESC", "DESCUsed for samples",
                  "RA__acme", "DRFT1", "CDAT2024-03-01"});
        // ZED stands before ACME here, but the tree shows them by name, hence item 5 for ACME and
        // 6 for ZED.
        reg.Write("00000000.RA_", {"VERS2024", "SELF00000000", "SUPR00000000", "CHLD00000004ZED",
                                   "CHLD00000003ACME"});
        reg.Write("00000003.RA_",
                  {"VERS2024", "SELF00000003ACME", "SUPR00000000", "NAMEAnn Example",
                   "MAILann@example.org", "PHON+1 555 0100", "CDAT2023-01-02", "UDAT2023-04-05"});
        reg.Write("00000006.OID", {"VERS2022", "SELF000000062.999.1", "SUPR000000052.999"});
        Start();
        // The item numbers used by the tests hold only for this tree; a failed ASSERT in SetUp
        // keeps the test body from running.
        ASSERT_EQ(form->Outline1.Count(), 6);
        std::filesystem::remove(reg.Path("00000006.OID"));
    }
    // The file of OID 2.999 with these lines after SELF and SUPR.
    void WriteOid(std::vector<std::string> lines) {
        // The list came by value, so the header lines go into a copy. The CHLD line among them
        // keeps a rewritten file in step with the tree already loaded.
        lines.insert(lines.begin(),
                     {"VERS2022", "SELF000000052.999", "SUPR00000000", "CHLD000000062.999.1"});
        reg.Write("00000005.OID", lines);
    }
    // Places in the tree counted from 1, not file numbers: 2.999 is item 2 but lies in
    // 00000005.OID.
    static constexpr int kOid = 2, kMissingOid = 3, kRaBranch = 4, kAcme = 5, kZed = 6;

    // Turns the entries back into the program's strings from top to bottom, so a comparison also
    // checks their order.
    std::vector<std::string> ListEntries() const {
        std::vector<std::string> out;
        for (int i = 0; i < form->ListBox1->count(); ++i)
            out.push_back(FromQString(form->ListBox1->item(i)->text()));
        return out;
    }
};

TEST_F(SelectionTest, OidPageIsFilledFromTheFile) {
    // Filled beforehand, so that the empty fields at the end show that selecting an OID clears
    // them.
    form->Edit7->setText("pending");
    form->Edit1->setText("7");
    Click(kOid);
    ASSERT_EQ(Page(), kPageOid);
    EXPECT_EQ(form->Label16->text(), "00000005.OID");
    EXPECT_EQ(form->Edit4->text(), "OID:2.999");
    EXPECT_EQ(ListEntries(), (std::vector<std::string>{"example", "other"}));
    EXPECT_TRUE(form->CheckBox1->isChecked());
    EXPECT_EQ(form->Edit3->text(), "Sample arc");
    EXPECT_EQ(form->Memo1->toPlainText(), "\nUsed for samples");
    // The stored empty line must come back as an entry of its own; dropping it would make the page
    // differ from the file.
    EXPECT_EQ(form->Memo1Lines(), (std::vector<std::string>{"", "Used for samples"}));
    EXPECT_EQ(RaChoiceText(form->ComboBox1), "ACME"); // the list's spelling
    EXPECT_FALSE(RaChoiceSetApartShown(form->ComboBox1));
    EXPECT_EQ(form->Edit5->text(), "2024-03-01");
    // The file has no UDAT line, and a missing date is shown as zeros.
    EXPECT_EQ(form->Edit6->text(), "0000-00-00");
    EXPECT_TRUE(form->Edit7->text().isEmpty());
    EXPECT_TRUE(form->Edit1->text().isEmpty());
    EXPECT_TRUE(dialogs.boxes.empty());
}

TEST_F(SelectionTest, MissingOidFileShowsAnEmptyRecordWithoutMessage) {
    // Fills the controls first, so that the empty ones below were emptied by the second click.
    Click(kOid);
    Click(kMissingOid);
    ASSERT_EQ(Page(), kPageOid);
    EXPECT_EQ(form->Label16->text(), "00000006.OID");
    // The number has to come from the tree item, as there is no file to read it from.
    EXPECT_EQ(form->Edit4->text(), "OID:2.999.1");
    EXPECT_EQ(form->ListBox1->count(), 0);
    EXPECT_FALSE(form->CheckBox1->isChecked());
    EXPECT_TRUE(form->Edit3->text().isEmpty());
    EXPECT_TRUE(form->Memo1Lines().empty());
    EXPECT_EQ(form->ComboBox1->currentIndex(), -1);
    EXPECT_EQ(form->Edit5->text(), "0000-00-00");
    EXPECT_EQ(form->Edit6->text(), "0000-00-00");
    EXPECT_TRUE(dialogs.boxes.empty());
}

TEST_F(SelectionTest, TitleWiderThanTheMemoStaysOneLineInEdit3) {
    std::string title;
    // Twelve rounds of 17 characters make 204, which are then cut to 200. The cut falls inside a
    // word, so the title does not end in a blank.
    while (title.size() < 200)
        title += "wide title words ";
    title.resize(200);
    WriteOid({"DESC" + title, "DESCsecond line", "DRFT1"});
    Click(kOid);
    // If the title fitted into the memo's width, the test would prove nothing about wrapping.
    ASSERT_GT(QFontMetrics(form->Memo1->font()).horizontalAdvance(ToQString(title)),
              form->Memo1->viewport()->width());
    EXPECT_EQ(FromQString(form->Edit3->text()), title);
    EXPECT_EQ(form->Memo1Lines(), std::vector<std::string>{"second line"});
}

TEST_F(SelectionTest, SingleLineDescriptionLeavesTheMemoEmpty) {
    WriteOid({"DESCOnly a title", "DRFT1"});
    Click(kOid);
    EXPECT_EQ(form->Edit3->text(), "Only a title");
    EXPECT_TRUE(form->Memo1->toPlainText().isEmpty());
}

TEST_F(SelectionTest, EightBitTextsReachThePageUnchanged) {
    // No-break space, Latin-1 letters, a tab: all must survive page -> file.
    const std::string line = "Caf\xe9\xa0na\xefve\tend";
    WriteOid({"DESC" + line, "DESC" + line, "DRFT1"});
    Click(kOid);
    EXPECT_EQ(FromQString(form->Edit3->text()), line);
    // QPlainTextEdit's toPlainText turns no-break spaces into ordinary ones, so lines taken from
    // it would fail here.
    EXPECT_EQ(form->Memo1Lines(), std::vector<std::string>{line});
}

TEST_F(SelectionTest, LoneLineFeedsStayInsideTheirLinesAndLeavingWritesNothing) {
    // LF without CR is an ordinary character of a file line, in the title and in the memo.
    WriteOid({"DESCtitle\nrest", "DESCfirst\nsecond", "DESClast", "DRFT1"});
    const std::string before = reg.Read("00000005.OID");
    Click(kOid);
    EXPECT_EQ(FromQString(form->Edit3->text()), "title\nrest");
    // Two entries, not three: only the step from one DESC line to the next separates memo lines.
    EXPECT_EQ(form->Memo1Lines(), (std::vector<std::string>{"first\nsecond", "last"}));
    // If the page gave a lone line feed back as a line end, leaving would find a change and
    // rewrite the file.
    Click(kMissingOid);
    EXPECT_EQ(reg.Read("00000005.OID"), before);
}

TEST_F(SelectionTest, UnknownRaIsShownSetApartAndLeavingThePageWritesNothing) {
    WriteOid({"RA__Gone Registry", "DRFT1"});
    const std::string before = reg.Read("00000005.OID");
    Click(kOid);
    EXPECT_EQ(RaChoiceText(form->ComboBox1), "Gone Registry");
    EXPECT_TRUE(RaChoiceSetApartShown(form->ComboBox1));
    // Counts only the registry's own RAs, ACME and ZED, and leaves out the set-apart entry.
    EXPECT_EQ(RaChoiceCount(form->ComboBox1), 2);
    Click(kMissingOid);
    EXPECT_EQ(reg.Read("00000005.OID"), before);
    // Showing a record whose file is missing does not create the file.
    EXPECT_FALSE(reg.Exists("00000006.OID"));
    // The set-apart entry went with the record that needed it.
    EXPECT_EQ(form->ComboBox1->count(), 2);
}

TEST_F(SelectionTest, RaInOtherLetterCaseShowsTheListsSpelling) {
    WriteOid({"RA__zEd", "DRFT1"});
    Click(kOid);
    // The choices are ACME and ZED in that order, so zEd matches index 1, and a difference in case
    // alone adds no set-apart entry.
    EXPECT_EQ(form->ComboBox1->currentIndex(), 1);
    EXPECT_EQ(RaChoiceText(form->ComboBox1), "ZED");
    EXPECT_EQ(form->ComboBox1->count(), 2);
}

TEST_F(SelectionTest, RaPageIsFilledFromTheFile) {
    Click(kAcme);
    ASSERT_EQ(Page(), kPageRa);
    EXPECT_EQ(form->Label17->text(), "00000003.RA_");
    EXPECT_EQ(form->Edit9->text(), "ACME");
    EXPECT_EQ(form->Edit10->text(), "2023-01-02");
    EXPECT_EQ(form->Edit11->text(), "Ann Example");
    EXPECT_EQ(form->Edit12->text(), "ann@example.org");
    EXPECT_EQ(form->Edit13->text(), "+1 555 0100");
    EXPECT_EQ(form->Edit14->text(), "2023-04-05");

    Click(kZed); // no file
    EXPECT_EQ(form->Label17->text(), "00000004.RA_");
    EXPECT_EQ(form->Edit9->text(), "ZED");
    EXPECT_TRUE(form->Edit11->text().isEmpty());
    EXPECT_EQ(form->Edit10->text(), "0000-00-00");
    EXPECT_EQ(form->Edit14->text(), "0000-00-00");
    EXPECT_TRUE(dialogs.boxes.empty());
}

TEST_F(SelectionTest, IntroPagesEmptyTheirInputFields) {
    // Each intro page empties its own field when it is shown: Edit2 loses the 1 on the way to item
    // 1, while the later 2 outlasts the switch to the RA page.
    form->Edit2->setText("1");
    Click(kRaBranch);
    EXPECT_EQ(Page(), kPageRaIntro);
    form->Edit8->setText("HALF");
    Click(1);
    EXPECT_EQ(Page(), kPageOidIntro);
    EXPECT_TRUE(form->Edit2->text().isEmpty());
    form->Edit2->setText("2");
    Click(kRaBranch);
    EXPECT_TRUE(form->Edit8->text().isEmpty());
    EXPECT_EQ(form->Edit2->text(), "2"); // only the shown page's field
}

TEST_F(SelectionTest, NothingIsSavedWhileADeletionRuns) {
    // Either tag, when not zero, marks a running deletion and holds back the save on leaving, so
    // both are tried in turn.
    for (int* tag : {&form->Button6Tag, &form->Button8Tag}) {
        Click(kOid);
        // Made anew in each round, because the click before it has filled the page from the file
        // again.
        form->Edit3->setText("Not to be saved");
        *tag = 1;
        Click(kAcme);
        *tag = 0;
        EXPECT_EQ(reg.Read("00000005.OID").find("Not to be saved"), std::string::npos);
        EXPECT_EQ(Page(), kPageRa); // the new item is still shown
    }
}

TEST_F(SelectionTest, ReadFailureAfterThePageSwitchLeavesTheControlsAsTheyWere) {
    Click(kOid);
    Click(kRaBranch);
    form->Edit7->setText("typed");
    // The bad date stands behind the new title and identifier, yet neither reaches the page: the
    // record is read whole before the controls are filled.
    WriteOid({"DESCBroken", "ASN1broken", "CDAT2024-13-99"});
    Click(kOid);
    EXPECT_EQ(dialogs.Texts(Box::Failure),
              std::vector<std::string>{"Invalid argument to date encode"});
    EXPECT_EQ(Page(), kPageOid);
    EXPECT_EQ(form->Edit3->text(), "Sample arc");
    EXPECT_EQ(ListEntries(), (std::vector<std::string>{"example", "other"}));
    EXPECT_EQ(form->Edit7->text(), "typed");
}

TEST_F(SelectionTest, ADraftStateChangeRebuildsTheCaptionFromThePage) {
    // The file gained an identifier since the tree was loaded; only a change of the draft
    // mark rebuilds the caption.
    WriteOid({"ASN1renamed", "DRFT1"});
    Click(kOid); // box was unchecked, the OID is a draft
    EXPECT_EQ(form->Outline1.ItemAt(kOid).Text(), "OID:2.999 renamed [DRAFT]");
    WriteOid({"ASN1again", "DRFT1"});
    // The click loads the page again, but setting a box that is already checked signals no change,
    // so the caption keeps renamed although the file now says again.
    Click(kOid); // the box is already checked
    EXPECT_EQ(form->Outline1.ItemAt(kOid).Text(), "OID:2.999 renamed [DRAFT]");
}

} // namespace
} // namespace nodaria::test
