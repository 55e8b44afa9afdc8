/*
 * Settles the clashes between record files that two merged git branches added or deleted. It finds
 * both sides and their base from HEAD and MERGE_HEAD, diffs each side against the base, reads the
 * blobs involved in one batch and hands both sides to PlanMergeResolve. The plan is then applied
 * to the directory, staged, and committed if a finished merge left nothing open. Files must be
 * written before they are staged, because update-index hashes what is on disk, and staged before
 * the commit, because its tree is built from the index.
 */
#include "registry/merge_resolve.h"

#include "cli/cli.h"
#include "cli/git.h"
#include "registry/utf8.h"
#include "registry/write_lock.h"
#include "store/numbering.h"

#include <algorithm>
#include <cstdio>
#include <map>
#include <memory>
#include <optional>
#include <stdexcept>

namespace nodaria::cli {
namespace {

// git's tree of no files: the base of two histories without a common commit.
constexpr const char* kEmptyTree = "4b825dc642cb6eb9a060e54bf8d69288fbee4904";

// "00000012.OID" and "00000012.RA_": the record files directly in the data directory.
std::optional<std::pair<RecordKind, std::int32_t>> RecordOf(const std::string& path) {
    // The number is read from a fixed place: "00000012.OID" gives Oid and 12. A path with a
    // subdirectory, a longer name or another extension gives nullopt and counts as no record.
    if (path.size() != 12 || path[8] != '.') return std::nullopt;
    const std::string digits = path.substr(0, 8);
    if (!IsAllDigits(digits)) return std::nullopt;
    if (path.ends_with(kOidExtension)) return std::pair{RecordKind::Oid, StrToInt(digits)};
    if (path.ends_with(kRaExtension)) return std::pair{RecordKind::Ra, StrToInt(digits)};
    return std::nullopt;
}

struct Revisions {
    std::string ours, theirs, base;
    bool inMerge = false; // git merge stopped, MERGE_HEAD names theirs
};

std::string FirstLine(const std::string& text) {
    return text.substr(0, text.find('\n'));
}

// The ^{commit} suffix peels a tag to its commit and rejects a name that leads to no commit. With
// --verify and -q a missing name is a failed run, so this serves as a test too: HEAD^2 has a value
// just when HEAD has a second parent.
std::optional<std::string> Revision(const std::string& dir, const std::string& name) {
    const GitRun run = RunGit(dir, {"rev-parse", "-q", "--verify", name + "^{commit}"});
    if (!run.Ok()) return std::nullopt;
    return FirstLine(run.out);
}

// HEAD can itself be an older merge while a new one is under way. With second parent A and
// MERGE_HEAD B the ids differ, so the stopped merge of B is taken and ours is HEAD. With no
// MERGE_HEAD, or with both naming A, the merge is finished and ours is HEAD^1.
std::optional<Revisions> FindRevisions(const std::string& dir) {
    Revisions revs;
    const auto mergeHead = Revision(dir, "MERGE_HEAD");
    const auto second = Revision(dir, "HEAD^2");
    // The post-merge hook runs while MERGE_HEAD still names the commit just merged.
    if (second && (!mergeHead || *mergeHead == *second)) {
        revs.ours = *Revision(dir, "HEAD^1");
        revs.theirs = *second;
    } else if (mergeHead) {
        revs.inMerge = true;
        revs.ours = *Revision(dir, "HEAD");
        revs.theirs = *mergeHead;
    } else {
        return std::nullopt;
    }
    // merge-base fails when the histories share no commit. With the empty tree as base, the files
    // of either side then count as added.
    const GitRun base = RunGit(dir, {"merge-base", revs.ours, revs.theirs});
    revs.base = base.Ok() ? FirstLine(base.out) : kEmptyTree;
    return revs;
}

// One commit on HEAD of what is staged. Made from the index directly: while the post-merge
// hook runs, git commit would take MERGE_HEAD for a second parent.
void CommitStaged(const std::string& dir, const std::string& message) {
    // head is used twice: as the parent of the new commit and as the old value update-ref expects.
    // If HEAD has moved in between, update-ref fails instead of dropping the other commit from the
    // branch.
    const std::string head = *Revision(dir, "HEAD");
    // Every blob is known to be there: the merge's, and the ones update-index just wrote.
    // Looking each up again is what made a tree of 100,000 records slow to write.
    const std::string tree = FirstLine(GitOutput(dir, {"write-tree", "--missing-ok"}));
    const std::string commit =
        FirstLine(GitOutput(dir, {"commit-tree", tree, "-p", head, "-F", "-"}, message));
    GitOutput(dir, {"update-ref", "-m", "merge-resolve", "HEAD", commit, head});
}

// The record files a side added and deleted since the base, with the blob of each added one.
struct SideChanges {
    std::map<std::string, std::string> added; // path -> blob
    std::vector<std::string> deleted;
};

// With -z a change is two fields, the meta data and the path, hence the step of two. --no-renames
// keeps that pairing, since a rename would bring a second path; it appears as one delete and one
// add instead. Files with status M are left out.
SideChanges ChangesOf(const std::string& dir, const std::string& base, const std::string& side) {
    // --relative: paths below the data directory, as the record files are named in it.
    const auto fields =
        SplitNul(GitOutput(dir, {"diff", "--raw", "-z", "--no-renames", "--no-abbrev",
                                 "--no-ext-diff", "--relative", base, side, "--", "."}));
    SideChanges changes;
    for (std::size_t i = 0; i + 1 < fields.size(); i += 2) {
        // ":100644 100644 <old> <new> A"
        std::vector<std::string> meta;
        for (std::size_t pos = 0; pos <= fields[i].size();) {
            const auto end = std::min(fields[i].find(' ', pos), fields[i].size());
            meta.push_back(fields[i].substr(pos, end - pos));
            pos = end + 1;
        }
        const std::string& path = fields[i + 1];
        if (!RecordOf(path) || meta.size() != 5) continue;
        if (meta[4] == "A") changes.added[path] = meta[3];
        if (meta[4] == "D") changes.deleted.push_back(path);
    }
    return changes;
}

// The blobs' contents in one run of git cat-file.
std::map<std::string, std::string> ReadBlobs(const std::string& dir,
                                             const std::vector<std::string>& blobs) {
    std::map<std::string, std::string> contents;
    if (blobs.empty()) return contents;
    std::string input;
    for (const auto& blob : blobs)
        input += blob + "\n";
    // cat-file answers in the order asked, so walking the same list pairs the ids with their
    // contents. An id listed twice is answered twice and stored under one key.
    const std::string out = GitOutput(dir, {"cat-file", "--batch"}, input);
    std::size_t pos = 0;
    for (const auto& blob : blobs) {
        // "<id> blob <size>\n<bytes>\n"
        const auto header = out.find('\n', pos);
        if (header == std::string::npos) throw std::runtime_error("git cat-file: short output");
        const std::string line = out.substr(pos, header - pos);
        // The size in the header bounds the content, which may hold newlines itself. For a header
        // that ends at offset 50 and a size of 30, the bytes are 51 to 80, the closing newline is
        // 81 and the next header starts at 82.
        const auto size = std::stoull(line.substr(line.rfind(' ') + 1));
        contents[blob] = out.substr(header + 1, size);
        pos = header + 1 + size + 1;
    }
    return contents;
}

// The index entries of one unmerged path. git numbers them 1 for the base, 2 for ours and 3 for
// theirs; an absent stage means that version has no such file.
struct Unmerged {
    std::map<int, std::string> stages; // stage -> blob
};

std::map<std::string, Unmerged> UnmergedRecords(const std::string& dir) {
    std::map<std::string, Unmerged> unmerged;
    for (const auto& entry : SplitNul(GitOutput(dir, {"ls-files", "-u", "-z", "--", "."}))) {
        // "100644 <blob> <stage>\t<path>"
        const auto tab = entry.find('\t');
        if (tab == std::string::npos || tab < 2) continue;
        const std::string path = entry.substr(tab + 1);
        const auto blob = entry.find(' ');
        // The blob lies between the two spaces. The first space is at 6, a 40-character blob ends
        // at 46, the stage is at 48 and the tab at 49, so the length is 49 - 3 - 6 = 40.
        unmerged[path].stages[entry[tab - 1] - '0'] = entry.substr(blob + 1, tab - 3 - blob);
    }
    return unmerged;
}

// Sorts one side's changes by record number, into maps of its own additions and sets of deletions
// that both sides share. RecordOf can be dereferenced because ChangesOf lets in record files
// alone. blobs must already hold the content of the added files, or at() throws.
void AddSide(const SideChanges& changes, const std::map<std::string, std::string>& blobs,
             std::map<std::int32_t, std::string>& oids, std::map<std::int32_t, std::string>& ras,
             MergeSides& sides) {
    for (const auto& [path, blob] : changes.added) {
        const auto [kind, number] = *RecordOf(path);
        (kind == RecordKind::Oid ? oids : ras)[number] = blobs.at(blob);
    }
    for (const auto& path : changes.deleted) {
        const auto [kind, number] = *RecordOf(path);
        (kind == RecordKind::Oid ? sides.deletedOids : sides.deletedRas).insert(number);
    }
}

// update-index goes straight to each path's entry and hashes only these files; git add would
// match every entry of the index against every path given.
void Stage(const std::string& dir, const ResolvePlan& plan) {
    // Adding the char '\0' appends the NUL byte that -z expects, where a string literal of it
    // would append nothing. --add admits files new to the index and --remove drops entries whose
    // file is gone from disk, so the plan's deletions must be carried out before this runs.
    std::string paths;
    for (const auto& [name, bytes] : plan.writes)
        paths += name + '\0';
    for (const auto& name : plan.removes)
        paths += name + '\0';
    if (!paths.empty())
        GitOutput(dir, {"update-index", "--add", "--remove", "-z", "--stdin"}, paths);
}

int RunMergeResolve(Context& context, const std::vector<std::string>& args) {
    const Args parsed = ParseArgs(args, {"--no-commit"}, {});
    if (!parsed.positionals.empty()) throw UsageError("merge-resolve takes no arguments");
    const std::string dataPath = context.DataPath();
    const std::string dir = DataDirectoryOf(dataPath);
    // The window keeps the lock while git merges into its directory. The plan is worked out
    // either way, so that the hook after a merge with nothing to resolve stays quiet; files
    // are written only under the lock, taken before the first record is read.
    std::unique_ptr<DirectoryLock> lock;
    std::string lockRefusal;
    try {
        lock = LockForWriting(dataPath);
    } catch (const EDirectoryLocked& e) {
        lockRefusal = e.what();
    }
    if (RebaseUnderWay(dir))
        throw Refusal("a rebase is under way, and merge-resolve covers merges only: a rebase "
                      "replays each commit on its own. Run 'git rebase --abort', then merge "
                      "(git pull --no-rebase)");
    const auto revs = FindRevisions(dir);
    if (!revs) {
        Print("No merge to resolve: HEAD is no merge and none is under way.\n");
        return kOk;
    }

    const SideChanges ours = ChangesOf(dir, revs->base, revs->ours);
    const SideChanges theirs = ChangesOf(dir, revs->base, revs->theirs);
    const auto unmerged = revs->inMerge ? UnmergedRecords(dir) : std::map<std::string, Unmerged>();
    std::vector<std::string> blobs;
    for (const auto* side : {&ours, &theirs})
        for (const auto& [path, blob] : side->added)
            blobs.push_back(blob);
    std::vector<std::string> stillUnmerged;
    for (const auto& [path, entry] : unmerged) {
        // The base plus one side means that one branch deleted the file and the other edited it:
        // stages 1 and 2 are an edit by ours, 1 and 3 one by theirs. Stages 1, 2 and 3 are two
        // edits, and 2 and 3 alone two additions; those are left out. The loop after ReadBlobs
        // repeats this test and must agree with it, since contents.at() throws for a blob that was
        // not asked for.
        const bool deleteEdit = entry.stages.count(1) && entry.stages.size() == 2;
        if (RecordOf(path) && deleteEdit)
            blobs.push_back(entry.stages.count(2) ? entry.stages.at(2) : entry.stages.at(3));
    }
    const auto contents = ReadBlobs(dir, blobs);

    MergeSides sides;
    AddSide(ours, contents, sides.oursOids, sides.oursRas, sides);
    AddSide(theirs, contents, sides.theirsOids, sides.theirsRas, sides);
    for (const auto& [path, entry] : unmerged) {
        const bool deleteEdit = entry.stages.count(1) && entry.stages.size() == 2;
        if (!RecordOf(path) || !deleteEdit) {
            stillUnmerged.push_back(path);
            continue;
        }
        const bool oursEdited = entry.stages.count(2) > 0;
        sides.deletedEdits.push_back({path, oursEdited ? "ours" : "theirs",
                                      contents.at(entry.stages.at(oursEdited ? 2 : 3))});
    }

    // NOLINTNEXTLINE(performance-no-automatic-move): the caller's path, copied on every call
    const DataPathSource source = [&] { return dataPath; };
    const ResolvePlan plan = PlanMergeResolve(source, sides);
    const bool changed = !plan.writes.empty() || !plan.removes.empty();
    if (changed && !lock)
        throw EDirectoryLocked(lockRefusal + "; nothing was written, and " +
                               std::to_string(plan.writes.size() + plan.removes.size()) +
                               " record files wait for 'nodaria-cli merge-resolve' to be run "
                               "again");
    ApplyResolvePlan(source, plan);
    Stage(dir, plan);

    std::string out;
    for (const auto& note : plan.notes)
        out += note + "\n";
    for (const auto& conflict : plan.conflicts)
        out += "conflict: " + conflict + "\n";
    for (const auto& path : stillUnmerged)
        if (!plan.writes.count(path)) out += "conflict: " + path + " is still unmerged\n";
    const bool settled = plan.conflicts.empty() && stillUnmerged.empty();
    if (!changed)
        out += "Nothing to resolve.\n";
    else if (revs->inMerge || !settled || parsed.flags.count("--no-commit"))
        out += std::to_string(plan.writes.size() + plan.removes.size()) + " files staged.\n";
    Print(Latin1ToUtf8(out));
    // CommitStaged gives its commit one parent. During a stopped merge that would leave theirs out
    // of the history, so that case is left for git commit to conclude.
    if (changed && settled && !revs->inMerge && !parsed.flags.count("--no-commit")) {
        std::string message = "Give the records both sides made under one number their own\n\n";
        for (const auto& note : plan.notes)
            message += note + "\n";
        CommitStaged(dir, Latin1ToUtf8(message));
        Print("Committed the renumbering.\n");
    }
    return settled ? kOk : kFound;
}

} // namespace

const Command kMergeResolveCommand = {
    "merge-resolve", "merge-resolve [--no-commit]",
    "gives records both branches numbered alike numbers of their own",
    "Run after a git merge of two branches of the data directory (the post-merge hook that\n"
    "'nodaria-cli git-setup' writes runs it), or while a merge that stopped is under way.\n"
    "It looks only at the record files either branch created or deleted, and:\n"
    "\n"
    "  - a record of theirs under a number ours used for another record gets a number that\n"
    "    neither branch used, and every link to it follows: its parent's CHLD entry, its\n"
    "    children's SUPR lines, the RA root's entry;\n"
    "  - an OID or RA that both branches created under two numbers is merged field by field\n"
    "    into ours' number, and theirs' number is dropped;\n"
    "  - a record one branch deleted and the other edited is deleted (with what the other\n"
    "    branch created below it), and the edit is named.\n"
    "\n"
    "The files are staged. After a merge commit the change is committed as one more commit,\n"
    "unless --no-commit is given; during a merge that stopped, 'git commit' concludes it.\n"
    "\n"
    "What remains a real conflict, named on standard output: one field that both branches\n"
    "changed to different values (merge-file keeps ours and git keeps the file unmerged), and\n"
    "an OID or RA that both created with different values in one field. Exit status 0 when\n"
    "nothing is left to resolve, 1 when a conflict remains.\n"
    "\n"
    "It writes under the data directory's lock: while another program (the window) holds it,\n"
    "it writes nothing, says how many record files wait, and exits with status 2; run it\n"
    "again once that program is closed. A rebase is no merge it follows: during one it\n"
    "refuses (exit status 1); abort the rebase and merge instead (git pull --no-rebase).\n",
    RunMergeResolve};

} // namespace nodaria::cli
