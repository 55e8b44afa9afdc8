/*
 * Finds tree items by matching a folded key against captions, and on request against the
 * descriptions in the record files. Captions are split into views of their parts, then ranked as
 * whole, start or inside matches. The plain search does this for each item; the index keeps a
 * folded copy of the shown texts and must give the same items, ranks and best match. The
 * description search returns record numbers, which either caption search takes as an extra,
 * lowest-ranked source of hits. Keys are expected as FindKey returns them, since the comparisons
 * fold only the text.
 */
#include "tree/find.h"

#include "store/oid_file.h"
#include "store/vocabulary.h"
#include "text/text.h"

#include <array>
#include <exception>

namespace nodaria {

namespace {

// The caption words of store/vocabulary.h, as views.
constexpr std::string_view kOidWord = kOidPrefix;
constexpr std::string_view kRaWord = kRaPrefix;
constexpr std::string_view kDraftWord = kDraftMark;

// Built at compile time, with one entry for each byte value, so folding is a single lookup. Only
// A-Z change; bytes above 127 map to themselves.
constexpr std::array<char, 256> MakeFoldTable() {
    std::array<char, 256> table{};
    for (int c = 0; c < 256; ++c)
        table[static_cast<std::size_t>(c)] = AsciiLower(static_cast<char>(c));
    return table;
}
constexpr std::array<char, 256> kFold = MakeFoldTable();

char Fold(char c) {
    // The cast matters where char is signed: a byte above 127 would otherwise be a negative value
    // and index outside the table.
    return kFold[static_cast<unsigned char>(c)];
}

// The key is folded already; the text is folded as it is read, so nothing is copied.
bool StartsFolded(std::string_view text, std::string_view key) {
    // Checked first so that text[k] stays in range below. An empty key starts every text.
    if (key.size() > text.size()) return false;
    for (std::size_t k = 0; k < key.size(); ++k)
        if (Fold(text[k]) != key[k]) return false;
    return true;
}

bool EqualsFolded(std::string_view text, std::string_view key) {
    return text.size() == key.size() && StartsFolded(text, key);
}

bool ContainsFolded(std::string_view text, std::string_view key) {
    // Must come before key.front(), which needs at least one byte.
    if (key.empty()) return true;
    if (key.size() > text.size()) return false;
    const char first = key.front();
    // The last place the key still fits; the size check above keeps this subtraction from
    // wrapping. A text of 5 bytes and a key of 3 give 2, so places 0 to 2 are tried.
    const std::size_t last = text.size() - key.size();
    for (std::size_t i = 0; i <= last; ++i) {
        if (Fold(text[i]) != first) continue;
        std::size_t k = 1;
        while (k < key.size() && Fold(text[i + k]) == key[k])
            ++k;
        if (k == key.size()) return true;
    }
    return false;
}

// The rank of a caption for the key, or nothing when it does not match.
std::optional<MatchRank> RankCaption(std::string_view caption, std::string_view key) {
    const CaptionParts parts = SplitCaption(caption);
    switch (parts.kind) {
    case CaptionParts::Oid: {
        if (EqualsFolded(parts.dotted, key) || EqualsFolded(parts.identifier, key))
            return MatchRank::Whole;
        if (StartsFolded(parts.dotted, key) ||
            (!parts.identifier.empty() && StartsFolded(parts.identifier, key)))
            return MatchRank::Start;
        // The dotted OID and the identifier as the caption joins them, without the draft mark.
        std::string_view shown = caption.substr(kOidWord.size());
        // The mark is taken off so that a key like "draft" does not match every draft. "OID:1.3
        // org [DRAFT]" is searched as "1.3 org", and a key may span both parts, as "3 org" does.
        if (parts.draft) shown.remove_suffix(std::min(shown.size(), kDraftWord.size()));
        if (ContainsFolded(shown, key)) return MatchRank::Inside;
        return std::nullopt;
    }
    case CaptionParts::Ra:
        if (EqualsFolded(parts.name, key)) return MatchRank::Whole;
        if (StartsFolded(parts.name, key)) return MatchRank::Start;
        if (ContainsFolded(parts.name, key)) return MatchRank::Inside;
        return std::nullopt;
    case CaptionParts::None:
        break;
    }
    return std::nullopt;
}

StringList Words(const std::string& key) {
    StringList words;
    std::size_t pos = 0;
    while (pos < key.size()) {
        // Skipping the whole run of blanks first means no empty word is ever stored; a key of
        // blanks only gives an empty list.
        while (pos < key.size() && static_cast<unsigned char>(key[pos]) <= ' ')
            ++pos;
        std::size_t end = pos;
        while (end < key.size() && static_cast<unsigned char>(key[end]) > ' ')
            ++end;
        if (end > pos) words.push_back(key.substr(pos, end - pos));
        pos = end;
    }
    return words;
}

} // namespace

std::string FindKey(const std::string& typed) {
    std::string key = TrimBlanks(typed);
    // At most one prefix is dropped, whatever its letter case, and the rest is trimmed again:
    // "oid: 1.3" becomes "1.3", while "OID:RA:x" keeps "ra:x".
    for (std::string_view prefix : {kOidWord, kRaWord}) {
        std::string folded(prefix);
        for (char& c : folded)
            c = Fold(c);
        if (StartsFolded(key, folded)) {
            key = TrimBlanks(key.substr(prefix.size()));
            break;
        }
    }
    for (char& c : key)
        c = Fold(c);
    return key;
}

bool IsDottedOid(std::string_view s) {
    if (s.empty()) return false;
    // True at the start and after each dot, where a digit has to follow. So ".1" and "1..3" fail
    // at a dot and "1." fails at the end. Leading zeros and the size of an arc are not checked.
    bool arcStart = true;
    for (const char c : s) {
        if (c == '.') {
            if (arcStart) return false;
            arcStart = true;
        } else if (IsAsciiDigit(c)) {
            arcStart = false;
        } else {
            return false;
        }
    }
    return !arcStart;
}

CaptionParts SplitCaption(std::string_view caption) {
    CaptionParts parts;
    if (caption.starts_with(kOidWord)) {
        parts.kind = CaptionParts::Oid;
        std::string_view rest = caption.substr(kOidWord.size());
        const std::size_t blank = rest.find(' ');
        parts.dotted = rest.substr(0, blank);
        if (blank == std::string_view::npos) return parts;
        // The blank is kept for now because the draft mark begins with one. In "OID:1.3 [DRAFT]"
        // the rest is " [DRAFT]", which is the mark itself and leaves the identifier empty; with
        // the blank gone first, the mark would be taken for an identifier.
        rest = rest.substr(blank);
        // " [DRAFT]" right after the dotted OID, or after the identifier.
        if (rest.ends_with(kDraftWord)) {
            parts.draft = true;
            rest.remove_suffix(kDraftWord.size());
        }
        while (!rest.empty() && rest.front() == ' ')
            rest.remove_prefix(1);
        parts.identifier = rest;
    } else if (caption.starts_with(kRaWord)) {
        parts.kind = CaptionParts::Ra;
        parts.name = caption.substr(kRaWord.size());
    }
    return parts;
}

FindResult FindItems(const TOutline& tree, const std::string& key,
                     const std::unordered_set<std::int32_t>* described) {
    FindResult result;
    if (key.empty()) return result;
    const bool anyDescribed = described != nullptr && !described->empty();
    auto bestRank = MatchRank::Described;
    const int count = tree.Count();
    for (int i = 1; i <= count; ++i) {
        const TreeItem& item = tree.ItemAt(i);
        // The caption is ranked first and the description set is asked only when it does not
        // match, so an item found both ways keeps its better caption rank and is listed once.
        std::optional<MatchRank> rank = RankCaption(item.Text(), key);
        if (!rank && anyDescribed && item.Text().starts_with(kOidWord) &&
            described->contains(item.Data))
            rank = MatchRank::Described;
        if (!rank) continue;
        result.items.push_back(i);
        // The test for 0 lets a first hit of rank Described become the best, as it is not below
        // the starting rank. The strict comparison keeps the earliest item among equals.
        if (result.best == 0 || *rank < bestRank) {
            result.best = i;
            bestRank = *rank;
        }
    }
    return result;
}

void CaptionIndex::Build(const TOutline& tree) {
    tree_ = &tree;
    // Find compares this version and the tree's address with the tree it is given, to decide
    // whether the copy still holds.
    version_ = tree.Version();
    text_.clear();
    entries_.clear();
    const int count = tree.Count();
    entries_.reserve(static_cast<std::size_t>(count));
    text_.reserve(static_cast<std::size_t>(count) * 24);
    for (int i = 1; i <= count; ++i) {
        const std::string_view caption = tree.ItemAt(i).Text();
        const CaptionParts parts = SplitCaption(caption);
        // Items skipped here leave no entry, so an entry's place in entries_ is not its item
        // index; entry.item leads back to the tree.
        if (parts.kind == CaptionParts::None) continue;
        Entry entry;
        entry.item = i;
        entry.oid = parts.kind == CaptionParts::Oid;
        // The same text RankCaption looks at, so both answer alike.
        std::string_view shown =
            entry.oid ? std::string_view(caption).substr(kOidWord.size()) : parts.name;
        if (parts.draft) shown.remove_suffix(std::min(shown.size(), kDraftWord.size()));
        entry.begin = static_cast<std::uint32_t>(text_.size());
        text_.append(shown);
        entry.end = static_cast<std::uint32_t>(text_.size());
        for (std::size_t k = entry.begin; k < entry.end; ++k)
            text_[k] = Fold(text_[k]);
        // The separator keeps a match from running out of one entry into the next, and belongs to
        // no entry: end lies before it.
        text_ += '\n';
        // Turns a part of the caption into a place in text_. It works because the part and shown
        // are views of the same caption, and folding keeps lengths. With begin 10 and shown "1.3.6
        // dod", dottedEnd is 15, identifier 16 and end 19.
        const auto offset = [&](std::string_view part) {
            return entry.begin + static_cast<std::uint32_t>(part.data() - shown.data());
        };
        if (entry.oid) {
            entry.dottedEnd =
                offset(parts.dotted) + static_cast<std::uint32_t>(parts.dotted.size());
            // An empty identifier may be a view that points at nothing, so its offset is not
            // computed; end makes Rank see an empty text.
            entry.identifier = parts.identifier.empty() ? entry.end : offset(parts.identifier);
        }
        entries_.push_back(entry);
    }
}

// Called only for an entry already known to hold the key, so whatever is neither a whole nor a
// start match is Inside without another search.
MatchRank CaptionIndex::Rank(const Entry& entry, std::string_view key) const {
    const std::string_view text(text_);
    if (!entry.oid) {
        const std::string_view name = text.substr(entry.begin, entry.end - entry.begin);
        if (name == key) return MatchRank::Whole;
        return name.starts_with(key) ? MatchRank::Start : MatchRank::Inside;
    }
    const std::string_view dotted = text.substr(entry.begin, entry.dottedEnd - entry.begin);
    const std::string_view identifier = text.substr(entry.identifier, entry.end - entry.identifier);
    if (dotted == key || identifier == key) return MatchRank::Whole;
    if (dotted.starts_with(key) || (!identifier.empty() && identifier.starts_with(key)))
        return MatchRank::Start;
    return MatchRank::Inside;
}

FindResult CaptionIndex::Find(const TOutline& tree, const std::string& key,
                              const std::unordered_set<std::int32_t>* described) {
    // A key with a line feed could match across the separator of two entries, so the item-by-item
    // search answers it.
    if (key.find('\n') != std::string::npos) return FindItems(tree, key, described);
    FindResult result;
    if (key.empty()) return result;
    // Rebuilt only here, on the first search after a change, so a run of edits costs one rebuild.
    if (tree_ != &tree || version_ != tree.Version()) Build(tree);

    // Entries whose text holds the key, by one scan of the whole copy.
    std::vector<std::pair<std::size_t, MatchRank>> hits;
    std::size_t e = 0;
    for (std::size_t pos = text_.find(key); pos != std::string::npos && e < entries_.size();
         pos = text_.find(key, pos)) {
        // Matches come in rising order, so e only moves forward. With entries at 0-3 and 4-9, a
        // match at 5 passes the first, whose end 3 is below 5, and stops at the second. The search
        // then resumes past that entry's separator, giving one hit per entry however often it
        // holds the key.
        while (entries_[e].end < pos)
            ++e;
        hits.emplace_back(e, Rank(entries_[e], key));
        pos = entries_[e].end + 1;
        ++e;
    }

    auto bestRank = MatchRank::Described;
    const auto take = [&](int item, MatchRank rank) {
        result.items.push_back(item);
        if (result.best == 0 || rank < bestRank) {
            result.best = item;
            bestRank = rank;
        }
    };
    if (described == nullptr || described->empty()) {
        for (const auto& [entry, rank] : hits)
            take(entries_[entry].item, rank);
        return result;
    }
    // Record numbers are read from the tree now: an item's Data is set after it is added.
    std::size_t h = 0;
    // Hits are in entry order, so walking all entries beside them merges both sources and keeps
    // the result in tree order. A caption hit is taken before the description set is asked, as in
    // FindItems.
    for (std::size_t k = 0; k < entries_.size(); ++k) {
        if (h < hits.size() && hits[h].first == k) {
            take(entries_[k].item, hits[h].second);
            ++h;
        } else if (entries_[k].oid && described->contains(tree.ItemAt(entries_[k].item).Data)) {
            take(entries_[k].item, MatchRank::Described);
        }
    }
    return result;
}

// Relies on items being in rising order; from need not be one of them. For 3, 8, 12, forward from
// 8 gives 12 and from 12 wraps to 3, while backward from 3 wraps to 12.
int NextMatch(const std::vector<int>& items, int from, bool forward) {
    if (items.empty()) return 0;
    if (forward) {
        for (const int i : items)
            if (i > from) return i;
        return items.front();
    }
    for (auto it = items.rbegin(); it != items.rend(); ++it)
        if (*it < from) return *it;
    return items.back();
}

// Items count from 1, which leaves 0 free to mean none.
int FindOidItem(const TOutline& tree, std::string_view dotted) {
    for (int i = 1; i <= tree.Count(); ++i) {
        const CaptionParts parts = SplitCaption(tree.ItemAt(i).Text());
        if (parts.kind == CaptionParts::Oid && parts.dotted == dotted) return i;
    }
    return 0;
}

int NearestOidAncestor(const TOutline& tree, std::string_view dotted) {
    int nearest = 0;
    std::size_t nearestSize = 0;
    for (int i = 1; i <= tree.Count(); ++i) {
        const CaptionParts parts = SplitCaption(tree.ItemAt(i).Text());
        if (parts.kind != CaptionParts::Oid || parts.dotted.empty()) continue;
        const std::size_t n = parts.dotted.size();
        // Whole arcs only: 1.3 lies above 1.3.6, not above 1.30.
        if (n < dotted.size() && dotted[n] == '.' && dotted.starts_with(parts.dotted) &&
            n > nearestSize) {
            nearest = i;
            nearestSize = n;
        }
    }
    return nearest;
}

std::optional<std::unordered_set<std::int32_t>> FindInDescriptions(const TOutline& tree,
                                                                   const std::string& dataPath,
                                                                   const std::string& key,
                                                                   const FindProgress& progress) {
    // The words are matched as they stand against folded text, so the key must be folded already
    // or its capitals match nothing.
    const StringList words = Words(key);
    // A record listed under two parents has two items and one file.
    std::vector<std::int32_t> numbers;
    std::unordered_set<std::int32_t> seen;
    for (int i = 1; i <= tree.Count(); ++i) {
        const TreeItem& item = tree.ItemAt(i);
        if (item.Text().starts_with(kOidWord) && seen.insert(item.Data).second)
            numbers.push_back(item.Data);
    }
    std::unordered_set<std::int32_t> found;
    const int total = static_cast<int>(numbers.size());
    OidDef rec;
    for (int done = 0; done < total; ++done) {
        // Asked before each file, so a stop takes effect between two reads. Stopping returns no
        // set at all, which differs from the empty set of a finished search that found nothing.
        if (progress && !progress(done, total)) return std::nullopt;
        // Without words the check below would hold for every record; skipping here reads no file
        // and finds none.
        if (words.empty()) continue;
        const std::int32_t number = numbers[static_cast<std::size_t>(done)];
        try {
            ReadOidFile(dataPath + PadNumber(number, 8) + ".OID", rec);
        } catch (const std::exception&) {
            continue; // a record that cannot be read holds nothing to find
        }
        // The words may stand anywhere in the description and in any order, and each may be part
        // of a longer word.
        bool all = true;
        for (const std::string& word : words)
            all = all && ContainsFolded(rec.Description, word);
        if (all) found.insert(number);
    }
    // The closing report of a full count; its answer is ignored, as nothing is left to stop.
    if (progress) progress(total, total);
    return found;
}

} // namespace nodaria
