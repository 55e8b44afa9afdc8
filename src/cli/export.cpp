#include "registry/export.h"

#include "cli/cli.h"
#include "store/oid_file.h"
#include "store/ra_file.h"
#include "store/store_error.h"

namespace nodaria::cli {
namespace {

template <class Def, class Read> Def ReadRecord(const std::string& fileName, Read read) {
    Def rec;
    const ReadOutcome outcome = read(fileName, rec);
    if (!outcome.Ok()) throw EInOutError(0, outcome.Cause, fileName);
    return rec;
}

int RunExport(Context& context, const std::vector<std::string>& args) {
    const Args parsed = ParseArgs(args, {}, {"--format"});
    if (parsed.positionals.size() > 1) throw UsageError("export takes at most one OID");
    std::string name = "csv";
    if (const auto it = parsed.values.find("--format"); it != parsed.values.end())
        name = it->second;
    const ExportFormat* format = FindExportFormat(name);
    if (format == nullptr || format->folder)
        throw UsageError("--format is " + ExportFormatNames() + ", not '" + name + "'");

    CommandTree loaded(context.DataPath());
    // An export that leaves records out unseen would pass for the registry.
    if (loaded.Failures() > 0)
        throw EInOutError(0, std::to_string(loaded.Failures()) + " records could not be read",
                          loaded.DataPath());
    TOutline& tree = loaded.Tree();
    int first = 1, last = tree.Count();
    bool whole = parsed.positionals.empty();
    if (!whole) {
        const std::string dotted =
            WithoutPrefix(ArgToLatin1(parsed.positionals.front()), kOidPrefix);
        first = loaded.FindOid(dotted);
        if (first == 0)
            throw UsageError("no OID " + parsed.positionals.front() + " in the registry");
        last = tree.LastDescendantIndex(first);
    }

    std::vector<ExportedOid> oids;
    std::vector<ExportedRa> ras;
    for (int i = first; i <= last; ++i) {
        // A link to no record has nothing to export.
        if (tree.ItemAt(i).Link() == ItemLink::Missing) continue;
        if (loaded.IsOid(i)) {
            oids.push_back(ExportedOidOf(loaded.KeyOf(i),
                                         ReadRecord<OidDef>(loaded.FileOf(i), TryReadOidFile)));
        } else if (whole && loaded.IsRa(i)) {
            ras.push_back(
                ExportedRaOf(loaded.KeyOf(i), ReadRecord<RaDef>(loaded.FileOf(i), TryReadRaFile)));
        }
    }
    Print(format->text(oids, ras));
    return kOk;
}

} // namespace

const Command kExportCommand = {
    "export", "export [--format csv|json|asn1] [OID]", "the registry or one subtree",
    "Writes the registry, or the subtree of OID, to standard output in UTF-8, in tree order.\n"
    "\n"
    "  --format csv    (the default) RFC 4180 with a header line: oid, identifiers (separated\n"
    "                  by blanks), title, description (the further lines, with their line\n"
    "                  breaks), ra, draft (1 or 0), created, updated (0000-00-00 when unset),\n"
    "                  and contact, email, phone. After the OIDs each RA is a row with an\n"
    "                  empty oid, its name in ra. 'nodaria-cli import' reads it back.\n"
    "  --format json   an object with the lists \"oids\" and \"ras\" of the same fields\n"
    "  --format asn1   an ASN.1 module with a value assignment\n"
    "                  \"id OBJECT IDENTIFIER ::= { parent-id n }\" for every OID with an\n"
    "                  identifier\n"
    "\n"
    "With OID only that OID and the OIDs below it are written, and no RAs.\n",
    RunExport};

} // namespace nodaria::cli
