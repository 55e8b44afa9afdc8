// ASN.1 identifiers, the draft mark and the tree caption they show, on the real window.
#include "support/form_fixture.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>

namespace nodaria::test {
namespace {

// Starts each test from a root with three children: one without identifiers, one with three, and
// one that is a draft whose first identifier is empty. The helpers work through the form, so a
// test calls Start() before using them.
class Asn1Test : public FormTest {
protected:
    void SetUp() override {
        // Each child line joins the number of the child's file and its OID: 00000001 and 2.999
        // give CHLD000000012.999. The numbers must agree with the SELF lines below.
        reg.Write("00000000.OID", {"VERS2022", "SELF00000000", "SUPR00000000", "CHLD000000012.999",
                                   "CHLD000000022.998", "CHLD000000032.997"});
        reg.Write("00000001.OID", {"VERS2022", "SELF000000012.999", "SUPR00000000", "DRFT0"});
        reg.Write("00000002.OID", {"VERS2022", "SELF000000022.998", "SUPR00000000", "ASN1first",
                                   "ASN1Bad_1", "ASN1third", "DRFT0"});
        reg.Write("00000003.OID",
                  {"VERS2022", "SELF000000032.997", "SUPR00000000", "ASN1", "ASN1shown", "DRFT1"});
    }

