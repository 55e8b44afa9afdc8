/*
 * Checks a whole data directory for broken records and links, and reports what it finds without
 * changing a file. CheckRegistry scans the records once and hands the scan to a Checker, which
 * looks at each file alone, walks the OID tree from the root, checks the RA list, and then uses
 * the marks left by those steps to find orphans. Findings gather in one list, are sorted by file,
 * and can be turned into text or JSON. The order of the steps matters, as later ones read what
 * earlier ones recorded.
 */
#include "registry/check.h"

#include "registry/record_scan.h"
#include "registry/utf8.h"
#include "text/text.h"

#include <algorithm>
#include <optional>
#include <string_view>
#include <unordered_set>

namespace nodaria {

namespace {

// State of a record in the walk: not reached, an ancestor of the current position (or the position
// itself), or finished. Meeting OnPath again means a cycle, meeting Done means a second listing.
enum class Visit { Not, OnPath, Done };

std::string LowerAscii(std::string s) {
    for (char& c : s)
        c = AsciiLower(c);
    return s;
}

std::string OidName(const std::string& fileId) {
    return RecordFileName(RecordKind::Oid, fileId);
}
std::string RaName(const std::string& fileId) {
    return RecordFileName(RecordKind::Ra, fileId);
}

// Why the arc a parent lists breaks the rules a new child follows; empty when it does not.
// Arcs are compared as digit texts, so no arc is too long for the test.
std::string ArcFault(std::string_view parentOid, std::string_view arc) {
    // all_of holds for an empty text, hence the separate test for it.
    const bool digits = !arc.empty() && std::all_of(arc.begin(), arc.end(), IsAsciiDigit);
    // "0" alone passes; "00" and "07" do not.
    if (!digits || (arc.size() > 1 && arc[0] == '0'))
        return "arc \"" + std::string(arc) + "\" is not digits without a leading zero";
    // Without leading zeros the longer arc is the greater.
    const auto over = [&](std::string_view limit) {
        // Against the limit 39, "100" is over by its length, "40" by comparing the texts, and "9"
        // is not over because it is shorter.
        return arc.size() > limit.size() || (arc.size() == limit.size() && arc > limit);
    };
    // An empty parent OID means the root.
    if (parentOid.empty() && over("2")) return "top arc " + std::string(arc) + " over 2";
    if ((parentOid == "0" || parentOid == "1") && over("39"))
        return "arc " + std::string(arc) + " over 39 under " + std::string(parentOid);
    return {};
}

// Keeps references to the options and the scan, so both must outlive it. Run moves the findings
// out, so one object serves one run.
class Checker {
public:
    Checker(const CheckOptions& options, const RecordScan& scan)
        : options_(options), scan_(scan), oidVisit_(scan.oids.size(), Visit::Not),
          oidLister_(scan.oids.size()) {}

    CheckReport Run() {
        CheckSettings();
        for (const auto& temp : scan_.tempFiles)
            Add(temp, "temp-file", "left over from a save that did not finish");
        for (const auto& file : scan_.oids)
            CheckFile(file, file.oid ? file.oid->FileId : std::string());
        for (const auto& file : scan_.ras)
            CheckFile(file, file.ra ? file.ra->FileId : std::string());
        // RA names are needed by the walk, and the walk's visit marks by CheckRas and
        // CheckOrphans. CheckOrphans also needs the set that CheckRaRoot fills.
        CollectRaNames();
        WalkOids();
        CheckRaRoot();
        CheckRas();
        CheckOrphans();
        CheckSameOids();

        CheckReport report;
        report.records = static_cast<int>(scan_.oids.size() + scan_.ras.size());
        // Findings on the settings file come first, the rest by file name. The stable sort keeps
        // findings of one file in the order the steps made them.
        std::stable_sort(findings_.begin(), findings_.end(), [this](const auto& a, const auto& b) {
            const bool aSettings = a.file == options_.settingsFile;
            const bool bSettings = b.file == options_.settingsFile;
            if (aSettings != bSettings) return aSettings;
            return a.file < b.file;
        });
        report.findings = std::move(findings_);
        return report;
    }

private:
    void Add(const std::string& file, const char* kind, std::string detail) {
        findings_.push_back(Finding{file, kind, std::move(detail)});
    }

