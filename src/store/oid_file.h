#pragma once
// The OID record and its tagged-line file (first line "VERS2022").

#include "store/read_outcome.h"
#include "text/text.h"

#include <memory>
#include <string>
#include <string_view>

namespace nodaria {

struct OidDef {
    std::string FileId;
    std::string Oid;
    StringList Asn1Ids;
    StringList UnilLines;
    std::string Description;
    StringList Children;
    std::string ParentFileId;
    std::string ParentOid;
    std::string Ra;
    bool Draft = false;
    double Created = 0.0;
    double Updated = 0.0;
    StringList ExtraLines;
};

void CreateOidDef(std::unique_ptr<OidDef>& ref);
void ClearOidDef(OidDef& rec);
void FreeOidDef(std::unique_ptr<OidDef>& ref);
// A file that cannot be opened reads as a cleared record and returns false. Failures name
// the file (FailedFileOf): a value that does not parse, a read error, running out of memory.
bool ReadOidFile(const std::string& fileName, OidDef& rec);
// The same read, reporting how it ended instead of throwing. Anything but Ok means the
// record holds only what was read before the failure and must never be written back. An OID
// file is a record when its version is right and its SELF line carries an 8-digit number.
ReadOutcome TryReadOidFile(const std::string& fileName, OidDef& rec);
// Replaces the file atomically; every failure is thrown. Sorts rec.Children.
bool WriteOidFile(const std::string& fileName, OidDef& rec);
// Writes a new record: as WriteOidFile, but an entry of that name already there is thrown as
// EFileTaken and left as it is.
bool CreateOidFile(const std::string& fileName, OidDef& rec);

// The reader and the writer over bytes in memory, with the same rules as the file versions.
bool ParseOidRecord(std::string_view bytes, OidDef& rec);
// Sorts rec.Children.
std::string FormatOidRecord(OidDef& rec);

} // namespace nodaria
