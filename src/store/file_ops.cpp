#include "store/file_ops.h"

#include "store/record_lines.h"
#include "store/store_error.h"
#include "text/text.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <random>

namespace nodaria {

int FileOps::Open(const std::string& path, int flags, mode_t mode) {
    return ::open(path.c_str(), flags, mode);
}
ssize_t FileOps::Read(int fd, void* buf, std::size_t count) {
    return ::read(fd, buf, count);
}
ssize_t FileOps::Write(int fd, const void* buf, std::size_t count) {
    return ::write(fd, buf, count);
}
int FileOps::Fsync(int fd) {
    return ::fsync(fd);
}
int FileOps::Close(int fd) {
    return ::close(fd);
}
int FileOps::Rename(const std::string& from, const std::string& to) {
    return ::rename(from.c_str(), to.c_str());
}
int FileOps::FsyncDir(const std::string& dir) {
    const int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return -1;
    const int rc = ::fsync(fd);
    const int err = errno;
    ::close(fd);
    errno = err;
    return rc;
}
int FileOps::Unlink(const std::string& path) {
    return ::unlink(path.c_str());
}
int FileOps::RenameNoReplace(const std::string& from, const std::string& to) {
    return ::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE);
}
int FileOps::Link(const std::string& from, const std::string& to) {
    return ::link(from.c_str(), to.c_str());
}
int FileOps::OpenAt(int dirFd, const std::string& name, int flags) {
    return ::openat(dirFd, name.c_str(), flags);
}
DIR* FileOps::OpenDir(const std::string& dir) {
    return ::opendir(dir.c_str());
}
dirent* FileOps::ReadDir(DIR* dir) {
    return ::readdir(dir);
}

namespace {

FileOps& RealFileOps() {
    static FileOps ops;
    return ops;
}

FileOps* g_current = nullptr;

} // namespace

FileOps& CurrentFileOps() {
    return g_current ? *g_current : RealFileOps();
}

ScopedFileOps::ScopedFileOps(FileOps& ops) : previous_(g_current) {
    g_current = &ops;
}
ScopedFileOps::~ScopedFileOps() {
    g_current = previous_;
}

namespace {

// Only a regular file holds a record: a directory, a FIFO (which would block the reader) or a
// device of that name counts as a file that cannot be opened, and so does a file larger than
// any record, before a byte of it is read. -1 with errno set (or a store code) when it is
// none.
int OpenRegularFile(FileOps& ops, const std::string& fileName, struct stat& st) {
    int fd;
    do
        fd = ops.Open(fileName, O_RDONLY | O_CLOEXEC | O_NONBLOCK, 0);
    while (fd < 0 && errno == EINTR);
    if (fd < 0) return -1;
    int err = 0;
    if (::fstat(fd, &st) != 0)
        err = errno;
    else if (!S_ISREG(st.st_mode))
        err = NotRegularFileCode(st.st_mode);
    else if (st.st_size > kRecordSizeLimit)
        err = kTooLargeForRecord;
    if (err != 0) {
        ops.Close(fd);
        errno = err;
        return -1;
    }
    return fd;
}

// Nothing was written, so a failing close loses nothing.
class ReadDescriptor {
public:
    ReadDescriptor(FileOps& ops, int fd) : ops_(ops), fd_(fd) {}
    ~ReadDescriptor() { ops_.Close(fd_); }
    ReadDescriptor(const ReadDescriptor&) = delete;
    ReadDescriptor& operator=(const ReadDescriptor&) = delete;

private:
    FileOps& ops_;
    int fd_;
};

ssize_t ReadSome(FileOps& ops, int fd, void* buf, std::size_t count, const std::string& fileName) {
    for (;;) {
        const ssize_t n = ops.Read(fd, buf, count);
        if (n >= 0) return n;
        if (errno != EINTR) ThrowIoError(errno, fileName);
    }
}

} // namespace

