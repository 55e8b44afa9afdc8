#pragma once
// What an item's children are called, as the captions show them: how both faces tell that a
// new OID or RA is there already.

#include "tree/outline.h"

#include <string>

namespace nodaria {

// The first word of a caption: the "OID:" part, without identifier and draft mark.
std::string FirstWord(const std::string& caption);

// Whether a child of the item at index is captioned as the OID dotted (its first word once
// trimmed) or as the RA name (the whole caption trimmed). The range from the first child to
// the last passes the grandchildren too; their captions carry more arcs and never match.
bool HasChildOid(const TOutline& tree, int index, const std::string& dotted);
bool HasChildRa(const TOutline& tree, int index, const std::string& name);

} // namespace nodaria
