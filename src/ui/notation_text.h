#pragma once
// The notations of the OID on a tree row, named from the captions of the row and its
// ancestors, so no record file is read.

#include "tree/outline.h"

#include <string>

namespace nodaria {

struct OidNotations {
    std::string dotted;     // "1.3.6.1"
    std::string asn1;       // "{ iso(1) identified-organization(3) dod(6) internet(1) }"
    std::string der;        // "06 03 2B 06 01"; empty when the OID has no encoding
    std::string derProblem; // why it has none
};

// For an OID row; a row of another kind gives empty notations.
OidNotations NotationsOf(const TreeItem& item);

// The three in one line, as the OID page shows them.
std::string NotationLine(const OidNotations& notations);

// What Ctrl+C copies from a row: the dotted OID, the RA name, or a branch's caption.
std::string CopyTextOf(const std::string& caption);

} // namespace nodaria
