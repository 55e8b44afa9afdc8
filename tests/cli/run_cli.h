#pragma once
// Runs nodaria-cli as a child process in a given working directory.

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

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

} // namespace nodaria::test
