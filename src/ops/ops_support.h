#pragma once
// Small pieces the operation handlers share.

#include <string>

#include "text/text.h"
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

// The OID file of a tree item: data path, its 8-digit record number, ".OID".
inline std::string OidFileOf(const std::string& path, const TreeItem& item) {
    return path + PadNumber(item.Data, 8) + ".OID";
}

} // namespace nodaria
