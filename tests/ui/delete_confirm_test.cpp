// Only Yes to "Are you sure?" deletes; any other answer leaves files, tree and page as they were.
#include "support/form_fixture.h"

#include <QLineEdit>
#include <QPushButton>

namespace nodaria::test {
namespace {

// One row pairs an item, OID or RA, with one of the answers that must not delete.
struct ConfirmCase {
    const char* name;
    const char* caption; // the item whose Delete button is pressed
    Answer answer;
};

// GoogleTest prints a parameter through this operator, so a failure shows the row's name instead
// of raw bytes.
std::ostream& operator<<(std::ostream& os, const ConfirmCase& c) {
    return os << c.name;
}

class DeleteConfirmTest : public FormTest, public ::testing::WithParamInterface<ConfirmCase> {};

TEST_P(DeleteConfirmTest, AnswerOtherThanYesChangesNothing) {
    const ConfirmCase& c = GetParam();
    // CHLD000000012 is file number 00000001 followed by OID 2. That OID has a child, 2.1, so a
    // wrongful delete would reach beyond one file.
    reg.Write("00000000.OID", {"VERS2022", "SELF00000000", "SUPR00000000", "CHLD000000012"});
    reg.Write("00000001.OID", {"VERS2022", "SELF000000012", "SUPR00000000", "CHLD000000022.1"});
    reg.Write("00000002.OID", {"VERS2022", "SELF000000022.1", "SUPR000000012"});
    reg.Write("00000000.RA_", {"VERS2024", "SELF00000000", "SUPR00000000", "CHLD00000001ACME"});
    reg.Write("00000001.RA_", {"VERS2024", "SELF00000001ACME", "SUPR00000000"});
    TForm1& f = Start();
    const int item = FindItem(f, c.caption);
    Click(item);
    // The click has already switched the page, so Page() tells which title field belongs to the
    // item.
    QLineEdit* pending = Page() == kPageOid ? f.Edit3 : f.Edit11;
    Focus(pending);
    QTest::keyClicks(pending, "Unsaved");
    // Taken after the typing, so the comparison covers only what pressing Delete does.
    const auto before = Snapshot(reg);
    const int count = f.Outline1.Count();
    // Queued before the press, because mouseClick runs the handler, question included, before it
    // returns.
    dialogs.answers = {c.answer};

    QTest::mouseClick(Page() == kPageOid ? f.Button6 : f.Button8, Qt::LeftButton);

    EXPECT_EQ(dialogs.boxes, (std::vector<Box>{{Box::Confirm, "Are you sure?"}}));
    EXPECT_EQ(Snapshot(reg), before);
    EXPECT_EQ(f.Outline1.Count(), count);
    EXPECT_EQ(Selected(), item);
    // Text still pending shows that the page was not reloaded from its record.
    EXPECT_EQ(pending->text(), "Unsaved");
}

INSTANTIATE_TEST_SUITE_P(Answers, DeleteConfirmTest,
                         ::testing::Values(ConfirmCase{"OidNo", "OID:2", Answer::No},
                                           ConfirmCase{"OidCancel", "OID:2", Answer::Cancel},
                                           ConfirmCase{"RaNo", "RA:ACME", Answer::No},
                                           ConfirmCase{"RaCancel", "RA:ACME", Answer::Cancel}),
                         [](const ::testing::TestParamInfo<ConfirmCase>& p) {
                             // These names become part of the test names, so they must be unique
                             // and alphanumeric.
                             return std::string(p.param.name);
                         });

} // namespace
} // namespace nodaria::test
