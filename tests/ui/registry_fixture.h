/*
 * Writes eight OID records and three RA records into a given folder, giving tests one known tree
 * to work on. Each link is stored twice, as a CHLD line in the parent and a SUPR line in the
 * child, so a change to the tree must touch both records.
 */
#pragma once
// A small registry for the window's find, copy and status tests:
//   1 iso / 1.3 identified-organization / 1.3.6 dod (a draft) / 1.3.6.1 internet, 1.3.6.2
//   2 joint-iso-itu-t / 2.999 (no identifier)
//   RAs ACME and BETA

#include "support/form_fixture.h"

namespace nodaria::test {

// Inline, so that several test files can include this header without defining the function twice.
inline void WriteSmallRegistry(const TempDir& reg) {
    reg.Write("00000000.OID",
              {"VERS2022", "SELF00000000", "SUPR00000000", "CHLD000000011", "CHLD000000062"});
    reg.Write("00000001.OID", {"VERS2022", "SELF000000011", "SUPR00000000", "CHLD000000021.3",
                               "ASN1iso", "DESCInternational Organization for Standardization"});
    reg.Write("00000002.OID", {"VERS2022", "SELF000000021.3", "SUPR000000011", "CHLD000000031.3.6",
                               "ASN1identified-organization", "DESCIdentified organization"});
    // CHLD000000041.3.6.1 reads as record 00000004 with OID 1.3.6.1.
    reg.Write("00000003.OID",
              {"VERS2022", "SELF000000031.3.6", "SUPR000000021.3", "CHLD000000041.3.6.1",
               "CHLD000000051.3.6.2", "ASN1dod", "DESCUS Department of Defense", "DRFT1"});
    reg.Write("00000004.OID", {"VERS2022", "SELF000000041.3.6.1", "SUPR000000031.3.6",
                               "ASN1internet", "DESCThe Internet", "DESCAll of it", "RA__ACME"});
    reg.Write("00000005.OID", {"VERS2022", "SELF000000051.3.6.2", "SUPR000000031.3.6",
                               "DESCSecurity area of the defense network"});
    reg.Write("00000006.OID", {"VERS2022", "SELF000000062", "SUPR00000000", "CHLD000000072.999",
                               "ASN1joint-iso-itu-t"});
    // A record without an ASN1 line, for the case of an item that has no identifier.
    reg.Write("00000007.OID", {"VERS2022", "SELF000000072.999", "SUPR000000062"});
    reg.Write("00000000.RA_",
              {"VERS2024", "SELF00000000", "SUPR00000000", "CHLD00000001ACME", "CHLD00000002BETA"});
    reg.Write("00000001.RA_", {"VERS2024", "SELF00000001ACME", "SUPR00000000", "NAMEAda"});
    reg.Write("00000002.RA_", {"VERS2024", "SELF00000002BETA", "SUPR00000000"});
}

} // namespace nodaria::test
