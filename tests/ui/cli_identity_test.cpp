// The command line writes what the window writes: each operation made once through the
// window's controls and once by nodaria-cli, on two copies of one registry, leaves the two
// directories equal byte for byte.
#include "cli/run_cli.h"
#include "support/form_fixture.h"
#include "ui/registry_fixture.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>

#include <functional>

namespace nodaria::test {
namespace {

// Replaces what a line field holds by typing, as a user does after selecting it all.
void Retype(QLineEdit* field, const QString& text) {
    Focus(field);
    field->selectAll();
    QTest::keyClicks(field, text);
}

// Types the lines into the memo in place of what it holds; Enter between them.
void RetypeMemo(TForm1& f, const QStringList& lines) {
    Focus(f.Memo1);
    f.Memo1->selectAll();
    QTest::keyClick(f.Memo1, Qt::Key_Delete);
    for (qsizetype k = 0; k < lines.size(); ++k) {
        if (k > 0) QTest::keyClick(f.Memo1, Qt::Key_Return);
        QTest::keyClicks(f.Memo1, lines[k]);
    }
}

void ChooseRa(TForm1& f, const QString& name) {
    f.ComboBox1->setCurrentIndex(f.ComboBox1->findText(name));
}

void DeleteIdentifier(TForm1& f, const QString& id) {
    const auto found = f.ListBox1->findItems(id, Qt::MatchExactly);
    ASSERT_EQ(found.size(), 1);
    f.ListBox1->setCurrentItem(found.front());
    f.Button3->click();
}

struct Case {
    const char* name;
    std::function<void(TForm1&, FakeDialogs&)> window;
    std::vector<std::string> cli;
};

std::ostream& operator<<(std::ostream& os, const Case& c) {
    return os << c.name;
}

class CliIdentityTest : public FormTest, public ::testing::WithParamInterface<Case> {};

TEST_P(CliIdentityTest, CommandWritesTheWindowsBytes) {
    const Case& c = GetParam();
    const std::string today = TodayText();
    TempDir copy;
    WriteSmallRegistry(reg);
    WriteSmallRegistry(copy);

    TForm1& f = Start();
    c.window(f, dialogs);
    QApplication::processEvents();
    std::vector<std::string> args = {"--data", copy.Dir()};
    args.insert(args.end(), c.cli.begin(), c.cli.end());
    const CliRun run = RunCli(args);
    // The dates written are today's on both sides only when the day did not change between.
    if (TodayText() != today) GTEST_SKIP() << "the day changed during the test";

    EXPECT_EQ(run.status, 0) << run.err;
    for (const Box& box : dialogs.boxes)
        EXPECT_TRUE(box.kind == Box::Info || box.kind == Box::Confirm) << box;
    auto windowFiles = Snapshot(reg);
    windowFiles.erase("NODARIA.INI");
    const auto cliFiles = Snapshot(copy);
    EXPECT_EQ(windowFiles, cliFiles);
    // The case did change something: a pair of untouched copies proves nothing.
    TempDir untouched;
    WriteSmallRegistry(untouched);
    EXPECT_NE(cliFiles, Snapshot(untouched));
}

INSTANTIATE_TEST_SUITE_P(
    Operations, CliIdentityTest,
    ::testing::Values(
        // The child takes the RA its parent stores.
        Case{"AddBelowAnOid",
             [](TForm1& f, FakeDialogs&) {
                 ClickItem(f, FindItem(f, "OID:1.3.6.1 internet"));
                 TypeAndEnter(f.Edit1, "4");
             },
             {"add", "1.3.6.1.4"}},
        Case{"AddAtTheRoot",
             [](TForm1& f, FakeDialogs&) {
                 ClickItem(f, 1);
                 TypeAndEnter(f.Edit2, "0");
             },
             {"add", "0"}},
        Case{"AddNext",
             [](TForm1& f, FakeDialogs&) {
                 ClickItem(f, FindItem(f, "OID:1.3.6 dod [DRAFT]"));
                 TypeAndEnter(f.Edit1, "3");
             },
             {"add", "--next", "OID:1.3.6"}},
        Case{"AddWithItsFields",
             [](TForm1& f, FakeDialogs&) {
                 ClickItem(f, FindItem(f, "OID:2.999"));
                 TypeAndEnter(f.Edit1, "1");
                 Retype(f.Edit3, "A title");
                 RetypeMemo(f, {"first line", "second line"});
                 TypeAndEnter(f.Edit7, "alpha");
                 TypeAndEnter(f.Edit7, "beta");
                 f.CheckBox1->click();
                 ChooseRa(f, "BETA");
                 f.Button2->click();
             },
             {"add", "2.999.1", "--title", "A title", "--description-line", "first line",
              "--description-line", "second line", "--asn1", "alpha", "--asn1", "beta", "--draft",
              "--ra", "BETA"}},
        Case{"SetEveryOidField",
             [](TForm1& f, FakeDialogs&) {
                 ClickItem(f, FindItem(f, "OID:1.3.6.1 internet"));
                 Retype(f.Edit3, "Internet");
                 RetypeMemo(f, {"one", "two"});
                 f.CheckBox1->click();
                 ChooseRa(f, "BETA");
                 DeleteIdentifier(f, "internet");
                 TypeAndEnter(f.Edit7, "inet");
                 f.Button2->click();
             },
             {"set", "1.3.6.1", "title=Internet", "description=one\ntwo", "draft=yes", "ra=BETA",
              "asn1-=internet", "asn1+=inet"}},
        // Only the field named changes; the rest stays as the file has it.
        Case{"SetOneOidField",
             [](TForm1& f, FakeDialogs&) {
                 ClickItem(f, FindItem(f, "OID:1.3.6 dod [DRAFT]"));
                 f.CheckBox1->click();
                 f.Button2->click();
             },
             {"set", "1.3.6", "draft=no"}},
        Case{"SetRaContact",
             [](TForm1& f, FakeDialogs&) {
                 ClickItem(f, FindItem(f, "RA:ACME"));
                 Retype(f.Edit11, "Bob");
                 Retype(f.Edit12, "bob@example.org");
                 Retype(f.Edit13, "+1 2");
                 f.Button9->click();
             },
             {"set", "RA:ACME", "name=Bob", "email=bob@example.org", "phone=+1 2"}},
        Case{"RemoveOid",
             [](TForm1& f, FakeDialogs& d) {
                 ClickItem(f, FindItem(f, "OID:1.3.6 dod [DRAFT]"));
                 d.answers = {Answer::Yes};
                 f.Button6->click();
             },
             {"rm", "1.3.6"}},
        Case{"RemoveRa",
             [](TForm1& f, FakeDialogs& d) {
                 ClickItem(f, FindItem(f, "RA:BETA"));
                 d.answers = {Answer::Yes};
                 f.Button8->click();
             },
             {"rm", "RA:BETA"}},
        // The name's field raises small letters.
        Case{"AddRa",
             [](TForm1& f, FakeDialogs&) {
                 ClickItem(f, FindItem(f, kRaBranchCaption));
                 TypeAndEnter(f.Edit8, "gam-ma");
             },
             {"ra-add", "gam-ma"}}),
    [](const ::testing::TestParamInfo<Case>& param) { return std::string(param.param.name); });

// Saving a page the user did not change writes nothing, nor does a set of a field to what the
// file holds: neither touches the update date.
TEST_F(CliIdentityTest, UnchangedFieldsWriteNothingOnEitherSide) {
    TempDir copy;
    WriteSmallRegistry(reg);
    WriteSmallRegistry(copy);
    const auto before = Snapshot(copy);
    TForm1& f = Start();
    ClickItem(f, FindItem(f, "OID:1.3.6.2"));
    f.Button2->click();
    const CliRun run = RunCli({"--data", copy.Dir(), "set", "1.3.6.2",
                               "title=Security area of the defense network", "draft=no"});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, "00000005.OID unchanged\n");
    auto windowFiles = Snapshot(reg);
    windowFiles.erase("NODARIA.INI");
    EXPECT_EQ(windowFiles, before);
    EXPECT_EQ(Snapshot(copy), before);
}

} // namespace
} // namespace nodaria::test
