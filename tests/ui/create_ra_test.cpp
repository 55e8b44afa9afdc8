// Creating RAs through the real window: a typed name, Enter, the files, the tree and the list.
#include "support/form_fixture.h"
#include "ui/ra_choice.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>

namespace nodaria::test {
namespace {

using CreateRaTest = FormTest;

// An OID file numbered 20 shows that RA numbers are counted on their own.
TEST_F(CreateRaTest, FirstRaInEmptyDirectoryCreatesTheRootWithoutUpdateDate) {
    // With a counter shared between the two kinds of file, the RA below would be numbered 21
    // instead of 1.
    reg.Write("00000020.OID", {"VERS2022", "SELF000000202", "SUPR00000000"});
    TForm1& f = Start();
    Click(FindItem(f, "Registration Authorities"));
    ASSERT_EQ(Page(), kPageRaIntro);

    // Typed in small letters; the files, the caption and the list below all have ACME.
    TypeAndEnter(f.Edit8, "acme");

    EXPECT_EQ(reg.Read("00000001.RA_"),
              Crlf({"VERS2024", "SELF00000001ACME", "SUPR00000000", "CDAT" + TodayText()}));
    // The root is new, so it gets a creation date only. The next test starts with an existing
    // root, which gets UDAT instead.
    EXPECT_EQ(reg.Read("00000000.RA_"), Crlf({"VERS2024", "SELF00000000", "SUPR00000000",
                                              "CHLD00000001ACME", "CDAT" + TodayText()}));
    // The full list also shows that creating an RA makes no root file for the OIDs.
    EXPECT_EQ(reg.Files(), (std::vector<std::string>{"00000000.RA_", "00000001.RA_", "00000020.OID",
                                                     "NODARIA.INI"}));
    EXPECT_EQ(dialogs.boxes, (std::vector<Box>{{Box::Info, "Created: ACME"}}));
    const int item = FindItem(f, "RA:ACME");
    ASSERT_NE(item, 0);
    // Data holds the number of the item's file, here 00000001.RA_.
    EXPECT_EQ(f.Outline1.ItemAt(item).Data, 1);
    EXPECT_EQ(f.Outline1.ItemAt(item).Parent()->Text(), "Registration Authorities");
    EXPECT_EQ(Selected(), item);
    EXPECT_EQ(Page(), kPageRa);
    EXPECT_EQ(f.Edit9->text(), "ACME");
    EXPECT_EQ(f.Label17->text(), "00000001.RA_");
    EXPECT_EQ(RaChoices(f.ComboBox1), std::vector<std::string>{"ACME"});
    EXPECT_TRUE(f.Edit8->text().isEmpty());
}

// ACME-EAST does not block ACME; once ACME exists, a second ACME is refused.
TEST_F(CreateRaTest, LaterRaUpdatesTheRootAndOnlyTheSameNameIsRefused) {
    // The existing name begins with the new one, so a duplicate check that compared only the
    // beginning would refuse ACME.
    reg.Write("00000000.RA_", {"VERS2024", "SELF00000000", "SUPR00000000", "CHLD00000001ACME-EAST",
                               "CDAT2020-01-01"});
    reg.Write("00000001.RA_", {"VERS2024", "SELF00000001ACME-EAST", "SUPR00000000"});
    TForm1& f = Start();
    const int branch = FindItem(f, "Registration Authorities");
    Click(branch);

    // Enter in an empty field is ignored without a box, and 00000002, the next free number, stays
    // unused.
    TypeAndEnter(f.Edit8, "");
    EXPECT_TRUE(dialogs.boxes.empty());
    EXPECT_FALSE(reg.Exists("00000002.RA_"));

    TypeAndEnter(f.Edit8, "ACME");
    EXPECT_EQ(dialogs.boxes, (std::vector<Box>{{Box::Info, "Created: ACME"}}));
    // The new child goes after the existing one, the old creation date is kept and the update date
    // is added.
    EXPECT_EQ(reg.Read("00000000.RA_"),
              Crlf({"VERS2024", "SELF00000000", "SUPR00000000", "CHLD00000001ACME-EAST",
                    "CHLD00000002ACME", "CDAT2020-01-01", "UDAT" + TodayText()}));
    EXPECT_EQ(f.Outline1.LastChildIndex(branch), FindItem(f, "RA:ACME"));
    // The list keeps the order of creation; sorted by name, ACME would come first.
    EXPECT_EQ(RaChoices(f.ComboBox1), (std::vector<std::string>{"ACME-EAST", "ACME"}));

    // Creating ACME moved the selection to its own page, so the branch has to be selected again to
    // reach the name field.
    Click(branch);
    dialogs.Reset();
    // Taken after the successful creation, so that the checks below measure the refusal alone.
    const std::string root = reg.Read("00000000.RA_");
    const int count = f.Outline1.Count();
    TypeAndEnter(f.Edit8, "ACME");
    EXPECT_EQ(dialogs.boxes, (std::vector<Box>{{Box::Error, "Item already exists"}}));
    EXPECT_EQ(reg.Read("00000000.RA_"), root);
    EXPECT_FALSE(reg.Exists("00000003.RA_"));
    EXPECT_EQ(f.Outline1.Count(), count);
    // A refused name stays in the field for the user to correct, whereas a successful creation
    // empties it.
    EXPECT_EQ(f.Edit8->text(), "ACME");
    EXPECT_EQ(RaChoiceCount(f.ComboBox1), 2);
}

} // namespace
} // namespace nodaria::test
