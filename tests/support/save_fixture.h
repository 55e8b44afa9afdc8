#pragma once
// The OID and RA records the save tests start from, one of each, as their stored lines.

#include <string>
#include <vector>

namespace nodaria::test {

inline const std::vector<std::string> kOidLines = {
    "VERS2022",       "SELF000000012.999", "SUPR00000000",     "ASN1alpha", "ASN1beta",
    "DESCTitle",      "DESCfirst line",    "DESCsecond line",  "RA__ACME",  "DRFT0",
    "CDAT2020-01-01", "UDAT2020-02-02",    "XTRAkept as it is"};
inline const std::vector<std::string> kRaLines = {
    "VERS2024",          "SELF00000001ACME", "SUPR00000000",   "NAMERegistry Desk",
    "MAILdesk@acme.org", "PHON+00 1234",     "CDAT2020-01-01", "UDAT2020-02-02"};

} // namespace nodaria::test
