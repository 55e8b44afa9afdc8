// Start-up and shutdown of the real window.
#include "support/form_fixture.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QLineEdit>
#include <QMenuBar>
#include <QProgressDialog>
#include <QSplitter>
#include <QStatusBar>

#include <cstdio>

namespace nodaria::test {
namespace {

using StartupTest = FormTest;

TEST_F(StartupTest, EmptyDirectoryShowsIntroWithFirstItemSelectedAndWritesNoRecord) {
    TForm1& f = Start();
    EXPECT_EQ(f.windowTitle().toStdString(), "Kestrelworks Nodaria for Windows");
    EXPECT_EQ(f.Notebook1->currentIndex(), kPageOidIntro);
    ASSERT_EQ(f.Outline1.Count(), 2);
    EXPECT_EQ(f.Outline1.ItemAt(1).Text(), "Object Identifiers");
    EXPECT_EQ(f.Outline1.ItemAt(2).Text(), "Registration Authorities");
    EXPECT_EQ(Selected(), 1);
    EXPECT_EQ(f.Outline1View->currentIndex(), ModelIndexOf(f, 1));
    EXPECT_EQ(f.ComboBox1->count(), 0);
    EXPECT_TRUE(dialogs.boxes.empty());
    EXPECT_EQ(reg.Files(), std::vector<std::string>{"NODARIA.INI"});
}

TEST_F(StartupTest, ClientAreaIsTheDesignSizeUnderTheMenuBarWithTheStatusBarAtItsFoot) {
    TForm1& f = Start();
    f.resize(f.DesignSize());
    QApplication::processEvents();
    const int menu = f.MenuBar1->height();
    EXPECT_GT(menu, 0);
    EXPECT_EQ(f.size(), QSize(770, 470 + menu));
    const int bar = f.StatusBar1->height();
    EXPECT_GT(bar, 0);
    EXPECT_EQ(f.MenuBar1->geometry(), QRect(0, 0, 770, menu));
    EXPECT_EQ(f.StatusBar1->geometry(), QRect(0, menu + 470 - bar, 770, bar));
    EXPECT_EQ(QRect(f.Notebook1->mapTo(&f, QPoint(0, 0)), f.Notebook1->size()),
              QRect(0, menu, 440, 470 - bar));
    // The splitter's handle lies between the pages and the tree.
    const int handle = f.Splitter1->handleWidth();
    const QRect tree(f.Outline1View->mapTo(&f, QPoint(0, 0)), f.Outline1View->size());
    EXPECT_EQ(tree, QRect(440 + handle, menu, 330 - handle, 470 - bar));
}

// The records that cannot be read are listed once, after the window is up; the rest of both
// branches loads and the first display runs.
TEST_F(StartupTest, UnreadableRecordsAreListedOnceAndTheRestLoads) {
    reg.Write("00000000.OID", {"VERS2022", "SELF00000000", "SUPR00000000", "CHLD000000012.1",
                               "CHLD000000022.2", "CHLD000000032.3"});
    reg.Write("00000001.OID", {"VERS2022", "SELF000000012.1", "SUPR00000000", "CDAT2024-02-30"});
    reg.Write("00000002.OID", {"VERS2022", "SELF000000022.2", "SUPR00000000"});
    reg.Write("00000003.OID", {"VERS2022", "SELF000000032.3", "SUPR00000000", "UDAT2024-1-1"});
    reg.Write("00000000.RA_", {"VERS2024", "SELF00000000", "SUPR00000000", "CHLD00000001ACME"});
    TForm1& f = Start();
    const std::vector<Box> expected{{Box::Failure,
                                     "These records could not be read:\n"
                                     "00000001.OID: CDAT line: Invalid argument to date encode\n"
                                     "00000003.OID: UDAT line: '1-' is not a valid integer value"}};
    EXPECT_EQ(dialogs.boxes, expected);
    EXPECT_TRUE(f.isVisible());
    ASSERT_EQ(f.Outline1.Count(), 6);
    EXPECT_EQ(f.Outline1.ItemAt(2).Text(), "OID:2.1");
    EXPECT_EQ(f.Outline1.ItemAt(6).Text(), "RA:ACME");
    EXPECT_EQ(f.ComboBox1->count(), 1);
    EXPECT_EQ(Selected(), 1);
    EXPECT_EQ(f.Notebook1->currentIndex(), kPageOidIntro);
    ClickItem(f, 3);
    EXPECT_EQ(f.Notebook1->currentIndex(), kPageOid);
    EXPECT_EQ(f.Label16->text(), "00000002.OID");
    EXPECT_EQ(dialogs.boxes.size(), 1u);
}

// A bad RA number costs that RA its record, not the rest of the branch.
TEST_F(StartupTest, RaEntryWithABadNumberLeavesTheOtherRasWhole) {
    reg.Write("00000000.RA_", {"VERS2024", "SELF00000000", "SUPR00000000", "CHLD00000002ZED",
                               "CHLD0000000XBAD", "CHLD00000001ABC"});
    TForm1& f = Start();
    EXPECT_TRUE(dialogs.boxes.empty());
    ASSERT_EQ(f.ComboBox1->count(), 3);
    EXPECT_EQ(f.ComboBox1->itemText(0), "ABC");
    ASSERT_EQ(f.Outline1.Count(), 5);
    EXPECT_EQ(f.Outline1.ItemAt(4).Text(), "RA:BAD");
    EXPECT_FALSE(f.Outline1.ItemAt(4).IsBound());
    EXPECT_TRUE(f.Outline1.ItemAt(2).Expanded());
    EXPECT_EQ(f.Notebook1->currentIndex(), kPageOidIntro);
}

// Remembers what the start-up progress window showed before it went.
class ProgressWatch : public QObject {
public:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched->objectName() != "LoadProgress") return false;
        if (event->type() == QEvent::Show) ++shown;
        // Any event while it is still a progress dialog: its last label stays.
        if (const auto* dialog = qobject_cast<QProgressDialog*>(watched))
            if (!dialog->labelText().isEmpty()) {
                label = dialog->labelText().toStdString();
                value = dialog->value();
                maximum = dialog->maximum();
            }
        return false;
    }
    int shown = 0;
    std::string label;
    int value = 0, maximum = 0;
};

