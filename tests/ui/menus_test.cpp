// The menu bar: each entry does what its key does, the keys are listed, and a read-only window
// greys the entries that write.
#include "registry/export.h"
#include "store/directory_lock.h"
#include "support/form_fixture.h"

#include <QAction>
#include <QClipboard>
#include <QMenu>
#include <QMenuBar>

#include <functional>

namespace nodaria::test {
namespace {

// Drives the menu actions of a real form over a small registry, with dialogs replaced by a fake
// that hands out queued answers and records what was shown. The central test is a table: for each
// row it opens a fresh window twice, triggers the menu entry in one pass and presses the key in
// the other, and compares the resulting text. The remaining tests cover a window opened while the
// folder is locked, the list of keys, and the exported file. SetUp only writes the records; each
// test starts the form itself, because some have to prepare the folder or the dialogs beforehand.
class MenusTest : public FormTest {
protected:
    void SetUp() override {
        // The root has the children 2 and 2.7, and 2.5 lies below 2. This gives the tree a nested
        // level to collapse and the export three OIDs to count.
        reg.Write("00000000.OID",
                  {"VERS2022", "SELF00000000", "SUPR00000000", "CHLD000000012", "CHLD000000032.7"});
        reg.Write("00000001.OID",
                  {"VERS2022", "SELF000000012", "SUPR00000000", "CHLD000000022.5", "DESCTitle"});
        reg.Write("00000002.OID", {"VERS2022", "SELF000000022.5", "SUPR000000012"});
        reg.Write("00000003.OID", {"VERS2022", "SELF000000032.7", "SUPR00000000"});
        reg.Write("00000000.RA_", {"VERS2024", "SELF00000000", "SUPR00000000", "CHLD00000001ACME"});
        reg.Write("00000001.RA_", {"VERS2024", "SELF00000001ACME", "SUPR00000000"});
    }
    // Gives null when no action has that name, which the table test asserts before it uses the
    // result.
    QAction* Entry(const char* name) {
        return form->findChild<QAction*>(QString::fromLatin1(name));
    }
};

// What an entry or its key changed, as text to compare.
using Effect = std::function<std::string(TForm1&, FakeDialogs&)>;

// One action with its key, the preparation it needs and the way to observe it. The script runs
// before the first reading of the effect, so whatever it changes is not taken for the action's
// work.
struct Row {
    const char* entry;
    QKeySequence keys;
    bool inTree;        // the key is the tree's: the tree has the focus
    const char* select; // the item selected first
    std::function<void(TForm1&, FakeDialogs&, const TempDir&)> script; // answers, and so on
    // Called before and after the action, so it must only read state and not alter it.
    Effect effect;
};

std::string Status(TForm1& f) {
    return f.StatusMessage->toolTip().toStdString();
}

// One character for each item, counted from 1: three items with only the first expanded give
// "+--".
std::string Expanded(TForm1& f) {
    std::string out;
    for (int i = 1; i <= f.Outline1.Count(); ++i)
        out += f.Outline1.ItemAt(i).Expanded() ? '+' : '-';
    return out;
}

TEST_F(MenusTest, EveryEntryDoesWhatItsKeyDoes) {
    // A second registry, used as the folder to open and as the place for the exported list. It
    // outlives all passes, so files left in it must be cleared by the scripts.
    TempDir other;
    other.Write("00000000.OID", {"VERS2022", "SELF00000000", "SUPR00000000"});
    const auto none = [](TForm1&, FakeDialogs&, const TempDir&) {};
    const std::vector<Row> rows{
        {"ActionOpenFolder", QKeySequence(Qt::CTRL | Qt::Key_O), false, "OID:2",
         [](TForm1&, FakeDialogs& d, const TempDir& o) { d.folders.push_back(o.Dir()); },
         [](TForm1& f, FakeDialogs&) { return f.StatusDataDir->text().toStdString(); }},
        {"ActionReload", QKeySequence(Qt::Key_F5), false, "OID:2", none,
         [](TForm1& f, FakeDialogs&) { return Status(f); }},
        {"ActionExport", QKeySequence(Qt::CTRL | Qt::Key_E), false, "OID:2",
         [](TForm1&, FakeDialogs& d, const TempDir& o) {
             // Removes the list written by the previous pass; otherwise the text would be the same
             // before and after, and the second pass would seem to do nothing.
             std::filesystem::remove(o.Path("list.csv"));
             // The answer picks the first format and gives a name without extension, while the
             // effect reads list.csv, so the export has to add the extension.
             d.exports.push_back({0, o.Path("list")});
         },
         [&other](TForm1&, FakeDialogs&) { return other.Read("list.csv"); }},
        {"ActionQuit", QKeySequence(Qt::CTRL | Qt::Key_Q), false, "OID:2", none,
         [](TForm1& f, FakeDialogs&) { return f.isVisible() ? "open" : "closed"; }},
        {"ActionSave", QKeySequence(Qt::CTRL | Qt::Key_S), false, "OID:2", none,
         [](TForm1& f, FakeDialogs&) { return Status(f); }},
        {"ActionCopy", QKeySequence(Qt::CTRL | Qt::Key_C), true, "OID:2.5", none,
         [](TForm1&, FakeDialogs&) { return QApplication::clipboard()->text().toStdString(); }},
        {"ActionFind", QKeySequence(Qt::CTRL | Qt::Key_F), false, "OID:2", none,
         [](TForm1&, FakeDialogs&) {
             // The effect is the name of the focused widget, so the action counts as working when
             // it moves the focus, and both ways must end on the same field.
             return QApplication::focusWidget()->objectName().toStdString();
         }},
        {"ActionFindNext", QKeySequence(Qt::Key_F3), false, "OID:2", none,
         [](TForm1&, FakeDialogs&) {
             return QApplication::focusWidget()->objectName().toStdString();
         }},
        {"ActionCreateChild", QKeySequence(Qt::CTRL | Qt::Key_N), false, "OID:2", none,
         [](TForm1&, FakeDialogs&) {
             return QApplication::focusWidget()->objectName().toStdString();
         }},
        {"ActionDelete", QKeySequence(Qt::Key_Delete), true, "OID:2.7",
         [](TForm1&, FakeDialogs& d, const TempDir&) { d.answers.push_back(Answer::No); },
         [](TForm1&, FakeDialogs& d) { return ::testing::PrintToString(d.boxes); }},
        {"ActionExpandBelow", QKeySequence(Qt::Key_Asterisk), true, "Object Identifiers",
         [](TForm1& f, FakeDialogs&, const TempDir&) {
             // Both levels are closed first, so that expanding has something to change and must
             // reach below the selected item. The collapse row needs no script, as the tree starts
             // with something expanded.
             f.Outline1.UserCollapse(FindItem(f, "OID:2"));
             f.Outline1.UserCollapse(1);
         },
         [](TForm1& f, FakeDialogs&) { return Expanded(f); }},
        {"ActionCollapseBelow", QKeySequence(Qt::Key_Slash), true, "Object Identifiers", none,
         [](TForm1& f, FakeDialogs&) { return Expanded(f); }},
        {"ActionGoToOid", QKeySequence(Qt::CTRL | Qt::Key_L), false, "RA:ACME",
         [](TForm1&, FakeDialogs& d, const TempDir&) { d.texts.push_back(" OID:2.5 "); },
         [](TForm1& f, FakeDialogs&) {
             // Starting from RA:ACME makes the selection move, and the blanks around the typed
             // text show that they are tolerated.
             return std::string(f.Outline1.ItemAt(f.Outline1.SelectedIndex()).Text());
         }},
        {"ActionAbout", QKeySequence(Qt::Key_F1), false, "OID:2", none,
         [](TForm1&, FakeDialogs& d) { return ::testing::PrintToString(d.boxes); }},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.entry);
        // Indexed by byKey: 0 holds the result of the menu entry, 1 that of the key.
        std::string seen[2];
        for (const bool byKey : {false, true}) {
            // Each pass needs a new window, empty dialog records and an empty clipboard. If
            // "OID:2.5" were still on the clipboard from the first pass, the second copy would
            // change nothing. The reset also has to precede the script, which queues its answers
            // in the same dialogs.
            form.reset();
            dialogs.Reset();
            QApplication::clipboard()->clear();
            TForm1& f = Start();
            Click(FindItem(f, row.select));
            row.script(f, dialogs, other);
            const std::string before = row.effect(f, dialogs);
            QAction* entry = Entry(row.entry);
            ASSERT_NE(entry, nullptr);
            EXPECT_EQ(entry->shortcut(), row.keys);
            EXPECT_TRUE(entry->isEnabled());
            if (byKey) {
                // A key that belongs to the tree is sent to the tree view, the others to the form
                // as a whole.
                QWidget* target = row.inTree ? static_cast<QWidget*>(f.Outline1View) : &f;
                Focus(row.inTree ? static_cast<QWidget*>(f.Outline1View) : f.Outline1View);
                QTest::keySequence(target, row.keys);
            } else {
                entry->trigger();
            }
            // Lets work that the action left in the event queue finish before its effect is read.
            QApplication::processEvents();
            seen[byKey] = row.effect(f, dialogs);
            // Without this check, an entry and a key that both do nothing would compare equal
            // below and pass.
            EXPECT_NE(seen[byKey], before) << (byKey ? "the key" : "the entry") << " did nothing";
        }
        EXPECT_EQ(seen[1], seen[0]);
    }
}

TEST_F(MenusTest, AReadOnlyWindowGreysTheEntriesThatWriteAndTheirRowMenuEntries) {
    // Taken before the form starts, so that the form finds the folder locked and opens read-only.
    // The named object keeps the lock until the test ends.
    const DirectoryLock held(reg.Dir());
    TForm1& f = Start();
    QApplication::processEvents();
    // Drops what the start itself showed or sounded, so that the count of beeps below begins at
    // zero.
    dialogs.Reset();
    for (const char* name : {"ActionSave", "ActionCreateChild", "ActionDelete"})
        EXPECT_FALSE(Entry(name)->isEnabled()) << name;
    for (const char* name : {"ActionOpenFolder", "ActionReload", "ActionExport", "ActionFind",
                             "ActionGoToOid", "ActionExpandBelow", "ActionAbout"})
        EXPECT_TRUE(Entry(name)->isEnabled()) << name;
    // The row menu is filled directly and never popped up, so no open menu waits for input.
    QMenu menu;
    f.FillItemMenu(menu, f.Outline1.ItemAt(FindItem(f, "OID:2")));
    for (const QAction* each : menu.actions()) {
        const QString text = each->text();
        // The first letter is left out so that the match holds for "Child" and "child", "Delete"
        // and "delete".
        if (text.contains(QStringLiteral("hild")) || text.contains(QStringLiteral("lete"))) {
            EXPECT_FALSE(each->isEnabled()) << text.toStdString();
        }
    }
    // Their keys beep, as the buttons' keys do.
    Click(FindItem(f, "OID:2"));
    // Ctrl+N and Ctrl+S belong to two of the greyed actions and must give one beep each, hence the
    // 2 below.
    QTest::keyClick(&f, Qt::Key_N, Qt::ControlModifier);
    QTest::keyClick(&f, Qt::Key_S, Qt::ControlModifier);
    EXPECT_EQ(dialogs.beeps, 2);
}

TEST_F(MenusTest, TheKeysAreListedUnderHelp) {
    Start();
    Entry("ActionKeys")->trigger();
    // Fatal, because the next line takes the first text without checking that there is one.
    ASSERT_EQ(dialogs.Texts(Box::Info).size(), 1U);
    const std::string keys = dialogs.Texts(Box::Info)[0];
    // Each expected piece is the key, a tab, the entry's text and a line end, so a longer text
    // after the same beginning does not match.
    for (const char* line :
         {"Ctrl+O\tOpen registry folder...\n", "F5\tReload\n", "Ctrl+L\tGo to OID...\n",
          "*\tExpand all below\n", "Shift+F3\tFind previous\n", "Del\tDelete...\n"})
        EXPECT_NE(keys.find(line), std::string::npos) << line << " in\n" << keys;
}

TEST_F(MenusTest, ExportWritesTheChosenFormatOfEveryRecordAndOffersEveryFormat) {
    TempDir out;
    TForm1& f = Start();
    dialogs.exports.push_back({0, out.Path("registry")});
    Entry("ActionExport")->trigger();
    // The dialog must have been offered one filter for each export format, whichever one the
    // answer picks.
    EXPECT_EQ(dialogs.exportFilters.size(), ExportFormats().size());
    const std::string csv = out.Read("registry.csv");
    // The leading line break ties each match to the start of a row, so "2.5," cannot be found
    // inside a longer number. The RA's row leaves its first four columns empty.
    for (const char* row : {"\r\n2,,Title,", "\r\n2.5,", "\r\n2.7,", "\r\n,,,,ACME,"})
        EXPECT_NE(csv.find(row), std::string::npos) << row << " in\n" << csv;
    // The roots are not counted: 2, 2.5 and 2.7 make three OIDs, and ACME is the one RA. The
    // message has to name the file with its added extension.
    EXPECT_NE(Status(f).find("Exported 3 OIDs and 1 RAs to " + out.Path("registry.csv")),
              std::string::npos)
        << Status(f);
}

} // namespace
} // namespace nodaria::test
