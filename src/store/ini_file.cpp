/*
 * Parses settings text into a table of byte offsets and makes each edit by splicing the original
 * bytes, so nothing is rebuilt from parsed values. SplitLines classifies the lines, FindSection
 * and FindKey search that table, and the document methods then cut out or replace ranges of the
 * same string. The table is built afresh on each call because an edit shifts the offsets behind
 * it. IniFile loads a document once, answers reads from memory, and on a write saves a changed
 * copy before adopting it.
 */
#include "store/ini_file.h"

#include "store/file_ops.h"
#include "store/store_error.h"

#include <cerrno>
#include <vector>

namespace nodaria {

namespace {

bool IsBlank(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f';
}

enum class Kind { Blank, Comment, Section, Entry };

// Offsets into the bytes. content ends before the line's "\n" (and a "\r" right before it).
struct Line {
    // The ranges [start, next) of successive lines cover the string without gaps, so next is also
    // where a following line can be inserted.
    std::size_t start = 0, contentEnd = 0, next = 0;
    Kind kind = Kind::Blank;
    std::size_t nameStart = 0, nameEnd = 0;   // section or key name
    std::size_t valueStart = 0, valueEnd = 0; // entries only
    bool hasEquals = false;
};

void Trim(const std::string& s, std::size_t& b, std::size_t& e) {
    while (b < e && IsBlank(s[b]))
        ++b;
    while (e > b && IsBlank(s[e - 1]))
        --e;
}

// Editors that save UTF-8 may put a byte-order mark before the first line. It belongs to no
// line's content, but it stays where it is when the file is written.
constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

// Returns 3 or 0, the offset at which the text proper begins.
std::size_t MarkSize(const std::string& s) {
    return s.starts_with(kByteOrderMark) ? kByteOrderMark.size() : 0;
}

std::vector<Line> SplitLines(const std::string& s) {
    std::vector<Line> lines;
    std::size_t pos = 0;
    while (pos < s.size()) {
        Line ln;
        ln.start = pos;
        const std::size_t lf = s.find('\n', pos);
        ln.next = lf == std::string::npos ? s.size() : lf + 1;
        ln.contentEnd = lf == std::string::npos ? s.size() : lf;
        if (lf != std::string::npos && ln.contentEnd > ln.start && s[ln.contentEnd - 1] == '\r')
            --ln.contentEnd;
        pos = ln.next;

        // Only the line at offset 0 can hold the mark; without this skip, a header right behind it
        // would not begin with '[' and would be read as an entry.
        std::size_t b = ln.start == 0 ? MarkSize(s) : ln.start, e = ln.contentEnd;
        Trim(s, b, e);
        if (b == e) {
            ln.kind = Kind::Blank;
        } else if (s[b] == ';') {
            ln.kind = Kind::Comment;
        } else if (s[b] == '[') {
            ln.kind = Kind::Section;
            // The search runs over the whole string, so a bracket found beyond e belongs to a
            // later line. An unclosed "[abc" then takes the rest of its line as the name.
            std::size_t close = s.find(']', b + 1);
            if (close == std::string::npos || close > e) close = e;
            ln.nameStart = b + 1;
            ln.nameEnd = close;
            Trim(s, ln.nameStart, ln.nameEnd);
        } else {
            ln.kind = Kind::Entry;
            // The first '=' splits the entry: "a = b=c" gives the key "a" and the value "b=c". One
            // found at or after e is on a later line, and this line is a bare key with an empty
            // value.
            std::size_t eq = s.find('=', b);
            if (eq == std::string::npos || eq >= e) {
                ln.nameStart = b;
                ln.nameEnd = e;
                ln.valueStart = ln.valueEnd = e;
            } else {
                ln.hasEquals = true;
                ln.nameStart = b;
                ln.nameEnd = eq;
                Trim(s, ln.nameStart, ln.nameEnd);
                ln.valueStart = eq + 1;
                ln.valueEnd = e;
                Trim(s, ln.valueStart, ln.valueEnd);
            }
            if (ln.nameStart == ln.nameEnd) ln.kind = Kind::Comment; // "=x" names no key
        }
        lines.push_back(ln);
    }
    return lines;
}

std::string_view NameOf(const std::string& s, const Line& ln) {
    return std::string_view(s).substr(ln.nameStart, ln.nameEnd - ln.nameStart);
}

// Lines [first, last) of the first section of that name; first is the header's index.
bool FindSection(const std::string& s, const std::vector<Line>& lines, std::string_view section,
                 std::size_t& first, std::size_t& last) {
    // A later section with the same name is never reached, so its keys are neither listed nor
    // found.
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (lines[i].kind != Kind::Section || !SameIgnoringAsciiCase(NameOf(s, lines[i]), section))
            continue;
        first = i;
        last = i + 1;
        while (last < lines.size() && lines[last].kind != Kind::Section)
            ++last;
        return true;
    }
    return false;
}

// The result points into lines, so the caller must keep that vector alive and unchanged. Of
// duplicate keys the first wins, and nullptr covers both a missing section and a missing key.
const Line* FindKey(const std::string& s, const std::vector<Line>& lines, std::string_view section,
                    std::string_view key) {
    std::size_t first = 0, last = 0;
    if (!FindSection(s, lines, section, first, last)) return nullptr;
    for (std::size_t i = first + 1; i < last; ++i)
        if (lines[i].kind == Kind::Entry && SameIgnoringAsciiCase(NameOf(s, lines[i]), key))
            return &lines[i];
    return nullptr;
}

// The line ending this file already uses; "\n" for a file without one.
std::string LineEnding(const std::string& s) {
    // The first line end decides for the whole file, even if later ones differ.
    const std::size_t lf = s.find('\n');
    return lf != std::string::npos && lf > 0 && s[lf - 1] == '\r' ? "\r\n" : "\n";
}

} // namespace

