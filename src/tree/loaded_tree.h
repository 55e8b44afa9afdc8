#pragma once
// The tree of a data directory as the window loads it at start-up, with a lookup of its
// items by dotted OID and RA name: what a command or an export needs to find a record.

#include "tree/loaders.h"
#include "tree/outline.h"

#include <string>
#include <unordered_map>

namespace nodaria {

class LoadedTree {
public:
    // The directory is fixed for the tree's life, so readAheadThreads may read it ahead.
    explicit LoadedTree(const std::string& dataPath, unsigned readAheadThreads = 0);
    TOutline& Tree() { return tree_; }
    const TOutline& Tree() const { return tree_; }
    const std::string& DataPath() const { return dataPath_; }
    // The first item in tree order that links to a record, readable or not; 0 when there is
    // none. An item that links to no record has no page to find.
    int FindOid(const std::string& dotted) const;
    int FindRa(const std::string& name) const;
    // "1.3.6" of an OID item (its caption up to the first blank, as the page's OID field), the
    // name of an RA item.
    std::string KeyOf(int index) const;
    bool IsOid(int index) const;
    bool IsRa(int index) const;
    // The record file of an item: its bare name (00000012.OID), and with the data path.
    std::string FileNameOf(int index) const;
    std::string FileOf(int index) const { return dataPath_ + FileNameOf(index); }
    // Records the load skipped because they could not be read, and the numbers links name.
    const LoadReport& Report() const { return report_; }

private:
    std::string dataPath_;
    TOutline tree_;
    LoadReport report_;
    std::unordered_map<std::string, int> oids_;
    std::unordered_map<std::string, int> ras_;
};

} // namespace nodaria