    void CheckSettings() {
        if (options_.settingsFile.empty() || options_.dataPath.empty()) return;
        // File names are appended to the path as they are: "/data" would give "/data00000000.OID",
        // a file beside the directory.
        if (options_.dataPath.back() == '/') return;
        Add(options_.settingsFile, "no-separator",
            "DATAPATH " + options_.dataPath + " has no trailing /: record files are named " +
                options_.dataPath + "00000000.OID");
    }

    // What every file is on its own, linked or not.
    void CheckFile(const ScannedFile& file, const std::string& selfNumber) {
        for (const auto& bad : file.badDates)
            Add(file.name, "bad-date", bad);
        // Just the root is reported here, as no parent lists it. Other unreadable records are
        // reported against the record that lists them.
        if (file.fileId == kRootFileId && Unreadable(file))
            Add(file.name, "unreadable", file.outcome.Cause + ": its branch shows empty");
        if (file.outcome.Status == ReadStatus::NotWhole)
            Add(file.name, "not-whole",
                file.outcome.Cause + ": the window shows it read-only and never saves it");
        for (const int line : file.longLines)
            Add(file.name, "long-line",
                "line " + std::to_string(line) + " is over 255 characters and is cut when read");
        // A record without a SELF number gives nothing to compare and is passed over.
        if (!selfNumber.empty() && selfNumber != file.fileId)
            Add(file.name, "wrong-number", "SELF number " + selfNumber + " is not the file's");
    }

    void CollectRaNames() {
        const ScannedFile* root = scan_.FindRa(kRootFileId);
        // Without a readable RA root the set stays empty, and every OID that names an RA is then
        // reported as unknown-ra.
        if (!root || !root->ra) return;
        for (const auto& entry : root->ra->Children) {
            // Names come from the root's entries, not from the RA files, so an RA whose file is
            // missing still counts as named.
            const std::string name = TrimBlanks(TailOf(entry));
            if (!name.empty()) raNames_.insert(LowerAscii(name));
        }
    }

    // As the page matches an RA to its choice list: the letters a to z in either case.
    bool NamesAnRa(const std::string& ra) const { return raNames_.count(LowerAscii(ra)) > 0; }

    // Depth first from the root in arc order, as the window loads the tree. Texts are views
    // into the records read, which outlive the walk.
    void WalkOids() {
        const auto rootIndex = scan_.OidIndex(kRootFileId);
        // With no root file nothing is reached, and CheckOrphans then reports every OID record.
        if (!rootIndex) return;
        // One level of the walk. The explicit stack keeps a very long chain of records from using
        // up the call stack.
        struct Step {
            std::size_t index;
            std::string_view dotted; // as the parent's entry names it: the tree's caption
            std::size_t next = 0;
            std::optional<std::size_t> ahead; // the record of the entry at next, once found
        };
        std::vector<Step> path;
        // Marked before the walk starts, so a record that links back to the root is seen as a
        // cycle.
        oidVisit_[*rootIndex] = Visit::OnPath;
        path.push_back(Step{*rootIndex, std::string_view(), 0, FirstIndex(*rootIndex)});
        while (!path.empty()) {
            Step& step = path.back();
            const ScannedFile& parent = scan_.oids[step.index];
            const StringList& children = parent.oid->Children;
            // All entries are handled: the record leaves the path, so meeting it again is a second
            // listing and no longer a cycle.
            if (step.next == children.size()) {
                oidVisit_[step.index] = Visit::Done;
                path.pop_back();
                continue;
            }
            // After the increment next points at the following entry, which is the one looked up
            // ahead below.
            const std::string& entry = children[step.next++];
            // Taken before ahead is overwritten with the lookup for the following entry.
            const std::optional<std::size_t> found = step.ahead;
            // The records lie all over memory: ask for the next one while this one is looked at.
            step.ahead =
                step.next < children.size() ? EntryIndex(children[step.next]) : std::nullopt;
            if (step.ahead) Prefetch(scan_.oids[*step.ahead]);
            const std::string_view parentDotted = step.dotted;
            const std::size_t parentIndex = step.index;
            // step refers into path, and the push_back below may move the elements. It must not be
            // used after that; the next round takes a new reference.
            if (auto child = Link(parent, parentIndex, parentDotted, entry, found)) {
                oidVisit_[*child] = Visit::OnPath;
                // Remembers the first record to list the child, so that a later listing can name
                // it.
                oidLister_[*child] = parentIndex;
                // The child goes on under the name its parent gave it, even where its own SELF
                // line differs, so its children are judged against the caption shown.
                path.push_back(Step{*child, Tail(entry), 0, FirstIndex(*child)});
            }
        }
    }

