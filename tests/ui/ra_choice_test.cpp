// The RA choice list: matching a stored Ra, the set-apart entry, appending and removing.
#include "ui/latin1.h"
#include "ui/ra_choice.h"

#include <QComboBox>

#include <gtest/gtest.h>

namespace nodaria {
namespace {

class RaChoiceTest : public ::testing::Test {
protected:
    QComboBox box;
    void Fill(std::initializer_list<const char*> names) {
        for (const char* name : names)
            RaChoiceAppend(&box, name);
    }
    std::vector<std::string> Entries() {
        std::vector<std::string> out;
        for (int i = 0; i < box.count(); ++i)
            out.push_back(FromQString(box.itemText(i)));
        return out;
    }
};

struct ShowCase {
    const char* stored;
    int index;
    const char* shown;
};

void PrintTo(const ShowCase& c, std::ostream* os) {
    *os << "row" << c.index << (c.stored[0] == 'a' ? "_small" : "");
}

class RaChoiceShowTest : public RaChoiceTest, public ::testing::WithParamInterface<ShowCase> {};

TEST_P(RaChoiceShowTest, SelectsTheFirstEntryEqualUpToTheCaseOfAToZ) {
    Fill({"ACME", "Acme-2", "acme", "\xc4RA"});
    RaChoiceShow(&box, GetParam().stored);
    EXPECT_EQ(box.currentIndex(), GetParam().index);
    EXPECT_EQ(RaChoiceText(&box), GetParam().shown);
    EXPECT_FALSE(RaChoiceSetApartShown(&box));
}

INSTANTIATE_TEST_SUITE_P(Rows, RaChoiceShowTest,
                         ::testing::Values(ShowCase{"ACME", 0, "ACME"},
                                           ShowCase{"acme", 0, "ACME"}, // the first match
                                           ShowCase{"aCME-2", 1, "Acme-2"},
                                           ShowCase{"\xc4ra", 3, "\xc4RA"}, ShowCase{"", -1, ""}));

TEST_F(RaChoiceTest, UnknownRaIsShownAsOneEntrySetApartAfterTheList) {
    Fill({"ACME", "ZED"});
    // Only a to z fold: a Latin-1 capital does not equal its small letter.
    const std::string stored = "\xe4"
                               "CME ";
    RaChoiceShow(&box, stored);
    EXPECT_TRUE(RaChoiceSetApartShown(&box));
    EXPECT_EQ(RaChoiceText(&box), stored);
    EXPECT_EQ(RaChoiceCount(&box), 2);
    ASSERT_EQ(box.count(), 4); // the list, a separator, the stored name
    EXPECT_EQ(box.currentIndex(), 3);
    EXPECT_EQ(box.itemData(3, Qt::ToolTipRole).toString(), "(not in list)");

    RaChoiceShow(&box, "Other");
    EXPECT_EQ(Entries(), (std::vector<std::string>{"ACME", "ZED", "", "Other"}));
    RaChoiceShow(&box, "zed");
    EXPECT_EQ(Entries(), (std::vector<std::string>{"ACME", "ZED"}));
    EXPECT_EQ(RaChoiceText(&box), "ZED");
}

TEST_F(RaChoiceTest, UnknownRaInAnEmptyListNeedsNoSeparator) {
    RaChoiceShow(&box, "LONE");
    EXPECT_EQ(Entries(), std::vector<std::string>{"LONE"});
    EXPECT_EQ(RaChoiceCount(&box), 0);
    EXPECT_EQ(RaChoiceText(&box), "LONE");
    RaChoiceShow(&box, "");
    EXPECT_EQ(box.count(), 0);
    EXPECT_EQ(RaChoiceText(&box), "");
}

TEST_F(RaChoiceTest, TheUserCanPickAListEntryWhileTheSetApartOneIsThere) {
    Fill({"ACME", "ZED"});
    RaChoiceShow(&box, "GONE");
    box.setCurrentIndex(1);
    EXPECT_EQ(RaChoiceText(&box), "ZED");
    EXPECT_FALSE(RaChoiceSetApartShown(&box));
}

TEST_F(RaChoiceTest, AppendGoesBeforeTheSetApartEntryAndKeepsTheSelection) {
    Fill({"ACME"});
    EXPECT_EQ(box.currentIndex(), -1); // adding selects nothing
    RaChoiceShow(&box, "GONE");
    RaChoiceAppend(&box, "NEW");
    EXPECT_EQ(Entries(), (std::vector<std::string>{"ACME", "NEW", "", "GONE"}));
    EXPECT_EQ(RaChoiceText(&box), "GONE");
    EXPECT_EQ(RaChoiceCount(&box), 2);
}

TEST_F(RaChoiceTest, RemoveTakesTheFirstEntryEqualUpToCase) {
    Fill({"ACME", "Zed", "ZED"});
    box.setCurrentIndex(2);
    RaChoiceRemove(&box, "zed");
    EXPECT_EQ(Entries(), (std::vector<std::string>{"ACME", "ZED"}));
    EXPECT_EQ(RaChoiceText(&box), "ZED"); // the selected entry was not the one removed
    RaChoiceRemove(&box, "ZED");
    EXPECT_EQ(Entries(), std::vector<std::string>{"ACME"});
    EXPECT_EQ(box.currentIndex(), -1); // removing the selected entry selects nothing
    RaChoiceRemove(&box, "NONE");
    EXPECT_EQ(Entries(), std::vector<std::string>{"ACME"});
}

TEST_F(RaChoiceTest, RemoveNeverCountsTheSetApartEntry) {
    Fill({"ACME"});
    RaChoiceShow(&box, "GONE");
    RaChoiceRemove(&box, "GONE");
    EXPECT_EQ(Entries(), (std::vector<std::string>{"ACME", "", "GONE"}));
    RaChoiceRemove(&box, "ACME"); // the separator goes with the last list entry
    EXPECT_EQ(Entries(), std::vector<std::string>{"GONE"});
    EXPECT_EQ(RaChoiceText(&box), "GONE");
}

TEST_F(RaChoiceTest, ClearEmptiesEverything) {
    Fill({"ACME"});
    RaChoiceShow(&box, "GONE");
    RaChoiceClear(&box);
    EXPECT_EQ(box.count(), 0);
    EXPECT_EQ(RaChoiceText(&box), "");
}

} // namespace
} // namespace nodaria
