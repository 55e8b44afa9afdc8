#include "text/natural_order.h"

#include <cmath>
#include <string_view>
#include <utility>

namespace nodaria {

namespace {

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

// Reads a number starting at a digit; the first "." is a decimal point, even with no digit after
// it ("7.x" reads 7 and stops at the x). Leaves pos on the first character not taken.
double ReadNumber(std::string_view s, std::size_t& pos) {
    double value = 0.0;
    bool point = false;
    int k = 0;
    while (pos < s.size()) {
        const char c = s[pos];
        if (IsDigit(c)) {
            const int d = c - '0';
            if (!point) {
                value = value * 10.0 + d;
            } else {
                ++k;
                value += d * std::pow(10.0, -k);
            }
        } else if (c == '.' && !point) {
            point = true;
        } else {
            break;
        }
        ++pos;
    }
    return value;
}

} // namespace

int NaturalCompare(const std::string& a, const std::string& b) {
    const std::string_view x = std::string_view(a).substr(0, kShortMax);
    const std::string_view y = std::string_view(b).substr(0, kShortMax);
    std::size_t i = 0, j = 0;
    int result = 0;
    while (result == 0 && i < x.size() && j < y.size()) {
        if (IsDigit(x[i]) && IsDigit(y[j])) {
            const double u = ReadNumber(x, i);
            const double v = ReadNumber(y, j);
            if (u < v)
                result = -1;
            else if (u > v)
                result = 1;
        } else if (x[i] != y[j]) {
            result = static_cast<unsigned char>(x[i]) < static_cast<unsigned char>(y[j]) ? -1 : 1;
        } else {
            ++i;
            ++j;
        }
    }
    if (result == 0 && x.size() != y.size()) result = x.size() < y.size() ? -1 : 1;
    return result;
}

void NaturalSort(StringList& list) {
    const std::size_t n = list.size();
    if (n < 2) return;
    // Deliberately all n passes: the RA list is small and read once.
    for (std::size_t pass = 0; pass < n; ++pass)
        for (std::size_t j = 0; j + pass < n; ++j)
            if (j + 1 < n && NaturalCompare(list[j], list[j + 1]) > 0)
                std::swap(list[j], list[j + 1]);
}

} // namespace nodaria
