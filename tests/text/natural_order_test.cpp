#include "text/natural_order.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <utility>

namespace nodaria {
namespace {

struct NaturalCase {
    std::string a, b;
    int result;
};

TEST(NaturalCompare, Cases) {
    const NaturalCase cases[] = {
        {"RA2", "RA10", -1},
        {"RA10", "RA10A", -1},
        {"RA9", "RAB", -1},
        {"A2", "A02", -1}, // same number, so the lengths decide
        {"AB", "ABC", -1},
        {"", "a", -1},
        {"", "", 0},
        {"RA", "RA", 0},
        {"1.25", "1.5", -1},
        {"1.19", "1.2", -1},
        {"V1.2.3", "V1.2.10", -1},
        {"ZEBRA", "apple", -1},
        {"\x01", " ", -1},
        {"AB\x01"
         "5",
         "AB C\x01"
         "3",
         -1},
        {"x\xE9", "xz", 1}, // codes are unsigned
        {"a1", "ab", -1},   // a digit against a letter compares by code
        {"7.x", "7.5", -1},
        {"7.x", "7x", 1},    // the point is taken with the 7, then x meets x
        {"7..1", "7.1", -1}, // the second point ends the number 7
        {"A01", "A1.", 0},   // both read 1 and have the same length
        {"x1.50", "x1.5", 1},
        {"a12345678901234567890", "a12345678901234567891", 0}, // doubles cannot tell them apart
        {"9", "10", -1},
        {"A1.", "A1", 1},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(NaturalCompare(c.a, c.b), c.result) << c.a << " vs " << c.b;
        EXPECT_EQ(NaturalCompare(c.b, c.a), -c.result) << c.b << " vs " << c.a;
    }
}

TEST(NaturalCompare, OnlyTheFirst255BytesCount) {
    const std::string base(255, 'r');
    EXPECT_EQ(NaturalCompare(base + "1", base + "2"), 0);
    const std::string digits(255, '7');
    EXPECT_EQ(NaturalCompare(digits + "9", digits + "1"), 0);
}

TEST(NaturalSort, AscendingNaturalOrder) {
    StringList list{"RA10", "ZEBRA", "RA2", "", "apple", "RA10A", "RAB", "RA9", "A02", "A2"};
    NaturalSort(list);
    EXPECT_EQ(list, (StringList{"", "A2", "A02", "RA2", "RA9", "RA10", "RA10A", "RAB", "ZEBRA",
                                "apple"}));
}

TEST(NaturalSort, ReversedListAndEqualEntriesKeepTheirOrder) {
    StringList list{"V10", "V9", "V8", "V7", "V6", "V5", "V4", "V3", "V2", "V1"};
    NaturalSort(list);
    EXPECT_EQ(list, (StringList{"V1", "V2", "V3", "V4", "V5", "V6", "V7", "V8", "V9", "V10"}));

    StringList a{"B", "A1.", "A01"};
    NaturalSort(a);
    EXPECT_EQ(a, (StringList{"A1.", "A01", "B"}));
    StringList b{"B", "A01", "A1."};
    NaturalSort(b);
    EXPECT_EQ(b, (StringList{"A01", "A1.", "B"}));
}

TEST(NaturalSort, ShortListsUnchanged) {
    StringList empty;
    NaturalSort(empty);
    EXPECT_TRUE(empty.empty());
    StringList one{"x"};
    NaturalSort(one);
    EXPECT_EQ(one, StringList{"x"});
}

// The repeated-pass sort as it always ran, kept here as the reference.
void ReferenceSort(StringList& list) {
    const std::size_t n = list.size();
    if (n < 2) return;
    for (std::size_t pass = 0; pass < n; ++pass)
        for (std::size_t j = 0; j + pass < n; ++j)
            if (j + 1 < n && NaturalCompare(list[j], list[j + 1]) > 0)
                std::swap(list[j], list[j + 1]);
}

// RA entries as the tree loader sorts them: name, the character 1, the record number.
std::string Entry(const std::string& name, int number) {
    char id[16];
    std::snprintf(id, sizeof id, "%08d", number);
    return name + '\x01' + id;
}

TEST(NaturalSort, SameAsTheRepeatedPassesOnTrickyLists) {
    const std::string zeros(250, '0');
    const StringList cases[] = {
        {"RA10", "RA2", "RA1", "RA02", "RA2", "RA002", "RA2.", "RA2.0", "RA1.99"},
        {"7.x", "7x", "7.5", "7..1", "7.1", "7", "7.", "x7", ""},
        {"A01", "A1.", "B", "A1", "A1.0", "A01.0"},
        {Entry("RA", 3), Entry("RA", 1), Entry("RA-X", 2), Entry("ra", 4), Entry("RA", 1)},
        // Equal numbers in longer digits: these are not consistently ordered by the comparison,
        // and the passes leave an order of their own.
        {"A2y", "A02", "A2x"},
        {"A2x", "A02", "A2y", "A002", "A2",
         "A2\x01"
         "5"},
        {"RA", "RA0000000000000000000002",
         "RA2\x01"
         "00000001",
         "RA2!", std::string("RA2\0zz", 6), "RA2!" + std::string(30, 'q')},
        {"A" + zeros + "5", "A" + zeros.substr(1) + "5B",
         "A5B\x01"
         "00000007",
         "A5C", "A" + zeros + "6"},
        {"\xE9t\xE9", "ete", "\x01", " ", "",
         "\xFF"
         "9",
         "9\xFF"},
        {"a12345678901234567890", "a12345678901234567891", "a12345678901234567890x", "a1"},
    };
    for (const auto& input : cases) {
        StringList expected = input;
        ReferenceSort(expected);
        StringList got = input;
        NaturalSort(got);
        EXPECT_EQ(got, expected);
    }
}

TEST(NaturalSort, SameAsTheRepeatedPassesOnRandomLists) {
    std::mt19937 rng(20240301);
    auto pick = [&rng](std::size_t n) {
        return std::uniform_int_distribution<std::size_t>(0, n - 1)(rng);
    };
    // Few distinct pieces, so that many texts compare equal and the order of equals shows.
    const char* pieces[] = {"0", "00", "1", "01",   "2", "10",  ".",
                            "a", "B",  "-", "\x01", " ", "\xE9"};
    const char* names[] = {"RA", "RA2", "RA02", "RA10", "ra", "R-A", "", "RA2.5", "RA 1"};
    // Many short lists: each is ordered consistently by the comparison or not, and both kinds
    // come often.
    for (int round = 0; round < 3000; ++round) {
        StringList input(2 + pick(9));
        for (std::string& text : input)
            for (std::size_t p = pick(5); p > 0; --p)
                text += pieces[pick(std::size(pieces))];
        StringList expected = input;
        ReferenceSort(expected);
        StringList got = input;
        NaturalSort(got);
        ASSERT_EQ(got, expected) << "round " << round;
    }
    for (std::size_t size : {2u, 3u, 17u, 400u, 1500u}) {
        StringList texts, entries;
        for (std::size_t k = 0; k < size; ++k) {
            std::string text;
            for (std::size_t p = pick(6); p > 0; --p)
                text += pieces[pick(std::size(pieces))];
            texts.push_back(text);
            entries.push_back(Entry(names[pick(std::size(names))], static_cast<int>(pick(40))));
        }
        for (const StringList& input : {texts, entries}) {
            StringList expected = input;
            ReferenceSort(expected);
            StringList got = input;
            NaturalSort(got);
            EXPECT_EQ(got, expected) << "size " << size;
        }
    }
}

TEST(NaturalSort, LongListsOfEntriesSortInNaturalOrder) {
    StringList list;
    for (int k = 20000; k > 0; --k)
        list.push_back(Entry("RA" + std::to_string(k % 700), k));
    NaturalSort(list);
    for (std::size_t i = 0; i + 1 < list.size(); ++i)
        ASSERT_LE(NaturalCompare(list[i], list[i + 1]), 0) << i;
    EXPECT_EQ(list.front(), Entry("RA0", 700));
    EXPECT_EQ(list.back(), Entry("RA699", 19599));
}

} // namespace
} // namespace nodaria
