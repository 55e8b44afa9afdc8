// The delete question says what goes, and Enter or Escape alone never deletes.
#include "cli/run_cli.h"
#include "ui/qt_dialogs.h"
#include "ui/registry_fixture.h"

#include <QMessageBox>
#include <QPushButton>
#include <QTimer>

namespace nodaria::test {
namespace {

class DeleteQuestionTest : public FormTest {
protected:
    void SetUp() override { WriteSmallRegistry(reg); }
};

TEST_F(DeleteQuestionTest, TellsWhatTheTreeHoldsBelowTheOidAndTheRaByName) {
    const std::pair<std::string, std::string> cases[] = {
        {"OID:1 iso", "OID 1 and the 4 OIDs below it will be deleted: 5 files."},
        {"OID:1.3.6 dod [DRAFT]", "OID 1.3.6 and the 2 OIDs below it will be deleted: 3 files."},
        {"OID:2 joint-iso-itu-t", "OID 2 and the OID below it will be deleted: 2 files."},
        {"OID:2.999", "OID 2.999 will be deleted: 1 file."},
        {"RA:ACME", "RA ACME will be deleted."},
    };
    TForm1& f = Start();
    const auto before = Snapshot(reg);
    for (const auto& [caption, details] : cases) {
        Click(FindItem(f, caption));
        dialogs.answers = {Answer::No};
        Focus(f.Outline1View);
        QTest::keyClick(f.Outline1View, Qt::Key_Delete);
        ASSERT_FALSE(dialogs.details.empty()) << caption;
        EXPECT_EQ(dialogs.details.back(), details) << caption;
        EXPECT_EQ(dialogs.boxes.back(), (Box{Box::Confirm, "Are you sure?"})) << caption;
    }
    EXPECT_EQ(Snapshot(reg), before);
}

// A file below 1.3.6 that no record lists (left by a deletion that was interrupted) goes
// with it: the question is asked once the search has found it and counts it, No changes
// nothing, and Yes removes exactly the files counted, which the command line's dry run lists.
TEST_F(DeleteQuestionTest, CountsTheFilesTheSearchFoundAndDeletesThemOnlyOnYes) {
    reg.Write("00000008.OID", {"VERS2022", "SELF000000081.3.6.1.9", "SUPR000000041.3.6.1"});
    TForm1& f = Start();
    const std::string caption = "OID:1.3.6 dod [DRAFT]";
    const auto before = Snapshot(reg);
    const std::string says = "OID 1.3.6 and the 2 OIDs below it will be deleted: 4 files, 1 of "
                             "them linked by no record.";

    Click(FindItem(f, caption));
    dialogs.answers = {Answer::No};
    QTest::mouseClick(f.Button6, Qt::LeftButton);
    EXPECT_EQ(dialogs.details, std::vector<std::string>{says});
    EXPECT_EQ(Snapshot(reg), before);
    EXPECT_GT(FindItem(f, caption), 0);
    EXPECT_EQ(Selected(), FindItem(f, caption));

    // Within a level the dry run lists the files in the order the directory gives them.
    const CliRun dry = RunCli({"--data", reg.Dir(), "rm", "--dry-run", "1.3.6"});
    ASSERT_EQ(dry.status, 0) << dry.err;
    std::vector<std::string> listed;
    for (std::istringstream lines(dry.out); std::getline(lines, listed.emplace_back());)
        ;
    listed.pop_back();
    std::sort(listed.begin(), listed.end());
    EXPECT_EQ(listed, (std::vector<std::string>{"00000003.OID", "00000004.OID", "00000005.OID",
                                                "00000008.OID"}));

    dialogs.answers = {Answer::Yes};
    QTest::mouseClick(f.Button6, Qt::LeftButton);
    EXPECT_EQ(dialogs.details.back(), says);
    auto expected = before;
    for (const std::string& gone : listed)
        expected.erase(gone);
    // 1.3 lets go of 1.3.6; nothing else changes.
    expected["00000002.OID"] = reg.Read("00000002.OID");
    EXPECT_EQ(Snapshot(reg), expected);
    EXPECT_EQ(reg.Read("00000002.OID").find("1.3.6"), std::string::npos);
    EXPECT_EQ(FindItem(f, caption), 0);
    EXPECT_EQ(f.StatusMessage->text().toStdString(), "Deleted 4 files");
}

// The real box, shown modal and answered by a key.
Answer AnswerWithKey(Qt::Key key) {
    QtDialogs dialogs;
    QTimer::singleShot(0, [key] {
        QWidget* box = QApplication::activeModalWidget();
        if (box != nullptr) QTest::keyClick(box, key);
    });
    return dialogs.ConfirmDeletion("Are you sure?", "OID 2.999 will be deleted.");
}

TEST(DeletionBoxTest, NoIsTheDefaultAndTheEscapeButton) {
    const auto box = MakeDeletionBox(nullptr, "Are you sure?", "OID 2 will be deleted.");
    EXPECT_EQ(box->text(), "Are you sure?");
    EXPECT_EQ(box->informativeText(), "OID 2 will be deleted.");
    EXPECT_EQ(box->defaultButton(), box->button(QMessageBox::No));
    EXPECT_EQ(box->escapeButton(), box->button(QMessageBox::No));
    EXPECT_NE(box->button(QMessageBox::Yes), nullptr);
    EXPECT_NE(box->button(QMessageBox::Cancel), nullptr);

    EXPECT_EQ(AnswerWithKey(Qt::Key_Return), Answer::No);
    EXPECT_EQ(AnswerWithKey(Qt::Key_Escape), Answer::No);
    EXPECT_EQ(AnswerWithKey(Qt::Key_Y), Answer::Yes);
}

} // namespace
} // namespace nodaria::test
