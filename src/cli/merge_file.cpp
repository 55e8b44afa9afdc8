/*
 * Merges one record file three ways on git's behalf. RunMergeFile reads the three sides, lets
 * MergeRecordFiles decide, and turns the outcome into the two things git acts on: the bytes left
 * in OURS and the exit status, where 0 means merged and 1 or 2 keeps the file in conflict. OURS is
 * overwritten only for a merge, with or without conflicts; when the merge is refused or both sides
 * made a record, it stays as it was.
 */
#include "cli/cli.h"
#include "cli/git.h"
#include "registry/record_merge.h"
#include "registry/utf8.h"
#include "store/file_ops.h"
#include "store/store_error.h"

#include <cerrno>
#include <cstdio>

namespace nodaria::cli {
namespace {

// Every side must exist, the base too: an empty file stands for a missing base, while a missing
// file is an error.
std::string ReadSide(const std::string& fileName) {
    std::string bytes;
    errno = 0;
    if (!ReadWholeFile(fileName, bytes))
        throw EInOutError(errno, errno ? IoErrorText(errno, fileName) : "not a regular file",
                          fileName);
    return bytes;
}

void Say(const std::string& latin1) {
    std::fputs(Latin1ToUtf8(latin1).c_str(), stderr);
}

// The context is not used: the merge works on the named files, not on the registry.
int RunMergeFile(Context&, const std::vector<std::string>& args) {
    const Args parsed = ParseArgs(args, {}, {});
    const auto& files = parsed.positionals;
    if (files.size() < 3 || files.size() > 4)
        throw UsageError("merge-file takes BASE, OURS, THEIRS and the file's name");
    // git hands over temporary files, so without the fourth argument the messages would name one
    // of those and not the record.
    const std::string name = files.size() == 4 ? files[3] : files[1];
    // All sides are in memory before anything is written, so a side that cannot be read ends the
    // command with OURS unchanged.
    const RecordMerge merge =
        MergeRecordFiles(ReadSide(files[0]), ReadSide(files[1]), ReadSide(files[2]), name);
    switch (merge.outcome) {
    case RecordMerge::Outcome::Refused:
        Say(name + ": not merged, " + merge.refusal + "\n");
        return kError;
    case RecordMerge::Outcome::TwoRecords:
        // Ours stays as it is; merge-resolve finds theirs in its commit. Nothing finds it
        // after a rebase or a cherry-pick: keeping ours there would drop theirs unseen.
        // git runs drivers at the top of the work tree.
        if (!WithinAMerge(".")) {
            Say(name + ": both sides made a record under this number, and only after a merge "
                       "can 'nodaria-cli merge-resolve' give theirs a number of its own: this is "
                       "no merge (a rebase, cherry-pick, revert or stash); ours is kept in "
                       "conflict. Abort it, and merge instead (git pull --no-rebase)\n");
            return kFound;
        }
        Say(name + ": both sides made a record under this number; ours stays, and "
                   "'nodaria-cli merge-resolve' gives theirs a number of its own\n");
        // Success although theirs is not in the file: git can then finish the merge, and
        // merge-resolve does its work after it.
        return kOk;
    case RecordMerge::Outcome::Conflict:
        // The merged bytes already hold our value in each field in conflict, so saving them keeps
        // what did merge in the other fields.
        SaveFileAtomically(files[1], merge.bytes);
        for (const auto& c : merge.conflicts)
            Say(name + ": " + c.field + " changed on both sides: ours '" + c.ours + "', theirs '" +
                c.theirs + "'; ours is kept\n");
        return kFound;
    case RecordMerge::Outcome::Merged:
        break;
    }
    // Written over OURS because git takes a driver's result from that file.
    SaveFileAtomically(files[1], merge.bytes);
    return kOk;
}

} // namespace

const Command kMergeFileCommand = {
    "merge-file", "merge-file BASE OURS THEIRS [PATH]",
    "merges one record file three ways (a git merge driver)",
    "Merges the changes that two branches made to one record file, field by field, and\n"
    "writes the result over OURS in the format the program writes. BASE is the file as both\n"
    "branches had it (empty when both created it), PATH the record's name in the repository.\n"
    "'nodaria-cli git-setup' makes git call it for every OID and RA file:\n"
    "\n"
    "  git config merge.nodaria.driver \"nodaria-cli merge-file %O %A %B %P\"\n"
    "\n"
    "CHLD entries merge as a set: one added on either side is kept, one removed on either\n"
    "side goes. Every other field (the title, the lines after it, the identifiers, the RA, the\n"
    "draft mark, the contact fields) is taken from the side that changed it. The update date\n"
    "is the later of the two; a creation date both sides set, the earlier.\n"
    "\n"
    "Exit status 0 when merged. 1 when both sides changed one field to different values: OURS\n"
    "then holds the merge with our value in that field, and each such field is named on\n"
    "standard error with both values. 2 when a side is no record that can be merged (it does\n"
    "not read, holds conflict markers, a line over 255 characters or bytes after a Ctrl-Z):\n"
    "OURS is left as it was. git keeps the file in conflict on 1 and 2.\n"
    "\n"
    "Both sides having made another record under the same number is no conflict in a merge:\n"
    "OURS stays, and 'nodaria-cli merge-resolve' moves theirs to a number of its own. In a\n"
    "rebase, cherry-pick, revert or stash, which merge-resolve does not follow, it is one\n"
    "(exit status 1, OURS as it was): abort that, and merge instead.\n",
    RunMergeFile};

} // namespace nodaria::cli
