/*
 * Pins how typed search text finds items in a tree of OIDs and registration authorities. FindKey
 * turns the typed text into a key, FindItems scans the captions for it and returns the matches in
 * tree order plus one best item, and CaptionIndex must give the same answer while the tree
 * changes. FindInDescriptions searches the record files instead and yields record numbers, which
 * FindItems can take as a further source of matches. The fixtures share one small tree whose items
 * are numbered from 1 in the order shown, so 0 can stand for no item.
 */
#include "text/text.h"
#include "tree/find.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace nodaria {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;
using ::testing::UnorderedElementsAre;

TEST(FindKeyTest, TrimsDropsTheKindPrefixAndFoldsCapitals) {
    // In "oid: 2.999" a blank follows the prefix, so blanks must go after the prefix is dropped as
    // well as before. The draft mark stays in the key; leaving it out of the matches is up to
    // FindItems.
    const std::pair<std::string, std::string> cases[] = {
        {"  1.3.6.1 ", "1.3.6.1"},
        {"OID:1.3.6", "1.3.6"},
        {"oid: 2.999", "2.999"},
        {"RA:ACME", "acme"},
        {"Internet", "internet"},
        {"dod [DRAFT]", "dod [draft]"},
        // Only A to Z fold: an accented capital stays as it is.
        {"\xC9tat", "\xC9tat"},
        {"OID:", ""},
        {"   ", ""},
    };
    for (const auto& [typed, key] : cases)
        EXPECT_EQ(FindKey(typed), key) << typed;
}

TEST(FindKeyTest, DottedOidsAreDigitArcsBetweenSingleDots) {
    // The last arc has 39 digits, more than a 64-bit integer holds, so the check has to look at
    // digits and must not convert arcs to numbers.
    for (const char* yes : {"0", "2", "1.3.6.1", "2.25.329800735698586629295641978511506172918"})
        EXPECT_TRUE(IsDottedOid(yes)) << yes;
    // A leading, trailing or doubled dot each leaves an empty arc, which is what rules out ".1",
    // "1." and "1..3".
    for (const char* no : {"", ".", "1.", ".1", "1..3", "1.3a", "1 3", "-1", "internet"})
        EXPECT_FALSE(IsDottedOid(no)) << no;
}

TEST(FindKeyTest, CaptionsSplitIntoWhatTheyShow) {
    struct Case {
        std::string caption;
        CaptionParts::Kind kind;
        std::string dotted, identifier, name;
        bool draft;
    };
    // The text behind the dotted part is optional, and so is the mark: in "OID:2.999 [DRAFT]" the
    // mark must set the flag and not end up as the identifier. Captions without a kind prefix give
    // None and leave the other parts empty.
    const Case cases[] = {
        {"OID:1.3.6", CaptionParts::Oid, "1.3.6", "", "", false},
        {"OID:1.3.6 dod", CaptionParts::Oid, "1.3.6", "dod", "", false},
        {"OID:2.999 example [DRAFT]", CaptionParts::Oid, "2.999", "example", "", true},
        {"OID:2.999 [DRAFT]", CaptionParts::Oid, "2.999", "", "", true},
        {"RA:ACME", CaptionParts::Ra, "", "", "ACME", false},
        {"Object Identifiers", CaptionParts::None, "", "", "", false},
        {"Registration Authorities", CaptionParts::None, "", "", "", false},
    };
    for (const Case& c : cases) {
        const CaptionParts parts = SplitCaption(c.caption);
        EXPECT_EQ(parts.kind, c.kind) << c.caption;
        EXPECT_EQ(parts.dotted, c.dotted) << c.caption;
        EXPECT_EQ(parts.identifier, c.identifier) << c.caption;
        EXPECT_EQ(parts.name, c.name) << c.caption;
        EXPECT_EQ(parts.draft, c.draft) << c.caption;
    }
}

