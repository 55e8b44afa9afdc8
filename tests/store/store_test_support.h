#pragma once
// Shared helpers of the record store tests: a fresh working directory per test, byte-exact
// file access, and forked children for tests that drop privileges or change mounts.

#include "support/bytes.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <set>
#include <string>

namespace nodaria::test {

inline std::string Fixture(const std::string& name) {
    return ReadBytes(std::string(NODARIA_FIXTURES) + "/store/" + name);
}

// Entry names of a directory, sorted.
inline std::set<std::string> DirEntries(const std::string& dir = ".") {
    std::set<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(dir))
        names.insert(e.path().filename().string());
    return names;
}

// Each test runs in a new empty directory that is also the working directory, because the
// settings file is always "./NODARIA.INI".
class StoreTest : public ::testing::Test {
private:
    TempDir dir_;
    WorkingDirectory cwd_{dir_.Dir()};
};

// Runs body in a forked child. body returns "" on success, "SKIP: why" when the test cannot
// run here, or the failure's description. gtest assertions do not cross the fork, so the
// verdict comes back through a pipe.
inline std::string RunInChild(const std::function<std::string()>& body) {
    int fds[2];
    if (::pipe(fds) != 0) return "pipe failed";
    const pid_t pid = ::fork();
    if (pid < 0) return "fork failed";
    if (pid == 0) {
        ::close(fds[0]);
        std::string verdict;
        try {
            verdict = body();
        } catch (const std::exception& e) {
            verdict = std::string("unexpected exception: ") + e.what();
        }
        const char* p = verdict.data();
        std::size_t left = verdict.size();
        while (left > 0) {
            const ssize_t n = ::write(fds[1], p, left);
            if (n <= 0) break;
            p += n;
            left -= static_cast<std::size_t>(n);
        }
        ::_exit(0);
    }
    ::close(fds[1]);
    std::string verdict;
    char buf[512];
    ssize_t n;
    while ((n = ::read(fds[0], buf, sizeof buf)) > 0)
        verdict.append(buf, static_cast<std::size_t>(n));
    ::close(fds[0]);
    int status = 0;
    ::waitpid(pid, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return "child died: status " + std::to_string(status) + " " + verdict;
    return verdict;
}

// Expects an empty verdict; a "SKIP: " verdict skips the calling test.
#define NODARIA_EXPECT_CHILD(verdict)                                                              \
    do {                                                                                           \
        const std::string v_ = (verdict);                                                          \
        if (v_.rfind("SKIP: ", 0) == 0) GTEST_SKIP() << v_.substr(6);                              \
        EXPECT_EQ(v_, "");                                                                         \
    } while (0)

} // namespace nodaria::test
