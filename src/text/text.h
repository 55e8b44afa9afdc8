#pragma once
// Short-string and date helpers shared by the record files, the tree and the pages.

#include <cstdint>
#include <stdexcept>
#include <string>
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

// Cuts s to its first 255 bytes.
std::string Short(std::string s);

std::string TrimBlanks(const std::string& s);
std::string PadLeft(const std::string& s, int width, char fill);
std::string PadNumber(std::int32_t n, int width);
bool IsAllDigits(const std::string& s);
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
