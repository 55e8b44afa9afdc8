#pragma once
// The line format shared by OID and RA files.

#include <algorithm>
#include <string>
#include <string_view>

#include "text/text.h"

namespace nodaria {

// Calls fn for each line as the readers see it: a line ends at CR (an LF right after it
// belongs to the line end, any other LF is an ordinary byte), Ctrl-Z ends the file, and only
// the first 255 bytes of a line are passed on.
template <class F> void ForEachRecordLine(std::string_view bytes, F&& fn) {
    const std::size_t eof = std::min(bytes.find('\x1a'), bytes.size());
    std::size_t pos = 0;
    while (pos < eof) {
        const std::size_t cr = std::min(bytes.find('\r', pos), eof);
        fn(bytes.substr(pos, std::min(cr - pos, kShortMax)));
        pos = cr;
        if (pos < eof && ++pos < eof && bytes[pos] == '\n') ++pos;
    }
}

// Tag and value as one line of at most 255 bytes, then CR LF.
inline void AppendRecordLine(std::string& out, std::string_view tag, std::string_view value) {
    const std::size_t room = kShortMax - tag.size();
    out.append(tag);
    out.append(value.substr(0, std::min(value.size(), room)));
    out.append("\r\n");
}

// A whole line (an extra line kept as read), cut to 255 bytes, then CR LF.
inline void AppendRecordLine(std::string& out, std::string_view line) {
    AppendRecordLine(out, std::string_view(), line);
}

// The first 8 bytes of a SELF or SUPR value and the rest (as FileIdOf and TailOf split).
inline void SplitRecordNumber(std::string_view value, std::string& id, std::string& tail) {
    id.assign(value.substr(0, std::min<std::size_t>(value.size(), 8)));
    tail.assign(value.size() > 8 ? value.substr(8) : std::string_view());
}

} // namespace nodaria
