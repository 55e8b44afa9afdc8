#include "store/oid_file.h"

#include "store/file_ops.h"
#include "store/record_lines.h"
#include "store/store_error.h"
#include "text/arc_order.h"

namespace nodaria {

void CreateOidDef(std::unique_ptr<OidDef>& ref) {
    ref.reset();
    ref = std::make_unique<OidDef>();
}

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

void FreeOidDef(std::unique_ptr<OidDef>& ref) {
    if (!ref) throw EStoreError("FreeOidDef failed! (Argument is nil)");
    ref.reset();
}

bool ParseOidRecord(std::string_view bytes, OidDef& rec) {
    ClearOidDef(rec);
    std::string_view version;
    ForEachRecordLine(bytes, [&](std::string_view line) {
        const std::string_view tag = line.substr(0, std::min<std::size_t>(line.size(), 4));
        const std::string_view value = line.size() > 4 ? line.substr(4) : std::string_view();
        if (tag == "VERS") {
            version = value;
        } else if (tag == "SELF") {
            SplitRecordNumber(value, rec.FileId, rec.Oid);
        } else if (tag == "SUPR") {
            SplitRecordNumber(value, rec.ParentFileId, rec.ParentOid);
        } else if (tag == "CHLD") {
            rec.Children.emplace_back(value);
        } else if (tag == "ASN1") {
            rec.Asn1Ids.emplace_back(value);
        } else if (tag == "UNIL") {
            rec.UnilLines.emplace_back(value);
        } else if (tag == "DESC") {
            if (rec.Description.size() < kShortMax) {
                rec.Description.append(value);
                rec.Description.append("\r\n");
                if (rec.Description.size() > kShortMax) rec.Description.resize(kShortMax);
            }
        } else if (tag == "RA__") {
            rec.Ra.assign(value);
        } else if (tag == "DRFT") {
            rec.Draft = value == "1";
        } else if (tag == "CDAT") {
            rec.Created = ParseIsoDate(std::string(value));
        } else if (tag == "UDAT") {
            rec.Updated = ParseIsoDate(std::string(value));
        } else {
            rec.ExtraLines.emplace_back(line);
        }
    });
    SortChildren(rec.Children);
    // Drop the CR LF after the last DESC line (or the last 2 bytes of a cut description).
    rec.Description.resize(rec.Description.size() -
                           std::min<std::size_t>(rec.Description.size(), 2));
    return version == "2022" && !rec.FileId.empty();
}

std::string FormatOidRecord(OidDef& rec) {
    SortChildren(rec.Children);
    std::string out;
    out.reserve(256);
    AppendRecordLine(out, "VERS2022");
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
        SplitText(description, pieces, "\r\n");
        for (const auto& piece : pieces)
            AppendRecordLine(out, "DESC", piece);
    }
    if (!rec.Ra.empty()) AppendRecordLine(out, "RA__", rec.Ra);
    AppendRecordLine(out, rec.Draft ? "DRFT1" : "DRFT0");
    if (rec.Created > 1.0) AppendRecordLine(out, "CDAT", FormatIsoDate(rec.Created));
    if (rec.Updated > 1.0) AppendRecordLine(out, "UDAT", FormatIsoDate(rec.Updated));
    for (const auto& line : rec.ExtraLines)
        AppendRecordLine(out, line);
    return out;
}

bool ReadOidFile(const std::string& fileName, OidDef& rec) {
    ClearOidDef(rec);
    std::string bytes;
    if (!ReadWholeFile(fileName, bytes)) return false;
    return ParseOidRecord(bytes, rec);
}

bool WriteOidFile(const std::string& fileName, OidDef& rec) {
    SaveFileAtomically(fileName, FormatOidRecord(rec));
    return true;
}

} // namespace nodaria
