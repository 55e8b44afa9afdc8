/*
 * Reads an OID list from a file and adds its entries to the registry. RunImport takes in the whole
 * file, parses it and hands the list with the options to ImportOids, then prints each added and
 * skipped entry and a closing count. The list is parsed before the data path is asked for, so a
 * file that is refused ends the command before that step.
 */
#include "registry/import.h"

#include "cli/cli.h"
#include "registry/utf8.h"
#include "store/file_ops.h"
#include "store/store_error.h"

#include <unistd.h>

#include <cstdio>

namespace nodaria::cli {
namespace {

int RunImport(Context& context, const std::vector<std::string>& args) {
    const Args parsed = ParseArgs(args, {"--dry-run"}, {"--ra"});
    if (parsed.positionals.size() != 1) throw UsageError("import takes one file");
    const std::string& fileName = parsed.positionals.front();
    std::string bytes;
    // Cleared first, since an old error left in errno would be reported as the cause of a failed
    // read.
    errno = 0;
    if (!ReadWholeFile(fileName, bytes)) {
        // The store words a directory as a record read does; here a list file was asked for.
        if (errno == kIsDirectory) throw EInOutError(errno, "is a directory, not a file", fileName);
        throw EInOutError(errno, errno ? IoErrorText(errno, fileName) : "not a regular file",
                          fileName);
    }

    ImportOptions options;
    options.dryRun = parsed.flags.count("--dry-run") > 0;
    // Without --ra, options.ra keeps its default.
    if (const auto it = parsed.values.find("--ra"); it != parsed.values.end())
        options.ra = ArgToLatin1(it->second);
    // The progress line is only for a terminal: redirected to a file, its carriage returns would
    // pile up as text.
    const bool terminal = ::isatty(STDERR_FILENO) == 1;
    if (terminal)
        options.progress = [](std::size_t written, std::size_t total) {
            // Shown at every hundredth file and at the last: of 250 files, at 100, 200 and 250.
            // The carriage return writes each over the one before, and the last gets the line
            // break, so later messages start on a line of their own.
            if (written % 100 == 0 || written == total)
                std::fprintf(stderr, "\rwriting record files: %zu of %zu", written, total);
            if (written == total) std::fprintf(stderr, "\n");
        };

    const ImportList list = ParseImportList(bytes, fileName);
    // A dry run makes nothing, not even the data directory the settings name.
    options.dataPath = options.dryRun ? context.DataPathUnchanged() : context.DataPath();
    // A dry run reports from the same two result lists; only the wording below differs.
    const ImportResult result = ImportOids(list, options);

    std::string out;
    const char* verb = options.dryRun ? "would add " : "added ";
    for (const auto& added : result.added)
        out += verb + added + "\n";
    for (const auto& skipped : result.skipped)
        out += "skipped " + skipped + "\n";
    // Three new OIDs and one skipped give "3 added, 1 skipped", or "3 to add, 1 skipped" in a dry
    // run.
    out += std::to_string(result.added.size()) + (options.dryRun ? " to add, " : " added, ") +
           std::to_string(result.skipped.size()) + " skipped\n";
    Print(Latin1ToUtf8(out));
    // Skipped entries are no failure: the status is the same with or without them.
    return kOk;
}

} // namespace

const Command kImportCommand = {
    "import", "import [--ra NAME] [--dry-run] FILE", "adds the OIDs of an OID list",
    "Adds the OIDs of FILE to the registry. FILE is an OID list in the dumpasn1.cfg format\n"
    "(\"OID = 1 3 6 1\" or the DER bytes \"OID = 06 03 2B 06 01\", then Description, Comment\n"
    "and Warning lines), OpenSSL's objects.txt (\"1 2 840 113549 : rsadsi : RSA Data\n"
    "Security, Inc.\", parents also by name, \"rsadsi 1 : pkcs\", with !module, !global,\n"
    "!Cname and !Alias lines) or a CSV file as 'nodaria-cli export' writes it, in UTF-8;\n"
    "a file of none of them is refused. Of a dumpasn1.cfg entry the description becomes the\n"
    "title, its first word the ASN.1 identifier where it is one, and the comment the\n"
    "additional information; of an objects.txt entry the short name becomes the identifier\n"
    "(where it is none, a line \"Short name: ...\" of the additional information) and the\n"
    "long name the title.\n"
    "\n"
    "Missing arcs above a new OID are made without a title. An OID that is in the registry\n"
    "already is left as it is and reported as skipped; so is an OID or RA listed with a file\n"
    "that cannot be read, with everything below it. New OIDs get today's creation date\n"
    "and, like a child made in the window, the RA of their parent. Every record file is\n"
    "written before its parent lists it, and each parent once, so an import that is\n"
    "interrupted leaves at most records that nothing links ('nodaria-cli check' names them).\n"
    "Shows its progress on standard error when that is a terminal.\n"
    "\n"
    "  --ra NAME   give every new OID the RA NAME, which must exist\n"
    "  --dry-run   say what would be added, and write nothing\n",
    RunImport};

} // namespace nodaria::cli
