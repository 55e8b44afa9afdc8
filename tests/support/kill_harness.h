#pragma once
// Kill tests: a forked child runs one registry operation and dies by SIGKILL right before
// its nth file call that changes the disk; the parent then looks at what is left. Plain C++
// without Qt, so the fork is safe.

#include "registry/registry.h"
#include "store/file_ops.h"
#include "store/oid_file.h"
#include "store/ra_file.h"
#include "text/text.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace nodaria::test {

// Real calls, but the call numbered `at` among those that change the disk (opening for
// writing, writing, syncing, closing a written file, renaming, unlinking) kills the process
// right before it runs, or fails with errorCode when one is given. Reads pass uncounted.
class StepFileOps : public FileOps {
public:
    explicit StepFileOps(int at, int errorCode = 0) : at_(at), errorCode_(errorCode) {}
    int Open(const std::string& path, int flags, mode_t mode) override {
        const bool writes = (flags & (O_WRONLY | O_RDWR | O_CREAT | O_TRUNC)) != 0;
        if (writes && Fails()) return -1;
        const int fd = FileOps::Open(path, flags, mode);
        if (writes && fd >= 0) written_.insert(fd);
        return fd;
    }
    ssize_t Write(int fd, const void* buf, std::size_t count) override {
        return Fails() ? -1 : FileOps::Write(fd, buf, count);
    }
    int Fsync(int fd) override { return Fails() ? -1 : FileOps::Fsync(fd); }
    int Close(int fd) override {
        const bool fails = written_.erase(fd) > 0 && Fails();
        const int rc = FileOps::Close(fd); // a failing close still releases the descriptor
        if (fails) errno = errorCode_;
        return fails ? -1 : rc;
    }
    int Rename(const std::string& from, const std::string& to) override {
        return Fails() ? -1 : FileOps::Rename(from, to);
    }
    int RenameNoReplace(const std::string& from, const std::string& to) override {
        return Fails() ? -1 : FileOps::RenameNoReplace(from, to);
    }
    int Link(const std::string& from, const std::string& to) override {
        return Fails() ? -1 : FileOps::Link(from, to);
    }
    int FsyncDir(const std::string& dir) override { return Fails() ? -1 : FileOps::FsyncDir(dir); }
    int Unlink(const std::string& path) override { return Fails() ? -1 : FileOps::Unlink(path); }
    // How many counted calls were made.
    int Steps() const { return count_; }

private:
    bool Fails() {
        if (++count_ != at_) return false;
        if (errorCode_ == 0) ::raise(SIGKILL);
        errno = errorCode_;
        return true;
    }
    int at_;
    int errorCode_;
    int count_ = 0;
    std::set<int> written_;
};

enum class ChildEnd { Killed, Completed, Failed };

// Forks; the child runs op with the calls killed at `at` and leaves without running any
// destructor of the parent's. An exception out of op counts as Failed.
inline ChildEnd RunKilledAt(int at, const std::function<void()>& op) {
    const pid_t pid = ::fork();
    if (pid < 0) std::abort();
    if (pid == 0) {
        int code = 0;
        try {
            StepFileOps ops(at);
            ScopedFileOps scoped(ops);
            op();
        } catch (...) {
            code = 1;
        }
        ::_exit(code);
    }
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0) {
    }
    if (WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) return ChildEnd::Killed;
    return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? ChildEnd::Completed : ChildEnd::Failed;
}

namespace kill_detail {

inline bool IsRecordName(const std::string& name, const std::string& ext) {
    return name.size() == 9 + ext.size() && IsAllDigits(name.substr(0, 8)) && name[8] == '.' &&
           name.compare(9, std::string::npos, ext) == 0;
}

inline std::vector<std::string> RecordNames(const std::string& dir, const std::string& ext) {
    std::vector<std::string> names;
    if (DIR* d = ::opendir(dir.c_str())) {
        while (const dirent* e = ::readdir(d))
            if (IsRecordName(e->d_name, ext)) names.push_back(e->d_name);
        ::closedir(d);
    }
    return names;
}

} // namespace kill_detail

