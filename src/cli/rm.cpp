/*
 * Deletes one OID with what lies below it, or one RA. RunRm picks the path by the RA: prefix; both
 * paths look the item up and then either print the files concerned or have the registry delete
 * them. A dry run passes false as the second argument of WritingRun and returns before the call
 * that deletes.
 */
#include "cli/writing.h"
#include "registry/utf8.h"

namespace nodaria::cli {
namespace {

int RemoveRa(const Context& context, const std::string& name, bool dryRun) {
    WritingRun run(context, !dryRun);
    const int item = run.RaItem(name);
    const std::string fileName = run.FileNameOf(item);
    if (dryRun) {
        Print(Latin1ToUtf8(fileName) + "\n");
        return kOk;
    }
    Notes notes;
    const Registry::DeletedRa deleted = run.Reg().DeleteRa(run.RaRefOf(item), notes);
    WritingRun::Tell("rm", notes);
    // A file that was gone beforehand is no failure: the run says so and still ends with kOk.
    Print(deleted.FileDeleted ? "Deleted " + fileName + "\n" : fileName + " was already gone\n");
    return kOk;
}

int RemoveOid(const Context& context, const std::string& dotted, bool dryRun) {
    WritingRun run(context, !dryRun);
    const int item = run.OidItem(dotted);
    const OidRef oid = run.OidRefOf(item);
    if (dryRun) {
        std::string out;
        for (const std::string& name : run.Reg().OidDeletionFiles(oid))
            out += name + "\n";
        Print(Latin1ToUtf8(out));
        return kOk;
    }
    Notes notes;
    // DeleteOid takes the parent's reference as well, since the parent has to let go of the OID.
    // The parent is looked up while the item is still in the tree.
    const int parent = run.Tree().ItemAt(item).Parent()->Index();
    const int files = run.Reg().DeleteOid(oid, run.OidRefOf(parent), notes);
    WritingRun::Tell("rm", notes);
    Print("Deleted " + std::to_string(files) + (files == 1 ? " file\n" : " files\n"));
    return kOk;
}

int RunRm(Context& context, const std::vector<std::string>& args) {
    const Args parsed = ParseArgs(args, {"--dry-run"}, {});
    if (parsed.positionals.size() != 1) throw UsageError("rm takes one OID or RA:NAME");
    const bool dryRun = parsed.flags.count("--dry-run") > 0;
    // Blanks are trimmed before the prefix test, so " RA:X" is still taken as an RA and not as a
    // dotted OID.
    const std::string target = TrimBlanks(ArgToLatin1(parsed.positionals.front()));
    if (target.starts_with(kRaPrefix)) return RemoveRa(context, RaNameArg(target), dryRun);
    return RemoveOid(context, DottedArg(target), dryRun);
}

} // namespace

const Command kRmCommand = {
    "rm", "rm [--dry-run] OID|RA:NAME", "deletes an OID with all below it, or an RA",
    "Deletes as the window's Delete does, without asking. For an OID: its parent lets go of\n"
    "it, then its record file goes, and every OID file whose OID lies below it, whether a\n"
    "parent lists it or not. For an RA: the RA root lets go of it, then its file goes; OIDs\n"
    "that name it keep the name.\n"
    "\n"
    "  --dry-run   lists the record files it would delete, and deletes nothing\n"
    "\n"
    "Exit status 1, nothing deleted, for an OID or RA that is not in the registry or whose\n"
    "file could not be read.\n",
    RunRm};

} // namespace nodaria::cli
