#pragma once
// A throw-away data directory filled with record files written as lines, for the tests of
// the commands that work on a whole registry.

#include "store/directory_lock.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <iterator>
#include <map>
#include <string>
#include <vector>

namespace nodaria::test {

// Record lines, each ended by CR LF as the writer ends them.
inline std::string RecordBytes(std::initializer_list<std::string> lines) {
    std::string bytes;
    for (const auto& line : lines)
        bytes += line + "\r\n";
    return bytes;
}

class RegistryDir {
public:
    RegistryDir() {
        std::string pattern = (std::filesystem::temp_directory_path() / "nodaria-XXXXXX").string();
        dir_ = ::mkdtemp(pattern.data());
        EXPECT_FALSE(dir_.empty());
    }
    ~RegistryDir() { std::filesystem::remove_all(dir_); }
    RegistryDir(const RegistryDir&) = delete;
    RegistryDir& operator=(const RegistryDir&) = delete;

    // The data path: the directory with its trailing separator.
    std::string Path() const { return dir_ + "/"; }
    std::string Dir() const { return dir_; }

    void Write(const std::string& name, const std::string& bytes) const {
        std::ofstream(Path() + name, std::ios::binary) << bytes;
    }
    std::string Read(const std::string& name) const {
        std::ifstream in(Path() + name, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    bool Exists(const std::string& name) const { return std::filesystem::exists(Path() + name); }
    // Every file's name and bytes, but the writers' lock file, which is not the registry's.
    std::map<std::string, std::string> Snapshot() const {
        std::map<std::string, std::string> files;
        for (const auto& entry : std::filesystem::directory_iterator(dir_)) {
            const std::string name = entry.path().filename().string();
            if (name != kLockFileName) files[name] = Read(name);
        }
        return files;
    }

private:
    std::string dir_;
};

} // namespace nodaria::test
