#include "floor_support.h"

#include "report_support.h"

#include <benchmark/benchmark.h>
#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>

namespace nodaria::bench {

namespace {

[[noreturn]] void Fail(const std::string& what, const std::string& path) {
    throw std::runtime_error("cannot " + what + " " + path + ": " + std::strerror(errno));
}

} // namespace

std::vector<std::string> ListDirectory(const std::string& dir) {
    std::vector<std::string> names;
    DIR* d = ::opendir(dir.c_str());
    if (!d) Fail("list", dir);
    while (const dirent* e = ::readdir(d)) {
        const char* name = e->d_name;
        if (std::strcmp(name, ".") != 0 && std::strcmp(name, "..") != 0) names.emplace_back(name);
    }
    ::closedir(d);
    return names;
}

std::vector<std::string> OidFileNames(const std::vector<std::string>& listing) {
    std::vector<std::string> names;
    for (const std::string& name : listing)
        if (name.size() == 12 && name.compare(8, 4, ".OID") == 0) names.push_back(name);
    return names;
}

std::string ReadRaw(const std::string& path) {
    std::string bytes;
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return bytes;
    char buffer[8192];
    ssize_t n;
    while ((n = ::read(fd, buffer, sizeof buffer)) > 0)
        bytes.append(buffer, static_cast<std::size_t>(n));
    ::close(fd);
    return bytes;
}

void ReplaceRaw(const std::string& path, const std::string& bytes) {
    const auto slash = path.rfind('/');
    const std::string dir = slash == std::string::npos ? "." : path.substr(0, slash + 1);
    const std::string tmp = dir + "." + path.substr(slash + 1) + ".floor";
    const int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) Fail("create", tmp);
    for (std::size_t off = 0; off < bytes.size();) {
        const ssize_t n = ::write(fd, bytes.data() + off, bytes.size() - off);
        if (n <= 0) Fail("write", tmp);
        off += static_cast<std::size_t>(n);
    }
    if (::fsync(fd) != 0) Fail("sync", tmp);
    ::close(fd);
    if (::rename(tmp.c_str(), path.c_str()) != 0) Fail("rename", tmp);
    const int dirFd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dirFd < 0) Fail("open", dir);
    ::fsync(dirFd);
    ::close(dirFd);
}

void ReadSettingsRaw() {
    (void)ReadRaw("NODARIA.INI");
}

FloorFiles::FloorFiles(const std::string& dir)
    : parent(dir + "floor-parent.tmp"), child(dir + "floor-child.tmp") {}

FloorFiles::~FloorFiles() {
    ::unlink(parent.c_str());
    ::unlink(child.c_str());
}

double CreateFloor(const std::string& dir, const std::string& parentFile,
                   const std::string& childOid, const FloorFiles& files,
                   const std::string& childBytes) {
    const double start = NowNs();
    ReadSettingsRaw();
    benchmark::DoNotOptimize(ListDirectory(dir).size());
    ReadSettingsRaw();
    std::string parent = ReadRaw(parentFile);
    parent += "CHLD99999999" + childOid + "\r\n";
    ReplaceRaw(files.parent, parent);
    ReadSettingsRaw();
    ReplaceRaw(files.child, childBytes);
    return NowNs() - start;
}

double DeleteFloor(const std::string& dir, const std::string& parentFile, const FloorFiles& files) {
    const double start = NowNs();
    ReadSettingsRaw();
    benchmark::DoNotOptimize(ReadRaw(files.child).size()); // is it the record to delete?
    ReadSettingsRaw();
    ReplaceRaw(files.parent, ReadRaw(parentFile));
    ::unlink(files.child.c_str());
    ReadSettingsRaw();
    std::size_t bytes = 0;
    for (const std::string& name : OidFileNames(ListDirectory(dir))) {
        ReadSettingsRaw();
        bytes += ReadRaw(dir + name).size();
    }
    benchmark::DoNotOptimize(bytes);
    return NowNs() - start;
}

} // namespace nodaria::bench
