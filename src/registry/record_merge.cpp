/*
 * Merges three copies of one record file field by field and writes the result back in record
 * format. MergeRecordFiles picks the record kind, has ReadMergeSide parse ours, theirs and then a
 * non-empty base, and stops at the first copy that cannot be read whole. It next compares the SELF
 * values: three different ones mean two separate records, and nothing is merged. Otherwise
 * MergeOidDefs or MergeRaDefs fills a fresh record, passing most fields through one FieldMerger
 * that appends to the result's conflict list. Child lists and dates go through their own rules and
 * never add a conflict.
 */
#include "registry/record_merge.h"

#include "store/record_lines.h"
#include "text/arc_order.h"
#include "text/text.h"

#include <algorithm>
#include <set>

namespace nodaria {

namespace {

std::string ShowList(const StringList& list) {
    std::string shown;
    for (const auto& entry : list)
        shown += (shown.empty() ? "" : " | ") + entry;
    return shown;
}

// Takes each field from the side that changed it, and ours where both did.
class FieldMerger {
public:
    explicit FieldMerger(std::vector<FieldConflict>& conflicts) : conflicts_(conflicts) {}

    // Compares whole values, so a list changed on both sides is one conflict, not one per entry.
    // The function show is called only when a conflict is recorded.
    template <class T, class Show>
    T Take(const char* field, const T& base, const T& ours, const T& theirs, Show show) {
        // Covers the same change made on both sides as well as no change by theirs. With base A,
        // ours B and theirs B the result is B and no conflict is recorded.
        if (ours == theirs || theirs == base) return ours;
        if (ours == base) return theirs;
        conflicts_.push_back({field, show(ours), show(theirs)});
        return ours;
    }
    std::string Text(const char* field, const std::string& base, const std::string& ours,
                     const std::string& theirs) {
        return Take(field, base, ours, theirs, [](const std::string& s) { return s; });
    }
    StringList List(const char* field, const StringList& base, const StringList& ours,
                    const StringList& theirs) {
        return Take(field, base, ours, theirs, ShowList);
    }

private:
    // Held by reference, so the caller's list must outlive the merger; entries already in it are
    // kept.
    std::vector<FieldConflict>& conflicts_;
};

// An entry added on either side is kept, one removed on either side goes; ours' order first.
StringList MergeEntrySets(const StringList& base, const StringList& ours,
                          const StringList& theirs) {
    const std::set<std::string> inBase(base.begin(), base.end());
    const std::set<std::string> inOurs(ours.begin(), ours.end());
    const std::set<std::string> inTheirs(theirs.begin(), theirs.end());
    std::set<std::string> taken;
    StringList merged;
    const auto keep = [&](const std::string& entry) {
        // An entry the base had must survive on both sides; a new one needs only one side. With
        // base {A, B}, ours {B, C} and theirs {A, B, D}, A goes because ours dropped it, and the
        // result is B, C, D.
        const bool kept = inBase.count(entry) ? inOurs.count(entry) && inTheirs.count(entry)
                                              : inOurs.count(entry) || inTheirs.count(entry);
        // The set taken stops an entry held by both sides from being added again in the second
        // pass, and also drops duplicates within one side.
        if (kept && taken.insert(entry).second) merged.push_back(entry);
    };
    std::for_each(ours.begin(), ours.end(), keep);
    std::for_each(theirs.begin(), theirs.end(), keep);
    return merged;
}

// Needs no base: where only one side moved the date forward, the later value is that side's
// anyway.
double LaterDate(double ours, double theirs) {
    return std::max(ours, theirs);
}

// A record both sides dated anew has existed since the earlier date.
double CreationDate(double base, double ours, double theirs) {
    if (ours == theirs || theirs == base) return ours;
    if (ours == base) return theirs;
    // A value of 1.0 or less must not win here, since the minimum below would prefer it to the
    // other side's date. With base 0, ours 0.5 and theirs 45000 the result is 45000.
    if (ours <= 1.0) return theirs;
    if (theirs <= 1.0) return ours;
    return std::min(ours, theirs);
}

// The title is the first line of the description, merged apart from the lines after it.
std::string TitleOf(const std::string& description) {
    return description.substr(0, description.find("\r\n"));
}
std::string BodyOf(const std::string& description) {
    const auto cut = description.find("\r\n");
    // The body keeps its leading CR LF, so title plus body gives back the description exactly:
    // "A\r\nB" splits into "A" and "\r\nB". A description of one line has an empty body.
    return cut == std::string::npos ? std::string() : description.substr(cut);
}

// Why reading bytes as a record would not take them whole: as the store judges it (bytes
// after a Ctrl-Z, conflict markers), and besides a line over 255 characters, whose tail the
// reader skips and a merge would therefore drop.
std::optional<std::string> NotWholeCause(std::string_view bytes) {
    if (const std::string_view cause = NotWholeCauseOf(bytes); !cause.empty())
        return std::string(cause);
    // Lines are measured only up to the first Ctrl-Z. When there is none, find returns npos and
    // the minimum falls back to the full size.
    const std::string_view body = bytes.substr(0, std::min(bytes.find('\x1a'), bytes.size()));
    int number = 0;
    for (std::size_t pos = 0; pos < body.size();) {
        ++number;
        const std::size_t end = std::min(body.find('\r', pos), body.size());
        // The length leaves out the line end, so a line of exactly 255 characters passes and one
        // of 256 is refused.
        if (end - pos > kShortMax)
            return "line " + std::to_string(number) +
                   " is longer than 255 characters, which a merge would cut";
        pos = end + 1;
        // A CR alone also ends a line, and an LF right after it belongs to the same break;
        // otherwise that LF would count towards the next line's length.
        if (pos < body.size() && body[pos] == '\n') ++pos;
    }
    return std::nullopt;
}

RecordMerge Refused(const char* side, const std::string& cause) {
    RecordMerge merge;
    merge.outcome = RecordMerge::Outcome::Refused;
    merge.refusal = std::string(side) + ": " + cause;
    return merge;
}

} // namespace

// The extension wins over the content and is matched case-sensitively. The version line counts
// only if a CR follows it directly.
std::optional<RecordKind> MergeKindOf(const std::string& fileName, std::string_view bytes) {
    if (fileName.ends_with(".OID")) return RecordKind::Oid;
    if (fileName.ends_with(".RA_")) return RecordKind::Ra;
    if (bytes.starts_with("VERS2022\r")) return RecordKind::Oid;
    if (bytes.starts_with("VERS2024\r")) return RecordKind::Ra;
    return std::nullopt;
}

// Only the pointer that matches kind is dereferenced, so the other may be null. The record may be
// partly filled when a cause is returned.
std::optional<std::string> ReadMergeSide(std::string_view bytes, RecordKind kind, OidDef* oid,
                                         RaDef* ra) {
    if (bytes.empty()) return std::string("empty file");
    // Tested before the line lengths, because without a CR the whole file would count as one line
    // and a longer file would be refused as too long, hiding the real cause.
    if (bytes.find('\r') == std::string_view::npos && bytes.find('\n') != std::string_view::npos)
        return std::string("lines end in LF, not CR LF");
    if (auto cause = NotWholeCause(bytes)) return cause;
    try {
        if (kind == RecordKind::Oid) {
            if (!ParseOidRecord(bytes, *oid)) return std::string("no OID record (VERS2022, SELF)");
            // A number of another width would shift the split in MergeOidDefs, which cuts number
            // and OID apart again by position.
            if (oid->FileId.size() != kFileIdWidth || !IsAllDigits(oid->FileId))
                return "SELF line: '" + oid->FileId + "' is not a record number";
        } else if (!ParseRaRecord(bytes, *ra)) {
            return std::string("no RA record (VERS2024)");
        }
    } catch (const EConvertError& e) {
        return std::string("a date does not parse: ") + e.what();
    }
    return std::nullopt;
}

void MergeOidDefs(const OidDef& base, const OidDef& ours, const OidDef& theirs, OidDef& out,
                  std::vector<FieldConflict>& conflicts) {
    FieldMerger take(conflicts);
    // Number and OID are joined and merged as one value, so the result cannot pair one side's
    // number with the other side's OID. The parent below is treated the same way.
    const std::string self = take.Text("SELF", base.FileId + base.Oid, ours.FileId + ours.Oid,
                                       theirs.FileId + theirs.Oid);
    out.FileId = self.substr(0, std::min<std::size_t>(self.size(), kFileIdWidth));
    out.Oid = self.size() > kFileIdWidth ? self.substr(kFileIdWidth) : std::string();
    const std::string parent =
        take.Text("parent (SUPR)", base.ParentFileId + base.ParentOid,
                  ours.ParentFileId + ours.ParentOid, theirs.ParentFileId + theirs.ParentOid);
    out.ParentFileId = FileIdOf(parent);
    out.ParentOid = TailOf(parent);
    out.Children = MergeEntrySets(base.Children, ours.Children, theirs.Children);
    // The merged set lists our entries first and then those only theirs has, so it has to be
    // sorted again.
    SortChildren(out.Children);
    out.Asn1Ids = take.List("ASN.1 identifiers", base.Asn1Ids, ours.Asn1Ids, theirs.Asn1Ids);
    out.UnilLines = take.List("UNIL lines", base.UnilLines, ours.UnilLines, theirs.UnilLines);
    // Title and body are merged apart, so a new title on one side and new text on the other
    // combine without a conflict.
    out.Description = take.Text("title", TitleOf(base.Description), TitleOf(ours.Description),
                                TitleOf(theirs.Description)) +
                      take.Text("description", BodyOf(base.Description), BodyOf(ours.Description),
                                BodyOf(theirs.Description));
    out.Ra = take.Text("RA", base.Ra, ours.Ra, theirs.Ra);
    out.Draft = take.Take("draft", base.Draft, ours.Draft, theirs.Draft,
                          [](bool d) { return std::string(d ? "1" : "0"); });
    out.Created = CreationDate(base.Created, ours.Created, theirs.Created);
    out.Updated = LaterDate(ours.Updated, theirs.Updated);
    out.ExtraLines = take.List("other lines", base.ExtraLines, ours.ExtraLines, theirs.ExtraLines);
}

void MergeRaDefs(const RaDef& base, const RaDef& ours, const RaDef& theirs, RaDef& out,
                 std::vector<FieldConflict>& conflicts) {
    FieldMerger take(conflicts);
    const std::string self = take.Text("SELF", base.FileId + base.RaName, ours.FileId + ours.RaName,
                                       theirs.FileId + theirs.RaName);
    out.FileId = self.substr(0, std::min<std::size_t>(self.size(), kFileIdWidth));
    out.RaName = self.size() > kFileIdWidth ? self.substr(kFileIdWidth) : std::string();
    const std::string parent =
        take.Text("parent (SUPR)", base.ParentFileId + base.ParentName,
                  ours.ParentFileId + ours.ParentName, theirs.ParentFileId + theirs.ParentName);
    out.ParentFileId = parent.substr(0, std::min<std::size_t>(parent.size(), kFileIdWidth));
    out.ParentName = parent.size() > kFileIdWidth ? parent.substr(kFileIdWidth) : std::string();
    // Unlike the OID children, these are not sorted afterwards: our order stays and entries only
    // theirs has follow at the end.
    out.Children = MergeEntrySets(base.Children, ours.Children, theirs.Children);
    // Each contact field is decided by itself, so the result can hold our new name beside their
    // new phone number.
    out.ContactName =
        take.Text("contact name", base.ContactName, ours.ContactName, theirs.ContactName);
    out.ContactEmail =
        take.Text("e-mail", base.ContactEmail, ours.ContactEmail, theirs.ContactEmail);
    out.ContactPhone =
        take.Text("phone", base.ContactPhone, ours.ContactPhone, theirs.ContactPhone);
    out.Created = CreationDate(base.Created, ours.Created, theirs.Created);
    out.Updated = LaterDate(ours.Updated, theirs.Updated);
    out.ExtraLines = take.List("other lines", base.ExtraLines, ours.ExtraLines, theirs.ExtraLines);
}

RecordMerge MergeRecordFiles(std::string_view base, std::string_view ours, std::string_view theirs,
                             const std::string& fileName) {
    // Only our bytes are consulted besides the name. Theirs and the base must then parse as that
    // same kind, or they are refused.
    const auto kind = MergeKindOf(fileName, ours);
    if (!kind) return Refused("ours", "no OID or RA record (VERS2022, VERS2024)");
    RecordMerge merge;
    if (*kind == RecordKind::Oid) {
        OidDef b, o, t, out;
        if (auto cause = ReadMergeSide(ours, *kind, &o, nullptr)) return Refused("ours", *cause);
        if (auto cause = ReadMergeSide(theirs, *kind, &t, nullptr))
            return Refused("theirs", *cause);
        // An empty base: both sides created the file.
        if (!base.empty())
            if (auto cause = ReadMergeSide(base, *kind, &b, nullptr))
                return Refused("base", *cause);
        // This is the very condition under which Take would report a SELF conflict, so a merge
        // started from here never lists one. With an empty base, two sides that gave 00000012 to
        // different OIDs end here.
        if (o.FileId + o.Oid != t.FileId + t.Oid && o.FileId + o.Oid != b.FileId + b.Oid &&
            t.FileId + t.Oid != b.FileId + b.Oid) {
            merge.outcome = RecordMerge::Outcome::TwoRecords;
            // Our record is written anew from its parsed fields, not copied from the input bytes.
            merge.bytes = FormatOidRecord(o);
            return merge;
        }
        MergeOidDefs(b, o, t, out, merge.conflicts);
        merge.bytes = FormatOidRecord(out);
    } else {
        RaDef b, o, t, out;
        if (auto cause = ReadMergeSide(ours, *kind, nullptr, &o)) return Refused("ours", *cause);
        if (auto cause = ReadMergeSide(theirs, *kind, nullptr, &t))
            return Refused("theirs", *cause);
        // With an empty base, b keeps its default values, so a text field the sides filled
        // differently becomes a conflict.
        if (!base.empty())
            if (auto cause = ReadMergeSide(base, *kind, nullptr, &b))
                return Refused("base", *cause);
        if (o.FileId + o.RaName != t.FileId + t.RaName &&
            o.FileId + o.RaName != b.FileId + b.RaName &&
            t.FileId + t.RaName != b.FileId + b.RaName) {
            merge.outcome = RecordMerge::Outcome::TwoRecords;
            merge.bytes = FormatRaRecord(o);
            return merge;
        }
        MergeRaDefs(b, o, t, out, merge.conflicts);
        merge.bytes = FormatRaRecord(out);
    }
    // The outcome starts as Merged. On a conflict the bytes are still filled, with our value in
    // the disputed fields.
    if (!merge.conflicts.empty()) merge.outcome = RecordMerge::Outcome::Conflict;
    return merge;
}

} // namespace nodaria
