#pragma once
// Record texts are Latin-1 bytes; what goes out of or comes into the command line is UTF-8.

#include <cstddef>
#include <optional>
#include <string>

namespace nodaria {

std::string Latin1ToUtf8(const std::string& latin1);

// The Latin-1 bytes of a UTF-8 text, or nothing when it holds a character above U+00FF or is
// not UTF-8 at all; badAt then gets the byte offset of the first such character.
std::optional<std::string> Utf8ToLatin1(const std::string& utf8, std::size_t* badAt = nullptr);

// A JSON string literal, quotes included, of Latin-1 bytes.
std::string JsonString(const std::string& latin1);

} // namespace nodaria
