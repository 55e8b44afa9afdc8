/*
 * Works out how to settle records that two sides of a merge created or deleted independently, as a
 * plan of file writes and removals, and carries that plan out. Planning reads the working tree
 * into two maps of touched records, and each step edits those copies, so later steps see what
 * earlier ones changed. Clashing records of theirs are folded into ours' twin or given a new
 * number, links to them are rewritten, then deletions are applied, and last the changed records
 * are formatted. What cannot be settled is reported as a conflict in the plan. Applying is a
 * separate call, and writes come before removals.
 */
#include "registry/merge_resolve.h"

#include "registry/record_merge.h"
#include "store/file_batch.h"
#include "store/file_ops.h"
#include "store/numbering.h"
#include "store/oid_file.h"
#include "store/ra_file.h"
#include "store/store_error.h"

#include <algorithm>
#include <cerrno>
#include <optional>
#include <type_traits>

namespace nodaria {

namespace {

// A record of the working tree the plan changes, read when first touched.
template <class Def> struct Touched {
    Def rec;
    // While false, rec holds nothing to build on: steps either report a conflict or replace the
    // record whole and set this back to true.
    bool readable = true;
    // Only records with this set reach the plan's writes; one that was merely looked at stays as
    // it is on disk.
    bool changed = false;
    bool fresh = false; // a file the plan creates
};

// Serves one call of Plan(), which moves the result out. It keeps references to its two arguments,
// so both must outlive it.
class Resolver {
public:
    Resolver(const DataPathSource& dataPath, const MergeSides& sides)
        : dataPath_(dataPath), sides_(sides) {}

    // The order matters. Both sides must be parsed before any comparison, deletions come after the
    // moves so that they can override them, and Finish comes last because it leaves out what was
    // removed.
    ResolvePlan Plan() {
        ReadSides(sides_.oursOids, oursOids_);
        ReadSides(sides_.theirsOids, theirsOids_);
        ReadSides(sides_.oursRas, oursRas_);
        ReadSides(sides_.theirsRas, theirsRas_);
        nextNumber_[0] = FirstFreeAbove(RecordKind::Oid);
        nextNumber_[1] = FirstFreeAbove(RecordKind::Ra);
        ResolveOids();
        ResolveRas();
        ResolveDeletions();
        Finish();
        // plan_ is a member, so a plain return would copy it.
        return std::move(plan_);
    }

private:
    template <class Def>
    void ReadSides(const std::map<std::int32_t, std::string>& bytes,
                   std::map<std::int32_t, Def>& out) {
        constexpr bool isOid = std::is_same_v<Def, OidDef>;
        constexpr RecordKind kind = isOid ? RecordKind::Oid : RecordKind::Ra;
        for (const auto& [number, content] : bytes) {
            Def rec;
            std::optional<std::string> cause;
            if constexpr (isOid)
                cause = ReadMergeSide(content, kind, &rec, nullptr);
            else
                cause = ReadMergeSide(content, kind, nullptr, &rec);
            // An unreadable record is reported and left out of the map, so the later steps never
            // compare or move it. Its number still counts in FirstFreeAbove, which goes by the raw
            // sides.
            if (cause)
                plan_.conflicts.push_back(RecordFileName(kind, number) +
                                          ": a side's record could not be read: " + *cause);
            else
                out.emplace(number, std::move(rec));
        }
    }

    // Above every number either side created or deleted; a file in the way is passed over.
    std::int32_t FirstFreeAbove(RecordKind kind) const {
        std::int32_t top = 0;
        const auto raise = [&](std::int32_t n) { top = std::max(top, n); };
        if (kind == RecordKind::Oid) {
            for (const auto& [n, _] : sides_.oursOids)
                raise(n);
            for (const auto& [n, _] : sides_.theirsOids)
                raise(n);
            for (const auto n : sides_.deletedOids)
                raise(n);
        } else {
            for (const auto& [n, _] : sides_.oursRas)
                raise(n);
            for (const auto& [n, _] : sides_.theirsRas)
                raise(n);
            for (const auto n : sides_.deletedRas)
                raise(n);
        }
        // With ours at 41 and 42, theirs at 42 and a deleted 45, the result is 46; with no records
        // at all it is 1.
        return top + 1;
    }

