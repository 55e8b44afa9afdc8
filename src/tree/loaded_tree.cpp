/*
 * Loads the whole tree on construction and then maps dotted OIDs and RA names to item indexes, so
 * that later lookups need no walk. The maps are filled once: changes made through the non-const
 * Tree() do not reach them.
 */
#include "tree/loaded_tree.h"

#include "store/vocabulary.h"

namespace nodaria {

LoadedTree::LoadedTree(const std::string& dataPath, unsigned readAheadThreads)
    : dataPath_(dataPath) {
    // The path function also stays in the tree's CapWhenReached after the load, and reads
    // dataPath_ through this object.
    report_ = LoadTree(
        tree_, nullptr, kMaxItems, [this]() { return dataPath_; }, nullptr, readAheadThreads);
    // Walked backwards so that the first in tree order is the one kept.
    for (int i = tree_.Count(); i >= 1; --i) {
        if (tree_.ItemAt(i).Link() == ItemLink::Missing) continue;
        if (IsOid(i)) oids_[KeyOf(i)] = i;
        if (IsRa(i)) ras_[KeyOf(i)] = i;
    }
}

bool LoadedTree::IsOid(int index) const {
    return tree_.ItemAt(index).Text().compare(0, kOidPrefixSize, kOidPrefix) == 0;
}

bool LoadedTree::IsRa(int index) const {
    return tree_.ItemAt(index).Text().compare(0, kRaPrefixSize, kRaPrefix) == 0;
}

std::string LoadedTree::KeyOf(int index) const {
    const std::string text(tree_.ItemAt(index).Text());
    // An RA name may hold blanks, so it is kept whole; an OID caption is cut at the first one,
    // "OID:1.3.6 dod" giving "1.3.6".
    if (IsRa(index)) return AfterPrefix(text, kRaPrefixSize);
    return AfterPrefix(text.substr(0, text.find(' ')), kOidPrefixSize);
}

std::string LoadedTree::FileNameOf(int index) const {
    const auto kind = IsOid(index) ? RecordKind::Oid : RecordKind::Ra;
    return RecordFileName(kind, tree_.ItemAt(index).Data);
}

int LoadedTree::FindOid(const std::string& dotted) const {
    const auto it = oids_.find(dotted);
    return it == oids_.end() ? 0 : it->second;
}

int LoadedTree::FindRa(const std::string& name) const {
    const auto it = ras_.find(name);
    return it == ras_.end() ? 0 : it->second;
}

} // namespace nodaria
