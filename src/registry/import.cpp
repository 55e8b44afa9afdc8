#include "registry/import.h"

#include "registry/record_scan.h"
#include "registry/registry.h"
#include "registry/rules.h"
#include "registry/write_lock.h"
#include "store/directory_lock.h"
#include "store/numbering.h"
#include "store/oid_file.h"
#include "store/ra_file.h"
#include "store/store_error.h"
#include "store/vocabulary.h"
#include "text/arc_order.h"
#include "text/text.h"

#include <algorithm>
#include <cerrno>
#include <memory>
#include <string_view>
#include <unordered_map>
#include <unordered_set>

namespace nodaria {

namespace {

// CompareOids(TailOf(a), TailOf(b)) < 0 without its allocations: the writer sorts CHLD lines
// with a bubble sort, so a parent of many children has to come to it in order already.
bool ChildLess(const std::string& a, const std::string& b) {
    std::string_view x = std::string_view(a).substr(std::min<std::size_t>(a.size(), kFileIdWidth));
    std::string_view y = std::string_view(b).substr(std::min<std::size_t>(b.size(), kFileIdWidth));
    for (;;) {
        const std::size_t ex = x.find('.');
        const std::size_t ey = y.find('.');
        std::string_view ax = x.substr(0, ex);
        std::string_view ay = y.substr(0, ey);
        if (ax.empty() || ay.empty() || !IsAllDigits(ax) || !IsAllDigits(ay))
            return CompareOids(TailOf(a), TailOf(b)) < 0;
        while (ax.size() > 1 && ax.front() == '0')
            ax.remove_prefix(1);
        while (ay.size() > 1 && ay.front() == '0')
            ay.remove_prefix(1);
        if (ax.size() != ay.size()) return ax.size() < ay.size();
        if (const int c = ax.compare(ay); c != 0) return c < 0;
        const bool endX = ex == std::string_view::npos;
        const bool endY = ey == std::string_view::npos;
        if (endX || endY) return endX && !endY;
        x.remove_prefix(ex + 1);
        y.remove_prefix(ey + 1);
    }
}

void SortChildEntries(StringList& children) {
    std::stable_sort(children.begin(), children.end(), ChildLess);
}

// One new OID record, written before its parent lists it.
struct NewOid {
    std::string fileId;
    std::string dotted;
    std::string parentFileId; // "" while the parent is new too: then parentNew names it
    std::size_t parentNew = 0;
    std::string parentDotted;
    bool listedAlready = false; // its parent's dangling link names it
    OidDef record;
};

class Importer {
public:
    Importer(const ImportList& list, const ImportOptions& options, const DirectoryLock* lock)
        : list_(list), options_(options), lock_(lock),
          scan_(Scan(options.dataPath, options.dryRun)) {}

    ImportResult Run() {
        LearnRegistry();
        PlanRas();
        if (options_.ra && !raNames_.count(*options_.ra) && !danglingRas_.count(*options_.ra))
            throw ImportError("--ra " + *options_.ra + ": no RA of that name");
        PlanOids();
        if (!options_.dryRun) Write();
        return std::move(result_);
    }

private:
    // A directory that cannot be listed to its end, or a root that is there but does not
    // open, leaves unknown what the registry holds: importing then would make a second record
    // of what is there.
    static RecordScan Scan(const std::string& dataPath, bool missingIsEmpty) {
        RecordScan scan;
        try {
            scan = ScanRecords(dataPath, missingIsEmpty);
        } catch (const EInOutError& e) {
            throw ImportError(e.File() + ": " + e.what() + "; the registry could not be listed");
        }
        for (const RecordKind kind : {RecordKind::Oid, RecordKind::Ra}) {
            const ScannedFile* root =
                kind == RecordKind::Oid ? scan.FindOid(kRootFileId) : scan.FindRa(kRootFileId);
            if (root && root->outcome.Status == ReadStatus::CannotOpen &&
                root->outcome.ErrorCode != ENOENT)
                throw ImportError(dataPath + root->name + ": " + root->outcome.Cause +
                                  "; what the registry holds is not known");
        }
        return scan;
    }

    // Before every file written: the lock taken for the import is still the one of the data
    // directory (nobody removed its file and locked a new one).
    void CheckLock() const {
        if (lock_ == nullptr) return;
        if (const std::string reason = LockLostReason(*lock_, options_.dataPath, "this import", "");
            !reason.empty())
            throw ImportError(reason + "; the import stopped, and what it wrote so far is linked "
                                       "by no record or listed whole");
    }

