#pragma once
// Natural order: digit runs compare as numbers, so RA2 comes before RA10.

#include "text/text.h"

namespace nodaria {

int NaturalCompare(const std::string& a, const std::string& b);
void NaturalSort(StringList& list);

} // namespace nodaria
