#include "store/directory_lock.h"

#include "store/store_error.h"
#include "text/text.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <string_view>

namespace nodaria {

namespace {

std::string HostName() {
    char host[HOST_NAME_MAX + 1] = {};
    if (::gethostname(host, sizeof host - 1) != 0) return {};
    return host;
}

// "<pid> <host>\n", as Lock writes it; anything else reads as an unknown holder.
void ParseHolder(std::string_view text, long& pid, std::string& host) {
    pid = 0;
    host.clear();
    const std::size_t space = text.find(' ');
    const std::size_t end = text.find('\n');
    if (space == 0 || space == std::string_view::npos || end == std::string_view::npos ||
        end < space)
        return;
    long value = 0;
    for (char c : text.substr(0, space)) {
        if (!IsAsciiDigit(c) || value > (LONG_MAX - 9) / 10) return;
        value = value * 10 + (c - '0');
    }
    pid = value;
    host.assign(text.substr(space + 1, end - space - 1));
}

} // namespace

DirectoryLock::DirectoryLock(const std::string& dataPath) : fileName_(dataPath + kLockFileName) {
    int fd;
    do
        // Not through a symbolic link: the holder's line is written over what the file holds.
        fd = ::open(fileName_.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0644);
    while (fd < 0 && errno == EINTR);
    if (fd < 0) {
        // O_NOFOLLOW: a symbolic link gives ELOOP, which IoErrorText words as a missing path.
        cause_ = errno == ELOOP ? "a symbolic link; the lock is never taken through one"
                                : IoErrorText(errno, fileName_);
        return;
    }
    int rc;
    do
        rc = ::flock(fd, LOCK_EX | LOCK_NB);
    while (rc != 0 && errno == EINTR);
    if (rc != 0) {
        if (errno == EWOULDBLOCK) {
            status_ = Status::HeldByOther;
            char buf[256];
            const ssize_t n = ::pread(fd, buf, sizeof buf, 0);
            if (n > 0)
                ParseHolder(std::string_view(buf, static_cast<std::size_t>(n)), holderPid_,
                            holderHost_);
        } else {
            cause_ = IoErrorText(errno, fileName_);
        }
        ::close(fd);
        return;
    }
    fd_ = fd;
    status_ = Status::Locked;
    // Who holds it is only for the message of the next one who tries; a failure here costs
    // that message its detail, not the lock.
    const std::string holder = std::to_string(::getpid()) + " " + HostName() + "\n";
    if (::ftruncate(fd_, 0) == 0) (void)!::pwrite(fd_, holder.data(), holder.size(), 0);
}

bool DirectoryLock::HoldsFileOf(const std::string& dataPath) const {
    if (fd_ < 0) return false;
    struct stat held {
    }, named{};
    if (::fstat(fd_, &held) != 0) return false;
    const std::string fileName = dataPath + kLockFileName;
    if (::lstat(fileName.c_str(), &named) != 0) return false;
    return held.st_dev == named.st_dev && held.st_ino == named.st_ino;
}

DirectoryLock::~DirectoryLock() {
    Release();
}

void DirectoryLock::Release() {
    if (fd_ < 0) return;
    (void)!::ftruncate(fd_, 0); // still locked: no other holder can have written yet
    ::close(fd_);               // closing the last descriptor drops the lock
    fd_ = -1;
    status_ = Status::Released;
}

} // namespace nodaria
