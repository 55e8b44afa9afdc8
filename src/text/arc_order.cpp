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

// Walks the arcs of a dotted OID as SplitText would cut them, without copying; past the last
// arc it yields empty arcs, which is how a shorter arc list reads.
class ArcCursor {
public:
    explicit ArcCursor(std::string_view oid) : rest_(oid) {}
    std::string_view Next() {
        if (done_) return {};
        const std::size_t dot = rest_.find('.');
        if (dot == std::string_view::npos) {
            done_ = true;
            return rest_;
        }
        const std::string_view arc = rest_.substr(0, dot);
        rest_.remove_prefix(dot + 1);
        done_ = rest_.empty(); // a "." at the very end adds no arc
        return arc;
    }

private:
    std::string_view rest_;
    bool done_ = false;
};

int CompareOidViews(std::string_view x, std::string_view y) {
    ArcCursor a(x), b(y);
    for (;;) {
        const std::string_view p = a.Next(), q = b.Next();
        if (p.empty() && !q.empty()) return -1;
        if (!p.empty() && q.empty()) return 1;
        if (p.empty()) return 0; // both ended here; later arcs do not count
        const int c = CompareDigitViews(p, q);
        if (c != 0) return c;
    }
}

std::string_view TailView(const std::string& entry) {
    const std::string_view s = ShortView(entry);
    return s.substr(std::min<std::size_t>(8, s.size()));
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
    return CompareOidViews(ShortView(x), ShortView(y));
}

void SortChildren(StringList& children) {
    const std::size_t n = children.size();
    if (n < 2) return;

    // Every read and write sorts; a parent may have tens of thousands of children, nearly
    // always in order already, so the check walks the texts in place.
    bool sorted = true;
    for (std::size_t i = 0; i + 1 < n && sorted; ++i)
        sorted = CompareOidViews(TailView(children[i]), TailView(children[i + 1])) <= 0;
    if (sorted) return;

    // The order is a total preorder, so a stable sort gives the same list as an exchange sort
    // that swaps only strictly greater neighbours.
    std::vector<std::size_t> order(n);
    std::iota(order.begin(), order.end(), std::size_t{0});
    std::stable_sort(order.begin(), order.end(), [&children](std::size_t l, std::size_t r) {
        return CompareOidViews(TailView(children[l]), TailView(children[r])) < 0;
    });

    StringList result;
    result.reserve(n);
    for (std::size_t i : order)
        result.push_back(std::move(children[i]));
    children = std::move(result);
}

} // namespace nodaria
