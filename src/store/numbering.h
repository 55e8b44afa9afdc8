#pragma once
// Record file names and the next free record number of one kind.

#include <string>

#include "text/text.h"

namespace nodaria {

// 8-digit text; "00000000" when no numbered file of that kind exists. Entries of every kind
// count (a directory named 00000050.OID too); the extension is matched exactly.
// Throws "No free record number" when the largest number is 99999999.
std::string NextFileNumber(const std::string& path, const std::string& extension);
// Names of the directory entries (of any kind) matching path + "????????." + EXT, in directory
// order, each without the path: path + name is the entry. With a path ending in "/" (or an
// empty one) these are the bare entry names.
StringList FindRecordFiles(const std::string& path, const std::string& extension);
// True for an existing entry that is not a directory.
bool FileExists(const std::string& fileName);
// Missing or undeletable files are passed over silently.
void DeleteFileQuietly(const std::string& fileName);

} // namespace nodaria