    // Each call hands out a different number, as the counter moves on past the one returned. The
    // disk is checked too, because the working tree may hold files neither side lists.
    std::string NewNumber(RecordKind kind) {
        std::int32_t& next = nextNumber_[kind == RecordKind::Oid ? 0 : 1];
        while (FileExists(dataPath_() + RecordFileName(kind, next))) {
            if (next >= 99999999) throw EStoreError("No free record number");
            ++next;
        }
        return FileIdText(next++);
    }

    // Reads the file on the first call for an id and afterwards returns the same copy with its
    // edits; a failed read is remembered, not tried again. The reference stays valid while other
    // records are touched, since inserting into a std::map moves no elements.
    Touched<OidDef>& TouchOid(const std::string& fileId) {
        auto [it, inserted] = oids_.try_emplace(fileId);
        if (inserted) {
            const auto outcome = TryReadOidFile(
                dataPath_() + RecordFileName(RecordKind::Oid, fileId), it->second.rec);
            it->second.readable = outcome.Ok();
        }
        return it->second;
    }
    Touched<RaDef>& TouchRa(const std::string& fileId) {
        auto [it, inserted] = ras_.try_emplace(fileId);
        if (inserted) {
            const auto outcome =
                TryReadRaFile(dataPath_() + RecordFileName(RecordKind::Ra, fileId), it->second.rec);
            it->second.readable = outcome.Ok();
        }
        return it->second;
    }

    // Theirs' number -> the number its record takes; folded: merged into ours' record there.
    struct Move {
        std::string target;
        bool folded = false;
    };

    // The records of theirs that cannot keep their numbers: folded into ours' record of the
    // same key, or (target still empty) under a number ours used for another record.
    template <class Def, class KeyOf>
    static std::map<std::int32_t, Move> Candidates(const std::map<std::int32_t, Def>& ours,
                                                   const std::map<std::int32_t, Def>& theirs,
                                                   KeyOf key) {
        // If ours holds a key twice, emplace keeps the first, which is the lowest number since the
        // map is walked in order.
        std::map<std::string, std::int32_t> oursByKey;
        for (const auto& [n, rec] : ours)
            oursByKey.emplace(key(rec), n);
        std::map<std::int32_t, Move> moves;
        for (const auto& [n, rec] : theirs) {
            const auto same = ours.find(n);
            if (same != ours.end() && key(same->second) == key(rec)) continue; // merged in place
            const auto twin = oursByKey.find(key(rec));
            // Say ours has 12 = 1.2.3. A 15 = 1.2.3 of theirs is folded into 12; a 12 = 1.2.4 of
            // theirs, with no twin in ours, gets an empty target and is numbered later. A record
            // with neither a twin nor a number in use gets no move at all.
            if (twin != oursByKey.end())
                moves[n] = {FileIdText(twin->second), true};
            else if (same != ours.end())
                moves[n] = {std::string(), false};
        }
        return moves;
    }

    // Keeps the moves still to be made (an earlier run may have made them: the record's
    // parent then no longer lists it under its old number) and gives each its number.
    template <class StillListed>
    void Settle(RecordKind kind, std::map<std::int32_t, Move>& moves, StillListed stillListed) {
        // erase returns the next element, so the iterator is advanced by hand only when a move
        // stays. Numbers are drawn only for moves that stay, so dropped ones use none up.
        for (auto it = moves.begin(); it != moves.end();) {
            if (!stillListed(it->first)) {
                it = moves.erase(it);
                continue;
            }
            if (it->second.target.empty()) it->second.target = NewNumber(kind);
            ++it;
        }
    }

    static bool Lists(const StringList& entries, const std::string& entry) {
        return std::find(entries.begin(), entries.end(), entry) != entries.end();
    }

