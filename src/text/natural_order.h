#pragma once
// Natural order: digit runs compare as numbers, so RA2 comes before RA10.

#include "text/text.h"

#include <cstddef>
#include <string_view>
#include <vector>

namespace nodaria {

int NaturalCompare(std::string_view a, std::string_view b);
// Ascending, stable, in O(n log n): the order of n passes of an exchange sort of neighbours
// (the order that the window has always shown). Where the comparison does not order a list
// consistently (equal numbers written in more digits, before text), the passes themselves
// run, on lists of up to 4096 entries; longer ones take the consistent order instead.
void NaturalSort(StringList& list);
// The same order as the positions of texts, for a list that is not a StringList of its own:
// entry k of the result is the position of the k-th text in natural order.
std::vector<std::size_t> NaturalOrder(const std::vector<std::string_view>& texts);

} // namespace nodaria
