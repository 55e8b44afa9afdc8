#pragma once
// What an operation on record files cannot avoid, in plain system calls: the floors that the
// registry benchmarks measure against. Nothing here calls the program's code, so the floor and
// the measured side share only the file system, and a change in the program moves one side.
//
// The program reads its settings file for each record file name it forms (an edit of the
// settings takes effect at the next file access), so the floors read it once for each record
// file they touch, too: a file read and then replaced counts once.

#include <string>
#include <vector>

namespace nodaria::bench {

// The names in dir (ends with '/'), "." and ".." left out.
std::vector<std::string> ListDirectory(const std::string& dir);

// The names of the OID record files in the listing: 8 characters and ".OID".
std::vector<std::string> OidFileNames(const std::vector<std::string>& listing);

// The whole file; empty when it cannot be opened.
std::string ReadRaw(const std::string& path);

// Replaces path as a careful program must: a temporary file beside it, written and synced,
// renamed over it, the directory synced. Throws std::runtime_error.
void ReplaceRaw(const std::string& path, const std::string& bytes);

// The settings file of the working directory, read as the program reads it before each file.
void ReadSettingsRaw();

} // namespace nodaria::bench
