#pragma once
// Loading the two branches of the registry tree from the record files.

#include "store/oid_file.h"
#include "store/ra_file.h"
#include "store/settings.h"
#include "tree/outline.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <set>
#include <string>
#include <vector>

namespace nodaria {

// Where the record files are: the settings file's data path, read anew for each file name,
// unless a caller (the command-line tool's --data) names the directory itself. A source given
// to a load that reads ahead is called from its threads too, so it must be thread-safe.
using DataPathSource = std::function<std::string()>;

// The threads the window reads record files ahead on: a few, one core left to the loading
// thread; 0 on a single core.
unsigned ReadAheadThreads();

// A record the load skipped: its bare file name (00000012.OID) and why.
struct LoadFailure {
    std::string FileName;
    std::string Cause;
    bool operator==(const LoadFailure&) const = default;
};

// What a load found wrong, in the order met; the rest of the registry loaded.
struct LoadReport {
    std::vector<LoadFailure> Failures;
    // The largest record number the links read name, whether its file exists or not: no
    // new record gets it or one below it. Only the largest is kept, as numbering asks only
    // for that; every number would cost some 48 bytes per OID.
    std::set<std::int32_t> LinkedOids;
    std::set<std::int32_t> LinkedRas;
};

// The one message after a load that skipped records, each with its file and cause; the
// list is cut after a screenful. Empty when nothing was skipped.
std::string LoadFailureMessage(const LoadReport& report);

// The item cap for a data directory of so many record files: room for every record listed
// several times over, never less than minimum.
int ItemLimitFor(std::size_t recordFiles, int minimum = kMaxItems);
// Record files of each kind in the data directory, by one listing (no file is read).
struct RecordFileCounts {
    std::size_t Oids = 0, Ras = 0;
};
RecordFileCounts CountRecordFilesByKind(const DataPathSource& dataPath = GetDataPath);
// Record files of both kinds in the data directory.
std::size_t CountRecordFiles(const DataPathSource& dataPath = GetDataPath);
// Caps the tree at minimum items, raised to the limit for the data directory's record files
// when the items reach it.
void LimitItemsToRegistry(TOutline& tree, int minimum = kMaxItems,
                          const DataPathSource& dataPath = GetDataPath);

// Adds the item of record (the root file) under parentIndex and loads the hierarchy below it.
// rootLink marks the branch item: an unreadable root file is never written back. With
// readAheadThreads, that many threads read the files of the items next in line ahead (each
// file once, the data path asked for right before it); the tree, the report and the progress
// come out exactly as from the serial load, on the calling thread.
void BuildOidTree(TOutline& tree, const std::string& caption, OidDef& record, int parentIndex,
                  LoadReport& report, ItemLink rootLink = ItemLink::Bound,
                  const DataPathSource& dataPath = GetDataPath,
                  const std::function<void(long)>& progress = nullptr,
                  unsigned readAheadThreads = 0);
// Reads 00000000.OID (if present) and builds the "Object Identifiers" branch.
void LoadOidBranch(TOutline& tree, LoadReport& report, const DataPathSource& dataPath = GetDataPath,
                   const std::function<void(long)>& progress = nullptr,
                   unsigned readAheadThreads = 0);

// addName is called for each RA name in display order (fills the RA choice list). The
// entries are taken out of root: its Children are empty afterwards.
void BuildRaTree(TOutline& tree, RaDef& root, int parentIndex,
                 const std::function<void(const std::string&)>& addName,
                 ItemLink rootLink = ItemLink::Bound);
void LoadRaBranch(TOutline& tree, const std::function<void(const std::string&)>& addName,
                  LoadReport& report, const DataPathSource& dataPath = GetDataPath);

// Called on the loading thread after each record file read, with the number read so far.
using LoadProgress = std::function<void(long recordsRead)>;

// Both branches under the top, the cap set from the data directory's record files, counted
// first; counted, when given, learns how many OID files there are before any is read. The RA
// branch is one file and always read on the calling thread.
LoadReport LoadTree(TOutline& tree, const std::function<void(const std::string&)>& addName,
                    int minimumItemLimit = kMaxItems, const DataPathSource& dataPath = GetDataPath,
                    const LoadProgress& progress = nullptr, unsigned readAheadThreads = 0,
                    const std::function<void(long oidFiles)>& counted = nullptr);

} // namespace nodaria
