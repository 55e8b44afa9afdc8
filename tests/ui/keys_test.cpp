// Key rules of the input fields, and Enter and Delete routed to the buttons.
#include "support/form_fixture.h"

#include <QAction>
#include <QClipboard>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QMimeData>
#include <QSignalSpy>

#include <cctype>

namespace nodaria::test {
namespace {

// Keys are sent to the real widgets, and the tests watch the field's text, the beeps, the message
// boxes and the tree to see which handler ran. SetUp writes and loads a registry of four tree
// items, which the tests address by number. Edit8 filters what is typed or pasted into it, while
// Enter in the input fields and Delete in the list and the tree act like a click on the matching
// button. Beeps and boxes accumulate within a test, so expected counts include earlier steps.
class KeysTest : public FormTest {
protected:
    // One OID (2.999, file 1) and one RA (ACME, file 2) besides the branch items.
    void SetUp() override {
        reg.Write("00000000.OID",
                  {"VERS2022", "SELF00000000", "SUPR00000000", "CHLD000000012.999", "DRFT0"});
        // The first ASN1 line supplies the identifier in the tree caption, "OID:2.999 example";
        // the delete tests depend on this order.
        reg.Write("00000001.OID", {"VERS2022", "SELF000000012.999", "SUPR00000000", "ASN1example",
                                   "ASN1other", "DRFT0"});
        reg.Write("00000000.RA_", {"VERS2024", "SELF00000000", "SUPR00000000", "CHLD00000002ACME"});
        reg.Write("00000002.RA_", {"VERS2024", "SELF00000002ACME", "SUPR00000000"});
        Start();
        // The item numbers below hold only for this tree. A fatal failure in SetUp keeps the test
        // body from running on another one.
        ASSERT_EQ(form->Outline1.Count(), 4);
    }
    // Items count from 1 in tree order, each branch followed by its records; item 1 is the OID
    // branch.
    static constexpr int kOid = 2, kRaBranch = 3, kRa = 4;

