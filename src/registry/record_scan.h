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
#include <vector>

namespace nodaria {

struct ScannedFile {
    std::string entry;                 // the directory entry: the data path's prefix, then the name
    std::string name;                  // as findings name it: "00000012.OID" (after the prefix)
    std::string fileId;                // its 8 digits
    ReadOutcome outcome;               // as TryReadOidFile and TryReadRaFile report it
    std::vector<int> longLines;        // 1-based numbers of lines over 255 characters
    std::vector<std::string> badDates; // "line 7: CDAT2024-13-01: Invalid argument ..."
    std::optional<OidDef> oid;         // OID files
    std::optional<RaDef> ra;           // RA files
};

struct RecordScan {
    // In name order.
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
    std::optional<std::size_t> OidIndex(const std::string& fileId) const;

    // The numbers of oids and ras, in the same order, for a search without hashing.
    std::vector<std::uint32_t> oidNumbers;
    std::vector<std::uint32_t> raNumbers;
};

// Lists the directory that dataPath names (a plain prefix of the file names, as everywhere)
// once and reads every record file in it once. Throws EInOutError when the directory cannot
// be listed.
RecordScan ScanRecords(const std::string& dataPath);

// The directory part of a data path ("." for a bare prefix) and the prefix after it.
void SplitDataPath(const std::string& dataPath, std::string& dir, std::string& prefix);

} // namespace nodaria
