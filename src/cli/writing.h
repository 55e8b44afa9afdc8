#pragma once
// What the commands that write share: the data directory's lock, held from before the tree is
// read to after the last write; the tree read as the window reads it at start-up; and the
// registry's calls that the window makes.

#include "cli/cli.h"
#include "registry/registry.h"
#include "store/directory_lock.h"

#include <memory>
#include <string>

namespace nodaria::cli {

class WritingRun {
public:
    // Throws EDirectoryLocked (exit 2) when another program holds the directory. With
    // lock false (a dry run) no lock is taken and nothing may be written.
    explicit WritingRun(const Context& context, bool lock = true);

    CommandTree& Loaded() { return *loaded_; }
    TOutline& Tree() { return loaded_->Tree(); }
    const Registry& Reg() const { return registry_; }
    const LoadReport& Report() const { return loaded_->Report(); }

    // The branch items.
    int OidBranch() const;
    int RaBranch() const;
    // The item of a record the window could change: one that is not in the registry, or
    // whose file could not be read, is refused.
    int OidItem(const std::string& dotted) const;
    int RaItem(const std::string& name) const;
    // The record the item names; the OID branch names the root file.
    OidRef OidRefOf(int index) const;
    RaRef RaRefOf(int index) const;
    // The record file of an item, bare (00000012.OID).
    std::string FileNameOf(int index) const;

    // What the window tells beside a done operation goes to standard error.
    static void Tell(const char* command, const Notes& notes);

private:
    int Bound(int index, const std::string& what) const;
    int BranchItem(const char* caption) const;

    std::string dataPath_;
    std::unique_ptr<DirectoryLock> lock_;
    std::unique_ptr<CommandTree> loaded_;
    Registry registry_;
};

// "OID:1.3" and "1.3" give "1.3", in Latin-1 and without blanks around it.
std::string DottedArg(const std::string& arg);
// "RA:ACME" and "ACME" give "ACME".
std::string RaNameArg(const std::string& arg);

} // namespace nodaria::cli
