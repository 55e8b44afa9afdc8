#pragma once
// The RA record and its tagged-line file (first line "VERS2024").

#include "store/read_outcome.h"
#include "text/text.h"

#include <memory>
#include <string>
#include <string_view>

namespace nodaria {

struct RaDef {
    std::string FileId;
    std::string RaName;
    std::string ParentFileId;
    std::string ParentName;
    StringList Children;
    std::string ContactName;
    std::string ContactEmail;
    std::string ContactPhone;
    double Created = 0.0;
    double Updated = 0.0;
    StringList ExtraLines;
};

void CreateRaDef(std::unique_ptr<RaDef>& ref);
void ClearRaDef(RaDef& rec);
void FreeRaDef(std::unique_ptr<RaDef>& ref);
// A file that cannot be opened reads as a cleared record and returns false. Failures name
// the file (FailedFileOf): a value that does not parse, a read error, running out of memory.
bool ReadRaFile(const std::string& fileName, RaDef& rec);
// The same read, reporting how it ended instead of throwing. Anything but Ok means the
// record holds only what was read before the failure and must never be written back. An RA
// file is a record when its version is right.
ReadOutcome TryReadRaFile(const std::string& fileName, RaDef& rec);
// Replaces the file atomically; every failure is thrown. Children keep their order.
bool WriteRaFile(const std::string& fileName, RaDef& rec);
// Writes a new record: as WriteRaFile, but an entry of that name already there is thrown as
// EFileTaken and left as it is.
bool CreateRaFile(const std::string& fileName, RaDef& rec);

// The reader and the writer over bytes in memory, with the same rules as the file versions.
bool ParseRaRecord(std::string_view bytes, RaDef& rec);
std::string FormatRaRecord(const RaDef& rec);

} // namespace nodaria