// Object Identifiers
//   1 iso / 1.3 identified-organization / 1.3.6 dod [DRAFT] / 1.3.6.1 internet, 1.30
//   2 joint-iso-itu-t / 2.999 [DRAFT]
// Registration Authorities: ACME-EAST, ACME, BETA
class FindItemsTest : public ::testing::Test {
protected:
    // Each parent is added before its children and nothing is inserted ahead of it later, so the
    // indexes kept in the variables stay right. Data holds the record number. OIDs and RAs are
    // numbered separately: 1 is both iso and ACME, so a number alone does not tell which record is
    // meant.
    void SetUp() override {
        const int oids = tree.AddChildItem(0, "Object Identifiers");
        const int iso = Add(oids, "OID:1 iso", 1);
        const int org = Add(iso, "OID:1.3 identified-organization", 2);
        const int dod = Add(org, "OID:1.3.6 dod [DRAFT]", 3);
        Add(dod, "OID:1.3.6.1 internet", 4);
        Add(org, "OID:1.30", 5);
        const int joint = Add(oids, "OID:2 joint-iso-itu-t", 6);
        Add(joint, "OID:2.999 [DRAFT]", 7);
        const int ras = tree.AddChildItem(0, "Registration Authorities");
        Add(ras, "RA:ACME-EAST", 2);
        Add(ras, "RA:ACME", 1);
        Add(ras, "RA:BETA", 3);
    }
    // The returned index holds until an item is added or removed ahead of it. Data is set after
    // the insert, so a listener called during the insert does not see it yet.
    int Add(int parent, const std::string& text, int data) {
        const int i = tree.AddChildItem(parent, text);
        tree.ItemAt(i).Data = data;
        return i;
    }
    // Looks up by the exact caption, draft mark included, and returns the first hit in tree order.
    int Item(const std::string& text) const {
        for (int i = 1; i <= tree.Count(); ++i)
            if (tree.ItemAt(i).Text() == text) return i;
        return 0;
    }
    std::vector<std::string> Texts(const std::vector<int>& items) const {
        std::vector<std::string> texts;
        for (const int i : items)
            texts.emplace_back(tree.ItemAt(i).Text());
        return texts;
    }

    TOutline tree;
};

TEST_F(FindItemsTest, AWholeMatchWinsOverAnEarlierStartOrInsideMatch) {
    // The best item is ranked apart from the list, which stays in tree order: "acme" lists items
    // 10 and 11 and picks 11.
    struct Case {
        std::string typed;
        std::string best;
        std::vector<std::string> all;
    };
    const Case cases[] = {
        // Dotted: 1.3 itself, although 1.30 also starts with it.
        {"1.3",
         "OID:1.3 identified-organization",
         {"OID:1.3 identified-organization", "OID:1.3.6 dod [DRAFT]", "OID:1.3.6.1 internet",
          "OID:1.30"}},
        {"OID:1.3.6.1", "OID:1.3.6.1 internet", {"OID:1.3.6.1 internet"}},
        // An identifier, in other letter case; "iso" is also inside joint-iso-itu-t.
        {"ISO", "OID:1 iso", {"OID:1 iso", "OID:2 joint-iso-itu-t"}},
        // The start of an identifier beats an earlier item that only holds the key.
        {"joint", "OID:2 joint-iso-itu-t", {"OID:2 joint-iso-itu-t"}},
        {"org", "OID:1.3 identified-organization", {"OID:1.3 identified-organization"}},
        // RA names: the whole name ACME comes after ACME-EAST in the tree and still wins.
        {"acme", "RA:ACME", {"RA:ACME-EAST", "RA:ACME"}},
        {"east", "RA:ACME-EAST", {"RA:ACME-EAST"}},
        // The dotted OID and its identifier as the caption joins them.
        {"1.3.6.1 inter", "OID:1.3.6.1 internet", {"OID:1.3.6.1 internet"}},
    };
    for (const Case& c : cases) {
        const FindResult found = FindItems(tree, FindKey(c.typed));
        EXPECT_EQ(Texts(found.items), c.all) << c.typed;
        EXPECT_EQ(found.best, Item(c.best)) << c.typed;
    }
}

