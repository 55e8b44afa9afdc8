// The delete question says what goes, and Enter or Escape alone never deletes.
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
        {"OID:1 iso", "OID 1 and the 4 OIDs below it will be deleted."},
        {"OID:1.3.6 dod [DRAFT]", "OID 1.3.6 and the 2 OIDs below it will be deleted."},
        {"OID:2 joint-iso-itu-t", "OID 2 and the OID below it will be deleted."},
        {"OID:2.999", "OID 2.999 will be deleted."},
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
