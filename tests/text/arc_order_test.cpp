/*
 * Checks how dotted OIDs compare and how lists of entries sort by them. Hand-written tables fix
 * the comparison for whole OIDs, for single arcs and for lists of arcs. The sort tests then put
 * that same comparison into a plain exchange sort and demand the identical list from SortChildren,
 * with ties in the same places. The references are thus only as right as the comparison, which the
 * tables have to prove.
 */
#include "text/arc_order.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <random>
#include <utility>
#include <vector>

namespace nodaria {
namespace {

struct OidCase {
    std::string x, y;
    int result;
};

// Arcs compare as numbers, so "2.999.2" comes before "2.999.10". An empty arc on both sides at the
// same place ends the comparison as equal: "1..3" and "1..2" give 0 although 3 and 2 differ.
// "1.2." equals "1.2" because splitting drops the empty piece after a final point.
TEST(CompareOids, ArcByArc) {
    const OidCase cases[] = {
        {"2.999.2", "2.999.10", -1},
        {"1.10", "1.9", 1},
        {"1.2", "1.2", 0},
        {"1.2", "1.2.0", -1},
        {"1.2.3", "1.2", 1},
        {"1.02", "1.2", 0},
        {"1.2.", "1.2", 0},
        {"1..3", "1..2", 0},
        {"1..3", "1.0.3", -1},
        {".1", "1", -1},
        {"", "1", -1},
        {"", "", 0},
        {"", ".", 0},
        {"1.a", "1.9", 1},
        {"1.ab", "1.9", 1},
        {"1.0", "1.", 1},
        {"2.25.329800735698586629295641978511506172918", "2.25.99", 1},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(CompareOids(c.x, c.y), c.result) << c.x << " vs " << c.y;
        // The swapped pair must give the negated result, so a rule applied to one side only shows
        // up.
        EXPECT_EQ(CompareOids(c.y, c.x), -c.result) << c.y << " vs " << c.x;
    }
}

TEST(CompareDigitStrings, AnyLength) {
    // Thirty digits fit no built-in integer, so the arcs have to be compared as text.
    const std::string thirty(30, '9');
    EXPECT_EQ(CompareDigitStrings(thirty, "99"), 1);
    EXPECT_EQ(CompareDigitStrings("99", thirty), -1);
    const std::string forty = "1234567890123456789012345678901234567890";
    std::string forty1 = forty;
    // The two differ in the fortieth digit alone, 0 against 1, which a conversion to double would
    // lose.
    forty1.back() = '1';
    EXPECT_EQ(CompareDigitStrings(forty, forty1), -1);
    EXPECT_EQ(CompareDigitStrings(forty1, forty), 1);
    EXPECT_EQ(CompareDigitStrings(forty, forty), 0);
    // The shorter text counts as padded with zeros on the left, so "007" equals "7" and an empty
    // text equals "0".
    EXPECT_EQ(CompareDigitStrings("007", "7"), 0);
    EXPECT_EQ(CompareDigitStrings("", "0"), 0);
    EXPECT_EQ(CompareDigitStrings("", ""), 0);
}

TEST(CompareDigitStrings, UnsignedCharacterCodes) {
    // Code 192 must rank above "9"; read as a signed char it would be negative and rank below.
    EXPECT_EQ(CompareDigitStrings("\xC0", "9"), 1);
    EXPECT_EQ(CompareDigitStrings("-1", "5"), -1); // "-" is below the padding "0"
}

TEST(CompareArcLists, MissingArcsAndFirstEmptyArc) {
    EXPECT_EQ(CompareArcLists({}, {}), 0);
    EXPECT_EQ(CompareArcLists({}, {""}), 0);
    EXPECT_EQ(CompareArcLists({"1"}, {}), 1);
    // A missing arc is below even a zero arc, yet equal to an empty one, as the pair {} and {""}
    // shows.
    EXPECT_EQ(CompareArcLists({}, {"0"}), -1);
    EXPECT_EQ(CompareArcLists({"1", "", "5"}, {"1", "", "2"}), 0);
    EXPECT_EQ(CompareArcLists({"1", "", "5"}, {"1"}), 0);
}

// Exchange sort with a shrinking range and an early stop, kept here as the reference.
template <class T, class Compare> void ExchangeSort(std::vector<T>& list, Compare compare) {
    std::size_t n = list.size();
    while (n > 1) {
        bool exchanged = false;
        for (std::size_t i = 0; i + 2 <= n; ++i) {
            // Only a strictly greater entry moves, so equal entries keep their order and the sort
            // is stable.
            if (compare(list[i], list[i + 1]) > 0) {
                std::swap(list[i], list[i + 1]);
                exchanged = true;
            }
        }
        if (!exchanged) break;
        // A pass carries the greatest entry to the end of the range, so the next pass can leave it
        // out.
        --n;
    }
}

void ReferenceSort(StringList& list) {
    ExchangeSort(list, [](const std::string& a, const std::string& b) {
        return CompareOids(TailOf(a), TailOf(b));
    });
}

// The same, with each OID split once (what CompareOids does per call), so that thousands of
// entries stay quick.
void ReferenceSortPresplit(StringList& list) {
    using Item = std::pair<std::string, StringList>;
    // The whole entry travels beside its arcs, so that it can be written back after the sort.
    std::vector<Item> items;
    for (const std::string& entry : list) {
        StringList arcs;
        SplitText(TailOf(entry), arcs, ".");
        items.emplace_back(entry, std::move(arcs));
    }
    ExchangeSort(items,
                 [](const Item& a, const Item& b) { return CompareArcLists(a.second, b.second); });
    for (std::size_t i = 0; i < list.size(); ++i)
        list[i] = items[i].first;
}

// Gives each OID an eight-digit number in list order: "1.3", "1.10" become "000000011.3",
// "000000021.10". The numbers tell equal OIDs apart, which makes a change in their order visible.
StringList Entries(std::initializer_list<const char*> oids) {
    StringList list;
    int number = 1;
    for (const char* oid : oids) {
        char id[16];
        std::snprintf(id, sizeof id, "%08d", number++);
        list.push_back(id + std::string(oid));
    }
    return list;
}

TEST(SortChildren, ArcOrderOnTheOidPart) {
    StringList list = Entries({"1.3", "1.10", "1.2"});
    SortChildren(list);
    EXPECT_EQ(list, (StringList{"000000031.2", "000000011.3", "000000021.10"}));
}

// Entries of eight characters have an empty OID and come first; 00000007 stays ahead of 00000001,
// since the number takes no part in the comparison. "2.05" ties with "2.5" and also keeps its
// place.
TEST(SortChildren, KeepsEqualOidsInOrderAndPutsBareNumbersFirst) {
    StringList list{"000000092.5", "000000032.5", "00000007", "000000042.05", "00000001"};
    SortChildren(list);
    EXPECT_EQ(list,
              (StringList{"00000007", "00000001", "000000092.5", "000000032.5", "000000042.05"}));
}

TEST(SortChildren, EmptyAndSingleListsUnchanged) {
    StringList empty;
    SortChildren(empty);
    EXPECT_TRUE(empty.empty());
    StringList one{"junk"};
    SortChildren(one);
    EXPECT_EQ(one, StringList{"junk"});
}

TEST(SortChildren, SameAsExchangeSortOnTrickyLists) {
    const StringList cases[] = {
        Entries({"1.2", "1.2", "1.2"}),
        Entries({"1..3", "1..2", "1.0.3", "1", "1.", "1..1"}),
        Entries({"", "1", "", ".1", "."}),
        Entries({"1.a", "1.9", "1.ab", "1.10", "1.09", "1.-1"}),
        Entries({"2.999.10", "2.999.2", "2.999.", "2.999", "2.999.02", "2.999.2.1"}),
        Entries({"5", "4", "3", "2", "1", "0", "00"}),
        Entries({"1.1", "1.2", "1.3", "1.4", "1.0"}), // one small arc appended at the end
        StringList{"short", "1234567", "000000011.2", "12345678", "000000021.1"},
    };
    for (const auto& input : cases) {
        StringList expected = input;
        ReferenceSort(expected);
        StringList got = input;
        SortChildren(got);
        EXPECT_EQ(got, expected);
    }
}

TEST(SortChildren, SameAsExchangeSortOnRandomLists) {
    std::mt19937 rng(20240301);
    // Few distinct arcs, so many OIDs compare equal and stability shows.
    const char* arcs[] = {"", "0", "00", "1", "01", "2", "9", "10", "010", "a", "x1"};
    // Gives an index from 0 to n - 1; n must not be 0, or n - 1 wraps round to the largest value.
    auto pick = [&rng](std::size_t n) {
        return std::uniform_int_distribution<std::size_t>(0, n - 1)(rng);
    };
    // At 2500 entries the exchange sort may need about three million comparisons, hence the
    // presplit reference.
    for (std::size_t size : {2u, 3u, 17u, 400u, 2500u}) {
        StringList input;
        for (std::size_t k = 0; k < size; ++k) {
            char id[32];
            std::snprintf(id, sizeof id, "%08zu", k);
            std::string oid;
            // Zero to four arcs, so some entries have no OID at all.
            const std::size_t count = pick(5);
            for (std::size_t a = 0; a < count; ++a)
                oid += (a ? "." : "") + std::string(arcs[pick(std::size(arcs))]);
            if (pick(8) == 0) oid += ".";
            input.push_back(id + oid);
        }
        StringList expected = input;
        ReferenceSortPresplit(expected);
        StringList got = input;
        SortChildren(got);
        EXPECT_EQ(got, expected) << "size " << size;
    }
}

} // namespace
} // namespace nodaria
