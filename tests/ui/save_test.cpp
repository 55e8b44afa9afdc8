// Saving the OID and RA pages through the real window: the controls read as the page, the
// Save buttons, and the auto-save when the selection moves or the window closes.
#include "registry/registry.h"
#include "store/file_ops.h"
#include "store/oid_file.h"
#include "store/ra_file.h"
#include "support/failing_file_ops.h"
#include "support/form_fixture.h"
#include "support/save_fixture.h"
#include "text/text.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>

#include <cerrno>
#include <chrono>
#include <functional>
#include <tuple>

namespace nodaria::test {
namespace {

// Parses the file again with the store's reader, past the window, so a test compares against the
// disk and not against what the controls still hold.
OidDef ReadOid(const TempRegistry& reg, const std::string& name) {
    OidDef rec;
    ReadOidFile(reg.Path(name), rec);
    return rec;
}

RaDef ReadRa(const TempRegistry& reg, const std::string& name) {
    RaDef rec;
    ReadRaFile(reg.Path(name), rec);
    return rec;
}

// An old modification time, so that any write shows.
void MakeOld(const TempRegistry& reg, const std::string& name) {
    // 400 days back is far beyond the grain of file times: a rewrite with the same bytes right
    // after the setup could otherwise leave an equal time.
    std::filesystem::last_write_time(reg.Path(name), std::filesystem::file_time_type::clock::now() -
                                                         std::chrono::hours(24 * 400));
}

// Writes a small registry and leaves starting the window to ShowOid or ShowRa, since the tree is
// loaded at the start and needs the files to be there. Both OIDs have files; of the two RAs only
// ACME has one, while BETA exists just as a child of the root.
class SaveTest : public FormTest {
protected:
    void SetUp() override {
        // A CHLD line is eight digits of file number followed by the identifier: CHLD000000012.999
        // names 2.999 in 00000001.OID, the file ShowOid expects behind that item.
        reg.Write("00000000.OID", {"VERS2022", "SELF00000000", "SUPR00000000", "CHLD000000012.999",
                                   "CHLD000000022.998"});
        reg.Write("00000001.OID", kOidLines);
        reg.Write("00000002.OID", {"VERS2022", "SELF000000022.998", "SUPR00000000", "DRFT0"});
        reg.Write("00000000.RA_", {"VERS2024", "SELF00000000", "SUPR00000000", "CHLD00000001ACME",
                                   "CHLD00000002BETA"});
        reg.Write("00000001.RA_", kRaLines);
        // Ageing comes last, because a later Write would set the file's time to now again.
        for (const std::string& name : reg.Files())
            MakeOld(reg, name);
    }