    // A new record's file: never over one that is there.
    template <class Def, bool (*Create)(const std::string&, Def&)>
    void WriteNew(const std::string& fileName, Def& rec) {
        CheckLock();
        try {
            Create(fileName, rec);
        } catch (const EFileTaken&) {
            throw ImportError(fileName + ": a file of that name appeared while the import ran; "
                                         "nothing was written over it");
        }
    }

    // The OIDs the window shows: every entry reached from the root that names a record.
    void LearnRegistry() {
        int maxOid = scan_.maxOidNumber;
        for (const auto& file : scan_.oids)
            if (file.oid)
                for (const auto& entry : file.oid->Children)
                    if (IsAllDigits(FileIdOf(entry)) && FileIdOf(entry).size() == kFileIdWidth) {
                        maxOid = std::max(maxOid, std::stoi(FileIdOf(entry)));
                        ++timesNamed_[FileIdOf(entry)];
                    }
        nextOid_ = std::max(maxOid + 1, 1);

        std::unordered_set<std::string> seen{kRootFileId};
        std::vector<std::pair<std::string, std::string>> todo{{kRootFileId, ""}};
        present_[""] = kRootFileId;
        while (!todo.empty()) {
            const auto [fileId, dotted] = todo.back();
            todo.pop_back();
            const ScannedFile* file = scan_.FindOid(fileId);
            if (!file || !file->oid) continue;
            for (const auto& entry : file->oid->Children) {
                const std::string childId = FileIdOf(entry);
                const ScannedFile* child = scan_.FindOid(childId);
                if (!child && childId.size() == kFileIdWidth && IsAllDigits(childId))
                    dangling_[fileId + TailOf(entry)].push_back(entry);
                // Listed already, but its file does not read: it must not be listed again.
                if (child && !child->outcome.Ok()) unreadable_.emplace(TailOf(entry), child);
                if (!child || !child->outcome.Ok() || !seen.insert(childId).second) continue;
                present_.emplace(TailOf(entry), childId);
                todo.emplace_back(childId, TailOf(entry));
            }
        }

        int maxRa = scan_.maxRaNumber;
        if (const ScannedFile* root = scan_.FindRa(kRootFileId); root && root->ra)
            for (const auto& entry : root->ra->Children) {
                const std::string fileId = FileIdOf(entry);
                const bool numbered = IsAllDigits(fileId) && fileId.size() == kFileIdWidth;
                if (numbered) {
                    maxRa = std::max(maxRa, std::stoi(fileId));
                    ++raTimesNamed_[fileId];
                }
                const std::string name = TrimBlanks(TailOf(entry));
                if (name.empty()) continue;
                const bool ownFile = numbered && fileId != kRootFileId;
                const ScannedFile* file = ownFile ? scan_.FindRa(fileId) : nullptr;
                if (ownFile && !file) {
                    danglingRas_[name].push_back(entry);
                    continue;
                }
                if (file && !file->outcome.Ok()) unreadableRas_.emplace(name, file);
                raNames_.insert(name);
            }
        nextRa_ = std::max(maxRa + 1, 1);
    }

    std::string TakeNumber(int& next) {
        if (next > 99999999) throw ImportError("No free record number");
        return FileIdText(next++);
    }

    // Why a file that does not read is left alone, for the list of skipped entries.
    static std::string CannotBeRead(const ScannedFile& file) {
        return file.name + " could not be read (" + file.outcome.Cause + ")";
    }

    void PlanRas() {
        for (const auto& ra : list_.ras) {
            if (const auto bad = unreadableRas_.find(ra.name); bad != unreadableRas_.end()) {
                result_.skipped.push_back(kRaPrefix + ra.name + ": listed in the RA root, but " +
                                          CannotBeRead(*bad->second) + "; left alone");
                continue;
            }
            if (raNames_.count(ra.name)) {
                result_.skipped.push_back(kRaPrefix + ra.name + ": already present");
                continue;
            }
            raNames_.insert(ra.name);
            RaDef def;
            def.FileId = TakeDanglingRaNumber(ra.name);
            if (def.FileId.empty())
                def.FileId = TakeNumber(nextRa_);
            else
                rasListedAlready_.insert(def.FileId);
            def.RaName = ra.name;
            def.ParentFileId = kRootFileId;
            def.ContactName = ra.contactName;
            def.ContactEmail = ra.contactEmail;
            def.ContactPhone = ra.contactPhone;
            def.Created = ra.created ? *ra.created : Today();
            def.Updated = ra.updated;
            newRas_.push_back(std::move(def));
            result_.added.push_back(kRaPrefix + ra.name);
        }
    }

