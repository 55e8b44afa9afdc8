#pragma once
// Failures of the record store. what() is always the text the user sees.

#include <stdexcept>
#include <string>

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

// An operating-system file failure; ErrorCode is the errno it came from.
class EInOutError : public std::runtime_error {
public:
    EInOutError(int errorCode, const std::string& text)
        : std::runtime_error(text), ErrorCode(errorCode) {}
    int ErrorCode;
};

// The one mapping from errno to the user's text. fileName is the file the call was about;
// ENOENT says "File not found" only when its directory is present.
std::string IoErrorText(int errorCode, const std::string& fileName);
[[noreturn]] void ThrowIoError(int errorCode, const std::string& fileName);

} // namespace nodaria