    // Whether theirs' record n is still where theirs put it: listed by its parent as theirs
    // made it, or below a record of theirs that is.
    bool OidStillListed(std::int32_t n, const std::map<std::int32_t, Move>& moves,
                        std::map<std::int32_t, bool>& known) {
        // Siblings share their ancestors, so each answer is stored and the walk up the tree is
        // done once for a record.
        if (const auto k = known.find(n); k != known.end()) return k->second;
        const OidDef& rec = theirsOids_.at(n);
        bool listed;
        // A parent id need not be a number; -1 keeps such an id from being looked up as one.
        const auto parent =
            IsAllDigits(rec.ParentFileId) ? StrToInt(rec.ParentFileId) : std::int32_t(-1);
        // When the parent is itself a candidate to move, its file may hold ours' record under the
        // same number, whose children say nothing about theirs. The question then passes up to the
        // parent. The OID is compared because the number alone could mean ours' record.
        if (moves.count(parent) && theirsOids_.at(parent).Oid == rec.ParentOid) {
            listed = OidStillListed(parent, moves, known);
        } else {
            auto& file = TouchOid(rec.ParentFileId);
            // An entry in Children is the file number followed directly by the OID, so both must
            // match.
            listed = file.readable && Lists(file.rec.Children, FileIdText(n) + rec.Oid);
        }
        return known[n] = listed;
    }

    void ResolveOids() {
        const auto key = [](const OidDef& rec) { return rec.Oid; };
        // Goes first so that at each number both sides used, the copy in oids_ has ours' key
        // before the checks below look at its children.
        KeepOursInPlace<OidDef>(RecordKind::Oid, oursOids_, theirsOids_, key);
        auto moves = Candidates(oursOids_, theirsOids_, key);
        std::map<std::int32_t, bool> known;
        // Settle erases from moves while it asks the predicate, which must still see every
        // candidate, erased parents included. Hence a copy.
        const auto candidates = moves;
        Settle(RecordKind::Oid, moves,
               [&](std::int32_t n) { return OidStillListed(n, candidates, known); });
        // The new number of an entry of theirs that names one of theirs' moved records.
        const auto mapped = [&](const std::string& id, const std::string& oid) -> std::string {
            if (!IsAllDigits(id)) return id;
            const auto n = StrToInt(id);
            const auto move = moves.find(n);
            // A number both sides used means two records, and the OID tells which one is meant. If
            // theirs' 12 = 1.2.4 moved to 43, then 12 with 1.2.4 maps to 43, while 12 with 1.2.3
            // stays 12.
            if (move == moves.end() || theirsOids_.at(n).Oid != oid) return id;
            return move->second.target;
        };
        for (const auto& [n, move] : moves) {
            const OidDef& theirs = theirsOids_.at(n);
            const std::string name = RecordFileName(RecordKind::Oid, n);
            // The parent and children of a moved record may be moving too, so its own links are
            // translated before it is folded or stored.
            OidDef moved = theirs;
            moved.FileId = move.target;
            moved.ParentFileId = mapped(theirs.ParentFileId, theirs.ParentOid);
            for (auto& entry : moved.Children)
                entry = mapped(FileIdOf(entry), TailOf(entry)) + TailOf(entry);
            if (move.folded) {
                FoldOid(name, moved);
                // If ours used this number as well, the file holds ours' record and must stay;
                // only a number that theirs alone used is freed.
                if (!oursOids_.count(n)) Remove(name);
            } else {
                // The file under the old number is not removed, since it belongs to ours' record.
                auto& fresh = oids_[move.target];
                fresh = {moved, true, true, true};
                plan_.notes.push_back(name + ": theirs' " + theirs.Oid + " is now " +
                                      RecordFileName(RecordKind::Oid, move.target) + " (ours' " +
                                      oursOids_.at(n).Oid + " keeps the number)");
            }
            // Links from records that stay where they are.
            if (mapped(theirs.ParentFileId, theirs.ParentOid) == theirs.ParentFileId)
                Relink(theirs.ParentFileId, FileIdText(n) + theirs.Oid, move.target + theirs.Oid);
            // The other end of the link: a child that keeps its number must name the new number of
            // its parent. Children that move were given it through mapped when their own copy was
            // made.
            for (const auto& entry : theirs.Children) {
                if (mapped(FileIdOf(entry), TailOf(entry)) != FileIdOf(entry)) continue;
                auto& child = TouchOid(FileIdOf(entry));
                // The child's file may by now hold a record with another parent, so it is changed
                // only if it still points at theirs' old number and OID.
                if (child.readable && child.rec.ParentFileId == FileIdText(n) &&
                    child.rec.ParentOid == theirs.Oid) {
                    child.rec.ParentFileId = move.target;
                    child.changed = true;
                } else if (!child.readable) {
                    plan_.conflicts.push_back(RecordFileName(RecordKind::Oid, FileIdOf(entry)) +
                                              ": could not be read to link it to " +
                                              RecordFileName(RecordKind::Oid, move.target));
                }
            }
        }
    }

