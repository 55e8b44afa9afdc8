// Ordinary use after an accident never acts on the wrong record: a link left without its
// file, a delete whose parent could not be written, a root whose line ends were converted.
#include "store/file_ops.h"
#include "support/form_fixture.h"
#include "support/kill_harness.h"

#include <QLineEdit>
#include <QPushButton>

#include <gmock/gmock.h>

#include <cerrno>

namespace nodaria::test {
namespace {

using ::testing::ElementsAre;
using ::testing::Field;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using WrongRecordTest = FormTest;

// The root links 2, whose file is missing (a create stopped between its two writes left it
// so). A new OID elsewhere must not get number 2, or the old link would show it after a
// restart, and Save and Delete there would act on it.
TEST_F(WrongRecordTest, ADanglingLinkKeepsItsNumberFromANewOid) {
    reg.Write("00000000.OID", {"VERS2022", "SELF00000000", "SUPR00000000", "CHLD000000011",
                               "CHLD000000022", "DRFT0"});
    reg.Write("00000001.OID", {"VERS2022", "SELF000000011", "SUPR00000000", "DRFT0"});
    TForm1& f = Start();
    Click(FindItem(f, "OID:1"));

    TypeAndEnter(f.Edit1, "5");

    EXPECT_FALSE(reg.Exists("00000002.OID"));
    EXPECT_THAT(reg.Read("00000003.OID"), HasSubstr("SELF000000031.5\r\n"));
    EXPECT_THAT(RegistryFaults(reg.Dir()),
                ElementsAre("00000000.OID links 000000022: no such file"));
    form.reset();
    Start();
    EXPECT_NE(FindItem(*form, "OID:1.5"), 0);
    EXPECT_EQ(FindItem(*form, "OID:2"), 0);
}

// The parent's write fails while 1.3 is deleted: nothing is deleted, so the child created
// next is listed by a record that exists, and after a restart deleting that child leaves the
// root and everything else in place.
TEST_F(WrongRecordTest, AFailedDeleteThenCreateRestartAndDeleteKeepTheRoot) {
    reg.Write("00000000.OID",
              {"VERS2022", "SELF00000000", "SUPR00000000", "CHLD000000011", "DRFT0"});
    reg.Write("00000001.OID",
              {"VERS2022", "SELF000000011", "SUPR00000000", "CHLD000000021.3", "DRFT0"});
    reg.Write("00000002.OID", {"VERS2022", "SELF000000021.3", "SUPR000000011", "DRFT0"});
    const std::string root = reg.Read("00000000.OID");
    TForm1& f = Start();
    Click(FindItem(f, "OID:1.3"));
    dialogs.answers = {Answer::Yes};
    {
        StepFileOps eio(1, EIO);
        ScopedFileOps failing(eio);
        QTest::mouseClick(f.Button6, Qt::LeftButton);
    }
    ASSERT_EQ(dialogs.Texts(Box::Failure), (std::vector<std::string>{"I/O error 5"}));
    ASSERT_TRUE(reg.Exists("00000002.OID"));

    TypeAndEnter(f.Edit1, "7");
    EXPECT_THAT(reg.Read("00000002.OID"), HasSubstr("SELF000000021.3\r\n"));
    form.reset();
    dialogs.Reset();
    Start();
    Click(FindItem(*form, "OID:1.3.7"));
    dialogs.answers = {Answer::Yes};
    QTest::mouseClick(form->Button6, Qt::LeftButton);

    EXPECT_EQ(reg.Read("00000000.OID"), root);
    EXPECT_TRUE(reg.Exists("00000002.OID"));
    EXPECT_THAT(RegistryFaults(reg.Dir()), IsEmpty());
    EXPECT_NE(FindItem(*form, "OID:1.3"), 0);
}

// A root whose CR LF became LF reads as one VERS line; a create below it must not write it
// back with only the new entry, which would drop every top-level link.
TEST_F(WrongRecordTest, ARootThatDoesNotReadIsNeverWrittenBack) {
    const std::string root = "VERS2022\nSELF00000000\nSUPR00000000\nCHLD000000011\nDRFT0\n";
    reg.WriteRaw("00000000.OID", root);
    reg.Write("00000001.OID", {"VERS2022", "SELF000000011", "SUPR00000000", "DRFT0"});
    TForm1& f = Start();
    QApplication::processEvents(); // the message after the load
    dialogs.Reset();

    TypeAndEnter(f.Edit2, "2");

    EXPECT_EQ(reg.Read("00000000.OID"), root);
    EXPECT_EQ(reg.Files(),
              (std::vector<std::string>{"00000000.OID", "00000001.OID", "NODARIA.INI"}));
    EXPECT_THAT(dialogs.boxes, ElementsAre(Field(&Box::text, HasSubstr("00000000.OID"))));
    EXPECT_EQ(FindItem(f, "OID:2"), 0);
}

} // namespace
} // namespace nodaria::test
