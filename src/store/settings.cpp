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
    std::string path;
    bool present = false;
    {
        const IniFile ini(kSettingsFile);
        present = HasDataPathKey(ini);
        if (present) path = ini.ReadString("SETTINGS", "DATAPATH", "");
    }
    if (!present) {
        // One writer at a time, on the file as it is now: another thread may have just
        // written the key this call found missing.
        const std::lock_guard lock(g_settingsWriting);
        IniFile ini(kSettingsFile);
        if (HasDataPathKey(ini))
            path = ini.ReadString("SETTINGS", "DATAPATH", "");
        else
            ini.WriteString("SETTINGS", "DATAPATH", "");
    }
    if (!path.empty()) EnsureDataDir(path);
    return path;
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
