#pragma once
// Runs git for the commands that work with the repository a data directory is kept in. git
// is started with an argument vector, never through a shell, and with literal pathspecs, so a
// path the user gave is always only a path.

#include <string>
#include <vector>

namespace nodaria::cli {

struct GitRun {
    int status = -1; // the exit status; -1 when git could not be started or did not exit
    std::string out;
    std::string err;
    bool Ok() const { return status == 0; }
};

// git -C dir --literal-pathspecs ARGS..., with input on standard input.
GitRun RunGit(const std::string& dir, const std::vector<std::string>& args,
              const std::string& input = std::string());

// As RunGit, but a failure is thrown with git's own message and the command named.
std::string GitOutput(const std::string& dir, const std::vector<std::string>& args,
                      const std::string& input = std::string());

// The repository around a data directory: the way up to its top ("../../", "" at the top)
// and the data directory's path inside it ("" at the top, else ending in "/"). Throws when
// the directory is in no git work tree.
struct GitPlace {
    std::string up;
    std::string prefix;
};
GitPlace FindGitPlace(const std::string& dir);

// The directory a data path names; refused when it is a prefix of file names (no "/" at its
// end), which the commands that run git do not take.
std::string DataDirectoryOf(const std::string& dataPath);

// A rebase (or git am) is under way in the repository dir is in: it replays commits one at a
// time, "ours" is the branch rebased onto, and no post-merge hook runs after it.
bool RebaseUnderWay(const std::string& dir);

// git runs this process within a merge that merge-resolve follows: git merge, or a git pull
// that merges. Not a rebase, cherry-pick, revert or stash, which replay changes.
bool WithinAMerge(const std::string& dir);

// NUL-separated fields of git's -z output.
std::vector<std::string> SplitNul(const std::string& text);

} // namespace nodaria::cli
