// The status bar and the feedback of saving: the data directory, the counts, the last action,
// and the Updated date a save wrote.
#include "ui/elided_label.h"
#include "ui/find_bar.h"
#include "ui/registry_fixture.h"

#include <QLabel>
#include <QLineEdit>

namespace nodaria::test {
namespace {

// SetUp only writes the records; each test calls Start() itself, so it can still change files
// first, as the data path test does with NODARIA.INI. The three readers go through form, so they
// may be used only after Start().
class StatusBarTest : public FormTest {
protected:
    void SetUp() override { WriteSmallRegistry(reg); }
    std::string Message() const { return form->StatusMessage->text().toStdString(); }
    std::string Counts() const { return form->StatusCounts->text().toStdString(); }
    std::string DataDir() const { return form->StatusDataDir->text().toStdString(); }
};

TEST_F(StatusBarTest, ShowsTheDataDirectoryAndTheCountsOfTheTree) {
    Start();
    EXPECT_EQ(DataDir(), "Data: " + reg.Dir());
    EXPECT_EQ(Counts(), "7 OIDs, 2 RAs");
    EXPECT_EQ(Message(), "");
}

TEST_F(StatusBarTest, ADataPathWithoutTheSeparatorIsShownWithItsMeaning) {
    // The records then lie beside the directory, their names starting with its name.
    std::string prefix = reg.Dir();
    // Dropping the last character removes the separator, so joining this path with a record name
    // gives a name beside the directory instead of inside it.
    prefix.pop_back();
    // Written before Start(), because the form has to find the setting when it loads.
    reg.WriteRaw("NODARIA.INI", "[SETTINGS]\r\nDATAPATH=" + prefix + "\r\n");
    Start();
    EXPECT_EQ(DataDir(), "Data: " + prefix + "; no trailing \"/\", so the files are named " +
                             prefix + "00000000.OID and so on");
    // The small registry's records lie inside the directory, so a load that goes by this prefix
    // finds none of them.
    EXPECT_EQ(Counts(), "0 OIDs, 0 RAs");
}

TEST_F(StatusBarTest, SaveThatWritesNamesTheFileAndShowsTheNewUpdatedDate) {
    TForm1& f = Start();
    Click(FindItem(f, "OID:2.999"));
    // The record has no Updated date yet, so today's date further down can only come from this
    // save.
    ASSERT_EQ(f.Edit6->text(), "0000-00-00");
    Focus(f.Edit3);
    QTest::keyClicks(f.Edit3, "Example");
    QTest::mouseClick(f.Button2, Qt::LeftButton);
    EXPECT_EQ(Message(), "Saved 00000007.OID");
    EXPECT_EQ(f.Edit6->text().toStdString(), TodayText());
    EXPECT_NE(reg.Read("00000007.OID").find("UDAT" + TodayText()), std::string::npos);

    // Nothing was edited since the last save, so a second click must report that instead of naming
    // the file again.
    QTest::mouseClick(f.Button2, Qt::LeftButton);
    EXPECT_EQ(Message(), "No changes to save");

    // Ctrl+S is the Save button of the shown page, here the RA page.
    Click(FindItem(f, "RA:BETA"));
    Focus(f.Edit13);
    QTest::keyClicks(f.Edit13, "555");
    QTest::keyClick(f.Edit13, Qt::Key_S, Qt::ControlModifier);
    EXPECT_EQ(Message(), "Saved 00000002.RA_");
    EXPECT_EQ(f.Edit14->text().toStdString(), TodayText());
    QTest::keyClick(f.Edit13, Qt::Key_S, Qt::ControlModifier);
    EXPECT_EQ(Message(), "No changes to save");
    EXPECT_TRUE(dialogs.boxes.empty());
}

TEST_F(StatusBarTest, TheAutoSaveNamesTheFileItWrote) {
    TForm1& f = Start();
    Click(FindItem(f, "RA:ACME"));
    Focus(f.Edit12);
    QTest::keyClicks(f.Edit12, "ada@example.org");
    // Selecting another item is what saves the ACME page here; no Save button is pressed.
    Click(FindItem(f, "RA:BETA"));
    EXPECT_EQ(Message(), "Saved 00000001.RA_");
    // Browsing on writes nothing and says nothing new.
    Click(FindItem(f, "OID:1 iso"));
    // The BETA page was left unedited, so the message still names ACME's file.
    EXPECT_EQ(Message(), "Saved 00000001.RA_");
}

TEST_F(StatusBarTest, CountsFollowCreationAndDeletion) {
    TForm1& f = Start();
    Click(FindItem(f, "OID:1.3.6 dod [DRAFT]"));
    TypeAndEnter(f.Edit1, "3");
    EXPECT_EQ(Counts(), "8 OIDs, 2 RAs");

    // Selected again by caption, so the delete acts on dod whichever item the creation left
    // selected.
    Click(FindItem(f, "OID:1.3.6 dod [DRAFT]"));
    // The answer is queued before the click because the delete asks its question while the click
    // is being handled.
    dialogs.answers = {Answer::Yes};
    QTest::mouseClick(f.Button6, Qt::LeftButton);
    // The delete takes dod with everything below it, the new child included: 8 - 4 = 4 OIDs, and
    // as many files as OIDs go.
    EXPECT_EQ(Counts(), "4 OIDs, 2 RAs");
    EXPECT_EQ(Message(), "Deleted 4 files");

    Click(FindItem(f, "RA:ACME"));
    dialogs.answers = {Answer::Yes};
    QTest::mouseClick(f.Button8, Qt::LeftButton);
    // A count of one takes the singular, and a single deleted file is named where several are
    // counted.
    EXPECT_EQ(Counts(), "4 OIDs, 1 RA");
    EXPECT_EQ(Message(), "Deleted 00000001.RA_");
}

// A text wider than its place ends in "…" where it is cut; the whole text stays the label's
// (assistive technology reads it) and is its tooltip.
TEST_F(StatusBarTest, ATextTooLongForItsPlaceEndsInAnEllipsisAndIsWholeInTheTooltip) {
    TForm1& f = Start();
    f.resize(770, 470);
    f.show();
    QApplication::processEvents();
    // The cast gives null if the label is of another class, so both pointers are asserted before
    // ShownText() is called on them.
    const auto* message = dynamic_cast<const ElidedLabel*>(f.StatusMessage);
    const auto* dataDir = dynamic_cast<const ElidedLabel*>(f.StatusDataDir);
    ASSERT_NE(message, nullptr);
    ASSERT_NE(dataDir, nullptr);

    const std::string said = "OID 1.3.6.1.4.1.99999.12345 is not in the registry; nearest "
                             "ancestor: 1.3.6.1";
    QTest::keyClick(f.Outline1View, Qt::Key_F, Qt::ControlModifier);
    // Skips the four characters of "OID " and takes the 23 of 1.3.6.1.4.1.99999.12345, so the
    // number searched for and the one expected in the message cannot drift apart.
    QTest::keyClicks(f.FindBar1->Edit, QString::fromStdString(said.substr(4, 23)));
    QTest::keyClick(f.FindBar1->Edit, Qt::Key_Return);
    QApplication::processEvents();
    ASSERT_EQ(Message(), said);
    const QString shown = message->ShownText();
    EXPECT_TRUE(shown.endsWith(QChar(0x2026))) << shown.toStdString();
    // With the ellipsis, a single character, chopped off, what remains must be the unaltered start
    // of the message.
    EXPECT_TRUE(QString::fromStdString(said).startsWith(shown.chopped(1))) << shown.toStdString();
    EXPECT_LE(message->fontMetrics().horizontalAdvance(shown), message->contentsRect().width());
    EXPECT_EQ(f.StatusMessage->toolTip().toStdString(), said);

    // What fits is shown whole.
    Click(FindItem(f, "OID:2.999"));
    QTest::mouseClick(f.Button2, Qt::LeftButton);
    EXPECT_EQ(message->ShownText().toStdString(), "No changes to save");
    EXPECT_EQ(f.StatusDataDir->toolTip().toStdString(), DataDir());
    // The wider window gives the directory label room for its whole text, which shows that the cut
    // is worked out again on a resize.
    f.resize(1400, 470);
    QApplication::processEvents();
    EXPECT_EQ(dataDir->ShownText().toStdString(), DataDir());
}

} // namespace
} // namespace nodaria::test