// What is wrong with the registry in dir (a path ending in "/"): a link that names no file
// or a file holding another record, a number linked twice, a record whose SELF number is
// not its file's. Records nothing links are no fault. Empty when all is well.
inline std::vector<std::string> RegistryFaults(const std::string& dir) {
    using kill_detail::RecordNames;
    std::vector<std::string> faults;
    std::map<std::string, std::string> linkedBy; // number -> the file that links it

    const auto link = [&](const std::string& from, const std::string& number) {
        const auto [it, added] = linkedBy.emplace(number, from);
        if (!added) faults.push_back(number + " linked by " + it->second + " and " + from);
    };

    std::map<std::string, OidDef> oids;
    for (const std::string& name : RecordNames(dir, "OID")) {
        OidDef rec;
        if (!ReadOidFile(dir + name, rec))
            faults.push_back(name + " does not read");
        else if (rec.FileId != name.substr(0, 8))
            faults.push_back(name + " holds SELF " + rec.FileId);
        oids.emplace(name.substr(0, 8), std::move(rec));
    }
    for (const auto& [number, rec] : oids) {
        for (const std::string& entry : rec.Children) {
            const std::string child = FileIdOf(entry);
            const std::string where = number + ".OID links " + entry;
            link(number + ".OID", child);
            const auto it = oids.find(child);
            if (child == "00000000")
                faults.push_back(where + ": the root itself");
            else if (it == oids.end())
                faults.push_back(where + ": no such file");
            else if (it->second.FileId != child || it->second.Oid != TailOf(entry))
                faults.push_back(where + ": the file holds " + it->second.FileId + it->second.Oid);
        }
    }

    linkedBy.clear();
    std::map<std::string, RaDef> ras;
    for (const std::string& name : RecordNames(dir, "RA_")) {
        RaDef rec;
        if (!ReadRaFile(dir + name, rec))
            faults.push_back(name + " does not read");
        else if (rec.FileId != name.substr(0, 8))
            faults.push_back(name + " holds SELF " + rec.FileId);
        ras.emplace(name.substr(0, 8), std::move(rec));
    }
    if (const auto root = ras.find("00000000"); root != ras.end()) {
        for (const std::string& entry : root->second.Children) {
            const std::string ra = FileIdOf(entry);
            const std::string where = "00000000.RA_ links " + entry;
            link("00000000.RA_", ra);
            const auto it = ras.find(ra);
            if (ra == "00000000")
                faults.push_back(where + ": the root itself");
            else if (it == ras.end())
                faults.push_back(where + ": no such file");
            else if (it->second.RaName != TailOf(entry))
                faults.push_back(where + ": the file holds " + it->second.RaName);
        }
    }
    return faults;
}

// The registry as a freshly loaded tree knows it: every OID reachable from the root through
// links to files that hold the record the link names, with its parent, and the RAs the RA
// root lists; besides, the numbers that every link read names, dangling or not.
struct KnownRegistry {
    struct Oid {
        OidRef self;
        OidRef parent;
    };
    std::vector<Oid> oids; // the root not among them
    std::vector<RaRef> ras;
    LinkedNumbers linkedOids;
    LinkedNumbers linkedRas;
};

inline KnownRegistry Walk(const std::string& dir) {
    KnownRegistry known;
    std::vector<OidRef> pending{OidRef{}};
    std::set<std::int32_t> seen{0};
    while (!pending.empty()) {
        const OidRef parent = pending.back();
        pending.pop_back();
        OidDef rec;
        if (!ReadOidFile(dir + PadNumber(parent.Number, 8) + ".OID", rec)) continue;
        for (const std::string& entry : rec.Children) {
            const std::string number = FileIdOf(entry);
            if (number.size() != 8 || !IsAllDigits(number)) continue;
            const OidRef child{StrToInt(number), TailOf(entry)};
            known.linkedOids.insert(child.Number);
            OidDef file;
            if (child.Number == 0 || !seen.insert(child.Number).second ||
                !ReadOidFile(dir + number + ".OID", file) || file.FileId != number ||
                file.Oid != child.Oid)
                continue;
            known.oids.push_back({child, parent});
            pending.push_back(child);
        }
    }
    RaDef root;
    if (ReadRaFile(dir + "00000000.RA_", root)) {
        for (const std::string& entry : root.Children) {
            const std::string number = FileIdOf(entry);
            if (number.size() != 8 || !IsAllDigits(number)) continue;
            known.linkedRas.insert(StrToInt(number));
            if (number != "00000000") known.ras.push_back({StrToInt(number), TailOf(entry)});
        }
    }
    return known;
}

// Calls op(at) for at = 1, 2, ... until the child completes without being killed, at most
// `limit` times; returns how many kill points the operation had. op runs in the child.
inline int ForEachKillPoint(int limit, const std::function<void(int)>& before,
                            const std::function<void()>& op,
                            const std::function<void(int, ChildEnd)>& after) {
    for (int at = 1; at <= limit; ++at) {
        before(at);
        const ChildEnd end = RunKilledAt(at, op);
        after(at, end);
        if (end != ChildEnd::Killed) return at - 1;
    }
    return limit;
}

} // namespace nodaria::test
