#pragma once
// The lists import reads, parsed into plain values: the dumpasn1.cfg format and the CSV that
// export writes. Nothing here touches a data directory.

#include "text/text.h"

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

// The list's format is told by its first line: the CSV header, an attribute line of the
// dumpasn1.cfg format ("OID = ..."), or an entry or directive of OpenSSL's objects.txt
// ("1 2 840 : rsadsi : ...", "!module ..."); a list of none of them is refused. Texts are UTF-8 and
// must be Latin-1 characters. Throws ImportError.
ImportList ParseImportList(const std::string& raw, const std::string& fileName);
// One parser a format, each in a file of its own (import_dumpasn1.cpp, import_csv.cpp,
// import_objects.cpp).
ImportList ParseDumpAsn1Cfg(const std::string& raw, const std::string& fileName);
ImportList ParseCsvList(const std::string& raw, const std::string& fileName);
// OpenSSL's objects.txt: the short name as identifier (where it may be one), the long name as
// title.
ImportList ParseOpensslObjects(const std::string& raw, const std::string& fileName);

// What the parsers share.
namespace import_list {

// Throws the ImportError "fileName:line: cause"; a line of 0 names the file alone.
[[noreturn]] void Fail(const std::string& fileName, int line, const std::string& cause);
// The list's bytes, UTF-8, as Latin-1; a character outside it fails at its line.
std::string ToLatin1(const std::string& bytes, const std::string& fileName);
// Why a dotted OID cannot be made by the rules a new child follows; empty when it can.
std::string OidFault(const std::string& dotted);
// The record's description: the title, then its further lines, each line break CR LF, cut
// to what a record holds.
std::string JoinDescription(const std::string& title, const std::string& rest);
// A yyyy-mm-dd date as a day number, "0000-00-00" as unset (0).
double ParseDate(const std::string& text, const std::string& fileName, int line);

} // namespace import_list

} // namespace nodaria
