#pragma once
// Benchmarks that change a cached registry and put it back: the registry as the working
// directory, one record file kept and written back, and the registry marked as changed
// in between, so that a run that dies leaves it to be made anew.

#include "gen_cache.h"
#include "gen_registry.h"

#include <initializer_list>
#include <map>
#include <memory>
#include <string>

namespace nodaria::bench {

// Makes the registry directory the working directory (the settings file is ./NODARIA.INI).
void EnterRegistry(const RegistryInfo& registry);

// The runs on one registry that change one OID file.
struct FileSession {
    FileSession(const RegistryInfo& on, const std::string& fileId);
    virtual ~FileSession() = default;
    // Writes the file back. Unless restored, the mark stays, so that the next run makes the
    // registry anew.
    void Close(bool restored);
    // Whether the runs left only the kept file changed.
    virtual bool Restorable() const = 0;

    RegistryInfo info;
    std::string file;     // the OID file the runs change
    std::string original; // its bytes as generated
    std::unique_ptr<ChangeMark> mark;
};

// One session of type S (a FileSession made from the RegistryInfo) per registry size, opened
// on first use.
class SessionSet {
public:
    virtual ~SessionSet() = default;
    // Looked up once before any run: CachedRegistry() would make a registry anew while a
    // session has it marked as changed.
    void LookUp(std::initializer_list<int> sizes);
    virtual void CloseAll() = 0;

protected:
    std::map<int, RegistryInfo> registries_;
};

template <class S> class SessionsBySize : public SessionSet {
public:
    S& For(int oids) {
        auto& s = sessions_[oids];
        if (!s) s = std::make_unique<S>(registries_.at(oids));
        return *s;
    }
    void CloseAll() override {
        for (auto& [oids, s] : sessions_)
            s->Close(s->Restorable());
        sessions_.clear();
    }

private:
    std::map<int, std::unique_ptr<S>> sessions_;
};

class Results;

// The registries of these sizes, the benchmarks registerRuns adds, and then every session
// closed. False when the arguments were bad.
bool RunSessionBenchmarks(int& argc, char** argv, SessionSet& sessions,
                          std::initializer_list<int> sizes, void (*registerRuns)(),
                          Results& results);

} // namespace nodaria::bench
