/*
 * Text, number and date helpers. Many of the text functions pass their input through Short first,
 * so they see at most kShortMax bytes and silently drop the rest. Dates are doubles that count
 * days from 1 January of year 1 as day 1; FormatIsoDate, ParseIsoDate and Today move between that
 * count and the calendar types by kEpochDay. Text that does not parse is reported by throwing
 * EConvertError, and ParseIsoDate relies on StrToInt for its fields.
 */
#include "text/text.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <limits>

namespace nodaria {

namespace {

// Day number of 1 January 1970, so day numbers and sys_days differ by a constant.
const std::int64_t kEpochDay = []() {
    using namespace std::chrono;
    // Year 1 lies 719162 days before 1970, so the constant becomes 1 + 719162 = 719163.
    const sys_days first{year{1} / January / 1};
    return std::int64_t{1} - first.time_since_epoch().count();
}();

std::string NotAnInteger(const std::string& s) {
    return "'" + s + "' is not a valid integer value";
}

// The part of s from 0-based position pos with at most count bytes; empty beyond the end.
std::string Part(const std::string& s, std::size_t pos, std::size_t count) {
    // The test is needed because substr throws when pos lies past the end. A date cut short, such
    // as "2024", thus yields an empty month, which StrToInt rejects with EConvertError.
    return pos < s.size() ? s.substr(pos, count) : std::string();
}

} // namespace

bool SameIgnoringAsciiCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t k = 0; k < a.size(); ++k)
        if (AsciiLower(a[k]) != AsciiLower(b[k])) return false;
    return true;
}

