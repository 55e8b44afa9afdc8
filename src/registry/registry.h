#pragma once
// The registry's work on its data directory, one step of an operation per call, so the window
// composes them in its own order and a failure leaves everything before it done. No call
// keeps the data path: each file name formed reads it anew, so an edit of the settings file
// takes effect at the next file access.

#include "registry/pages.h"
#include "store/directory_lock.h"
#include "store/oid_file.h"
#include "store/ra_file.h"
#include "store/read_outcome.h"
#include "store/settings.h"
#include "store/vocabulary.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

namespace nodaria {

using DataPathSource = std::function<std::string()>;

// An operation refused before it changed anything, or stopped by a failure on the way.
// what() is the main text (the store's own text where the store failed); Detail() names the
// file and what was not done ("00000012.OID was not saved.").
class EOperationError : public std::runtime_error {
public:
    EOperationError(const std::string& text, std::string detail)
        : std::runtime_error(text), detail_(std::move(detail)) {}
    const std::string& Detail() const { return detail_; }

private:
    std::string detail_;
};

// An OID record as its tree item names it: record number and dotted OID. {0, ""} is the
// root; any other pairing with 0 or an empty OID is refused, so no item bound wrongly can
// reach the root's file.
struct OidRef {
    std::int32_t Number = 0;
    std::string Oid;
};

// An RA record as its tree item names it: record number and name.
struct RaRef {
    std::int32_t Number = 0;
    std::string Name;
};

// Record numbers that links known to the program name, whether their files exist or not.
using LinkedNumbers = std::set<std::int32_t>;

// What the user should hear of that did not stop the operation.
using Notes = std::vector<std::string>;

struct CreatedOid {
    std::string Number; // 8 digits
    std::string Ra;     // the parent's, which the new OID takes
};

// A file that goes with a deleted OID. Unlinked: found by its stored OID alone, no record
// that goes with it links it (the orphan of an interrupted deletion).
struct DescendantFile {
    std::string Name;
    std::string Oid;
    bool Unlinked = false;
};

// What deleting an OID will remove, found before anything changes, so that it can be told
// before it goes.
struct OidDeletion {
    OidRef Oid;
    OidRef Parent;
    bool OwnFile = false;              // the OID's own file is there and holds it
    std::vector<DescendantFile> Below; // upper levels first
    // The bare names of the files the deletion removes, in its order: the own file, then
    // those below.
    std::vector<std::string> FileNames() const;
    int Files() const { return (OwnFile ? 1 : 0) + static_cast<int>(Below.size()); }
    int Unlinked() const;
};

class Registry {
public:
    explicit Registry(DataPathSource dataPath = GetDataPath);

    // The data path + fileName.
    std::string PathOf(const std::string& fileName) const;

    // A missing file shows as an empty record.
    OidPage ReadOidPage(const std::string& fileName) const;
    RaPage ReadRaPage(const std::string& fileName) const;
    // The same reads for a reader that goes on past a record that does not read (a command,
    // a search): how the read ended, and the page of what was read before a failure, empty
    // when the file did not open.
    OidPage TryReadOidPage(const std::string& fileName, ReadOutcome& outcome) const;
    RaPage TryReadRaPage(const std::string& fileName, ReadOutcome& outcome) const;
    // The record itself, for a reader that needs what the page does not show (the dates as
    // day numbers); the outcome as for the page.
    ReadOutcome TryReadOid(const std::string& fileName, OidDef& rec) const;
    ReadOutcome TryReadRa(const std::string& fileName, RaDef& rec) const;
    struct SavedPage {
        bool Written = false;
        // Fields the user changed that the file had changed meanwhile too: the user's value
        // was written.
        std::vector<std::string> Overruled;
    };
    // A save writes only what the user changed: the fields that differ between the page as
    // it was filled (shown) and as it is now (edited) are taken over onto the record as the
    // file holds it now, which is written with today's update date when that changes it.
    // An unedited page reads and writes nothing. A record that does not read, or holds
    // another record than the page, is refused.
    SavedPage SaveOidPage(const OidRef& ref, const OidPage& shown, const OidPage& edited,
                          Notes& notes) const;
    SavedPage SaveRaPage(const RaRef& ref, const RaPage& shown, const RaPage& edited,
                         Notes& notes) const;

    // The next record number of a kind: above every numbered file of that kind and every
    // linked number; the root's number is never handed out.
    std::string NewNumber(RecordKind kind, const LinkedNumbers& linked) const;

