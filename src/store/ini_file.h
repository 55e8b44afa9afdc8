#pragma once
// Windows-style initialisation files: [section] headers and key=value entries.
// Section and key names match without regard to (ASCII) case; a write changes or adds
// only the one line it needs and leaves every other byte of the file as it was. A UTF-8
// byte-order mark at the start of the file is passed over, and kept.

#include "text/text.h"

#include <string>
#include <string_view>

namespace nodaria {

// The file's bytes, parsed on demand. No I/O: the fuzz target drives this directly.
class IniDocument {
public:
    IniDocument() = default;
    explicit IniDocument(std::string bytes) : bytes_(std::move(bytes)) {}

    // Key names of the first section of that name, in file order; lines starting with ';'
    // are comments. Empty when there is no such section.
    StringList SectionKeys(std::string_view section) const;
    // Value of the first matching key, blanks around it and one pair of enclosing quotes
    // removed, cut to 255 bytes; def when absent.
    std::string ReadString(std::string_view section, std::string_view key,
                           const std::string& def) const;
    // Replaces the key's line, or adds it after the section's last non-blank line, or adds
    // the section at the end.
    void WriteString(std::string_view section, std::string_view key, std::string_view value);

    const std::string& Bytes() const { return bytes_; }

private:
    std::string bytes_;
};

// An IniDocument loaded from a file when opened; WriteString saves it at once.
class IniFile {
public:
    // A file that is missing or cannot be read behaves as an empty one.
    explicit IniFile(std::string fileName);
    StringList ReadSectionKeys(std::string_view section) const { return doc_.SectionKeys(section); }
    std::string ReadString(std::string_view section, std::string_view key,
                           const std::string& def) const {
        return doc_.ReadString(section, key, def);
    }
    // Throws EIniFileError "Unable to write to <file name>" when the file cannot be replaced,
    // or when it exists but could not be read.
    void WriteString(std::string_view section, std::string_view key, std::string_view value);

private:
    std::string fileName_;
    IniDocument doc_;
    bool unreadable_ = false;
};

} // namespace nodaria
