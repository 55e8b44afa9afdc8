#include "text/natural_order.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <numeric>
#include <string_view>
#include <utility>
#include <vector>

namespace nodaria {

namespace {

// Reads a number starting at a digit; the first "." is a decimal point, even with no digit after
// it ("7.x" reads 7 and stops at the x). Leaves pos on the first character not taken.
double ReadNumber(std::string_view s, std::size_t& pos) {
    double value = 0.0;
    bool point = false;
    int k = 0;
    while (pos < s.size()) {
        const char c = s[pos];
        if (IsAsciiDigit(c)) {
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

int NaturalCompare(std::string_view a, std::string_view b) {
    const std::string_view x = a.substr(0, kShortMax);
    const std::string_view y = b.substr(0, kShortMax);
    std::size_t i = 0, j = 0;
    int result = 0;
    while (result == 0 && i < x.size() && j < y.size()) {
        if (IsAsciiDigit(x[i]) && IsAsciiDigit(y[j])) {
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

namespace {

// NaturalCompare walks both texts in the same steps: a digit run (with its first ".") is read
// as a number only where both texts have a digit, but where only one has, the digit's code
// decides against a character that is no digit, whichever digit it is. So each text reads as
// one sequence of tokens, and the walk compares token by token: characters below "0" <
// numbers by value < characters above "9". When one sequence ends first, the lengths in
// characters decide.
struct Token {
    int rank; // 0 below "0", 1 a number, 2 above "9"
    unsigned char code;
    double value;
};

int CompareTokens(const Token& a, const Token& b) {
    if (a.rank != b.rank) return a.rank < b.rank ? -1 : 1;
    if (a.rank == 1) return a.value < b.value ? -1 : (a.value > b.value ? 1 : 0);
    return a.code < b.code ? -1 : (a.code > b.code ? 1 : 0);
}

// The tokens of a text, read as the walk meets them. Keys are not kept: a token a character
// apart would cost 16 bytes per character, several hundred per entry of a long list.
class TokenCursor {
public:
    explicit TokenCursor(std::string_view s) : s_(s) {}
    bool Next(Token& token) {
        if (pos_ >= s_.size()) return false;
        const auto c = static_cast<unsigned char>(s_[pos_]);
        if (IsAsciiDigit(s_[pos_])) {
            token = {1, 0, ReadNumber(s_, pos_)};
        } else {
            token = {c < '0' ? 0 : 2, c, 0.0};
            ++pos_;
        }
        return true;
    }

private:
    std::string_view s_;
    std::size_t pos_ = 0;
};

class Keys {
public:
    explicit Keys(const std::vector<std::string_view>& list) : list_(list) {
        counts_.reserve(list.size());
        for (std::size_t i = 0; i < list.size(); ++i) {
            TokenCursor tokens(Text(i));
            Token token{};
            std::uint16_t count = 0;
            while (tokens.Next(token))
                ++count;
            counts_.push_back(count);
        }
    }

    std::size_t Length(std::size_t i) const { return Text(i).size(); }
    std::size_t Count(std::size_t i) const { return counts_[i]; }

    // Whether the first n tokens of a and b are the same.
    bool SamePrefix(std::size_t a, std::size_t b, std::size_t n) const {
        TokenCursor x(Text(a)), y(Text(b));
        Token s{}, t{};
        for (std::size_t k = 0; k < n && x.Next(s) && y.Next(t); ++k)
            if (CompareTokens(s, t) != 0) return false;
        return true;
    }

    // NaturalCompare, but a sequence that is a prefix of the other always sorts first: a
    // total preorder, equal to NaturalCompare wherever such a shorter sequence is also the
    // shorter text.
    int Compare(std::size_t a, std::size_t b) const {
        TokenCursor x(Text(a)), y(Text(b));
        Token s{}, t{};
        while (x.Next(s) && y.Next(t))
            if (const int c = CompareTokens(s, t); c != 0) return c;
        if (Count(a) != Count(b)) return Count(a) < Count(b) ? -1 : 1;
        return Length(a) < Length(b) ? -1 : (Length(a) > Length(b) ? 1 : 0);
    }

private:
    std::string_view Text(std::size_t i) const { return list_[i].substr(0, kShortMax); }
    const std::vector<std::string_view>& list_;
    std::vector<std::uint16_t> counts_; // at most 255: one token per character at most
};

// True when, in order (sorted by Keys::Compare), every text whose tokens begin with all of
// another's is also longer than it: then NaturalCompare and Keys::Compare agree on every
// pair. In that order the texts whose tokens begin with those of a text follow it directly,
// so a stack of such prefixes is enough.
bool CompareAgreesOnEveryPair(const Keys& keys, const std::vector<std::size_t>& order) {
    struct Open {
        std::size_t text;  // one text of this token sequence
        std::size_t limit; // the longest text of this sequence and those below it, plus 1
    };
    std::vector<Open> stack;
    for (const std::size_t i : order) {
        while (!stack.empty() &&
               !(keys.Count(stack.back().text) <= keys.Count(i) &&
                 keys.SamePrefix(stack.back().text, i, keys.Count(stack.back().text))))
            stack.pop_back();
        const std::size_t length = keys.Length(i);
        // Texts of one sequence come in ascending length, so only the first is checked.
        if (!stack.empty() && keys.Count(stack.back().text) == keys.Count(i)) {
            stack.back().limit = std::max(stack.back().limit, length + 1);
            continue;
        }
        const std::size_t limit = stack.empty() ? 0 : stack.back().limit;
        if (length < limit) return false;
        stack.push_back({i, length + 1});
    }
    return true;
}

// The exchange sort, all n passes: the order of texts that NaturalCompare cannot order
// consistently is the one these passes leave.
void ExchangeSort(const std::vector<std::string_view>& texts, std::vector<std::size_t>& order) {
    const std::size_t n = order.size();
    for (std::size_t pass = 0; pass < n; ++pass)
        for (std::size_t j = 0; j + pass < n; ++j)
            if (j + 1 < n && NaturalCompare(texts[order[j]], texts[order[j + 1]]) > 0)
                std::swap(order[j], order[j + 1]);
}

// Above this many entries an inconsistent list sorts in the consistent order instead: the
// passes would take minutes at 100,000 entries.
constexpr std::size_t kExchangeSortLimit = 4096;

} // namespace

std::vector<std::size_t> NaturalOrder(const std::vector<std::string_view>& texts) {
    const std::size_t n = texts.size();
    std::vector<std::size_t> order(n);
    std::iota(order.begin(), order.end(), std::size_t{0});
    if (n < 2) return order;
    const Keys keys(texts);
    // On a list where the comparison is a total preorder, the exchange sort, which swaps
    // only strictly greater neighbours, leaves exactly the stable sorted order.
    std::stable_sort(order.begin(), order.end(),
                     [&keys](std::size_t a, std::size_t b) { return keys.Compare(a, b) < 0; });
    if (!CompareAgreesOnEveryPair(keys, order) && n <= kExchangeSortLimit) {
        std::iota(order.begin(), order.end(), std::size_t{0});
        ExchangeSort(texts, order);
    }
    return order;
}

void NaturalSort(StringList& list) {
    if (list.size() < 2) return;
    const std::vector<std::size_t> order =
        NaturalOrder(std::vector<std::string_view>(list.begin(), list.end()));
    StringList sorted;
    sorted.reserve(list.size());
    for (const std::size_t i : order)
        sorted.push_back(std::move(list[i]));
    list = std::move(sorted);
}

} // namespace nodaria
