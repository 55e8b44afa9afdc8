#pragma once
// The RA record and its tagged-line file (first line "VERS2024").

#include <memory>
#include <string>
#include <string_view>

#include "text/text.h"

namespace nodaria {

struct RaDef {
    std::string FileId;
    std::string RaName;
    std::string ParentFileId;
    std::string ParentName;
    StringList Children;
    std::string ContactName;
    std::string ContactEmail;
    std::string ContactPhone;
    double Created = 0.0;
    double Updated = 0.0;
    StringList ExtraLines;
};

void CreateRaDef(std::unique_ptr<RaDef>& ref);
void ClearRaDef(RaDef& rec);
void FreeRaDef(std::unique_ptr<RaDef>& ref);
// A file that cannot be opened reads as a cleared record and returns false.
bool ReadRaFile(const std::string& fileName, RaDef& rec);
// Replaces the file atomically; every failure is thrown. Children keep their order.
bool WriteRaFile(const std::string& fileName, RaDef& rec);

// The reader and the writer over bytes in memory, with the same rules as the file versions.
bool ParseRaRecord(std::string_view bytes, RaDef& rec);
std::string FormatRaRecord(const RaDef& rec);

} // namespace nodaria
