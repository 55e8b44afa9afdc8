// The window and its data directory: one writer at a time, F5, and the note when the
// directory changes underneath.
#include "store/directory_lock.h"
#include "support/form_fixture.h"

#include <QLabel>
#include <QLineEdit>
#include <QProgressDialog>
#include <QPushButton>
#include <QTimer>

#include <sys/wait.h>
#include <unistd.h>

namespace nodaria::test {
namespace {

class DataDirectoryTest : public FormTest {
protected:
    void SetUp() override {
        reg.Write("00000000.OID",
                  {"VERS2022", "SELF00000000", "SUPR00000000", "CHLD000000012", "DRFT0"});
        reg.Write("00000001.OID",
                  {"VERS2022", "SELF000000012", "SUPR00000000", "DESCTitle", "DRFT0"});
        reg.Write("00000000.RA_", {"VERS2024", "SELF00000000", "SUPR00000000", "CHLD00000001ACME"});
        reg.Write("00000001.RA_", {"VERS2024", "SELF00000001ACME", "SUPR00000000"});
    }
    std::string Status() const { return form->StatusMessage->text().toStdString(); }
};

// Two windows on one directory, each with its own lock: the second says who holds the
// directory and writes nothing, whatever is done in it; the first goes on writing.
TEST_F(DataDirectoryTest, ASecondWindowOnTheDirectoryWritesNothing) {
    TForm1& first = Start();
    FakeDialogs secondDialogs;
    auto second = ShowForm(secondDialogs);
    QApplication::processEvents();
    const std::string reason =
        "The data directory is in use by process " + std::to_string(::getpid()) + " on ";
    ASSERT_EQ(secondDialogs.Texts(Box::Info).size(), 1U);
    EXPECT_TRUE(secondDialogs.Texts(Box::Info)[0].starts_with(reason));
    EXPECT_TRUE(dialogs.boxes.empty());
    const auto before = Snapshot(reg);

    ClickItem(*second, FindItem(*second, "OID:2"));
    second->Edit3->setText("Second window's title");
    secondDialogs.saveAnswers = {SaveChoice::Discard, SaveChoice::Discard};
    ClickItem(*second, FindItem(*second, "RA:ACME"));
    second->Edit11->setText("Desk");
    EXPECT_TRUE(second->close());
    ASSERT_EQ(secondDialogs.Texts(Box::SaveFailure).size(), 2U);
    EXPECT_TRUE(secondDialogs.Texts(Box::SaveFailure)[0].starts_with(reason))
        << ::testing::PrintToString(secondDialogs.boxes);
    EXPECT_EQ(Snapshot(reg), before);

    Click(FindItem(first, "OID:2"));
    TypeAndEnter(first.Edit1, "5");
    EXPECT_EQ(dialogs.Texts(Box::Info), std::vector<std::string>{"Created: OID:2.5"});
}

// The controls that take the user's input or write; Memo1 and the line fields by being
// editable, the rest by being enabled.
std::vector<std::string> ControlsTakingInput(const TForm1& f) {
    std::vector<std::string> names;
    for (const QLineEdit* edit :
         {f.Edit3, f.Edit7, f.Edit1, f.Edit11, f.Edit12, f.Edit13, f.Edit2, f.Edit8})
        if (!edit->isReadOnly()) names.push_back(edit->objectName().toStdString());
    if (!f.Memo1->isReadOnly()) names.push_back("Memo1");
    for (const QWidget* control : std::initializer_list<const QWidget*>{
             f.CheckBox1, f.ComboBox1, f.Button1, f.Button3, f.Button2, f.Button6, f.Button4,
             f.Button9, f.Button8, f.Button5, f.Button7})
        if (control->isEnabled()) names.push_back(control->objectName().toStdString());
    return names;
}

// While another program holds the directory, typing changes no field and the writing buttons
// are off, but browsing goes on; once the holder has gone, F5 takes the lock and the window
// is editable again.
TEST_F(DataDirectoryTest, AReadOnlyWindowTakesNoInputUntilF5TakesTheLock) {
    auto held = std::make_unique<DirectoryLock>(reg.Dir());
    ASSERT_TRUE(held->Locked());
    TForm1& f = Start();
    QApplication::processEvents();
    const auto before = Snapshot(reg);
    EXPECT_EQ(ControlsTakingInput(f), std::vector<std::string>{});

    Click(FindItem(f, "OID:2"));
    ASSERT_EQ(Page(), kPageOid);
    Focus(f.Edit3);
    QTest::keyClicks(f.Edit3, "x");
    Focus(f.Memo1);
    QTest::keyClicks(f.Memo1, "y");
    QTest::mouseClick(f.CheckBox1, Qt::LeftButton);
    EXPECT_EQ(f.Edit3->text(), "Title");
    EXPECT_EQ(f.Memo1->toPlainText(), "");
    EXPECT_FALSE(f.CheckBox1->isChecked());
    EXPECT_EQ(FindItem(f, "OID:2"), Selected()); // the caption did not change either
    // Enter in the child's field and Delete in the tree beep: their buttons are off.
    TypeAndEnter(f.Edit1, "5");
    Focus(f.Outline1View);
    QTest::keyClick(f.Outline1View, Qt::Key_Delete);
    QTest::keyClick(&f, Qt::Key_S, Qt::ControlModifier);
    EXPECT_EQ(dialogs.beeps, 3);

    Click(FindItem(f, "RA:ACME"));
    EXPECT_EQ(Page(), kPageRa);
    TypeAndEnter(f.Edit11, "Desk");
    EXPECT_EQ(f.Edit11->text(), "");
    EXPECT_EQ(Snapshot(reg), before);
    EXPECT_EQ(dialogs.Texts(Box::SaveFailure), std::vector<std::string>{});

    held.reset();
    QTest::keyClick(&f, Qt::Key_F5);
    EXPECT_EQ(ControlsTakingInput(f).size(), 20U);
    EXPECT_EQ(Status(), "Loaded the tree anew");
    Focus(f.Edit11);
    QTest::keyClicks(f.Edit11, "Desk");
    Click(FindItem(f, "OID:2"));
    EXPECT_NE(reg.Read("00000001.RA_").find("NAMEDesk\r\n"), std::string::npos);
}

TEST_F(DataDirectoryTest, AWindowStartedWhenTheFirstHasClosedWrites) {
    Start();
    form.reset();
    TForm1& again = Start();
    QApplication::processEvents();
    Click(FindItem(again, "OID:2"));
    TypeAndEnter(again.Edit1, "5");
    EXPECT_EQ(dialogs.Texts(Box::Info), std::vector<std::string>{"Created: OID:2.5"});
}

// A process that held the lock and died left its name in the lock file, but not the lock.
TEST_F(DataDirectoryTest, AStaleLockOfADeadProcessDoesNotBlock) {
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        const DirectoryLock held(reg.Dir());
        ::_exit(held.Locked() ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);

    TForm1& f = Start();
    QApplication::processEvents();
    Click(FindItem(f, "OID:2"));
    TypeAndEnter(f.Edit1, "5");
    EXPECT_EQ(dialogs.Texts(Box::Info), std::vector<std::string>{"Created: OID:2.5"});
}

// The settings file names another directory, which another program holds: after F5 the
// window writes nothing there.
TEST_F(DataDirectoryTest, F5TakesTheLockOfTheDirectoryTheSettingsNameNow) {
    TForm1& f = Start();
    const std::string other = reg.Dir() + "other/";
    std::filesystem::create_directory(other);
    const DirectoryLock held(other);
    ASSERT_TRUE(held.Locked());
    reg.WriteRaw("NODARIA.INI", "[SETTINGS]\r\nDATAPATH=" + other + "\r\n");

    QTest::keyClick(&f, Qt::Key_F5);
    TypeAndEnter(f.Edit2, "1");

    // Read-only: the create button is off, so Enter only beeps.
    EXPECT_FALSE(f.Button5->isEnabled());
    EXPECT_EQ(dialogs.beeps, 1);
    EXPECT_TRUE(dialogs.boxes.empty()) << ::testing::PrintToString(dialogs.boxes);
    EXPECT_FALSE(std::filesystem::exists(other + "00000000.OID"));
    EXPECT_EQ(FindItem(f, "OID:1"), 0);
}

// While the window is open the settings file comes to name another directory, and then the
// lock file of its own is removed and taken by another program (as a clean of the directory
// and an import do): nothing is written anywhere, and each refusal says so, until F5 takes
// the lock that holds now.
TEST_F(DataDirectoryTest, WritesStopWhileTheLockHeldIsNotTheDataPathsUntilF5) {
    TForm1& f = Start();
    QApplication::processEvents();
    const TempDir elsewhere;
    const std::string other = elsewhere.Dir();
    const std::string settings = reg.Read("NODARIA.INI");
    reg.WriteRaw("NODARIA.INI", "[SETTINGS]\r\nDATAPATH=" + other + "\r\n");
    const auto before = Snapshot(reg);
    const auto told = [&](const std::string& text) {
        return ::testing::PrintToString(dialogs.boxes).find(text) != std::string::npos;
    };

    Click(FindItem(f, "OID:2"));
    TypeAndEnter(f.Edit1, "5");
    EXPECT_TRUE(
        told("NODARIA.INI now names " + other + ", which this window has not locked: press F5"))
        << ::testing::PrintToString(dialogs.boxes);
    EXPECT_EQ(std::filesystem::directory_iterator(other), std::filesystem::directory_iterator());
    EXPECT_EQ(Snapshot(reg), before);

    reg.WriteRaw("NODARIA.INI", settings);
    std::filesystem::remove(reg.Path(kLockFileName));
    auto held = std::make_unique<DirectoryLock>(reg.Dir());
    ASSERT_TRUE(held->Locked());
    const auto kept = Snapshot(reg);
    dialogs.boxes.clear();
    f.Edit1->clear();
    TypeAndEnter(f.Edit1, "5");
    EXPECT_TRUE(told(reg.Dir() + kLockFileName + " is no longer the lock file this window holds"))
        << ::testing::PrintToString(dialogs.boxes);
    EXPECT_EQ(Snapshot(reg), kept);

    held.reset();
    QTest::keyClick(&f, Qt::Key_F5);
    dialogs.boxes.clear();
    Click(FindItem(f, "OID:2"));
    f.Edit1->clear();
    TypeAndEnter(f.Edit1, "5");
    EXPECT_EQ(dialogs.Texts(Box::Info), std::vector<std::string>{"Created: OID:2.5"});
}

// F5 saves the page's pending edit, then shows what another program added, on the same item.
TEST_F(DataDirectoryTest, F5SavesThePageAndLoadsTheTreeAnew) {
    TForm1& f = Start();
    Click(FindItem(f, "OID:2"));
    f.Edit3->setText("Mine");
    reg.Write("00000002.OID", {"VERS2022", "SELF000000022.7", "SUPR000000012", "DRFT0"});
    reg.Write("00000001.OID", {"VERS2022", "SELF000000012", "SUPR00000000", "CHLD000000022.7",
                               "DESCTitle", "DRFT0"});

    QTest::keyClick(&f, Qt::Key_F5);

    EXPECT_NE(FindItem(f, "OID:2.7"), 0);
    EXPECT_EQ(Selected(), FindItem(f, "OID:2"));
    EXPECT_EQ(f.Edit3->text(), "Mine");
    EXPECT_NE(reg.Read("00000001.OID").find("DESCMine\r\n"), std::string::npos);
    EXPECT_NE(reg.Read("00000001.OID").find("CHLD000000022.7\r\n"), std::string::npos);
    EXPECT_TRUE(dialogs.boxes.empty());
}

// Whenever the event loop runs while the load's progress is on screen, makes the window a
// little larger and paints the tree at once, as when its frame is dragged then.
class ResizeDuringLoad : public QObject {
public:
    explicit ResizeDuringLoad(TForm1& form) : form_(form) {
        QObject::connect(&timer_, &QTimer::timeout, [this] {
            if (form_.findChild<QProgressDialog*>("LoadProgress") == nullptr) return;
            ++times;
            form_.resize(form_.size() + QSize(1, 1));
            form_.Outline1View->viewport()->repaint();
        });
        timer_.start(0);
    }
    int times = 0;

private:
    TForm1& form_;
    QTimer timer_;
};

// F5 while the tree is on screen with an item selected: the old items are gone before the new
// ones are all made, and a paint of the tree meanwhile would read freed items (the sanitizer
// tells). Once the load has ended, the tree shows the new items.
TEST_F(DataDirectoryTest, AWindowResizedAndPaintedDuringF5ReadsNoItemOfTheOldTree) {
    std::vector<std::string> root = {"VERS2022", "SELF00000000", "SUPR00000000", "CHLD000000012"};
    for (int n = 10; n < 210; ++n) {
        const std::string number = PadNumber(n, 8);
        root.push_back("CHLD" + number + "3." + std::to_string(n));
        reg.Write(number + ".OID", {"VERS2022", "SELF" + number + "3." + std::to_string(n),
                                    "SUPR00000000", "DRFT0"});
    }
    reg.Write("00000000.OID", root);
    TForm1& f = Start();
    f.Outline1View->expandAll();
    Click(FindItem(f, "OID:3.100"));
    f.LoadProgressDelayMs = 0; // every load counts as a long one

    {
        ResizeDuringLoad resize(f);
        QTest::keyClick(&f, Qt::Key_F5);
        EXPECT_GT(resize.times, 0) << "the load let no event through";
    }

    EXPECT_EQ(f.Outline1.Count(), 2 + 1 + 200 + 1);
    EXPECT_EQ(Selected(), FindItem(f, "OID:3.100"));
    EXPECT_FALSE(f.grab().isNull());
    EXPECT_TRUE(dialogs.boxes.empty());
}

TEST_F(DataDirectoryTest, AChangeByAnotherProgramIsNotedAndTheWindowsOwnIsNot) {
    TForm1& f = Start();
    Click(FindItem(f, "OID:2"));
    f.Edit3->setText("Mine");
    f.Button2->click();
    QTest::qWait(300); // the watch reports changes from the event loop
    EXPECT_EQ(Status(), "Saved 00000001.OID");

    reg.Write("00000009.OID", {"VERS2022", "SELF000000092.9", "SUPR000000012", "DRFT0"});
    QTRY_COMPARE(Status(), std::string("The data directory changed on disk: F5 loads the tree "
                                       "anew"));
}

// The watch reports from the event loop, which the box that says "Created" runs.
TEST_F(DataDirectoryTest, CreatingAnOidOrAnRaIsNotTakenForAnotherProgramsChange) {
    const std::string changed = "The data directory changed on disk: F5 loads the tree anew";
    TForm1& f = Start();
    dialogs.modalMs = 300;
    Click(FindItem(f, "OID:2"));
    TypeAndEnter(f.Edit1, "5");
    QTest::qWait(300);
    EXPECT_NE(Status(), changed);
    Click(FindItem(f, "Registration Authorities"));
    TypeAndEnter(f.Edit8, "BETA");
    QTest::qWait(300);
    EXPECT_NE(Status(), changed);
    EXPECT_EQ(dialogs.Texts(Box::Info),
              (std::vector<std::string>{"Created: OID:2.5", "Created: BETA"}));

    reg.Write("00000009.OID", {"VERS2022", "SELF000000092.9", "SUPR000000012", "DRFT0"});
    QTRY_COMPARE(Status(), changed);
}

} // namespace
} // namespace nodaria::test
