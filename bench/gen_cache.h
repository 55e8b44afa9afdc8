#pragma once
// Generated registries kept between runs, so that only the first run pays for the generation.

#include "gen_registry.h"

#include <string>

namespace nodaria::bench {

// Where cached registries live: $NODARIA_BENCH_DATA, else <build dir>/bench-data.
std::string BenchDataRoot();

// A registry under BenchDataRoot(), generated on first use and reused afterwards. It is
// made anew when it is missing, from an older generator, or was left marked as changed.
// Each shape has its own names there.
RegistryInfo CachedRegistry(int oidCount, int raCount = 200, Shape shape = Shape::Mixed);

// Marks a cached registry as changed while a benchmark works on it; the destructor clears the
// mark. Benchmarks restore what they change before that; a run that dies in between leaves the
// mark, and the next CachedRegistry() makes the registry anew.
class ChangeMark {
public:
    explicit ChangeMark(const RegistryInfo& registry);
    ~ChangeMark();
    // Leaves the mark in place: the registry could not be restored.
    void Keep() { keep_ = true; }
    ChangeMark(const ChangeMark&) = delete;
    ChangeMark& operator=(const ChangeMark&) = delete;

private:
    std::string path_;
    bool keep_ = false;
};

} // namespace nodaria::bench