    std::optional<std::size_t> EntryIndex(const std::string& entry) const {
        // An entry shorter than the number's width gives a shorter key here, not an exception.
        return scan_.OidIndex(std::string_view(entry).substr(0, kFileIdWidth));
    }
    std::optional<std::size_t> FirstIndex(std::size_t parent) const {
        const StringList& children = scan_.oids[parent].oid->Children;
        return children.empty() ? std::nullopt : EntryIndex(children.front());
    }
    static void Prefetch(const ScannedFile& file) {
        // Only a hint to the processor, with no effect on the findings. The outcome is asked for
        // separately, as it may lie on another cache line.
        __builtin_prefetch(&file);
        __builtin_prefetch(&file.outcome);
    }

    static std::string_view Tail(const std::string& entry) {
        // substr throws when its start lies beyond the end; the minimum makes a too short entry
        // give an empty tail.
        return std::string_view(entry).substr(std::min<std::size_t>(entry.size(), kFileIdWidth));
    }

    // The index of the child to descend into, or nothing when the link ends here.
    // found: the record the entry names, if there is one.
    std::optional<std::size_t> Link(const ScannedFile& parent, std::size_t parentIndex,
                                    std::string_view parentDotted, const std::string& entry,
                                    std::optional<std::size_t> found) {
        const std::string_view dotted = Tail(entry);
        // The tests run from what ends the link to what is merely wrong. A missing, repeated or
        // unreadable record returns nothing; a wrong name or arc is reported and the walk still
        // goes down.
        if (!found) {
            const std::string fileId = FileIdOf(entry);
            // Tells an entry that could never name a file from one whose number is well formed but
            // has no file.
            if (fileId.size() != kFileIdWidth || !IsAllDigits(fileId)) {
                Add(parent.name, "missing-file",
                    "links \"" + entry + "\", which names no record file");
                return std::nullopt;
            }
            Add(parent.name, "missing-file",
                "links " + OidName(fileId) + Paren(dotted) + ", which is missing");
            return std::nullopt;
        }
        const std::size_t index = *found;
        const ScannedFile& child = scan_.oids[index];
        // Going down again here would never end.
        if (oidVisit_[index] == Visit::OnPath) {
            Add(parent.name, "cycle",
                "links " + child.name + Paren(dotted) +
                    (index == parentIndex ? ", itself" : ", which lies above it"));
            return std::nullopt;
        }
        // Its subtree has already been walked, so going down again would only repeat the findings.
        if (oidVisit_[index] == Visit::Done) {
            const std::size_t first = oidLister_[index];
            Add(parent.name, "listed-twice",
                first == parentIndex
                    ? "lists " + child.name + " twice"
                    : child.name + " is listed by " + scan_.oids[first].name + " too");
            return std::nullopt;
        }
        if (Unreadable(child)) {
            Add(parent.name, "missing-file",
                "links " + child.name + Paren(dotted) +
                    ", which cannot be read: " + child.outcome.Cause);
            // Linked all the same: no orphan.
            oidVisit_[index] = Visit::Done;
            oidLister_[index] = parentIndex;
            return std::nullopt;
        }

        // Where the child's own arc begins. Parent "1.3" gives 4, so "1.3.6" has the arc "6";
        // below the root it is 0.
        const std::size_t arcStart = parentDotted.empty() ? 0 : parentDotted.size() + 1;
        const bool oneArcBelow =
            (parentDotted.empty() ||
             (dotted.size() > arcStart && dotted.substr(0, parentDotted.size()) == parentDotted &&
              dotted[parentDotted.size()] == '.')) &&
            dotted.find('.', arcStart) == std::string_view::npos;
        if (!oneArcBelow) {
            Add(parent.name, "wrong-oid",
                "lists " + child.name + " as " + Quoted(dotted) + ", not one arc below " +
                    (parentDotted.empty() ? std::string("the root") : std::string(parentDotted)));
        } else if (const std::string fault = ArcFault(parentDotted, dotted.substr(arcStart));
                   !fault.empty()) {
            Add(parent.name, "bad-arc", "lists " + std::string(dotted) + ": " + fault);
        }
        // Reported against the child, whose SELF line disagrees, and not against the parent.
        if (child.oid->Oid != dotted)
            Add(child.name, "wrong-oid",
                "SELF names " + Quoted(child.oid->Oid) + ", " + parent.name + " lists it as " +
                    Quoted(dotted));
        const std::string& ra = child.oid->Ra;
        if (!ra.empty() && !NamesAnRa(ra))
            Add(child.name, "unknown-ra", "RA " + ra + " names no RA in the RA root");
        // Returned even after naming faults: stopping here would make the whole subtree look like
        // orphans.
        return index;
    }

