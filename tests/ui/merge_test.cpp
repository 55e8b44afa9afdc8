// Another writer changed the shown record's file meanwhile (another program, a pull of a
// registry kept in version control): a save writes only the fields the user changed, onto
// the file as it is now.
#include "store/oid_file.h"
#include "support/form_fixture.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>

namespace nodaria::test {
namespace {

const std::vector<std::string> kShown = {"VERS2022",  "SELF000000012.999", "SUPR00000000",
                                         "DESCTitle", "DESCmore",          "RA__ACME",
                                         "DRFT0",     "CDAT2020-01-01",    "UDAT2020-02-02"};
// The file as the other writer left it: a new title and a new child.
const std::vector<std::string> kTheirs = {
    "VERS2022", "SELF000000012.999", "SUPR00000000", "CHLD000000032.999.1", "DESCTheir title",
    "DESCmore", "RA__ACME",          "DRFT0",        "CDAT2020-01-01",      "UDAT2021-03-03"};

class MergeTest : public FormTest {
protected:
    void SetUp() override {
        reg.Write("00000000.OID", {"VERS2022", "SELF00000000", "SUPR00000000", "CHLD000000012.999",
                                   "CHLD000000022.998"});
        reg.Write("00000001.OID", kShown);
        reg.Write("00000002.OID", {"VERS2022", "SELF000000022.998", "SUPR00000000", "DRFT0"});
        reg.Write("00000000.RA_", {"VERS2024", "SELF00000000", "SUPR00000000", "CHLD00000001ACME"});
        reg.Write("00000001.RA_", {"VERS2024", "SELF00000001ACME", "SUPR00000000"});
        Start();
        Click(FindItem(*form, "OID:2.999"));
        ASSERT_EQ(form->Edit3->text(), "Title");
    }
    void Leave() { Click(FindItem(*form, "OID:2.998")); }
    OidDef Stored() const {
        OidDef rec;
        ReadOidFile(reg.Path("00000001.OID"), rec);
        return rec;
    }
};

TEST_F(MergeTest, AStalePageWritesNothing) {
    reg.Write("00000001.OID", kTheirs);
    Leave();
    EXPECT_EQ(reg.Read("00000001.OID"), Crlf(kTheirs));
    EXPECT_TRUE(dialogs.boxes.empty());
}

TEST_F(MergeTest, AnEditOfAnotherFieldJoinsTheOtherWritersChange) {
    form->CheckBox1->click();
    reg.Write("00000001.OID", kTheirs);
    Leave();
    const OidDef rec = Stored();
    EXPECT_TRUE(rec.Draft);
    EXPECT_EQ(rec.Description, "Their title\r\nmore");
    EXPECT_EQ(rec.Children, StringList{"000000032.999.1"});
    EXPECT_EQ(rec.Updated, Today());
    EXPECT_EQ(form->StatusMessage->text().toStdString(), "Saved 00000001.OID");
}

TEST_F(MergeTest, TheUsersEditOfTheSameFieldWinsAndTheStatusSaysSo) {
    form->Edit3->setText("My title");
    reg.Write("00000001.OID", kTheirs);
    Leave();
    const OidDef rec = Stored();
    EXPECT_EQ(rec.Description, "My title\r\nmore");
    EXPECT_EQ(rec.Children, StringList{"000000032.999.1"});
    EXPECT_EQ(form->StatusMessage->text().toStdString(),
              "Saved 00000001.OID; it had been changed meanwhile, and your title replaced "
              "that change");
}

// The other writer deleted the record: the edit is not written into a new file of that
// name, and the user is told which file was not saved.
TEST_F(MergeTest, AnEditOfARecordDeletedMeanwhileIsRefused) {
    form->Edit3->setText("My title");
    std::filesystem::remove(reg.Path("00000001.OID"));
    dialogs.saveAnswers = {SaveChoice::Discard};
    Leave();
    EXPECT_FALSE(reg.Exists("00000001.OID"));
    EXPECT_EQ(dialogs.boxes, (std::vector<Box>{{Box::SaveFailure, "File not found"}}));
    EXPECT_EQ(
        dialogs.failureDetails,
        std::vector<std::string>{"00000001.OID could not be read. 00000001.OID was not saved."});
    EXPECT_EQ(form->Label16->text(), "00000002.OID");
}

} // namespace
} // namespace nodaria::test
