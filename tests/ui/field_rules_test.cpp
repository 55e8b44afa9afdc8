// Input limits and character rules of the editable fields, typed and pasted on the real window.
#include "support/form_fixture.h"

#include <QApplication>
#include <QClipboard>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>

namespace nodaria::test {
namespace {

// Text goes into the real fields by key clicks, by Ctrl+V or by the paste slot, and the tests
// compare what the field keeps and how often the program beeped. Two tables, LineCase and
// MemoCase, each drive one parameterized test: ShowItem opens the page and resets the dialogs, the
// program presets a text, and Input then acts as the user. The single tests after them cover undo,
// the count of characters left and text the program itself put there. On the OID page Edit3 and
// Memo1 share one room, so what fits in one depends on the other.
enum class How { Typed, PastedWithKeys, PastedFromMenu };

const char* const kOidItem = "OID:2.999";
const char* const kRaItem = "RA:ACME";
const char* const kRaBranch = "Registration Authorities";

class FieldRulesTest : public FormTest {
protected:
    void SetUp() override {
        // In a CHLD line eight digits give the child's file and the rest its name: 000000012.999
        // is file 00000001 and OID 2.999.
        reg.Write("00000000.OID",
                  {"VERS2022", "SELF00000000", "SUPR00000000", "CHLD000000012.999"});
        reg.Write("00000001.OID",
                  {"VERS2022", "SELF000000012.999", "SUPR00000000", "DESCTitle", "DRFT0"});
        reg.Write("00000000.RA_", {"VERS2024", "SELF00000000", "SUPR00000000", "CHLD00000001ACME"});
        reg.Write("00000001.RA_", {"VERS2024", "SELF00000001ACME", "SUPR00000000"});
    }

