#pragma once
// What the registry accepts: new arcs, ASN.1 identifiers, RA names, and the room each field
// has in its record line.

#include "store/vocabulary.h"
#include "text/text.h"

#include <cstddef>
#include <functional>
#include <optional>
#include <string>

namespace nodaria {

// A record line holds at most kShortMax characters, the first 4 of them its tag.
inline constexpr std::size_t kTagSize = 4;
inline constexpr std::size_t kLineValueMax = kShortMax - kTagSize;
// SELF and CHLD lines, and the RA root's entries, put the 8-digit record number first.
inline constexpr std::size_t kNumberedValueMax = kLineValueMax - kFileIdWidth;
inline constexpr std::size_t kDottedOidMax = kNumberedValueMax;
inline constexpr std::size_t kRaNameMax = kNumberedValueMax;
// The description reads back as its lines each followed by CR LF, cut at kShortMax, less the
// last CR LF.
inline constexpr std::size_t kDescriptionMax = kShortMax - 2;

// Digits only, without a leading zero ("0" itself is an arc).
bool IsValidArcNumber(const std::string& s);
// A small letter, then letters, digits and "-".
bool IsValidAsn1Identifier(const std::string& s);

// The refusal's text when a valid arc exceeds what its parent allows: 2 below the root (an
// empty parentOid), 39 below 0 and 1. However long the arc is.
std::optional<std::string> ArcLimitError(const std::string& parentOid, const std::string& arc);

// What a character typed into a new RA's name becomes: small letters are raised, capitals and
// "-" stay; 0 when it is refused.
char RaNameChar(char c);
// A name as the new RA's field makes it of typed text: small letters raised, the rest as it is.
std::string RaiseRaName(const std::string& typed);

// The refusals both faces give, in the words the program has always used.
inline constexpr const char* kNotAValidNumber = "Not a valid number";
inline constexpr const char* kItemAlreadyExists = "Item already exists";
inline constexpr const char* kInvalidIdentifier = "Invalid alphanumeric identifier";
inline constexpr const char* kOidTooLong = "OID too long";
inline constexpr const char* kInvalidRaName = "Not a valid RA name: capital letters and hyphens";
inline constexpr const char* kRaNameTooLong = "RA name too long";

// The refusal of a change through an item whose record file did not read when the tree was
// loaded: writing it back would lose what the file holds.
std::string UnreadRecordRefusal(const std::string& fileName);

// Tells whether the parent already has a child of this dotted OID, or an RA of this name: the
// window asks its tree, which is what the user sees.
using ListedCheck = std::function<bool(const std::string&)>;

// The dotted OID of arc below parentOid (empty: the root).
std::string ChildOid(const std::string& parentOid, const std::string& arc);

// Why arc (trimmed, not empty) cannot be made below parentOid, in the order the checks have
// always run: the number, its room in a record line, a child of that OID, the parent's limit.
// Nothing when it can.
std::optional<std::string> NewArcRefusal(const std::string& parentOid, const std::string& arc,
                                         const ListedCheck& listed);

// Why id cannot join the identifiers ids: an equal entry first, so that a text failing both
// is a duplicate, then the identifier rule.
std::optional<std::string> NewAsn1IdRefusal(const StringList& ids, const std::string& id);

// Why name (trimmed, not empty) cannot be a new RA: the field's characters, its room in the
// RA root's entry, an RA of that name.
std::optional<std::string> NewRaRefusal(const std::string& name, const ListedCheck& listed);

// Why a one-line field (the title, a contact field) cannot hold value: a control character,
// which the record line would not read back as typed, or more than a line's room.
std::optional<std::string> LineValueRefusal(const std::string& value);
// Why title and lines cannot be an OID's description: each must be a one-line value (the lines
// may hold tabs), and all of them, each followed by a line break, must fit the description up
// to their last non-blank character, which is what has to come back from the file.
std::optional<std::string> DescriptionRefusal(const std::string& title, const StringList& lines);

} // namespace nodaria
