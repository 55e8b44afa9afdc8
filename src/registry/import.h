#pragma once
// Adding the OIDs of an OID list to a data directory: the dumpasn1.cfg format and the CSV that
// export writes. Every file is written before anything links it, so an interrupted import
// leaves at most records nothing links, never a link to a missing file.

#include "text/text.h"

#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace nodaria {

// A list that cannot be imported, or a registry it cannot be imported into; what() names the
// file and, where there is one, the line: "list.cfg:12: ...".
class ImportError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

struct ImportOid {
    int line = 0; // where the entry starts in its list
    std::string dotted;
    StringList asn1Ids;
    std::string description; // the record's: title, then CR LF and the further lines
    std::optional<std::string>
        ra; // the list's RA; none: the parent's, as a child made in the window
    bool draft = false;
    std::optional<double> created; // none: today; 0: unset
    double updated = 0.0;
};

struct ImportRa {
    int line = 0;
    std::string name;
    std::string contactName, contactEmail, contactPhone;
    std::optional<double> created;
    double updated = 0.0;
};

struct ImportList {
    std::vector<ImportOid> oids;
    std::vector<ImportRa> ras;
};

// The list's format is told by its first line: the CSV header, or anything else for the
// dumpasn1.cfg format. Texts are UTF-8 and must be Latin-1 characters. Throws ImportError.
ImportList ParseImportList(const std::string& bytes, const std::string& fileName);
ImportList ParseDumpAsn1Cfg(const std::string& bytes, const std::string& fileName);
ImportList ParseCsvList(const std::string& bytes, const std::string& fileName);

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
