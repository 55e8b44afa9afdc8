// The window's dialog helpers over the Dialogs interface.
#include "support/form_fixture.h"

namespace nodaria::test {
namespace {

class DialogsTest : public ::testing::Test {
protected:
    TempRegistry reg;
    FakeDialogs dialogs;
    TForm1 form{dialogs}; // never shown: nothing is loaded
};

TEST_F(DialogsTest, ShowErrorShowsTheBoxThenStopsTheHandlerSilently) {
    bool after = false;
    Guarded(dialogs, [&] {
        form.ShowError("Not a valid number");
        after = true;
    });
    EXPECT_FALSE(after);
    EXPECT_EQ(dialogs.boxes, (std::vector<Box>{{Box::Error, "Not a valid number"}}));
}

TEST_F(DialogsTest, ShowInfoAndBeep) {
    form.ShowInfo("Created: ACME");
    form.Beep();
    EXPECT_EQ(dialogs.boxes, (std::vector<Box>{{Box::Info, "Created: ACME"}}));
    EXPECT_EQ(dialogs.beeps, 1);
}

TEST_F(DialogsTest, AskConfirmationGoesOnOnlyForYes) {
    dialogs.answers = {Answer::Yes, Answer::No, Answer::Cancel};
    EXPECT_TRUE(form.AskConfirmation());
    EXPECT_FALSE(form.AskConfirmation());
    EXPECT_FALSE(form.AskConfirmation());
    EXPECT_EQ(dialogs.Texts(Box::Confirm), std::vector<std::string>(3, "Are you sure?"));
}

TEST_F(DialogsTest, FailureInAButtonHandlerIsReportedWithItsOwnText) {
    // The button's click signal runs the handler under the guard; a write into a missing
    // directory fails.
    reg.WriteRaw("NODARIA.INI", "[SETTINGS]\r\nDATAPATH=" + reg.Dir() + "no/such/\r\n");
    form.Notebook1->setCurrentIndex(kPageRa);
    form.Label17->setText("00000001.RA_");
    form.Edit11->setText("changed");
    form.Button9->click();
    EXPECT_EQ(dialogs.Texts(Box::Failure), std::vector<std::string>{"Path not found"});
}

} // namespace
} // namespace nodaria::test
