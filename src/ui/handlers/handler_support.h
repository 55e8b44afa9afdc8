#pragma once
// Small pieces the operation handlers share.

#include "registry/registry.h"
#include "store/vocabulary.h"
#include "tree/children.h"
#include "tree/outline.h"

#include <string>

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

// Notes the window's own writes on every way out of them, so that the watch on the data
// directory does not take them for another program's. It is held around the registry's call
// alone: a message box shown after it runs the event loop, where the watch reports.
template <class Form> class OwnChanges {
public:
    explicit OwnChanges(Form& form) : form_(form) { form_.BeginOwnChange(); }
    ~OwnChanges() { form_.EndOwnChange(); }
    OwnChanges(const OwnChanges&) = delete;
    OwnChanges& operator=(const OwnChanges&) = delete;

private:
    Form& form_;
};

// Runs the window's write and notes it before anything after it can run the event loop.
template <class Form, class Write> auto OwnWrite(Form& form, Write&& write) {
    const OwnChanges<Form> own(form);
    return write();
}

// The record an OID item names: {0, ""} for the branch root alone. Any other item that is not
// an OID's names no record, and the registry refuses it.
inline OidRef OidRefOf(const TreeItem& item) {
    const std::string text(item.Text());
    if (text.starts_with(kOidPrefix))
        return {item.Data, AfterPrefix(FirstWord(text), kOidPrefixSize)};
    if (text == kOidBranchCaption && item.Level() == 1) return {};
    return {item.Data, text};
}

} // namespace nodaria
