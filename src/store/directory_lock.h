#pragma once
// One writer at a time on a data directory: an advisory flock on a lock file beside the
// record files. The kernel drops the lock when its holder ends, however it ends, so a lock
// left by a dead process never blocks; the file itself is harmless and stays.

#include <string>

namespace nodaria {

// Never matches a record file's name: it does not end in ".OID" or ".RA_".
inline constexpr const char* kLockFileName = ".nodaria.lock";

class DirectoryLock {
public:
    enum class Status { Locked, HeldByOther, Failed, Released };

    // Tries once, without waiting, to lock dataPath + kLockFileName (the data path is a text
    // prefix, as for the record files). Once locked, the file names this process and host.
    explicit DirectoryLock(const std::string& dataPath);
    ~DirectoryLock();
    DirectoryLock(const DirectoryLock&) = delete;
    DirectoryLock& operator=(const DirectoryLock&) = delete;

    Status GetStatus() const { return status_; }
    bool Locked() const { return status_ == Status::Locked; }
    const std::string& FileName() const { return fileName_; }
    // HeldByOther: the holder as it wrote itself into the file; 0 and "" when it had not yet
    // written (it writes right after locking). Another lock of this same process counts too.
    long HolderPid() const { return holderPid_; }
    const std::string& HolderHost() const { return holderHost_; }
    // Failed: why the lock file could not be opened, as the store words file failures.
    const std::string& Cause() const { return cause_; }

    // True while this lock is held and the lock file that dataPath names is the very file it
    // holds. False once the data path names another directory, or the file was removed or
    // replaced (as a clean of the directory does), after which another program can lock the
    // new one: writing on would make two writers.
    bool HoldsFileOf(const std::string& dataPath) const;

    // Gives the lock up (Released); nothing when it was not held.
    void Release();

private:
    std::string fileName_;
    Status status_ = Status::Failed;
    int fd_ = -1;
    long holderPid_ = 0;
    std::string holderHost_;
    std::string cause_;
};

} // namespace nodaria
