#pragma once
// The registry, or one subtree, as CSV, JSON or an ASN.1 module; every text in UTF-8.

#include "text/text.h"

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

} // namespace nodaria
