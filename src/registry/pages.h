#pragma once
// What the OID page and the RA page show and edit, as plain values. The window copies them
// to and from its controls; the registry reads them from a record file and saves them back.

#include "text/text.h"

#include <string>

namespace nodaria {

struct OidPage {
    std::string Ra;
    bool Draft = false;
    std::string Title;    // the description's first line
    StringList MemoLines; // the lines after it
    StringList Asn1Ids;
    std::string Created; // yyyy-mm-dd, "0000-00-00" when unset
    std::string Updated;

    bool operator==(const OidPage&) const = default;
};

struct RaPage {
    std::string ContactName;
    std::string ContactEmail;
    std::string ContactPhone;
    std::string Created;
    std::string Updated;

    bool operator==(const RaPage&) const = default;
};

} // namespace nodaria
