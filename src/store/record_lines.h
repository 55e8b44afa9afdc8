#pragma once
// The line format shared by OID and RA files.

#include "text/text.h"

#include <algorithm>
#include <string>
#include <string_view>

namespace nodaria {

// A line a version control system leaves where it could not merge two texts: seven '<',
// '=', '|' or '>' alone or followed by a blank and a label. No record line starts so.
inline bool IsConflictMarkerLine(std::string_view line) {
    if (line.size() < 7) return false;
    const char c = line[0];
    if (c != '<' && c != '=' && c != '|' && c != '>') return false;
    if (line.substr(0, 7).find_first_not_of(c) != std::string_view::npos) return false;
    return line.size() == 7 || line[7] == ' ';
}

// Cuts bytes into lines as the readers see them: a line ends at CR (an LF right after it
// belongs to the line end, any other LF is an ordinary byte), Ctrl-Z ends the file, and only
// the first 255 bytes of a line are passed on. The bytes may come in pieces of any size; only
// the part of a line that spans two pieces is copied, and never more than 255 bytes of it.
//
// It is also the one judge of whether a record was read whole (NotWholeCause): a record that
// was not is listed among those that could not be read and never written back, since writing
// it would drop what the reader did not take.
class RecordLineSplitter {
public:
    // Calls fn for each line the bytes complete; false once nothing more can change what was
    // read: the file ended at a Ctrl-Z and was found not to be read whole.
    template <class F> bool Feed(std::string_view bytes, F&& fn) {
        if (done_) return LookPastEnd(bytes);
        if (const std::size_t eof = bytes.find('\x1a'); eof != std::string_view::npos) {
            LookPastEnd(bytes.substr(eof + 1));
            bytes = bytes.substr(0, eof);
            done_ = true;
        }
        std::size_t pos = 0;
        if (afterCr_ && !bytes.empty()) {
            afterCr_ = false;
            if (bytes[0] == '\n') pos = 1;
        }
        while (pos < bytes.size()) {
            const std::size_t cr = bytes.find('\r', pos);
            if (cr == std::string_view::npos) {
                Carry(bytes.substr(pos));
                break;
            }
            const std::string_view piece = bytes.substr(pos, cr - pos);
            if (carry_.empty()) {
                Emit(piece.substr(0, std::min(piece.size(), kShortMax)), fn);
            } else {
                Carry(piece);
                Emit(std::string_view(carry_), fn);
                carry_.clear();
            }
            pos = cr + 1;
            if (pos == bytes.size())
                afterCr_ = true;
            else if (bytes[pos] == '\n')
                ++pos;
        }
        if (done_) Finish(fn);
        return !done_ || notWhole_ == nullptr;
    }

    // As Feed of n zero bytes (a hole in a sparse file), without n bytes of memory: zeros are
    // ordinary bytes, so past the first 255 they change nothing.
    template <class F> bool FeedZeros(std::size_t n, F&& fn) {
        static constexpr char kZeros[kShortMax] = {};
        return Feed(std::string_view(kZeros, std::min(n, kShortMax)), fn);
    }

    // The last line, when the bytes did not end with its line end.
    template <class F> void Finish(F&& fn) {
        if (carry_.empty()) return;
        Emit(std::string_view(carry_), fn);
        carry_.clear();
    }

    // Why the record was not read whole, or "" when it was: bytes after the Ctrl-Z that ends
    // it (other than more Ctrl-Z and line ends, which editors of old appended), or the marker
    // lines of a merge left unresolved, which would otherwise be kept and written back as
    // lines of the record.
    const char* NotWholeCause() const { return notWhole_ == nullptr ? "" : notWhole_; }

private:
    template <class F> void Emit(std::string_view line, F&& fn) {
        if (notWhole_ == nullptr && IsConflictMarkerLine(line))
            notWhole_ = "it holds the conflict markers of an unfinished merge";
        fn(line);
    }

    bool LookPastEnd(std::string_view rest) {
        if (notWhole_ == nullptr && rest.find_first_not_of("\r\n\x1a") != std::string_view::npos)
            notWhole_ = "it holds more after its end-of-file mark (Ctrl-Z)";
        return notWhole_ == nullptr;
    }

    void Carry(std::string_view piece) {
        carry_.append(piece.substr(0, std::min(piece.size(), kShortMax - carry_.size())));
    }

    std::string carry_; // never empty while a line is open: a line is opened by a byte
    bool afterCr_ = false;
    bool done_ = false;
    const char* notWhole_ = nullptr;
};

// Returns NotWholeCause: "" when the bytes were read whole.
template <class F> std::string_view ForEachRecordLine(std::string_view bytes, F&& fn) {
    RecordLineSplitter lines;
    lines.Feed(bytes, fn);
    lines.Finish(fn);
    return lines.NotWholeCause();
}

// NotWholeCause of a record's bytes read in one piece.
inline std::string_view NotWholeCauseOf(std::string_view bytes) {
    return ForEachRecordLine(bytes, [](std::string_view) {});
}

// Tag and value as one line of at most 255 bytes, then CR LF.
inline void AppendRecordLine(std::string& out, std::string_view tag, std::string_view value) {
    const std::size_t room = kShortMax - tag.size();
    out.append(tag);
    out.append(value.substr(0, std::min(value.size(), room)));
    out.append("\r\n");
}

// A whole line (an extra line kept as read), cut to 255 bytes, then CR LF.
inline void AppendRecordLine(std::string& out, std::string_view line) {
    AppendRecordLine(out, std::string_view(), line);
}

// The first 8 bytes of a SELF or SUPR value and the rest (as FileIdOf and TailOf split).
inline void SplitRecordNumber(std::string_view value, std::string& id, std::string& tail) {
    id.assign(value.substr(0, std::min<std::size_t>(value.size(), 8)));
    tail.assign(value.size() > 8 ? value.substr(8) : std::string_view());
}

} // namespace nodaria
