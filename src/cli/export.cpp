/*
 * Writes the registry, or one subtree, to standard output or as a folder of web pages. The options
 * are checked first, then the tree is loaded, and the format picks the route: pen and html have
 * functions of their own, while the other formats share one flat walk over the item indexes in
 * RunExport. The tree gives the order and the links, and the records are read from disk along the
 * way. Output starts only when all records needed are in memory, so one that cannot be read stops
 * the export before anything is written.
 */
#include "registry/export.h"

#include "cli/cli.h"
#include "registry/site.h"
#include "registry/utf8.h"
#include "store/oid_file.h"
#include "store/ra_file.h"
#include "store/store_error.h"

#include <algorithm>
#include <unordered_map>

namespace nodaria::cli {
namespace {

// The arc whose children the PEN layout lists when no OID is given.
const char* const kEnterprises = "1.3.6.1.4.1";

// A record that does not read ends the export, which would pass for the registry without it.
void Check(const ReadOutcome& outcome, const CommandTree& loaded, const std::string& fileName) {
    // The readers take bare file names, so the data path is put in front here to give the error
    // the full path.
    if (!outcome.Ok()) throw EInOutError(0, outcome.Cause, loaded.DataPath() + fileName);
}

// Throws when the read fails, so a caller never gets a half-filled record and needs no test of its
// own.
OidDef ReadOidRecord(const CommandTree& loaded, const std::string& fileName) {
    OidDef rec;
    Check(loaded.Records().TryReadOid(fileName, rec), loaded, fileName);
    return rec;
}

RaDef ReadRaRecord(const CommandTree& loaded, const std::string& fileName) {
    RaDef rec;
    Check(loaded.Records().TryReadRa(fileName, rec), loaded, fileName);
    return rec;
}

// The dotted OID comes from the caller, because a whole export passes an empty one for the branch
// item.
ExportedOid ReadOid(CommandTree& loaded, int index, const std::string& dotted) {
    // By the item's number: the OID branch item stands for the root record, too.
    const std::string file = RecordFileName(RecordKind::Oid, loaded.Tree().ItemAt(index).Data);
    return ExportedOidOf(dotted, ReadOidRecord(loaded, file));
}

std::vector<ExportedRa> ReadRas(CommandTree& loaded) {
    std::vector<ExportedRa> ras;
    TOutline& tree = loaded.Tree();
    // Indexes run from 1 to Count() inclusive. The walk covers the whole tree even when a subtree
    // is exported, so an RA is found wherever its item stands.
    for (int i = 1; i <= tree.Count(); ++i) {
        // An item with a missing link has no record to read; trying would throw and end the
        // export.
        if (!loaded.IsRa(i) || tree.ItemAt(i).Link() == ItemLink::Missing) continue;
        ras.push_back(ExportedRaOf(loaded.KeyOf(i), ReadRaRecord(loaded, loaded.FileNameOf(i))));
    }
    return ras;
}

// The first identifiers of the OIDs above an item, read from their records.
std::unordered_map<std::string, std::string> IdentifiersAbove(CommandTree& loaded, int index) {
    std::unordered_map<std::string, std::string> ids;
    const TreeItem* item = loaded.Tree().ItemAt(index).Parent();
    // Starts at the parent, so the item's own identifier is not included: for 1.3.6 the climb
    // visits 1.3 and then 1.
    for (; item != nullptr && item->Index() > 0; item = item->Parent()) {
        const int i = item->Index();
        if (!loaded.IsOid(i) || item->Link() == ItemLink::Missing) continue;
        const auto rec = ReadOidRecord(loaded, loaded.FileNameOf(i));
        // An OID without identifiers gets no entry, and each user of the map has its own fallback
        // for that.
        if (!rec.Asn1Ids.empty()) ids.emplace(loaded.KeyOf(i), rec.Asn1Ids.front());
    }
    return ids;
}

struct Options {
    std::string format = "csv";
    std::optional<std::string> output;
    bool drafts = false, contacts = false;
    std::optional<std::string> oid; // Latin-1, without the prefix
};

// Fills two parallel lists: parents[n] is the position in oids of the parent of oids[n]. The walk
// follows the index order, in which a parent comes before its children, so the parent's position
// is known when a child is reached.
int WriteHtml(CommandTree& loaded, const Options& options, int first, int last) {
    TOutline& tree = loaded.Tree();
    SiteInput site;
    // Drafts are not filtered in this function; the choice is handed on to BuildSite with the full
    // list.
    site.drafts = options.drafts;
    site.contacts = options.contacts;
    // The whole registry's root is the branch item, which stands for the root record.
    site.oids.push_back(ReadOid(loaded, first, options.oid ? loaded.KeyOf(first) : ""));
    // The root of the site has no parent in the list, which -1 marks.
    site.parents.push_back(-1);
    // Positions in the list part from tree indexes as soon as an item is skipped: with first at 5
    // and item 6 a missing link, item 7 gets position 1.
    std::unordered_map<const TreeItem*, int> position{{&tree.ItemAt(first), 0}};
    for (int i = first + 1; i <= last; ++i) {
        const TreeItem& item = tree.ItemAt(i);
        if (!loaded.IsOid(i) || item.Link() == ItemLink::Missing) continue;
        const auto parent = position.find(item.Parent());
        if (parent == position.end()) continue; // below a link to no record
        // The size before the push is the position the new entry will have, so this line must stay
        // ahead of push_back.
        position.emplace(&item, static_cast<int>(site.oids.size()));
        site.oids.push_back(ReadOid(loaded, i, loaded.KeyOf(i)));
        site.parents.push_back(parent->second);
    }
    site.ras = ReadRas(loaded);
    const auto above = IdentifiersAbove(loaded, first);
    // Refers to the local map without copying it, so the function may be called only while
    // WriteHtml is running; WriteSite returns before that ends.
    site.above = [&above](const std::string& dotted) {
        const auto it = above.find(dotted);
        return it == above.end() ? std::string() : it->second;
    };
    // The output folder is always set here, since ParseOptions refuses html without one.
    WriteSite(*options.output, [&site](const SiteSink& sink) { BuildSite(site, sink); });
    return kOk;
}

int WritePen(CommandTree& loaded, const Options& options) {
    TOutline& tree = loaded.Tree();
    const std::string arc = options.oid.value_or(kEnterprises);
    const int index = loaded.FindOid(arc);
    if (index == 0) throw Refusal(kOidPrefix + arc + " is not in the registry");
    PenList list;
    list.arc = arc;
    list.contacts = options.contacts;
    auto above = IdentifiersAbove(loaded, index);
    const ExportedOid self = ReadOid(loaded, index, arc);
    // IdentifiersAbove leaves out the item itself, and the prefix below needs a name for the last
    // arc, too.
    if (!self.asn1Ids.empty()) above.emplace(arc, self.asn1Ids.front());
    std::string prefix;
    // Looks up each leading part as an OID and falls back to its number. For "1.3.6" the keys are
    // "1", "1.3" and "1.3.6"; with iso known for the first and dod for the last, the prefix is
    // "iso.3.dod". At the last arc min turns npos into the length, and pos then steps past it and
    // ends the loop.
    for (std::size_t pos = 0; pos <= arc.size();) {
        const auto end = std::min(arc.find('.', pos), arc.size());
        const auto it = above.find(arc.substr(0, end));
        prefix += (prefix.empty() ? "" : ".") +
                  (it == above.end() ? arc.substr(pos, end - pos) : it->second);
        pos = end + 1;
    }
    list.prefix = prefix;
    // Direct children only; deeper OIDs are not part of this layout.
    for (const auto& child : tree.ItemAt(index).Children()) {
        const int i = child->Index();
        if (!loaded.IsOid(i) || child->Link() == ItemLink::Missing) continue;
        // The draft mark is in the record, so a draft has to be read before it can be left out,
        // and one that cannot be read stops the export as well.
        ExportedOid o = ReadOid(loaded, i, loaded.KeyOf(i));
        if (!o.draft || options.drafts) list.children.push_back(std::move(o));
    }
    list.ras = ReadRas(loaded);
    Print(ExportPen(list));
    return kOk;
}

Options ParseOptions(const std::vector<std::string>& args) {
    const Args parsed = ParseArgs(args, {"--drafts", "--contacts"}, {"--format", "--output"});
    if (parsed.positionals.size() > 1) throw UsageError("export takes at most one OID");
    Options options;
    if (const auto it = parsed.values.find("--format"); it != parsed.values.end())
        options.format = it->second;
    // Because an unknown name ends here, RunExport can use the result of FindExportFormat without
    // a null test.
    if (FindExportFormat(options.format) == nullptr)
        throw UsageError("--format is " + ExportFormatNames() + ", not '" + options.format + "'");
    if (const auto it = parsed.values.find("--output"); it != parsed.values.end())
        options.output = it->second;
    // An empty --output counts as missing for html, while the next check refuses even an empty one
    // for the other formats.
    if (options.format == "html" && (!options.output || options.output->empty()))
        throw UsageError("--format html needs --output DIR, the folder of the site");
    if (options.format != "html" && options.output)
        throw UsageError("--output is the folder of --format html; the other formats go to "
                         "standard output");
    options.drafts = parsed.flags.count("--drafts") > 0;
    options.contacts = parsed.flags.count("--contacts") > 0;
    // Only WriteHtml and WritePen look at these two flags, so with another format they would have
    // no effect.
    if ((options.drafts || options.contacts) && options.format != "html" && options.format != "pen")
        throw UsageError("--drafts and --contacts are for --format html and pen");
    if (!parsed.positionals.empty())
        options.oid = WithoutPrefix(ArgToLatin1(parsed.positionals.front()), kOidPrefix);
    return options;
}

int RunExport(Context& context, const std::vector<std::string>& args) {
    const Options options = ParseOptions(args);
    // Loading goes on past records it cannot read and only counts them, so the count has to be
    // tested before the tree is used.
    CommandTree loaded(context.DataPath());
    // An export that leaves records out unseen would pass for the registry.
    if (loaded.Failures() > 0)
        throw EInOutError(0, std::to_string(loaded.Failures()) + " records could not be read",
                          loaded.DataPath());
    // Comes before the lookup of the subtree because pen without an OID means its default arc, not
    // the whole registry.
    if (options.format == "pen") return WritePen(loaded, options);
    TOutline& tree = loaded.Tree();
    const bool whole = !options.oid;
    // The whole registry starts at item 1, the OID branch; FindOid gives 0 for an OID that is not
    // in the tree.
    const int first = whole ? 1 : loaded.FindOid(*options.oid);
    if (first == 0) throw Refusal(kOidPrefix + *options.oid + " is not in the registry");
    if (options.format == "html")
        return WriteHtml(loaded, options, first, tree.LastDescendantIndex(first));
    // The whole range runs to the end of the tree and takes in items that are no OIDs; IsOid sorts
    // those out in the loop.
    const int last = whole ? tree.Count() : tree.LastDescendantIndex(first);

    std::vector<ExportedOid> oids;
    std::vector<ExportedRa> ras;
    for (int i = first; i <= last; ++i) {
        // A link to no record has nothing to export.
        if (tree.ItemAt(i).Link() == ItemLink::Missing) continue;
        if (loaded.IsOid(i)) oids.push_back(ReadOid(loaded, i, loaded.KeyOf(i)));
    }
    // For a subtree the list stays empty, and the format function is given no RAs.
    if (whole) ras = ReadRas(loaded);
    Print(FindExportFormat(options.format)->text(oids, ras));
    return kOk;
}

} // namespace

// The format names in this text are written by hand, while the check in ParseOptions asks
// FindExportFormat, so a new format has to be added in both places.
const Command kExportCommand = {
    "export", "export [--format FORMAT] [--output DIR] [--drafts] [--contacts] [OID]",
    "the registry or one subtree",
    "Writes the registry, or the subtree of OID, in tree order, in UTF-8: to standard output,\n"
    "or for --format html as a folder of pages.\n"
    "\n"
    "  --format csv          (the default) RFC 4180 with a header line: oid, identifiers\n"
    "                        (separated by blanks), title, description (the further lines,\n"
    "                        with their line breaks), ra, draft (1 or 0), created, updated\n"
    "                        (0000-00-00 when unset), and contact, email, phone. After the\n"
    "                        OIDs each RA is a row with an empty oid, its name in ra.\n"
    "                        'nodaria-cli import' reads it back.\n"
    "  --format json         an object with the lists \"oids\" and \"ras\" of the same fields\n"
    "  --format asn1         an ASN.1 module with a value assignment\n"
    "                        \"id OBJECT IDENTIFIER ::= { parent-id n }\" for every OID with an\n"
    "                        identifier\n"
    "  --format html         a static web site in the folder --output DIR: a page per OID\n"
    "                        named by its dotted OID (1.3.6.1.html), index.html at the\n"
    "                        subtree's root, a page per RA the pages name, and a search box\n"
    "                        that works from the file system. It is written beside DIR and\n"
    "                        then takes DIR's place; an existing DIR must be empty or an\n"
    "                        earlier export. Drafts (and what lies below them) only with\n"
    "                        --drafts, an RA's contact, e-mail and phone only with --contacts.\n"
    "  --format openssl      \"OID name long-name\" lines for 'openssl asn1parse -oid FILE'\n"
    "  --format openssl-cnf  an oid_section (\"name = OID\") for 'openssl req -config' and\n"
    "                        'openssl ca'; include it before the configuration's first section\n"
    "  --format dumpasn1     entries for 'dumpasn1 -cFILE': OID, Comment (the title) and\n"
    "                        Description (the first identifier)\n"
    "  --format pen          the layout of the IANA private enterprise numbers for the children\n"
    "                        of OID (1.3.6.1.4.1 when none is given): number, title, and with\n"
    "                        --contacts the RA's contact and e-mail; drafts only with --drafts\n"
    "\n"
    "The lists name each OID by its first identifier, and an identifier an earlier OID has\n"
    "by the identifier and the OID (\"extension-2-5-29-1\"); OIDs without one are left out.\n"
    "OpenSSL refuses a name or an OID it knows already (1.3.6.1 internet, rsaEncryption):\n"
    "export the subtree of your own arc for it. With OID only that OID and the OIDs below it\n"
    "are written, and no RAs; exit status 1 when it is not in the registry.\n",
    RunExport};

} // namespace nodaria::cli
