#pragma once
// The registry, or one subtree, as CSV, JSON, an ASN.1 module and the lists other tools read;
// every text in UTF-8. The static web site is in site.h.

#include "store/oid_file.h"
#include "store/ra_file.h"
#include "text/text.h"

#include <functional>
#include <string>
#include <unordered_set>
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
// Names defined once: where an earlier OID took a name, the name with the OID appended
// ("extension-2-5-29-1"), and a count after that where even this is taken.
class UniqueNames {
public:
    std::string Take(const std::string& name, const std::string& dotted);

private:
    std::unordered_set<std::string> taken_;
};

// "1.3.6.1.4.1.99999 example Example Corp" a line, as "openssl asn1parse -oid FILE" reads
// them: every OID with an identifier, the title as the long name (the name where it has none),
// long names unique as well, since OpenSSL stops reading at the first name it knows already.
std::string ExportOpensslObjects(const std::vector<ExportedOid>& oids);
// An oid_section of "name = dotted OID" lines that "openssl req -config" and "openssl ca"
// load, ending in the default section, so that it can be included at a configuration's top.
std::string ExportOpensslConfig(const std::vector<ExportedOid>& oids);
// Entries of dumpasn1's configuration: "OID = " the arcs, "Comment = " the title and
// "Description = " the first identifier (the title where there is none) for every OID with
// either; in ASCII, the only characters dumpasn1 reads, Latin-1 letters without accents.
std::string ExportDumpAsn1(const std::vector<ExportedOid>& oids);

// The plain-text layout of the IANA private enterprise numbers for the children of one arc.
struct PenList {
    std::string arc;                   // "1.3.6.1.4.1"
    std::string prefix;                // "iso.org.dod.internet.private.enterprise"
    std::vector<ExportedOid> children; // in arc order
    std::vector<ExportedRa> ras;       // where contacts and e-mail addresses come from
    bool contacts = false;             // without it, no contact nor address goes out
};
// Each child: its last arc, then indented its title, its RA's contact and its RA's e-mail
// address with "&" for "@", "---none---" for what is missing.
std::string ExportPen(const PenList& list);
// The list of a subtree in tree order: the children of its first OID that are no drafts, the
// prefix named by the identifiers the subtree has, no contacts.
PenList PenListOf(const std::vector<ExportedOid>& oids, const std::vector<ExportedRa>& ras);

// The first identifier that is a valid ASN.1 identifier, the name the lists below give an
// OID; empty when there is none.
std::string ListName(const ExportedOid& oid);

// Latin-1 text as one line of UTF-8: control characters become blanks, the ends trimmed.
std::string OneLine(const std::string& latin1);

} // namespace nodaria