    void CheckRaRoot() {
        const ScannedFile* root = scan_.FindRa(kRootFileId);
        // Without a readable root no RA counts as listed, and CheckOrphans reports each other RA
        // file.
        if (!root || !root->ra) return;
        std::unordered_set<std::string> seen;
        for (const auto& entry : root->ra->Children) {
            const std::string fileId = FileIdOf(entry);
            const std::string name = TailOf(entry);
            if (fileId.size() != kFileIdWidth || !IsAllDigits(fileId)) {
                Add(root->name, "missing-ra-file",
                    "lists \"" + entry + "\", which names no record file");
                continue;
            }
            if (fileId == kRootFileId) {
                Add(root->name, "cycle", "lists " + root->name + Paren(name) + ", itself");
                continue;
            }
            // insert yields false for a number already present. It comes before the file lookup,
            // so a missing file listed twice is reported once as missing and once as a repeat.
            if (!seen.insert(fileId).second) {
                Add(root->name, "listed-twice", "lists " + RaName(fileId) + " twice");
                continue;
            }
            const ScannedFile* file = scan_.FindRa(fileId);
            if (!file) {
                Add(root->name, "missing-ra-file",
                    "lists " + RaName(fileId) + Paren(name) + ", which is missing");
            } else if (Unreadable(*file)) {
                Add(root->name, "missing-ra-file",
                    "lists " + file->name + Paren(name) +
                        ", which cannot be read: " + file->outcome.Cause);
            }
            // Unreadable files count as listed too, so they are not also reported as orphans.
            listedRas_.insert(fileId);
        }
    }

    void CheckRas() {
        // OIDs the root does not reach are never shown; their RA still has to exist.
        for (std::size_t i = 0; i < scan_.oids.size(); ++i) {
            const ScannedFile& file = scan_.oids[i];
            // Reached records had their RA checked in Link; taking them again would double the
            // finding.
            if (oidVisit_[i] != Visit::Not || !file.oid || file.fileId == kRootFileId) continue;
            const std::string& ra = file.oid->Ra;
            if (!ra.empty() && !NamesAnRa(ra))
                Add(file.name, "unknown-ra", "RA " + ra + " names no RA in the RA root");
        }
    }

    void CheckOrphans() {
        // Numbers that unreached records link. If unreached A links B, and nothing links A, then A
        // is told that no record links it and B that only unreached ones do. Two records linking
        // just each other both get the second wording.
        std::unordered_set<std::string> linkedFromUnreached;
        for (std::size_t i = 0; i < scan_.oids.size(); ++i) {
            if (oidVisit_[i] != Visit::Not || !scan_.oids[i].oid) continue;
            for (const auto& entry : scan_.oids[i].oid->Children)
                linkedFromUnreached.insert(FileIdOf(entry));
        }
        for (std::size_t i = 0; i < scan_.oids.size(); ++i) {
            const ScannedFile& file = scan_.oids[i];
            if (oidVisit_[i] != Visit::Not || file.fileId == kRootFileId) continue;
            Add(file.name, "orphan",
                linkedFromUnreached.count(file.fileId)
                    ? "only records that the root does not reach link it"
                    : "no record links it");
        }
        for (const auto& file : scan_.ras) {
            // The root is never listed by another record, so it is no orphan.
            if (file.fileId == kRootFileId || listedRas_.count(file.fileId)) continue;
            Add(file.name, "orphan", "the RA root does not list it");
        }
    }

