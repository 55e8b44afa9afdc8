/*
 * Checks the text helpers: cutting, trimming, padding, splitting and joining, then the conversions
 * between text and dates or integers. Most tests run a table of inputs through one function, and
 * the failure tests also compare the exact message of the exception. Two rules recur: many helpers
 * see only the first 255 bytes of a text, and bytes count as unsigned codes, so those above 127
 * are never blanks.
 */
#include "text/text.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <ctime>
#include <limits>

namespace nodaria {
namespace {

TEST(Short, CutsToFirst255Bytes) {
    EXPECT_EQ(Short(std::string(300, 'q')), std::string(255, 'q'));
    EXPECT_EQ(Short(std::string(255, 'q')), std::string(255, 'q'));
    EXPECT_EQ(Short(""), "");
}

struct TrimCase {
    std::string in, out;
};

// Every code from 0 to 32 is a blank, the NUL included. The case holding a NUL passes its length,
// 5, because the literal would otherwise end at that first byte.
TEST(TrimBlanks, RemovesCodesUpTo32AtBothEnds) {
    const TrimCase cases[] = {
        {"", ""},
        {"\t\r\n  \r\n", ""},
        {"\r\na\r\n", "a"},
        {" a  b ", "a  b"},
        {std::string("\0\x01x\x1f\x20", 5), "x"},
        {"\xA0x\xA0", "\xA0x\xA0"}, // 160 is an ordinary character
        {"\x7F", "\x7F"},
        {"\xFFy ", "\xFFy"}, // a signed-char test would take 255 for a blank
    };
    for (const auto& c : cases)
        EXPECT_EQ(TrimBlanks(c.in), c.out) << '"' << c.in << '"';
}

TEST(TrimBlanks, WorksOnTheShortStringOnly) {
    // The blanks after byte 255 are cut away before trimming; the ones inside remain.
    const std::string s = std::string(254, 'a') + "  b";
    // The text has 257 bytes. The cut leaves 254 letters and one blank, which the trimming then
    // removes; trimming before cutting would leave that blank at the end.
    EXPECT_EQ(TrimBlanks(s), std::string(254, 'a'));
}

using ::testing::ElementsAre;
using ::testing::IsEmpty;

// The long line has 304 bytes and loses only its outer blanks, so no cut to 255 happens here.
TEST(StripBlanks, TakesTheSameBlanksOffTheWholeText) {
    const std::string longLine = " " + std::string(300, 'a') + " b\t";
    EXPECT_EQ(StripBlanks(longLine), std::string(300, 'a') + " b");
    EXPECT_EQ(StripBlanks(std::string("\0\x01x\x1f\x20", 5)), "x");
    EXPECT_EQ(StripBlanks("\xA0x\xFF "), "\xA0x\xFF");
    EXPECT_EQ(StripBlanks(" \r\n"), "");
}

// A run of blanks is one gap, so leading, trailing or repeated blanks yield no empty pieces,
// unlike the delimiters of SplitText.
TEST(SplitAtBlanks, GivesTheRunsBetweenBlanks) {
    EXPECT_THAT(SplitAtBlanks(""), IsEmpty());
    EXPECT_THAT(SplitAtBlanks(" \t "), IsEmpty());
    EXPECT_THAT(SplitAtBlanks("a"), ElementsAre("a"));
    EXPECT_THAT(SplitAtBlanks("\tid-one  id-two\r\nthree "),
                ElementsAre("id-one", "id-two", "three"));
    EXPECT_THAT(SplitAtBlanks("x\xA0y"), ElementsAre("x\xA0y"));
}

struct PadCase {
    std::string in;
    int width;
    char fill;
    std::string out;
};

// The width is a minimum: longer text stays whole, and a zero or negative width changes nothing.
TEST(PadLeft, FillsUpToWidthAndNeverCuts) {
    const PadCase cases[] = {
        {"123", 8, '0', "00000123"},
        {"123456789", 8, '0', "123456789"},
        {"", 3, 'x', "xxx"},
        {"abc", 3, '0', "abc"},
        {"abc", 0, '0', "abc"},
        {"abc", -4, '0', "abc"},
        {"", 255, 'z', std::string(255, 'z')},
    };
    for (const auto& c : cases)
        EXPECT_EQ(PadLeft(c.in, c.width, c.fill), c.out) << c.in << " to " << c.width;
}

TEST(PadNumber, PadsDecimalTextWithZeros) {
    EXPECT_EQ(PadNumber(0, 8), "00000000");
    EXPECT_EQ(PadNumber(42, 8), "00000042");
    // Nine digits exceed the width of 8 and must all survive, since a cut number would be a
    // different one.
    EXPECT_EQ(PadNumber(100000000, 8), "100000000");
    EXPECT_EQ(PadNumber(std::numeric_limits<std::int32_t>::max(), 8), "2147483647");
    EXPECT_EQ(PadNumber(7, 1), "7");
    EXPECT_EQ(PadNumber(7, 3), "007");
}

TEST(IsAllDigits, NeedsAtLeastOneDigitAndNothingElse) {
    EXPECT_FALSE(IsAllDigits(""));
    EXPECT_FALSE(IsAllDigits("12a"));
    EXPECT_FALSE(IsAllDigits("-1"));
    EXPECT_FALSE(IsAllDigits(" 1"));
    // "/" and ":" are the codes just below "0" and just above "9", so a range test that is off by
    // one fails here.
    EXPECT_FALSE(IsAllDigits("1/"));
    EXPECT_FALSE(IsAllDigits("1:"));
    EXPECT_TRUE(IsAllDigits("007"));
    EXPECT_TRUE(IsAllDigits("0"));
    // Like every short-string test, it looks at the first 255 bytes alone.
    EXPECT_TRUE(IsAllDigits(std::string(255, '1') + "x"));
    // Here the x is byte 255, the last one looked at; after 255 digits it would be byte 256 and go
    // unseen.
    EXPECT_FALSE(IsAllDigits(std::string(254, '1') + "x"));
}

struct SplitCase {
    std::string in, delimiter;
    StringList out;
};

// A delimiter at the end closes the last piece without opening another: "a.b." gives two pieces,
// and "a.." gives "a" and one empty piece. An empty text still gives one empty piece. A delimiter
// of two characters counts only as a whole, so in "x\r\r\ny" the first CR stays with the x.
TEST(SplitText, PieceRules) {
    const SplitCase cases[] = {
        {"1.3.6", ".", {"1", "3", "6"}},
        {"1..3", ".", {"1", "", "3"}},
        {"abc", ".", {"abc"}},
        {"", ".", {""}},
        {"a.b.", ".", {"a", "b"}},
        {".a", ".", {"", "a"}},
        {".", ".", {""}},
        {"a..", ".", {"a", ""}},
        {"x\r\ny\r\n", "\r\n", {"x", "y"}},
        {"x\r\n\r\ny", "\r\n", {"x", "", "y"}},
        {"x\ry\nz", "\r\n", {"x\ry\nz"}},
        {"x\r\r\ny", "\r\n", {"x\r", "y"}},
    };
    for (const auto& c : cases) {
        // The list must be new for each case, because SplitText appends to it.
        StringList list;
        SplitText(c.in, list, c.delimiter);
        EXPECT_EQ(list, c.out) << '"' << c.in << '"';
    }
}

TEST(SplitText, AppendsToWhatTheListHolds) {
    StringList list{"keep"};
    SplitText("a.b", list, ".");
    EXPECT_EQ(list, (StringList{"keep", "a", "b"}));
}

TEST(SplitText, SplitsOnlyTheFirst255Bytes) {
    StringList list;
    // The 254 letters and the first point fill the 255 bytes. That point then ends the text, so no
    // empty piece follows it.
    SplitText(std::string(254, 'a') + ".b.c", list, ".");
    EXPECT_EQ(list, (StringList{std::string(254, 'a')}));
}

// A text of up to eight characters is all id and has an empty tail; neither function fails on
// short input.
TEST(FileIdAndTail, SplitAfterTheEighthCharacter) {
    const struct {
        std::string in, id, tail;
    } cases[] = {
        {"000000072.999.10", "00000007", "2.999.10"},
        {"1234", "1234", ""},
        {"12345678", "12345678", ""},
        {"123456789", "12345678", "9"},
        {"", "", ""},
        {"abcdefghRA one", "abcdefgh", "RA one"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(FileIdOf(c.in), c.id) << c.in;
        EXPECT_EQ(TailOf(c.in), c.tail) << c.in;
    }
}

TEST(JoinLines, EndsEveryEntryWithCrLf) {
    EXPECT_EQ(JoinLines({}), "");
    EXPECT_EQ(JoinLines({"a", "b"}), "a\r\nb\r\n");
    EXPECT_EQ(JoinLines({"", ""}), "\r\n\r\n");
}

TEST(JoinLines, CutsTo255) {
    // Each entry takes 4 bytes with its CR LF. 255 is 63 times 4 plus 3, so the result ends with
    // "ab" and a lone CR.
    const StringList many(200, "ab");
    std::string joined;
    for (const auto& e : many)
        joined += e + "\r\n";
    const std::string got = JoinLines(many);
    EXPECT_EQ(got, joined.substr(0, 255));
    EXPECT_EQ(got.substr(250), "\r\nab\r"); // the cut falls between CR and LF

    EXPECT_EQ(JoinLines({std::string(300, 'x'), "y"}), std::string(255, 'x'));
    // 254 letters leave room for the CR alone; the LF and the next entry are lost.
    EXPECT_EQ(JoinLines({std::string(254, 'x'), "y"}), std::string(254, 'x') + "\r");
}

// Day numbers checked against an independent calendar (day 1 = 0001-01-01).
struct DateCase {
    std::string text;
    double day;
};

// The days sit at the edges of the calendar rules: 1600 and 2000 are leap years, being divisible
// by 400, while 1900 is not. Day 738945 is the leap day of 2024 and 738946 the first of March.
const DateCase kDates[] = {
    {"0001-01-01", 1},      {"0001-12-31", 365},    {"1600-02-29", 584082},
    {"1900-03-01", 693655}, {"1970-01-01", 719163}, {"2000-02-29", 730179},
    {"2024-02-29", 738945}, {"2024-03-01", 738946}, {"9999-12-31", 3652059},
};

TEST(Dates, FormatAndParseKnownDays) {
    for (const auto& c : kDates) {
        EXPECT_EQ(FormatIsoDate(c.day), c.text);
        EXPECT_EQ(ParseIsoDate(c.text), c.day) << c.text;
    }
}

TEST(FormatIsoDate, BelowDayOneIsUnset) {
    EXPECT_EQ(FormatIsoDate(0.0), "0000-00-00");
    EXPECT_EQ(FormatIsoDate(0.999), "0000-00-00");
    EXPECT_EQ(FormatIsoDate(-738946.0), "0000-00-00");
    // Comparisons with NaN are false, so a plain test for a day below 1 would let it through.
    EXPECT_EQ(FormatIsoDate(std::numeric_limits<double>::quiet_NaN()), "0000-00-00");
}

// The fraction is the time of day and is dropped, .75 being 18:00. The day after 9999-12-31 still
// formats, with a five-digit year, but a value as huge as 1e300 gives the unset date.
TEST(FormatIsoDate, IgnoresTimeOfDayAndYearsPast9999) {
    EXPECT_EQ(FormatIsoDate(738946.75), "2024-03-01");
    EXPECT_EQ(FormatIsoDate(3652060), "10000-01-01");
    EXPECT_EQ(FormatIsoDate(1e300), "0000-00-00");
}

// The fields are taken by position, so the separators may be any characters and whatever follows
// the tenth character is ignored.
TEST(ParseIsoDate, LooksOnlyAtTheThreeFields) {
    EXPECT_EQ(ParseIsoDate("2024/03/01"), 738946);
    EXPECT_EQ(ParseIsoDate("2024-03-01 and then some"), 738946);
    EXPECT_EQ(ParseIsoDate("2024-03-01X"), 738946);
}

struct BadDate {
    std::string text, message;
};

// A field that is no integer is quoted in the message; integers that form no date give the encode
// message. "2024-3-1" fails on "3-", the two characters where the month belongs, whereas "-001"
// reads as the integer -1 and fails only as a year.
TEST(ParseIsoDate, Failures) {
    const std::string encode = "Invalid argument to date encode";
    const BadDate cases[] = {
        {"2023-02-29", encode},
        {"1900-02-29", encode},
        {"2024-04-31", encode},
        {"2024-13-01", encode},
        {"2024-00-10", encode},
        {"2024-01-00", encode},
        {"0000-01-01", encode},
        {"-001-01-01", encode},
        {"2024-3-1", "'3-' is not a valid integer value"},
        {"", "'' is not a valid integer value"},
        {"2024-03", "'' is not a valid integer value"},
        {"2024-03-", "'' is not a valid integer value"},
        {"abcd-01-01", "'abcd' is not a valid integer value"},
        {" 2024-01-01", "' 202' is not a valid integer value"},
        {"2024-01-3x", "'3x' is not a valid integer value"},
    };
    for (const auto& c : cases) {
        try {
            ParseIsoDate(c.text);
            // Reached only when the call returns normally; it records the failure and the loop
            // goes on with the next case.
            ADD_FAILURE() << "no failure for " << c.text;
        } catch (const EConvertError& e) {
            EXPECT_EQ(std::string(e.what()), c.message) << c.text;
        }
    }
}

TEST(ParseIsoDate, ShortDayFieldIsStillRead) {
    // A one-digit day at the very end is a valid field.
    EXPECT_EQ(ParseIsoDate("2024-03-1"), 738946);
}

// The clock is read before and after the call, so midnight passing in between cannot fail the
// comparison of dates.
TEST(Today, IsTheLocalCalendarDate) {
    auto local = [] {
        const std::time_t now = std::time(nullptr);
        std::tm tm{};
        localtime_r(&now, &tm);
        char buf[16];
        std::strftime(buf, sizeof buf, "%Y-%m-%d", &tm);
        return std::string(buf);
    };
    const std::string before = local();
    const std::string today = FormatIsoDate(Today());
    const std::string after = local();
    EXPECT_TRUE(today == before || today == after) << today;
    EXPECT_EQ(Today(), std::floor(Today()));
}

// The range applies to the value, not the length: 23 characters that read 42 are accepted. The
// lowest value has no positive counterpart in 32 bits, so it cannot be read as a positive number
// and then negated.
TEST(StrToInt, AcceptsSignedDecimalIn32Bits) {
    const struct {
        std::string in;
        std::int32_t out;
    } cases[] = {
        {"0", 0},
        {"-0", 0},
        {"+5", 5},
        {"007", 7},
        {"2147483647", 2147483647},
        {"-2147483648", std::numeric_limits<std::int32_t>::min()},
        {"00000000000000000000042", 42},
    };
    for (const auto& c : cases)
        EXPECT_EQ(StrToInt(c.in), c.out) << c.in;
}

// The numbers one past each end of the range must fail, as must one too large even for 64 bits.
// Blanks are not trimmed first, and the message quotes the input unchanged.
TEST(StrToInt, RejectsEverythingElse) {
    for (const std::string s : {"", "-", "+", " 1", "1 ", "1a", "0x10", "--1", "+-1", "1.0",
                                "2147483648", "-2147483649", "99999999999999999999"}) {
        try {
            StrToInt(s);
            ADD_FAILURE() << "accepted " << s;
        } catch (const EConvertError& e) {
            EXPECT_EQ(std::string(e.what()), "'" + s + "' is not a valid integer value");
        }
    }
}

} // namespace
} // namespace nodaria
