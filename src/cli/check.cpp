/*
 * Runs the registry check on the data directory and turns its report into text or JSON and an exit
 * status. CheckRegistry finds the faults; the code here chooses what it looks at and how the
 * result is shown.
 */
#include "registry/check.h"

#include "cli/cli.h"
#include "store/settings.h"

#include <cstdio>

namespace nodaria::cli {
namespace {

int RunCheck(Context& context, const std::vector<std::string>& args) {
    const Args parsed = ParseArgs(args, {"--json"}, {});
    if (!parsed.positionals.empty()) throw UsageError("check takes no arguments");
    CheckOptions options;
    // DataPath may write a missing key to the settings file, so a run without --data can change
    // that file although the record files are only read.
    options.dataPath = context.DataPath();
    // Only a run without --data takes its path from the settings file, so only then is the file
    // named for checking. With --data the field keeps its default.
    if (context.FromSettings()) options.settingsFile = WithoutPrefix(kSettingsFile, "./");
    const CheckReport report = CheckRegistry(options);
    if (parsed.flags.count("--json")) {
        Print(FindingsJson(report));
        // The count of records goes to standard error, so that standard output holds the JSON
        // alone and can be parsed as it is.
        std::fprintf(stderr, "%d records, %zu findings\n", report.records, report.findings.size());
    } else {
        Print(FormatFindings(report));
    }
    // The status is the same for both output forms: one finding of whatever kind is enough for 1.
    return report.findings.empty() ? kOk : kFound;
}

} // namespace

// The synopsis is printed after a usage error too, so it has to agree with what RunCheck accepts.
const Command kCheckCommand = {
    "check", "check [--json]", "faults in the data directory",
    "Reads every record file of the data directory once and reports what is wrong, one\n"
    "finding a line as FILE: KIND: detail, where FILE is the file in which the fault is seen\n"
    "(for a link, the file that holds it). Never writes a record file. Kinds:\n"
    "\n"
    "  missing-file     a link to an OID file that is missing or cannot be read\n"
    "  listed-twice     a record listed by two parents, or twice by one\n"
    "  cycle            a record that lists itself or a record above it\n"
    "  orphan           a record file that no record reached from the root links\n"
    "  wrong-oid        a listed OID that is not one arc below its parent's, or a SELF line\n"
    "                   naming another OID than the parent lists\n"
    "  wrong-number     a SELF number that is not the file's number\n"
    "  bad-date         a date that does not parse (the window's load stops there)\n"
    "  unknown-ra       an RA that names no RA of the RA root\n"
    "  missing-ra-file  an RA root entry whose file is missing or cannot be read\n"
    "  bad-arc          an arc a new child could not have: top arc over 2, over 39 under\n"
    "                   0 and 1, a leading zero, not digits\n"
    "  long-line        a line over 255 characters, which is cut when read\n"
    "  temp-file        a temporary file left by a save that did not finish\n"
    "  unreadable       a root file that cannot be read\n"
    "  no-separator     a settings file whose data path has no trailing /\n"
    "\n"
    "The last line is the summary \"N records, M findings\". Exit status 1 when there are\n"
    "findings.\n"
    "\n"
    "  --json   print the findings as a JSON list of objects with the members file, kind\n"
    "           and detail; the summary goes to standard error\n",
    RunCheck};

} // namespace nodaria::cli
