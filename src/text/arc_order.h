#pragma once
// Order of OID arcs: each arc compared as a number written in digits of any length.

#include "text/text.h"

namespace nodaria {

int CompareDigitStrings(const std::string& a, const std::string& b);
int CompareArcLists(const StringList& a, const StringList& b);
int CompareOids(const std::string& x, const std::string& y);
// Sorts record-number entries (8-digit number + dotted OID) by their OID part, stably.
void SortChildren(StringList& children);

} // namespace nodaria
