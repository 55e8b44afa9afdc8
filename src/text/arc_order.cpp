#include "text/arc_order.h"

#include <algorithm>
#include <numeric>
#include <string_view>

namespace nodaria {

namespace {

std::string_view ShortView(const std::string& s) {
    return std::string_view(s).substr(0, kShortMax);
}

// Compares as if both were padded on the left with "0" to the longer length, without copying.
int CompareDigitViews(std::string_view a, std::string_view b) {
    const std::size_t width = std::max(a.size(), b.size());
    const std::size_t padA = width - a.size();
    const std::size_t padB = width - b.size();
    for (std::size_t i = 0; i < width; ++i) {
        const auto ca = static_cast<unsigned char>(i < padA ? '0' : a[i - padA]);
        const auto cb = static_cast<unsigned char>(i < padB ? '0' : b[i - padB]);
        if (ca != cb) return ca > cb ? 1 : -1;
    }
    return 0;
}

StringList ArcsOf(const std::string& oid) {
    StringList arcs;
    SplitText(oid, arcs, ".");
    return arcs;
}

} // namespace

int CompareDigitStrings(const std::string& a, const std::string& b) {
    return CompareDigitViews(ShortView(a), ShortView(b));
}

int CompareArcLists(const StringList& a, const StringList& b) {
    const std::size_t n = std::max(a.size(), b.size());
    static const std::string empty;
    for (std::size_t i = 0; i < n; ++i) {
        const std::string& x = i < a.size() ? a[i] : empty;
        const std::string& y = i < b.size() ? b[i] : empty;
        if (x.empty() && !y.empty()) return -1;
        if (!x.empty() && y.empty()) return 1;
        if (x.empty()) return 0; // both ended here; later arcs do not count
        const int c = CompareDigitStrings(x, y);
        if (c != 0) return c;
    }
    return 0;
}

int CompareOids(const std::string& x, const std::string& y) {
    return CompareArcLists(ArcsOf(x), ArcsOf(y));
}

void SortChildren(StringList& children) {
    const std::size_t n = children.size();
    if (n < 2) return;

    // Split every OID once; a parent may have tens of thousands of children.
    std::vector<StringList> keys;
    keys.reserve(n);
    for (const std::string& entry : children)
        keys.push_back(ArcsOf(TailOf(entry)));

    bool sorted = true;
    for (std::size_t i = 0; i + 1 < n && sorted; ++i)
        sorted = CompareArcLists(keys[i], keys[i + 1]) <= 0;
    if (sorted) return;

    // The order is a total preorder, so a stable sort gives the same list as an exchange sort
    // that swaps only strictly greater neighbours.
    std::vector<std::size_t> order(n);
    std::iota(order.begin(), order.end(), std::size_t{0});
    std::stable_sort(order.begin(), order.end(), [&keys](std::size_t l, std::size_t r) {
        return CompareArcLists(keys[l], keys[r]) < 0;
    });

    StringList result;
    result.reserve(n);
    for (std::size_t i : order)
        result.push_back(std::move(children[i]));
    children = std::move(result);
}

} // namespace nodaria
