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
// Blanks and line breaks after the last memo line are no edit, as for the whole description.
bool SameMemo(const StringList& a, const StringList& b) {
    const auto trailingTrimmed = [](const StringList& lines) {
        std::string text = JoinLines(lines);
        text.erase(std::find_if_not(text.rbegin(), text.rend(), IsBlank).base(), text.end());
        return text;
    };
    return trailingTrimmed(a) == trailingTrimmed(b);
}

// The title and the memo lines are merged apart: another writer's new title survives a save
// of the memo, and its new lines a save of the title.
void MergeDescription(const OidPage& shown, const OidPage& edited, OidDef& disk,
                      MergeResult& result) {
    if (SameDescription(Description(shown), Description(edited))) return;
    const OidPage stored = SplitDescription(disk.Description);
    const bool userTitle = shown.Title != edited.Title;
    const bool userMemo = !SameMemo(shown.MemoLines, edited.MemoLines);
    const bool otherTitle = stored.Title != shown.Title;
    const bool otherMemo = !SameMemo(stored.MemoLines, shown.MemoLines);
    // Where the file still holds what the page showed, the page's lines are taken as they
    // stand, so a save with no other writer writes the bytes it always did.
    OidPage merged = edited;
    if (!userTitle && otherTitle) merged.Title = stored.Title;
    if (!userMemo && otherMemo) merged.MemoLines = stored.MemoLines;
    const std::string description = Description(merged);
    if (SameDescription(description, disk.Description)) return;
    if (userTitle && otherTitle && edited.Title != stored.Title)
        result.Overruled.emplace_back("title");
    if (userMemo && otherMemo && !SameMemo(edited.MemoLines, stored.MemoLines))
        result.Overruled.emplace_back("description");
    disk.Description = description;
    result.Changed = true;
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

OidPage SplitDescription(const std::string& description) {
    OidPage page;
    StringList lines;
    if (!description.empty()) SplitText(description, lines, "\r\n");
    if (!lines.empty()) {
        page.Title = lines.front();
        page.MemoLines.assign(lines.begin() + 1, lines.end());
    }
    return page;
}

OidPage OidPageOf(const OidDef& rec) {
    OidPage page = SplitDescription(rec.Description);
    page.Ra = rec.Ra;
    page.Draft = rec.Draft;
    page.Asn1Ids = rec.Asn1Ids;
    page.Created = FormatIsoDate(rec.Created);
    page.Updated = FormatIsoDate(rec.Updated);
    return page;
}

RaPage RaPageOf(const RaDef& rec) {
    return RaPage{rec.ContactName, rec.ContactEmail, rec.ContactPhone, FormatIsoDate(rec.Created),
                  FormatIsoDate(rec.Updated)};
}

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
    MergeDescription(shown, edited, disk, result);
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