    // The new record for dotted, made (with its missing ancestors) when it is not there yet.
    std::size_t Plan(const std::string& dotted) {
        if (const auto it = planned_.find(dotted); it != planned_.end()) return it->second;
        const auto dot = dotted.rfind('.');
        const std::string parentDotted = dot == std::string::npos ? "" : dotted.substr(0, dot);
        NewOid oid;
        oid.dotted = dotted;
        oid.parentDotted = parentDotted;
        std::string parentRa;
        if (const auto it = present_.find(parentDotted); it != present_.end()) {
            oid.parentFileId = it->second;
            parentRa = ExistingParentRa(it->second);
        } else {
            oid.parentNew = Plan(parentDotted);
            parentRa = newOids_[oid.parentNew].record.Ra;
        }
        oid.fileId = TakeDanglingNumber(oid.parentFileId, dotted);
        oid.listedAlready = !oid.fileId.empty();
        if (!oid.listedAlready) oid.fileId = TakeNumber(nextOid_);
        OidDef& rec = oid.record;
        rec.FileId = oid.fileId;
        rec.Oid = dotted;
        rec.Created = Today();
        rec.Ra = options_.ra ? *options_.ra : parentRa;
        rec.ParentFileId =
            oid.parentFileId.empty() ? newOids_[oid.parentNew].fileId : oid.parentFileId;
        rec.ParentOid = parentDotted;
        newOids_.push_back(std::move(oid));
        planned_[dotted] = newOids_.size() - 1;
        return newOids_.size() - 1;
    }

    // A parent may list the OID already with a link to a file that is missing. The new record
    // takes that link's number when nothing else names it: then the link comes right by itself
    // once the record is written. Otherwise it gets a number of its own and the parent loses
    // the dangling link when it is rewritten. Either way the parent lists it once. Empty when
    // the new record needs a new number.
    std::string TakeDanglingNumber(const std::string& parentFileId, const std::string& dotted) {
        if (parentFileId.empty()) return {};
        const auto it = dangling_.find(parentFileId + dotted);
        if (it == dangling_.end()) return {};
        StringList& links = it->second;
        std::string number;
        if (timesNamed_[FileIdOf(links.front())] == 1) {
            number = FileIdOf(links.front());
            links.erase(links.begin());
        }
        for (auto& entry : links)
            unlinks_[parentFileId].push_back(std::move(entry));
        dangling_.erase(it);
        return number;
    }

    // As for an OID: the RA root may list the RA already with a link to a file that is missing.
    // The new record takes that link's number when nothing else names it; otherwise it gets a
    // number of its own and the root loses its dangling entries of that name.
    std::string TakeDanglingRaNumber(const std::string& name) {
        const auto it = danglingRas_.find(name);
        if (it == danglingRas_.end()) return {};
        StringList& entries = it->second;
        std::string number;
        if (raTimesNamed_[FileIdOf(entries.front())] == 1) {
            number = FileIdOf(entries.front());
            entries.erase(entries.begin());
        }
        for (auto& entry : entries)
            raUnlinks_.push_back(std::move(entry));
        danglingRas_.erase(it);
        return number;
    }

    // The OID or the nearest of its ancestors that a parent lists with a file that does not
    // read, unless one that reads comes first; nothing may be listed there or below it.
    const ScannedFile* UnreadableAt(const std::string& dotted, std::string& at) const {
        for (std::string d = dotted;;) {
            if (present_.count(d)) return nullptr;
            if (const auto it = unreadable_.find(d); it != unreadable_.end()) {
                at = d;
                return it->second;
            }
            const auto dot = d.rfind('.');
            if (dot == std::string::npos) return nullptr;
            d.resize(dot);
        }
    }

    // The RA of a parent that is there already; it is rewritten, so it must have read whole.
    std::string ExistingParentRa(const std::string& fileId) {
        const ScannedFile* file = scan_.FindOid(fileId);
        if (fileId == kRootFileId && (!file || file->outcome.Status == ReadStatus::CannotOpen))
            return {};
        if (!file || !file->outcome.Ok())
            throw ImportError(options_.dataPath + RecordFileName(RecordKind::Oid, fileId) + ": " +
                              (file ? file->outcome.Cause : "missing") +
                              "; no child can be listed in it");
        return file->oid->Ra;
    }

