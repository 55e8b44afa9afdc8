#pragma once
// The registry's fixed words: record file names, the root record and the captions of the
// tree's items. The tree loaders, the registry and the window all form them.

#include "text/text.h"

#include <cstdint>
#include <string>

namespace nodaria {

enum class RecordKind { Oid, Ra };

// Record numbers are 8 digits; the root record of each branch is number 0, and it is the
// parent of every top-level entry.
inline constexpr int kFileIdWidth = 8;
inline constexpr const char* kRootFileId = "00000000";

inline constexpr const char* kOidExtension = "OID";
inline constexpr const char* kRaExtension = "RA_";

inline const char* ExtensionOf(RecordKind kind) {
    return kind == RecordKind::Oid ? kOidExtension : kRaExtension;
}

// The 8-digit text of a record number.
inline std::string FileIdText(std::int32_t number) {
    return PadNumber(number, kFileIdWidth);
}

// "NNNNNNNN.EXT", the file of one record.
inline std::string RecordFileName(RecordKind kind, const std::string& fileId) {
    return fileId + "." + ExtensionOf(kind);
}
inline std::string RecordFileName(RecordKind kind, std::int32_t number) {
    return RecordFileName(kind, FileIdText(number));
}

// Tree captions: "OID:" + dotted OID (then the first identifier and the draft mark), "RA:" +
// name, and the two branches.
inline constexpr const char* kOidPrefix = "OID:";
inline constexpr const char* kRaPrefix = "RA:";
inline constexpr std::size_t kOidPrefixSize = 4;
inline constexpr std::size_t kRaPrefixSize = 3;
inline constexpr const char* kDraftMark = " [DRAFT]";
inline constexpr const char* kOidBranchCaption = "Object Identifiers";
inline constexpr const char* kRaBranchCaption = "Registration Authorities";

// What follows a prefix ("OID:2.5" gives "2.5"); empty when nothing does.
inline std::string AfterPrefix(const std::string& text, std::size_t prefixSize) {
    return text.size() > prefixSize ? text.substr(prefixSize) : std::string();
}

} // namespace nodaria
