/*
 * Turns plain values into the wording of the status bar and the delete question. The functions
 * work on their arguments alone, except DataPathSetting, which reads the settings file.
 * GroupThousands formats the numbers for both the counts and the delete question, while its
 * callers choose singular or plural.
 */
#include "ui/status_text.h"

#include "store/ini_file.h"
#include "store/settings.h"

#include <filesystem>

namespace nodaria {

std::string GroupThousands(long long n) {
    const bool negative = n < 0;
    std::string digits = std::to_string(negative ? -n : n);
    // Going from the right keeps the positions still to come valid. 1825 starts at k = 1, giving
    // "1,825", then -2 ends the loop, which is why k is signed; three digits start at 0 and get no
    // comma.
    for (auto k = static_cast<std::ptrdiff_t>(digits.size()) - 3; k > 0; k -= 3)
        digits.insert(static_cast<std::size_t>(k), 1, ',');
    return negative ? "-" + digits : digits;
}

std::string DataPathSetting() {
    return IniFile(kSettingsFile).ReadString("SETTINGS", "DATAPATH", "");
}

std::string DataDirText(const std::string& dataPath, const std::string& workingDir) {
    if (dataPath.empty()) return "Data: " + workingDir + "/ (the working directory)";
    std::filesystem::path path(dataPath);
    if (path.is_relative()) path = std::filesystem::path(workingDir) / path;
    // Resolves "." and ".." in the text alone, without asking the disk: "../reg/" under /srv/app
    // becomes /srv/reg/.
    const std::string shown = path.lexically_normal().string();
    if (dataPath.back() == '/') return "Data: " + shown;
    return "Data: " + shown + "; no trailing \"/\", so the files are named " + shown +
           "00000000.OID and so on";
}

std::string CountsText(int oids, int ras) {
    return GroupThousands(oids) + (oids == 1 ? " OID, " : " OIDs, ") + GroupThousands(ras) +
           (ras == 1 ? " RA" : " RAs");
}

std::string DeleteOidText(const std::string& dotted, int below, int files, int unlinked) {
    std::string text = "OID " + dotted;
    if (below == 1) text += " and the OID below it";
    if (below > 1) text += " and the " + GroupThousands(below) + " OIDs below it";
    text += " will be deleted: ";
    if (files == 0) return text + "it has no file.";
    text += GroupThousands(files) + (files == 1 ? " file" : " files");
    // Files the tree does not show: the count would otherwise not add up.
    if (unlinked == files)
        text += files == 1 ? ", linked by no record" : ", all linked by no record";
    else if (unlinked > 0)
        text += ", " + GroupThousands(unlinked) + " of them linked by no record";
    return text + ".";
}

std::string DeleteRaText(const std::string& name) {
    return "RA " + name + " will be deleted.";
}

} // namespace nodaria
