#pragma once
// What the OID and RA readers share when a read reports its outcome instead of throwing.

#include "store/file_ops.h"
#include "store/read_outcome.h"
#include "store/store_error.h"

#include <algorithm>
#include <cstddef>
#include <functional>
#include <new>
#include <string>
#include <string_view>

namespace nodaria {

// What both record readers keep of every line: the count, the tag of the line being read
// (for the message when its value fails to parse) and the version the VERS line names.
class TaggedLineReader {
public:
    const std::string& Tag() const { return tag_; }

protected:
    struct TaggedLine {
        std::string_view tag;
        std::string_view value;
    };

    TaggedLine Take(std::string_view line) {
        ++lines_;
        const TaggedLine taken{line.substr(0, std::min<std::size_t>(line.size(), 4)),
                               line.size() > 4 ? line.substr(4) : std::string_view()};
        tag_.assign(taken.tag);
        if (taken.tag == "VERS") {
            version_.assign(taken.value);
            sawVersion_ = true;
        }
        return taken;
    }

    bool HasVersion(std::string_view expected) const { return version_ == expected; }

    // Why a file is no record of the kind whose version text is expected.
    std::string VersionCause(std::string_view expected) const {
        const std::string line = "VERS" + std::string(expected);
        if (lines_ == 0) return "empty file";
        // The first line then runs on through the whole file: "2022\nSELF...".
        if (version_.find('\n') != std::string::npos) return "lines end in LF, not CR LF";
        if (!sawVersion_) return "no " + line + " line";
        return "version line is not " + line;
    }

private:
    std::string version_;
    std::string tag_;
    bool sawVersion_ = false;
    std::size_t lines_ = 0;
};

// The throwing read: false for a file that cannot be opened; a failure names the file. It
// shows what a record holds; only the outcome read below tells whether it was read whole.
template <class Reader> bool ReadRecordFile(const std::string& fileName, Reader& reader) {
    try {
        if (StreamRecordLines(fileName, std::ref(reader)) != 0) return false;
        return reader.Finish();
    } catch (const EConvertError& e) {
        throw ERecordConvertError(e, fileName);
    } catch (const std::bad_alloc&) {
        throw EOutOfMemory(fileName);
    }
}

// Formats the record in memory first, so running out of memory names the file and leaves
// the old file as it was.
// A new record never replaces a file (create); only a record that was read is saved over its
// file.
template <class Format>
bool WriteRecordFile(const std::string& fileName, Format&& format, bool create = false) {
    std::string bytes;
    try {
        bytes = format();
    } catch (const std::bad_alloc&) {
        throw EOutOfMemory(fileName);
    }
    if (create)
        CreateFileAtomically(fileName, bytes);
    else
        SaveFileAtomically(fileName, bytes);
    return true;
}

// Streams the file into reader and turns every way the read can fail into an outcome;
// finish decides on the lines read.
template <class Reader, class Finish>
ReadOutcome GuardRecordRead(const std::string& fileName, Reader& reader, Finish&& finish) {
    try {
        std::string notWhole;
        if (const int err = StreamRecordLines(fileName, std::ref(reader), &notWhole); err != 0)
            return {ReadStatus::CannotOpen, IoErrorText(err, fileName), err};
        if (!notWhole.empty()) return {ReadStatus::NotWhole, notWhole};
        return finish();
    } catch (const EConvertError& e) {
        return {ReadStatus::BadField, reader.Tag() + " line: " + e.what()};
    } catch (const EInOutError& e) {
        return {ReadStatus::ReadError, e.what()};
    } catch (const std::bad_alloc&) {
        return {ReadStatus::OutOfMemory, "Out of memory"};
    }
}

} // namespace nodaria
