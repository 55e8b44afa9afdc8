#pragma once
// What the registry accepts: new arcs, ASN.1 identifiers, RA names, and the room each field
// has in its record line.

#include "store/vocabulary.h"
#include "text/text.h"

#include <cstddef>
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

} // namespace nodaria
