#include "store/ra_file.h"

#include "store/file_ops.h"
#include "store/record_lines.h"
#include "store/store_error.h"

namespace nodaria {

void CreateRaDef(std::unique_ptr<RaDef>& ref) {
    ref.reset();
    ref = std::make_unique<RaDef>();
}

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

bool ParseRaRecord(std::string_view bytes, RaDef& rec) {
    ClearRaDef(rec);
    std::string_view version;
    ForEachRecordLine(bytes, [&](std::string_view line) {
        const std::string_view tag = line.substr(0, std::min<std::size_t>(line.size(), 4));
        const std::string_view value = line.size() > 4 ? line.substr(4) : std::string_view();
        if (tag == "VERS")
            version = value;
        else if (tag == "SELF")
            SplitRecordNumber(value, rec.FileId, rec.RaName);
        else if (tag == "SUPR")
            SplitRecordNumber(value, rec.ParentFileId, rec.ParentName);
        else if (tag == "CHLD")
            rec.Children.emplace_back(value);
        else if (tag == "NAME")
            rec.ContactName.assign(value);
        else if (tag == "MAIL")
            rec.ContactEmail.assign(value);
        else if (tag == "PHON")
            rec.ContactPhone.assign(value);
        else if (tag == "CDAT")
            rec.Created = ParseIsoDate(std::string(value));
        else if (tag == "UDAT")
            rec.Updated = ParseIsoDate(std::string(value));
        else
            rec.ExtraLines.emplace_back(line);
    });
    return version == "2024";
}

std::string FormatRaRecord(const RaDef& rec) {
    std::string out;
    out.reserve(256);
    AppendRecordLine(out, "VERS2024");
    AppendRecordLine(out, "SELF", rec.FileId + rec.RaName);
    AppendRecordLine(out, "SUPR", rec.ParentFileId + rec.ParentName);
    for (const auto& child : rec.Children)
        AppendRecordLine(out, "CHLD", child);
    if (!rec.ContactName.empty()) AppendRecordLine(out, "NAME", rec.ContactName);
    if (!rec.ContactEmail.empty()) AppendRecordLine(out, "MAIL", rec.ContactEmail);
    if (!rec.ContactPhone.empty()) AppendRecordLine(out, "PHON", rec.ContactPhone);
    if (rec.Created > 1.0) AppendRecordLine(out, "CDAT", FormatIsoDate(rec.Created));
    if (rec.Updated > 1.0) AppendRecordLine(out, "UDAT", FormatIsoDate(rec.Updated));
    for (const auto& line : rec.ExtraLines)
        AppendRecordLine(out, line);
    return out;
}

bool ReadRaFile(const std::string& fileName, RaDef& rec) {
    ClearRaDef(rec);
    std::string bytes;
    if (!ReadWholeFile(fileName, bytes)) return false;
    return ParseRaRecord(bytes, rec);
}

bool WriteRaFile(const std::string& fileName, RaDef& rec) {
    SaveFileAtomically(fileName, FormatRaRecord(rec));
    return true;
}

} // namespace nodaria
