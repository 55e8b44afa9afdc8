/*
 * Turns an RaDef into tagged lines of text and back, in memory or through a file. RaLineReader
 * fills a cleared record line by line and accepts it by its version alone, while FormatRaRecord
 * supplies the bytes for both file writers. Neither direction sorts the children. RaRecordBytes
 * edits this same layout in place, so the order of the lines and the conditions for leaving one
 * out must stay the same in both.
 */
#include "store/ra_file.h"

#include "store/file_ops.h"
#include "store/record_lines.h"
#include "store/record_read.h"
#include "store/store_error.h"

#include <functional>
#include <new>

namespace nodaria {

void CreateRaDef(std::unique_ptr<RaDef>& ref) {
    ref.reset();
    ref = std::make_unique<RaDef>();
}

// A tag missing from the file leaves its field untouched, so without this an old contact or date
// would survive into the next record read.
void ClearRaDef(RaDef& rec) {
    rec.FileId.clear();
    rec.RaName.clear();
    rec.ParentFileId.clear();
    rec.ParentName.clear();
    rec.Children.clear();
    rec.ContactName.clear();
    rec.ContactEmail.clear();
    rec.ContactPhone.clear();
    rec.Created = 0.0;
    rec.Updated = 0.0;
    rec.ExtraLines.clear();
}

void FreeRaDef(std::unique_ptr<RaDef>& ref) {
    if (!ref) throw EStoreError("FreeRaDef failed! (Argument is nil)");
    ref.reset();
}

namespace {

// Fills a cleared record line by line, as the reader of an RA file does.
class RaLineReader : public TaggedLineReader {
public:
    explicit RaLineReader(RaDef& rec) : rec_(rec) {}

    void operator()(std::string_view line) {
        const auto [tag, value] = Take(line);
        if (tag == "VERS") {
            // Take keeps the version.
        } else if (tag == "SELF") {
            SplitRecordNumber(value, rec_.FileId, rec_.RaName);
        } else if (tag == "SUPR") {
            SplitRecordNumber(value, rec_.ParentFileId, rec_.ParentName);
        } else if (tag == "CHLD") {
            rec_.Children.emplace_back(value);
        } else if (tag == "NAME") {
            // A repeated contact line replaces the earlier value, whereas CHLD lines add up.
            rec_.ContactName.assign(value);
        } else if (tag == "MAIL") {
            rec_.ContactEmail.assign(value);
        } else if (tag == "PHON") {
            rec_.ContactPhone.assign(value);
        } else if (tag == "CDAT") {
            // A value that is not a date throws from here, with the lines before it already stored
            // in the record.
            rec_.Created = ParseIsoDate(std::string(value));
        } else if (tag == "UDAT") {
            rec_.Updated = ParseIsoDate(std::string(value));
        } else {
            rec_.ExtraLines.emplace_back(line);
        }
    }

    // The SELF line is not looked at, unlike in the OID reader, so a record with an empty FileId
    // passes.
    bool Finish() const { return HasVersion(kRaVersion); }
    std::string NotARecordCause() const { return VersionCause(kRaVersion); }

private:
    static constexpr std::string_view kRaVersion = "2024";
    RaDef& rec_;
};

} // namespace

bool ParseRaRecord(std::string_view bytes, RaDef& rec) {
    ClearRaDef(rec);
    RaLineReader reader(rec);
    ForEachRecordLine(bytes, reader);
    return reader.Finish();
}

std::string FormatRaRecord(const RaDef& rec) {
    std::string out;
    out.reserve(256);
    AppendRecordLine(out, "VERS2024");
    AppendRecordLine(out, "SELF", rec.FileId + rec.RaName);
    // Written even when both parts are empty, because InWriterLayout accepts only SUPR as the
    // third line.
    AppendRecordLine(out, "SUPR", rec.ParentFileId + rec.ParentName);
    for (const auto& child : rec.Children)
        AppendRecordLine(out, "CHLD", child);
    if (!rec.ContactName.empty()) AppendRecordLine(out, "NAME", rec.ContactName);
    if (!rec.ContactEmail.empty()) AppendRecordLine(out, "MAIL", rec.ContactEmail);
    if (!rec.ContactPhone.empty()) AppendRecordLine(out, "PHON", rec.ContactPhone);
    // The limit of 1.0 is also the one WrittenAsIs and UpdatedLine use; with another limit here,
    // bytes edited in place would differ from a formatted record.
    if (rec.Created > 1.0) AppendRecordLine(out, "CDAT", FormatIsoDate(rec.Created));
    if (rec.Updated > 1.0) AppendRecordLine(out, "UDAT", FormatIsoDate(rec.Updated));
    // These go last wherever they stood in the file that was read, as InWriterLayout refuses a
    // field's line after one of them.
    for (const auto& line : rec.ExtraLines)
        AppendRecordLine(out, line);
    return out;
}

bool ReadRaFile(const std::string& fileName, RaDef& rec) {
    ClearRaDef(rec);
    RaLineReader reader(rec);
    return ReadRecordFile(fileName, reader);
}

ReadOutcome TryReadRaFile(const std::string& fileName, RaDef& rec) {
    ClearRaDef(rec);
    RaLineReader reader(rec);
    return GuardRecordRead(fileName, reader, [&]() -> ReadOutcome {
        if (!reader.Finish()) return {ReadStatus::NotARecord, reader.NotARecordCause()};
        return {};
    });
}

bool WriteRaFile(const std::string& fileName, RaDef& rec) {
    return WriteRecordFile(fileName, [&] { return FormatRaRecord(rec); });
}

bool CreateRaFile(const std::string& fileName, RaDef& rec) {
    // The final true asks for a new file, which makes an existing entry of that name an error
    // instead of replacing it.
    return WriteRecordFile(
        fileName, [&] { return FormatRaRecord(rec); }, true);
}

} // namespace nodaria
