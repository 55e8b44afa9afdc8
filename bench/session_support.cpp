/*
 * Opens a registry for runs that change one of its files and puts that file back at the end, with
 * the change mark held in between.
 */
#include "session_support.h"

#include "floor_support.h"
#include "gen_files.h"
#include "report_support.h"

#include <unistd.h>

#include <stdexcept>

namespace nodaria::bench {

void EnterRegistry(const RegistryInfo& registry) {
    if (::chdir(registry.dir.c_str()) != 0)
        throw std::runtime_error("cannot enter " + registry.dir);
}

FileSession::FileSession(const RegistryInfo& on, const std::string& fileId)
    : info(on), file(OidFileName(on, fileId)), original(ReadRaw(file)) {
    // An empty file counts as unreadable. Throwing here comes before the mark is set, so the
    // registry stays unmarked.
    if (original.empty()) throw std::runtime_error("cannot read " + file);
    EnterRegistry(info);
    mark = std::make_unique<ChangeMark>(info);
}

void FileSession::Close(bool restored) {
    ReplaceRaw(file, original);
    // Keep() must precede reset(), which destroys the mark; Close() therefore works once per
    // session.
    if (!restored) mark->Keep();
    mark.reset();
}

void SessionSet::LookUp(std::initializer_list<int> sizes) {
    for (int oids : sizes)
        registries_[oids] = CachedRegistry(oids);
}

bool RunSessionBenchmarks(int& argc, char** argv, SessionSet& sessions,
                          std::initializer_list<int> sizes, void (*registerRuns)(),
                          Results& results) {
    sessions.LookUp(sizes);
    registerRuns();
    const bool ran = RunBenchmarks(argc, argv, results);
    // Runs even when the arguments were bad.
    sessions.CloseAll();
    return ran;
}

} // namespace nodaria::bench
