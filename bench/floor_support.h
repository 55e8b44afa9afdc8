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

// Stand-ins for a new child and its parent, under names that no search for record files
// counts; removed on destruction.
struct FloorFiles {
    explicit FloorFiles(const std::string& dir);
    ~FloorFiles();
    FloorFiles(const FloorFiles&) = delete;
    FloorFiles& operator=(const FloorFiles&) = delete;
    std::string parent, child;
};

// The floors of creating a child OID and of deleting it, in nanoseconds, for the registry in
// dir (the working directory) whose parent's record file is parentFile. Creating: one listing
// of the directory (the numbering), the parent read and both files written to the stand-ins.
// Deleting what the create wrote: the child read (is it the record named?), the parent read
// and written, the unlink, and one listing with every OID file read (the search for
// descendants).
double CreateFloor(const std::string& dir, const std::string& parentFile,
                   const std::string& childOid, const FloorFiles& files,
                   const std::string& childBytes);
double DeleteFloor(const std::string& dir, const std::string& parentFile, const FloorFiles& files);

} // namespace nodaria::bench
