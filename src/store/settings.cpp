#include "store/settings.h"

#include "store/ini_file.h"
#include "text/text.h"

#include <sys/stat.h>

namespace nodaria {

namespace {

bool g_dataDirAttempted = false;

} // namespace

std::string GetDataPath() {
    IniFile ini(kSettingsFile);
    bool present = false;
    for (const auto& key : ini.ReadSectionKeys("SETTINGS"))
        present = present || SameIgnoringAsciiCase(key, "DATAPATH");
    std::string path;
    if (present)
        path = ini.ReadString("SETTINGS", "DATAPATH", "");
    else
        ini.WriteString("SETTINGS", "DATAPATH", "");
    if (!path.empty()) EnsureDataDir(path);
    return path;
}

void EnsureDataDir(const std::string& path) {
    std::string dir = path;
    if (!dir.empty() && dir.back() == '/') dir.pop_back();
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
