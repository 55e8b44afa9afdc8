#pragma once
// The system calls behind reading and replacing files, as a seam that tests can fail.

#include <dirent.h>
#include <sys/types.h>

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

namespace nodaria {

// Each call behaves like its POSIX namesake: -1 (or a negative count) with errno set on failure.
// The base class is the real implementation.
class FileOps {
public:
    virtual ~FileOps() = default;
    virtual int Open(const std::string& path, int flags, mode_t mode);
    virtual ssize_t Read(int fd, void* buf, std::size_t count);
    virtual ssize_t Write(int fd, const void* buf, std::size_t count);
    virtual int Fsync(int fd);
    virtual int Close(int fd);
    virtual int Rename(const std::string& from, const std::string& to);
    // Opens the directory, fsyncs it and closes it again.
    virtual int FsyncDir(const std::string& dir);
    virtual int Unlink(const std::string& path);
    // renameat2 with RENAME_NOREPLACE: EEXIST when to is taken; EINVAL or ENOSYS where the
    // file system or the kernel cannot do it.
    virtual int RenameNoReplace(const std::string& from, const std::string& to);
    virtual int Link(const std::string& from, const std::string& to);
    virtual int OpenAt(int dirFd, const std::string& name, int flags);
    virtual DIR* OpenDir(const std::string& dir);
    // nullptr at the end with errno unchanged, or on a failure with errno set (callers clear
    // errno first, as for readdir).
    virtual dirent* ReadDir(DIR* dir);
};

// The implementation in use; the real one unless a test installed another.
FileOps& CurrentFileOps();

// Installs ops for the lifetime of this object (tests only; single-threaded).
class ScopedFileOps {
public:
    explicit ScopedFileOps(FileOps& ops);
    ~ScopedFileOps();
    ScopedFileOps(const ScopedFileOps&) = delete;
    ScopedFileOps& operator=(const ScopedFileOps&) = delete;

private:
    FileOps* previous_;
};

// The most bytes a record file can hold; a larger file is none ("too large to be a record").
// A parent of a million children takes some 40 MB.
inline constexpr long long kRecordSizeLimit = 64LL << 20;

// Reads the whole file into bytes. False when it cannot be opened or is not a regular file
// (bytes left empty);
// a read failure after opening is thrown as EInOutError.
bool ReadWholeFile(const std::string& fileName, std::string& bytes);

// Calls lineFn for each line of the file as the record readers see it (record_lines.h),
// reading the file in pieces: besides a fixed buffer only the open line is kept, at most 255
// bytes, and the holes of a sparse file are not read. Reading ends at Ctrl-Z.
// Returns 0, or the errno (or one of the store's own codes, store_error.h) when the file cannot
// be opened, is not a regular file or is too large to be a record (lineFn not called); a
// read failure after opening is thrown as EInOutError. Exceptions of lineFn pass. After the
// Ctrl-Z the rest of the file is still looked at, for the splitter's NotReadWhole.
// notWhole, where given, gets why the record was not read whole (RecordLineSplitter), or "".
int StreamRecordLines(const std::string& fileName,
                      const std::function<void(std::string_view)>& lineFn,
                      std::string* notWhole = nullptr);

// Replaces fileName by bytes so that a reader sees either the old or the new file, never a
// part: temporary file beside it, fsync, rename over, fsync of the directory (where the
// directory can be synced: not on a file system without it, nor when it cannot be read). On a
// failure before the rename the old file is untouched and the temporary file removed.
// Throws EInOutError; EDirectorySyncError when only the sync after the rename failed.
void SaveFileAtomically(const std::string& fileName, const std::string& bytes);

// Puts a new file in place as SaveFileAtomically does, but never over an existing entry:
// renameat2 with RENAME_NOREPLACE, or link and unlink of the temporary file where the file
// system refuses that. An entry of that name already there is thrown as EFileTaken, and
// nothing of it changes.
void CreateFileAtomically(const std::string& fileName, const std::string& bytes);

// Opens a new temporary file beside fileName, named so that no directory search takes it for
// a record file and check knows it as a leftover; its name goes to temp. Throws EInOutError.
int OpenTemporaryBeside(FileOps& ops, const std::string& fileName, mode_t mode, std::string& temp);

} // namespace nodaria
