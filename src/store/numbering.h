#pragma once
// Record file names and the next free record number of one kind.

#include <string>

#include "text/text.h"

namespace nodaria {

// 8-digit text; "00000000" when no numbered file of that kind exists.
// Throws "No free record number" when the largest number is 99999999.
std::string NextFileNumber(const std::string& path, const std::string& extension);
// Bare names of the directory entries (of any kind) matching ????????.EXT under the data path.
StringList FindRecordFiles(const std::string& path, const std::string& extension);
bool FileExists(const std::string& fileName);
// Missing or undeletable files are passed over silently.
void DeleteFileQuietly(const std::string& fileName);

} // namespace nodaria
