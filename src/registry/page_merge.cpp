#include "registry/page_merge.h"

#include "text/text.h"

#include <algorithm>

namespace nodaria {

namespace {

// The identifiers joined as JoinLines joins them, trimmed as TrimBlanks trims, but uncut:
// an identifier added or removed beyond the first 255 characters must still count.
std::string TrimmedJoin(const StringList& list) {
    std::string joined;
    for (const std::string& entry : list)
        joined += entry + "\r\n";
    const auto first = std::find_if_not(joined.begin(), joined.end(), IsBlank);
    const auto last = std::find_if_not(joined.rbegin(), joined.rend(), IsBlank).base();
    return first < last ? std::string(first, last) : std::string();
}

std::string Description(const OidPage& page) {
    StringList lines = page.MemoLines;
    lines.insert(lines.begin(), page.Title);
    return JoinLines(lines);
}

StringList ShortEach(const StringList& list) {
    StringList out;
    for (const std::string& s : list)
        out.push_back(Short(s));
    return out;
}

// Each field as a save compares it with the file: the RA and the contact fields byte for
// byte (cut to a short string), the description and the identifiers joined and trimmed.
bool SameText(const std::string& a, const std::string& b) {
    return Short(a) == Short(b);
}
bool SameDescription(const std::string& a, const std::string& b) {
    return TrimBlanks(a) == TrimBlanks(b);
}
bool SameIds(const StringList& a, const StringList& b) {
    return TrimmedJoin(ShortEach(a)) == TrimmedJoin(ShortEach(b));
}

// One field: the user's value goes to disk when the user changed it and the file does not
// already hold it; the file's own change is overruled when it made one too.
template <class Value, class Same, class Take>
void Merge(const char* name, const Value& shown, const Value& edited, const Value& disk, Same same,
           Take take, MergeResult& result) {
    if (same(shown, edited) || same(edited, disk)) return;
    if (!same(shown, disk)) result.Overruled.emplace_back(name);
    take();
    result.Changed = true;
}

} // namespace

bool OidPageEdited(const OidPage& shown, const OidPage& edited) {
    return !SameText(shown.Ra, edited.Ra) || shown.Draft != edited.Draft ||
           !SameDescription(Description(shown), Description(edited)) ||
           !SameIds(shown.Asn1Ids, edited.Asn1Ids);
}

bool RaPageEdited(const RaPage& shown, const RaPage& edited) {
    return !SameText(shown.ContactName, edited.ContactName) ||
           !SameText(shown.ContactEmail, edited.ContactEmail) ||
           !SameText(shown.ContactPhone, edited.ContactPhone);
}

MergeResult MergeOidEdits(const OidPage& shown, const OidPage& edited, OidDef& disk) {
    MergeResult result;
    const auto sameFlag = [](bool a, bool b) { return a == b; };
    Merge(
        "RA", shown.Ra, edited.Ra, disk.Ra, SameText, [&] { disk.Ra = Short(edited.Ra); }, result);
    Merge(
        "draft mark", shown.Draft, edited.Draft, disk.Draft, sameFlag,
        [&] { disk.Draft = edited.Draft; }, result);
    Merge(
        "title and description", Description(shown), Description(edited), disk.Description,
        SameDescription, [&] { disk.Description = Description(edited); }, result);
    Merge(
        "ASN.1 identifiers", shown.Asn1Ids, edited.Asn1Ids, disk.Asn1Ids, SameIds,
        [&] { disk.Asn1Ids = ShortEach(edited.Asn1Ids); }, result);
    if (result.Changed) disk.Updated = Today();
    return result;
}

MergeResult MergeRaEdits(const RaPage& shown, const RaPage& edited, RaDef& disk) {
    MergeResult result;
    // No trimming on this page: a blank typed at an end is an edit too.
    Merge(
        "contact name", shown.ContactName, edited.ContactName, disk.ContactName, SameText,
        [&] { disk.ContactName = Short(edited.ContactName); }, result);
    Merge(
        "e-mail", shown.ContactEmail, edited.ContactEmail, disk.ContactEmail, SameText,
        [&] { disk.ContactEmail = Short(edited.ContactEmail); }, result);
    Merge(
        "phone", shown.ContactPhone, edited.ContactPhone, disk.ContactPhone, SameText,
        [&] { disk.ContactPhone = Short(edited.ContactPhone); }, result);
    if (result.Changed) disk.Updated = Today();
    return result;
}

} // namespace nodaria
