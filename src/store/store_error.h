#pragma once
// Failures of the record store. what() is always the text the user sees.

#include "text/text.h"

#include <stdexcept>
#include <string>
#include <utility>

namespace nodaria {

// Failures of the store's own: a nil record, a settings file that cannot be written,
// numbering that has run out.
class EStoreError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The settings file could not be written: "Unable to write to ./NODARIA.INI".
class EIniFileError : public EStoreError {
public:
    using EStoreError::EStoreError;
};

// The file a failure was about, kept apart from what(), so a message can name the file
// without changing the failure's own text.
class FileFailure {
public:
    explicit FileFailure(std::string file) : file_(std::move(file)) {}
    virtual ~FileFailure() = default;
    // The name as the failing call was given it: the data path, then the bare file name.
    const std::string& File() const { return file_; }

private:
    std::string file_;
};

// An operating-system file failure; ErrorCode is the errno it came from.
class EInOutError : public std::runtime_error, public FileFailure {
public:
    EInOutError(int errorCode, const std::string& text, std::string file = {})
        : std::runtime_error(text), FileFailure(std::move(file)), ErrorCode(errorCode) {}
    int ErrorCode;
};

// A new file was to be made under a name that another entry holds; nothing was changed.
class EFileTaken : public EInOutError {
public:
    using EInOutError::EInOutError;
};

// The file was replaced, but its directory could not be synced afterwards: every reader sees
// the new file, only whether the replacement outlasts a power failure is unknown.
class EDirectorySyncError : public EInOutError {
public:
    using EInOutError::EInOutError;
};

// Memory ran out while a record file was read: "Out of memory".
class EOutOfMemory : public std::runtime_error, public FileFailure {
public:
    explicit EOutOfMemory(std::string file)
        : std::runtime_error("Out of memory"), FileFailure(std::move(file)) {}
};

// A value in a record file that does not parse (a date); what() is the conversion's text.
class ERecordConvertError : public EConvertError, public FileFailure {
public:
    ERecordConvertError(const EConvertError& e, std::string file)
        : EConvertError(e), FileFailure(std::move(file)) {}
};

// The file a failure names, or "" when it names none.
inline std::string FailedFileOf(const std::exception& e) {
    const auto* f = dynamic_cast<const FileFailure*>(&e);
    return f ? f->File() : std::string();
}

// Why a name holds no record that no errno tells; IoErrorText words them as it words errno
// values, which never come this high.
inline constexpr int kIsDirectory = 0x10001;
inline constexpr int kIsFifo = 0x10002;
inline constexpr int kIsDevice = 0x10003;
inline constexpr int kIsNoRegularFile = 0x10004; // a socket
inline constexpr int kTooLargeForRecord = 0x10005;
// The code of an entry of this mode that is not a regular file.
int NotRegularFileCode(unsigned mode);

// The one mapping from errno to the user's text. fileName is the file the call was about;
// ENOENT says "File not found" only when its directory is present.
std::string IoErrorText(int errorCode, const std::string& fileName);
[[noreturn]] void ThrowIoError(int errorCode, const std::string& fileName);

} // namespace nodaria
