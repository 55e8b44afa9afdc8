#include "store/settings.h"

#include "store/ini_file.h"
#include "text/text.h"

#include <sys/stat.h>

#include <atomic>
#include <mutex>

namespace nodaria {

namespace {

// The tree loader reads ahead on threads, each asking for the data path.
std::atomic<bool> g_dataDirAttempted{false};
std::mutex g_dataDirMaking;
std::mutex g_settingsWriting;

bool HasDataPathKey(const IniFile& ini) {
    bool present = false;
    for (const auto& key : ini.ReadSectionKeys("SETTINGS"))
        present = present || SameIgnoringAsciiCase(key, "DATAPATH");
    return present;
}

} // namespace

std::string GetDataPath() {
    IniFile ini(kSettingsFile);
    std::string path;
    if (HasDataPathKey(ini)) {
        path = ini.ReadString("SETTINGS", "DATAPATH", "");
    } else {
        // Threads that all found the key missing replace the file one after another.
        const std::lock_guard lock(g_settingsWriting);
        ini.WriteString("SETTINGS", "DATAPATH", "");
    }
    if (!path.empty()) EnsureDataDir(path);
    return path;
}

std::string PeekDataPath() {
    return IniFile(kSettingsFile).ReadString("SETTINGS", "DATAPATH", "");
}

void EnsureDataDir(const std::string& path) {
    std::string dir = path;
    if (!dir.empty() && dir.back() == '/') dir.pop_back();
    if (g_dataDirAttempted) return;
    const std::lock_guard lock(g_dataDirMaking);
    if (g_dataDirAttempted) return;
    (void)::mkdir(dir.c_str(), 0777); // exists already, parent missing, read-only: all silent
    g_dataDirAttempted = true;
}

bool DataDirAttempted() {
    return g_dataDirAttempted;
}

void ResetDataDirAttempted() {
    g_dataDirAttempted = false;
}

} // namespace nodaria
