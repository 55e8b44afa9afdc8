/*
 * Turns an OidDef into tagged lines of text and back, in memory or through a file. A read clears
 * the record, feeds its lines to OidLineReader, which picks the field by the tag, and ends with
 * Finish, which tidies the fields and judges whether they make a record. A write takes its bytes
 * from FormatOidRecord. Both directions sort the children, so even a write changes the caller's
 * record.
 */
#include "store/oid_file.h"

#include "store/file_ops.h"
#include "store/record_lines.h"
#include "store/record_read.h"
#include "store/store_error.h"
#include "text/arc_order.h"

#include <functional>
#include <new>

namespace nodaria {

// The old record is destroyed before the new one is allocated, so ref is left null if the
// allocation throws.
void CreateOidDef(std::unique_ptr<OidDef>& ref) {
    ref.reset();
    ref = std::make_unique<OidDef>();
}

// The reader appends to the lists and the description, so a field left out here would carry values
// of the previous record into the next one read.
void ClearOidDef(OidDef& rec) {
    rec.FileId.clear();
    rec.Oid.clear();
    rec.Asn1Ids.clear();
    rec.UnilLines.clear();
    rec.Description.clear();
    rec.Children.clear();
    rec.ParentFileId.clear();
    rec.ParentOid.clear();
    rec.Ra.clear();
    rec.Draft = false;
    rec.Created = 0.0;
    rec.Updated = 0.0;
    rec.ExtraLines.clear();
}

// Throws on null, so freeing through the same pointer twice is an error.
void FreeOidDef(std::unique_ptr<OidDef>& ref) {
    if (!ref) throw EStoreError("FreeOidDef failed! (Argument is nil)");
    ref.reset();
}

namespace {

// Fills a cleared record line by line, as the reader of an OID file does.
class OidLineReader : public TaggedLineReader {
public:
    explicit OidLineReader(OidDef& rec) : rec_(rec) {}

    void operator()(std::string_view line) {
        const auto [tag, value] = Take(line);
        if (tag == "VERS") {
            // Take keeps the version.
        } else if (tag == "SELF") {
            // "SELF000000012.999" gives FileId "00000001" and Oid "2.999"; a value of 8 bytes or
            // fewer leaves Oid empty.
            SplitRecordNumber(value, rec_.FileId, rec_.Oid);
        } else if (tag == "SUPR") {
            SplitRecordNumber(value, rec_.ParentFileId, rec_.ParentOid);
        } else if (tag == "CHLD") {
            rec_.Children.emplace_back(value);
        } else if (tag == "ASN1") {
            rec_.Asn1Ids.emplace_back(value);
        } else if (tag == "UNIL") {
            rec_.UnilLines.emplace_back(value);
        } else if (tag == "DESC") {
            // Holds the text and its line ends to 255 bytes: DESC lines of 200 and 100 bytes make
            // 202, then 304, cut to 255, and later DESC lines are passed over.
            if (rec_.Description.size() < kShortMax) {
                rec_.Description.append(value);
                rec_.Description.append("\r\n");
                if (rec_.Description.size() > kShortMax) rec_.Description.resize(kShortMax);
            }
        } else if (tag == "RA__") {
            rec_.Ra.assign(value);
        } else if (tag == "DRFT") {
            rec_.Draft = value == "1";
        } else if (tag == "CDAT") {
            rec_.Created = ParseIsoDate(std::string(value));
        } else if (tag == "UDAT") {
            rec_.Updated = ParseIsoDate(std::string(value));
        } else {
            // Kept whole, tag included, so that FormatOidRecord can write it back.
            rec_.ExtraLines.emplace_back(line);
        }
    }

    // The steps after the last line; the reader's result.
    bool Finish() {
        // Finish must run only once per read, since a second call would cut two more bytes off the
        // description. The min below keeps the size from wrapping around when there was no DESC
        // line.
        SortChildren(rec_.Children);
        // Drop the CR LF after the last DESC line (or the last 2 bytes of a cut description).
        rec_.Description.resize(rec_.Description.size() -
                                std::min<std::size_t>(rec_.Description.size(), 2));
        // Any non-empty number passes here; TryReadOidFile adds the test for eight digits.
        return HasVersion(kOidVersion) && !rec_.FileId.empty();
    }

