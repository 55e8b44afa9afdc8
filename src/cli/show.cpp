/*
 * Prints one record as labelled lines. RunShow tries the argument as an OID, then as an RA name,
 * and last as an entry that links to no record; the first match is turned into text by OidPageText
 * or RaPageText and printed. Values are held in Latin-1 and converted on output, and notes go to
 * standard error so that standard output holds the page alone.
 */
#include "cli/cli.h"
#include "registry/page_merge.h"
#include "registry/utf8.h"
#include "store/store_error.h"

namespace nodaria::cli {
namespace {

// An empty value still gets its line, with the label and nothing after the space.
void Field(std::string& out, const char* label, const std::string& value) {
    out += std::string(label) + " " + Latin1ToUtf8(value) + "\n";
}

// An item that links to no record shows its page empty and without a file name, as the
// window shows it: its number would name another record's file.
bool Linked(CommandTree& loaded, int index) {
    return loaded.Tree().ItemAt(index).Link() != ItemLink::Missing;
}

// The OID page's fields in its order.
std::string OidPageText(CommandTree& loaded, int index) {
    const bool linked = Linked(loaded, index);
    // The page of a default OidDef is what an unlinked item shows. A linked item whose file cannot
    // be read throws before any text is printed, unlike an RA, whose page may be shown empty.
    OidPage page = OidPageOf(OidDef{});
    if (linked) {
        ReadOutcome read;
        page = loaded.Records().TryReadOidPage(loaded.FileNameOf(index), read);
        if (!read.Ok()) throw EInOutError(0, read.Cause, loaded.FileOf(index));
    }
    std::string out;
    Field(out, "Filename:", linked ? loaded.FileNameOf(index) : "");
    Field(out, "OID:", loaded.KeyOf(index));
    // An OID without identifiers gets one line with no value, so the field appears in the output
    // either way.
    if (page.Asn1Ids.empty()) Field(out, "ASN.1 ID:", "");
    for (const auto& id : page.Asn1Ids)
        Field(out, "ASN.1 ID:", id);
    Field(out, "Draft OID:", page.Draft ? "yes" : "no");
    Field(out, "Title:", page.Title);
    // Each line a field of its own; an empty memo still shows.
    if (page.MemoLines.empty()) Field(out, "Additional information:", "");
    for (const auto& line : page.MemoLines)
        Field(out, "Additional information:", line);
    Field(out, "RA:", page.Ra);
    Field(out, "Created:", page.Created);
    Field(out, "Updated:", page.Updated);
    return out;
}

std::string RaPageText(CommandTree& loaded, int index) {
    const bool linked = Linked(loaded, index);
    RaPage page = RaPageOf(RaDef{});
    if (linked) {
        ReadOutcome read;
        page = loaded.Records().TryReadRaPage(loaded.FileNameOf(index), read);
        // The window shows an RA whose file is missing or cannot be opened as an empty record.
        if (read.Status == ReadStatus::CannotOpen) {
            std::fprintf(stderr, "nodaria-cli show: %s: %s; shown empty, as the window shows it\n",
                         Latin1ToUtf8(loaded.FileOf(index)).c_str(),
                         Latin1ToUtf8(read.Cause).c_str());
        } else if (!read.Ok()) {
            // Failures other than CannotOpen end the command, because an empty page would hide
            // that the file is there.
            throw EInOutError(0, read.Cause, loaded.FileOf(index));
        }
    }
    std::string out;
    Field(out, "Filename:", linked ? loaded.FileNameOf(index) : "");
    Field(out, "RA:", loaded.KeyOf(index));
    Field(out, "Created:", page.Created);
    Field(out, "Name:", page.ContactName);
    Field(out, "E-Mail:", page.ContactEmail);
    Field(out, "Phone:", page.ContactPhone);
    Field(out, "Updated:", page.Updated);
    return out;
}

// The first item in tree order that tree prints as the argument and that links to no record.
int FindUnlinked(CommandTree& loaded, const std::string& arg) {
    // compare stops at the end of arg, so an argument shorter than the prefix is simply no match.
    const bool ra = arg.compare(0, kRaPrefixSize, kRaPrefix) == 0;
    const std::string dotted = WithoutPrefix(arg, kOidPrefix);
    const std::string name = WithoutPrefix(arg, kRaPrefix);
    // Items are numbered from 1, which leaves 0 free to mean that nothing was found. An argument
    // with the RA: prefix is not tried as an OID; one without a prefix is tried as both.
    for (int i = 1; i <= loaded.Tree().Count(); ++i) {
        if (Linked(loaded, i)) continue;
        if (!ra && loaded.IsOid(i) && loaded.KeyOf(i) == dotted) return i;
        if (loaded.IsRa(i) && loaded.KeyOf(i) == name) return i;
    }
    return 0;
}

int RunShow(Context& context, const std::vector<std::string>& args) {
    const Args parsed = ParseArgs(args, {}, {});
    if (parsed.positionals.size() != 1) throw UsageError("show takes one OID or RA name");
    const std::string arg = ArgToLatin1(parsed.positionals.front());
    CommandTree loaded(context.DataPath());
    const std::string dotted = WithoutPrefix(arg, kOidPrefix);
    // The prefix RA: rules out an OID. Without it the OID lookup comes first, and the RA lookup
    // follows when that finds nothing.
    if (arg.compare(0, kRaPrefixSize, kRaPrefix) != 0) {
        if (const int index = loaded.FindOid(dotted)) {
            Print(OidPageText(loaded, index));
            return kOk;
        }
    }
    if (const int index = loaded.FindRa(WithoutPrefix(arg, kRaPrefix))) {
        Print(RaPageText(loaded, index));
        return kOk;
    }
    // Reached when both lookups found nothing. The page is printed, yet the result is kFound, so a
    // script can tell such an entry from a record that was found.
    if (const int index = FindUnlinked(loaded, arg)) {
        Print(loaded.IsOid(index) ? OidPageText(loaded, index) : RaPageText(loaded, index));
        std::fprintf(stderr, "nodaria-cli show: %s links to no record\n",
                     Latin1ToUtf8(std::string(loaded.Tree().ItemAt(index).Text())).c_str());
        return kFound;
    }
    std::fprintf(stderr, "nodaria-cli show: no OID or RA %s\n", parsed.positionals.front().c_str());
    return kFound;
}

} // namespace

const Command kShowCommand = {
    "show", "show OID|RANAME", "one record, field by field",
    "Prints one record as its page in the window shows it, one \"Field: value\" a line in\n"
    "the page's order: for an OID the file name, OID, each ASN.1 identifier, the draft mark,\n"
    "title, each line of the additional information, RA and the two dates; for an RA the file\n"
    "name, name, creation date, contact name, e-mail address, phone number and update date.\n"
    "OID is a dotted OID, with or without \"OID:\"; RANAME an RA name, with or without \"RA:\".\n"
    "An entry that links to no record (it names a root, or a file that holds another record)\n"
    "shows as the window shows it: no file name and empty fields, with a note on standard error.\n"
    "Exit status 1 when there is no such OID or RA, or when it links to no record.\n",
    RunShow};

} // namespace nodaria::cli
