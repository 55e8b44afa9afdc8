#pragma once
// The settings file ./NODARIA.INI and the data directory it names.

#include <string>

namespace nodaria {

inline constexpr const char* kSettingsFile = "./NODARIA.INI";

// Re-reads the settings file on every call; writes an empty DATAPATH when the key is missing.
std::string GetDataPath();
// The data path as GetDataPath finds it, for a run that must change nothing: the settings file
// is not written (a missing key gives an empty path) and no directory is made.
std::string PeekDataPath();
void EnsureDataDir(const std::string& path);
// True once EnsureDataDir has run to its end in this process.
bool DataDirAttempted();
// For tests that simulate a fresh run.
void ResetDataDirAttempted();

} // namespace nodaria
