#pragma once
// Natural order: digit runs compare as numbers, so RA2 comes before RA10.

#include "text/text.h"

namespace nodaria {

int NaturalCompare(const std::string& a, const std::string& b);
// Ascending, stable, in O(n log n): the order of n passes of an exchange sort of neighbours
// (the order that the window has always shown). Where the comparison does not order a list
// consistently (equal numbers written in more digits, before text), the passes themselves
// run, on lists of up to 4096 entries; longer ones take the consistent order instead.
void NaturalSort(StringList& list);

} // namespace nodaria
