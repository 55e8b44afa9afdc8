#pragma once
// Every record file of a data directory, each read once, for the commands that look at the
// whole registry at a time (check, import). The window never holds the registry like this.

#include "store/oid_file.h"
#include "store/ra_file.h"
#include "store/read_outcome.h"
#include "store/vocabulary.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace nodaria {

// What the whole-registry commands use of an OID record, as OidDef names it; the rest of the
// record is left out so that a hundred thousand of them stay small.
struct ScannedOid {
    std::string Oid;
    StringList Children; // in arc order, as the reader sorts them
    std::string Ra;
    std::string FileId;
};

// What the walk of the tree reads of a file comes first, so it shares few cache lines.
struct ScannedFile {
    std::optional<ScannedOid> oid;     // OID files
    ReadOutcome outcome;               // as TryReadOidFile and TryReadRaFile report it
    std::string name;                  // as findings name it: "00000012.OID" (after the prefix)
    std::string fileId;                // its 8 digits
    std::vector<int> longLines;        // 1-based numbers of lines over 255 characters
    std::vector<std::string> badDates; // "line 7: CDAT2024-13-01: Invalid argument ..."
    std::unique_ptr<RaDef> ra;         // RA files, which are few
};

struct RecordScan {
    // In the order the directory lists them.
    std::vector<ScannedFile> oids;
    std::vector<ScannedFile> ras;
    // Leftovers of an interrupted save: ".00000012.OID.Ab3xYz".
    std::vector<std::string> tempFiles;
    // The largest number among the record names of each kind, -1 when there is none.
    int maxOidNumber = -1;
    int maxRaNumber = -1;

    const ScannedFile* FindOid(const std::string& fileId) const;
    const ScannedFile* FindRa(const std::string& fileId) const;
    // The position in oids of the file of that 8-digit number, if there is one.
    std::optional<std::size_t> OidIndex(std::string_view fileId) const;

    // The numbers of one kind in ascending order, and the position of each one's file, for a
    // search without hashing.
    struct Index {
        std::vector<std::uint32_t> numbers;
        std::vector<std::uint32_t> positions;
        // Position + 1 by number, 0 for none; empty when the numbers lie too far apart.
        std::vector<std::uint32_t> byNumber;
    };
    Index oidIndex;
    Index raIndex;
};

// Lists the directory that dataPath names (a plain prefix of the file names, as everywhere)
// once and reads every record file in it once. Throws EInOutError when the directory cannot
// be listed.
// With missingIsEmpty a data directory that does not exist (yet) scans as an empty one.
RecordScan ScanRecords(const std::string& dataPath, bool missingIsEmpty = false);

// The record an OID file holds for the scan, by the rules of ParseOidRecord: false when it is
// none (wrong version, no 8-digit SELF number); a date that does not parse is thrown.
bool ParseScannedOid(std::string_view bytes, ScannedOid& rec);

// The directory part of a data path ("." for a bare prefix) and the prefix after it.
void SplitDataPath(const std::string& dataPath, std::string& dir, std::string& prefix);

} // namespace nodaria
