/*
 * Judges the texts typed for new arcs, identifiers, RA names and field values before they go into
 * a record line. Each refusal function returns the text of the first rule broken, or nullopt when
 * the value is accepted. Duplicates are found through the caller's ListedCheck or list. The order
 * of the checks decides which text the user sees, and ArcLimitError relies on an arc that has
 * already passed IsValidArcNumber.
 */
#include "registry/rules.h"

#include <algorithm>

namespace nodaria {

bool IsValidArcNumber(const std::string& s) {
    if (s.empty()) return false;
    for (char c : s)
        if (!IsAsciiDigit(c)) return false;
    // "0" passes and "07" does not, so each number has one spelling and Exceeds may compare
    // lengths first.
    return s[0] != '0' || s == "0";
}

bool IsValidAsn1Identifier(const std::string& s) {
    if (s.empty() || !IsAsciiLower(s[0])) return false;
    for (std::size_t i = 1; i < s.size(); ++i) {
        const char c = s[i];
        if (c != '-' && !IsAsciiDigit(c) && !IsAsciiUpper(c) && !IsAsciiLower(c)) return false;
    }
    return true;
}

namespace {

// A valid arc has no leading zero, so the longer digit text is the larger number; digit
// texts compare where machine integers would overflow.
bool Exceeds(const std::string& arc, const std::string& limit) {
    // Against "39", "100" exceeds by length and "40" by text order, while "9" is shorter and so
    // does not, although it sorts later as text.
    return arc.size() != limit.size() ? arc.size() > limit.size() : arc > limit;
}

} // namespace

std::optional<std::string> ArcLimitError(const std::string& parentOid, const std::string& arc) {
    if (parentOid.empty() && Exceeds(arc, "2")) return "Number must not exceed 2";
    if ((parentOid == "0" || parentOid == "1") && Exceeds(arc, "39"))
        return "Number must not exceed 39";
    return std::nullopt;
}

char RaNameChar(char c) {
    const char raised = AsciiUpper(c);
    return raised == '-' || IsAsciiUpper(raised) ? raised : '\0';
}

std::string RaiseRaName(const std::string& typed) {
    std::string name = typed;
    for (char& c : name)
        if (IsAsciiLower(c)) c = AsciiUpper(c);
    return name;
}

std::string UnreadRecordRefusal(const std::string& fileName) {
    return fileName + " could not be read and was not changed.";
}

std::string ChildOid(const std::string& parentOid, const std::string& arc) {
    return parentOid.empty() ? arc : parentOid + "." + arc;
}

std::optional<std::string> NewArcRefusal(const std::string& parentOid, const std::string& arc,
                                         const ListedCheck& listed) {
    if (!IsValidArcNumber(arc)) return kNotAValidNumber;
    const std::string oid = ChildOid(parentOid, arc);
    // Cutting it would silently create a different OID.
    if (oid.size() > kDottedOidMax) return kOidTooLong;
    // Asked with the whole dotted OID, not the arc alone.
    if (listed(oid)) return kItemAlreadyExists;
    return ArcLimitError(parentOid, arc);
}

std::optional<std::string> NewAsn1IdRefusal(const StringList& ids, const std::string& id) {
    if (std::find(ids.begin(), ids.end(), id) != ids.end()) return kItemAlreadyExists;
    if (!IsValidAsn1Identifier(id)) return kInvalidIdentifier;
    return std::nullopt;
}

std::optional<std::string> NewRaRefusal(const std::string& name, const ListedCheck& listed) {
    // A character passes when RaNameChar gives it back unchanged, so a small letter is refused
    // here; RaiseRaName has to run first if typed text is to be accepted.
    if (name.empty() ||
        !std::all_of(name.begin(), name.end(), [](char c) { return RaNameChar(c) == c; }))
        return kInvalidRaName;
    if (name.size() > kRaNameMax) return kRaNameTooLong;
    if (listed(name)) return kItemAlreadyExists;
    return std::nullopt;
}

namespace {

// Takes an unsigned char because bytes from 0x80 up can be negative as plain char and would then
// count as below 0x20.
bool IsControl(unsigned char c, bool tabs) {
    return (c < 0x20 && !(tabs && c == '\t')) || c == 0x7f;
}

std::optional<std::string> LineRefusal(const std::string& value, bool tabs) {
    for (const char c : value)
        if (IsControl(static_cast<unsigned char>(c), tabs))
            return "Control characters cannot be stored";
    if (value.size() > kLineValueMax)
        return "A line holds at most " + std::to_string(kLineValueMax) + " characters";
    return std::nullopt;
}

} // namespace

std::optional<std::string> LineValueRefusal(const std::string& value) {
    return LineRefusal(value, false);
}

std::optional<std::string> DescriptionRefusal(const std::string& title, const StringList& lines) {
    std::size_t size = 0;
    std::size_t lastNonBlank = 0;
    // size is the offset at which the next line starts in the joined text, and lastNonBlank is one
    // past the last character above a space. For the title "AB" and the lines "" and "C", the
    // starts are 0, 4 and 6, and lastNonBlank ends at 7.
    const auto add = [&](const std::string& line, bool tabs) -> std::optional<std::string> {
        if (auto refusal = LineRefusal(line, tabs)) return refusal;
        for (std::size_t k = 0; k < line.size(); ++k)
            if (static_cast<unsigned char>(line[k]) > ' ') lastNonBlank = size + k + 1;
        size += line.size() + 2;
        return std::nullopt;
    };
    if (auto refusal = add(title, false)) return refusal;
    for (const std::string& line : lines)
        if (auto refusal = add(line, true)) return refusal;
    if (lastNonBlank > kDescriptionMax)
        return "Title and additional information hold at most " + std::to_string(kDescriptionMax) +
               " characters";
    return std::nullopt;
}

} // namespace nodaria