    QLineEdit* ShowRaIntro() {
        Click(kRaBranch);
        EXPECT_EQ(Page(), kPageRaIntro);
        Focus(form->Edit8);
        return form->Edit8;
    }
};

struct TypedCase {
    const char* typed;
    const char* text;
    int beeps;
};

// Test names stay plain ASCII: other bytes print as hex.
void PrintTo(const TypedCase& c, std::ostream* os) {
    // With "a-b 1c" the space prints as x20, giving "a-bx201c". The cast matters because isalnum
    // must not get a negative value, which bytes such as \xc3 can be as plain char.
    for (const char* p = c.typed; *p != 0; ++p) {
        const auto b = static_cast<unsigned char>(*p);
        if (std::isalnum(b) || b == '-')
            *os << *p;
        else
            *os << 'x' << std::hex << static_cast<int>(b) << std::dec;
    }
}

class Edit8TypingTest : public KeysTest, public ::testing::WithParamInterface<TypedCase> {};

TEST_P(Edit8TypingTest, TakesCapitalsAndHyphenRaisesSmallLettersAndBeepsForTheRest) {
    QLineEdit* edit = ShowRaIntro();
    TypeText(edit, QString::fromUtf8(GetParam().typed));
    EXPECT_EQ(edit->text().toStdString(), GetParam().text);
    EXPECT_EQ(dialogs.beeps, GetParam().beeps);
    EXPECT_TRUE(dialogs.boxes.empty());
}

// Beeps count characters, not bytes: the last row is five bytes of two foreign characters around
// an a, so 2 beeps. Its literal is split because the a would otherwise extend the hex escape
// before it.
INSTANTIATE_TEST_SUITE_P(Rows, Edit8TypingTest,
                         ::testing::Values(TypedCase{"a-b 1c", "A-BC", 2},
                                           TypedCase{"XY-z", "XY-Z", 0}, TypedCase{"_.,!", "", 4},
                                           TypedCase{"\xc3\xa9"
                                                     "a\xe2\x82\xac",
                                                     "A", 2}));

// Key_B arrives as a small b and is replaced by B. Resetting the field's whole text would give the
// same letters but leave the cursor at 3 instead of 2.
TEST_F(KeysTest, Edit8ReplacedCharacterGoesInAtTheCursor) {
    QLineEdit* edit = ShowRaIntro();
    QTest::keyClicks(edit, "AC");
    QTest::keyClick(edit, Qt::Key_Left);
    QTest::keyClick(edit, Qt::Key_B);
    EXPECT_EQ(edit->text(), "ABC");
    EXPECT_EQ(edit->cursorPosition(), 2);
    EXPECT_EQ(dialogs.beeps, 0);
}

// These keys can carry control characters as their text, so a filter that looked at the text alone
// would refuse them with a beep.
TEST_F(KeysTest, Edit8BackspaceDeleteAndTabAreNoCharacters) {
    QLineEdit* edit = ShowRaIntro();
    QTest::keyClicks(edit, "ABC");
    QTest::keyClick(edit, Qt::Key_Backspace);
    QTest::keyClick(edit, Qt::Key_Home);
    QTest::keyClick(edit, Qt::Key_Delete);
    EXPECT_EQ(edit->text(), "B");
    QTest::keyClick(edit, Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), static_cast<QWidget*>(form->Button7));
    EXPECT_EQ(dialogs.beeps, 0);
}

TEST_F(KeysTest, Edit8EscapeIsRefused) {
    QLineEdit* edit = ShowRaIntro();
    QTest::keyClick(edit, Qt::Key_Escape);
    EXPECT_EQ(dialogs.beeps, 1);
}

// A paste beeps once for all it drops and goes in at the cursor: "ab1-c" behind X gives "XAB-C".
TEST_F(KeysTest, Edit8PastedTextFollowsTheTypingRuleWithOneBeep) {
    QLineEdit* edit = ShowRaIntro();
    QTest::keyClicks(edit, "X");
    QApplication::clipboard()->setText("ab1-c");
    QTest::keyClick(edit, Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(edit->text(), "XAB-C");
    EXPECT_EQ(dialogs.beeps, 1);

    // The second half repeats the paste without a key press, so text and beeps have to start from
    // nothing again.
    edit->clear();
    dialogs.beeps = 0;
    QApplication::clipboard()->setText("ab1-c");
    edit->paste(); // the context menu's Paste
    EXPECT_EQ(edit->text(), "AB-C");
    EXPECT_EQ(dialogs.beeps, 1);
}

TEST_F(KeysTest, Edit8CleanPasteDoesNotBeep) {
    QLineEdit* edit = ShowRaIntro();
    QApplication::clipboard()->setText("NEW-RA");
    edit->paste();
    EXPECT_EQ(edit->text(), "NEW-RA");
    EXPECT_EQ(dialogs.beeps, 0);
}

TEST_F(KeysTest, EnterInEdit8CreatesTheRaAndNeverReachesTheField) {
    QLineEdit* edit = ShowRaIntro();
    // The spy shows that Enter is taken before the field sees it; a returnPressed signal would
    // mean that the key got through.
    QSignalSpy returns(edit, &QLineEdit::returnPressed);
    QTest::keyClicks(edit, "NEWRA");
    QTest::keyClick(edit, Qt::Key_Return);
    EXPECT_EQ(returns.count(), 0);
    EXPECT_EQ(dialogs.Texts(Box::Info), std::vector<std::string>{"Created: NEWRA"});
    EXPECT_NE(FindItem(*form, "RA:NEWRA"), 0);
    EXPECT_EQ(dialogs.beeps, 0);
}

// With Ctrl or Alt held, Enter must neither create the RA nor change the text.
TEST_F(KeysTest, EnterWithCtrlOrAltIsAShortcutNotEnter) {
    QLineEdit* edit = ShowRaIntro();
    QTest::keyClicks(edit, "NEWRA");
    QTest::keyClick(edit, Qt::Key_Return, Qt::ControlModifier);
    QTest::keyClick(edit, Qt::Key_Return, Qt::AltModifier);
    EXPECT_TRUE(dialogs.boxes.empty());
    EXPECT_EQ(FindItem(*form, "RA:NEWRA"), 0);
    EXPECT_EQ(edit->text(), "NEWRA");
}

TEST_F(KeysTest, EnterOnAFocusedButtonClicksIt) {
    QLineEdit* edit = ShowRaIntro();
    QTest::keyClicks(edit, "NEWRA");
    Focus(form->Button7);
    QTest::keyClick(form->Button7, Qt::Key_Return);
    EXPECT_EQ(dialogs.Texts(Box::Info), std::vector<std::string>{"Created: NEWRA"});
}

// The letter is no number, so the error box proves that the create handler ran without a record
// being made.
TEST_F(KeysTest, EnterInEdit1RunsCreateChildOnTheOidPage) {
    Click(kOid);
    ASSERT_EQ(Page(), kPageOid);
    Focus(form->Edit1);
    QSignalSpy returns(form->Edit1, &QLineEdit::returnPressed);
    QTest::keyClicks(form->Edit1, "x");
    QTest::keyClick(form->Edit1, Qt::Key_Enter); // the keypad's Enter too
    EXPECT_EQ(returns.count(), 0);
    EXPECT_EQ(dialogs.Texts(Box::Error), std::vector<std::string>{"Not a valid number"});
    EXPECT_EQ(form->Edit1->text(), "x");
}

TEST_F(KeysTest, EnterInEdit2RunsCreateChildOnTheIntroPage) {
    // No click is needed: the window starts on the first tree item, whose page this is.
    ASSERT_EQ(Page(), kPageOidIntro);
    Focus(form->Edit2);
    QTest::keyClicks(form->Edit2, "3");
    QTest::keyClick(form->Edit2, Qt::Key_Return);
    EXPECT_EQ(dialogs.Texts(Box::Error), std::vector<std::string>{"Number must not exceed 2"});
}

TEST_F(KeysTest, EnterInEdit7AddsTheIdentifier) {
    Click(kOid);
    Focus(form->Edit7);
    QTest::keyClicks(form->Edit7, "third");
    QTest::keyClick(form->Edit7, Qt::Key_Return);
    ASSERT_EQ(form->ListBox1->count(), 3);
    EXPECT_EQ(form->ListBox1->item(2)->text(), "third");
    EXPECT_TRUE(form->Edit7->text().isEmpty());
    EXPECT_TRUE(dialogs.boxes.empty());
}

// Unlike Edit8, these fields take blanks, digits and signs while typing; a bad number is reported
// when the child is created.
TEST_F(KeysTest, OtherCharactersInTheNumberAndIdentifierFieldsGoThrough) {
    Click(kOid);
    for (QLineEdit* edit : {form->Edit1, form->Edit7}) {
        Focus(edit);
        QTest::keyClicks(edit, "a B-1_.");
        EXPECT_EQ(edit->text(), "a B-1_.");
    }
    EXPECT_EQ(dialogs.beeps, 0);
}

class ListBoxDeleteTest : public KeysTest,
                          public ::testing::WithParamInterface<Qt::KeyboardModifiers> {};

// Removing "example" also changes the tree caption, because "other" is now the first identifier.
TEST_P(ListBoxDeleteTest, DeleteWithAnyModifiersRemovesTheSelectedIdentifier) {
    Click(kOid);
    form->ListBox1->setCurrentRow(0);
    Focus(form->ListBox1);
    QTest::keyClick(form->ListBox1, Qt::Key_Delete, GetParam());
    ASSERT_EQ(form->ListBox1->count(), 1);
    EXPECT_EQ(form->ListBox1->item(0)->text(), "other");
    EXPECT_EQ(form->Outline1.ItemAt(kOid).Text(), "OID:2.999 other");
}

INSTANTIATE_TEST_SUITE_P(Modifiers, ListBoxDeleteTest,
                         ::testing::Values(Qt::NoModifier, Qt::ShiftModifier, Qt::ControlModifier,
                                           Qt::AltModifier));

TEST_F(KeysTest, DeleteInTheListWithNothingSelectedStillRunsDel) {
    Click(kOid);
    form->ListBox1->clearSelection();
    // Clearing the selection does not unset the current row, so that is done separately.
    form->ListBox1->setCurrentRow(-1);
    Focus(form->ListBox1);
    QTest::keyClick(form->ListBox1, Qt::Key_Delete);
    EXPECT_EQ(form->ListBox1->count(), 2);
    EXPECT_TRUE(dialogs.boxes.empty());
}

// One beep for each of the two branches and no question asked: the refusal comes before any
// confirmation.
TEST_F(KeysTest, DeleteInTheTreeOnBranchItemsOnlyBeeps) {
    for (int branch : {1, kRaBranch}) {
        Click(branch);
        Focus(form->Outline1View);
        QTest::keyClick(form->Outline1View, Qt::Key_Delete);
    }
    EXPECT_EQ(dialogs.beeps, 2);
    EXPECT_TRUE(dialogs.boxes.empty());
    EXPECT_EQ(form->Outline1.Count(), 4);
}

TEST_F(KeysTest, DeleteInTheTreeRunsTheDeleteButtonOfTheItemsKind) {
    for (int item : {kOid, kRa}) {
        Click(item);
        Focus(form->Outline1View);
        // One No is queued for each question. The boxes are kept across the loop, so the OID gives
        // one confirmation and the RA makes it two.
        dialogs.answers.push_back(Answer::No);
        QTest::keyClick(form->Outline1View, Qt::Key_Delete, Qt::ShiftModifier);
        EXPECT_EQ(dialogs.Texts(Box::Confirm).size(), item == kOid ? 1U : 2U);
    }
    EXPECT_EQ(form->Outline1.Count(), 4);
    EXPECT_EQ(dialogs.beeps, 0);
    EXPECT_TRUE(reg.Exists("00000001.OID"));
    EXPECT_TRUE(reg.Exists("00000002.RA_"));
}

TEST_F(KeysTest, DeleteAnsweredYesInTheTreeDeletesTheOid) {
    Click(kOid);
    Focus(form->Outline1View);
    dialogs.answers.push_back(Answer::Yes);
    QTest::keyClick(form->Outline1View, Qt::Key_Delete);
    // FindItem gives 0 when no item has the caption.
    EXPECT_EQ(FindItem(*form, "OID:2.999 example"), 0);
    EXPECT_FALSE(reg.Exists("00000001.OID"));
    // The selection went to the parent and no key reached the tree beyond that.
    EXPECT_EQ(Selected(), 1);
    EXPECT_EQ(Page(), kPageOidIntro);
}

// Qt offers a key to the focused widget before it looks for shortcuts, and a widget that claims it
// there gets it as an ordinary key press. The list and the tree have to claim Delete in this way,
// or the action would fire in place of their own handlers.
TEST_F(KeysTest, DeleteNeverFiresAShortcutOfTheWindow) {
    // The action is on the stack and is destroyed before its parent form, which therefore does not
    // delete it again.
    QAction action(form.get());
    action.setShortcut(QKeySequence(Qt::Key_Delete));
    form->addAction(&action);
    QSignalSpy fired(&action, &QAction::triggered);
    form->activateWindow();
    // Window shortcuts fire only in an active window; without this wait the count could stay 0 for
    // the wrong reason.
    ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
    // The shortcut works where no key-down handler owns Delete.
    Click(kOid);
    Focus(form->Button2);
    QTest::keyClick(form->Button2, Qt::Key_Delete);
    ASSERT_EQ(fired.count(), 1);

    Focus(form->ListBox1);
    QTest::keyClick(form->ListBox1, Qt::Key_Delete);
    Click(1);
    Focus(form->Outline1View);
    QTest::keyClick(form->Outline1View, Qt::Key_Delete);
    // Still the one from Button2: neither the list nor the tree let its Delete through.
    EXPECT_EQ(fired.count(), 1);
    EXPECT_EQ(dialogs.beeps, 1); // the tree's Delete ran on the branch item
}

} // namespace
} // namespace nodaria::test