StringList IniDocument::SectionKeys(std::string_view section) const {
    StringList keys;
    const auto lines = SplitLines(bytes_);
    std::size_t first = 0, last = 0;
    if (!FindSection(bytes_, lines, section, first, last)) return keys;
    // Starts behind the header; duplicate keys and keys without '=' are listed too.
    for (std::size_t i = first + 1; i < last; ++i)
        if (lines[i].kind == Kind::Entry) keys.emplace_back(NameOf(bytes_, lines[i]));
    return keys;
}

std::string IniDocument::ReadString(std::string_view section, std::string_view key,
                                    const std::string& def) const {
    const auto lines = SplitLines(bytes_);
    const Line* ln = FindKey(bytes_, lines, section, key);
    if (!ln) return def;
    std::size_t b = ln->valueStart, e = ln->valueEnd;
    // The length test keeps a lone quote from serving as both opening and closing one. The two
    // must be the same character: "'ab'" yields ab, while "'ab\"" stays as it is.
    if (e - b >= 2 && (bytes_[b] == '"' || bytes_[b] == '\'') && bytes_[e - 1] == bytes_[b]) {
        ++b;
        --e;
    }
    return Short(bytes_.substr(b, e - b));
}

void IniDocument::WriteString(std::string_view section, std::string_view key,
                              std::string_view value) {
    const auto lines = SplitLines(bytes_);
    if (const Line* ln = FindKey(bytes_, lines, section, key)) {
        if (ln->hasEquals) {
            // The range includes any enclosing quotes, so they go with the old value, while blanks
            // around it stay: "k = 'x'" set to y becomes "k = y".
            bytes_.replace(ln->valueStart, ln->valueEnd - ln->valueStart, value);
        } else {
            // Both insertions go in at the same offset, so the value goes first and the '=' then
            // pushes it right: "key" becomes "keyval", then "key=val".
            bytes_.insert(ln->nameEnd, value);
            bytes_.insert(ln->nameEnd, 1, '=');
        }
        return;
    }
    const std::string eol = LineEnding(bytes_);
    const std::string entry = std::string(key) + "=" + std::string(value) + eol;
    std::size_t first = 0, last = 0;
    if (FindSection(bytes_, lines, section, first, last)) {
        // Starting at the header covers a section without entries. Comments move the anchor on but
        // blank lines do not, so the blank lines before the next header stay behind the new entry.
        std::size_t anchor = first;
        for (std::size_t i = first + 1; i < last; ++i)
            if (lines[i].kind != Kind::Blank) anchor = i;
        const Line& a = lines[anchor];
        if (bytes_[a.next - 1] != '\n') { // last line of the file, unterminated
            bytes_ += eol;
            bytes_ += entry;
        } else {
            bytes_.insert(a.next, entry);
        }
        return;
    }
    // An empty file, or one holding just the byte-order mark, gets no line ending first, so the
    // header becomes its first line.
    if (bytes_.size() > MarkSize(bytes_) && bytes_.back() != '\n') bytes_ += eol;
    bytes_ += '[';
    bytes_ += section;
    bytes_ += ']';
    bytes_ += eol;
    bytes_ += entry;
}

IniFile::IniFile(std::string fileName) : fileName_(std::move(fileName)) {
    std::string bytes;
    try {
        // Unreadable reads as absent, as the profile functions do.
        unreadable_ = !ReadWholeFile(fileName_, bytes) && errno != ENOENT;
    } catch (const EInOutError&) {
        // Reading failed after the file was opened; the document starts empty and writing is
        // barred, as for a file that could not be opened.
        bytes.clear();
        unreadable_ = true;
    }
    doc_ = IniDocument(std::move(bytes));
}

void IniFile::WriteString(std::string_view section, std::string_view key, std::string_view value) {
    // Writing what was read would replace a file that exists but could not be read.
    if (unreadable_) throw EIniFileError("Unable to write to " + fileName_);
    // The edit is made on a copy, so a failed save leaves doc_ as it was and later reads do not
    // return a value that was refused.
    IniDocument changed = doc_;
    changed.WriteString(section, key, value);
    try {
        SaveFileAtomically(fileName_, changed.Bytes());
    } catch (const EInOutError&) {
        throw EIniFileError("Unable to write to " + fileName_);
    }
    doc_ = std::move(changed);
}

} // namespace nodaria
