// The RA choice list: matching a stored Ra, the set-apart entry, appending and removing.
#include "text/text.h"
#include "ui/latin1.h"
#include "ui/ra_choice.h"

#include <QComboBox>

#include <gtest/gtest.h>

#include <sstream>

namespace nodaria {
namespace {

// Each test gets a new box, empty and with nothing selected. The list entries, the separator and
// the set-apart entry all live in that one box, so row numbers count all three kinds.
class RaChoiceTest : public ::testing::Test {
protected:
    QComboBox box;
    // Appends in the given order and selects nothing, so a test chooses its own starting
    // selection.
    void Fill(std::initializer_list<const char*> names) {
        for (const char* name : names)
            RaChoiceAppend(&box, name);
    }
    // Reads the rows from the box itself, not through the RaChoice functions, so it also shows the
    // separator, as an empty string between the list and the set-apart name.
    std::vector<std::string> Entries() {
        std::vector<std::string> out;
        for (int i = 0; i < box.count(); ++i)
            out.push_back(FromQString(box.itemText(i)));
        return out;
    }
};

// One stored name with the row and text it must lead to; an index of -1 means that nothing is
// selected.
struct ShowCase {
    const char* stored;
    int index;
    const char* shown;
};

// Lets GoogleTest print a readable parameter. Two cases share row 0, so the suffix tells them
// apart: "ACME" prints as row0 and "acme" as row0_small.
void PrintTo(const ShowCase& c, std::ostream* os) {
    *os << "row" << c.index << (c.stored[0] == 'a' ? "_small" : "");
}

class RaChoiceShowTest : public RaChoiceTest, public ::testing::WithParamInterface<ShowCase> {};

TEST_P(RaChoiceShowTest, SelectsTheFirstEntryEqualUpToTheCaseOfAToZ) {
    Fill({"ACME", "Acme-2", "acme", "\xc4RA"});
    // "aCME-2" folds to the same name as "Acme-2" and gives row 1. "\xc4ra" gives row 3, since its
    // first byte is equal and only the two letters after it need folding. The empty name selects
    // nothing.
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
    // The literal is written in two parts because C is a hex digit and would otherwise be read
    // into the \xe4 escape. Its trailing blank must come back too.
    RaChoiceShow(&box, stored);
    EXPECT_TRUE(RaChoiceSetApartShown(&box));
    EXPECT_EQ(RaChoiceText(&box), stored);
    // Only list entries count: of the four rows, the separator and the stored name are left out.
    EXPECT_EQ(RaChoiceCount(&box), 2);
    ASSERT_EQ(box.count(), 4); // the list, a separator, the stored name
    EXPECT_EQ(box.currentIndex(), 3);
    EXPECT_EQ(box.itemData(3, Qt::ToolTipRole).toString(), "(not in list)");
    // The separator is drawn as one and cannot be chosen.
    EXPECT_EQ(box.itemData(2, Qt::AccessibleDescriptionRole).toString(), "separator");
    // A row that is not enabled can be picked neither with the mouse nor with the keys.
    EXPECT_FALSE(box.model()->flags(box.model()->index(2, 0)) & Qt::ItemIsEnabled);

    // At most one name is set apart: a second unknown name takes the place of the first instead of
    // adding a row.
    RaChoiceShow(&box, "Other");
    EXPECT_EQ(Entries(), (std::vector<std::string>{"ACME", "ZED", "", "Other"}));
    // A name found in the list needs no set-apart entry, so the entry and its separator both go.
    RaChoiceShow(&box, "zed");
    EXPECT_EQ(Entries(), (std::vector<std::string>{"ACME", "ZED"}));
    EXPECT_EQ(RaChoiceText(&box), "ZED");
}

TEST_F(RaChoiceTest, UnknownRaInAnEmptyListNeedsNoSeparator) {
    // With no list entries there is nothing to separate, so the name takes row 0 alone.
    RaChoiceShow(&box, "LONE");
    EXPECT_EQ(Entries(), std::vector<std::string>{"LONE"});
    EXPECT_EQ(RaChoiceCount(&box), 0);
    EXPECT_EQ(RaChoiceText(&box), "LONE");
    // An empty name means no RA: the set-apart entry goes and nothing takes its place.
    RaChoiceShow(&box, "");
    EXPECT_EQ(box.count(), 0);
    EXPECT_EQ(RaChoiceText(&box), "");
}

TEST_F(RaChoiceTest, TheUserCanPickAListEntryWhileTheSetApartOneIsThere) {
    Fill({"ACME", "ZED"});
    RaChoiceShow(&box, "GONE");
    box.setCurrentIndex(1);
    EXPECT_EQ(RaChoiceText(&box), "ZED");
    // The answer is about the selected row, not about whether a set-apart entry exists: GONE is
    // still in the box, but ZED is chosen.
    EXPECT_FALSE(RaChoiceSetApartShown(&box));
}

TEST_F(RaChoiceTest, AppendGoesBeforeTheSetApartEntryAndKeepsTheSelection) {
    Fill({"ACME"});
    EXPECT_EQ(box.currentIndex(), -1); // adding selects nothing
    RaChoiceShow(&box, "GONE");
    // NEW goes in at row 1, above the separator, which moves the selected GONE from row 2 to row
    // 3. The selection must move with it.
    RaChoiceAppend(&box, "NEW");
    EXPECT_EQ(Entries(), (std::vector<std::string>{"ACME", "NEW", "", "GONE"}));
    EXPECT_EQ(RaChoiceText(&box), "GONE");
    EXPECT_EQ(RaChoiceCount(&box), 2);
}

TEST_F(RaChoiceTest, RemoveTakesTheFirstEntryEqualUpToCase) {
    Fill({"ACME", "Zed", "ZED"});
    box.setCurrentIndex(2);
    // This removes "Zed" at row 1, the first match, although the selected "ZED" at row 2 is equal
    // too. The selected entry then moves up to row 1.
    RaChoiceRemove(&box, "zed");
    EXPECT_EQ(Entries(), (std::vector<std::string>{"ACME", "ZED"}));
    EXPECT_EQ(RaChoiceText(&box), "ZED"); // the selected entry was not the one removed
    RaChoiceRemove(&box, "ZED");
    EXPECT_EQ(Entries(), std::vector<std::string>{"ACME"});
    EXPECT_EQ(box.currentIndex(), -1); // removing the selected entry selects nothing
    // Removing a name that is not in the list changes nothing.
    RaChoiceRemove(&box, "NONE");
    EXPECT_EQ(Entries(), std::vector<std::string>{"ACME"});
}

TEST_F(RaChoiceTest, RemoveNeverCountsTheSetApartEntry) {
    Fill({"ACME"});
    RaChoiceShow(&box, "GONE");
    // The name is in the box only as the set-apart entry, so the removal finds nothing in the
    // list.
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

// A script of steps, blank-separated: +NAME appends, -NAME removes, =NAME shows a stored Ra
// ("=" alone an empty one), #K is the user picking entry K, and 0 clears the box.
struct ScriptCase {
    const char* name;
    const char* script;
    std::vector<std::string> entries; // the separator shows as ""
    const char* shown;
    bool setApart;
    int count;
};

void PrintTo(const ScriptCase& c, std::ostream* os) {
    *os << c.name;
}

class RaChoiceScriptTest : public RaChoiceTest, public ::testing::WithParamInterface<ScriptCase> {
protected:
    // Steps are split at blanks, so a script cannot use a name with a blank in it. FAIL returns
    // from this function alone; the checks in the test body still run afterwards.
    void Run(const std::string& script) {
        std::istringstream steps(script);
        std::string step;
        while (steps >> step) {
            // A step is never empty, so taking the rest after its first character is valid; for
            // "=" alone it gives the empty name.
            const std::string arg = step.substr(1);
            switch (step[0]) {
            case '+':
                RaChoiceAppend(&box, arg);
                break;
            case '-':
                RaChoiceRemove(&box, arg);
                break;
            case '=':
                RaChoiceShow(&box, arg);
                break;
            case '#':
                // K is a row of the box, counted from 0 with the separator included.
                box.setCurrentIndex(std::stoi(arg));
                break;
            case '0':
                RaChoiceClear(&box);
                break;
            default:
                FAIL() << "unknown step " << step;
            }
        }
    }
};

TEST_P(RaChoiceScriptTest, EntriesSelectionAndCountAfterTheSteps) {
    const ScriptCase& c = GetParam();
    Run(c.script);
    EXPECT_EQ(Entries(), c.entries);
    EXPECT_EQ(RaChoiceText(&box), c.shown);
    EXPECT_EQ(RaChoiceSetApartShown(&box), c.setApart);
    EXPECT_EQ(RaChoiceCount(&box), c.count);
}

using Names = std::vector<std::string>;
// In "+A =x #0 =y" the user's pick of row 0 leaves x set apart, and showing y then replaces x,
// giving A, separator, y. In "+A +a +A -a -a" each removal takes the topmost match, so the third
// entry is the one left.
INSTANTIATE_TEST_SUITE_P(
    Steps, RaChoiceScriptTest,
    ::testing::Values(
        ScriptCase{"RemovingTheShownEntrySelectsNothing", "+ACME +acme =ACME -ACME", Names{"acme"},
                   "", false, 1},
        ScriptCase{"AppendGoesAboveTheSeparator", "+B +A =x +C", Names{"B", "A", "C", "", "x"}, "x",
                   true, 3},
        ScriptCase{"TheLastListEntryTakesTheSeparator", "+A =x -A", Names{"x"}, "x", true, 0},
        ScriptCase{"AnEntryAppendedThenHasNoSeparator", "+A =x -A +B", Names{"B", "x"}, "x", true,
                   1},
        ScriptCase{"AListEntryReplacesTheSetApartOne", "+A +B =b =zz =a", Names{"A", "B"}, "A",
                   false, 2},
        ScriptCase{"APickedEntryStaysWhileAnotherIsShown", "+A =x #0 =y", Names{"A", "", "y"}, "y",
                   true, 1},
        ScriptCase{"RemoveTakesTheFirstOfEqualNames", "+A +a +A -a -a", Names{"A"}, "", false, 1},
        ScriptCase{"ClearForgetsTheNames", "+A =x 0 +B =a", Names{"B", "", "a"}, "a", true, 1},
        ScriptCase{"OnlyAToZFold", "+\xc4RA =\xe4ra", Names{"\xc4RA", "", "\xe4ra"}, "\xe4ra", true,
                   1},
        ScriptCase{"AnEmptyListShowsOneNameAtATime", "=x =y", Names{"y"}, "y", true, 0},
        ScriptCase{"RemovingKeepsTheSetApartEntryShown", "+A +B =x -A", Names{"B", "", "x"}, "x",
                   true, 1},
        ScriptCase{"RemovingAPickedEntrySelectsNothing", "+A +B =x #1 -B", Names{"A", "", "x"}, "",
                   false, 1},
        ScriptCase{"ARemovedNameIsNoLongerFound", "+A +B -a =A", Names{"B", "", "A"}, "A", true, 1},
        ScriptCase{"AnEqualNameBelowIsFoundOnceTheFirstIsGone", "+A +B +a -A =A", Names{"B", "a"},
                   "a", false, 2}));

// A refill gives what a clear and the same appends give: the old list and its set-apart
// entry gone, the new names in order, nothing selected, each found where it is.
TEST_F(RaChoiceTest, RefillIsAClearAndTheAppendsMadeWhileItLasts) {
    Fill({"OLD", "OTHER"});
    RaChoiceShow(&box, "unknown");
    ASSERT_TRUE(RaChoiceSetApartShown(&box));
    {
        // The refill lasts as long as this object, and the inner braces end it before the checks
        // are made.
        const RaChoiceRefill refill(&box);
        for (const char* name : {"B", "a", "A", "C"})
            RaChoiceAppend(&box, name);
    }
    EXPECT_EQ(Entries(), (std::vector<std::string>{"B", "a", "A", "C"}));
    EXPECT_EQ(box.currentIndex(), -1);
    EXPECT_EQ(RaChoiceCount(&box), 4);
    // "a" at row 1 stands before "A" at row 2 and is equal to it, so the first match wins after a
    // refill as well.
    RaChoiceShow(&box, "A");
    EXPECT_EQ(box.currentIndex(), 1);
    // OLD was in the list before the refill. That it is now set apart shows that the names were
    // forgotten along with the rows.
    RaChoiceShow(&box, "old");
    EXPECT_TRUE(RaChoiceSetApartShown(&box));
    EXPECT_EQ(Entries(), (std::vector<std::string>{"B", "a", "A", "C", "", "old"}));
    { const RaChoiceRefill empty(&box); }
    // A refill without appends amounts to a clear, and it takes the set-apart "old" along too.
    EXPECT_EQ(box.count(), 0);
    EXPECT_EQ(box.currentIndex(), -1);
}

// 100,000 RAs: the same answers as on a few, entry for entry.
TEST_F(RaChoiceTest, AHundredThousandEntriesKeepTheirOrderAndAnswers) {
    constexpr int kRas = 100000;
    std::vector<std::string> names;
    // 7919 shares no factor with 100,000, so the numbers run through 0 to 99,999 once each in
    // mixed order: i = 1 gives Ra-7919 and i = 13 gives Ra-2947. No two names are equal even
    // without case, so each has one right row.
    for (int i = 0; i < kRas; ++i)
        names.push_back((i % 2 ? "Ra-" : "RA-") + std::to_string((i * 7919) % kRas));
    for (const std::string& name : names)
        RaChoiceAppend(&box, name);
    EXPECT_EQ(box.currentIndex(), -1);
    EXPECT_EQ(RaChoiceCount(&box), kRas);

    for (int i : {0, 1, kRas / 2, kRas - 1}) {
        std::string folded = names[i];
        for (char& c : folded)
            c = AsciiLower(c);
        RaChoiceShow(&box, folded);
        EXPECT_EQ(box.currentIndex(), i);
        EXPECT_EQ(RaChoiceText(&box), names[i]);
    }
    // Removing from the top, the middle and the end moves the rows after each.
    for (int i : {kRas - 1, kRas / 2, 0})
        RaChoiceRemove(&box, names[i]);
    // The names are erased from the back to the front so that the earlier positions still hold,
    // leaving 99,997.
    names.erase(names.end() - 1);
    names.erase(names.begin() + kRas / 2);
    names.erase(names.begin());
    RaChoiceShow(&box, "gone");
    RaChoiceAppend(&box, "NEW");
    names.push_back("NEW");
    EXPECT_EQ(RaChoiceText(&box), "gone");
    // Row kRas - 4 is the last of the names left from the first fill; NEW follows it at kRas - 3,
    // which makes kRas - 2 entries in all.
    for (int i : {0, kRas / 2, kRas - 4}) {
        RaChoiceShow(&box, names[i]);
        EXPECT_EQ(box.currentIndex(), i);
    }
    RaChoiceShow(&box, "new");
    EXPECT_EQ(box.currentIndex(), kRas - 3);
    // The last name shown was found in the list, so no separator or set-apart row is left to upset
    // the comparison.
    EXPECT_EQ(Entries(), names);
    EXPECT_EQ(RaChoiceCount(&box), kRas - 2);
}

// Many appends and removals of names that differ only in case, or not at all, keep every
// name findable where a plain list finds it: the index behind the list loses none of them
// when others leave it.
TEST_F(RaChoiceTest, LongMixOfAppendsAndRemovalsAnswersAsAPlainList) {
    std::vector<std::string> plain;
    // The reference answer: a plain search from the top, which gives the first row equal without
    // case, or -1.
    const auto firstRow = [&](const std::string& name) {
        for (std::size_t k = 0; k < plain.size(); ++k)
            if (SameIgnoringAsciiCase(plain[k], name)) return static_cast<int>(k);
        return -1;
    };
    // The seed is fixed, so a build repeats the same steps and the step number printed on a
    // failure can be reached again.
    std::uint32_t seed = 12345;
    const auto next = [&](std::uint32_t n) {
        // Unsigned arithmetic wraps by definition. The lowest bits of such a generator repeat
        // after a few draws, so the shift drops them before the remainder is taken.
        seed = seed * 1103515245u + 12345u;
        return (seed >> 8) % n;
    };
    const char* const cases[] = {"ra-", "RA-", "Ra-"};
    for (int step = 0; step < 6000; ++step) {
        const std::string name = cases[next(3)] + std::to_string(next(300));
        // Three draws in five append, so the list grows. With only 300 numbers in three spellings,
        // equal names soon pile up.
        if (next(5) < 3) {
            RaChoiceAppend(&box, name);
            plain.push_back(name);
        } else if (const int row = firstRow(name); row >= 0) {
            RaChoiceRemove(&box, name);
            plain.erase(plain.begin() + row);
        }
        const std::string probe = cases[next(3)] + std::to_string(next(300));
        // A probe that is not found leaves its set-apart entry in the box, so the next append or
        // removal also has to work around that.
        RaChoiceShow(&box, probe);
        const int expected = firstRow(probe);
        if (expected >= 0) {
            ASSERT_EQ(box.currentIndex(), expected) << "step " << step << ": " << probe;
        } else {
            ASSERT_TRUE(RaChoiceSetApartShown(&box)) << "step " << step << ": " << probe;
        }
    }
    // The last probe may have left a separator and a set-apart name; showing the empty name
    // removes them, so that only the list is compared.
    RaChoiceShow(&box, "");
    EXPECT_EQ(Entries(), plain);
}

} // namespace
} // namespace nodaria
