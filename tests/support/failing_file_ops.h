/*
 * Lets a test make one chosen file operation fail at a chosen moment, to see how the calling code
 * copes. Each override first asks Fails, which counts the call under its kind and decides whether
 * this is the one to fail; otherwise the FileOps base does the work. A failure is reported through
 * errno with -1 or a null pointer. The counts run from construction and are not reset.
 */
#pragma once
// A file-operations double for tests: the real calls, except one that fails.

#include "store/file_ops.h"

#include <cerrno>
#include <string>

namespace nodaria {

// The values index counts_, so a new kind also needs a larger array there.
enum class FileCall {
    Open,
    Read,
    Write,
    Fsync,
    Close,
    Rename,
    FsyncDir,
    Unlink,
    RenameNoReplace,
    Link,
    OpenAt,
    OpenDir,
    ReadDir
};

// Real calls, except that the nth call of one kind fails with the given errno.
// A failing Close still releases the descriptor, as Linux does.
class FailingFileOps : public FileOps {
public:
    // nth counts from 1; with 0 or less nothing fails and the object only counts.
    FailingFileOps(FileCall call, int errorCode, int nth = 1)
        : call_(call), errorCode_(errorCode), nth_(nth) {}
    int Open(const std::string& path, int flags, mode_t mode) override;
    ssize_t Read(int fd, void* buf, std::size_t count) override;
    ssize_t Write(int fd, const void* buf, std::size_t count) override;
    int Fsync(int fd) override;
    int Close(int fd) override;
    int Rename(const std::string& from, const std::string& to) override;
    int FsyncDir(const std::string& dir) override;
    int Unlink(const std::string& path) override;
    int RenameNoReplace(const std::string& from, const std::string& to) override;
    int Link(const std::string& from, const std::string& to) override;
    int OpenAt(int dirFd, const std::string& name, int flags) override;
    DIR* OpenDir(const std::string& dir) override;
    dirent* ReadDir(DIR* dir) override;
    // How many calls of this kind were made, the failed one included.
    int Calls(FileCall call) const { return counts_[static_cast<int>(call)]; }

private:
    bool Fails(FileCall call);
    FileCall call_;
    int errorCode_;
    int nth_;
    int counts_[13] = {};
};

// Has a side effect, so an override must ask exactly once per call. With Write and nth 2, the
// first write passes, the second fails and the third passes again, because the count must equal
// nth.
inline bool FailingFileOps::Fails(FileCall call) {
    const int count = ++counts_[static_cast<int>(call)];
    if (call != call_ || count != nth_) return false;
    errno = errorCode_;
    return true;
}

// A failing open skips the real call, so it neither creates nor truncates the file.
inline int FailingFileOps::Open(const std::string& path, int flags, mode_t mode) {
    return Fails(FileCall::Open) ? -1 : FileOps::Open(path, flags, mode);
}
inline ssize_t FailingFileOps::Read(int fd, void* buf, std::size_t count) {
    return Fails(FileCall::Read) ? -1 : FileOps::Read(fd, buf, count);
}
// The failing write stores no bytes at all; it does not imitate a short write.
inline ssize_t FailingFileOps::Write(int fd, const void* buf, std::size_t count) {
    return Fails(FileCall::Write) ? -1 : FileOps::Write(fd, buf, count);
}
inline int FailingFileOps::Fsync(int fd) {
    return Fails(FileCall::Fsync) ? -1 : FileOps::Fsync(fd);
}
inline int FailingFileOps::Close(int fd) {
    if (!Fails(FileCall::Close)) return FileOps::Close(fd);
    FileOps::Close(fd);
    // Set again because the real close may have changed errno since Fails set it.
    errno = errorCode_;
    return -1;
}
inline int FailingFileOps::Rename(const std::string& from, const std::string& to) {
    return Fails(FileCall::Rename) ? -1 : FileOps::Rename(from, to);
}
inline int FailingFileOps::FsyncDir(const std::string& dir) {
    return Fails(FileCall::FsyncDir) ? -1 : FileOps::FsyncDir(dir);
}
inline int FailingFileOps::Unlink(const std::string& path) {
    return Fails(FileCall::Unlink) ? -1 : FileOps::Unlink(path);
}

inline int FailingFileOps::RenameNoReplace(const std::string& from, const std::string& to) {
    return Fails(FileCall::RenameNoReplace) ? -1 : FileOps::RenameNoReplace(from, to);
}
inline int FailingFileOps::Link(const std::string& from, const std::string& to) {
    return Fails(FileCall::Link) ? -1 : FileOps::Link(from, to);
}
inline int FailingFileOps::OpenAt(int dirFd, const std::string& name, int flags) {
    return Fails(FileCall::OpenAt) ? -1 : FileOps::OpenAt(dirFd, name, flags);
}
inline DIR* FailingFileOps::OpenDir(const std::string& dir) {
    return Fails(FileCall::OpenDir) ? nullptr : FileOps::OpenDir(dir);
}
inline dirent* FailingFileOps::ReadDir(DIR* dir) {
    // Null also marks the end of a directory, so a caller can tell this failure only by errno,
    // cleared before the call.
    return Fails(FileCall::ReadDir) ? nullptr : FileOps::ReadDir(dir);
}

} // namespace nodaria
