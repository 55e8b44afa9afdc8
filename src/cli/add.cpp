/*
 * Creates one child OID below a parent that is already in the loaded tree, then fills and saves
 * its page when options ask for it. The parent and the arc come from the arguments, or the arc is
 * computed from the parent's children; arc and page fields are both judged before CreateOid is
 * called. Creating and saving are two separate steps, and the second builds on the page read back
 * after the first. One WritingRun carries the tree and the registry through all of it.
 */
#include "cli/writing.h"
#include "registry/rules.h"
#include "registry/utf8.h"
#include "text/arc_order.h"
#include "tree/children.h"

namespace nodaria::cli {
namespace {

// One above the largest arc below the parent, 1 when it has none: arcs are compared as
// numbers of any length.
std::string NextArc(WritingRun& run, int parent, const std::string& parentOid) {
    const TOutline& tree = run.Tree();
    std::string largest;
    for (const auto& child : tree.ItemAt(parent).Children()) {
        // A caption that begins "OID:1.3.6" gives "1.3.6" here.
        const std::string dotted =
            AfterPrefix(FirstWord(std::string(child->Text())), kOidPrefixSize);
        // Below "1.3" four characters go, the parent and its dot, so "1.3.6" leaves "6".
        const std::string arc =
            parentOid.empty() ? dotted : AfterPrefix(dotted, parentOid.size() + 1);
        // The cut above goes by length alone, so the arc is joined to the parent again and
        // compared: "1.4.6" listed below "1.3" also leaves "6", but rebuilds to "1.3.6" and is
        // skipped.
        if (!IsValidArcNumber(arc) || ChildOid(parentOid, arc) != dotted) continue;
        // Of two numbers without leading zeros the longer is the larger, and equal lengths compare
        // as text: "100" beats "99", "42" beats "41".
        if (largest.empty() || arc.size() > largest.size() ||
            (arc.size() == largest.size() && arc > largest))
            largest = arc;
    }
    // Also reached when there are children but none passed the test above.
    if (largest.empty()) return "1";
    // Decimal increment of the digit text.
    std::string next = largest;
    // The loop stops just behind the rightmost digit that is not 9: "1299" becomes "1200" with k
    // at 2, and the increment gives "1300".
    std::size_t k = next.size();
    while (k > 0 && next[k - 1] == '9')
        next[--k] = '0';
    // All digits were 9, so the carry needs a new one in front: "99" has become "00" and gives
    // "100".
    if (k == 0) return "1" + next;
    ++next[k - 1];
    return next;
}

// The page of the new OID as the user fills it after the window made it: the title, the
// further lines, the identifiers added one by one, the draft mark and the RA chosen.
OidPage EditedPage(WritingRun& run, const Args& parsed, OidPage page) {
    if (const auto it = parsed.values.find("--title"); it != parsed.values.end())
        page.Title = ArgToLatin1(it->second);
    if (const auto it = parsed.lists.find("--description-line"); it != parsed.lists.end())
        for (const std::string& line : it->second)
            page.MemoLines.push_back(ArgToLatin1(line));
    if (const auto refusal = DescriptionRefusal(page.Title, page.MemoLines))
        throw Refusal(*refusal);
    if (const auto it = parsed.lists.find("--asn1"); it != parsed.lists.end()) {
        for (const std::string& arg : it->second) {
            const std::string id = ArgToLatin1(arg);
            // Each identifier is judged against the ones accepted before it, so a repeat within
            // one command line is tested as well.
            if (const auto refusal = NewAsn1IdRefusal(page.Asn1Ids, id)) throw Refusal(*refusal);
            page.Asn1Ids.push_back(id);
        }
    }
    if (parsed.flags.count("--draft")) page.Draft = true;
    if (const auto it = parsed.values.find("--ra"); it != parsed.values.end())
        page.Ra = run.Loaded().KeyOf(run.RaItem(RaNameArg(it->second)));
    return page;
}

int RunAdd(Context& context, const std::vector<std::string>& args) {
    const Args parsed = ParseArgs(args, {"--draft"}, {"--title", "--ra", "--next"},
                                  {"--asn1", "--description-line"});
    const auto next = parsed.values.find("--next");
    const bool byNext = next != parsed.values.end();
    if (parsed.positionals.size() != (byNext ? 0u : 1u))
        throw UsageError(byNext ? "add --next takes no OID besides its parent"
                                : "add takes one OID");
    WritingRun run(context);

    // The parent as the window's tree shows it: no ancestor is made on the way.
    std::string parentOid, arc;
    if (byNext) {
        parentOid = DottedArg(next->second);
    } else {
        const std::string oid = DottedArg(parsed.positionals.front());
        // "1.3.6" splits into parent "1.3" and arc "6"; "2" has no dot and gives an empty parent,
        // which stands for the root.
        const auto dot = oid.rfind('.');
        parentOid = dot == std::string::npos ? "" : oid.substr(0, dot);
        arc = dot == std::string::npos ? oid : oid.substr(dot + 1);
        if (arc.empty()) throw Refusal(kNotAValidNumber);
    }
    const int parent = parentOid.empty() ? run.OidBranch() : run.OidItem(parentOid);
    if (byNext) arc = NextArc(run, parent, parentOid);
    // A computed arc is judged like a typed one: with 0, 1 and 2 at the root NextArc gives 3, over
    // the limit of 2 there.
    if (const auto refusal = NewArcRefusal(parentOid, arc, [&](const std::string& dotted) {
            return HasChildOid(run.Tree(), parent, dotted);
        }))
        throw Refusal(*refusal);
    const std::string oid = ChildOid(parentOid, arc);
    // Every field is judged before the first file is written.
    const OidPage blank;
    OidPage edited = EditedPage(run, parsed, blank);

    Notes notes;
    const CreatedOid created =
        run.Reg().CreateOid(run.OidRefOf(parent), oid, run.Report().LinkedOids, notes);
    const std::string fileName = RecordFileName(RecordKind::Oid, created.Number);
    // When no option changed a field, the record stays as CreateOid made it.
    if (edited != blank) {
        // The new page as the window shows it, then saved as its Save does.
        const OidPage shown = run.Reg().ReadOidPage(fileName);
        // The edited page started out blank, so the dates, and the RA unless --ra chose one, are
        // carried over from the created record; saving would otherwise replace them with blanks.
        edited.Created = shown.Created;
        edited.Updated = shown.Updated;
        if (!parsed.values.count("--ra")) edited.Ra = shown.Ra;
        run.Reg().SaveOidPage({StrToInt(created.Number), oid}, shown, edited, notes);
    }
    WritingRun::Tell("add", notes);
    // Comes last, so a printed OID means that the creation and any save have returned without an
    // exception.
    Print(Latin1ToUtf8(oid) + "\n");
    return kOk;
}

} // namespace

const Command kAddCommand = {
    "add", "add OID|--next PARENT [OPTION]...", "creates one OID below an existing one",
    "Creates the OID below its parent, as \"Create child:\" in the window does, and prints it.\n"
    "The parent must be in the registry (the root for a top-level arc): no OID above it is\n"
    "made ('nodaria-cli import' makes those). With --next PARENT the new arc is one above the\n"
    "largest arc below PARENT (1 when it has none). The new OID takes its parent's RA and\n"
    "today's creation date. The options then fill its page and save it, with today's update\n"
    "date, as the window's Save does:\n"
    "\n"
    "  --title T                the title\n"
    "  --description-line L     a line of the additional information, in order\n"
    "  --asn1 ID                an ASN.1 identifier, in order\n"
    "  --draft                  marks it a draft\n"
    "  --ra NAME                the RA, which must exist\n"
    "\n"
    "It refuses with exit status 1, writing nothing, as the window refuses: \"Not a valid\n"
    "number\", \"Item already exists\", \"Number must not exceed 2\" (below the root), \"Number\n"
    "must not exceed 39\" (below 0 and 1), \"Invalid alphanumeric identifier\", and a parent or\n"
    "RA that is not in the registry.\n",
    RunAdd};

} // namespace nodaria::cli