    // The first argument only selects the overload by record type, which lets KeepOursInPlace
    // serve both kinds.
    Touched<OidDef>& Touch(const OidDef&, const std::string& fileId) { return TouchOid(fileId); }
    Touched<RaDef>& Touch(const RaDef&, const std::string& fileId) { return TouchRa(fileId); }

    // A number both sides used: the file holds ours' record, or, for one record both made,
    // the merge by field of both. Where that did not happen (no merge driver), it is done here.
    template <class Def, class KeyOf>
    void KeepOursInPlace(RecordKind kind, const std::map<std::int32_t, Def>& ours,
                         const std::map<std::int32_t, Def>& theirs, KeyOf key) {
        for (const auto& [n, rec] : theirs) {
            const auto same = ours.find(n);
            if (same == ours.end()) continue;
            auto& file = Touch(rec, FileIdText(n));
            // The file already has the key of ours' record, so it is ours' or a finished merge and
            // is left alone.
            if (file.readable && key(file.rec) == key(same->second)) continue;
            // The record is replaced whole below, so a file that could not be read becomes usable
            // again.
            file.readable = file.changed = true;
            // Two different records under one number: ours stays here, and Candidates later finds
            // theirs a place elsewhere.
            if (key(same->second) != key(rec)) {
                file.rec = same->second;
                continue;
            }
            // Both sides created the record, so there is no common ancestor, and an empty record
            // stands in as the base of the three-way merge.
            std::vector<FieldConflict> conflicts;
            if constexpr (std::is_same_v<Def, OidDef>)
                MergeOidDefs(OidDef(), same->second, rec, file.rec, conflicts);
            else
                MergeRaDefs(RaDef(), same->second, rec, file.rec, conflicts);
            ReportFieldConflicts(RecordFileName(kind, n), conflicts);
        }
    }

    // Expects moved to carry the target's number and translated links already, so that the merge
    // adds no reference to a number being given up. The target's current copy takes the part of
    // ours, so earlier edits to it, such as a previous fold, are kept.
    void FoldOid(const std::string& theirsName, const OidDef& moved) {
        auto& into = TouchOid(moved.FileId);
        const std::string target = RecordFileName(RecordKind::Oid, moved.FileId);
        if (!into.readable) {
            plan_.conflicts.push_back(target + ": could not be read to merge " + theirsName +
                                      " into it");
            return;
        }
        std::vector<FieldConflict> conflicts;
        OidDef merged;
        MergeOidDefs(OidDef(), into.rec, moved, merged, conflicts);
        into.rec = merged;
        into.changed = true;
        plan_.notes.push_back(theirsName + ": theirs' " + moved.Oid +
                              ", which ours created too, is merged into " + target);
        ReportFieldConflicts(target, conflicts);
    }

    // Conflicts go into the plan as text and do not stop it; the merged record is still written.
    void ReportFieldConflicts(const std::string& name,
                              const std::vector<FieldConflict>& conflicts) {
        for (const auto& c : conflicts)
            plan_.conflicts.push_back(name + ": " + c.field + " created two ways: ours '" + c.ours +
                                      "', theirs '" + c.theirs + "'");
    }

    // The parent's entry of a moved record names its new number.
    void Relink(const std::string& parentId, const std::string& from, const std::string& to) {
        // Only called for a parent that keeps its number; a moved parent had its list translated
        // with the rest of its links.
        auto& parent = TouchOid(parentId);
        if (!parent.readable) {
            plan_.conflicts.push_back(RecordFileName(RecordKind::Oid, parentId) +
                                      ": could not be read to list " + to.substr(0, kFileIdWidth));
            return;
        }
        ReplaceEntry(parent.rec.Children, from, to, parent.changed);
    }

