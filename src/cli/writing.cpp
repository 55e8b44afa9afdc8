/*
 * Prepares a command that changes the registry and finds the records it names. The constructor
 * takes the lock, binds the registry calls to it and then loads the tree; the lookups turn a
 * dotted OID or an RA name into an item index, and that index into the reference the registry
 * calls take. A record that is absent or did not load ends in a Refusal before anything is
 * written.
 */
#include "cli/writing.h"

#include "registry/rules.h"
#include "registry/utf8.h"
#include "registry/write_lock.h"
#include "store/vocabulary.h"

#include <cstdio>

namespace nodaria::cli {

WritingRun::WritingRun(const Context& context, bool lock)
    : dataPath_(context.DataPath()),
      // The directory is fixed for the run: the lock taken is the lock of every file written.
      registry_([this] { return dataPath_; }) {
    if (lock) {
        // The registry keeps only a plain pointer to the lock. lock_ is declared before registry_,
        // so it is destroyed after it.
        lock_ = LockForWriting(dataPath_);
        // Every file written is checked to lie where this lock is still held.
        registry_.WriteUnder(lock_.get(), "this command", "");
    }
    loaded_ = std::make_unique<CommandTree>(dataPath_);
}

int WritingRun::BranchItem(const char* caption) const {
    const TOutline& tree = loaded_->Tree();
    // The level is compared too, so a deeper item with the same caption is not taken for the
    // branch.
    for (int i = 1; i <= tree.Count(); ++i)
        if (tree.ItemAt(i).Level() == 1 && tree.ItemAt(i).Text() == caption) return i;
    throw std::runtime_error(std::string("the tree has no ") + caption);
}

int WritingRun::OidBranch() const {
    return BranchItem(kOidBranchCaption);
}

int WritingRun::RaBranch() const {
    return BranchItem(kRaBranchCaption);
}

int WritingRun::Bound(int index, const std::string& what) const {
    // Index 0 is how FindOid and FindRa report no match; it has to be caught before ItemAt, whose
    // items count from 1.
    if (index == 0) throw Refusal(what + " is not in the registry");
    // The window refuses to act through an item whose file did not read.
    if (loaded_->Tree().ItemAt(index).Link() != ItemLink::Bound)
        throw Refusal(UnreadRecordRefusal(FileNameOf(index)));
    return index;
}

int WritingRun::OidItem(const std::string& dotted) const {
    return Bound(loaded_->FindOid(dotted), kOidPrefix + dotted);
}

int WritingRun::RaItem(const std::string& name) const {
    return Bound(loaded_->FindRa(name), kRaPrefix + name);
}

OidRef WritingRun::OidRefOf(int index) const {
    // The branch item stands for the root, which an empty reference denotes; other items give
    // their record number and key.
    if (index == OidBranch()) return {};
    return {loaded_->Tree().ItemAt(index).Data, loaded_->KeyOf(index)};
}

RaRef WritingRun::RaRefOf(int index) const {
    return {loaded_->Tree().ItemAt(index).Data, loaded_->KeyOf(index)};
}

std::string WritingRun::FileNameOf(int index) const {
    return loaded_->FileNameOf(index);
}

void WritingRun::Tell(const char* command, const Notes& notes) {
    for (const std::string& note : notes)
        std::fprintf(stderr, "nodaria-cli %s: %s\n", command, Latin1ToUtf8(note).c_str());
}

std::string DottedArg(const std::string& arg) {
    return WithoutPrefix(TrimBlanks(ArgToLatin1(arg)), kOidPrefix);
}

std::string RaNameArg(const std::string& arg) {
    return WithoutPrefix(TrimBlanks(ArgToLatin1(arg)), kRaPrefix);
}

} // namespace nodaria::cli
