#include "store/file_batch.h"

#include "store/file_ops.h"
#include "store/store_error.h"
#include "text/text.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <set>

namespace nodaria {

namespace {

struct Staged {
    std::string target;
    std::string temp;
};

// The temporary file of one target, written and closed, with the target's mode.
Staged Stage(FileOps& ops, const std::string& fileName, const std::string& bytes) {
    struct stat st {};
    const bool existed = ::stat(fileName.c_str(), &st) == 0;
    if (existed && S_ISDIR(st.st_mode)) ThrowIoError(EISDIR, fileName);
    if (existed && ::access(fileName.c_str(), W_OK) != 0) ThrowIoError(errno, fileName);
    const mode_t mode = existed ? (st.st_mode & 07777) : 0644;
    Staged staged{fileName, {}};
    const int fd = OpenTemporaryBeside(ops, fileName, mode, staged.temp);
    if (existed) (void)::fchmod(fd, mode);
    for (std::size_t off = 0; off < bytes.size();) {
        const ssize_t n = ops.Write(fd, bytes.data() + off, bytes.size() - off);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            const int err = n < 0 ? errno : EIO;
            ops.Close(fd);
            ops.Unlink(staged.temp);
            ThrowIoError(err, fileName);
        }
        off += static_cast<std::size_t>(n);
    }
    // The disk starts on it now; the flush before the renames then mostly waits for writes
    // already under way.
    (void)::sync_file_range(fd, 0, 0, SYNC_FILE_RANGE_WRITE);
    if (ops.Close(fd) != 0) {
        const int err = errno;
        ops.Unlink(staged.temp);
        ThrowIoError(err, fileName);
    }
    return staged;
}

// Each file's own flush: a flush of the whole file system would also wait for whatever
// every other program has left unwritten, which has nothing to do with these files.
void Flush(FileOps& ops, const std::vector<Staged>& staged) {
    for (const auto& s : staged) {
        const int fd = ops.Open(s.temp, O_RDONLY | O_CLOEXEC, 0);
        if (fd < 0 || ops.Fsync(fd) != 0) {
            const int err = errno;
            if (fd >= 0) ops.Close(fd);
            ThrowIoError(err, s.target);
        }
        ops.Close(fd);
    }
}

} // namespace

void SaveFilesAtomically(const std::vector<std::pair<std::string, std::string>>& files) {
    FileOps& ops = CurrentFileOps();
    std::vector<Staged> staged;
    std::size_t renamed = 0;
    const auto dropTemps = [&] {
        for (std::size_t i = renamed; i < staged.size(); ++i)
            ops.Unlink(staged[i].temp);
    };
    try {
        for (const auto& [fileName, bytes] : files)
            staged.push_back(Stage(ops, fileName, bytes));
        Flush(ops, staged);
        for (; renamed < staged.size(); ++renamed)
            if (ops.Rename(staged[renamed].temp, staged[renamed].target) != 0)
                ThrowIoError(errno, staged[renamed].target);
    } catch (...) {
        dropTemps();
        throw;
    }
    std::set<std::string> dirs;
    for (const auto& s : staged)
        dirs.insert(DirectoryPart(s.target));
    for (const auto& dir : dirs)
        if (ops.FsyncDir(dir.empty() ? "." : dir) != 0 && errno != EINVAL && errno != EACCES)
            throw EDirectorySyncError(errno, IoErrorText(errno, dir), dir);
}

} // namespace nodaria
