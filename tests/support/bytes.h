#pragma once
// Byte-exact file access for tests, and record files written as their lines.

#include "text/text.h"

#include <fstream>
#include <initializer_list>
#include <iterator>
#include <string>
#include <vector>

namespace nodaria::test {

// The file's bytes; empty when it is missing.
inline std::string ReadBytes(const std::string& fileName) {
    std::ifstream in(fileName, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Replaces the file by these bytes; false when it cannot be written.
inline bool WriteBytes(const std::string& fileName, const std::string& bytes) {
    std::ofstream out(fileName, std::ios::binary | std::ios::trunc);
    out << bytes;
    return static_cast<bool>(out);
}

// The bytes of a record file of these lines, each followed by CR LF.
inline std::string Crlf(const std::vector<std::string>& lines) {
    std::string bytes;
    for (const std::string& line : lines)
        bytes += line + "\r\n";
    return bytes;
}
inline std::string Crlf(std::initializer_list<std::string> lines) {
    return Crlf(std::vector<std::string>(lines));
}

// Today as a record file stores it (CDAT, UDAT).
inline std::string TodayText() {
    return FormatIsoDate(Today());
}

} // namespace nodaria::test
