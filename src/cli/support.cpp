/*
 * Holds what the commands share: finding the data directory, splitting arguments, writing output,
 * converting text and loading the tree. ArgToLatin1 turns arguments from UTF-8 into Latin-1, and
 * Print expects text its caller has turned back into UTF-8. Errors are thrown, except for record
 * files that failed to load, which are named on standard error and skipped.
 */
#include "cli/cli.h"
#include "registry/utf8.h"
#include "store/settings.h"
#include "store/store_error.h"
#include "store/vocabulary.h"
#include "tree/loaders.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace nodaria::cli {

std::string Context::DataPathUnchanged() const {
    return dataDir ? DataPath() : PeekDataPath();
}

std::string Context::DataPath() const {
    if (!dataDir) return GetDataPath();
    struct stat st {};
    if (::stat(dataDir->c_str(), &st) != 0) {
        // errno is saved first, because a later call may change it.
        const int err = errno;
        throw EInOutError(err, std::strerror(err), *dataDir);
    }
    if (!S_ISDIR(st.st_mode)) throw EInOutError(ENOTDIR, "not a directory", *dataDir);
    // back() needs a non-empty string; stat has already failed for an empty path.
    return dataDir->back() == '/' ? *dataDir : *dataDir + "/";
}

Args ParseArgs(const std::vector<std::string>& args, const std::set<std::string>& flags,
               const std::set<std::string>& valued, const std::set<std::string>& repeated) {
    Args parsed;
    bool options = true;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        // Arguments after -- are positional, and so is one with a single dash, such as -x.
        if (!options || arg.size() < 2 || !arg.starts_with("--")) {
            parsed.positionals.push_back(arg);
            continue;
        }
        if (arg == "--") {
            options = false;
            continue;
        }
        const auto eq = arg.find('=');
        const std::string name = arg.substr(0, eq);
        // A plain flag written with = is refused as unknown. A valued option takes --name=v or the
        // next argument, even one that starts with dashes. Given twice, an option in values keeps
        // the last value, while lists gathers them in order.
        if (flags.count(name) && eq == std::string::npos) {
            parsed.flags.insert(name);
        } else if (valued.count(name) || repeated.count(name)) {
            std::string value;
            if (eq != std::string::npos)
                value = arg.substr(eq + 1);
            else if (i + 1 < args.size())
                value = args[++i];
            else
                throw UsageError(name + " needs a value");
            if (repeated.count(name))
                parsed.lists[name].push_back(std::move(value));
            else
                parsed.values[name] = std::move(value);
        } else {
            throw UsageError("unknown option " + name);
        }
    }
    return parsed;
}

namespace {

[[noreturn]] void ThrowOutputError() {
    const int err = errno;
    throw std::runtime_error(std::string("standard output: ") +
                             (err != 0 ? std::strerror(err) : "write error"));
}

} // namespace

void Print(const std::string& utf8) {
    if (std::fwrite(utf8.data(), 1, utf8.size(), stdout) != utf8.size()) ThrowOutputError();
}

void FlushOutput() {
    // Output is buffered, so a full disk may show up as late as this flush; ferror also catches a
    // failure of an earlier write.
    if (std::fflush(stdout) != 0 || std::ferror(stdout)) ThrowOutputError();
}

std::string ArgToLatin1(const std::string& arg) {
    const auto latin1 = Utf8ToLatin1(arg);
    if (!latin1) throw UsageError("'" + arg + "' holds a character outside Latin-1");
    return *latin1;
}

std::string WithoutPrefix(const std::string& text, const char* prefix) {
    const std::size_t n = std::strlen(prefix);
    return text.compare(0, n, prefix) == 0 ? text.substr(n) : text;
}

// The lambda given to registry_ holds its own copy of dataPath, since the parameter is a reference
// that may not outlive the call.
CommandTree::CommandTree(const std::string& dataPath)
    : LoadedTree(dataPath, ReadAheadThreads()), registry_([dataPath] { return dataPath; }) {
    for (const auto& failure : Report().Failures)
        std::fprintf(stderr, "nodaria-cli: %s: %s (skipped)\n",
                     Latin1ToUtf8(DataPath() + failure.FileName).c_str(),
                     Latin1ToUtf8(failure.Cause).c_str());
}

} // namespace nodaria::cli
