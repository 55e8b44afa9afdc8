// The command line of nodaria-cli: the global options, the command table and the help.

#include "cli/cli.h"
#include "registry/registry.h"
#include "registry/rules.h"
#include "registry/utf8.h"
#include "store/store_error.h"

#include <algorithm>
#include <cstdio>
#include <exception>
#include <string>
#include <vector>

#ifndef NODARIA_VERSION
// Used when the build defines no version. A definition must be a string literal, because --version
// joins it to its neighbours as adjacent literals.
#define NODARIA_VERSION "unknown"
#endif

namespace nodaria::cli {
namespace {

// The order here is the order of the list in the help. A command declared in cli.h can be run only
// once it is in this table.
const Command* const kCommands[] = {
    &kTreeCommand,   &kShowCommand,   &kFindCommand,      &kCheckCommand,        &kImportCommand,
    &kExportCommand, &kEncodeCommand, &kDecodeCommand,    &kAddCommand,          &kSetCommand,
    &kRmCommand,     &kRaAddCommand,  &kMergeFileCommand, &kMergeResolveCommand, &kGitSetupCommand};

const Command* FindCommand(const std::string& name) {
    for (const Command* c : kCommands)
        if (name == c->name) return c;
    return nullptr;
}

void PrintHelp() {
    std::string text =
        "Usage: nodaria-cli [--data DIR] COMMAND [ARGUMENTS]\n"
        "\n"
        "Reads, checks, edits and extends a Nodaria registry: the data directory of OID and\n"
        "RA record files that the Nodaria window edits. The commands that write take the\n"
        "directory's lock as the window does, and write what the window writes.\n"
        "\n"
        "Commands:\n";
    for (const Command* c : kCommands) {
        std::string line = "  " + std::string(c->synopsis);
        // Pads to 44 characters, or by two blanks when the line is longer than 42: "  check
        // [--json]" grows from 16 to 44, a line of 50 to 52, so a summary never touches its
        // synopsis.
        line.resize(std::max<std::size_t>(line.size() + 2, 44), ' ');
        text += line + c->summary + "\n";
    }
    text += "\n"
            "Options:\n"
            "  --data DIR   use the data directory DIR; no settings file is read or written.\n"
            "               Without it the data directory is the one that NODARIA.INI in the\n"
            "               working directory names (section SETTINGS, key DATAPATH), read as\n"
            "               the window reads it: a missing key is written, empty.\n"
            "  --help       show this text; 'nodaria-cli COMMAND --help' describes a command\n"
            "  --version    show the version\n"
            "\n"
            "Exit status: 0 success; 1 check found problems, find or show matched nothing, or a\n"
            "command that writes refused (the window's message, nothing written); 2 a usage or\n"
            "I/O error, or another program holds the data directory, with a one-line message\n"
            "on standard error.\n";
    Print(text);
}

void PrintCommandHelp(const Command& c) {
    Print("Usage: nodaria-cli [--data DIR] " + std::string(c.synopsis) + "\n\n" + c.help);
}

int Fail(const std::string& message) {
    std::fprintf(stderr, "nodaria-cli: %s\n", message.c_str());
    return kError;
}

// Global options stand before the command. The loop stops at the first argument without a leading
// dash, which is the command's name, and what follows it belongs to the command.
int Run(const std::vector<std::string>& args) {
    Context context;
    std::size_t i = 0;
    for (; i < args.size(); ++i) {
        const std::string& arg = args[i];
        if (arg == "--help" || arg == "-h") {
            PrintHelp();
            return kOk;
        }
        if (arg == "--version") {
            Print("nodaria-cli " NODARIA_VERSION "\n");
            return kOk;
        }
        if (arg == "--data") {
            if (i + 1 == args.size()) throw UsageError("--data needs a directory");
            // The next argument is taken whatever it looks like, even with a leading dash, and a
            // later --data replaces an earlier one.
            context.dataDir = args[++i];
        } else if (arg.starts_with("--data=")) {
            context.dataDir = arg.substr(7);
        } else if (arg.starts_with("-")) {
            throw UsageError("unknown option " + arg);
        } else {
            break;
        }
    }
    // Covers "--data=" as well as an empty argument after --data. An empty directory would still
    // count as given, and FromSettings would be false.
    if (context.dataDir && context.dataDir->empty()) throw UsageError("--data needs a directory");
    if (i == args.size()) throw UsageError("no command given");
    std::string name = args[i++];
    std::vector<std::string> rest(args.begin() + static_cast<std::ptrdiff_t>(i), args.end());
    if (name == "help") {
        if (rest.empty()) {
            PrintHelp();
            return kOk;
        }
        name = rest.front();
        // "help add" becomes "add --help" and takes the same way through the loop below; further
        // words after the name are dropped.
        rest = {"--help"};
    }
    const Command* command = FindCommand(name);
    if (!command) throw UsageError("unknown command '" + name + "'");
    // Looked for before the command runs, so asking for help loads no registry and needs no other
    // argument to be right. What follows "--" is left to the command.
    for (const auto& arg : rest) {
        if (arg == "--") break;
        if (arg == "--help" || arg == "-h") {
            PrintCommandHelp(*command);
            return kOk;
        }
    }
    // Caught here and not in RunCommandLine because these messages need the command's name and
    // synopsis. Other exceptions pass through to the caller.
    try {
        return command->run(context, rest);
    } catch (const UsageError& e) {
        std::fprintf(stderr, "nodaria-cli %s: %s\nUsage: nodaria-cli [--data DIR] %s\n",
                     command->name, e.what(), command->synopsis);
        return kError;
    } catch (const Refusal& e) {
        // Refusal texts are Latin-1, as the record texts are, and need converting; a usage message
        // quotes arguments, which are UTF-8 already.
        std::fprintf(stderr, "nodaria-cli %s: %s\n", command->name, Latin1ToUtf8(e.what()).c_str());
        return kRefused;
    } catch (const EOperationError& e) {
        // The registry refuses a duplicate it finds on disk in the window's words, before any
        // change; anything else stopped the operation, and the detail says what was not done.
        const std::string detail = e.Detail().empty() ? "" : " (" + e.Detail() + ")";
        std::fprintf(stderr, "nodaria-cli %s: %s\n", command->name,
                     Latin1ToUtf8(e.what() + detail).c_str());
        return e.what() == std::string(kItemAlreadyExists) ? kRefused : kError;
    }
}

} // namespace

int RunCommandLine(const std::vector<std::string>& args) {
    try {
        const int status = Run(args);
        // Flushed inside the try, so that output that cannot be written replaces the command's own
        // status with kError.
        FlushOutput();
        return status;
    } catch (const UsageError& e) {
        // Only usage errors from before a command started arrive here, hence the pointer to the
        // general help. UsageError is itself a std::exception, so this handler has to stay ahead
        // of the next one.
        std::fprintf(stderr, "nodaria-cli: %s\nTry 'nodaria-cli --help'.\n", e.what());
        return kError;
    } catch (const std::exception& e) {
        const std::string file = FailedFileOf(e);
        return Fail(Latin1ToUtf8(file.empty() ? e.what() : file + ": " + e.what()));
    }
}

} // namespace nodaria::cli
