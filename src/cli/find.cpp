/*
 * Walks the registry tree once and prints each item that matches a text, an arc or both. The text
 * is turned into Latin-1 and folded before the walk, since it is compared byte by byte with what
 * the records hold. For each item the cheap test on its key comes first, and its record is read
 * only when that fails. Matching lines gather in one string, so nothing is printed before the walk
 * ends, and an empty string means no match.
 */
#include "cli/cli.h"
#include "registry/utf8.h"

#include <cstdio>
#include <optional>

namespace nodaria::cli {
namespace {

// Latin-1 letters in small letters: A-Z, and the accented capitals but the multiplication sign.
std::string Folded(std::string s) {
    // The unsigned copy matters: where char is signed, 0xC9 is negative and would fail both range
    // tests. Adding 32 gives the small letter: 0x41 becomes 0x61, 0xC9 becomes 0xE9. 0xDF lies
    // outside the range and stays.
    for (char& ch : s) {
        const auto c = static_cast<unsigned char>(ch);
        if ((c >= 'A' && c <= 'Z') || (c >= 0xC0 && c <= 0xDE && c != 0xD7))
            ch = static_cast<char>(c + 32);
    }
    return s;
}

// Only the text is folded here, so the caller must pass a needle already folded. An empty needle
// is found in every text.
bool Contains(const std::string& text, const std::string& foldedNeedle) {
    return Folded(text).find(foldedNeedle) != std::string::npos;
}

int RunFind(Context& context, const std::vector<std::string>& args) {
    const Args parsed = ParseArgs(args, {}, {"--arc"});
    const auto arcOption = parsed.values.find("--arc");
    std::optional<std::string> arc;
    if (arcOption != parsed.values.end())
        arc = WithoutPrefix(TrimBlanks(ArgToLatin1(arcOption->second)), kOidPrefix);
    // The text may be missing only when --arc is given; the message for no match relies on that.
    if (parsed.positionals.size() > 1 || (!arc && parsed.positionals.empty()))
        throw UsageError("find takes one text");
    const std::string text =
        parsed.positionals.empty() ? "" : ArgToLatin1(parsed.positionals.front());
    if (!arc && text.empty()) throw UsageError("find needs a text that is not empty");
    if (arc && arc->empty()) throw UsageError("--arc needs an OID");
    const std::string needle = Folded(text);
    // Folded before the prefix is taken off, so "OID:2.5" and "oid:2.5" both end as "2.5".
    const std::string prefix = Folded(WithoutPrefix(Folded(text), "oid:"));
    // A caption as the tree shows it finds its RA, as it finds its OID.
    const std::string raName = WithoutPrefix(needle, "ra:");

    CommandTree loaded(context.DataPath());
    TOutline& tree = loaded.Tree();
    std::string out;
    for (int i = 1; i <= tree.Count(); ++i) {
        bool match = false;
        const std::string key = loaded.KeyOf(i);
        if (arc) {
            // By whole arcs: 2.5.29.1 and what lies below it, not 2.5.29.10.
            if (!loaded.IsOid(i) || (key != *arc && !key.starts_with(*arc + "."))) continue;
            // With a text, the item still has to pass the tests below.
            match = text.empty();
        }
        if (match) {
            // Every OID of the arc, when no text asks more of it.
        } else if (loaded.IsOid(i)) {
            match = key.compare(0, prefix.size(), prefix) == 0;
            // An item bound to no record has its caption alone.
            if (!match && tree.ItemAt(i).IsBound()) {
                // What reads of a bad record is searched, as the window searches it.
                ReadOutcome read;
                const OidPage page = loaded.Records().TryReadOidPage(loaded.FileNameOf(i), read);
                match = Contains(page.Title, needle);
                for (const auto& line : page.MemoLines)
                    match = match || Contains(line, needle);
                for (const auto& id : page.Asn1Ids)
                    match = match || Contains(id, needle);
            }
        } else if (loaded.IsRa(i)) {
            // An RA's name may hold the text anywhere, where an OID's key must start with it.
            match = Contains(key, raName);
            if (!match && tree.ItemAt(i).IsBound()) {
                ReadOutcome read;
                const RaPage page = loaded.Records().TryReadRaPage(loaded.FileNameOf(i), read);
                match = Contains(page.ContactName, needle) || Contains(page.ContactEmail, needle) ||
                        Contains(page.ContactPhone, needle);
            }
        }
        if (match) out += Latin1ToUtf8(key + "\t" + std::string(tree.ItemAt(i).Text())) + "\n";
    }
    if (out.empty()) {
        std::fprintf(stderr, "nodaria-cli find: nothing matches %s\n",
                     parsed.positionals.empty() ? arcOption->second.c_str()
                                                : parsed.positionals.front().c_str());
        return kFound;
    }
    Print(out);
    return kOk;
}

} // namespace

const Command kFindCommand = {
    "find", "find [--arc OID] TEXT", "OIDs and RAs that match TEXT",
    "Lists, in tree order, the OIDs whose dotted form starts with TEXT (with or without\n"
    "\"OID:\") or whose ASN.1 identifiers, title or additional information contain it, and the\n"
    "RAs whose name (TEXT with or without \"RA:\"), contact name, e-mail address or phone\n"
    "number contain it, letter case ignored. Each match is one line: the dotted OID or RA\n"
    "name, a tab, and its caption.\n"
    "\n"
    "  --arc OID   only OID and the OIDs below it, by whole arcs (2.5.29.1 finds 2.5.29.1.5,\n"
    "              not 2.5.29.10); without TEXT every one of them\n"
    "\n"
    "Exit status 1 when nothing matches.\n",
    RunFind};

} // namespace nodaria::cli
