#pragma once
// How the registry's writing calls read the record they write back and write it: what they
// refuse, and which failures they report with the file and what was not done.

#include "registry/registry.h"
#include "store/numbering.h"
#include "store/oid_file.h"
#include "store/ra_file.h"
#include "store/read_outcome.h"
#include "store/store_error.h"
#include "store/vocabulary.h"

#include <memory>
#include <string>

namespace nodaria {

// The refusal of a record that did not read. A failure the store words as the program always
// has ("File not found", a date's conversion text) stays the main text; a file that is no
// record at all says so.
inline EOperationError ReadRefusal(const std::string& name, const ReadOutcome& outcome,
                                   const std::string& notDone) {
    const std::string unread = name + " could not be read";
    if (outcome.Status == ReadStatus::NotWhole)
        return EOperationError(name + " could not be read whole: " + outcome.Cause, notDone);
    if (outcome.Status == ReadStatus::NotARecord)
        return EOperationError(unread + ": " + outcome.Cause, notDone);
    // "UDAT line: Invalid argument to date encode"
    const auto line = outcome.Cause.find(": ");
    if (outcome.Status == ReadStatus::BadField && line != std::string::npos)
        return EOperationError(outcome.Cause.substr(line + 2),
                               unread + " (" + outcome.Cause.substr(0, line) + "). " + notDone);
    return EOperationError(outcome.Cause, unread + ". " + notDone);
}

// A record that does not read is never written back: writing it would lose what it holds
// (a file whose line ends became LF reads as one line). As for the tree, a record of another
// version that carries its number reads as it always has.
template <class Def>
inline std::unique_ptr<Def> ReadForWrite(const std::string& fileName, const std::string& name,
                                         ReadOutcome (*read)(const std::string&, Def&),
                                         const std::string& notDone) {
    auto rec = std::make_unique<Def>();
    const ReadOutcome outcome = read(fileName, *rec);
    const bool numbered = rec->FileId.size() == kFileIdWidth && IsAllDigits(rec->FileId);
    if (!outcome.Ok() && !(outcome.Status == ReadStatus::NotARecord && numbered))
        throw ReadRefusal(name, outcome, notDone);
    return rec;
}

// Whether a record file is there; a failure to look (not a missing name) ends the operation
// naming the file, since taking it for absent would make a new record replace it.
inline bool RecordPresent(const std::string& fileName, const std::string& name,
                          const std::string& notDone) {
    try {
        return StatEntry(fileName) == EntryState::Present;
    } catch (const EInOutError& e) {
        throw EOperationError(e.what(), name + " could not be read. " + notDone);
    }
}

// Besides, an OID record that holds another record than its item names is not the item's:
// writing it would change an unrelated record. The root may be missing and then starts empty
// (an empty FileId).
inline std::unique_ptr<OidDef> ReadOidForWrite(const std::string& fileName, const OidRef& ref,
                                               const std::string& notDone) {
    const std::string name = RecordFileName(RecordKind::Oid, ref.Number);
    if (ref.Number == 0 && !RecordPresent(fileName, name, notDone))
        return std::make_unique<OidDef>();
    auto rec = ReadForWrite(fileName, name, &TryReadOidFile, notDone);
    if (rec->FileId != FileIdText(ref.Number) || rec->Oid != ref.Oid)
        throw EOperationError(name + " holds another record: " + rec->FileId + " " + rec->Oid,
                              notDone);
    return rec;
}

inline std::unique_ptr<RaDef> ReadRaForWrite(const std::string& fileName, const std::string& name,
                                             const std::string& notDone) {
    return ReadForWrite(fileName, name, &TryReadRaFile, notDone);
}

// The RA tree is loaded from the RA root alone, so an RA file is checked where it is written
// or deleted: one that names another number or another RA is not this RA's. A file that
// names neither (written by hand) is taken as it is.
inline bool IsRecordOfRa(const RaDef& rec, const RaRef& ref) {
    return (rec.FileId.empty() || rec.FileId == FileIdText(ref.Number)) &&
           (TrimBlanks(rec.RaName).empty() || TrimBlanks(rec.RaName) == TrimBlanks(ref.Name));
}

// A file in place whose directory could not be synced counts as written: going on is what
// keeps a new record from staying unlinked, or a link from outliving its file.
// A new record's file that another entry of that name is in the way of passes as EFileTaken.
template <class Def, bool (*Write)(const std::string&, Def&)>
void WriteRecord(const std::string& fileName, const std::string& name, Def& rec,
                 const std::string& detail, Notes& notes) {
    try {
        Write(fileName, rec);
    } catch (const EFileTaken&) {
        throw;
    } catch (const EDirectorySyncError& e) {
        notes.push_back(name + " was written, but its directory could not be synced: " + e.what());
    } catch (const std::exception& e) {
        throw EOperationError(e.what(), detail);
    }
}

} // namespace nodaria
