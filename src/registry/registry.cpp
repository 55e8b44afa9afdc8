/*
 * Reads record files into pages and saves edited pages back, asking for the data path anew
 * whenever a path is formed. A save passes through fixed stages: leave if nothing was edited,
 * check that writing is allowed, read the record as it now stands, merge the edits into it, and
 * write only if the merge changed it. What is refused on the way is thrown with a detail saying
 * which file was not saved.
 */
#include "registry/registry.h"

#include "registry/page_merge.h"
#include "registry/record_access.h"
#include "store/numbering.h"
#include "store/oid_file.h"
#include "store/ra_file.h"

#include <algorithm>
#include <utility>

namespace nodaria {

Registry::Registry(DataPathSource dataPath) : dataPath_(std::move(dataPath)) {}

std::string Registry::PathOf(const std::string& fileName) const {
    return dataPath_() + fileName;
}

OidPage Registry::ReadOidPage(const std::string& fileName) const {
    OidDef rec;
    ReadOidFile(PathOf(fileName), rec);
    return OidPageOf(rec);
}

RaPage Registry::ReadRaPage(const std::string& fileName) const {
    RaDef rec;
    ReadRaFile(PathOf(fileName), rec);
    return RaPageOf(rec);
}

OidPage Registry::TryReadOidPage(const std::string& fileName, ReadOutcome& outcome) const {
    OidDef rec;
    outcome = TryReadOid(fileName, rec);
    return OidPageOf(rec);
}

RaPage Registry::TryReadRaPage(const std::string& fileName, ReadOutcome& outcome) const {
    RaDef rec;
    outcome = TryReadRa(fileName, rec);
    return RaPageOf(rec);
}

ReadOutcome Registry::TryReadOid(const std::string& fileName, OidDef& rec) const {
    return TryReadOidFile(PathOf(fileName), rec);
}

ReadOutcome Registry::TryReadRa(const std::string& fileName, RaDef& rec) const {
    return TryReadRaFile(PathOf(fileName), rec);
}

Registry::SavedPage Registry::SaveOidPage(const OidRef& ref, const OidPage& shown,
                                          const OidPage& edited, Notes& notes) const {
    // Tested before CheckWritable, so closing an unedited page is no error even while writes are
    // refused.
    if (!OidPageEdited(shown, edited)) return {};
    const std::string name = RecordFileName(RecordKind::Oid, ref.Number);
    const std::string notDone = name + " was not saved.";
    CheckWritable(notDone);
    // Either half being empty is enough, so the root's own pairing of 0 and no OID is refused here
    // as well.
    if (ref.Number == 0 || ref.Oid.empty())
        throw EOperationError(name + " is not the record of OID:" + ref.Oid, notDone);
    const auto rec = ReadOidForWrite(PathOf(name), ref, notDone);
    const MergeResult merged = MergeOidEdits(shown, edited, *rec);
    if (!merged.Changed) return {};
    // The path is formed again for the write, because the directory checked against the lock must
    // be the one written to.
    WriteRecord<OidDef, WriteOidFile>(WritingPath(notDone) + name, name, *rec, notDone, notes);
    return {true, merged.Overruled};
}

Registry::SavedPage Registry::SaveRaPage(const RaRef& ref, const RaPage& shown,
                                         const RaPage& edited, Notes& notes) const {
    if (!RaPageEdited(shown, edited)) return {};
    const std::string name = RecordFileName(RecordKind::Ra, ref.Number);
    const std::string notDone = name + " was not saved.";
    CheckWritable(notDone);
    if (ref.Number == 0) throw EOperationError(name + " is the RA root", notDone);
    const auto rec = ReadRaForWrite(PathOf(name), name, notDone);
    // ReadRaForWrite is given only the file name, so the record is matched with ref here, before
    // any edit is merged into it.
    if (!IsRecordOfRa(*rec, ref))
        throw EOperationError(name + " holds another record: " + rec->FileId + " " + rec->RaName,
                              notDone);
    const MergeResult merged = MergeRaEdits(shown, edited, *rec);
    if (!merged.Changed) return {};
    WriteRecord<RaDef, WriteRaFile>(WritingPath(notDone) + name, name, *rec, notDone, notes);
    return {true, merged.Overruled};
}

} // namespace nodaria
