#pragma once
// Finding items of the registry tree: by what their captions show (dotted OID, ASN.1
// identifier, RA name), at every keystroke, and by the titles and descriptions stored in the
// OID files, on request. Reads files, never writes them.

#include "tree/outline.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

namespace nodaria {

// What the user typed, ready for matching: blanks around it trimmed, an "OID:" or "RA:" in
// front dropped, the letters A to Z made small. Empty when nothing is left.
std::string FindKey(const std::string& typed);

// Arcs of decimal digits separated by single dots: "2", "1.3.6.1".
bool IsDottedOid(std::string_view s);

// What an item's caption shows, as views into it.
struct CaptionParts {
    enum Kind { None, Oid, Ra } kind = None;
    std::string_view dotted;     // OID: the dotted OID
    std::string_view identifier; // OID: the first ASN.1 identifier, "" when none
    std::string_view name;       // RA: the RA name
    bool draft = false;
};
CaptionParts SplitCaption(std::string_view caption);

// How well an item matches; a lower rank is better.
enum class MatchRank { Whole = 0, Start = 1, Inside = 2, Described = 3 };

struct FindResult {
    std::vector<int> items; // in tree order
    int best = 0;           // the first item of the best rank; 0 when nothing matched
};

// Items whose dotted OID, identifier or RA name holds the key, and OID items whose record
// number is in `described` (the answer of FindInDescriptions). The branch items never match.
FindResult FindItems(const TOutline& tree, const std::string& key,
                     const std::unordered_set<std::int32_t>* described = nullptr);

// FindItems over a copy of what every caption shows, folded and laid end to end, so that a
// keystroke scans one block of memory instead of every item; the copy is made again when
// the tree has changed since.
class CaptionIndex {
public:
    FindResult Find(const TOutline& tree, const std::string& key,
                    const std::unordered_set<std::int32_t>* described = nullptr);

private:
    struct Entry {
        std::uint32_t begin = 0;      // the shown text in text_: dotted OID and identifier,
        std::uint32_t end = 0;        // or the RA name
        std::uint32_t dottedEnd = 0;  // OID: end of the dotted OID
        std::uint32_t identifier = 0; // OID: start of the identifier, end when none
        int item = 0;
        bool oid = false;
    };
    void Build(const TOutline& tree);
    MatchRank Rank(const Entry& entry, std::string_view key) const;

    const TOutline* tree_ = nullptr;
    std::uint64_t version_ = 0;
    std::string text_; // each entry's text followed by a line feed, which no key holds
    std::vector<Entry> entries_;
};

// The match after (forward) or before `from` in tree order, wrapping around; 0 when none.
int NextMatch(const std::vector<int>& items, int from, bool forward);

// The first OID item showing exactly this dotted OID; 0 when there is none.
int FindOidItem(const TOutline& tree, std::string_view dotted);

// The OID item of the longest dotted OID that the given one lies below, arc by arc
// (1.3.6 for 1.3.6.1.99 when 1.3.6.1 is missing); 0 when none lies above it.
int NearestOidAncestor(const TOutline& tree, std::string_view dotted);

// Told the files read so far and the total; returns false to stop the search.
using FindProgress = std::function<bool(int done, int total)>;

// Record numbers of the OIDs in the tree whose stored description (title and additional
// information) holds every blank-separated word of the key, letter case aside. Each record
// file is read once, from dataPath + number + ".OID"; a file that cannot be read is passed
// over. Nothing when the search was stopped.
std::optional<std::unordered_set<std::int32_t>> FindInDescriptions(const TOutline& tree,
                                                                   const std::string& dataPath,
                                                                   const std::string& key,
                                                                   const FindProgress& progress);

} // namespace nodaria
