#include "store/ra_record_bytes.h"

#include "store/file_ops.h"
#include "store/record_lines.h"
#include "text/text.h"

#include <algorithm>

namespace nodaria {

namespace {

// The lines in the order the writer writes them; only CHLD and the lines of no field repeat.
enum class Kind { Vers, Self, Supr, Child, Name, Mail, Phone, Created, Updated, Extra };

Kind KindOf(std::string_view tag) {
    static constexpr std::pair<std::string_view, Kind> kTags[] = {
        {"VERS", Kind::Vers},  {"SELF", Kind::Self},    {"SUPR", Kind::Supr},
        {"CHLD", Kind::Child}, {"NAME", Kind::Name},    {"MAIL", Kind::Mail},
        {"PHON", Kind::Phone}, {"CDAT", Kind::Created}, {"UDAT", Kind::Updated},
    };
    for (const auto& [text, kind] : kTags)
        if (tag == text) return kind;
    return Kind::Extra;
}

// A date the writer writes as it stands: it reads, is after day 1, and formats back to it.
bool WrittenAsIs(std::string_view value) {
    try {
        const double date = ParseIsoDate(std::string(value));
        return date > 1.0 && FormatIsoDate(date) == value;
    } catch (const EConvertError&) {
        return false;
    }
}

std::string UpdatedLine(double date) {
    std::string line;
    if (date > 1.0) AppendRecordLine(line, "UDAT", FormatIsoDate(date));
    return line;
}

} // namespace

std::optional<RaRecordBytes> RaRecordBytes::InWriterLayout(std::string bytes) {
    const std::string_view all(bytes);
    if (all.find('\x1a') != std::string_view::npos) return std::nullopt;
    RaRecordBytes rec;
    int lineNo = 0;
    Kind last = Kind::Vers;
    std::size_t fieldsEnd = 0; // after the last line of a field
    bool updated = false;
    for (std::size_t pos = 0; pos < all.size(); ++lineNo) {
        const std::size_t cr = all.find('\r', pos);
        if (cr == std::string_view::npos || cr + 1 == all.size() || all[cr + 1] != '\n')
            return std::nullopt;
        const std::string_view line = all.substr(pos, cr - pos);
        const std::size_t next = cr + 2;
        // An LF only ever ends a line, right after its CR.
        if (line.size() > kShortMax || line.find('\n') != std::string_view::npos)
            return std::nullopt;
        // Most lines of a root are its children, one after another.
        if (last == Kind::Child && line.starts_with("CHLD")) {
            rec.childrenEnd_ = fieldsEnd = pos = next;
            continue;
        }
        if (IsConflictMarkerLine(line)) return std::nullopt;
        const Kind kind = KindOf(line.substr(0, std::min<std::size_t>(line.size(), 4)));
        const std::string_view value = line.size() > 4 ? line.substr(4) : std::string_view();
        // The first three lines are always these; then each kind comes after the ones before
        // it, and only CHLD and lines of no field come more than once.
        static constexpr Kind kFirst[] = {Kind::Vers, Kind::Self, Kind::Supr};
        if (lineNo < 3) {
            if (kind != kFirst[lineNo]) return std::nullopt;
            if (kind == Kind::Vers && value != "2024") return std::nullopt;
        } else if (kind < Kind::Child || kind < last ||
                   (kind == last && kind != Kind::Child && kind != Kind::Extra)) {
            return std::nullopt;
        }
        switch (kind) {
        case Kind::Name:
        case Kind::Mail:
        case Kind::Phone:
            if (value.empty()) return std::nullopt;
            break;
        case Kind::Created:
        case Kind::Updated:
            if (!WrittenAsIs(value)) return std::nullopt;
            break;
        default:
            break;
        }
        if (lineNo == 2) rec.childrenBegin_ = rec.childrenEnd_ = next;
        if (kind == Kind::Child) rec.childrenEnd_ = next;
        if (kind == Kind::Updated) {
            rec.udatBegin_ = pos;
            rec.udatEnd_ = next;
            updated = true;
        }
        if (kind != Kind::Extra) fieldsEnd = next;
        last = kind;
        pos = next;
    }
    if (lineNo < 3) return std::nullopt;
    if (!updated) rec.udatBegin_ = rec.udatEnd_ = fieldsEnd;
    rec.bytes_ = std::move(bytes);
    return rec;
}

// The dates and the lines of no field follow the children: a line more or less among them
// moves the UDAT line by as much.
void RaRecordBytes::RemoveChild(std::string_view value) {
    const auto at = static_cast<std::size_t>(value.data() - bytes_.data()) - 4;
    const std::size_t size = 4 + value.size() + 2;
    bytes_.erase(at, size);
    childrenEnd_ -= size;
    udatBegin_ -= size;
    udatEnd_ -= size;
}

void RaRecordBytes::AppendChild(std::string_view value) {
    std::string line;
    AppendRecordLine(line, "CHLD", value);
    bytes_.insert(childrenEnd_, line);
    childrenEnd_ += line.size();
    udatBegin_ += line.size();
    udatEnd_ += line.size();
}

void RaRecordBytes::SetUpdated(double date) {
    const std::string line = UpdatedLine(date);
    bytes_.replace(udatBegin_, udatEnd_ - udatBegin_, line);
    udatEnd_ = udatBegin_ + line.size();
}

bool WriteRaRecordBytes(const std::string& fileName, RaRecordBytes& rec) {
    SaveFileAtomically(fileName, rec.Bytes());
    return true;
}

} // namespace nodaria
