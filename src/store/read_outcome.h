#pragma once
// How the read of one record file ended, for callers that must go on past a bad record and
// must never write back one that did not read.

#include <string>

namespace nodaria {

enum class ReadStatus {
    Ok,
    CannotOpen, // missing, no permission, not a regular file
    ReadError,  // opened, but reading failed part-way
    NotARecord, // no record of this kind: wrong or missing version line, LF-only line ends
    BadField,   // a line whose value does not parse, such as a date
    OutOfMemory,
    NotWhole, // read, but not to its end (RecordLineSplitter::NotWholeCause)
};

struct ReadOutcome {
    ReadStatus Status = ReadStatus::Ok;
    // Short text for a list of "file: cause" lines; the file name is not part of it.
    std::string Cause;
    // CannotOpen: the errno (or store code) it came from. Only ENOENT means the file is absent.
    int ErrorCode = 0;

    bool Ok() const { return Status == ReadStatus::Ok; }
};

} // namespace nodaria