    // Two entries of one parent with one OID make two records of it, and deleting one would
    // once take the other's subtree; two files holding one OID anywhere are worth a look too.
    void CheckSameOids() {
        // The views point into the scanned records, so sorting moves no texts.
        std::vector<std::pair<std::string_view, std::size_t>> held; // OID, file
        for (std::size_t i = 0; i < scan_.oids.size(); ++i) {
            const ScannedFile& file = scan_.oids[i];
            if (!file.oid || Unreadable(file)) continue;
            // The root stays out of the comparison between files, but its list of children is
            // still examined below.
            if (file.fileId != kRootFileId) held.emplace_back(file.oid->Oid, i);
            // Children come sorted in arc order, so entries of one OID lie side by side.
            const StringList& children = file.oid->Children;
            // Each entry is compared with the one before it: "000000051.3" and "000000091.3" are
            // reported, as they name different files. The same number twice is not a duplicate in
            // this sense.
            for (std::size_t k = 1; k < children.size(); ++k)
                if (Tail(children[k]) == Tail(children[k - 1]) &&
                    FileIdOf(children[k]) != FileIdOf(children[k - 1]))
                    Add(file.name, "duplicate-oid",
                        "lists " + std::string(Tail(children[k])) + " twice: as " +
                            OidName(FileIdOf(children[k - 1])) + " and as " +
                            OidName(FileIdOf(children[k])));
        }
        // By OID, then by file name, so the later file is the one named.
        std::sort(held.begin(), held.end(), [this](const auto& a, const auto& b) {
            return a.first != b.first ? a.first < b.first
                                      : scan_.oids[a.second].name < scan_.oids[b.second].name;
        });
        // Equal OIDs are now neighbours, so three files holding one OID give two findings, each
        // naming the file before it. Records with an empty OID are not compared.
        for (std::size_t k = 1; k < held.size(); ++k)
            if (held[k].first == held[k - 1].first && !held[k].first.empty())
                Add(scan_.oids[held[k].second].name, "same-oid",
                    "holds OID " + std::string(held[k].first) + ", as " +
                        scan_.oids[held[k - 1].second].name + " does");
    }

    // Holds no record at all; a bad date or SELF number is reported in the file itself.
    static bool Unreadable(const ScannedFile& file) {
        // A record with a bad field was still read, so it is walked and compared like a whole one.
        return !file.outcome.Ok() && file.outcome.Status != ReadStatus::BadField;
    }

    static std::string Paren(std::string_view text) {
        return text.empty() ? std::string() : " (" + std::string(text) + ")";
    }
    static std::string Quoted(std::string_view text) {
        std::string quoted(1, '"');
        quoted += text;
        quoted += '"';
        return quoted;
    }

    const CheckOptions& options_;
    const RecordScan& scan_;
    // Runs parallel to scan_.oids, one mark per record.
    std::vector<Visit> oidVisit_;
    // Index of the record that first listed each one. It has meaning only once the visit mark has
    // changed, and stays 0 for the root.
    std::vector<std::size_t> oidLister_;
    std::unordered_set<std::string> raNames_; // in small letters
    // File numbers, not names; filled by CheckRaRoot.
    std::unordered_set<std::string> listedRas_;
    std::vector<Finding> findings_;
};

} // namespace

CheckReport CheckRegistry(const CheckOptions& options) {
    // Kept in a local because the Checker holds it by reference and the walk keeps views into its
    // texts.
    const RecordScan scan = ScanRecords(options.dataPath);
    return Checker(options, scan).Run();
}

std::string FormatFindings(const CheckReport& report) {
    std::string out;
    // Details may quote Latin-1 text from the records, so the whole line is converted before it
    // goes out.
    for (const auto& f : report.findings)
        out += Latin1ToUtf8(f.file + ": " + f.kind + ": " + f.detail) + "\n";
    out += std::to_string(report.records) + " records, " + std::to_string(report.findings.size()) +
           " findings\n";
    return out;
}

std::string FindingsJson(const CheckReport& report) {
    std::string out = "[";
    for (std::size_t i = 0; i < report.findings.size(); ++i) {
        const auto& f = report.findings[i];
        // The comma goes before each entry but the first, so none is left hanging at the end.
        out += i == 0 ? "\n  {\"file\": " : ",\n  {\"file\": ";
        out += JsonString(f.file);
        out += ", \"kind\": ";
        out += JsonString(f.kind);
        out += ", \"detail\": ";
        out += JsonString(f.detail);
        out += "}";
    }
    // Without findings the result is "[]" on one line; otherwise the closing bracket gets its own.
    out += report.findings.empty() ? "]\n" : "\n]\n";
    return out;
}

} // namespace nodaria
