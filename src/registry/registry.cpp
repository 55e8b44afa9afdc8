#include "registry/registry.h"

#include "store/numbering.h"
#include "store/oid_file.h"
#include "store/ra_file.h"

#include <algorithm>
#include <utility>

namespace nodaria {

namespace {

const char* const kLineBreak = "\r\n";

// The identifiers joined as JoinLines joins them, trimmed as TrimBlanks trims, but uncut:
// an identifier added or removed beyond the first 255 characters must still count.
std::string TrimmedJoin(const StringList& list) {
    std::string joined;
    for (const std::string& entry : list)
        joined += entry + kLineBreak;
    const auto first = std::find_if_not(joined.begin(), joined.end(), IsBlank);
    const auto last = std::find_if_not(joined.rbegin(), joined.rend(), IsBlank).base();
    return first < last ? std::string(first, last) : std::string();
}

// Takes value into field when they differ; tells whether they did.
template <class T> bool Take(T& field, T value) {
    if (field == value) return false;
    field = std::move(value);
    return true;
}

} // namespace

Registry::Registry(DataPathSource dataPath) : dataPath_(std::move(dataPath)) {}

std::string Registry::PathOf(const std::string& fileName) const {
    return dataPath_() + fileName;
}

OidPage Registry::ReadOidPage(const std::string& fileName) const {
    OidDef rec;
    ReadOidFile(PathOf(fileName), rec);
    OidPage page;
    page.Ra = rec.Ra;
    page.Draft = rec.Draft;
    // The title is the first stored line; the memo holds the lines after it.
    StringList lines;
    if (!rec.Description.empty()) SplitText(rec.Description, lines, kLineBreak);
    if (!lines.empty()) {
        page.Title = lines.front();
        page.MemoLines.assign(lines.begin() + 1, lines.end());
    }
    page.Asn1Ids = rec.Asn1Ids;
    page.Created = FormatIsoDate(rec.Created);
    page.Updated = FormatIsoDate(rec.Updated);
    return page;
}

RaPage Registry::ReadRaPage(const std::string& fileName) const {
    RaDef rec;
    ReadRaFile(PathOf(fileName), rec);
    return RaPage{rec.ContactName, rec.ContactEmail, rec.ContactPhone, FormatIsoDate(rec.Created),
                  FormatIsoDate(rec.Updated)};
}

bool Registry::SaveOidPage(const std::string& fileName, const OidPage& page) const {
    OidDef rec;
    ReadOidFile(PathOf(fileName), rec);
    bool changed = Take(rec.Ra, Short(page.Ra));
    changed = Take(rec.Draft, page.Draft) || changed;

    StringList lines = page.MemoLines;
    lines.insert(lines.begin(), page.Title);
    const std::string description = JoinLines(lines);
    // Blanks at either end of the description are no edit: the file does not keep them.
    if (TrimBlanks(rec.Description) != TrimBlanks(description)) {
        changed = true;
        rec.Description = description;
    }

    StringList ids;
    for (const std::string& id : page.Asn1Ids)
        ids.push_back(Short(id));
    if (TrimmedJoin(rec.Asn1Ids) != TrimmedJoin(ids)) {
        changed = true;
        rec.Asn1Ids = std::move(ids);
    }

    if (!changed) return false;
    rec.Updated = Today();
    WriteOidFile(PathOf(fileName), rec);
    return true;
}

bool Registry::SaveRaPage(const std::string& fileName, const RaPage& page) const {
    RaDef rec;
    ReadRaFile(PathOf(fileName), rec);
    // No trimming on this page: a blank typed at an end is an edit too.
    bool changed = Take(rec.ContactName, Short(page.ContactName));
    changed = Take(rec.ContactEmail, Short(page.ContactEmail)) || changed;
    changed = Take(rec.ContactPhone, Short(page.ContactPhone)) || changed;
    if (!changed) return false;
    rec.Updated = Today();
    WriteRaFile(PathOf(fileName), rec);
    return true;
}

} // namespace nodaria