bool ReadWholeFile(const std::string& fileName, std::string& bytes) {
    FileOps& ops = CurrentFileOps();
    bytes.clear();
    struct stat st {};
    const int fd = OpenRegularFile(ops, fileName, st);
    if (fd < 0) return false;
    ReadDescriptor closer(ops, fd);
    std::size_t size = 0;
    bytes.resize(std::max<std::size_t>(4096, static_cast<std::size_t>(st.st_size) + 1));
    for (;;) {
        if (size == bytes.size()) bytes.resize(bytes.size() * 2);
        ssize_t n;
        try {
            n = ReadSome(ops, fd, bytes.data() + size, bytes.size() - size, fileName);
        } catch (...) {
            bytes.clear();
            throw;
        }
        if (n == 0) break;
        size += static_cast<std::size_t>(n);
        // A file that grew past the limit after it was looked at.
        if (size > static_cast<std::size_t>(kRecordSizeLimit)) {
            bytes.clear();
            ThrowIoError(kTooLargeForRecord, fileName);
        }
    }
    bytes.resize(size);
    return true;
}

int StreamRecordLines(const std::string& fileName,
                      const std::function<void(std::string_view)>& lineFn, std::string* notWhole) {
    FileOps& ops = CurrentFileOps();
    struct stat st {};
    const int fd = OpenRegularFile(ops, fileName, st);
    if (fd < 0) return errno;
    ReadDescriptor closer(ops, fd);

    RecordLineSplitter lines;
    // Fewer blocks than bytes: the file has holes, which need not be read. Small files are
    // read whole (inline or compressed ones also hold fewer blocks than bytes).
    bool skipHoles =
        st.st_size > off_t{1} << 20 && static_cast<off_t>(st.st_blocks) * 512 < st.st_size;
    off_t offset = 0;
    char buf[32768];
    for (;;) {
        std::size_t want = sizeof buf;
        if (skipHoles) {
            const off_t data = ::lseek(fd, offset, SEEK_DATA);
            if (data < 0 && errno == ENXIO) { // only a hole up to the end
                const off_t end = ::lseek(fd, 0, SEEK_END);
                if (end > offset) lines.FeedZeros(static_cast<std::size_t>(end - offset), lineFn);
                break;
            }
            if (data < 0) {
                skipHoles = false; // the file system cannot tell; read everything
            } else {
                if (data > offset &&
                    !lines.FeedZeros(static_cast<std::size_t>(data - offset), lineFn))
                    break;
                offset = data;
                const off_t hole = ::lseek(fd, offset, SEEK_HOLE);
                if (hole > offset)
                    want = static_cast<std::size_t>(std::min<off_t>(hole - offset, sizeof buf));
            }
            if (::lseek(fd, offset, SEEK_SET) != offset) ThrowIoError(errno, fileName);
        }
        const ssize_t n = ReadSome(ops, fd, buf, want, fileName);
        if (n == 0) break;
        offset += n;
        if (offset > kRecordSizeLimit) ThrowIoError(kTooLargeForRecord, fileName);
        if (!lines.Feed(std::string_view(buf, static_cast<std::size_t>(n)), lineFn)) break;
    }
    lines.Finish(lineFn);
    if (notWhole != nullptr) notWhole->assign(lines.NotWholeCause());
    return 0;
}