    // Why a file whose Finish was false holds no OID record.
    std::string NotARecordCause() const {
        if (!HasVersion(kOidVersion)) return VersionCause(kOidVersion);
        return "no record number in its SELF line";
    }

private:
    static constexpr std::string_view kOidVersion = "2022";
    OidDef& rec_;
};

} // namespace

bool ParseOidRecord(std::string_view bytes, OidDef& rec) {
    ClearOidDef(rec);
    OidLineReader reader(rec);
    ForEachRecordLine(bytes, reader);
    return reader.Finish();
}

std::string FormatOidRecord(OidDef& rec) {
    SortChildren(rec.Children);
    std::string out;
    out.reserve(256);
    AppendRecordLine(out, "VERS2022");
    // The number and the rest are joined without a separator, so FileId must be exactly 8
    // characters: "123" and "2.999" would read back as the number "1232.999" with an empty Oid.
    AppendRecordLine(out, "SELF", rec.FileId + rec.Oid);
    AppendRecordLine(out, "SUPR", rec.ParentFileId + rec.ParentOid);
    for (const auto& child : rec.Children)
        AppendRecordLine(out, "CHLD", child);
    for (const auto& id : rec.Asn1Ids)
        AppendRecordLine(out, "ASN1", id);
    for (const auto& unil : rec.UnilLines)
        AppendRecordLine(out, "UNIL", unil);
    const std::string description = TrimBlanks(rec.Description);
    if (!description.empty()) {
        StringList pieces;
        // One DESC line per line of text. The reader puts the CR LF back after each, and Finish
        // drops the last one.
        SplitText(description, pieces, "\r\n");
        for (const auto& piece : pieces)
            AppendRecordLine(out, "DESC", piece);
    }
    if (!rec.Ra.empty()) AppendRecordLine(out, "RA__", rec.Ra);
    AppendRecordLine(out, rec.Draft ? "DRFT1" : "DRFT0");
    // An unset date is 0.0 and gets no line; it reads back as 0.0 because the record is cleared
    // first.
    if (rec.Created > 1.0) AppendRecordLine(out, "CDAT", FormatIsoDate(rec.Created));
    if (rec.Updated > 1.0) AppendRecordLine(out, "UDAT", FormatIsoDate(rec.Updated));
    for (const auto& line : rec.ExtraLines)
        AppendRecordLine(out, line);
    return out;
}

bool ReadOidFile(const std::string& fileName, OidDef& rec) {
    ClearOidDef(rec);
    OidLineReader reader(rec);
    return ReadRecordFile(fileName, reader);
}

ReadOutcome TryReadOidFile(const std::string& fileName, OidDef& rec) {
    ClearOidDef(rec);
    OidLineReader reader(rec);
    return GuardRecordRead(fileName, reader, [&]() -> ReadOutcome {
        // Finish has to come first, as it tells a file of another kind (NotARecord) from an OID
        // record with an unusable number (BadField).
        if (!reader.Finish()) return {ReadStatus::NotARecord, reader.NotARecordCause()};
        // The tree keeps the number as an integer and names the file by it.
        if (rec.FileId.size() != 8 || !IsAllDigits(rec.FileId))
            return {ReadStatus::BadField, "SELF line: '" + rec.FileId + "' is not a record number"};
        return {};
    });
}

bool WriteOidFile(const std::string& fileName, OidDef& rec) {
    return WriteRecordFile(fileName, [&] { return FormatOidRecord(rec); });
}

bool CreateOidFile(const std::string& fileName, OidDef& rec) {
    return WriteRecordFile(
        fileName, [&] { return FormatOidRecord(rec); }, true);
}

} // namespace nodaria
