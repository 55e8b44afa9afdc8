// The OID lists of dumpasn1.cfg: "OID = 1 3 6" (or its DER in hex, tag first) starts an
// entry, "Description = ..." its title, "Comment = ..." its further lines.

#include "registry/import_list.h"
#include "registry/notation.h"
#include "registry/rules.h"

#include <algorithm>
#include <string_view>

namespace nodaria {

using import_list::Fail;

// Title and comment text is gathered line by line and moves into the entry only when the next OID
// line or the end of the list closes it, so Description and Comment lines may come in either
// order.
ImportList ParseDumpAsn1Cfg(const std::string& raw, const std::string& fileName) {
    const std::string bytes = import_list::ToLatin1(raw, fileName);
    ImportList list;
    ImportOid* entry = nullptr;
    std::string title, comment;
    // Must run before the next push_back: entry points into list.oids, and growing the vector may
    // move its elements. With no entry yet it does nothing, which covers the first OID line and a
    // list without entries.
    const auto finish = [&]() {
        if (!entry) return;
        const StringList words = SplitAtBlanks(title);
        if (!words.empty() && IsValidAsn1Identifier(words.front()))
            entry->asn1Ids.push_back(words.front());
        entry->description = import_list::JoinDescription(std::string(StripBlanks(title)), comment);
        title.clear();
        comment.clear();
    };
    int line = 0;
    // The bound is <= so that what follows the last newline, even if empty, is still read as a
    // line; there end is bytes.size() and pos goes one past it, which ends the loop.
    for (std::size_t pos = 0; pos <= bytes.size();) {
        const std::size_t end = std::min(bytes.find('\n', pos), bytes.size());
        const std::string_view text = StripBlanks(std::string_view(bytes).substr(pos, end - pos));
        ++line;
        pos = end + 1;
        if (text.empty() || text[0] == '#') continue;
        const std::size_t eq = text.find('=');
        const std::string key(StripBlanks(text.substr(0, eq)));
        // Without a '=' the whole line is the key and the value is empty.
        const std::string value(eq == std::string_view::npos ? std::string_view()
                                                             : StripBlanks(text.substr(eq + 1)));
        if (key == "OID") {
            finish();
            list.oids.push_back(ImportOid{});
            entry = &list.oids.back();
            entry->line = line;
            const StringList words = SplitAtBlanks(value);
            if (words.empty()) Fail(fileName, line, "an OID line without arcs");
            if (words.front() == "06") {
                // Older lists give the encoding, tag first; no arc list starts with 06.
                try {
                    entry->dotted = DecodeOidDerHex(value);
                } catch (const NotationError& e) {
                    Fail(fileName, line, e.what());
                }
            } else {
                // The words "1", "3" and "6" become "1.3.6".
                for (const auto& w : words)
                    entry->dotted += (entry->dotted.empty() ? "" : ".") + w;
            }
            if (const auto fault = import_list::OidFault(entry->dotted); !fault.empty())
                Fail(fileName, line, fault);
        } else if (key == "Description" || key == "Comment" || key == "Warning") {
            if (!entry) Fail(fileName, line, key + " before the first OID line");
            // A second Description replaces the first, while Comment lines add up; a Warning is
            // accepted and its text dropped.
            if (key == "Description") title = value;
            if (key == "Comment") comment += (comment.empty() ? "" : "\n") + value;
        } else {
            Fail(fileName, line, "'" + key + "' is no attribute of an OID list");
        }
    }
    finish();
    return list;
}

} // namespace nodaria