    // Selects 2.999 as a user would and checks by the file label that its page is up. The check is
    // an EXPECT because ASSERT needs a void function; on a mismatch the test goes on but is marked
    // failed.
    TForm1& ShowOid() {
        TForm1& f = Start();
        Click(FindItem(f, "OID:2.999 alpha"));
        EXPECT_EQ(f.Label16->text(), "00000001.OID");
        return f;
    }
    // The same for ACME, whose page carries its file name in Label17.
    TForm1& ShowRa() {
        TForm1& f = Start();
        Click(FindItem(f, "RA:ACME"));
        EXPECT_EQ(f.Label17->text(), "00000001.RA_");
        return f;
    }
    // The file holds these lines and was not replaced since `mtime`.
    bool Unchanged(const std::string& name, const std::vector<std::string>& lines,
                   std::filesystem::file_time_type mtime) const {
        // Text and time are both needed: equal text alone would miss a rewrite with the same
        // content. The raw text is compared, so line order and line ends count as well.
        return reg.Read(name) == Crlf(lines) && reg.MTime(name) == mtime;
    }
};

// Puts the text cursor at the end of the memo and types there.
void TypeAtMemoEnd(TForm1& f, const QString& text) {
    Focus(f.Memo1);
    f.Memo1->moveCursor(QTextCursor::End);
    for (const QChar c : text) {
        // A line break goes in as the Return key, which splits the block as it does for a user:
        // "\nthird line" is one Return and then ten characters.
        if (c == u'\n')
            QTest::keyClick(f.Memo1, Qt::Key_Return);
        else
            QTest::keyClicks(f.Memo1, QString(c));
    }
}

void DeleteIdentifier(TForm1& f, const QString& id) {
    const auto found = f.ListBox1->findItems(id, Qt::MatchExactly);
    // ASSERT leaves only this helper and not the calling test, which then goes on with the list as
    // it was.
    ASSERT_EQ(found.size(), 1);
    f.ListBox1->setCurrentItem(found.front());
    Focus(f.ListBox1);
    // The key acts on the current item of the focused list, so both have to be set first.
    QTest::keyClick(f.ListBox1, Qt::Key_Delete);
}

// Each case edits the page through its controls. The page read back from the controls must
// show the edit, and the Save button must write that page, or leave the file alone when the
// registry finds no field changed (which fields count is tested in tests/registry).
struct OidCase {
    // Becomes the last part of the test name, so it must be unique among the cases and made of
    // letters, digits or underscores.
    const char* name;
    std::function<void(TForm1&)> edit;
    std::function<void(OidPage&)> shown; // how the page changes; empty: not at all
    // Kept apart from the page change because a page can change without a write: three blanks
    // before the title make it "   Title", yet the file stays as it was.
    bool writes;
};

// GoogleTest prints the parameter of a failing case through this operator; without it the struct
// would show as raw bytes.
std::ostream& operator<<(std::ostream& os, const OidCase& c) {
    return os << c.name;
}

class OidSaveTest : public SaveTest, public ::testing::WithParamInterface<OidCase> {};

// The expected page starts as a copy of the loaded one and gets the case's change. The controls
// must read as that page, and after a write the file must read back as the same page with today's
// date. A case thus states only its difference.
TEST_P(OidSaveTest, SavesThePageTheControlsHold) {
    const OidCase& c = GetParam();
    TForm1& f = ShowOid();
    OidPage expected = f.ShownOidPage();
    // Taken before the edit and the save, or a write could not show.
    const auto mtime = reg.MTime("00000001.OID");

    c.edit(f);
    // An empty std::function throws when called, so cases that give nullptr for an unchanged page
    // are skipped here.
    if (c.shown) c.shown(expected);
    EXPECT_TRUE(f.ShownOidPage() == expected);
    f.Button2->click();

    // A save that works, or that finds nothing to write, is silent.
    EXPECT_TRUE(dialogs.boxes.empty());
    if (!c.writes) {
        EXPECT_TRUE(Unchanged("00000001.OID", kOidLines, mtime));
        return;
    }
    // A write stamps today's date, which came into the record only after the expected page was
    // copied. Cases without a write have returned above, as their file keeps its old date.
    expected.Updated = TodayText();
    // A second Registry on the same directory reads the file from disk, so the comparison covers
    // writing and reading and not what the window keeps in memory.
    EXPECT_TRUE(Registry([this] { return reg.Dir(); }).ReadOidPage("00000001.OID") == expected);
    // The line with the XTRA tag lands in ExtraLines and must survive the rewrite; a save that
    // built the file from the controls alone would lose it.
    EXPECT_EQ(ReadOid(reg, "00000001.OID").ExtraLines, StringList{"XTRAkept as it is"});
    // The page shows the update date the file now holds.
    EXPECT_EQ(f.Edit6->text().toStdString(), TodayText());
}

// The lambda at the end names the cases, so one test is called
// Fields/OidSaveTest.SavesThePageTheControlsHold/RaChosen and can be filtered by that name.
INSTANTIATE_TEST_SUITE_P(
    Fields, OidSaveTest,
    ::testing::Values(
        OidCase{"NothingTouched", [](TForm1&) {}, nullptr, false},
        OidCase{"RaChosen",
                [](TForm1& f) { f.ComboBox1->setCurrentIndex(f.ComboBox1->findText("BETA")); },
                [](OidPage& p) { p.Ra = "BETA"; }, true},
        OidCase{"RaCleared", [](TForm1& f) { f.ComboBox1->setCurrentIndex(-1); },
                [](OidPage& p) { p.Ra.clear(); }, true},
        OidCase{"DraftChecked", [](TForm1& f) { f.CheckBox1->click(); },
                [](OidPage& p) { p.Draft = true; }, true},
        OidCase{"DraftCheckedAndUncheckedAgain",
                [](TForm1& f) {
                    // The box ends where it began. Whether a save writes depends on the values and
                    // not on whether a control was used.
                    f.CheckBox1->click();
                    f.CheckBox1->click();
                },
                nullptr, false},
        OidCase{"TitleTyped",
                [](TForm1& f) {
                    Focus(f.Edit3);
                    // Moves to the end and drops a selection that taking the focus may have made;
                    // otherwise the first key would replace the title instead of adding to it.
                    f.Edit3->end(false);
                    QTest::keyClicks(f.Edit3, " and more");
                },
                [](OidPage& p) { p.Title = "Title and more"; }, true},
        OidCase{"MemoLineAdded", [](TForm1& f) { TypeAtMemoEnd(f, "\nthird line"); },
                [](OidPage& p) { p.MemoLines.push_back("third line"); }, true},
        OidCase{"MemoLineJoined",
                [](TForm1& f) {
                    Focus(f.Memo1);
                    f.Memo1->moveCursor(QTextCursor::Start);
                    // With the cursor at the end of the first block, Delete removes the break
                    // behind it, so the two lines become one with no blank between them.
                    f.Memo1->moveCursor(QTextCursor::EndOfBlock);
                    QTest::keyClick(f.Memo1, Qt::Key_Delete);
                },
                [](OidPage& p) { p.MemoLines = {"first linesecond line"}; }, true},
        OidCase{"BlanksAndEmptyLinesAfterTheMemo", [](TForm1& f) { TypeAtMemoEnd(f, "  \n\n \n"); },
                [](OidPage& p) {
                    // The typed text gives "second line" two blanks, then an empty line, then a
                    // line of one blank; the last Return only ends that line and adds no entry.
                    // The page holds all this, but the description differs only in blanks and
                    // empty lines at its end, so nothing is written.
                    p.MemoLines = {"first line", "second line  ", "", " "};
                },
                false},
        OidCase{"BlanksBeforeTheTitle",
                [](TForm1& f) {
                    Focus(f.Edit3);
                    f.Edit3->home(false);
                    QTest::keyClicks(f.Edit3, "   ");
                },
                [](OidPage& p) { p.Title = "   Title"; }, false},
        OidCase{"IdentifierAdded", [](TForm1& f) { TypeAndEnter(f.Edit7, "gamma"); },
                [](OidPage& p) {
                    p.Asn1Ids = {"alpha", "beta", "gamma"};
                },
                true},
        OidCase{"IdentifierRemoved", [](TForm1& f) { DeleteIdentifier(f, "beta"); },
                [](OidPage& p) { p.Asn1Ids = {"alpha"}; }, true},
        OidCase{"IdentifierRemovedAndAddedAgainMovesToTheEnd",
                [](TForm1& f) {
                    // Both identifiers are there again afterwards, but as beta, alpha: the order
                    // is part of the record, so this counts as a change.
                    DeleteIdentifier(f, "alpha");
                    TypeAndEnter(f.Edit7, "alpha");
                },
                [](OidPage& p) {
                    p.Asn1Ids = {"beta", "alpha"};
                },
                true},
        OidCase{"EverythingAtOnce",
                [](TForm1& f) {
                    f.ComboBox1->setCurrentIndex(f.ComboBox1->findText("BETA"));
                    f.CheckBox1->click();
                    // Setting the text from code skips the key events. The page is read from the
                    // controls, so this must save just as typing does.
                    f.Edit3->setText("New");
                    f.Memo1->setPlainText("");
                    TypeAndEnter(f.Edit7, "gamma");
                },
                [](OidPage& p) {
                    p.Ra = "BETA";
                    p.Draft = true;
                    p.Title = "New";
                    // An emptied memo gives no lines at all, not one empty line.
                    p.MemoLines.clear();
                    p.Asn1Ids.push_back("gamma");
                },
                true}),
    [](const ::testing::TestParamInfo<OidCase>& p) { return std::string(p.param.name); });

struct RaCase {
    const char* name;
    std::function<void(TForm1&)> edit;
    std::function<void(RaPage&)> shown; // empty: the page is as before
    // Blanks count on this page: one typed after the phone number makes "+00 1234 " and is
    // written, whereas blanks before an OID's title are not.
    bool writes;
};

std::ostream& operator<<(std::ostream& os, const RaCase& c) {
    return os << c.name;
}

class RaSaveTest : public SaveTest, public ::testing::WithParamInterface<RaCase> {};

// Puts the cursor behind the text without selecting it, so the keys add to the content: " 2" turns
// "Registry Desk" into "Registry Desk 2".
void TypeAtEnd(QLineEdit* edit, const QString& text) {
    Focus(edit);
    edit->end(false);
    QTest::keyClicks(edit, text);
}

// Goes through the same stages as the OID test, with Button9 for saving and Edit14 for the update
// date.
TEST_P(RaSaveTest, SavesThePageTheControlsHold) {
    const RaCase& c = GetParam();
    TForm1& f = ShowRa();
    RaPage expected = f.ShownRaPage();
    const auto mtime = reg.MTime("00000001.RA_");

    c.edit(f);
    if (c.shown) c.shown(expected);
    EXPECT_TRUE(f.ShownRaPage() == expected);
    f.Button9->click();

    EXPECT_TRUE(dialogs.boxes.empty());
    if (!c.writes) {
        EXPECT_TRUE(Unchanged("00000001.RA_", kRaLines, mtime));
        return;
    }
    expected.Updated = TodayText();
    EXPECT_TRUE(Registry([this] { return reg.Dir(); }).ReadRaPage("00000001.RA_") == expected);
    EXPECT_EQ(f.Edit14->text().toStdString(), TodayText());
}

INSTANTIATE_TEST_SUITE_P(
    Fields, RaSaveTest,
    ::testing::Values(RaCase{"NothingTouched", [](TForm1&) {}, nullptr, false},
                      RaCase{"NameTyped", [](TForm1& f) { TypeAtEnd(f.Edit11, " 2"); },
                             [](RaPage& p) { p.ContactName = "Registry Desk 2"; }, true},
                      RaCase{"MailReplaced",
                             [](TForm1& f) {
                                 Focus(f.Edit12);
                                 // With everything selected, the first key replaces the whole
                                 // address and the others follow it.
                                 f.Edit12->selectAll();
                                 QTest::keyClicks(f.Edit12, "info@acme.org");
                             },
                             [](RaPage& p) { p.ContactEmail = "info@acme.org"; }, true},
                      RaCase{"PhoneEmptied",
                             [](TForm1& f) {
                                 Focus(f.Edit13);
                                 f.Edit13->selectAll();
                                 QTest::keyClick(f.Edit13, Qt::Key_Backspace);
                             },
                             [](RaPage& p) { p.ContactPhone.clear(); }, true},
                      RaCase{"BlankTypedAfterThePhone", [](TForm1& f) { TypeAtEnd(f.Edit13, " "); },
                             [](RaPage& p) { p.ContactPhone = "+00 1234 "; }, true},
                      RaCase{"NameTypedAndTakenBackAgain",
                             [](TForm1& f) {
                                 // The x is gone again before the save, so the page equals the
                                 // file and nothing is written.
                                 TypeAtEnd(f.Edit11, "x");
                                 QTest::keyClick(f.Edit11, Qt::Key_Backspace);
                             },
                             nullptr, false}),
    [](const ::testing::TestParamInfo<RaCase>& p) { return std::string(p.param.name); });

// The file turns bad behind the open page: the save reads it again before writing, meets the date
// and stops there. The box is therefore a plain Failure and not a SaveFailure.
TEST_F(SaveTest, UnreadableDateEndsTheSaveBeforeAnythingIsWritten) {
    TForm1& f = ShowOid();
    std::vector<std::string> lines = kOidLines;
    // Index 11, counted from zero, is the update date in kOidLines, which holds only while the
    // fixture's lines keep their order. Month 13 makes the date invalid.
    lines[11] = "UDAT2020-13-01";
    // Written after ShowOid, so the page was loaded from a good file and only the save meets the
    // bad one.
    reg.Write("00000001.OID", lines);
    f.Edit3->setText("Retitled");

    f.Button2->click();

    EXPECT_EQ(dialogs.boxes, (std::vector<Box>{{Box::Failure, "Invalid argument to date encode"}}));
    EXPECT_TRUE(Unchanged("00000001.OID", lines, reg.MTime("00000001.OID")));
    EXPECT_EQ(f.Edit3->text(), "Retitled");
}

TEST_F(SaveTest, SelectingAnotherItemSavesTheOidPageShown) {
    TForm1& f = ShowOid();
    f.Edit3->setText("Saved by leaving");
    f.CheckBox1->click();

    // The page of 2.999 has to be saved before that of 2.998 is filled, because after that the
    // controls no longer hold the edit.
    Click(FindItem(f, "OID:2.998"));

    const OidDef rec = ReadOid(reg, "00000001.OID");
    // The description is stored as one text: the title, then the memo lines, joined by CR LF. Only
    // the title was edited, so the memo lines follow as they were.
    EXPECT_EQ(rec.Description, "Saved by leaving\r\nfirst line\r\nsecond line");
    EXPECT_TRUE(rec.Draft);
    EXPECT_EQ(rec.Updated, Today());
    EXPECT_EQ(f.Label16->text(), "00000002.OID");
    EXPECT_TRUE(dialogs.boxes.empty());
}

TEST_F(SaveTest, SelectingAnotherItemSavesTheRaPageShown) {
    TForm1& f = ShowRa();
    f.Edit12->setText("new@acme.org");

    // The target is a branch without a record of its own, so the save depends on leaving the old
    // page and not on showing another record.
    Click(FindItem(f, "Registration Authorities"));

    EXPECT_EQ(ReadRa(reg, "00000001.RA_").ContactEmail, "new@acme.org");
    EXPECT_EQ(Page(), kPageRaIntro);
}

TEST_F(SaveTest, ClosingTheWindowSavesThePageShown) {
    TForm1& f = ShowRa();
    f.Edit11->setText("Closing Desk");

    // QWidget::close returns true only if the close event was accepted, here after the save went
    // through.
    EXPECT_TRUE(f.close());

    EXPECT_EQ(ReadRa(reg, "00000001.RA_").ContactName, "Closing Desk");
    EXPECT_TRUE(dialogs.boxes.empty());
}

TEST_F(SaveTest, FailedSaveOnCloseKeepsTheWindowOpenWithTheEdits) {
    TForm1& f = ShowOid();
    f.Edit3->setText("Pending title");
    {
        // The save puts the new file in place by a rename. When that call fails the old file stays
        // whole, and EACCES appears in the box as "File access denied".
        FailingFileOps denied(FileCall::Rename, EACCES);
        // The failing operations hold until the end of this block; the second close uses the real
        // ones. Declared after denied, this object is destroyed first, while denied still exists.
        const ScopedFileOps use(denied);
        EXPECT_FALSE(f.close());
    }
    EXPECT_EQ(dialogs.boxes, (std::vector<Box>{{Box::SaveFailure, "File access denied"}}));
    EXPECT_TRUE(f.isVisible());
    EXPECT_EQ(Page(), kPageOid);
    EXPECT_EQ(f.Edit3->text(), "Pending title");
    EXPECT_EQ(ReadOid(reg, "00000001.OID").Description, "Title\r\nfirst line\r\nsecond line");
    // The whole directory is compared: apart from NODARIA.INI it holds the five files of SetUp, so
    // a temporary file left by the failed save would show.
    EXPECT_EQ(reg.Files(),
              (std::vector<std::string>{"00000000.OID", "00000000.RA_", "00000001.OID",
                                        "00000001.RA_", "00000002.OID", "NODARIA.INI"}));

    // Once the file can be written the same edits go out with the close.
    EXPECT_TRUE(f.close());
    EXPECT_EQ(ReadOid(reg, "00000001.OID").Description,
              "Pending title\r\nfirst line\r\nsecond line");
}

TEST_F(SaveTest, FailedAutoSaveKeepsThePageOfThePreviousRecord) {
    TForm1& f = ShowRa();
    f.Edit13->setText("+00 999");
    const int other = FindItem(f, "RA:BETA");
    {
        FailingFileOps denied(FileCall::Rename, EACCES);
        const ScopedFileOps use(denied);
        Focus(f.Outline1View);
        Click(other);
    }
    EXPECT_EQ(dialogs.boxes, (std::vector<Box>{{Box::SaveFailure, "File access denied"}}));
    // Selection and page differ here: the tree has moved on to BETA, but the controls still hold
    // ACME with the pending edit, and the label names ACME's file.
    EXPECT_EQ(Selected(), other);
    EXPECT_EQ(f.Label17->text(), "00000001.RA_");
    EXPECT_EQ(f.Edit13->text(), "+00 999");
    EXPECT_EQ(ReadRa(reg, "00000001.RA_").ContactPhone, "+00 1234");
}

} // namespace
// The box of a failing save on leaving or closing offers a way out: Retry writes once the
// file can be written, Discard leaves without writing, Cancel stays on the page.
TEST_F(SaveTest, FailedSaveOnLeavingOffersRetryDiscardAndStay) {
    const struct {
        const char* what;
        SaveChoice choice;
        bool written;
        bool left;
    } cases[] = {
        {"retry", SaveChoice::Retry, true, true},
        {"discard", SaveChoice::Discard, false, true},
        {"stay", SaveChoice::Cancel, false, false},
    };
    for (const auto& c : cases) {
        // The retry case changes the file, so each round has to put the starting text back.
        reg.Write("00000001.OID", kOidLines);
        // The old window goes before the recorded boxes are cleared, so nothing it does on its way
        // out can count for the next case.
        form.reset();
        dialogs.Reset();
        TForm1& f = ShowOid();
        const std::string before = reg.Read("00000001.OID");
        f.Edit3->setText("Pending title");
        // The box is answered within the click, so the answer has to be queued before it.
        dialogs.saveAnswers = {c.choice};
        const int other = FindItem(f, "OID:2.998");
        {
            // Only the first attempt fails.
            FailingFileOps full(FileCall::Write, ENOSPC);
            const ScopedFileOps use(full);
            Click(other);
        }
        // One box for each answer, retry included: its second attempt succeeds and brings up no
        // further message.
        EXPECT_EQ(dialogs.boxes, (std::vector<Box>{{Box::SaveFailure, "Disk full"}})) << c.what;
        EXPECT_EQ(dialogs.failureDetails, std::vector<std::string>{"00000001.OID was not saved."})
            << c.what;
        // The inequality is itself the result: true means the file was written. For stay it must
        // be false, and so must the next check, as the label still names 00000001.OID.
        EXPECT_EQ(reg.Read("00000001.OID") != before, c.written) << c.what;
        EXPECT_EQ(f.Label16->text() == "00000002.OID", c.left) << c.what;
        if (c.choice == SaveChoice::Discard) {
            // Nothing of the discarded page is written later either.
            EXPECT_TRUE(f.close()) << c.what;
            EXPECT_EQ(reg.Read("00000001.OID"), before) << c.what;
        }
    }
}

// The identifier list and the draft mark change the caption at once; when their save fails
// and is discarded, the caption shows what the file holds again, whether the user goes on to
// another item or clicks the same one.
TEST_F(SaveTest, DiscardGivesTheCaptionBackItsStoredText) {
    const struct {
        const char* what;
        std::function<void(TForm1&)> edit;
        const char* edited; // the caption while the edit is pending
        bool same;          // the click that fails to save is on the same item
    } cases[] = {
        {"identifier removed",
         [](TForm1& f) {
             // Row 0 is alpha; with it gone beta comes first, and the caption shows the first
             // identifier.
             f.ListBox1->setCurrentRow(0);
             f.Button3->click();
         },
         "OID:2.999 beta", false},
        {"draft marked", [](TForm1& f) { QTest::mouseClick(f.CheckBox1, Qt::LeftButton); },
         "OID:2.999 alpha [DRAFT]", false},
        {"draft marked, same item",
         [](TForm1& f) { QTest::mouseClick(f.CheckBox1, Qt::LeftButton); },
         "OID:2.999 alpha [DRAFT]", true},
        {"identifier added, same item",
         [](TForm1& f) {
             // Emptying the list makes gamma the first identifier; added behind alpha and beta it
             // would not show in the caption.
             f.ListBox1->clear();
             TypeAndEnter(f.Edit7, "gamma");
         },
         "OID:2.999 gamma", true},
    };
    for (const auto& c : cases) {
        // The file needs no rewriting between rounds, as each case discards its edit.
        form.reset();
        dialogs.Reset();
        TForm1& f = ShowOid();
        // Kept as a number because the edit changes the caption, and a search for the old text
        // would then find nothing.
        const int item = Selected();
        c.edit(f);
        // Without this check a caption that had not changed at all would pass the final
        // comparison.
        ASSERT_EQ(f.Outline1.ItemAt(item).Text(), c.edited) << c.what;
        dialogs.saveAnswers = {SaveChoice::Discard};
        {
            FailingFileOps full(FileCall::Write, ENOSPC);
            const ScopedFileOps use(full);
            // A click on the item already selected saves the page too, so it can fail and be
            // discarded like a move to another item.
            Click(c.same ? item : FindItem(f, "OID:2.998"));
        }
        EXPECT_EQ(dialogs.Texts(Box::SaveFailure), std::vector<std::string>{"Disk full"}) << c.what;
        EXPECT_EQ(f.Outline1.ItemAt(item).Text(), "OID:2.999 alpha") << c.what;
        EXPECT_EQ(reg.Read("00000001.OID"), Crlf(kOidLines)) << c.what;
    }
}

TEST_F(SaveTest, DiscardOnClosingClosesWithoutWriting) {
    TForm1& f = ShowOid();
    const std::string before = reg.Read("00000001.OID");
    f.Edit3->setText("Pending title");
    dialogs.saveAnswers = {SaveChoice::Discard};
    {
        FailingFileOps full(FileCall::Write, ENOSPC);
        const ScopedFileOps use(full);
        // Discard lets the close go through although the save failed; the edit is given up with
        // the window.
        EXPECT_TRUE(f.close());
    }
    EXPECT_EQ(reg.Read("00000001.OID"), before);
}

} // namespace nodaria::test
