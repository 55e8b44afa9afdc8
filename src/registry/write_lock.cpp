/*
 * Turns the outcome of one try at a DirectoryLock into a held lock or an exception that tells why.
 */
#include "registry/write_lock.h"

namespace nodaria {

std::string LockHolder(const DirectoryLock& lock) {
    if (lock.HolderPid() == 0) return {};
    std::string holder = "process " + std::to_string(lock.HolderPid());
    if (!lock.HolderHost().empty()) holder += " on " + lock.HolderHost();
    return holder;
}

std::unique_ptr<DirectoryLock> LockForWriting(const std::string& dataPath) {
    auto lock = std::make_unique<DirectoryLock>(dataPath);
    if (lock->GetStatus() == DirectoryLock::Status::HeldByOther) {
        const std::string holder = LockHolder(*lock);
        // The throw destroys a lock that holds no descriptor, so the other program's line stays in
        // the file.
        throw EDirectoryLocked(dataPath + ": another program writes there" +
                               (holder.empty() ? "" : " (" + holder + ")") + "; close it first");
    }
    // Only Failed gets here, the one status that fills Cause().
    if (!lock->Locked()) throw EDirectoryLocked(lock->FileName() + ": " + lock->Cause());
    return lock;
}

} // namespace nodaria
