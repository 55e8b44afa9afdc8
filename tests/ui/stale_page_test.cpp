// After a failed auto-save the page still shows the record that was left while the tree
// selects another item. Delete, Create child and the identifier edits must then not act on
// the selected item with the page's record (that would delete the root file, or link one
// record's OID into another record's file).
#include "store/file_ops.h"
#include "support/failing_file_ops.h"
#include "support/form_fixture.h"

#include <QTest>

namespace nodaria::test {
namespace {

// Items: 1 Object Identifiers, 2 OID:2.5 (file 1), 3 OID:2.7 (file 2),
// 4 Registration Authorities, 5 RA:ACME (file 1).
class StalePageTest : public FormTest {
protected:
    void SetUp() override {
        reg.Write("00000002.OID", FileOf27());
        reg.Write("00000000.OID", {"VERS2022", "SELF00000000", "SUPR00000000", "CHLD000000012.5",
                                   "CHLD000000022.7", "DRFT0"});
        reg.Write("00000001.OID", {"VERS2022", "SELF000000012.5", "SUPR00000000", "DRFT0"});
        reg.Write("00000000.RA_", {"VERS2024", "SELF00000000", "SUPR00000000", "CHLD00000001ACME"});
        reg.Write("00000001.RA_", {"VERS2024", "SELF00000001ACME", "SUPR00000000"});
        Start();
        for (const std::string& name : reg.Files())
            before.push_back(reg.Read(name));
    }
    virtual std::vector<std::string> FileOf27() const {
        return {"VERS2022", "SELF000000022.7", "SUPR00000000", "DRFT0"};
    }
    // Edits the shown page, then selects `index` while the save cannot replace the file.
    void LeaveWithFailingSave(QLineEdit* edit, int index) {
        edit->setText("pending");
        FailingFileOps denied(FileCall::Rename, EACCES);
        const ScopedFileOps use(denied);
        Click(index);
        ASSERT_EQ(dialogs.Texts(Box::SaveFailure), std::vector<std::string>{"File access denied"});
        ASSERT_EQ(Selected(), index);
        dialogs.Reset();
    }
    std::vector<std::string> Contents() const {
        std::vector<std::string> now;
        for (const std::string& name : reg.Files())
            now.push_back(reg.Read(name));
        return now;
    }
    void ExpectDeleteRefused() {
        ASSERT_EQ(Page(), kPageOid);
        QTest::mouseClick(form->Button6, Qt::LeftButton);
        EXPECT_EQ(dialogs.beeps, 1);
        EXPECT_TRUE(dialogs.boxes.empty()) << "not even asked";
        EXPECT_EQ(form->Outline1.Count(), 5);
        EXPECT_EQ(Contents(), before);
    }
    static constexpr int kRoot = 1, k25 = 2, k27 = 3, kRaBranch = 4, kAcme = 5;
    std::vector<std::string> before;
};

TEST_F(StalePageTest, DeleteOnAnOidPageLeftForTheBranchRootBeepsAndDeletesNothing) {
    Click(k25);
    LeaveWithFailingSave(form->Edit3, kRoot);
    ExpectDeleteRefused();
}

TEST_F(StalePageTest, DeleteOnAnOidPageLeftForAnotherOidBeepsAndDeletesNothing) {
    Click(k25);
    LeaveWithFailingSave(form->Edit3, k27);
    ExpectDeleteRefused();
}

TEST_F(StalePageTest, CreateChildOnALeftOidPageBeepsAndCreatesNothing) {
    Click(k25);
    LeaveWithFailingSave(form->Edit3, kRoot);
    form->Edit1->setText("3");
    QTest::mouseClick(form->Button4, Qt::LeftButton);
    EXPECT_EQ(dialogs.beeps, 1);
    EXPECT_EQ(form->Outline1.Count(), 5);
    EXPECT_EQ(Contents(), before);
}

TEST_F(StalePageTest, IdentifierAddedOnALeftOidPageLeavesTheSelectedCaption) {
    Click(k25);
    LeaveWithFailingSave(form->Edit3, kRoot);
    form->Edit7->setText("example");
    QTest::mouseClick(form->Button1, Qt::LeftButton);
    EXPECT_EQ(form->Outline1.ItemAt(kRoot).Text(), "Object Identifiers");
    EXPECT_EQ(form->Outline1.ItemAt(k25).Text(), "OID:2.5");
}

TEST_F(StalePageTest, DeleteOnALeftRaPageBeepsAndDeletesNothing) {
    Click(kAcme);
    LeaveWithFailingSave(form->Edit11, kRaBranch);
    ASSERT_EQ(Page(), kPageRa);
    QTest::mouseClick(form->Button8, Qt::LeftButton);
    EXPECT_EQ(dialogs.beeps, 1);
    EXPECT_TRUE(dialogs.boxes.empty());
    EXPECT_EQ(form->Outline1.Count(), 5);
    EXPECT_EQ(Contents(), before);
}

// File 1 listed under two parents with two OIDs: item 4 OID:2.7.1 names file 1, which holds
// 2.5, so it is a link to no record.
class StaleSharedRecordTest : public StalePageTest {
protected:
    std::vector<std::string> FileOf27() const override {
        return {"VERS2022", "SELF000000022.7", "SUPR00000000", "CHLD000000012.7.1", "DRFT0"};
    }
};

TEST_F(StaleSharedRecordTest, DeleteOnThePageOfTheOtherListingBeepsAndDeletesNothing) {
    ASSERT_EQ(form->Outline1.ItemAt(4).Text(), "OID:2.7.1");
    ASSERT_FALSE(form->Outline1.ItemAt(4).IsBound());
    Click(k25);
    LeaveWithFailingSave(form->Edit3, 4);
    QTest::mouseClick(form->Button6, Qt::LeftButton);
    EXPECT_EQ(dialogs.beeps, 1);
    EXPECT_TRUE(dialogs.boxes.empty());
    EXPECT_EQ(Contents(), before);
}

} // namespace
} // namespace nodaria::test
