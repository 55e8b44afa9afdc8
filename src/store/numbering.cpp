#include "store/numbering.h"

#include <dirent.h>
#include <memory>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>

#include "store/store_error.h"

namespace nodaria {

namespace {

constexpr std::int32_t kLargestNumber = 99999999;

// The data path is a text prefix: its part up to the last "/" is the directory searched, the
// rest a literal start of every entry name. fn gets each matching entry's name after that
// start (NNNNNNNN.EXT) and its 8 number characters.
template <class F>
void ForEachRecordEntry(const std::string& path, const std::string& extension, F&& fn) {
    const auto slash = path.rfind('/');
    const std::string dir = slash == std::string::npos ? "." : path.substr(0, slash + 1);
    const std::string prefix = slash == std::string::npos ? path : path.substr(slash + 1);
    const std::size_t length = prefix.size() + 9 + extension.size();

    // readdir rather than std::filesystem: a registry directory holds 100,000 entries and
    // this scan runs on every creation, so no per-entry allocation.
    const std::unique_ptr<DIR, int (*)(DIR*)> d(::opendir(dir.c_str()), ::closedir);
    if (!d) return;
    std::string fileName;
    while (const dirent* e = ::readdir(d.get())) {
        const std::string_view name(e->d_name);
        if (name.size() != length || name.compare(0, prefix.size(), prefix) != 0 ||
            name[prefix.size() + 8] != '.' ||
            name.compare(prefix.size() + 9, std::string_view::npos, extension) != 0)
            continue;
        fileName.assign(name.substr(prefix.size()));
        fn(fileName, std::string_view(fileName).substr(0, 8));
    }
}

} // namespace

std::string NextFileNumber(const std::string& path, const std::string& extension) {
    std::int32_t largest = -1;
    ForEachRecordEntry(path, extension, [&](const std::string&, std::string_view digits) {
        const std::string d(digits);
        if (IsAllDigits(d)) largest = std::max(largest, StrToInt(d));
    });
    if (largest >= kLargestNumber) throw EStoreError("No free record number");
    return PadNumber(largest + 1, 8);
}

StringList FindRecordFiles(const std::string& path, const std::string& extension) {
    StringList names;
    ForEachRecordEntry(path, extension, [&](const std::string& fileName, std::string_view) {
        names.push_back(fileName);
    });
    return names;
}

bool FileExists(const std::string& fileName) {
    struct stat st {};
    return ::stat(fileName.c_str(), &st) == 0 && !S_ISDIR(st.st_mode);
}

void DeleteFileQuietly(const std::string& fileName) {
    (void)::unlink(fileName.c_str());
}

} // namespace nodaria
