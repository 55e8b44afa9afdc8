#include "store/numbering.h"

#include "store/file_ops.h"
#include "store/store_error.h"
#include "text/text.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <memory>
#include <string_view>

namespace nodaria {

namespace {

constexpr std::int32_t kLargestNumber = 99999999;

struct SearchDir {
    std::string dir;    // the directory searched
    std::string prefix; // a literal start of every entry name
};

// The data path is a text prefix: its part up to the last "/" is the directory searched, the
// rest a literal start of every entry name.
SearchDir SplitDataPath(const std::string& path) {
    const std::string dir = DirectoryPart(path);
    if (dir.empty()) return {".", path};
    return {dir, path.substr(dir.size())};
}

// fn gets the name after the prefix of every entry that match accepts. A missing directory
// holds nothing; a directory that cannot be listed to its end is thrown, never taken for a
// shorter one: a number would be given out twice.
template <class Match, class F> void ForEachEntry(const std::string& path, Match&& match, F&& fn) {
    const SearchDir where = SplitDataPath(path);
    FileOps& ops = CurrentFileOps();
    // readdir rather than std::filesystem: a registry directory holds 100,000 entries and
    // this scan runs on every creation, so no per-entry allocation.
    const std::unique_ptr<DIR, int (*)(DIR*)> d(ops.OpenDir(where.dir), ::closedir);
    if (!d) {
        if (errno == ENOENT) return;
        ThrowIoError(errno, where.dir);
    }
    std::string fileName;
    for (;;) {
        errno = 0;
        const dirent* e = ops.ReadDir(d.get());
        if (e == nullptr) {
            if (errno != 0) ThrowIoError(errno, where.dir);
            break;
        }
        const std::string_view name(e->d_name);
        if (name.size() < where.prefix.size() ||
            name.compare(0, where.prefix.size(), where.prefix) != 0)
            continue;
        const std::string_view rest = name.substr(where.prefix.size());
        if (!match(rest)) continue;
        fileName.assign(rest);
        fn(fileName);
    }
}

bool EightCharacterName(std::string_view name, std::string_view extension) {
    return name.size() == 9 + extension.size() && name[8] == '.' && name.substr(9) == extension;
}

} // namespace

bool MatchesRecordMask(std::string_view name, std::string_view extension) {
    if (name.size() < extension.size() + 1) return false;
    const std::size_t dot = name.size() - extension.size() - 1;
    return dot <= 8 && name[dot] == '.' && name.substr(dot + 1) == extension &&
           name.substr(0, dot).find('.') == std::string_view::npos;
}

std::string NextFileNumber(const std::string& path, const std::string& extension) {
    std::int32_t largest = -1;
    ForEachEntry(
        path, [&](std::string_view name) { return EightCharacterName(name, extension); },
        [&](const std::string& name) {
            const std::string digits = name.substr(0, 8);
            if (IsAllDigits(digits)) largest = std::max(largest, StrToInt(digits));
        });
    if (largest >= kLargestNumber) throw EStoreError("No free record number");
    return PadNumber(largest + 1, 8);
}

StringList FindRecordFiles(const std::string& path, const std::string& extension) {
    StringList names;
    ForEachEntry(
        path, [&](std::string_view name) { return EightCharacterName(name, extension); },
        [&](const std::string& name) { names.push_back(name); });
    return names;
}

StringList SearchRecordMask(const std::string& path, const std::string& extension) {
    StringList names;
    ForEachEntry(
        path, [&](std::string_view name) { return MatchesRecordMask(name, extension); },
        [&](const std::string& name) { names.push_back(name); });
    return names;
}

bool FileExists(const std::string& fileName) {
    struct stat st {};
    return ::stat(fileName.c_str(), &st) == 0 && !S_ISDIR(st.st_mode);
}

EntryState StatEntry(const std::string& fileName) {
    struct stat st {};
    if (::stat(fileName.c_str(), &st) == 0) return EntryState::Present;
    // A missing directory on the way leaves the file as missing as a missing name does.
    if (errno == ENOENT || errno == ENOTDIR) return EntryState::Absent;
    ThrowIoError(errno, fileName);
}

void DeleteFileQuietly(const std::string& fileName) {
    (void)::unlink(fileName.c_str());
}

} // namespace nodaria
