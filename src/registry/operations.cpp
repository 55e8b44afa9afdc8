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
#include "store/store_error.h"

#include <algorithm>
#include <cerrno>
#include <memory>

namespace nodaria {

namespace {

constexpr std::int32_t kLargestNumber = 99999999;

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

// True when the file is gone afterwards.
bool RemoveQuietly(const std::string& fileName) {
    return CurrentFileOps().Unlink(fileName) == 0 || errno == ENOENT;
}

std::size_t Depth(const std::string& oid) {
    return static_cast<std::size_t>(std::count(oid.begin(), oid.end(), '.'));
}

} // namespace

void Registry::CheckWritable(const std::string& notDone) const {
    if (!readOnly_.empty()) throw EOperationError(readOnly_, notDone);
}

std::string Registry::NewNumber(RecordKind kind, const LinkedNumbers& linked) const {
    std::int32_t next = StrToInt(NextFileNumber(dataPath_(), ExtensionOf(kind)));
    // A link whose file is gone still names its number: handing it out again would bind
    // that link to an unrelated record.
    if (!linked.empty() && *linked.rbegin() >= next) next = *linked.rbegin() + 1;
    if (next > kLargestNumber) throw EStoreError("No free record number");
    return FileIdText(std::max(next, 1));
}

CreatedOid Registry::CreateOid(const OidRef& parent, const std::string& oid,
                               const LinkedNumbers& linked, Notes& notes) const {
    const std::string notDone = kOidPrefix + oid + " was not created.";
    CheckWritable(notDone);
    CheckRef(parent, notDone);
    const std::string number = NewNumber(RecordKind::Oid, linked);

    const std::string parentName = RecordFileName(RecordKind::Oid, parent.Number);
    const std::string parentFile = PathOf(parentName);
    const auto parentRec = ReadOidForWrite(parentFile, parent, notDone);
    // The root file gets its identity the first time it is written.
    if (parentRec->FileId.empty()) parentRec->FileId = kRootFileId;
    if (parentRec->ParentFileId.empty()) parentRec->ParentFileId = kRootFileId;

    const std::string childName = RecordFileName(RecordKind::Oid, number);
    const std::string childFile = PathOf(childName);
    OidDef child;
    child.FileId = number;
    child.Oid = oid;
    child.Created = Today();
    child.Ra = parentRec->Ra;
    child.ParentFileId = FileIdText(parent.Number);
    child.ParentOid = parent.Oid;
    WriteRecord<OidDef, WriteOidFile>(childFile, childName, child,
                                      childName + " was not written. " + notDone, notes);

    // A failure from here leaves the new file unlinked; its number stays taken.
    parentRec->Children.push_back(Short(number + oid));
    WriteRecord<OidDef, WriteOidFile>(parentFile, parentName, *parentRec,
                                      NotSaved(parentName, notDone), notes);
    return {number, parentRec->Ra};
}

int Registry::DeleteOid(const OidRef& oid, const OidRef& parent, Notes& notes,
                        const std::function<bool(int)>& examined,
                        const std::function<void(int, int)>& removed) const {
    const std::string notDone = kOidPrefix + oid.Oid + " was not deleted.";
    CheckWritable(notDone);
    CheckRef(oid, notDone);
    CheckRef(parent, notDone);
    if (oid.Number == 0) throw EOperationError("The root cannot be deleted", notDone);
    const std::string number = FileIdText(oid.Number);

    // A file of this number that holds another record is not this OID's to delete.
    const std::string ownFile = PathOf(RecordFileName(RecordKind::Oid, number));
    if (FileExists(ownFile)) ReadOidForWrite(ownFile, oid, notDone);

    const std::string parentName = RecordFileName(RecordKind::Oid, parent.Number);
    const std::string parentFile = PathOf(parentName);
    const auto parentRec = ReadOidForWrite(parentFile, parent, notDone);
    // The long search comes before any change, so that stopping it changes nothing.
    std::optional<std::vector<DescendantFile>> below =
        FindDescendantFiles(dataPath_, oid.Oid, examined);
    if (!below) return -1;
    const bool existed = FileExists(ownFile);
    const int toRemove = (existed ? 1 : 0) + static_cast<int>(below->size());
    if (removed) removed(0, toRemove);
    // This record's own entry: another entry of the same OID links another file.
    StringList& children = parentRec->Children;
    const auto it = std::find_if(children.begin(), children.end(), [&](const std::string& e) {
        return FileIdOf(e) == number && TailOf(e) == oid.Oid;
    });
    if (it != children.end()) children.erase(it);
    WriteRecord<OidDef, WriteOidFile>(parentFile, parentName, *parentRec,
                                      NotSaved(parentName, notDone), notes);

    // Nothing links the files any more; a file that cannot be deleted stays unlinked.
    if (!RemoveQuietly(ownFile)) return 0;
    const int own = existed ? 1 : 0;
    if (removed && own != 0) removed(own, toRemove);
    return own + RemoveDescendantFiles(dataPath_, std::move(*below), [&](int n) {
               if (removed) removed(own + n, toRemove);
           });
}

std::vector<std::string> Registry::OidDeletionFiles(const OidRef& oid) const {
    const std::string notDone = kOidPrefix + oid.Oid + " was not deleted.";
    CheckRef(oid, notDone);
    if (oid.Number == 0) throw EOperationError("The root cannot be deleted", notDone);
    const std::string ownName = RecordFileName(RecordKind::Oid, oid.Number);
    std::vector<std::string> names;
    if (FileExists(PathOf(ownName))) {
        ReadOidForWrite(PathOf(ownName), oid, notDone);
        names.push_back(ownName);
    }
    std::vector<DescendantFile> below = *FindDescendantFiles(dataPath_, oid.Oid);
    std::stable_sort(below.begin(), below.end(),
                     [](const DescendantFile& a, const DescendantFile& b) {
                         return Depth(a.Oid) < Depth(b.Oid);
                     });
    for (const DescendantFile& f : below)
        names.push_back(f.Name);
    return names;
}

int DeleteDescendantFiles(const DataPathSource& dataPath, const std::string& oid) {
    return RemoveDescendantFiles(dataPath, *FindDescendantFiles(dataPath, oid));
}

std::optional<std::vector<DescendantFile>>
FindDescendantFiles(const DataPathSource& dataPath, const std::string& oid,
                    const std::function<bool(int)>& examined) {
    const std::string prefix = Short(oid + ".");
    std::vector<DescendantFile> found;
    int read = 0;
    for (const std::string& name : SearchRecordMask(dataPath(), kOidExtension)) {
        OidDef rec;
        // A file that does not read stays where it is; the others still go.
        bool readable = true;
        try {
            ReadOidFile(dataPath() + name, rec);
        } catch (const std::exception&) {
            readable = false;
        }
        if (readable && rec.Oid.starts_with(prefix)) found.push_back({name, rec.Oid});
        if (examined && !examined(++read)) return std::nullopt;
    }
    return found;
}

int RemoveDescendantFiles(const DataPathSource& dataPath, std::vector<DescendantFile> found,
                          const std::function<void(int)>& removed) {
    std::stable_sort(found.begin(), found.end(),
                     [](const DescendantFile& a, const DescendantFile& b) {
                         return Depth(a.Oid) < Depth(b.Oid);
                     });
    std::vector<std::string> kept;
    int deleted = 0;
    for (const DescendantFile& f : found) {
        const bool below = std::any_of(kept.begin(), kept.end(), [&](const std::string& k) {
            return f.Oid.starts_with(k + ".");
        });
        if (below || !RemoveQuietly(dataPath() + f.Name)) {
            kept.push_back(f.Oid);
        } else {
            ++deleted;
            if (removed) removed(deleted);
        }
    }
    return deleted;
}

std::string Registry::CreateRa(const std::string& name, const LinkedNumbers& linked,
                               Notes& notes) const {
    const std::string notDone = kRaPrefix + name + " was not created.";
    CheckWritable(notDone);
    const std::string number = NewNumber(RecordKind::Ra, linked);
    const std::string raName = RecordFileName(RecordKind::Ra, number);
    const std::string raFile = PathOf(raName);
    const std::string rootName = RecordFileName(RecordKind::Ra, kRootFileId);
    const std::string rootFile = PathOf(rootName);
    // A root that does not read is refused before anything is written.
    std::unique_ptr<RaDef> root;
    if (FileExists(rootFile)) {
        root = ReadRaForWrite(rootFile, rootName, notDone);
        root->Updated = Today();
    } else {
        root = std::make_unique<RaDef>();
        root->FileId = kRootFileId;
        root->ParentFileId = kRootFileId;
        root->Created = Today();
    }

    RaDef ra;
    ra.FileId = number;
    ra.RaName = name;
    ra.ParentFileId = kRootFileId;
    ra.Created = Today();
    WriteRecord<RaDef, WriteRaFile>(raFile, raName, ra, raName + " was not written. " + notDone,
                                    notes);

    root->Children.push_back(Short(number + name));
    WriteRecord<RaDef, WriteRaFile>(rootFile, rootName, *root, NotSaved(rootName, notDone), notes);
    return number;
}

Registry::DeletedRa Registry::DeleteRa(const RaRef& ra, Notes& notes) const {
    const std::string notDone = kRaPrefix + ra.Name + " was not deleted.";
    CheckWritable(notDone);
    if (ra.Number == 0) throw EOperationError("The RA root cannot be deleted", notDone);
    const std::string number = FileIdText(ra.Number);

    const std::string rootName = RecordFileName(RecordKind::Ra, kRootFileId);
    const std::string rootFile = PathOf(rootName);
    const auto root = FileExists(rootFile) ? ReadRaForWrite(rootFile, rootName, notDone)
                                           : std::make_unique<RaDef>();

    // A file of this number that holds another RA is not this one's to delete.
    const std::string ownName = RecordFileName(RecordKind::Ra, number);
    const std::string ownFile = PathOf(ownName);
    if (FileExists(ownFile)) {
        const auto own = ReadRaForWrite(ownFile, ownName, notDone);
        if (!IsRecordOfRa(*own, ra))
            throw EOperationError(
                ownName + " holds another record: " + own->FileId + " " + own->RaName, notDone);
    }

    // This RA's own entry, else the first of its number.
    StringList& children = root->Children;
    auto it = std::find_if(children.begin(), children.end(), [&](const std::string& e) {
        return FileIdOf(e) == number && TrimBlanks(TailOf(e)) == TrimBlanks(ra.Name);
    });
    if (it == children.end())
        it = std::find_if(children.begin(), children.end(),
                          [&](const std::string& e) { return FileIdOf(e) == number; });
    DeletedRa result;
    if (it != children.end()) {
        result.RemovedName = TailOf(*it);
        children.erase(it);
        root->Updated = Today();
        WriteRecord<RaDef, WriteRaFile>(rootFile, rootName, *root, NotSaved(rootName, notDone),
                                        notes);
    }
    result.FileDeleted = FileExists(ownFile) && RemoveQuietly(ownFile);
    return result;
}

} // namespace nodaria
