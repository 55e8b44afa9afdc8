// The window's registry folder: the one given at the start, File > Open registry folder, and
// what the window remembers of its user between runs, which never lands in a data directory.
#include "store/directory_lock.h"
#include "support/form_fixture.h"
#include "support/lock_holder.h"
#include "ui/window_state.h"

#include <QAction>
#include <QMenu>
#include <QSplitter>

namespace nodaria::test {
namespace {

// A user's configuration and data folders of the test's own.
class UserFolders {
public:
    // Each variable gets a folder of its own name under home_, so settings end up below
    // XDG_CONFIG_HOME there. The old value is saved before it is overwritten.
    UserFolders() {
        for (const char* var : {"XDG_CONFIG_HOME", "XDG_DATA_HOME"}) {
            saved_.emplace_back(var, qgetenv(var));
            qputenv(var, QByteArray::fromStdString(home_.Path(var)));
        }
    }
    // qgetenv gives an empty value for a variable that was not set, so an empty one is unset
    // again. This runs before home_ is destroyed, so the variables do not point into it
    // afterwards.
    ~UserFolders() {
        for (const auto& [var, value] : saved_)
            value.isEmpty() ? qunsetenv(var) : qputenv(var, value);
    }
    // A copy would restore the environment a second time when it was destroyed.
    UserFolders(const UserFolders&) = delete;
    UserFolders& operator=(const UserFolders&) = delete;
    const TempDir& Home() const { return home_; }

private:
    TempDir home_;
    std::vector<std::pair<const char*, QByteArray>> saved_;
};

class RegistryFolderTest : public FormTest {
protected:
    // Both folders have a record 00000001, for OID 2 in one and 1.3 in the other, so a page or a
    // write that went to the wrong folder shows.
    void SetUp() override {
        reg.Write("00000000.OID",
                  {"VERS2022", "SELF00000000", "SUPR00000000", "CHLD000000012", "CHLD000000022.5"});
        reg.Write("00000001.OID", {"VERS2022", "SELF000000012", "SUPR00000000", "DESCfirst"});
        reg.Write("00000002.OID", {"VERS2022", "SELF000000022.5", "SUPR00000000"});
        other.Write("00000000.OID",
                    {"VERS2022", "SELF00000000", "SUPR00000000", "CHLD000000011.3"});
        other.Write("00000001.OID", {"VERS2022", "SELF000000011.3", "SUPR00000000"});
    }
    // Starts a window that keeps its user's state in a file, as a real run does. Call Close first
    // if a window is open: the new one is built before the assignment destroys the old.
    TForm1& StartIn(const std::string& dir) {
        form = std::make_unique<TForm1>(dialogs, WindowStart{dir, UserStateFile()});
        form->show();
        QApplication::processEvents();
        return *form;
    }
    // The window is closed before it is destroyed, so that it goes through its normal closing, as
    // at the end of a run.
    void Close() {
        form->close();
        form.reset();
    }
    std::string Shown() { return std::string(form->Outline1.ItemAt(Selected()).Text()); }