    void PlanOids() {
        std::unordered_map<std::string, int> firstLine;
        for (const auto& entry : list_.oids) {
            if (present_.count(entry.dotted)) {
                result_.skipped.push_back(entry.dotted + ": already present");
                continue;
            }
            std::string at;
            if (const ScannedFile* bad = UnreadableAt(entry.dotted, at)) {
                result_.skipped.push_back(at == entry.dotted
                                              ? entry.dotted + ": listed in its parent, but " +
                                                    CannotBeRead(*bad) + "; left alone"
                                              : entry.dotted + ": not added below " + at +
                                                    ", whose " + CannotBeRead(*bad));
                continue;
            }
            if (const auto [it, fresh] = firstLine.emplace(entry.dotted, entry.line); !fresh) {
                result_.skipped.push_back(entry.dotted + ": listed before, at line " +
                                          std::to_string(it->second));
                continue;
            }
            OidDef& rec = newOids_[Plan(entry.dotted)].record;
            rec.Asn1Ids = entry.asn1Ids;
            rec.Description = entry.description;
            if (!options_.ra && entry.ra) rec.Ra = *entry.ra;
            rec.Draft = entry.draft;
            if (entry.created) rec.Created = *entry.created;
            rec.Updated = entry.updated;
        }
        for (const auto& oid : newOids_)
            result_.added.push_back(oid.dotted);
    }

    void Wrote() {
        ++result_.filesWritten;
        if (options_.progress) options_.progress(result_.filesWritten, total_);
    }

    void Write() {
        // Children of each parent, new or already there.
        std::unordered_map<std::string, StringList> linksInto; // existing parent -> entries
        std::vector<StringList> childrenOf(newOids_.size());
        for (const auto& oid : newOids_) {
            const std::string entry = oid.fileId + oid.dotted;
            if (oid.parentFileId.empty())
                childrenOf[oid.parentNew].push_back(entry);
            else if (!oid.listedAlready)
                linksInto[oid.parentFileId].push_back(entry);
        }
        // A parent that only loses dangling links is rewritten all the same.
        for (const auto& [fileId, entries] : unlinks_)
            linksInto[fileId];
        // The RA root is rewritten only for what it gains or loses.
        StringList raEntries;
        for (const auto& ra : newRas_)
            if (!rasListedAlready_.count(ra.FileId)) raEntries.push_back(ra.FileId + ra.RaName);
        const bool rewriteRaRoot = !raEntries.empty() || !raUnlinks_.empty();
        total_ = newRas_.size() + (rewriteRaRoot ? 1 : 0) + newOids_.size() + linksInto.size();
        if (options_.progress) options_.progress(0, total_);

        const std::string& path = options_.dataPath;
        for (auto& ra : newRas_) {
            WriteNew<RaDef, CreateRaFile>(path + RecordFileName(RecordKind::Ra, ra.FileId), ra);
            Wrote();
        }
        if (rewriteRaRoot) {
            const std::string rootName = path + RecordFileName(RecordKind::Ra, kRootFileId);
            RaDef root;
            const ReadOutcome read = TryReadRaFile(rootName, root);
            const bool newRoot = read.Status == ReadStatus::CannotOpen && read.ErrorCode == ENOENT;
            if (newRoot) {
                ClearRaDef(root);
                root.FileId = kRootFileId;
                root.ParentFileId = kRootFileId;
                root.Created = Today();
            } else if (!read.Ok()) {
                throw ImportError(rootName + ": " + read.Cause + "; no RA can be listed in it");
            } else {
                root.Updated = Today();
            }
            for (const auto& entry : raUnlinks_)
                root.Children.erase(std::remove(root.Children.begin(), root.Children.end(), entry),
                                    root.Children.end());
            for (auto& entry : raEntries)
                root.Children.push_back(std::move(entry));
            if (newRoot) {
                WriteNew<RaDef, CreateRaFile>(rootName, root);
            } else {
                CheckLock();
                WriteRaFile(rootName, root);
            }
            Wrote();
        }

        // Deepest first: every record's children are on disk before it lists them.
        std::vector<std::size_t> order(newOids_.size());
        for (std::size_t i = 0; i < order.size(); ++i)
            order[i] = i;
        std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
            return std::count(newOids_[a].dotted.begin(), newOids_[a].dotted.end(), '.') >
                   std::count(newOids_[b].dotted.begin(), newOids_[b].dotted.end(), '.');
        });
        for (const std::size_t i : order) {
            OidDef& rec = newOids_[i].record;
            rec.Children = std::move(childrenOf[i]);
            SortChildEntries(rec.Children);
            WriteNew<OidDef, CreateOidFile>(path + RecordFileName(RecordKind::Oid, rec.FileId),
                                            rec);
            Wrote();
        }

