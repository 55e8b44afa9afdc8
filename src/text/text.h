#pragma once
// Short-string and date helpers shared by the record files, the tree and the pages.

#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace nodaria {

using StringList = std::vector<std::string>;

// Every stored, compared or file text is cut to this many bytes.
inline constexpr std::size_t kShortMax = 255;

// A conversion that cannot be done; what() is the failure's text.
class EConvertError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// ASCII character classes: bytes above 127, Latin-1 letters included, are none of them.
constexpr bool IsAsciiDigit(char c) {
    return c >= '0' && c <= '9';
}
constexpr bool IsAsciiLower(char c) {
    return c >= 'a' && c <= 'z';
}
constexpr bool IsAsciiUpper(char c) {
    return c >= 'A' && c <= 'Z';
}
constexpr char AsciiLower(char c) {
    return IsAsciiUpper(c) ? static_cast<char>(c - 'A' + 'a') : c;
}
constexpr char AsciiUpper(char c) {
    return IsAsciiLower(c) ? static_cast<char>(c - 'a' + 'A') : c;
}
// What TrimBlanks takes off: every byte up to the space, control characters included.
constexpr bool IsBlank(char c) {
    return static_cast<unsigned char>(c) <= 32;
}
// Equal when the letters A-Z are taken as a-z; every other byte must match exactly.
bool SameIgnoringAsciiCase(std::string_view a, std::string_view b);
// The part of a path up to and including its last "/"; empty when it has none.
std::string DirectoryPart(const std::string& path);

// Cuts s to its first 255 bytes.
std::string Short(std::string s);

std::string TrimBlanks(const std::string& s);
// Blanks off both ends of the whole text, without the cut to 255: for the lines of a list
// read in, which may be longer than any stored text.
std::string_view StripBlanks(std::string_view s);
// The runs of s between blanks, in order.
StringList SplitAtBlanks(std::string_view s);
std::string PadLeft(const std::string& s, int width, char fill);
std::string PadNumber(std::int32_t n, int width);
// Whether the first 255 bytes are one digit or more and nothing else.
bool IsAllDigits(std::string_view s);
void SplitText(const std::string& s, StringList& list, const std::string& delimiter);
std::string FileIdOf(const std::string& s);
std::string TailOf(const std::string& s);
std::string JoinLines(const StringList& list);

// Day numbers: 1 January of year 1 (proleptic Gregorian) is day 1.
std::string FormatIsoDate(double date);
double ParseIsoDate(const std::string& s);
// Today's date as a day number (local calendar date).
double Today();
// Decimal text to a signed 32-bit integer; otherwise EConvertError
// "'%s' is not a valid integer value".
std::int32_t StrToInt(const std::string& s);

} // namespace nodaria