namespace {

std::string RandomSuffix() {
    static const char kChars[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    // Per thread: the settings file may be written from a thread that reads ahead.
    thread_local std::mt19937_64 rng{std::random_device{}() ^ static_cast<unsigned>(::getpid())};
    std::string s(6, '0');
    for (char& c : s)
        c = kChars[rng() % (sizeof kChars - 1)];
    return s;
}

} // namespace

int OpenTemporaryBeside(FileOps& ops, const std::string& fileName, mode_t mode, std::string& temp) {
    const std::string dirPart = DirectoryPart(fileName);
    const std::string base = fileName.substr(dirPart.size());
    // A leading dot and a longer name: never taken for a record file by a directory search.
    for (int attempt = 0;; ++attempt) {
        temp = dirPart + "." + base + "." + RandomSuffix();
        const int fd = ops.Open(temp, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode & 0777);
        if (fd >= 0) return fd;
        if (errno == EINTR || (errno == EEXIST && attempt < 100)) continue;
        ThrowIoError(errno, fileName);
    }
}

namespace {

// Writes bytes to a new temporary file beside fileName, puts it in place with put (which
// returns 0 or an errno) and syncs the directory. On a failure before the file is in place
// nothing but the temporary file was made, and it is removed again.
template <class Put>
void PutFileAtomically(const std::string& fileName, const std::string& bytes, bool existed,
                       mode_t mode, Put&& put) {
    FileOps& ops = CurrentFileOps();
    const std::string dirPart = DirectoryPart(fileName);
    std::string tmp;
    const int fd = OpenTemporaryBeside(ops, fileName, mode, tmp);
    if (existed) (void)::fchmod(fd, mode); // the umask may have taken bits away; best effort

    auto fail = [&](int err, bool open) {
        if (open) ops.Close(fd);
        ops.Unlink(tmp);
        ThrowIoError(err, fileName);
    };

    std::size_t off = 0;
    while (off < bytes.size()) {
        const ssize_t n = ops.Write(fd, bytes.data() + off, bytes.size() - off);
        if (n < 0) {
            if (errno == EINTR) continue;
            fail(errno, true);
        }
        if (n == 0) fail(EIO, true);
        off += static_cast<std::size_t>(n);
    }
    // A failed fsync is never retried: the kernel may already have dropped the dirty pages.
    if (ops.Fsync(fd) != 0) fail(errno, true);
    if (ops.Close(fd) != 0) fail(errno, false);
    if (const int err = put(ops, tmp); err != 0) {
        ops.Unlink(tmp);
        if (err == EEXIST) throw EFileTaken(err, IoErrorText(err, fileName), fileName);
        ThrowIoError(err, fileName);
    }
    // The new file is in place; a directory that cannot be synced at all is no failure: its
    // file system has no directory sync (EINVAL), or it may be written and searched but not
    // read, so it cannot be opened for the sync (EACCES).
    if (ops.FsyncDir(dirPart.empty() ? "." : dirPart) != 0 && errno != EINVAL && errno != EACCES)
        throw EDirectorySyncError(errno, IoErrorText(errno, fileName), fileName);
}

} // namespace

void SaveFileAtomically(const std::string& fileName, const std::string& bytes) {
    struct stat st {};
    const bool existed = ::stat(fileName.c_str(), &st) == 0;
    if (existed && S_ISDIR(st.st_mode)) ThrowIoError(EISDIR, fileName);
    // Replacing by rename would bypass a write-protected file; refuse as an in-place write would.
    if (existed && ::access(fileName.c_str(), W_OK) != 0) ThrowIoError(errno, fileName);
    const mode_t mode = existed ? (st.st_mode & 07777) : 0644;
    PutFileAtomically(fileName, bytes, existed, mode, [&](FileOps& ops, const std::string& tmp) {
        return ops.Rename(tmp, fileName) == 0 ? 0 : errno;
    });
}

void CreateFileAtomically(const std::string& fileName, const std::string& bytes) {
    PutFileAtomically(fileName, bytes, false, 0644, [&](FileOps& ops, const std::string& tmp) {
        if (ops.RenameNoReplace(tmp, fileName) == 0) return 0;
        if (errno != EINVAL && errno != ENOSYS) return errno;
        // A link never replaces either; the temporary name goes once the file has its own.
        if (ops.Link(tmp, fileName) != 0) return errno;
        ops.Unlink(tmp);
        return 0;
    });
}

} // namespace nodaria