TEST_F(FindItemsTest, NeitherTheDraftMarkNorTheBranchItemsNorTheKindPrefixMatch) {
    // "oid:" folds to an empty key. An empty text is contained in any caption, so FindItems has to
    // treat that key as matching nothing.
    for (const char* typed : {"draft", "[draft]", "object", "registration", "oid:", "ra:", "zzz"}) {
        const FindResult found = FindItems(tree, FindKey(typed));
        EXPECT_THAT(found.items, IsEmpty()) << typed;
        EXPECT_EQ(found.best, 0) << typed;
    }
}

TEST_F(FindItemsTest, DescribedRecordsJoinTheMatchesBehindEveryCaptionMatch) {
    // Record 5 (1.30) and record 7 (2.999) hold the words in their files; record 1 is
    // an RA's number too, which must not bring the RA in.
    const std::unordered_set<std::int32_t> described{5, 7, 1};
    // Caption matches and described records merge in tree order: items 2, 6, 7 and 8. Item 2
    // qualifies both ways, by its caption and by record 1, and is still listed once.
    const FindResult found = FindItems(tree, FindKey("iso"), &described);
    EXPECT_EQ(Texts(found.items),
              (std::vector<std::string>{"OID:1 iso", "OID:1.30", "OID:2 joint-iso-itu-t",
                                        "OID:2.999 [DRAFT]"}));
    EXPECT_EQ(found.best, Item("OID:1 iso"));

    // No caption holds this word, so the best item falls back to the first described one in tree
    // order, whatever order the unordered set has.
    const FindResult onlyFiles = FindItems(tree, FindKey("certificate"), &described);
    EXPECT_EQ(Texts(onlyFiles.items),
              (std::vector<std::string>{"OID:1 iso", "OID:1.30", "OID:2.999 [DRAFT]"}));
    EXPECT_EQ(onlyFiles.best, Item("OID:1 iso"));
}

TEST_F(FindItemsTest, TheIndexAnswersAsThePlainScanAndFollowsEveryChangeOfTheTree) {
    const char* const keys[] = {"1",     "1.3",  "1.3.6.1", "iso",     "org",
                                "acme",  "east", "-",       "a",       "1.3.6.1 inter",
                                "2.999", "t",    "zzz",     "[draft]", "beta"};
    // One index serves the whole test, so each query after a change meets an index already used on
    // the earlier state of the tree.
    CaptionIndex index;
    const std::unordered_set<std::int32_t> described{5, 7};
    // The plain scan is the reference: for each key, with and without described records, the index
    // must return the same items in the same order and the same best item.
    const auto expectSame = [&](const std::string& when) {
        for (const char* typed : keys) {
            const std::string key = FindKey(typed);
            // The cast gives both list elements one pointer type; a bare nullptr next to
            // &described would leave the type of the braced list undeducible.
            for (const auto* with :
                 {static_cast<const std::unordered_set<std::int32_t>*>(nullptr), &described}) {
                const FindResult plain = FindItems(tree, key, with);
                const FindResult indexed = index.Find(tree, key, with);
                EXPECT_EQ(indexed.items, plain.items) << when << ", key " << key;
                EXPECT_EQ(indexed.best, plain.best) << when << ", key " << key;
            }
        }
    };
    expectSame("as loaded");
    EXPECT_EQ(index.Find(tree, "east").best, Item("RA:ACME-EAST"));

    // "east" now starts an identifier here, while ACME-EAST only holds it further in, so the best
    // match has to move. An index still holding the old caption would keep answering with the RA.
    tree.ItemAt(Item("OID:1.30")).SetText("OID:1.30 eastern [DRAFT]");
    EXPECT_EQ(index.Find(tree, "east").best, Item("OID:1.30 eastern [DRAFT]"));
    expectSame("after a new caption");
    // An insert in the middle renumbers the items behind it.
    Add(Item("OID:1 iso"), "OID:1.0 standard", 8);
    // The new item goes in as number 7, behind the subtree of 1.3, so joint-iso-itu-t moves from 7
    // to 8. Remembered item numbers would now point at the wrong captions.
    expectSame("after an insert");
    tree.DeleteItem(Item("OID:1.3 identified-organization"));
    expectSame("after a removal");
    EXPECT_THAT(index.Find(tree, "1.3").items, IsEmpty());
    tree.ClearTree();
    EXPECT_THAT(index.Find(tree, "a").items, IsEmpty());
}

