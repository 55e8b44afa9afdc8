/*
 * Converts record texts between Latin-1 and UTF-8 and quotes them for JSON, with no state shared
 * between calls. JsonString runs Latin1ToUtf8 first, so its escaping works on UTF-8 bytes.
 */
#include "registry/utf8.h"

namespace nodaria {

std::string Latin1ToUtf8(const std::string& latin1) {
    std::string out;
    out.reserve(latin1.size());
    for (const char ch : latin1) {
        const auto c = static_cast<unsigned char>(ch);
        if (c < 0x80) {
            out.push_back(ch);
        } else {
            // The top two bits go into the lead byte and the low six into the second: E9 becomes
            // C3 A9.
            out.push_back(static_cast<char>(0xC0 | (c >> 6)));
            out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
        }
    }
    return out;
}

std::optional<std::string> Utf8ToLatin1(const std::string& utf8, std::size_t* badAt) {
    std::string out;
    out.reserve(utf8.size());
    for (std::size_t i = 0; i < utf8.size(); ++i) {
        const auto c = static_cast<unsigned char>(utf8[i]);
        if (c < 0x80) {
            out.push_back(utf8[i]);
            continue;
        }
        // Only C2 and C3 lead to U+0080..U+00FF; every other lead byte is out of range or
        // not UTF-8.
        const bool pair = (c == 0xC2 || c == 0xC3) && i + 1 < utf8.size() &&
                          (static_cast<unsigned char>(utf8[i + 1]) & 0xC0) == 0x80;
        if (!pair) {
            // Set only on failure, so a caller's value is left alone when the text converts.
            if (badAt) *badAt = i;
            return std::nullopt;
        }
        // The reverse of the split above: C3 A9 gives C0 | 29, which is E9.
        out.push_back(static_cast<char>(((c & 0x03) << 6) |
                                        (static_cast<unsigned char>(utf8[i + 1]) & 0x3F)));
        // Steps over the second byte; the loop's own step passes the lead.
        ++i;
    }
    return out;
}

std::string JsonString(const std::string& latin1) {
    static const char hex[] = "0123456789abcdef";
    std::string out = "\"";
    for (const char ch : Latin1ToUtf8(latin1)) {
        // Unsigned, since a negative char from 80 up would pass the control character test below.
        const auto c = static_cast<unsigned char>(ch);
        if (ch == '"' || ch == '\\') {
            out.push_back('\\');
            out.push_back(ch);
        } else if (c < 0x20) {
            out += "\\u00";
            out.push_back(hex[c >> 4]);
            out.push_back(hex[c & 15]);
        } else {
            out.push_back(ch);
        }
    }
    out.push_back('"');
    return out;
}

} // namespace nodaria
