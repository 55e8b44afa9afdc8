/*
 * Tells whether an item already has a child shown as a given OID or RA. Both checks build the full
 * caption and hand one comparison to a shared scan over the item's index range, which stops at the
 * first match.
 */
#include "tree/children.h"

#include "store/vocabulary.h"
#include "text/text.h"

namespace nodaria {

namespace {

template <class F> bool AnyChildItem(const TOutline& tree, int index, F&& matches) {
    if (!tree.HasChildItems(index)) return false;
    const int last = tree.LastChildIndex(index);
    for (int i = tree.FirstChildIndex(index); i <= last; ++i)
        if (matches(TrimBlanks(std::string(tree.ItemAt(i).Text())))) return true;
    return false;
}

} // namespace

std::string FirstWord(const std::string& caption) {
    // Without a blank, find gives npos and the whole caption is returned.
    return caption.substr(0, caption.find(' '));
}

bool HasChildOid(const TOutline& tree, int index, const std::string& dotted) {
    const std::string caption = kOidPrefix + dotted;
    return AnyChildItem(tree, index,
                        [&](const std::string& text) { return FirstWord(text) == caption; });
}

bool HasChildRa(const TOutline& tree, int index, const std::string& name) {
    const std::string caption = kRaPrefix + name;
    return AnyChildItem(tree, index, [&](const std::string& text) { return text == caption; });
}

} // namespace nodaria