    // The dialogs are reset after the click, so the beeps a test counts come from its own input.
    // The form belongs to the fixture; the reference is good until the test ends.
    TForm1& ShowItem(const std::string& caption) {
        TForm1& f = Start();
        Click(FindItem(f, caption));
        dialogs.Reset();
        return f;
    }
};

// Sends the input to the widget the chosen way; the cursor is where the widget has it.
void Input(QWidget* widget, How how, const QString& text) {
    Focus(widget);
    switch (how) {
    case How::Typed:
        for (const QChar c : text) {
            // A line break is sent as the Return key, because that is what makes a new line in the
            // memo.
            if (c == u'\n')
                QTest::keyClick(widget, Qt::Key_Return);
            else
                TypeText(widget, QString(c));
        }
        break;
    case How::PastedWithKeys:
        QApplication::clipboard()->setText(text);
        QTest::keyClick(widget, Qt::Key_V, Qt::ControlModifier);
        break;
    // The slot is called directly and no key event is sent, so a rule tied to key presses alone
    // would miss this paste. A widget that is not a QLineEdit has to be a QPlainTextEdit here.
    case How::PastedFromMenu:
        QApplication::clipboard()->setText(text);
        if (auto* edit = qobject_cast<QLineEdit*>(widget))
            edit->paste();
        else
            qobject_cast<QPlainTextEdit*>(widget)->paste();
        break;
    }
}

QString Times(int n, char c) {
    return QString(n, QLatin1Char(c));
}

struct LineCase {
    const char* name;
    const char* item; // the tree item whose page holds the field
    // A pointer to member, because the table is built before there is a form; the test applies it
    // to the form it has started.
    QLineEdit* TForm1::*field;
    How how;
    QString shown; // put there by the program, as a record on display is
    QString input;
    QString expected;
    int beeps;
};

// GoogleTest prints a case through this, so a failure shows the name and not 300 repeated letters.
std::ostream& operator<<(std::ostream& os, const LineCase& c) {
    return os << c.name;
}

class LineFieldTest : public FieldRulesTest, public ::testing::WithParamInterface<LineCase> {};

TEST_P(LineFieldTest, TakesWhatItsLineCanHoldAndBeepsForTheRest) {
    const LineCase& c = GetParam();
    TForm1& f = ShowItem(c.item);
    QLineEdit* edit = f.*c.field;
    // setText leaves the cursor at the end, so the input is appended to the shown text.
    edit->setText(c.shown);

    Input(edit, c.how, c.input);

    EXPECT_EQ(edit->text(), c.expected);
    EXPECT_EQ(dialogs.beeps, c.beeps);
    EXPECT_TRUE(dialogs.boxes.empty());
}

// Typing beeps for each refused key, a paste once however much it loses: the phone paste drops
// five control characters for one beep. The limits agree with a line of 255: a four-letter tag and
// 251 characters, or tag, eight-digit file number and 243 characters for an RA name. Unfit
// characters go before the length is cut: of 240 letters and "1bcdef" the 1 is dropped first, then
// B, C and D fill the 243.
INSTANTIATE_TEST_SUITE_P(
    Cases, LineFieldTest,
    ::testing::Values(
        LineCase{"NameTypedPastTheLimit", kRaItem, &TForm1::Edit11, How::Typed, Times(249, 'n'),
                 "abc", Times(249, 'n') + "ab", 1},
        LineCase{"MailPastedPastTheLimit", kRaItem, &TForm1::Edit12, How::PastedWithKeys, "",
                 Times(300, 'm'), Times(251, 'm'), 1},
        LineCase{"MailPastedToTheLimit", kRaItem, &TForm1::Edit12, How::PastedFromMenu,
                 Times(200, 'm'), Times(51, 'n'), Times(200, 'm') + Times(51, 'n'), 0},
        LineCase{"PhonePastedWithControlCharacters", kRaItem, &TForm1::Edit13, How::PastedFromMenu,
                 "", QString::fromLatin1("12\t3\n4\x01 5\x7f\r"), "1234 5", 1},
        LineCase{"PhoneTypedOutsideLatin1", kRaItem, &TForm1::Edit13, How::Typed, "+",
                 QString::fromUtf8("1\u20ac2"), "+12", 1},
        LineCase{"NameTypedWithLatin1", kRaItem, &TForm1::Edit11, How::Typed, "",
                 QString::fromLatin1("Jos\xe9\xa0\xff"), QString::fromLatin1("Jos\xe9\xa0\xff"), 0},
        LineCase{"IdentifierPastedPastTheLimit", kOidItem, &TForm1::Edit7, How::PastedWithKeys, "",
                 Times(300, 'x'), Times(251, 'x'), 1},
        LineCase{"IdentifierTypedOutsideLatin1", kOidItem, &TForm1::Edit7, How::Typed, "",
                 QString::fromUtf8("a\u0101b"), "ab", 1},
        LineCase{"TitlePastedWithALineBreak", kOidItem, &TForm1::Edit3, How::PastedWithKeys, "",
                 "one\r\ntwo\tthree", "onetwothree", 1},
        LineCase{"TitlePastedPastItsLine", kOidItem, &TForm1::Edit3, How::PastedFromMenu, "",
                 Times(300, 't'), Times(251, 't'), 1},
        LineCase{"RaNamePastedPastTheLimit", kRaBranch, &TForm1::Edit8, How::PastedFromMenu, "",
                 Times(250, 'a'), Times(243, 'A'), 1},
        LineCase{"RaNamePastedWithAForeignCharacterAndPastTheLimit", kRaBranch, &TForm1::Edit8,
                 How::PastedWithKeys, "", Times(240, 'a') + "1bcdef", Times(240, 'A') + "BCD", 1},
        LineCase{"RaNameTypedAtTheLimit", kRaBranch, &TForm1::Edit8, How::Typed, Times(243, 'A'),
                 "b", Times(243, 'A'), 1}));

struct MemoCase {
    const char* name;
    QString title;
    How how;
    QString input;
    std::vector<std::string> lines; // Memo1's lines afterwards
    int beeps;
};

std::ostream& operator<<(std::ostream& os, const MemoCase& c) {
    return os << c.name;
}

class MemoTest : public FieldRulesTest, public ::testing::WithParamInterface<MemoCase> {};

TEST_P(MemoTest, TakesLineBreaksAndTabsWithinTheDescriptionsRoom) {
    const MemoCase& c = GetParam();
    TForm1& f = ShowItem(kOidItem);
    // The title is set first because its length takes away from the memo's room.
    f.Edit3->setText(c.title);

    Input(f.Memo1, c.how, c.input);

    EXPECT_EQ(f.Memo1Lines(), c.lines);
    EXPECT_EQ(dialogs.beeps, c.beeps);
}

// Title and memo fit while their sum is at most 253, the break between them counting two: 200 + 2
// + 51 = 253, so of 60 typed x the last 9 beep. At the edge 249 + 2 + 1 = 252 lets x in, but y
// would bring the second break along and reach 255. The first literal is split after \x01 because
// the c behind it would be read as another hex digit.
INSTANTIATE_TEST_SUITE_P(
    Cases, MemoTest,
    ::testing::Values(
        MemoCase{"PastedControlCharacters",
                 "T",
                 How::PastedWithKeys,
                 QString::fromLatin1("a\tb\x01"
                                     "c\r\nd\x1b"),
                 {"a\tbc", "d"},
                 1},
        MemoCase{"TypedOutsideLatin1", "T", How::Typed, QString::fromUtf8("x\u2603y"), {"xy"}, 1},
        MemoCase{"PastedLatin1",
                 "T",
                 How::PastedFromMenu,
                 QString::fromLatin1("caf\xe9\xa0!"),
                 {"caf\xe9\xa0!"},
                 0},
        MemoCase{"PastedPastTheRoomLeftByAnEmptyTitle",
                 "",
                 How::PastedFromMenu,
                 Times(300, 'p'),
                 {std::string(251, 'p')},
                 1},
        MemoCase{"TypedPastTheRoomLeftByALongTitle",
                 Times(200, 'T'),
                 How::Typed,
                 Times(60, 'x'),
                 {std::string(51, 'x')},
                 9},
        // A line break costs its two characters only once text follows it.
        MemoCase{"TypedLineBreakAtTheEdge", Times(249, 'T'), How::Typed, "x\ny", {"x"}, 1}));

// By default Qt answers Shift+Enter in a text edit with a line separator inside the same
// paragraph; here it has to give two lines, as plain Enter does.
TEST_F(FieldRulesTest, ShiftEnterInTheMemoIsAnOrdinaryLineBreak) {
    TForm1& f = ShowItem(kOidItem);
    Focus(f.Memo1);
    QTest::keyClicks(f.Memo1, "a");
    QTest::keyClick(f.Memo1, Qt::Key_Return, Qt::ShiftModifier);
    QTest::keyClicks(f.Memo1, "b");
    EXPECT_EQ(f.Memo1Lines(), (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(dialogs.beeps, 0);
}

TEST_F(FieldRulesTest, TitleHasNoRoomWhileTheMemoFillsTheDescription) {
    TForm1& f = ShowItem(kOidItem);
    f.Edit3->clear();
    f.SetMemo1Lines({std::string(251, 'm')});

    // 0 + 2 + 251 is already 253, so the first letter is refused.
    Input(f.Edit3, How::Typed, "x");
    EXPECT_TRUE(f.Edit3->text().isEmpty());
    EXPECT_EQ(dialogs.beeps, 1);

    // The title's own line break costs two: one character less in the memo is room for one.
    f.SetMemo1Lines({std::string(250, 'm')});
    // Now 1 + 2 + 250 = 253: x fits and y does not. Beeps add up over the test, hence 2 below.
    Input(f.Edit3, How::Typed, "xy");
    EXPECT_EQ(f.Edit3->text(), "x");
    EXPECT_EQ(dialogs.beeps, 2);
}

// What the program put there (a record on display) is not judged again when the user types.
TEST_F(FieldRulesTest, ShownCharactersStayWhenTheUserTypesBesideThem) {
    TForm1& f = ShowItem(kOidItem);
    f.SetMemo1Lines({"x\x01y"});
    // Typed text goes in at the cursor, which must stand behind the shown text for the expected
    // result.
    f.Memo1->moveCursor(QTextCursor::End);
    Input(f.Memo1, How::Typed, "z");
    EXPECT_EQ(f.Memo1Lines(), std::vector<std::string>{"x\x01yz"});

    f.Edit13->setText("a\tb");
    Input(f.Edit13, How::Typed, "c");
    EXPECT_EQ(f.Edit13->text(), "a\tbc");
    EXPECT_EQ(dialogs.beeps, 0);
}

// If the cleaning were an edit of its own, one undo would bring back the raw paste with its \x02
// instead of the text from before the paste.
TEST_F(FieldRulesTest, UndoTakesBackACutPasteInOneStep) {
    TForm1& f = ShowItem(kOidItem);
    f.SetMemo1Lines({"keep"});
    f.Memo1->moveCursor(QTextCursor::End);
    Input(f.Memo1, How::PastedWithKeys,
          QString::fromLatin1("a\x02"
                              "b"));
    ASSERT_EQ(f.Memo1Lines(), std::vector<std::string>{"keepab"});

    f.Memo1->undo();

    EXPECT_EQ(f.Memo1Lines(), std::vector<std::string>{"keep"});
}

TEST_F(FieldRulesTest, FieldsTellWhatIsLeft) {
    TForm1& f = ShowItem(kOidItem);
    const auto* left = f.findChild<QLabel*>("DescriptionLeft");
    ASSERT_NE(left, nullptr);
    // "Title" leaves 246 for the title's own line and as much for the memo, whose first
    // character also brings in the title's line break.
    EXPECT_EQ(left->text(), "246 characters left");

    f.Edit3->setText("ab");
    f.SetMemo1Lines({"c"});
    EXPECT_EQ(left->text(), "248 characters left");
    f.Memo1->moveCursor(QTextCursor::End);
    Input(f.Memo1, How::Typed, "\n");
    // The new break has no text after it yet, so it costs nothing.
    EXPECT_EQ(left->text(), "248 characters left");
    f.SetMemo1Lines({std::string(249, 'm')});
    EXPECT_EQ(left->text(), "0 characters left");
    // A stored line's own LF is one character, not a line break.
    f.SetMemo1Lines({"c\nd"});
    // 2 + 2 + 3 = 7 of 253 are used. Were the LF counted as a line break, 245 would be left.
    EXPECT_EQ(left->text(), "246 characters left");

    // An identifier has a line of its own: three typed characters of 251 leave 248.
    Input(f.Edit7, How::Typed, "abc");
    EXPECT_TRUE(f.Edit7->toolTip().contains("248 characters left"))
        << f.Edit7->toolTip().toStdString();
}

} // namespace
} // namespace nodaria::test
