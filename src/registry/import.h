#pragma once
// Adding the OIDs and RAs of a list (import_list.h) to a data directory. Every file is written
// before anything links it, so an interrupted import leaves at most records nothing links,
// never a link to a missing file.

#include "registry/import_list.h"

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace nodaria {

struct ImportOptions {
    std::string dataPath;
    std::optional<std::string> ra; // the RA of every new OID
    bool dryRun = false;
    // Called after each file written (and once before the first), with the count to write.
    std::function<void(std::size_t written, std::size_t total)> progress;
};

struct ImportResult {
    std::vector<std::string> added;   // dotted OIDs and "RA:NAME", in the order written
    std::vector<std::string> skipped; // "1.3.6.1: already present", ...
    std::size_t filesWritten = 0;
};

// Holds the data directory's lock while it writes. Throws ImportError for what the registry
// cannot take or a lock another program holds, the store's errors for a file that cannot be
// written.
ImportResult ImportOids(const ImportList& list, const ImportOptions& options);

} // namespace nodaria
