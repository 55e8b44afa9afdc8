/*
 * Changes fields of one record, given as FIELD=VALUE arguments. The arguments are split before the
 * registry is opened; then the record's page is read, a copy of it is edited, and both the page as
 * read and the edited copy go to the registry's save. Edits touch the copy alone, so a refusal in
 * the middle of the list leaves the file as it was.
 */
#include "cli/writing.h"
#include "registry/rules.h"
#include "registry/utf8.h"

#include <algorithm>

namespace nodaria::cli {
namespace {

struct Assignment {
    std::string field;
    std::string value; // Latin-1
};

// Starts after the first argument, which names the record, so args must not be empty; RunSet
// checks that. The first = divides field and value: title=a=b sets title to "a=b", and asn1+=x has
// the field "asn1+". An empty value is allowed, as ra= needs it, but an empty field is not.
std::vector<Assignment> Assignments(const std::vector<std::string>& args) {
    std::vector<Assignment> out;
    for (auto it = args.begin() + 1; it != args.end(); ++it) {
        const auto eq = it->find('=');
        if (eq == std::string::npos || eq == 0)
            throw UsageError("'" + *it + "' is not FIELD=VALUE");
        out.push_back({it->substr(0, eq), ArgToLatin1(it->substr(eq + 1))});
    }
    if (out.empty()) throw UsageError("set takes at least one FIELD=VALUE");
    return out;
}

bool DraftValue(const std::string& value) {
    if (value == "yes" || value == "1") return true;
    if (value == "no" || value == "0") return false;
    throw UsageError("draft is yes or no, not '" + value + "'");
}

// The further lines of the description, one per line of the value.
StringList Lines(const std::string& value) {
    // An empty value gives no lines at all, while a newline at the end gives a last empty line:
    // "a\nb" becomes a and b, and "a\n" becomes a and an empty line.
    StringList lines;
    if (value.empty()) return lines;
    std::size_t pos = 0;
    for (;;) {
        const auto nl = value.find('\n', pos);
        lines.push_back(value.substr(pos, nl == std::string::npos ? nl : nl - pos));
        if (nl == std::string::npos) return lines;
        pos = nl + 1;
    }
}

// The page edited as the user edits it in the window, field by field in the order given.
OidPage EditOidPage(const WritingRun& run, OidPage page, const std::vector<Assignment>& changes) {
    // Later changes see the result of earlier ones, so asn1-=x asn1+=x moves x to the end of the
    // list, and of two titles the last one stays.
    for (const auto& [field, value] : changes) {
        if (field == "title") {
            page.Title = value;
        } else if (field == "description") {
            page.MemoLines = Lines(value);
        } else if (field == "draft") {
            page.Draft = DraftValue(value);
        } else if (field == "ra") {
            // The choice list offers the registry's RAs, and no RA.
            page.Ra = value.empty() ? "" : run.RaRefOf(run.RaItem(RaNameArg(value))).Name;
        } else if (field == "asn1+") {
            // The new identifier is tested against the list as edited so far, which includes those
            // added earlier in the same command.
            if (const auto refusal = NewAsn1IdRefusal(page.Asn1Ids, value)) throw Refusal(*refusal);
            page.Asn1Ids.push_back(value);
        } else if (field == "asn1-") {
            const auto it = std::find(page.Asn1Ids.begin(), page.Asn1Ids.end(), value);
            if (it == page.Asn1Ids.end()) throw Refusal("No ASN.1 identifier " + value);
            page.Asn1Ids.erase(it);
        } else {
            throw UsageError("an OID has no field '" + field + "'");
        }
    }
    // Title and description are judged together after the last change, so the order in which they
    // were given does not matter here.
    if (const auto refusal = DescriptionRefusal(page.Title, page.MemoLines))
        throw Refusal(*refusal);
    return page;
}

RaPage EditRaPage(RaPage page, const std::vector<Assignment>& changes) {
    for (const auto& [field, value] : changes) {
        // Picks the member to change by the field's name. A null pointer stands for an unknown
        // field and is refused before it could be written through.
        std::string* target = field == "name"    ? &page.ContactName
                              : field == "email" ? &page.ContactEmail
                              : field == "phone" ? &page.ContactPhone
                                                 : nullptr;
        if (target == nullptr) throw UsageError("an RA has no field '" + field + "'");
        // The value is tested before it is stored, and one refused value discards the whole edited
        // page, with the changes made before it.
        if (const auto refusal = LineValueRefusal(value)) throw Refusal(*refusal);
        *target = value;
    }
    return page;
}

int RunSet(Context& context, const std::vector<std::string>& args) {
    const Args parsed = ParseArgs(args, {}, {});
    if (parsed.positionals.empty()) throw UsageError("set takes an OID or RA:NAME");
    const std::string target = TrimBlanks(ArgToLatin1(parsed.positionals.front()));
    const std::vector<Assignment> changes = Assignments(parsed.positionals);
    WritingRun run(context);

    Notes notes;
    Registry::SavedPage saved;
    std::string fileName;
    // The page as the window fills it, edited, then saved as its Save does: only the fields
    // that differ are written, onto the file as it is.
    if (target.starts_with(kRaPrefix)) {
        const int item = run.RaItem(RaNameArg(target));
        fileName = run.FileNameOf(item);
        // shown stays unedited: EditRaPage takes the page by value and returns the changed copy.
        // The save gets both, so that it can tell which fields the command changed. The OID branch
        // works the same way.
        const RaPage shown = run.Reg().ReadRaPage(fileName);
        saved = run.Reg().SaveRaPage(run.RaRefOf(item), shown, EditRaPage(shown, changes), notes);
    } else {
        const int item = run.OidItem(DottedArg(target));
        fileName = run.FileNameOf(item);
        const OidPage shown = run.Reg().ReadOidPage(fileName);
        saved = run.Reg().SaveOidPage(run.OidRefOf(item), shown, EditOidPage(run, shown, changes),
                                      notes);
    }
    WritingRun::Tell("set", notes);
    Print(saved.Written ? "Saved " + fileName + "\n" : fileName + " unchanged\n");
    return kOk;
}

} // namespace

const Command kSetCommand = {
    "set", "set OID|RA:NAME FIELD=VALUE...", "changes fields of one record",
    "Changes fields of the OID or RA as its page in the window does, and saves it as the\n"
    "window's Save does: only the fields that differ from the file are written, with today's\n"
    "update date; when none differs the file is left as it is. The fields, in the order given:\n"
    "\n"
    "  title=T            the OID's title\n"
    "  description=TEXT   the OID's additional information, a line for each line of TEXT\n"
    "  draft=yes|no       the OID's draft mark\n"
    "  ra=NAME            the OID's RA, which must exist; ra= for none\n"
    "  asn1+=ID           adds an ASN.1 identifier at the end of the OID's list\n"
    "  asn1-=ID           removes it\n"
    "  name=T email=T phone=T   the RA's contact name, e-mail address and phone number\n"
    "\n"
    "It refuses with exit status 1, writing nothing, as the window refuses: \"Item already\n"
    "exists\" and \"Invalid alphanumeric identifier\" for asn1+=, an identifier asn1-= does\n"
    "not find, an RA that is not in the registry, and text a field cannot hold.\n",
    RunSet};

} // namespace nodaria::cli
