#pragma once
// The three-way merge of one record file, by field rather than by line: what a version
// control system calls when both branches of a data directory changed the same record.

#include "store/oid_file.h"
#include "store/ra_file.h"
#include "store/vocabulary.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace nodaria {

// A field both sides changed, to different values. The values are shown as the record lines
// would hold them, several lines joined by " | ".
struct FieldConflict {
    std::string field; // "title", "RA", "draft", ...
    std::string ours;
    std::string theirs;
};

struct RecordMerge {
    enum class Outcome {
        Merged,     // bytes is the merged record
        Conflict,   // bytes is the merge with our value in every field of conflicts
        TwoRecords, // both sides made another record of this number: bytes is ours
        Refused,    // a side is no record that can be merged (refusal says why); bytes empty
    };
    Outcome outcome = Outcome::Merged;
    std::string bytes; // in the record format the writer produces
    std::vector<FieldConflict> conflicts;
    std::string refusal; // "ours: line 4 is a conflict marker"
};

// Each field is taken from the side that changed it; CHLD entries merge as a set (one added
// on either side is kept, one removed on either side goes); the update date is the later of
// the two, and a creation date both sides set is the earlier. An empty base is a record both
// sides created. The kind comes from the file name when it has a record extension, else from
// the sides' version lines.
RecordMerge MergeRecordFiles(std::string_view base, std::string_view ours, std::string_view theirs,
                             const std::string& fileName = std::string());

// The same merges on records already read; out gets the result, conflicts what both changed.
void MergeOidDefs(const OidDef& base, const OidDef& ours, const OidDef& theirs, OidDef& out,
                  std::vector<FieldConflict>& conflicts);
void MergeRaDefs(const RaDef& base, const RaDef& ours, const RaDef& theirs, RaDef& out,
                 std::vector<FieldConflict>& conflicts);

// Why bytes cannot be merged as a record of kind: not read whole (a line over 255
// characters, bytes after a Ctrl-Z, a conflict marker line), no record of the kind, a date
// that does not parse. Nothing when they can; rec then holds the record.
std::optional<std::string> ReadMergeSide(std::string_view bytes, RecordKind kind, OidDef* oid,
                                         RaDef* ra);

// The kind of a record file by its extension, else by its version line.
std::optional<RecordKind> MergeKindOf(const std::string& fileName, std::string_view bytes);

} // namespace nodaria
