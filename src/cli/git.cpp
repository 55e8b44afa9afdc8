/*
 * Starts git as a child process and turns its answers into values for the commands. RunGit does
 * the work for the others: it fills a scratch file with the input, starts git on three such files,
 * waits for its end and only then reads what it wrote. GitOutput adds an exception on failure. The
 * functions that find the data directory's place and tell a merge from a rebase build on these
 * two, and keep no state between calls.
 */
#include "cli/git.h"

#include "store/store_error.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>
#include <string_view>

namespace nodaria::cli {

namespace {

// A file under the temporary directory, removed when it goes: git's standard streams go
// through files, so neither side can block on a full pipe.
class ScratchFile {
public:
    ScratchFile() {
        const char* tmp = std::getenv("TMPDIR");
        name_ = std::string(tmp && *tmp ? tmp : "/tmp") + "/nodaria-git-XXXXXX";
        // mkstemp puts the real name over the X's in name_. The file is unlinked at once but lives
        // on while a descriptor is open, so it goes even if the process is killed; name_ then
        // serves error messages only.
        fd_ = ::mkstemp(name_.data());
        if (fd_ < 0) ThrowIoError(errno, name_);
        ::unlink(name_.c_str());
    }
    ~ScratchFile() { ::close(fd_); }
    ScratchFile(const ScratchFile&) = delete;
    ScratchFile& operator=(const ScratchFile&) = delete;

    int Fd() const { return fd_; }
    // A write may take only part of the bytes, so the loop goes on from where it stopped. The
    // rewind at the end is needed because git shares this descriptor's offset: without it, git
    // would start reading at the end and see no input.
    void Write(const std::string& bytes) {
        for (std::size_t done = 0; done < bytes.size();) {
            const ssize_t n = ::write(fd_, bytes.data() + done, bytes.size() - done);
            if (n < 0 && errno == EINTR) continue;
            if (n < 0) ThrowIoError(errno, name_);
            done += static_cast<std::size_t>(n);
        }
        ::lseek(fd_, 0, SEEK_SET);
    }
    // git's writes moved the shared offset to the end of its output, so reading starts with a
    // rewind.
    std::string ReadAll() const {
        std::string text;
        ::lseek(fd_, 0, SEEK_SET);
        char buf[65536];
        for (ssize_t n; (n = ::read(fd_, buf, sizeof buf)) != 0;) {
            if (n < 0 && errno == EINTR) continue;
            if (n < 0) ThrowIoError(errno, name_);
            text.append(buf, static_cast<std::size_t>(n));
        }
        return text;
    }

private:
    std::string name_;
    int fd_ = -1;
};

} // namespace

GitRun RunGit(const std::string& dir, const std::vector<std::string>& args,
              const std::string& input) {
    ScratchFile in, out, err;
    in.Write(input);
    std::vector<std::string> argv = {"git", "-C", dir, "--literal-pathspecs"};
    argv.insert(argv.end(), args.begin(), args.end());
    // The pointers lead into argv's strings, so argv must not change from here until git is
    // started.
    std::vector<char*> pointers;
    pointers.reserve(argv.size() + 1);
    for (auto& arg : argv)
        pointers.push_back(arg.data());
    pointers.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, in.Fd(), 0);
    posix_spawn_file_actions_adddup2(&actions, out.Fd(), 1);
    posix_spawn_file_actions_adddup2(&actions, err.Fd(), 2);
    pid_t child = 0;
    const int spawned = posix_spawnp(&child, "git", &actions, nullptr, pointers.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    GitRun run;
    // posix_spawnp returns the error number rather than leaving it in errno. The status stays -1,
    // so Ok() is false.
    if (spawned != 0) {
        run.err = "git could not be started: " + IoErrorText(spawned, "git");
        return run;
    }
    int status = 0;
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    // A git ended by a signal has no exit status and leaves -1 too.
    if (WIFEXITED(status)) run.status = WEXITSTATUS(status);
    run.out = out.ReadAll();
    run.err = err.ReadAll();
    return run;
}

std::string GitOutput(const std::string& dir, const std::vector<std::string>& args,
                      const std::string& input) {
    GitRun run = RunGit(dir, args, input);
    if (!run.Ok()) {
        std::string message = run.err;
        while (!message.empty() && (message.back() == '\n' || message.back() == '\r'))
            message.pop_back();
        throw std::runtime_error("git " + (args.empty() ? std::string() : args.front()) +
                                 " failed" + (message.empty() ? "" : ": " + message));
    }
    // run.out is a member, which a plain return would copy.
    return std::move(run.out);
}

namespace {

std::string OneLine(std::string text) {
    if (!text.empty() && text.back() == '\n') text.pop_back();
    return text;
}

} // namespace

// For a data directory data/reg/ below the top, the place is "../../" and "data/reg/".
GitPlace FindGitPlace(const std::string& dir) {
    const GitRun up = RunGit(dir, {"rev-parse", "--show-cdup"});
    if (!up.Ok()) throw std::runtime_error(dir + " is not in a git work tree");
    return {OneLine(up.out), OneLine(GitOutput(dir, {"rev-parse", "--show-prefix"}))};
}

std::string DataDirectoryOf(const std::string& dataPath) {
    if (dataPath.empty()) return ".";
    if (dataPath.back() != '/')
        throw std::runtime_error("the data path " + dataPath +
                                 " is no directory (it does not end in /)");
    return dataPath;
}

// git keeps one of these two directories while it replays commits, so either one existing is the
// sign. When git cannot answer, the result is false.
bool RebaseUnderWay(const std::string& dir) {
    const GitRun paths =
        RunGit(dir, {"rev-parse", "--git-path", "rebase-merge", "--git-path", "rebase-apply"});
    if (!paths.Ok()) return false;
    for (std::size_t pos = 0; pos < paths.out.size();) {
        const auto end = std::min(paths.out.find('\n', pos), paths.out.size());
        std::string path = paths.out.substr(pos, end - pos);
        pos = end + 1;
        // Relative to dir, as git -C dir prints it.
        if (!path.starts_with("/")) path = (dir.ends_with("/") ? dir : dir + "/") + path;
        struct stat st {};
        if (::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) return true;
    }
    return false;
}

bool WithinAMerge(const std::string& dir) {
    // git merge names itself here, and so does git pull, which may rebase instead.
    const char* action = std::getenv("GIT_REFLOG_ACTION");
    const std::string_view what = action ? action : "";
    if (what.starts_with("merge")) return true;
    return what.starts_with("pull") && !RebaseUnderWay(dir);
}

// A NUL ends a field rather than parting two: a, NUL, b, NUL gives a and b with no empty third,
// while two NULs in a row give an empty field between them.
std::vector<std::string> SplitNul(const std::string& text) {
    std::vector<std::string> fields;
    for (std::size_t pos = 0; pos < text.size();) {
        auto end = text.find('\0', pos);
        if (end == std::string::npos) end = text.size();
        fields.push_back(text.substr(pos, end - pos));
        pos = end + 1;
    }
    return fields;
}

} // namespace nodaria::cli
