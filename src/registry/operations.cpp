// The operations on two record files. A new record is written before its parent links it,
// and a record is unlinked before its files go, so an interruption anywhere leaves at most a
// record that nothing links (harmless: its number stays taken by its file), never a link to
// a missing file that a later record could be given the number of.
#include "registry/record_access.h"
#include "registry/registry.h"
#include "store/file_ops.h"
#include "store/numbering.h"
#include "store/oid_file.h"
#include "store/ra_file.h"
#include "store/ra_record_bytes.h"
#include "store/store_error.h"

#include <algorithm>
#include <cerrno>
#include <memory>
#include <new>
#include <optional>
#include <string_view>
#include <unordered_map>

namespace nodaria {

namespace {

constexpr std::int32_t kLargestNumber = 99999999;
// A number taken meanwhile by a file nothing links is passed over; this many in a row mean
// something else is at work, and the creation ends.
constexpr int kNumberAttempts = 100;

std::string NotSaved(const std::string& name, const std::string& notDone) {
    return name + " was not saved. " + notDone;
}

// Only the root has number 0 and an empty OID.
void CheckRef(const OidRef& ref, const std::string& notDone) {
    if ((ref.Number == 0) != ref.Oid.empty())
        throw EOperationError(RecordFileName(RecordKind::Oid, ref.Number) +
                                  " is not the record of OID:" + ref.Oid,
                              notDone);
}

// "" when the file is gone afterwards (it was removed, or was not there), else why not.
std::string Remove(const std::string& fileName) {
    if (CurrentFileOps().Unlink(fileName) == 0 || errno == ENOENT) return {};
    return IoErrorText(errno, fileName);
}

std::size_t Depth(const std::string& oid) {
    return static_cast<std::size_t>(std::count(oid.begin(), oid.end(), '.'));
}

std::string FilesText(std::size_t n) {
    return std::to_string(n) + (n == 1 ? " file" : " files");
}

// A failure of the store on the way, as a refusal naming what was not done.
template <class F> auto Naming(const std::string& what, const std::string& notDone, F&& f) {
    try {
        return f();
    } catch (const EInOutError& e) {
        throw EOperationError(e.what(), what + ". " + notDone);
    }
}

} // namespace

std::string LockLostReason(const DirectoryLock& lock, const std::string& dataPath,
                           const std::string& holder, const std::string& remedy) {
    if (lock.HoldsFileOf(dataPath)) return {};
    if (dataPath + kLockFileName != lock.FileName()) {
        const std::string dir = DirectoryPart(dataPath);
        return std::string("NODARIA.INI now names ") + (dir.empty() ? "./" : dir) + ", which " +
               holder + " has not locked" + remedy;
    }
    return lock.FileName() + " is no longer the lock file " + holder +
           " holds (it was removed or replaced)" + remedy;
}

void Registry::WriteUnder(const DirectoryLock* lock, std::string holder, std::string remedy) {
    lock_ = lock;
    holder_ = std::move(holder);
    remedy_ = std::move(remedy);
}

void Registry::CheckLockFor(const std::string& dataPath, const std::string& notDone) const {
    if (lock_ == nullptr) return;
    if (const std::string reason = LockLostReason(*lock_, dataPath, holder_, remedy_);
        !reason.empty())
        throw EOperationError(reason, notDone);
}

void Registry::CheckWritable(const std::string& notDone) const {
    if (!readOnly_.empty()) throw EOperationError(readOnly_, notDone);
}

std::string Registry::WritingPath(const std::string& notDone) const {
    std::string path = dataPath_();
    CheckLockFor(path, notDone);
    return path;
}

std::string Registry::NewNumber(RecordKind kind, const LinkedNumbers& linked) const {
    std::int32_t next = StrToInt(NextFileNumber(dataPath_(), ExtensionOf(kind)));
    // A link whose file is gone still names its number: handing it out again would bind
    // that link to an unrelated record.
    if (!linked.empty() && *linked.rbegin() >= next) next = *linked.rbegin() + 1;
    if (next > kLargestNumber) throw EStoreError("No free record number");
    return FileIdText(std::max(next, 1));
}

namespace {

// Writes a new record under number, or under the next free one when a file took it since
// the directory was searched: a new record never replaces a file. Returns the number used.
template <class Def, bool (*Create)(const std::string&, Def&)>
std::string CreateRecord(const std::function<std::string(const std::string&)>& path,
                         RecordKind kind, std::string number, Def& rec, const std::string& notDone,
                         Notes& notes) {
    for (int attempt = 1;; ++attempt) {
        const std::string name = RecordFileName(kind, number);
        rec.FileId = number;
        try {
            WriteRecord<Def, Create>(path(name), name, rec, name + " was not written. " + notDone,
                                     notes);
            return number;
        } catch (const EFileTaken&) {
            const std::int32_t next = StrToInt(number) + 1;
            if (attempt == kNumberAttempts || next > kLargestNumber)
                throw EOperationError(name + " is taken, and so are the numbers after it", notDone);
            notes.push_back(name + " was taken meanwhile by a file that no record links; " +
                            RecordFileName(kind, FileIdText(next)) + " is used instead.");
            number = FileIdText(next);
        }
    }
}

} // namespace

CreatedOid Registry::CreateOid(const OidRef& parent, const std::string& oid,
                               const LinkedNumbers& linked, Notes& notes) const {
    const std::string notDone = kOidPrefix + oid + " was not created.";
    CheckWritable(notDone);
    CheckRef(parent, notDone);
    std::string number = Naming("The data directory could not be listed", notDone,
                                [&] { return NewNumber(RecordKind::Oid, linked); });

    const std::string parentName = RecordFileName(RecordKind::Oid, parent.Number);
    const std::string parentPath = WritingPath(notDone);
    const std::string parentFile = parentPath + parentName;
    const auto parentRec = ReadOidForWrite(parentFile, parent, notDone);
    // The tree may be out of date: another program may have listed the OID since it loaded.
    // Two entries of one OID under one parent would make two records of it.
    if (std::any_of(parentRec->Children.begin(), parentRec->Children.end(),
                    [&](const std::string& e) { return TailOf(e) == oid; }))
        throw EOperationError("Item already exists",
                              parentName + " lists OID:" + oid + " already. " + notDone);
    // The root file gets its identity the first time it is written; until then it is new too.
    const bool newRoot = parentRec->FileId.empty();
    if (newRoot) parentRec->FileId = kRootFileId;
    if (parentRec->ParentFileId.empty()) parentRec->ParentFileId = kRootFileId;

    OidDef child;
    child.Oid = oid;
    child.Created = Today();
    child.Ra = parentRec->Ra;
    child.ParentFileId = FileIdText(parent.Number);
    child.ParentOid = parent.Oid;
    number = CreateRecord<OidDef, CreateOidFile>(
        [&](const std::string& name) { return WritingPath(notDone) + name; }, RecordKind::Oid,
        number, child, notDone, notes);

    // A failure from here leaves the new file unlinked; its number stays taken.
    parentRec->Children.push_back(Short(number + oid));
    CheckLockFor(parentPath, NotSaved(parentName, notDone));
    if (newRoot)
        WriteRecord<OidDef, CreateOidFile>(parentFile, parentName, *parentRec,
                                           NotSaved(parentName, notDone), notes);
    else
        WriteRecord<OidDef, WriteOidFile>(parentFile, parentName, *parentRec,
                                          NotSaved(parentName, notDone), notes);
    return {number, parentRec->Ra};
}

std::vector<std::string> OidDeletion::FileNames() const {
    std::vector<std::string> names;
    if (OwnFile) names.push_back(RecordFileName(RecordKind::Oid, Oid.Number));
    for (const DescendantFile& f : Below)
        names.push_back(f.Name);
    return names;
}

int OidDeletion::Unlinked() const {
    return static_cast<int>(std::count_if(Below.begin(), Below.end(),
                                          [](const DescendantFile& f) { return f.Unlinked; }));
}

bool Registry::OwnFileToDelete(const OidRef& oid, const std::string& notDone) const {
    CheckRef(oid, notDone);
    if (oid.Number == 0) throw EOperationError("The root cannot be deleted", notDone);
    // A file of this number that holds another record is not this OID's to delete.
    const std::string ownName = RecordFileName(RecordKind::Oid, oid.Number);
    const std::string ownFile = PathOf(ownName);
    if (!RecordPresent(ownFile, ownName, notDone)) return false;
    ReadOidForWrite(ownFile, oid, notDone);
    return true;
}

std::optional<std::vector<DescendantFile>>
Registry::FilesToDeleteBelow(const OidRef& oid, const std::string& notDone,
                             const std::function<bool(int)>& examined) const {
    std::optional<std::vector<DescendantFile>> below;
    try {
        below = FindDescendantFiles(dataPath_, oid, examined);
    } catch (const EInOutError& e) {
        const std::string file = e.File().empty() ? "A file" : e.File();
        throw EOperationError(e.what(), file + " could not be read, so what lies below OID:" +
                                            oid.Oid + " is not known. " + notDone);
    }
    if (below)
        std::stable_sort(below->begin(), below->end(),
                         [](const DescendantFile& a, const DescendantFile& b) {
                             return Depth(a.Oid) < Depth(b.Oid);
                         });
    return below;
}

std::optional<OidDeletion>
Registry::FindOidDeletion(const OidRef& oid, const OidRef& parent,
                          const std::function<bool(int)>& examined) const {
    const std::string notDone = kOidPrefix + oid.Oid + " was not deleted.";
    CheckWritable(notDone);
    CheckRef(parent, notDone);
    OidDeletion found{oid, parent, OwnFileToDelete(oid, notDone), {}};
    // The parent is read first so that it refuses before the long search.
    const std::string parentName = RecordFileName(RecordKind::Oid, parent.Number);
    ReadOidForWrite(WritingPath(notDone) + parentName, parent, notDone);
    auto below = FilesToDeleteBelow(oid, notDone, examined);
    if (!below) return std::nullopt;
    found.Below = std::move(*below);
    return found;
}

int Registry::DeleteOid(const OidDeletion& found, Notes& notes,
                        const std::function<void(int, int)>& removed) const {
    const OidRef& oid = found.Oid;
    const OidRef& parent = found.Parent;
    const std::string notDone = kOidPrefix + oid.Oid + " was not deleted.";
    // Time has passed since the search (the user was asked): what it checked is checked anew.
    CheckWritable(notDone);
    const std::string number = FileIdText(oid.Number);
    const std::string ownName = RecordFileName(RecordKind::Oid, number);
    const std::string ownPath = WritingPath(notDone);
    const std::string ownFile = ownPath + ownName;
    if (found.OwnFile && RecordPresent(ownFile, ownName, notDone))
        ReadOidForWrite(ownFile, oid, notDone);

    const std::string parentName = RecordFileName(RecordKind::Oid, parent.Number);
    const std::string parentPath = WritingPath(notDone);
    const std::string parentFile = parentPath + parentName;
    const auto parentRec = ReadOidForWrite(parentFile, parent, notDone);
    const int toRemove = found.Files();
    if (removed) removed(0, toRemove);
    // This record's own entry: another entry of the same OID links another file.
    StringList& children = parentRec->Children;
    const auto it = std::find_if(children.begin(), children.end(), [&](const std::string& e) {
        return FileIdOf(e) == number && TailOf(e) == oid.Oid;
    });
    if (it != children.end()) children.erase(it);
    CheckLockFor(parentPath, notDone);
    WriteRecord<OidDef, WriteOidFile>(parentFile, parentName, *parentRec,
                                      NotSaved(parentName, notDone), notes);

    // Nothing links the files any more; a file that cannot be deleted stays unlinked, and so
    // does everything below it.
    const std::string remains = " remain, linked by no record";
    const std::size_t toGo = found.Below.size();
    try {
        CheckLockFor(ownPath, "");
    } catch (const EOperationError& e) {
        notes.push_back(std::string(e.what()) + ": " + ownName + " and the " + FilesText(toGo) +
                        " below it" + remains + ".");
        return 0;
    }
    if (const std::string cause = Remove(ownFile); !cause.empty()) {
        notes.push_back(ownName + " could not be removed (" + cause + "): it and the " +
                        FilesText(toGo) + " below it" + remains + ".");
        return 0;
    }
    const int own = found.OwnFile ? 1 : 0;
    if (removed && own != 0) removed(own, toRemove);
    int gone = 0;
    try {
        gone = RemoveDescendantFiles([&] { return WritingPath(""); }, found.Below,
                                     [&](int n) {
                                         gone = n;
                                         if (removed) removed(own + n, toRemove);
                                     },
                                     &notes);
    } catch (const EOperationError& e) {
        notes.push_back(std::string(e.what()) + ": " +
                        FilesText(toGo - static_cast<std::size_t>(gone)) + " below " + ownName +
                        remains + ".");
    }
    return own + gone;
}

int Registry::DeleteOid(const OidRef& oid, const OidRef& parent, Notes& notes,
                        const std::function<bool(int)>& examined,
                        const std::function<void(int, int)>& removed) const {
    const std::optional<OidDeletion> found = FindOidDeletion(oid, parent, examined);
    if (!found) return -1;
    return DeleteOid(*found, notes, removed);
}

std::vector<std::string> Registry::OidDeletionFiles(const OidRef& oid) const {
    const std::string notDone = kOidPrefix + oid.Oid + " was not deleted.";
    OidDeletion found{oid, {}, OwnFileToDelete(oid, notDone), {}};
    found.Below = *FilesToDeleteBelow(oid, notDone, nullptr);
    return found.FileNames();
}

int DeleteDescendantFiles(const DataPathSource& dataPath, const OidRef& oid) {
    return RemoveDescendantFiles(dataPath, *FindDescendantFiles(dataPath, oid));
}

namespace {

// A file the deletion's search read: what it holds and what it links.
struct SearchedFile {
    std::string name;
    std::string oid;
    StringList children;
    bool known = true; // read as a record; else its stored OID may not be trusted
};

// Only a failure that leaves unknown what a record file holds stops the search: an entry
// that is no regular file, or a file that reads but is no record, holds no descendant.
bool StopsTheSearch(const ReadOutcome& outcome) {
    if (outcome.Status == ReadStatus::ReadError || outcome.Status == ReadStatus::OutOfMemory)
        return true;
    if (outcome.Status != ReadStatus::CannotOpen) return false;
    const int err = outcome.ErrorCode;
    return err != ENOENT && err != kIsDirectory && err != kIsFifo && err != kIsDevice &&
           err != kIsNoRegularFile && err != kTooLargeForRecord;
}

} // namespace

std::optional<std::vector<DescendantFile>>
FindDescendantFiles(const DataPathSource& dataPath, const OidRef& oid,
                    const std::function<bool(int)>& examined) {
    const std::string prefix = Short(oid.Oid + ".");
    const std::string ownName = RecordFileName(RecordKind::Oid, oid.Number);
    std::vector<SearchedFile> files;
    std::unordered_map<std::string, std::size_t> byName;
    int read = 0;
    for (const std::string& name : SearchRecordMask(dataPath(), kOidExtension)) {
        OidDef rec;
        const std::string fileName = dataPath() + name;
        const ReadOutcome outcome = TryReadOidFile(fileName, rec);
        if (StopsTheSearch(outcome)) throw EInOutError(0, outcome.Cause, name);
        const bool gone = outcome.Status == ReadStatus::CannotOpen;
        if (!gone) {
            byName.emplace(name, files.size());
            // A record of another version that carries its number reads as it always has.
            const bool known =
                outcome.Ok() || (outcome.Status == ReadStatus::NotARecord &&
                                 rec.FileId.size() == kFileIdWidth && IsAllDigits(rec.FileId));
            files.push_back({name, std::move(rec.Oid), std::move(rec.Children), known});
        }
        if (examined && !examined(++read)) return std::nullopt;
    }

    // What goes: the records the own file reaches, below the OID, and the orphans below it.
    std::vector<char> goes(files.size(), 0);
    const auto isBelow = [&](const SearchedFile& f) {
        return f.known && f.oid.starts_with(prefix);
    };
    const auto linked = [&](const std::string& entry) -> const std::size_t* {
        const auto it = byName.find(FileIdOf(entry) + "." + kOidExtension);
        return it == byName.end() ? nullptr : &it->second;
    };
    const auto own = byName.find(ownName);
    std::vector<std::size_t> todo;
    if (own != byName.end() && files[own->second].oid == oid.Oid) todo.push_back(own->second);
    while (!todo.empty()) {
        const std::size_t at = todo.back();
        todo.pop_back();
        for (const std::string& entry : files[at].children)
            if (const std::size_t* child = linked(entry);
                child && !goes[*child] && isBelow(files[*child])) {
                goes[*child] = 1;
                todo.push_back(*child);
            }
    }
    for (std::size_t i = 0; i < files.size(); ++i)
        if (isBelow(files[i])) goes[i] = goes[i] ? 1 : 2;
    // Every file that stays (the own file aside, which goes in any case) keeps what it
    // reaches: an orphan another record of the same OID links is that record's.
    std::vector<char> stays(files.size(), 0);
    for (std::size_t i = 0; i < files.size(); ++i)
        if (goes[i] == 0 && !(own != byName.end() && i == own->second)) {
            stays[i] = 1;
            todo.push_back(i);
        }
    while (!todo.empty()) {
        const std::size_t at = todo.back();
        todo.pop_back();
        for (const std::string& entry : files[at].children)
            if (const std::size_t* child = linked(entry); child && !stays[*child]) {
                stays[*child] = 1;
                todo.push_back(*child);
            }
    }
    std::vector<DescendantFile> found;
    for (std::size_t i = 0; i < files.size(); ++i)
        if (goes[i] == 1 || (goes[i] == 2 && !stays[i]))
            found.push_back({files[i].name, std::move(files[i].oid), goes[i] == 2});
    return found;
}

int RemoveDescendantFiles(const DataPathSource& dataPath, std::vector<DescendantFile> found,
                          const std::function<void(int)>& removed, Notes* notes) {
    std::stable_sort(found.begin(), found.end(),
                     [](const DescendantFile& a, const DescendantFile& b) {
                         return Depth(a.Oid) < Depth(b.Oid);
                     });
    std::vector<std::string> kept;
    std::vector<std::pair<std::string, std::string>> failed; // name, cause
    int deleted = 0;
    for (const DescendantFile& f : found) {
        const bool below = std::any_of(kept.begin(), kept.end(), [&](const std::string& k) {
            return f.Oid.starts_with(k + ".");
        });
        std::string cause;
        if (!below) cause = Remove(dataPath() + f.Name);
        if (below || !cause.empty()) {
            if (!below) failed.emplace_back(f.Name, cause);
            kept.push_back(f.Oid);
        } else {
            ++deleted;
            if (removed) removed(deleted);
        }
    }
    if (notes != nullptr && !failed.empty())
        for (const auto& [name, cause] : failed) {
            // Captured by its own name: clang, unlike gcc, takes no structured binding into a
            // lambda yet.
            const auto it =
                std::find_if(found.begin(), found.end(),
                             [&n = name](const DescendantFile& f) { return f.Name == n; });
            const std::size_t under = static_cast<std::size_t>(
                std::count_if(found.begin(), found.end(),
                              [&](const auto& f) { return f.Oid.starts_with(it->Oid + "."); }));
            notes->push_back(name + " could not be removed (" + cause + "): " +
                             (under == 0 ? "it remains"
                                         : "it and the " + FilesText(under) + " below it remain") +
                             ", linked by no record.");
        }
    return deleted;
}

namespace {

// The RA root's bytes when they are in the writer's layout: an entry taken out or added there
// gives the file the writer would write, at the cost of copying the bytes instead of reading
// and formatting every entry. nullopt when they are not, or do not read: the record is then
// read, refused as usual when it does not read, and written formatted.
std::optional<RaRecordBytes> RootInWriterLayout(const std::string& rootFile) {
    std::string bytes;
    try {
        if (!ReadWholeFile(rootFile, bytes) ||
            static_cast<long long>(bytes.size()) > kRecordSizeLimit)
            return std::nullopt;
    } catch (const EInOutError&) {
        return std::nullopt;
    } catch (const std::bad_alloc&) {
        return std::nullopt;
    }
    return RaRecordBytes::InWriterLayout(std::move(bytes));
}

// An entry of the RA root as FileIdOf and TailOf split it.
std::string_view EntryNumber(std::string_view entry) {
    return entry.substr(0, std::min<std::size_t>(std::min(entry.size(), kShortMax), 8));
}
std::string_view EntryName(std::string_view entry) {
    entry = entry.substr(0, kShortMax);
    return entry.size() > 8 ? entry.substr(8) : std::string_view();
}

} // namespace

std::string Registry::CreateRa(const std::string& name, const LinkedNumbers& linked,
                               Notes& notes) const {
    const std::string notDone = kRaPrefix + name + " was not created.";
    CheckWritable(notDone);
    std::string number = Naming("The data directory could not be listed", notDone,
                                [&] { return NewNumber(RecordKind::Ra, linked); });
    const std::string rootName = RecordFileName(RecordKind::Ra, kRootFileId);
    const std::string rootPath = WritingPath(notDone);
    const std::string rootFile = rootPath + rootName;
    // A root that does not read is refused before anything is written.
    std::unique_ptr<RaDef> root;
    std::optional<RaRecordBytes> rootBytes;
    const bool newRoot = !RecordPresent(rootFile, rootName, notDone);
    if (newRoot) {
        root = std::make_unique<RaDef>();
        root->FileId = kRootFileId;
        root->ParentFileId = kRootFileId;
        root->Created = Today();
    } else if (rootBytes = RootInWriterLayout(rootFile); rootBytes) {
        rootBytes->SetUpdated(Today());
    } else {
        root = ReadRaForWrite(rootFile, rootName, notDone);
        root->Updated = Today();
    }

    RaDef ra;
    ra.RaName = name;
    ra.ParentFileId = kRootFileId;
    ra.Created = Today();
    number = CreateRecord<RaDef, CreateRaFile>(
        [&](const std::string& file) { return WritingPath(notDone) + file; }, RecordKind::Ra,
        number, ra, notDone, notes);

    const std::string entry = Short(number + name);
    CheckLockFor(rootPath, NotSaved(rootName, notDone));
    if (rootBytes) {
        rootBytes->AppendChild(entry);
        WriteRecord<RaRecordBytes, WriteRaRecordBytes>(rootFile, rootName, *rootBytes,
                                                       NotSaved(rootName, notDone), notes);
        return number;
    }
    root->Children.push_back(entry);
    if (newRoot)
        WriteRecord<RaDef, CreateRaFile>(rootFile, rootName, *root, NotSaved(rootName, notDone),
                                         notes);
    else
        WriteRecord<RaDef, WriteRaFile>(rootFile, rootName, *root, NotSaved(rootName, notDone),
                                        notes);
    return number;
}

Registry::DeletedRa Registry::DeleteRa(const RaRef& ra, Notes& notes) const {
    const std::string notDone = kRaPrefix + ra.Name + " was not deleted.";
    CheckWritable(notDone);
    if (ra.Number == 0) throw EOperationError("The RA root cannot be deleted", notDone);
    const std::string number = FileIdText(ra.Number);

    const std::string rootName = RecordFileName(RecordKind::Ra, kRootFileId);
    const std::string rootPath = WritingPath(notDone);
    const std::string rootFile = rootPath + rootName;
    const bool rootPresent = RecordPresent(rootFile, rootName, notDone);
    std::optional<RaRecordBytes> rootBytes =
        rootPresent ? RootInWriterLayout(rootFile) : std::nullopt;
    std::unique_ptr<RaDef> root;
    if (!rootBytes)
        root =
            rootPresent ? ReadRaForWrite(rootFile, rootName, notDone) : std::make_unique<RaDef>();

    // A file of this number that holds another RA is not this one's to delete.
    const std::string ownName = RecordFileName(RecordKind::Ra, number);
    const std::string ownPath = WritingPath(notDone);
    const std::string ownFile = ownPath + ownName;
    const bool existed = RecordPresent(ownFile, ownName, notDone);
    if (existed) {
        const auto own = ReadRaForWrite(ownFile, ownName, notDone);
        if (!IsRecordOfRa(*own, ra))
            throw EOperationError(
                ownName + " holds another record: " + own->FileId + " " + own->RaName, notDone);
    }

    // This RA's own entry, else the first of its number.
    const std::string_view name = StripBlanks(std::string_view(ra.Name).substr(0, kShortMax));
    const auto isOwn = [&](std::string_view e) {
        return EntryNumber(e) == number && StripBlanks(EntryName(e)) == name;
    };
    const auto numbered = [&](std::string_view e) { return EntryNumber(e) == number; };
    DeletedRa result;
    if (rootBytes) {
        std::optional<std::string_view> entry = rootBytes->FindChild(number, isOwn);
        if (!entry) entry = rootBytes->FindChild(number, numbered);
        if (entry) {
            result.RemovedName = std::string(EntryName(*entry));
            rootBytes->RemoveChild(*entry);
            rootBytes->SetUpdated(Today());
            CheckLockFor(rootPath, notDone);
            WriteRecord<RaRecordBytes, WriteRaRecordBytes>(rootFile, rootName, *rootBytes,
                                                           NotSaved(rootName, notDone), notes);
        }
    } else {
        StringList& children = root->Children;
        auto it = std::find_if(children.begin(), children.end(), isOwn);
        if (it == children.end()) it = std::find_if(children.begin(), children.end(), numbered);
        if (it != children.end()) {
            result.RemovedName = TailOf(*it);
            children.erase(it);
            root->Updated = Today();
            CheckLockFor(rootPath, notDone);
            WriteRecord<RaDef, WriteRaFile>(rootFile, rootName, *root, NotSaved(rootName, notDone),
                                            notes);
        }
    }
    if (!existed) return result;
    try {
        CheckLockFor(ownPath, "");
        result.NotRemoved = Remove(ownFile);
    } catch (const EOperationError& e) {
        result.NotRemoved = e.what();
    }
    result.FileDeleted = result.NotRemoved.empty();
    if (!result.FileDeleted)
        notes.push_back(ownName + " could not be removed (" + result.NotRemoved + "): it remains" +
                        (result.RemovedName ? ", linked by no record." : "."));
    return result;
}

} // namespace nodaria
