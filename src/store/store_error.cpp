#include "store/store_error.h"

#include "text/text.h"

#include <sys/stat.h>

#include <cerrno>

namespace nodaria {

namespace {

bool ParentDirectoryExists(const std::string& fileName) {
    std::string dir = DirectoryPart(fileName);
    if (dir.empty()) dir.assign(1, '.');
    struct stat st {};
    return ::stat(dir.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

} // namespace

std::string IoErrorText(int errorCode, const std::string& fileName) {
    switch (errorCode) {
    case ENOENT:
        return ParentDirectoryExists(fileName) ? "File not found" : "Path not found";
    case ENOTDIR:
    case ENAMETOOLONG:
    case ELOOP:
        return "Path not found";
    case EACCES:
    case EPERM:
    case EROFS:
    case EISDIR:
    case EBUSY:
        return "File access denied";
    case ENOSPC:
    case EDQUOT:
    case EFBIG:
        return "Disk full";
    default:
        return "I/O error " + std::to_string(errorCode);
    }
}

void ThrowIoError(int errorCode, const std::string& fileName) {
    throw EInOutError(errorCode, IoErrorText(errorCode, fileName), fileName);
}

} // namespace nodaria
