/*
 * Turns a failure code, either an errno or one of the store's own codes from 0x10001 up, into the
 * text the user sees. NotRegularFileCode derives such a store code from a file mode, IoErrorText
 * words both kinds in one switch, and ThrowIoError throws that text together with the code and the
 * file name.
 */
#include "store/store_error.h"

#include "text/text.h"

#include <sys/stat.h>

#include <cerrno>

namespace nodaria {

namespace {

bool ParentDirectoryExists(const std::string& fileName) {
    std::string dir = DirectoryPart(fileName);
    // A bare name such as "X.OID" has no directory part, so the current directory is checked.
    if (dir.empty()) dir.assign(1, '.');
    struct stat st {};
    return ::stat(dir.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

} // namespace

int NotRegularFileCode(unsigned mode) {
    if (S_ISDIR(mode)) return kIsDirectory;
    if (S_ISFIFO(mode)) return kIsFifo;
    if (S_ISCHR(mode) || S_ISBLK(mode)) return kIsDevice;
    return kIsNoRegularFile;
}

std::string IoErrorText(int errorCode, const std::string& fileName) {
    switch (errorCode) {
    case kIsDirectory:
        return "a directory, not a regular file";
    case kIsFifo:
        return "a FIFO, not a regular file";
    case kIsDevice:
        return "a device, not a regular file";
    case kIsNoRegularFile:
        return "not a regular file";
    case kTooLargeForRecord:
        return "too large to be a record";
    case EEXIST:
        return "File already exists";
    case ENOENT:
        // The stat made here may overwrite errno, but errorCode is a copy and keeps its value.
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
