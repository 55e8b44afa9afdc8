#pragma once
// An RA record's bytes changed where they lie. The RA root of 100,000 RAs is some 3 MB in as
// many lines: reading every line into a record to take one entry out or add one, and
// formatting them all again, costs several times the copy of the bytes. When the bytes are
// exactly what the writer makes of the record they read as, the same change made on the bytes
// gives the file the writer would write, byte for byte.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace nodaria {

class RaRecordBytes {
public:
    // The bytes, when they are in the writer's layout: every line at most 255 bytes and ended
    // by CR LF, VERS2024, SELF and SUPR first, then the CHLD lines, the contact lines that have
    // a value, the dates that read back as they are written, and last the lines of no field;
    // no Ctrl-Z and no marker of an unfinished merge. They then also read whole as a record.
    // Otherwise nullopt: read the record, change it and write it formatted.
    static std::optional<RaRecordBytes> InWriterLayout(std::string bytes);

    // The first CHLD value that begins with start and that match (called with each such
    // value in order) accepts, as a view into the bytes; nullopt when none does.
    template <class F>
    std::optional<std::string_view> FindChild(std::string_view start, F&& match) const {
        const std::string_view all(bytes_);
        const std::string line = "\nCHLD" + std::string(start);
        // The line before the first child ends in an LF too.
        for (std::size_t at = all.find(line, childrenBegin_ - 1);
             at != std::string_view::npos && at + 1 < childrenEnd_; at = all.find(line, at + 1)) {
            const std::size_t begin = at + 5;
            const std::string_view value = all.substr(begin, all.find('\r', begin) - begin);
            if (match(value)) return value;
        }
        return std::nullopt;
    }
    // Takes out the line of a value FindChild returned; views into the bytes are then stale.
    void RemoveChild(std::string_view value);
    // Adds a CHLD line after the last one, the value cut as the writer cuts it.
    void AppendChild(std::string_view value);
    // Sets the UDAT line to date, put where the writer puts it when there was none (and taken
    // out for a date the writer leaves out).
    void SetUpdated(double date);

    const std::string& Bytes() const { return bytes_; }

private:
    std::string bytes_;
    std::size_t childrenBegin_ = 0, childrenEnd_ = 0; // the CHLD lines
    std::size_t udatBegin_ = 0, udatEnd_ = 0;         // the UDAT line, or where it goes
};

// Replaces the file by the bytes atomically, as WriteRaFile does; every failure is thrown.
bool WriteRaRecordBytes(const std::string& fileName, RaRecordBytes& rec);

} // namespace nodaria
