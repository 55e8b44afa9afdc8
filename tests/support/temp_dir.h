#pragma once
// Throw-away directories for tests: a registry directory reached through its path alone, and
// one that is also the working directory with NODARIA.INI naming it, as the program runs.

#include "store/directory_lock.h"
#include "store/settings.h"
#include "support/bytes.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <filesystem>
#include <initializer_list>
#include <stdexcept>
#include <string>
#include <vector>

namespace nodaria::test {

// A fresh directory under the system's temporary directory, removed with its contents.
class TempDir {
public:
    TempDir() {
        std::string pattern = (std::filesystem::temp_directory_path() / "nodaria-XXXXXX").string();
        if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
        dir_ = pattern + "/";
    }
    ~TempDir() {
        std::error_code ec;
        std::filesystem::remove_all(dir_, ec);
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    // The directory, ending in "/": the data path of a registry kept here.
    const std::string& Dir() const { return dir_; }
    std::string Path(const std::string& name) const { return dir_ + name; }

    // Writes a file of these lines, each followed by CR LF.
    void Write(const std::string& name, std::initializer_list<std::string> lines) const {
        Write(name, std::vector<std::string>(lines));
    }
    void Write(const std::string& name, const std::vector<std::string>& lines) const {
        WriteRaw(name, Crlf(lines));
    }
    void WriteRaw(const std::string& name, const std::string& bytes) const {
        if (!WriteBytes(Path(name), bytes)) throw std::runtime_error("cannot write " + Path(name));
    }
    // The file's bytes; empty when it is missing.
    std::string Read(const std::string& name) const { return ReadBytes(Path(name)); }
    bool Exists(const std::string& name) const { return std::filesystem::exists(Path(name)); }
    std::filesystem::file_time_type MTime(const std::string& name) const {
        return std::filesystem::last_write_time(Path(name));
    }
    // The names of the directory's entries, sorted. The lock file is left out: it names the
    // process holding the directory, not a record, and every window makes it.
    std::vector<std::string> Files() const {
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(dir_))
            if (entry.path().filename() != kLockFileName)
                names.push_back(entry.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }

private:
    std::string dir_;
};

// Makes a directory the working directory while it lives.
class WorkingDirectory {
public:
    explicit WorkingDirectory(const std::string& dir) : old_(std::filesystem::current_path()) {
        std::filesystem::current_path(dir);
    }
    ~WorkingDirectory() {
        std::error_code ec;
        std::filesystem::current_path(old_, ec);
    }
    WorkingDirectory(const WorkingDirectory&) = delete;
    WorkingDirectory& operator=(const WorkingDirectory&) = delete;

private:
    std::filesystem::path old_;
};

// A TempDir that is the working directory, with NODARIA.INI naming it as the data path.
class TempRegistry : public TempDir {
public:
    TempRegistry() : cwd_(Dir()) {
        WriteRaw("NODARIA.INI", "[SETTINGS]\r\nDATAPATH=" + Dir() + "\r\n");
        ResetDataDirAttempted();
    }

private:
    WorkingDirectory cwd_;
};

} // namespace nodaria::test