// A view asked to paint while the tree changes (the window's marks of the matches do) reads the
// index then; what it builds from the tree before the change must not pass for after it.
class SearchingListener : public TOutlineListener {
public:
    // Keeps references, so the tree and the index must outlive the listener.
    SearchingListener(TOutline& tree, CaptionIndex& index) : tree_(tree), index_(index) {
        tree_.SetListener(this);
    }
    // Unregisters, so that the tree does not call a destroyed listener; the fixture's tree lives
    // on after the test's local objects are gone.
    ~SearchingListener() override { tree_.SetListener(nullptr); }
    // The Begin calls arrive before the change, so this search reads the old tree. The End calls
    // do nothing, which leaves it to the test's next Find to notice that the tree has changed.
    void BeginInsert(TreeItem*, int) override { Search(); }
    void EndInsert() override {}
    void BeginRemove(TreeItem*, int) override { Search(); }
    void EndRemove() override {}
    void BeginReset() override { Search(); }
    void EndReset() override {}
    void TextChanged(TreeItem*) override {}
    void ExpandedChanged(TreeItem*, bool) override {}
    void SelectionChanged(TreeItem*) override {}
    void Repaint() override {}

private:
    // The result is dropped; what counts is that the index has read the tree at this moment.
    void Search() { index_.Find(tree_, "1.3"); }
    TOutline& tree_;
    CaptionIndex& index_;
};

TEST_F(FindItemsTest, TheIndexReadDuringAChangeFollowsTheChange) {
    CaptionIndex index;
    const SearchingListener listener(tree, index);
    Add(Item("OID:1.3.6 dod [DRAFT]"), "OID:1.3.6.2", 9);
    EXPECT_EQ(index.Find(tree, "1.3").items, FindItems(tree, "1.3").items);
    EXPECT_NE(index.Find(tree, "1.3.6.2").best, 0);
    tree.DeleteItem(Item("OID:1.3.6.2"));
    EXPECT_EQ(index.Find(tree, "1.3").items, FindItems(tree, "1.3").items);
    tree.ClearTree();
    EXPECT_THAT(index.Find(tree, "1.3").items, IsEmpty());
}

TEST_F(FindItemsTest, NextAndPreviousWrapAround) {
    // The list is ascending and the current item need not be in it: going back from 6 gives 5.
    // Past either end the search goes on at the other, and an empty list gives 0.
    const std::vector<int> items{3, 5, 9};
    EXPECT_EQ(NextMatch(items, 1, true), 3);
    EXPECT_EQ(NextMatch(items, 3, true), 5);
    EXPECT_EQ(NextMatch(items, 9, true), 3);
    EXPECT_EQ(NextMatch(items, 3, false), 9);
    EXPECT_EQ(NextMatch(items, 6, false), 5);
    EXPECT_EQ(NextMatch({}, 4, true), 0);
}

TEST_F(FindItemsTest, AMissingOidLeadsToItsNearestAncestorByWholeArcs) {
    EXPECT_EQ(FindOidItem(tree, "1.3.6.1"), Item("OID:1.3.6.1 internet"));
    // FindOidItem takes exact matches only; falling back to an ancestor is left to
    // NearestOidAncestor.
    EXPECT_EQ(FindOidItem(tree, "1.3.6.2"), 0);
    const std::pair<std::string, std::string> cases[] = {
        {"1.3.6.1.4.1", "OID:1.3.6.1 internet"},
        {"1.3.6.2", "OID:1.3.6 dod [DRAFT]"},
        // 1.30 is not below 1.3, and 1.300 is not below 1.30.
        {"1.300", "OID:1 iso"},
        {"1.30.5", "OID:1.30"},
        {"2.999.1", "OID:2.999 [DRAFT]"},
        {"3.1", ""},
    };
    // An empty ancestor in the table stands for no item, 0.
    for (const auto& [dotted, ancestor] : cases)
        EXPECT_EQ(NearestOidAncestor(tree, dotted), ancestor.empty() ? 0 : Item(ancestor))
            << dotted;
}