    // Shows the OID and returns its item.
    int Show(const std::string& caption) {
        const int item = FindItem(*form, caption);
        EXPECT_NE(item, 0) << caption;
        Click(item);
        return item;
    }
    std::string Caption(int item) const { return std::string(form->Outline1.ItemAt(item).Text()); }
    QStringList Ids() const {
        QStringList ids;
        for (int i = 0; i < form->ListBox1->count(); ++i)
            ids << form->ListBox1->item(i)->text();
        return ids;
    }
    void Add(const QString& text) {
        form->Edit7->setText(text);
        form->Button1->click();
    }
    void SelectId(const QString& id) {
        // The identifier must be in the list, since front() needs a non-empty result.
        form->ListBox1->setCurrentItem(form->ListBox1->findItems(id, Qt::MatchExactly).front());
    }
};

TEST_F(Asn1Test, AddingIdentifiersShowsTheFirstInTheCaptionAndWritesNothing) {
    TForm1& f = Start();
    const int item = Show("OID:2.999");
    const std::string file = reg.Read("00000001.OID");

    Add("first");
    EXPECT_EQ(Caption(item), "OID:2.999 first");
    EXPECT_TRUE(f.Edit7->text().isEmpty());
    Add("second");
    // The second identifier goes to the end of the list, so the first still supplies the caption.
    EXPECT_EQ(Caption(item), "OID:2.999 first");

    EXPECT_EQ(Ids(), (QStringList{"first", "second"}));
    EXPECT_TRUE(dialogs.boxes.empty());
    EXPECT_EQ(reg.Read("00000001.OID"), file);
}

// The list starts as an empty entry and "shown", and "later" is appended. Removing "shown" makes
// the caption skip the empty entry and take "later"; removing that too leaves no name, but the
// draft mark stays.
TEST_F(Asn1Test, DeletingPutsTheNextNonEmptyIdentifierIntoTheCaption) {
    TForm1& f = Start();
    const int item = Show("OID:2.997 [DRAFT]");
    ASSERT_EQ(Ids(), (QStringList{"", "shown"}));
    Add("later");

    SelectId("shown");
    f.Button3->click();
    EXPECT_EQ(Caption(item), "OID:2.997 later [DRAFT]");
    SelectId("later");
    f.Button3->click();
    EXPECT_EQ(Caption(item), "OID:2.997 [DRAFT]");
    EXPECT_EQ(Ids(), QStringList{""});
}

TEST_F(Asn1Test, DelRemovesOnlyTheEntryTheUserSelected) {
    // The list must not move its selection onto the next entry, or a second Del (or Delete
    // key) would remove an identifier nobody chose.
    TForm1& f = Start();
    Show("OID:2.998 first");
    SelectId("first");
    f.Button3->click();
    // Had the selection moved on, this key would remove Bad_1 and the click after it third,
    // leaving the list empty.
    QTest::keyClick(f.ListBox1, Qt::Key_Delete);
    f.Button3->click();
    EXPECT_EQ(Ids(), (QStringList{"Bad_1", "third"}));
}

TEST_F(Asn1Test, DelWithNothingSelectedRemovesNothingButRebuildsTheCaption) {
    TForm1& f = Start();
    const int item = Show("OID:2.998 first");
    f.ListBox1->clearSelection();
    // Plants a caption that differs from the record, so its replacement proves that the click
    // rebuilt it even though nothing was deleted.
    f.Outline1.ItemAt(item).SetText("OID:2.998 stale");

    f.Button3->click();

    EXPECT_EQ(Ids(), (QStringList{"first", "Bad_1", "third"}));
    EXPECT_EQ(Caption(item), "OID:2.998 first");
    EXPECT_TRUE(dialogs.boxes.empty());
}

struct AddCase {
    const char* name;
    QString typed;
    std::string message; // empty: added
};

// GoogleTest prints the parameter through this operator, so a failing case shows its name instead
// of raw bytes.
std::ostream& operator<<(std::ostream& os, const AddCase& c) {
    return os << c.name;
}

class Asn1AddTest : public Asn1Test, public ::testing::WithParamInterface<AddCase> {};

TEST_P(Asn1AddTest, RefusesDuplicatesBeforeInvalidTextsAndKeepsThemForCorrection) {
    const AddCase& c = GetParam();
    TForm1& f = Start();
    const int item = Show("OID:2.998 first");
    const QStringList before = Ids();
    // Tells the two outcomes apart: an accepted text rebuilds the caption to "first", while a
    // refused one must leave this marker standing.
    f.Outline1.ItemAt(item).SetText("OID:2.998 untouched");

    Add(c.typed);

    if (c.message.empty()) {
        EXPECT_TRUE(dialogs.boxes.empty());
        EXPECT_EQ(Ids(), before + QStringList{c.typed});
        EXPECT_EQ(Caption(item), "OID:2.998 first");
        EXPECT_TRUE(f.Edit7->text().isEmpty());
    } else {
        // Compares the whole list of boxes, so a text that breaks both rules must still raise a
        // single message.
        EXPECT_EQ(dialogs.boxes, (std::vector<Box>{{Box::Error, c.message}}));
        EXPECT_EQ(Ids(), before);
        EXPECT_EQ(Caption(item), "OID:2.998 untouched");
        EXPECT_EQ(f.Edit7->text(), c.typed);
    }
}

// Bad_1 is both stored and invalid, so its message shows that the duplicate check runs first.
// "fIrst" is accepted beside "first" because the comparison respects case and capitals are allowed
// after the first letter. The blanks show that input is not trimmed before it is checked.
INSTANTIATE_TEST_SUITE_P(
    Texts, Asn1AddTest,
    ::testing::Values(AddCase{"Valid", "fourth", ""},
                      AddCase{"OtherCaseOfALaterLetter", "fIrst", ""},
                      AddCase{"Duplicate", "first", "Item already exists"},
                      AddCase{"DuplicateOfAnInvalidStoredEntry", "Bad_1", "Item already exists"},
                      AddCase{"Capital", "Fourth", "Invalid alphanumeric identifier"},
                      AddCase{"LeadingBlank", " fourth", "Invalid alphanumeric identifier"},
                      AddCase{"TrailingBlank", "fourth ", "Invalid alphanumeric identifier"},
                      AddCase{"Accented", QString::fromLatin1("f\xf6urth"),
                              "Invalid alphanumeric identifier"}));

TEST_F(Asn1Test, EmptyInputAddsNothingAndSaysNothing) {
    TForm1& f = Start();
    Show("OID:2.998 first");
    // Unlike a lone invalid character, empty text ends quietly, without the error box.
    Add("");
    EXPECT_EQ(Ids(), (QStringList{"first", "Bad_1", "third"}));
    EXPECT_TRUE(dialogs.boxes.empty());
    EXPECT_TRUE(f.Edit7->text().isEmpty());
}

TEST_F(Asn1Test, CheckingTheDraftBoxMarksTheCaptionAtOnceAndTheFileOnlyOnSave) {
    TForm1& f = Start();
    const int item = Show("OID:2.998 first");
    const std::string file = reg.Read("00000002.OID");

    QTest::mouseClick(f.CheckBox1, Qt::LeftButton);
    EXPECT_EQ(Caption(item), "OID:2.998 first [DRAFT]");
    EXPECT_EQ(reg.Read("00000002.OID"), file);
    QTest::mouseClick(f.CheckBox1, Qt::LeftButton);
    EXPECT_EQ(Caption(item), "OID:2.998 first");

    // The second click cleared the box, so it is checked again before saving.
    QTest::mouseClick(f.CheckBox1, Qt::LeftButton);
    f.Button2->click();
    // The record was set up with DRFT0. The line breaks on both sides make the match cover a whole
    // line.
    EXPECT_NE(reg.Read("00000002.OID").find("\r\nDRFT1\r\n"), std::string::npos);
}

// Showing a record sets the box from code; only a change of its state rebuilds the caption,
// from the page that already holds the new record.
TEST_F(Asn1Test, DisplayRebuildsTheCaptionOnlyWhenTheDraftStateChanges) {
    reg.Write("00000004.OID",
              {"VERS2022", "SELF000000042.996", "SUPR00000000", "ASN1also", "DRFT1"});
    // Replaces the root from SetUp before the form starts, so that two drafts can be shown one
    // after the other.
    reg.Write("00000000.OID", {"VERS2022", "SELF00000000", "SUPR00000000", "CHLD000000012.999",
                               "CHLD000000032.997", "CHLD000000042.996"});
    TForm1& f = Start();
    Show("OID:2.999");
    ASSERT_FALSE(f.CheckBox1->isChecked());
    // Both items are looked up before their captions are overwritten, since FindItem goes by
    // caption.
    const int draft = FindItem(f, "OID:2.997 [DRAFT]");
    const int alsoDraft = FindItem(f, "OID:2.996 also [DRAFT]");
    f.Outline1.ItemAt(draft).SetText("OID:2.997 stale");
    f.Outline1.ItemAt(alsoDraft).SetText("OID:2.996 stale");

    // The box goes from unchecked to checked, so the stale caption is rebuilt, now with "shown",
    // which the loaded caption lacked.
    Click(draft);
    EXPECT_TRUE(f.CheckBox1->isChecked());
    EXPECT_EQ(Caption(draft), "OID:2.997 shown [DRAFT]");

    // From one draft to another the box stays checked, so nothing triggers a rebuild and the
    // planted text survives.
    Click(alsoDraft);
    EXPECT_EQ(Caption(alsoDraft), "OID:2.996 stale");
    EXPECT_TRUE(dialogs.boxes.empty());
}

} // namespace
} // namespace nodaria::test
