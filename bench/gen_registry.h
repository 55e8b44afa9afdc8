#pragma once
// Large, deterministic registries for the benchmarks, written as real record files:
// gen_shape.h decides what they hold, gen_files.h writes them, gen_cache.h keeps them.

#include "gen_shape.h"

#include <string>

namespace nodaria::bench {

struct RegistryInfo {
    std::string dir;  // absolute, ends with '/'; holds NODARIA.INI and the record files
    int oidCount = 0; // OID files besides the root
    int raCount = 0;  // RA files besides the RA root
    // The one arc with very many children (1.3.6.1.4.1); empty when the registry is too small.
    std::string bigArcFileId;
    std::string bigArcOid;
    int bigArcChildren = 0;
    // A leaf with ASN.1 identifiers, a description and an RA, some levels down.
    std::string leafFileId;
    std::string leafOid;
    // An OID with a handful of children (not on the path to the big arc).
    std::string innerFileId;
    std::string innerOid;
};

// Writes a registry of oidCount OIDs below the root and raCount RAs into dir (created if
// missing, must otherwise be empty), and NODARIA.INI naming dir as the data path.
// Same arguments, same files.
RegistryInfo GenerateRegistry(const std::string& dir, int oidCount, int raCount = 200,
                              Shape shape = Shape::Mixed);

// The full name of a record file in the registry: dir + 8-digit number + extension.
std::string OidFileName(const RegistryInfo& registry, const std::string& fileId);

} // namespace nodaria::bench
