#pragma once
// After two branches of a data directory were merged: records that both sides created under
// one number, the same OID or RA that both created under two numbers, and records one side
// deleted while the other edited them. The plan names every file to write or remove; it reads
// only the files it changes, so its work follows the records that changed, not the registry.

#include "registry/registry.h"

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace nodaria {

// What the version control system knows of the merge.
struct MergeSides {
    // The record files each side created since the merge base, by number, as that side
    // committed them.
    std::map<std::int32_t, std::string> oursOids, theirsOids, oursRas, theirsRas;
    // Numbers whose files a side deleted: no new record takes them either.
    std::set<std::int32_t> deletedOids, deletedRas;
    // Record files one side deleted while the other edited them.
    struct DeletedEdit {
        std::string name;     // "00000009.OID"
        std::string editedBy; // "ours" or "theirs"
        std::string edited;   // the edited record's bytes
    };
    std::vector<DeletedEdit> deletedEdits;
};

struct ResolvePlan {
    std::map<std::string, std::string> writes; // file name (after the data path) -> bytes
    std::vector<std::string> removes;          // file names, each once
    Notes notes;                               // what was done, a line each
    std::vector<std::string> conflicts;        // what needs the keeper's hand, a line each
};

// Ours keeps its records at their numbers; a record of theirs under a number ours used for
// another record gets a number free on both sides, and every link to it follows (its
// parent's CHLD entry, its children's SUPR, the RA root's entry). A record both created is
// merged by field into ours' number and theirs' number dropped. A deletion wins over an edit,
// and takes what either side created below the deleted records along.
ResolvePlan PlanMergeResolve(const DataPathSource& dataPath, const MergeSides& sides);

// Writes and removes the plan's files (each written atomically). Throws on the first failure.
void ApplyResolvePlan(const DataPathSource& dataPath, const ResolvePlan& plan);

} // namespace nodaria
