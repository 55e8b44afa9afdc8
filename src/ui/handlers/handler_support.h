#pragma once
// Small pieces the operation handlers share.

#include <string>

#include "tree/outline.h"

namespace nodaria {

// Marks a deletion as running for its whole run (the auto-save then leaves the page alone),
// and clears the mark on every way out.
class DeletionGuard {
public:
    explicit DeletionGuard(int& tag) : tag_(tag) { tag_ = 1; }
    ~DeletionGuard() { tag_ = 0; }
    DeletionGuard(const DeletionGuard&) = delete;
    DeletionGuard& operator=(const DeletionGuard&) = delete;

private:
    int& tag_;
};

// The first word of a caption: the "OID:" part, without identifier and draft mark.
inline std::string FirstWord(const std::string& s) {
    return s.substr(0, s.find(' '));
}

// True when a child item of the item at index satisfies matches.
template <class F> bool AnyChildItem(const TOutline& tree, int index, F&& matches) {
    if (!tree.HasChildItems(index)) return false;
    const int last = tree.LastChildIndex(index);
    for (int i = tree.FirstChildIndex(index); i <= last; ++i)
        if (matches(tree.ItemAt(i))) return true;
    return false;
}

} // namespace nodaria
