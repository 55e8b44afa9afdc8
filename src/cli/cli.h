#pragma once
// What the commands of nodaria-cli share: the data directory, arguments, output.

#include "registry/registry.h"
#include "store/vocabulary.h"
#include "tree/loaded_tree.h"

#include <optional>
#include <set>
#include <stdexcept>
#include <string>
#include <unordered_map>
#include <vector>

namespace nodaria::cli {

// Runs the command line (the arguments after the program's name) and returns the exit
// status; every message has been written when it returns.
int RunCommandLine(const std::vector<std::string>& args);

// Exit statuses.
inline constexpr int kOk = 0;
inline constexpr int kFound = 1;   // check found problems; find or show matched nothing
inline constexpr int kRefused = 1; // a writing command refused, before it wrote anything
inline constexpr int kError = 2;   // usage or I/O error

// An operation the registry refuses, with the refusal's own text; exits 1.
class Refusal : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// A command line the command cannot take; exits 2 with the command's usage.
class UsageError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

struct Context {
    std::optional<std::string> dataDir; // --data DIR
    // The data path as record file names are formed from it: --data DIR with a trailing "/",
    // else what the settings file names, read (and the key written when missing) as the
    // window reads it.
    std::string DataPath() const;
    // The same for a run that writes nothing: no settings key is written, no directory made.
    std::string DataPathUnchanged() const;
    bool FromSettings() const { return !dataDir; }
};

struct Command {
    const char* name;
    const char* synopsis; // "tree [--depth N]"
    const char* summary;  // one line for the command list
    const char* help;     // the rest of "COMMAND --help"
    int (*run)(Context&, const std::vector<std::string>& args);
};

extern const Command kTreeCommand;
extern const Command kShowCommand;
extern const Command kFindCommand;
extern const Command kCheckCommand;
extern const Command kImportCommand;
extern const Command kExportCommand;
extern const Command kEncodeCommand;
extern const Command kDecodeCommand;
extern const Command kAddCommand;
extern const Command kSetCommand;
extern const Command kRmCommand;
extern const Command kRaAddCommand;
extern const Command kMergeFileCommand;
extern const Command kMergeResolveCommand;
extern const Command kGitSetupCommand;

// Options of one command: flags, options with a value ("--depth 3" or "--depth=3"), options
// that may be given again (each value kept, in order), and the rest in order. "--" ends the
// options.
struct Args {
    std::set<std::string> flags;
    std::unordered_map<std::string, std::string> values;
    std::unordered_map<std::string, std::vector<std::string>> lists;
    std::vector<std::string> positionals;
};
Args ParseArgs(const std::vector<std::string>& args, const std::set<std::string>& flags,
               const std::set<std::string>& valued, const std::set<std::string>& repeated = {});

// Record texts are Latin-1; the terminal and the arguments are UTF-8.
void Print(const std::string& utf8);
// Output that could not be written (a full disk) is an I/O error, never a success.
void FlushOutput();
std::string ArgToLatin1(const std::string& arg);

// The tree as the window loads it at start-up, each record it skipped named on standard
// error: the window names them in one message and goes on, and so does every command.
class CommandTree : public LoadedTree {
public:
    explicit CommandTree(const std::string& dataPath);
    std::size_t Failures() const { return Report().Failures.size(); }
    // The registry of the tree's directory: the pages of its items are read through it, by
    // their bare file names (FileNameOf), as the window reads them.
    const Registry& Records() const { return registry_; }

private:
    Registry registry_;
};

// "OID:1.3" and "1.3" give "1.3"; "RA:ACME" gives "ACME".
std::string WithoutPrefix(const std::string& text, const char* prefix);

} // namespace nodaria::cli