        // Each parent that was there once, read again now so nothing written since is lost.
        std::vector<std::string> parents;
        parents.reserve(linksInto.size());
        for (const auto& [fileId, entries] : linksInto)
            parents.push_back(fileId);
        std::sort(parents.begin(), parents.end());
        for (const auto& fileId : parents) {
            const std::string name = path + RecordFileName(RecordKind::Oid, fileId);
            OidDef parent;
            const ReadOutcome read = TryReadOidFile(name, parent);
            // Only a root that is not there starts empty; one that does not open is no root.
            const bool newRoot = fileId == kRootFileId && read.Status == ReadStatus::CannotOpen &&
                                 read.ErrorCode == ENOENT;
            if (newRoot) {
                ClearOidDef(parent);
            } else if (!read.Ok()) {
                throw ImportError(name + ": " + read.Cause + "; no child can be listed in it");
            }
            if (parent.FileId.empty()) parent.FileId = kRootFileId;
            if (parent.ParentFileId.empty()) parent.ParentFileId = kRootFileId;
            if (const auto gone = unlinks_.find(fileId); gone != unlinks_.end())
                for (const auto& entry : gone->second)
                    parent.Children.erase(
                        std::remove(parent.Children.begin(), parent.Children.end(), entry),
                        parent.Children.end());
            for (auto& entry : linksInto[fileId]) {
                // The parent as it is now may list the OID already: a second entry of it
                // would make two records of one OID.
                const std::string dotted = TailOf(entry);
                if (std::any_of(parent.Children.begin(), parent.Children.end(),
                                [&](const std::string& e) { return TailOf(e) == dotted; }))
                    throw ImportError(name + ": lists " + dotted +
                                      " already (Item already exists); no child was listed in it");
                parent.Children.push_back(std::move(entry));
            }
            SortChildEntries(parent.Children);
            if (newRoot) {
                WriteNew<OidDef, CreateOidFile>(name, parent);
            } else {
                CheckLock();
                WriteOidFile(name, parent);
            }
            Wrote();
        }
    }

    const ImportList& list_;
    const ImportOptions& options_;
    const DirectoryLock* lock_;
    RecordScan scan_;
    std::unordered_map<std::string, std::string> present_; // dotted -> file number
    // Parent number + dotted -> its entries of that OID whose file is missing.
    std::unordered_map<std::string, StringList> dangling_;
    std::unordered_map<std::string, int> timesNamed_;     // number -> entries that name it
    std::unordered_map<std::string, StringList> unlinks_; // parent -> dangling entries to drop
    // Dotted -> the file of an entry that does not read.
    std::unordered_map<std::string, const ScannedFile*> unreadable_;
    std::unordered_set<std::string> raNames_;
    std::unordered_map<std::string, StringList> danglingRas_; // name -> entries, file missing
    std::unordered_map<std::string, const ScannedFile*> unreadableRas_;
    std::unordered_map<std::string, int> raTimesNamed_;    // number -> RA root entries naming it
    StringList raUnlinks_;                                 // dangling RA root entries to drop
    std::unordered_set<std::string> rasListedAlready_;     // new RAs whose entry is there
    std::unordered_map<std::string, std::size_t> planned_; // dotted -> index in newOids_
    std::vector<NewOid> newOids_;
    std::vector<RaDef> newRas_;
    int nextOid_ = 1;
    int nextRa_ = 1;
    std::size_t total_ = 0;
    ImportResult result_;
};

} // namespace

ImportResult ImportOids(const ImportList& list, const ImportOptions& options) {
    if (options.dryRun) return Importer(list, options, nullptr).Run();
    // The window's lock: nobody else writes while the numbers and links are worked out.
    std::unique_ptr<DirectoryLock> lock;
    try {
        lock = LockForWriting(options.dataPath);
    } catch (const EDirectoryLocked& e) {
        throw ImportError(e.what());
    }
    return Importer(list, options, lock.get()).Run();
}

} // namespace nodaria