    // The operations on two files (operations.cpp), ordered so that an interruption at any
    // point leaves at most a record that nothing links, never a link to a missing file. Each
    // refuses a record that does not read or holds another record than its item names.
    //
    // Writes the new OID's file, then lists it in its parent's (the root file gets its
    // identity the first time it is written). The new OID takes the RA the parent stores.
    CreatedOid CreateOid(const OidRef& parent, const std::string& oid, const LinkedNumbers& linked,
                         Notes& notes) const;
    // Deleting an OID: FindOidDeletion makes every check and the search for the files
    // below it (FindDescendantFiles) and changes nothing; DeleteOid then takes the OID's entry
    // out of its parent and deletes its file and those found, and returns how many files
    // went. A file that could not be removed is a note naming it and what remains. examined
    // is told how many files the search has read after each; when it answers false the
    // search ends and the result is nullopt. removed is told, before the first change,
    // (0, files to remove) and then after each file deleted how many have gone.
    std::optional<OidDeletion>
    FindOidDeletion(const OidRef& oid, const OidRef& parent,
                    const std::function<bool(int)>& examined = nullptr) const;
    int DeleteOid(const OidDeletion& found, Notes& notes,
                  const std::function<void(int, int)>& removed = nullptr) const;
    // Both at once; -1 when examined stopped the search.
    int DeleteOid(const OidRef& oid, const OidRef& parent, Notes& notes,
                  const std::function<bool(int)>& examined = nullptr,
                  const std::function<void(int, int)>& removed = nullptr) const;
    // The bare names of the files DeleteOid would remove (OidDeletion::FileNames). Refuses
    // what FindOidDeletion refuses, the lock, the parent and a read-only window aside, and
    // changes nothing.
    std::vector<std::string> OidDeletionFiles(const OidRef& oid) const;
    // Writes the new RA's file, then lists it in the RA root (made when missing). Returns the
    // new RA's 8-digit number.
    std::string CreateRa(const std::string& name, const LinkedNumbers& linked, Notes& notes) const;
    struct DeletedRa {
        std::optional<std::string> RemovedName; // the stored name of the root entry taken
        bool FileDeleted = false;               // false when the file was already gone
        std::string NotRemoved; // why the file is still there, when it could not be removed
    };
    // Takes the RA's entry out of the RA root, then deletes its file.
    DeletedRa DeleteRa(const RaRef& ra, Notes& notes) const;

    const DataPathSource& DataPath() const { return dataPath_; }

    // While a reason is set every writing call refuses with it before it reads or writes
    // anything: another program holds the data directory. Empty: writes go ahead.
    void RefuseWrites(std::string reason) { readOnly_ = std::move(reason); }
    const std::string& ReadOnlyReason() const { return readOnly_; }

    // The lock the writes are made under, held by the caller for as long as it is set: from
    // then on every file written or removed must lie in the directory whose lock file is the
    // one held (the data path may since name another directory, or the file may have been
    // removed and locked anew by another program), else the call refuses and writes nothing
    // more. holder and remedy word the refusal: "this window", ": press F5". nullptr: no
    // lock is checked (tests, and callers that take none).
    void WriteUnder(const DirectoryLock* lock, std::string holder, std::string remedy);
    // Throws the refusal when the lock is set and not the one of dataPath's directory.
    void CheckLockFor(const std::string& dataPath, const std::string& notDone) const;

private:
    // For FindOidDeletion and OidDeletionFiles: whether the OID's own file is there (refused
    // when it holds another record), and the files below it, upper levels first.
    bool OwnFileToDelete(const OidRef& oid, const std::string& notDone) const;
    std::optional<std::vector<DescendantFile>>
    FilesToDeleteBelow(const OidRef& oid, const std::string& notDone,
                       const std::function<bool(int)>& examined) const;
    // Throws the read-only refusal, naming what was not done.
    void CheckWritable(const std::string& notDone) const;
    // The data path read for a file that is about to be written or removed, checked against
    // the lock.
    std::string WritingPath(const std::string& notDone) const;

    DataPathSource dataPath_;
    std::string readOnly_;
    const DirectoryLock* lock_ = nullptr;
    std::string holder_;
    std::string remedy_;
};

// Why a writer holding lock must not write at dataPath, or "" when it may: the data path names
// another directory than the one locked, or the lock file there is no longer the one held.
std::string LockLostReason(const DirectoryLock& lock, const std::string& dataPath,
                           const std::string& holder, const std::string& remedy);

// Deletes the OID files below oid's own (FindDescendantFiles); the shallowest first, and none
// below a file that could not be deleted, so no file left links one that is gone. How many
// files went.
int DeleteDescendantFiles(const DataPathSource& dataPath, const OidRef& oid);

// The OID files that go with oid: those its file reaches through CHLD links, and the files
// whose stored OID lies below it that no record left standing reaches (the orphans of an
// interrupted deletion), so that another record of the same OID keeps its own subtree. Every
// file the search mask finds is read once. examined as for DeleteOid; nullopt when it stopped
// the search. A file that cannot be read (other than one that is no record) is thrown as
// EInOutError naming it: what it links is unknown, so nothing may go.
std::optional<std::vector<DescendantFile>>
FindDescendantFiles(const DataPathSource& dataPath, const OidRef& oid,
                    const std::function<bool(int)>& examined = nullptr);
// removed is told after each file deleted how many have gone; a file that cannot be removed is
// a note in notes (where given) naming it and what remains.
int RemoveDescendantFiles(const DataPathSource& dataPath, std::vector<DescendantFile> found,
                          const std::function<void(int)>& removed = nullptr,
                          Notes* notes = nullptr);

} // namespace nodaria
