#pragma once
// Loading the two branches of the registry tree from the record files.

#include <functional>
#include <string>

#include "store/oid_file.h"
#include "store/ra_file.h"
#include "tree/outline.h"

namespace nodaria {

struct TWorkItem {
    std::string Caption;
    OidDef* Record = nullptr;
    bool OwnsRecord = false;
    int ParentIndex = 0;
};

void BuildOidTree(TOutline& tree, const std::string& caption, OidDef& record, int parentIndex);
// Reads 00000000.OID (if present) and builds the "Object Identifiers" branch.
void LoadOidBranch(TOutline& tree);

// addName is called for each RA name in display order (fills the RA choice list).
void BuildRaTree(TOutline& tree, RaDef& root, int parentIndex,
                 const std::function<void(const std::string&)>& addName);
void LoadRaBranch(TOutline& tree, const std::function<void(const std::string&)>& addName);

} // namespace nodaria
