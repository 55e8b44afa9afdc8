#include "text/natural_order.h"

#include <gtest/gtest.h>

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

} // namespace
} // namespace nodaria
