#pragma once
// Runs nodaria-cli as a child process in a given working directory.

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <fstream>
#include <string>
#include <vector>

namespace nodaria::test {

struct CliRun {
    int status = -1; // exit status; -1 when it did not exit
    std::string out;
    std::string err;
};

inline std::string Drain(int fd) {
    std::string text;
    char buf[65536];
    for (ssize_t n; (n = ::read(fd, buf, sizeof buf)) > 0;)
        text.append(buf, static_cast<std::size_t>(n));
    ::close(fd);
    return text;
}

// Runs program (found on the PATH when it has no "/") with args. Standard input is /dev/null;
// output goes to temporary files, so a large output cannot block, or standard output to the
// device named (/dev/full).
inline CliRun RunProgram(const std::string& program, const std::vector<std::string>& args,
                         const std::string& cwd = ".", const char* stdoutDevice = nullptr) {
    char outName[] = "/tmp/nodaria-cli-out-XXXXXX";
    char errName[] = "/tmp/nodaria-cli-err-XXXXXX";
    const int out = ::mkstemp(outName);
    const int err = ::mkstemp(errName);
    const pid_t child = ::fork();
    if (child == 0) {
        const int in = ::open("/dev/null", O_RDONLY);
        ::dup2(in, 0);
        ::dup2(stdoutDevice ? ::open(stdoutDevice, O_WRONLY) : out, 1);
        ::dup2(err, 2);
        if (::chdir(cwd.c_str()) != 0) ::_exit(127);
        std::vector<char*> argv{const_cast<char*>(program.c_str())};
        for (const auto& a : args)
            argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        ::execvp(program.c_str(), argv.data());
        ::_exit(127);
    }
    CliRun run;
    int status = 0;
    ::waitpid(child, &status, 0);
    if (WIFEXITED(status)) run.status = WEXITSTATUS(status);
    ::lseek(out, 0, SEEK_SET);
    ::lseek(err, 0, SEEK_SET);
    run.out = Drain(out);
    run.err = Drain(err);
    ::unlink(outName);
    ::unlink(errName);
    return run;
}

inline CliRun RunCli(const std::vector<std::string>& args, const std::string& cwd = ".",
                     const char* stdoutDevice = nullptr) {
    return RunProgram(NODARIA_CLI, args, cwd, stdoutDevice);
}

// RunCli with a watch on the child: killed once its resident memory passes maxRss bytes or it
// has run maxSeconds, so that a reader without a bound fails the test instead of the machine.
// Works alike under the sanitizers, which reserve far more address space than they touch.
struct WatchedRun {
    CliRun run;
    long peakRss = 0;    // bytes, as the kernel counted them for the child
    bool killed = false; // by the watch
};

inline long ResidentBytes(pid_t pid) {
    std::ifstream statm("/proc/" + std::to_string(pid) + "/statm");
    long size = 0, resident = 0;
    statm >> size >> resident;
    return resident * ::sysconf(_SC_PAGESIZE);
}

inline WatchedRun RunCliWatched(const std::vector<std::string>& args, const std::string& cwd,
                                long maxRss, int maxSeconds) {
    char outName[] = "/tmp/nodaria-cli-out-XXXXXX";
    char errName[] = "/tmp/nodaria-cli-err-XXXXXX";
    const int out = ::mkstemp(outName);
    const int err = ::mkstemp(errName);
    const pid_t child = ::fork();
    if (child == 0) {
        const int in = ::open("/dev/null", O_RDONLY);
        ::dup2(in, 0);
        ::dup2(out, 1);
        ::dup2(err, 2);
        if (::chdir(cwd.c_str()) != 0) ::_exit(127);
        std::vector<char*> argv{const_cast<char*>(NODARIA_CLI)};
        for (const auto& a : args)
            argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        ::execv(NODARIA_CLI, argv.data());
        ::_exit(127);
    }
    WatchedRun watched;
    int status = 0;
    rusage usage{};
    for (int waited = 0;; waited += 10) {
        if (::wait4(child, &status, WNOHANG, &usage) == child) break;
        if (!watched.killed && (ResidentBytes(child) > maxRss || waited > maxSeconds * 1000)) {
            ::kill(child, SIGKILL);
            watched.killed = true;
        }
        ::usleep(10000);
    }
    watched.peakRss = usage.ru_maxrss * 1024L;
    if (WIFEXITED(status)) watched.run.status = WEXITSTATUS(status);
    ::lseek(out, 0, SEEK_SET);
    ::lseek(err, 0, SEEK_SET);
    watched.run.out = Drain(out);
    watched.run.err = Drain(err);
    ::unlink(outName);
    ::unlink(errName);
    return watched;
}

} // namespace nodaria::test
