// A record file that was replaced but whose directory could not be synced afterwards is
// written: the save is not reported as failed, and a create goes on to link the new file.
#include "support/failing_file_ops.h"
#include "support/form_fixture.h"
#include "support/kill_harness.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <gmock/gmock.h>

#include <cerrno>

namespace nodaria::test {
namespace {

class DirectorySyncTest : public FormTest {
protected:
    void SetUp() override {
        reg.Write("00000000.OID",
                  {"VERS2022", "SELF00000000", "SUPR00000000", "CHLD000000012", "DRFT0"});
        reg.Write("00000001.OID", {"VERS2022", "SELF000000012", "SUPR00000000", "DRFT0"});
        Start();
        Click(FindItem(*form, "OID:2"));
    }
    std::string Status() const { return form->StatusMessage->text().toStdString(); }
};

TEST_F(DirectorySyncTest, ASaveWhoseDirectorySyncFailedIsWrittenAndSaysSo) {
    form->Edit3->setText("Title");
    {
        FailingFileOps eio(FileCall::FsyncDir, EIO);
        const ScopedFileOps use(eio);
        form->Button2->click();
    }
    EXPECT_TRUE(dialogs.boxes.empty()) << ::testing::PrintToString(dialogs.boxes);
    EXPECT_NE(reg.Read("00000001.OID").find("DESCTitle\r\n"), std::string::npos);
    EXPECT_EQ(Status(), "00000001.OID was written, but its directory could not be synced: I/O "
                        "error 5");
}

// The sync fails after the new OID's file (the first replacement) or after its parent's.
TEST_F(DirectorySyncTest, ACreateWhoseDirectorySyncFailedLinksTheNewFile) {
    for (const int nth : {1, 2}) {
        const std::string arc = std::to_string(nth);
        dialogs.Reset();
        {
            FailingFileOps eio(FileCall::FsyncDir, EIO, nth);
            const ScopedFileOps use(eio);
            TypeAndEnter(form->Edit1, QString::fromStdString(arc));
        }
        EXPECT_EQ(dialogs.Texts(Box::Info), std::vector<std::string>{"Created: OID:2." + arc})
            << nth;
        EXPECT_NE(reg.Read("00000001.OID").find("2." + arc + "\r\n"), std::string::npos) << nth;
        EXPECT_NE(FindItem(*form, "OID:2." + arc), 0) << nth;
        Click(FindItem(*form, "OID:2"));
    }
    EXPECT_THAT(RegistryFaults(reg.Dir()), ::testing::IsEmpty());
}

} // namespace
} // namespace nodaria::test
