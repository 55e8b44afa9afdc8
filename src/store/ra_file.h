#pragma once
// The RA record and its tagged-line file (first line "VERS2024").

#include <memory>
#include <string>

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
bool ReadRaFile(const std::string& fileName, RaDef& rec);
bool WriteRaFile(const std::string& fileName, RaDef& rec);

} // namespace nodaria
