/*
 * Prepares a git repository so that git calls nodaria-cli to merge records, before commits and
 * after merges. RunGitSetup finds the top of the work tree, then has the attribute and ignore
 * lines, the configuration and the hooks put in place in turn. Each step compares what is there
 * with what it wants, writes only what is lacking or different and returns its part of the report.
 * The report is printed once at the end; a step that throws ends the run, with the earlier steps'
 * work kept.
 */
#include "cli/cli.h"
#include "cli/git.h"
#include "store/file_ops.h"
#include "store/store_error.h"

#include <sys/stat.h>

#include <cerrno>
#include <iterator>
#include <string>
#include <vector>

namespace nodaria::cli {
namespace {

// Marks a hook file as written here: WriteHooks replaces a file that holds this text and leaves
// others alone. With another wording, hooks from earlier runs would count as someone else's.
constexpr const char* kHookMark = "# Written by nodaria-cli git-setup";

// The name after merge= ties these patterns to the merge.nodaria keys in kConfig; the two must
// agree.
const std::vector<std::string> kAttributes = {"*.OID merge=nodaria", "*.RA_ merge=nodaria"};
// The lock names the process and host that hold it: no record, and no file to share.
const std::vector<std::string> kIgnored = {".nodaria.lock"};

struct ConfigValue {
    const char* key;
    const char* value;
    const char* why;
};
// git fills in %O with the base, %A with ours, %B with theirs and %P with the path, in the order
// merge-file takes its arguments.
const ConfigValue kConfig[] = {
    {"merge.nodaria.name", "Nodaria record merge, field by field", "the merge driver's name"},
    {"merge.nodaria.driver", "nodaria-cli merge-file %O %A %B %P",
     "record files merge field by field"},
    // Record files never move: a rename guessed between two similar records would carry one
    // record's edit into another.
    {"merge.renames", "false", "no record is taken for another, renamed"},
    // A rebase replays commits one at a time and runs no post-merge hook: numbers both sides
    // used would stay in conflict.
    {"pull.rebase", "false", "git pull merges"},
};

// The text in what goes into the hook file as well as the report, so a change to it makes the next
// run write the hook again.
struct Hook {
    const char* name;
    const char* command;
    const char* what;
};
const Hook kHooks[] = {
    {"pre-commit", "check", "checks the registry before every commit"},
    {"post-merge", "merge-resolve", "gives records both sides numbered alike their own numbers"},
};

// A missing file is no error: exists becomes false and the text is empty. errno is cleared first
// so that a 0 after a failure can be told from a system error.
std::string Slurp(const std::string& fileName, bool& exists) {
    std::string bytes;
    errno = 0;
    exists = ReadWholeFile(fileName, bytes);
    if (!exists && errno != ENOENT)
        throw EInOutError(errno, errno ? IoErrorText(errno, fileName) : "not a regular file",
                          fileName);
    return bytes;
}

// Adds the lines the file lacks at its end.
std::string AddLines(const std::string& fileName, const std::string& shown,
                     const std::vector<std::string>& lines) {
    bool exists = false;
    std::string bytes = Slurp(fileName, exists);
    std::string report;
    std::string added;
    for (const std::string& text : lines) {
        // A whole line must match: as the only one, the first, one in the middle, or the last
        // without a line break.
        const bool present = bytes == text || bytes.starts_with(text + "\n") ||
                             bytes.find("\n" + text + "\n") != std::string::npos ||
                             bytes.ends_with("\n" + text);
        if (present) {
            report += shown + ": " + text + " (already there)\n";
            continue;
        }
        added += text + "\n";
        report += shown + ": added " + text + "\n";
    }
    if (!added.empty()) {
        // Without this, a file ending in "*.o" would get "*.o.nodaria.lock" as its last line.
        if (!bytes.empty() && bytes.back() != '\n') bytes += "\n";
        SaveFileAtomically(fileName, bytes + added);
    }
    return report;
}

std::string WriteConfig(const std::string& dir, const std::string& prefix) {
    std::vector<ConfigValue> values(std::begin(kConfig), std::end(kConfig));
    // The hooks run at the top of the work tree and find the data directory from there.
    const std::string data = prefix.empty() ? "." : prefix;
    // The entry holds a bare pointer into data, so data must live as long as values is read.
    values.push_back({"nodaria.data", data.c_str(), "the hooks find the data directory"});
    std::string report;
    for (const auto& [key, value, why] : values) {
        // git config --get fails for a key that is not set, and ends a value it prints with a line
        // break, hence the one added for the comparison.
        const GitRun now = RunGit(dir, {"config", "--local", "--get", key});
        if (now.Ok() && now.out == value + std::string("\n")) {
            report += "git config " + std::string(key) + " (already set)\n";
            continue;
        }
        GitOutput(dir, {"config", "--local", key, value});
        report += "git config " + std::string(key) + " \"" + value + "\": " + why + "\n";
    }
    return report;
}

// exec makes the command's exit status the hook's own, so a failing check stops the commit. The
// data directory is read from the configuration at each run, and the quotes keep a path with
// blanks one argument.
std::string HookText(const Hook& hook) {
    return std::string("#!/bin/sh\n") + kHookMark + ": it " + hook.what +
           ".\n"
           "exec nodaria-cli --data \"$(git config --get nodaria.data)\" " +
           hook.command + "\n";
}

// A hook of someone else's is left alone.
std::string WriteHooks(const std::string& dir, bool& leftAlone) {
    // Asking git for the path honours core.hooksPath and linked work trees.
    std::string hooks = GitOutput(dir, {"rev-parse", "--git-path", "hooks"});
    if (!hooks.empty() && hooks.back() == '\n') hooks.pop_back();
    if (!hooks.starts_with("/")) hooks = (dir.ends_with("/") ? dir : dir + "/") + hooks;
    ::mkdir(hooks.c_str(), 0755);
    std::string report;
    for (const Hook& hook : kHooks) {
        const std::string fileName = hooks + "/" + hook.name;
        const std::string text = HookText(hook);
        bool exists = false;
        const std::string now = Slurp(fileName, exists);
        struct stat st {};
        // git runs a hook only when it is executable, so the right text without that permission is
        // written again.
        const bool executable = ::stat(fileName.c_str(), &st) == 0 && (st.st_mode & S_IXUSR);
        if (exists && now == text && executable) {
            report += std::string("hook ") + hook.name + " (already there)\n";
            continue;
        }
        if (exists && now.find(kHookMark) == std::string::npos) {
            report += std::string("hook ") + hook.name + " left alone: " + fileName +
                      " is not ours; add to it: nodaria-cli --data \"$(git config --get "
                      "nodaria.data)\" " +
                      hook.command + "\n";
            leftAlone = true;
            continue;
        }
        SaveFileAtomically(fileName, text);
        if (::chmod(fileName.c_str(), 0755) != 0) ThrowIoError(errno, fileName);
        report += std::string("hook ") + hook.name + " written: it " + hook.what + "\n";
    }
    return report;
}

int RunGitSetup(Context& context, const std::vector<std::string>& args) {
    const Args parsed = ParseArgs(args, {}, {});
    if (!parsed.positionals.empty()) throw UsageError("git-setup takes no arguments");
    const std::string dir = DataDirectoryOf(context.DataPath());
    // Throws outside a work tree, before anything is written.
    const GitPlace place = FindGitPlace(dir);
    bool leftAlone = false;
    // With dir "repo/data/" and up "../" this is "repo/data/../"; dir may also be ".", which needs
    // its slash.
    const std::string top = (dir.ends_with("/") ? dir : dir + "/") + place.up;
    std::string report = AddLines(top + ".gitattributes", ".gitattributes", kAttributes);
    report += AddLines(top + ".gitignore", ".gitignore", kIgnored);
    report += WriteConfig(dir, place.prefix);
    report += WriteHooks(dir, leftAlone);
    Print(report);
    return leftAlone ? kFound : kOk;
}

} // namespace

const Command kGitSetupCommand = {
    "git-setup", "git-setup", "sets up the git repository the data directory is kept in",
    "Makes git merge the registry's branches record by record, in the repository that holds\n"
    "the data directory, and says what it wrote. Run it again at any time: what is in place\n"
    "stays as it is.\n"
    "\n"
    "  .gitattributes   *.OID merge=nodaria and *.RA_ merge=nodaria, at the top of the work\n"
    "                   tree (commit it, so that every clone has it)\n"
    "  .gitignore       .nodaria.lock, the lock file of the program that writes\n"
    "  git config       merge.nodaria.driver \"nodaria-cli merge-file %O %A %B %P\", its name,\n"
    "                   nodaria.data (the data directory, for the hooks) and merge.renames\n"
    "                   false: record files never move, and a rename guessed between two\n"
    "                   similar records would carry one record's edit into another;\n"
    "                   pull.rebase false: git pull merges, since merge-resolve follows a\n"
    "                   merge, not a rebase, which replays commits one at a time\n"
    "  hooks            pre-commit runs 'nodaria-cli check', post-merge runs\n"
    "                   'nodaria-cli merge-resolve'\n"
    "\n"
    "The configuration and the hooks belong to one clone: run git-setup in every clone.\n"
    "A hook that git-setup did not write is left alone, with the line to add to it, and the\n"
    "exit status is then 1. nodaria-cli must be on the PATH when git runs.\n",
    RunGitSetup};

} // namespace nodaria::cli