    static void ReplaceEntry(StringList& entries, const std::string& from, const std::string& to,
                             bool& changed) {
        // An entry that is not there changes nothing and leaves the flag alone, so the file is not
        // rewritten for it.
        const auto old = std::find(entries.begin(), entries.end(), from);
        if (old == entries.end()) return;
        changed = true;
        // After a fold the parent may list the record under both numbers, say 12 for ours and 15
        // for theirs. Rewriting 15 to 12 would list it twice, so the old entry is dropped;
        // otherwise it is replaced in its place and the order stays.
        if (std::find(entries.begin(), entries.end(), to) != entries.end())
            entries.erase(old);
        else
            *old = to;
    }

    // Same course as for OIDs, but simpler: the RAs are all listed by one root record, so there is
    // no chain of parents to follow and no child to relink.
    void ResolveRas() {
        const auto key = [](const RaDef& rec) { return rec.RaName; };
        KeepOursInPlace<RaDef>(RecordKind::Ra, oursRas_, theirsRas_, key);
        auto moves = Candidates(oursRas_, theirsRas_, key);
        Settle(RecordKind::Ra, moves, [&](std::int32_t n) {
            auto& root = TouchRa(kRootFileId);
            return root.readable &&
                   Lists(root.rec.Children, FileIdText(n) + theirsRas_.at(n).RaName);
        });
        for (const auto& [n, move] : moves) {
            const RaDef& theirs = theirsRas_.at(n);
            const std::string name = RecordFileName(RecordKind::Ra, n);
            const std::string target = RecordFileName(RecordKind::Ra, move.target);
            RaDef moved = theirs;
            moved.FileId = move.target;
            if (move.folded) {
                // Leaving with continue skips the removal too, so theirs' file stays when there is
                // no readable record to merge it into.
                auto& into = TouchRa(move.target);
                if (!into.readable) {
                    plan_.conflicts.push_back(target + ": could not be read to merge " + name +
                                              " into it");
                    continue;
                }
                std::vector<FieldConflict> conflicts;
                RaDef merged;
                MergeRaDefs(RaDef(), into.rec, moved, merged, conflicts);
                into.rec = merged;
                into.changed = true;
                if (!oursRas_.count(n)) Remove(name);
                plan_.notes.push_back(name + ": theirs' " + theirs.RaName +
                                      ", which ours created too, is merged into " + target);
                ReportFieldConflicts(target, conflicts);
            } else {
                ras_[move.target] = {moved, true, true, true};
                plan_.notes.push_back(name + ": theirs' " + theirs.RaName + " is now " + target +
                                      " (ours' " + oursRas_.at(n).RaName + " keeps the number)");
            }
            // Reached by folded and renumbered records alike, since the root lists both under
            // theirs' old number.
            auto& root = TouchRa(kRootFileId);
            if (!root.readable) {
                plan_.conflicts.push_back(RecordFileName(RecordKind::Ra, kRootFileId) +
                                          ": could not be read to list " + target);
                continue;
            }
            ReplaceEntry(root.rec.Children, FileIdText(n) + theirs.RaName,
                         move.target + theirs.RaName, root.changed);
        }
    }

