#pragma once
// The registry, or one subtree, as CSV, JSON or an ASN.1 module; every text in UTF-8.

#include "store/oid_file.h"
#include "store/ra_file.h"
#include "text/text.h"

#include <functional>
#include <string>
#include <vector>

namespace nodaria {

// One OID as its page shows it.
struct ExportedOid {
    std::string dotted;
    StringList asn1Ids;
    std::string title;       // the first line of the description
    std::string description; // the further lines, joined by CR LF
    std::string ra;
    bool draft = false;
    double created = 0.0;
    double updated = 0.0;
};

struct ExportedRa {
    std::string name;
    std::string contactName, contactEmail, contactPhone;
    double created = 0.0;
    double updated = 0.0;
};

// Title and further lines of a record's description, as the page splits it.
void SplitDescription(const std::string& description, std::string& title, std::string& rest);

// RFC 4180 with a header line; the OIDs in the given (tree) order, then the RAs. A row with an
// empty oid column is an RA. Import reads it back.
std::string ExportCsv(const std::vector<ExportedOid>& oids, const std::vector<ExportedRa>& ras);
std::string ExportJson(const std::vector<ExportedOid>& oids, const std::vector<ExportedRa>& ras);
// Value assignments for every OID with a first identifier, each on its parent's where that has
// one; parents come before their children in the given order.
std::string ExportAsn1(const std::vector<ExportedOid>& oids);

// The fields an export takes from a record, under its dotted OID or RA name.
ExportedOid ExportedOidOf(const std::string& dotted, const OidDef& rec);
ExportedRa ExportedRaOf(const std::string& name, const RaDef& rec);

// The ways out of the registry, one list for the command line's --format and the window's
// File > Export..., so both offer the same.
using ExportText =
    std::function<std::string(const std::vector<ExportedOid>&, const std::vector<ExportedRa>&)>;
using ExportFolder = std::function<void(const std::vector<ExportedOid>&,
                                        const std::vector<ExportedRa>&, const std::string& dir)>;
struct ExportFormat {
    std::string name;         // as --format takes it: "csv"
    std::string description;  // for a reader choosing one: "CSV (RFC 4180), read back by import"
    std::string suffix;       // the file's usual ending (".csv"); "" for a folder
    bool folder = false;      // writes a folder of files rather than one file
    ExportText text;          // one file's bytes, when !folder
    ExportFolder writeFolder; // writes the files into an existing folder, when folder
};
const std::vector<ExportFormat>& ExportFormats();
// nullptr when no format has that name.
const ExportFormat* FindExportFormat(const std::string& name);
// "csv, json or asn1".
std::string ExportFormatNames();
// Writes one file, replaced atomically, or the folder's files into target (made when
// missing, not the folders above it). Throws EInOutError.
void WriteExport(const ExportFormat& format, const std::vector<ExportedOid>& oids,
                 const std::vector<ExportedRa>& ras, const std::string& target);

} // namespace nodaria