    // Built with the fixture, before SetUp and any window, so the state file is looked up in the
    // redirected folders.
    UserFolders user;
    TempDir other;
};

TEST_F(RegistryFolderTest, OpenRegistryFolderSavesThePageThenMovesTheLockAndLoadsTheFolder) {
    TForm1& f = Start();
    Click(FindItem(f, "OID:2"));
    Focus(f.Edit3);
    QTest::keyClick(f.Edit3, Qt::Key_End);
    QTest::keyClicks(f.Edit3, " edited");
    // The answer must be queued before the action is triggered, since the dialog takes it from
    // this list.
    dialogs.folders.push_back(other.Dir());
    f.findChild<QAction*>(QStringLiteral("ActionOpenFolder"))->trigger();

    EXPECT_NE(reg.Read("00000001.OID").find("DESCfirst edited\r\n"), std::string::npos);
    // Another process now finds the new folder held and the old one free.
    EXPECT_FALSE(test::ChildHoldingTheLock(other.Dir()).Locked());
    EXPECT_TRUE(test::ChildHoldingTheLock(reg.Dir()).Locked());
    EXPECT_NE(FindItem(f, "OID:1.3"), 0);
    EXPECT_EQ(FindItem(f, "OID:2"), 0);
    EXPECT_EQ(f.StatusDataDir->text().toStdString(), "Data: " + other.Dir());
    EXPECT_EQ(Page(), kPageOidIntro);
    // It writes there now, and the settings file is left as it was.
    const std::string ini = reg.Read("NODARIA.INI");
    Click(FindItem(f, "OID:1.3"));
    // The folder holds records 0 and 1, so the new child 1.3.6 becomes record 00000002, and its
    // parent lists it as CHLD000000021.3.6.
    TypeAndEnter(f.Edit1, "6");
    EXPECT_NE(other.Read("00000001.OID").find("CHLD000000021.3.6"), std::string::npos);
    EXPECT_EQ(reg.Read("NODARIA.INI"), ini);
    // The folder given at the start is not listed; only folders opened from the window are.
    EXPECT_EQ(f.RecentFolders(), QStringList{QString::fromStdString(other.Dir())});

    // Back, and to the other again through Recent folders, the last opened first.
    dialogs.folders.push_back(reg.Dir());
    f.findChild<QAction*>(QStringLiteral("ActionOpenFolder"))->trigger();
    EXPECT_NE(FindItem(f, "OID:2"), 0);
    // The temporary gives the lock back at the end of the statement. If it were kept, the window
    // could not return to this folder below.
    EXPECT_TRUE(DirectoryLock(other.Dir()).Locked());
    QMenu* recent = f.findChild<QMenu*>(QStringLiteral("RecentMenu"));
    ASSERT_EQ(recent->actions().size(), 2);
    EXPECT_EQ(recent->actions().front()->text().toStdString(), reg.Dir());
    recent->actions().back()->trigger();
    EXPECT_NE(FindItem(f, "OID:1.3"), 0);
    EXPECT_TRUE(DirectoryLock(reg.Dir()).Locked());
}

TEST_F(RegistryFolderTest, OpenRegistryFolderRefusesWhatIsNoFolderAndKeepsTheOne) {
    TForm1& f = Start();
    QAction* open = f.findChild<QAction*>(QStringLiteral("ActionOpenFolder"));
    // This path is a record file, not a folder.
    dialogs.folders.push_back(other.Path("00000000.OID"));
    open->trigger();
    EXPECT_EQ(dialogs.Texts(Box::Error),
              std::vector<std::string>{other.Path("00000000.OID") + " is not a folder"});
    EXPECT_NE(FindItem(f, "OID:2"), 0);
    // The window still holds its first folder, and a second lock on it sees that even within the
    // same process.
    EXPECT_EQ(DirectoryLock(reg.Dir()).GetStatus(), DirectoryLock::Status::HeldByOther);
    // Cancelled, nothing happens.
    open->trigger();
    EXPECT_NE(FindItem(f, "OID:2"), 0);
}

TEST_F(RegistryFolderTest, ASecondRunRestoresSizeSplitterAndTheLastOidAndWritesNoneOfItInTheData) {
    TForm1& f = StartIn(reg.Dir());
    f.resize(780, 560);
    // The panes and the handle together fill the width of 780: 500, the handle, and 280 less the
    // handle.
    f.Splitter1->setSizes({500, 280 - f.Splitter1->handleWidth()});
    QApplication::processEvents();
    Click(FindItem(f, "OID:2.5"));
    const QList<int> sizes = f.Splitter1->sizes();
    const QSize size = f.size();
    // Taken before closing, so that anything the close writes into the data directory shows as a
    // difference.
    const auto data = Snapshot(reg);
    Close();
    EXPECT_EQ(Snapshot(reg), data);
    EXPECT_TRUE(user.Home().Exists("XDG_CONFIG_HOME/nodaria/nodaria.conf"));

    TForm1& again = StartIn(reg.Dir());
    EXPECT_EQ(again.size(), size);
    EXPECT_EQ(again.Splitter1->sizes(), sizes);
    EXPECT_EQ(Shown(), "OID:2.5");
    EXPECT_EQ(Page(), kPageOid);
    EXPECT_EQ(again.Edit4->text().toStdString(), "OID:2.5");
    Close();

    // Another registry does not have it selected; gone, it is not looked for.
    StartIn(other.Dir());
    EXPECT_EQ(Selected(), 1);
    Close();
    StartIn(reg.Dir());
    Click(FindItem(*form, "OID:2"));
    Close();
    // The last run left OID:2 selected. Without its record the next window must fall back to item
    // 1.
    std::filesystem::remove(reg.Path("00000001.OID"));
    StartIn(reg.Dir());
    EXPECT_EQ(Selected(), 1);
    EXPECT_EQ(Snapshot(reg).count("NODARIA.INI"), 1U); // the fixture's, untouched
}

TEST(WindowPlacement, FirstStartTakesTwoThirdsOfTheScreenWithinTheDesignAndTheScreen) {
    // The design size is the lower limit and the screen the upper one. On 1024 by 600 two thirds
    // of the width is 682, less than 770, so the design size is used and centred: (1024 - 770) / 2
    // = 127.
    const QSize design(770, 494);
    struct Case {
        QRect available, placed;
    };
    // The last screen does not start at 0, so its own corner is added to the centring: 1280 gives
    // a width of 853 and (1280 - 853) / 2 = 213, hence 1920 + 213.
    const std::vector<Case> cases{
        {{0, 0, 1920, 1050}, {320, 175, 1280, 700}}, // two thirds, centred
        {{0, 0, 1024, 600}, {127, 53, 770, 494}},    // the design size
        {{0, 0, 640, 450}, {0, 0, 640, 450}},        // never beyond the screen
        {{1920, 30, 1280, 870}, {1920 + 213, 30 + 145, 853, 580}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FirstPlacement(c.available, design), c.placed) << c.available.x();
}

TEST(WindowPlacement, AFrameIsMovedAndShrunkOntoTheScreen) {
    const QRect screen(0, 0, 640, 450);
    EXPECT_EQ(WithinScreen({-129, -20, 400, 300}, screen), QRect(0, 0, 400, 300));
    // The right edge would be at 900 and the bottom at 700, so the frame moves back to 640 - 400 =
    // 240 and 450 - 300 = 150 and keeps its size.
    EXPECT_EQ(WithinScreen({500, 400, 400, 300}, screen), QRect(240, 150, 400, 300));
    // A frame larger than the screen both ways is cut to the screen's size after being moved to
    // its corner.
    EXPECT_EQ(WithinScreen({-129, 10, 1540, 940}, screen), screen);
    EXPECT_EQ(WithinScreen({10, 10, 100, 100}, screen), QRect(10, 10, 100, 100));
}

TEST(RecentFolders, TheLastOpenedComesFirstOnceAndTheListStaysShort) {
    QStringList recent;
    for (int k = 0; k < 10; ++k)
        recent = WithRecent(recent, QString::number(k));
    EXPECT_EQ(recent.size(), kRecentFolders);
    EXPECT_EQ(recent.front(), QStringLiteral("9"));
    // Opening a folder again moves it to the front and leaves no second entry behind: 9, 8 and so
    // on become 5, 9, 8.
    recent = WithRecent(recent, QStringLiteral("5"));
    EXPECT_EQ(recent.mid(0, 3), (QStringList{"5", "9", "8"}));
    EXPECT_EQ(recent.count(QStringLiteral("5")), 1);
}

} // namespace
} // namespace nodaria::test