    // A deletion wins over an edit, and over what was created below the deleted records.
    void ResolveDeletions() {
        for (const auto& deleted : sides_.deletedEdits) {
            Remove(deleted.name);
            OidDef rec;
            std::string what;
            // The edited bytes are parsed only to show the OID in the note; if that fails, or the
            // record is an RA, the note has the file name alone.
            if (deleted.name.ends_with(".OID") && ParseOidRecord(deleted.edited, rec))
                what = " (" + rec.Oid + ")";
            plan_.notes.push_back(deleted.name + what + ": edited on " + deleted.editedBy +
                                  ", deleted on " +
                                  (deleted.editedBy == "ours" ? "theirs" : "ours") +
                                  ": the deletion is kept, the edit dropped");
        }
        // Without a deleted record that the other side edited, the search for orphans below is not
        // made.
        if (sides_.deletedEdits.empty()) return;
        // Created records whose parent is gone go too, top down until none is left.
        for (bool again = true; again;) {
            // Numbers need not follow the tree. If 50 lies below a deleted record and 49 below 50,
            // the first pass looks at 49 before 50 is gone and only the second removes it. Each
            // repeat needs a new removal, so the loop ends.
            again = false;
            for (const auto* side : {&oursOids_, &theirsOids_}) {
                for (const auto& [n, rec] : *side) {
                    const std::string name = RecordFileName(RecordKind::Oid, n);
                    // Skips what is already marked or has no file, so a record is removed and
                    // noted once.
                    if (removed_.count(name) || !FileExists(dataPath_() + name)) continue;
                    const std::string parent = RecordFileName(RecordKind::Oid, rec.ParentFileId);
                    // Planned removals are still on disk, so a parent counts as present only if it
                    // has a file and is not marked.
                    if (!removed_.count(parent) && FileExists(dataPath_() + parent)) continue;
                    Remove(name);
                    plan_.notes.push_back(name + " (" + rec.Oid +
                                          "): created below a deleted record, deleted with it");
                    again = true;
                }
            }
        }
    }

    void Remove(const std::string& name) {
        // The set keeps a name from being planned twice, while the plan's list keeps the order in
        // which removals were decided.
        if (removed_.insert(name).second) plan_.removes.push_back(name);
    }

    void Finish() {
        // Formatting waits until here so that a record touched by several steps is written once
        // with all its edits. A removal outranks any change, or the file would be written and then
        // deleted.
        for (auto& [id, t] : oids_)
            if (t.changed && !removed_.count(RecordFileName(RecordKind::Oid, id)))
                plan_.writes[RecordFileName(RecordKind::Oid, id)] = FormatOidRecord(t.rec);
        for (auto& [id, t] : ras_)
            if (t.changed && !removed_.count(RecordFileName(RecordKind::Ra, id)))
                plan_.writes[RecordFileName(RecordKind::Ra, id)] = FormatRaRecord(t.rec);
    }

    const DataPathSource& dataPath_;
    const MergeSides& sides_;
    // By file number, and only the records that could be parsed. The at() calls rely on the keys
    // of moves being taken from theirs' map.
    std::map<std::int32_t, OidDef> oursOids_, theirsOids_;
    std::map<std::int32_t, RaDef> oursRas_, theirsRas_;
    // By file id text, not number, because an id such as the root's goes through the same lookup.
    std::map<std::string, Touched<OidDef>> oids_;
    std::map<std::string, Touched<RaDef>> ras_;
    std::set<std::string> removed_;
    // Index 0 counts for OIDs and 1 for RAs; Plan sets both before any number is drawn.
    std::int32_t nextNumber_[2] = {1, 1};
    ResolvePlan plan_;
};

} // namespace

ResolvePlan PlanMergeResolve(const DataPathSource& dataPath, const MergeSides& sides) {
    return Resolver(dataPath, sides).Plan();
}

void ApplyResolvePlan(const DataPathSource& dataPath, const ResolvePlan& plan) {
    // New records first, so that no link is in place before the record it names.
    std::vector<std::pair<std::string, std::string>> files, rewritten;
    for (const auto& [name, bytes] : plan.writes) {
        const std::string path = dataPath() + name;
        (FileExists(path) ? rewritten : files).emplace_back(path, bytes);
    }
    files.insert(files.end(), rewritten.begin(), rewritten.end());
    SaveFilesAtomically(files);
    // Comes after the save, so if that throws, nothing has been deleted and the old records are
    // still there.
    for (const auto& name : plan.removes) {
        const std::string path = dataPath() + name;
        // A file that is already gone counts as removed, so a plan applied in part can be applied
        // again. Other errors stop here, with the earlier removals done.
        if (CurrentFileOps().Unlink(path) != 0 && errno != ENOENT) ThrowIoError(errno, path);
    }
}

} // namespace nodaria