class FindInDescriptionsTest : public FindItemsTest {
protected:
    void SetUp() override {
        // Without the base set-up the tree would be empty and there would be no records to search.
        FindItemsTest::SetUp();
        // mkdtemp needs the six X at the end and overwrites them in place, so the string must be
        // writable.
        std::string pattern =
            (std::filesystem::temp_directory_path() / "nodaria-find-XXXXXX").string();
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        // File names are appended directly to this path, so it has to end in a slash.
        dir = pattern + "/";
    }
    void TearDown() override { std::filesystem::remove_all(dir); }
    // Number 3 becomes 00000003.OID with the same number in its SELF line. A description may
    // itself contain "\r\nDESC" to make a second description line.
    void WriteOid(int number, const std::string& description) {
        // Binary mode writes the CR LF line ends exactly as given.
        std::ofstream out(dir + PadNumber(number, 8) + ".OID", std::ios::binary);
        out << "VERS2022\r\nSELF" << PadNumber(number, 8) << "x\r\nDESC" << description << "\r\n";
    }

    std::string dir;
};

TEST_F(FindInDescriptionsTest, EveryWordMustStandInTheTitleOrTheInformation) {
    WriteOid(1, "International Organization for Standardization");
    WriteOid(3, "US Department of Defense\r\nDESCStandardization of networks");
    WriteOid(4, "The Internet");
    // 6 has no file; 7's file holds a date that cannot be read.
    std::ofstream(dir + "00000007.OID", std::ios::binary)
        << "VERS2022\r\nSELF00000007x\r\nCDATnot a date\r\nDESCstandardization\r\n";

    // Record 7 holds the word as well, but its file cannot be read: it is left out and the search
    // still completes.
    const auto words = FindInDescriptions(tree, dir, FindKey("STANDARDIZATION"), {});
    // The result must be checked before it is dereferenced, since a stopped search returns none.
    ASSERT_TRUE(words);
    EXPECT_THAT(*words, UnorderedElementsAre(1, 3));
    // Both words, in any order, on different lines.
    const auto both = FindInDescriptions(tree, dir, FindKey("networks defense"), {});
    ASSERT_TRUE(both);
    EXPECT_THAT(*both, UnorderedElementsAre(3));
    const auto none = FindInDescriptions(tree, dir, FindKey("x509"), {});
    // A search that ran to its end without a hit gives an empty set, which is different from no
    // result.
    ASSERT_TRUE(none);
    EXPECT_THAT(*none, IsEmpty());
}

TEST_F(FindInDescriptionsTest, ProgressCountsEachRecordOnceAndCanStopTheSearch) {
    WriteOid(1, "standardization");
    // 1.3.6.1 is listed a second time under 2.999: one more item, the same file.
    const int copy = tree.AddChildItem(Item("OID:2.999 [DRAFT]"), "OID:1.3.6.1 internet");
    // Eight OID items now share seven record numbers, so the total stays 7.
    tree.ItemAt(copy).Data = 4;
    std::vector<std::pair<int, int>> calls;
    const auto all = FindInDescriptions(tree, dir, "standardization", [&](int done, int total) {
        calls.emplace_back(done, total);
        return true;
    });
    ASSERT_TRUE(all);
    // Guards the call to back(), which is undefined on an empty vector.
    ASSERT_FALSE(calls.empty());
    // Only record 1 has a file, yet all seven records count towards the progress.
    EXPECT_EQ(calls.back(), std::make_pair(7, 7));
    // One call for each of the seven records and one more.
    EXPECT_EQ(calls.size(), 8U);

    int asked = 0;
    // The callback answers true, true, false, so its third call ends the search. The result is
    // then empty, with no partial set, and the callback is not asked again.
    const auto stopped =
        FindInDescriptions(tree, dir, "standardization", [&](int, int) { return ++asked < 3; });
    EXPECT_FALSE(stopped);
    EXPECT_EQ(asked, 3);
}

} // namespace
} // namespace nodaria