std::string DirectoryPart(const std::string& path) {
    const auto slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

std::string Short(std::string s) {
    if (s.size() > kShortMax) s.resize(kShortMax);
    return s;
}

std::string TrimBlanks(const std::string& s) {
    return std::string(StripBlanks(Short(s)));
}

// The result points into the caller's text, which must outlive it.
std::string_view StripBlanks(std::string_view s) {
    while (!s.empty() && IsBlank(s.front()))
        s.remove_prefix(1);
    while (!s.empty() && IsBlank(s.back()))
        s.remove_suffix(1);
    return s;
}

StringList SplitAtBlanks(std::string_view s) {
    StringList words;
    // Stripping before each test means a run of blanks never makes an empty word, and text of
    // blanks alone gives an empty list. Nothing is cut to kShortMax here.
    for (s = StripBlanks(s); !s.empty(); s = StripBlanks(s)) {
        const auto end = std::find_if(s.begin(), s.end(), IsBlank);
        words.emplace_back(s.begin(), end);
        s.remove_prefix(static_cast<std::size_t>(end - s.begin()));
    }
    return words;
}

std::string PadLeft(const std::string& s, int width, char fill) {
    std::string t = Short(s);
    if (width > static_cast<int>(t.size()))
        t.insert(0, static_cast<std::size_t>(width) - t.size(), fill);
    return Short(std::move(t));
}

std::string PadNumber(std::int32_t n, int width) {
    return PadLeft(std::to_string(n), width, '0');
}

bool IsAllDigits(std::string_view s) {
    s = s.substr(0, kShortMax);
    return !s.empty() && std::all_of(s.begin(), s.end(), IsAsciiDigit);
}

// Appends to list without clearing it, so a caller can gather pieces from several texts.
void SplitText(const std::string& s, StringList& list, const std::string& delimiter) {
    std::string rest = Short(s);
    if (delimiter.empty()) { // no piece could ever end; the whole text is one piece
        list.push_back(rest);
        return;
    }
    for (;;) {
        const std::size_t at = rest.find(delimiter);
        if (at == std::string::npos) {
            list.push_back(rest);
            return;
        }
        list.push_back(rest.substr(0, at));
        rest.erase(0, at + delimiter.size());
        // A delimiter at the very end adds no empty piece: "1.3." gives "1" and "3". One in the
        // middle does, so "1..3" gives "1", "" and "3", and an empty text gives one empty piece.
        if (rest.empty()) return;
    }
}

std::string FileIdOf(const std::string& s) {
    return Short(s).substr(0, 8);
}

// For "000000122.5.4" this gives "2.5.4", and FileIdOf gives "00000012". An entry of 8 bytes or
// fewer has an empty tail.
std::string TailOf(const std::string& s) {
    return Part(Short(s), 8, std::string::npos);
}

std::string JoinLines(const StringList& list) {
    std::string text;
    for (const std::string& entry : list) {
        if (text.size() >= kShortMax) break; // nothing more can be added after the cut
        // The cut may fall inside an entry or its line end, so a full result need not end in CR
        // LF.
        text = Short(text + entry + "\r\n");
    }
    return text;
}

std::string FormatIsoDate(double date) {
    using namespace std::chrono;
    int y = 0;
    unsigned m = 0, d = 0;
    // Beyond the last day the calendar type holds, the date decodes like an unset one.
    const double last = static_cast<double>(
        sys_days{year::max() / December / 31}.time_since_epoch().count() + kEpochDay);
    // The range is tested before the cast, since converting a double that does not fit the integer
    // is undefined. Zero, negative values and NaN fail the test and print as "0000-00-00";
    // 719163.75 loses its fraction and prints as "1970-01-01".
    if (date >= 1.0 && date <= last) {
        const auto n = static_cast<std::int64_t>(std::floor(date));
        const year_month_day ymd{sys_days{days{n - kEpochDay}}};
        y = static_cast<int>(ymd.year());
        m = static_cast<unsigned>(ymd.month());
        d = static_cast<unsigned>(ymd.day());
    }
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.4d-%.2u-%.2u", y, m, d);
    return buf;
}

double ParseIsoDate(const std::string& s) {
    using namespace std::chrono;
    const std::string t = Short(s);
    // Fields are taken by position, so the separators are not looked at, nor is anything after the
    // tenth byte.
    const std::int32_t y = StrToInt(Part(t, 0, 4));
    const std::int32_t m = StrToInt(Part(t, 5, 2));
    const std::int32_t d = StrToInt(Part(t, 8, 2));
    if (y < 1 || y > 9999 || m < 1 || m > 12 || d < 1 || d > 31)
        throw EConvertError("Invalid argument to date encode");
    const year_month_day ymd{year{y}, month{static_cast<unsigned>(m)},
                             day{static_cast<unsigned>(d)}};
    // Catches a day past the end of its month, 29 February included.
    if (!ymd.ok()) throw EConvertError("Invalid argument to date encode");
    return static_cast<double>(sys_days{ymd}.time_since_epoch().count() + kEpochDay);
}

// The day is the local one, not UTC, and the result is a whole number without a time of day.
double Today() {
    using namespace std::chrono;
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    const year_month_day ymd{year{local.tm_year + 1900},
                             month{static_cast<unsigned>(local.tm_mon + 1)},
                             day{static_cast<unsigned>(local.tm_mday)}};
    return static_cast<double>(sys_days{ymd}.time_since_epoch().count() + kEpochDay);
}

std::int32_t StrToInt(const std::string& s) {
    std::size_t i = 0;
    bool negative = false;
    if (i < s.size() && (s[i] == '-' || s[i] == '+')) negative = s[i++] == '-';
    if (i == s.size()) throw EConvertError(NotAnInteger(s));
    // The limit is a magnitude: 2147483648 after a minus sign, otherwise 2147483647, so the lowest
    // 32-bit value still parses.
    const std::int64_t limit =
        negative ? -static_cast<std::int64_t>(std::numeric_limits<std::int32_t>::min())
                 : std::numeric_limits<std::int32_t>::max();
    std::int64_t value = 0;
    for (; i < s.size(); ++i) {
        const char c = s[i];
        if (!IsAsciiDigit(c)) throw EConvertError(NotAnInteger(s));
        value = value * 10 + (c - '0');
        // Testing after each digit keeps value far below the 64-bit range, however long the text
        // is.
        if (value > limit) throw EConvertError(NotAnInteger(s));
    }
    return static_cast<std::int32_t>(negative ? -value : value);
}

} // namespace nodaria