TEST_F(StartupTest, ALoadThatTakesLongShowsHowManyOfTheRecordsWereReadUntilItEnds) {
    std::vector<std::string> root = {"VERS2022", "SELF00000000", "SUPR00000000"};
    for (int n = 1; n <= 200; ++n) {
        const std::string number = PadNumber(n, 8);
        root.push_back("CHLD" + number + "2." + std::to_string(n));
        reg.Write(number + ".OID", {"VERS2022", "SELF" + number + "2." + std::to_string(n),
                                    "SUPR00000000", "DRFT0"});
    }
    reg.Write("00000000.OID", root);
    ProgressWatch watch;
    qApp->installEventFilter(&watch);
    form = std::make_unique<TForm1>(dialogs);
    form->LoadProgressDelayMs = 0; // every load counts as a long one
    form->show();
    QApplication::processEvents();
    qApp->removeEventFilter(&watch);
    EXPECT_EQ(watch.shown, 1);
    // The first count shown is 64; a slow machine may show a later one before the load ends.
    // The root and the 200 OID files were counted before the load.
    int count = 0, total = 0;
    ASSERT_EQ(std::sscanf(watch.label.c_str(), "Reading the registry: %d of %d records read",
                          &count, &total),
              2)
        << watch.label;
    EXPECT_GE(count, 64);
    EXPECT_LE(count, 201);
    EXPECT_EQ(total, 201);
    EXPECT_EQ(watch.value, count); // the bar fills with the records read
    EXPECT_EQ(watch.maximum, 201);
    EXPECT_EQ(form->findChild<QProgressDialog*>("LoadProgress"), nullptr);
    EXPECT_EQ(form->Outline1.Count(), 202);
    EXPECT_EQ(Selected(), 1);
    EXPECT_TRUE(dialogs.boxes.empty());
}

TEST_F(StartupTest, ShowingTheWindowAgainDoesNotReload) {
    TForm1& f = Start();
    reg.Write("00000000.RA_", {"VERS2024", "SELF00000000", "SUPR00000000", "CHLD00000001ABC"});
    f.hide();
    f.show();
    EXPECT_EQ(f.Outline1.Count(), 2);
}

TEST_F(StartupTest, ClosingOnAnIntroPageWritesNothing) {
    TForm1& f = Start();
    EXPECT_TRUE(f.close());
    EXPECT_EQ(reg.Files(), std::vector<std::string>{"NODARIA.INI"});
}

} // namespace
} // namespace nodaria::test
