/*
 * Decides which format a list is in, hands its bytes to the parser for that format, and supplies
 * the checks and conversions the parsers share. A leading byte-order mark is dropped first; then
 * the first line is tried as a CSV header, and after that the first line with content is tried for
 * the other two formats. Faults found in the input leave through Fail as an ImportError, so a
 * caller gets a whole list or none.
 */
#include "registry/import_list.h"

#include "registry/rules.h"
#include "registry/utf8.h"
#include "text/arc_order.h"

#include <algorithm>
#include <string_view>

namespace nodaria {
namespace import_list {
namespace {

int LineOf(const std::string& bytes, std::size_t offset) {
    return 1 + static_cast<int>(std::count(
                   bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(offset), '\n'));
}

} // namespace

void Fail(const std::string& fileName, int line, const std::string& cause) {
    throw ImportError(fileName + (line > 0 ? ":" + std::to_string(line) : "") + ": " + cause);
}

std::string ToLatin1(const std::string& bytes, const std::string& fileName) {
    std::size_t badAt = 0;
    auto latin1 = Utf8ToLatin1(bytes, &badAt);
    if (!latin1) Fail(fileName, LineOf(bytes, badAt), "a character outside Latin-1 (or not UTF-8)");
    return *latin1;
}

std::string OidFault(const std::string& dotted) {
    if (dotted.size() > kDottedOidMax)
        return "OID longer than " + std::to_string(kDottedOidMax) + " characters";
    StringList arcs;
    SplitText(dotted, arcs, ".");
    if (dotted.empty() || dotted.back() == '.') return "'" + dotted + "' is not a dotted OID";
    for (std::size_t i = 0; i < arcs.size(); ++i) {
        if (!IsValidArcNumber(arcs[i]))
            return "arc '" + arcs[i] + "' is not digits without a leading zero";
        if (i == 0 && CompareDigitStrings(arcs[i], "2") > 0) return "top arc over 2";
        // Only under 0 and 1 is the second arc held to 39: "1.40" is refused, "2.999" passes.
        // arcs[0] itself was checked on the pass before.
        if (i == 1 && arcs[0] != "2" && CompareDigitStrings(arcs[i], "39") > 0)
            return "arc over 39 under " + arcs[0];
    }
    return {};
}

std::string JoinDescription(const std::string& title, const std::string& rest) {
    std::string lines;
    for (std::size_t i = 0; i < rest.size(); ++i) {
        // The CR of a CR LF pair is skipped and its LF writes the break, so CR LF, a lone CR and a
        // lone LF each give one CR LF.
        if (rest[i] == '\r' && i + 1 < rest.size() && rest[i + 1] == '\n') continue;
        if (rest[i] == '\r' || rest[i] == '\n')
            lines += "\r\n";
        else
            lines.push_back(rest[i]);
    }
    std::string text = lines.empty() ? title : title + "\r\n" + lines;
    if (text.size() > kDescriptionMax) text.resize(kDescriptionMax);
    return text;
}

double ParseDate(const std::string& text, const std::string& fileName, int line) {
    if (text == "0000-00-00") return 0.0;
    try {
        return ParseIsoDate(text);
    } catch (const EConvertError&) {
        Fail(fileName, line, "'" + text + "' is not a date");
    }
}

} // namespace import_list

ImportList ParseImportList(const std::string& raw, const std::string& fileName) {
    // Spreadsheets save "CSV UTF-8" with a byte-order mark; it is no part of the text.
    const std::string_view mark = "\xEF\xBB\xBF";
    const std::string bytes = raw.starts_with(mark) ? raw.substr(mark.size()) : raw;
    const std::size_t end = std::min(bytes.find_first_of("\r\n"), bytes.size());
    const std::string first = bytes.substr(0, end);
    if (first == "oid" || first.starts_with("oid,")) return ParseCsvList(bytes, fileName);
    // Else the first line that is neither blank nor a comment tells.
    for (std::size_t pos = 0; pos < bytes.size();) {
        const std::size_t stop = std::min(bytes.find('\n', pos), bytes.size());
        const std::string_view line = StripBlanks(std::string_view(bytes).substr(pos, stop - pos));
        pos = stop + 1;
        if (line.empty() || line[0] == '#') continue;
        const std::string_view key = StripBlanks(line.substr(0, line.find('=')));
        // Tested before the colon below, since a Description may hold a colon and would then pass
        // for an objects.txt entry. The '=' is asked for because without one key is the whole
        // line.
        if (line.find('=') != std::string_view::npos &&
            (key == "OID" || key == "Description" || key == "Comment" || key == "Warning"))
            return ParseDumpAsn1Cfg(bytes, fileName);
        if (line[0] == '!' || line.find(':') != std::string_view::npos)
            return ParseOpensslObjects(bytes, fileName);
        import_list::Fail(fileName, 0,
                          "none of the lists import reads: dumpasn1.cfg (OID = 1 3 6), OpenSSL's "
                          "objects.txt (1 3 6 : dod : DoD) or the CSV of export");
    }
    return ParseDumpAsn1Cfg(bytes, fileName); // nothing in it
}

} // namespace nodaria
