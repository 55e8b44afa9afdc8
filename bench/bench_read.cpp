// Reading typical OID files with ReadOidFile against plain open/read/close of the same files.

#include "gen_cache.h"
#include "gen_registry.h"
#include "report_support.h"
#include "store/oid_file.h"

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

namespace nodaria::bench {
namespace {

constexpr int kFiles = 10000;

const std::vector<std::string>& TypicalFiles() {
    // Runs once; both benchmarks then walk the same names in the same order, so their times
    // compare like with like.
    static const std::vector<std::string> files = [] {
        const RegistryInfo registry = CachedRegistry(100000);
        std::vector<std::string> names;
        char id[16];
        // The big arc's 20,000 children are not typical; every other OID has at most 12.
        for (int n = 1; static_cast<int>(names.size()) < kFiles && n <= registry.oidCount; ++n) {
            // Record numbers are padded to eight digits, 42 becoming 00000042. Counting starts at
            // 1, so the root 00000000 is not in the list.
            std::snprintf(id, sizeof id, "%08d", n);
            // A skipped number does not count towards kFiles; the loop goes one number further
            // instead.
            if (id == registry.bigArcFileId) continue;
            names.push_back(OidFileName(registry, id));
        }
        return names;
    }();
    return files;
}

void BM_ReadOidFile(benchmark::State& state) {
    const auto& files = TypicalFiles();
    // One record serves all the files, so setting up a new one per file is not part of the time.
    OidDef rec;
    std::size_t children = 0;
    for (auto _ : state) {
        for (const auto& name : files) {
            ReadOidFile(name, rec);
            // Summed and handed to DoNotOptimize, so that the compiler cannot drop the parsing as
            // unused.
            children += rec.Children.size();
        }
    }
    benchmark::DoNotOptimize(children);
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(files.size()));
}

void BM_PlainRead(benchmark::State& state) {
    const auto& files = TypicalFiles();
    // Reading goes on until read returns 0, so a file of 300 bytes costs two calls: one for the
    // data, one that finds the end.
    char buffer[4096];
    std::size_t bytes = 0;
    for (auto _ : state) {
        for (const auto& name : files) {
            const int fd = ::open(name.c_str(), O_RDONLY | O_CLOEXEC);
            if (fd < 0) {
                // Stops the run, since skipping a file would make the plain side look faster than
                // it is.
                state.SkipWithError("missing file");
                return;
            }
            ssize_t n;
            while ((n = ::read(fd, buffer, sizeof buffer)) > 0)
                bytes += static_cast<std::size_t>(n);
            ::close(fd);
        }
    }
    benchmark::DoNotOptimize(bytes);
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(files.size()));
}

// The one OID with 20,000 children: its read sorts them, which every selection of it pays.
void BM_ReadBigArc(benchmark::State& state) {
    const RegistryInfo registry = CachedRegistry(100000);
    const std::string name = OidFileName(registry, registry.bigArcFileId);
    OidDef rec;
    for (auto _ : state)
        ReadOidFile(name, rec);
    // Taken from the last record read; it shows in the report that the big arc really was the OID
    // measured.
    state.counters["children"] = static_cast<double>(rec.Children.size());
}

void BM_PlainReadBigArc(benchmark::State& state) {
    const RegistryInfo registry = CachedRegistry(100000);
    const std::string name = OidFileName(registry, registry.bigArcFileId);
    // 64 KiB, sixteen times the buffer for typical files, so that a long file takes few calls.
    std::vector<char> buffer(1 << 16);
    std::size_t bytes = 0;
    for (auto _ : state) {
        const int fd = ::open(name.c_str(), O_RDONLY | O_CLOEXEC);
        ssize_t n;
        while (fd >= 0 && (n = ::read(fd, buffer.data(), buffer.size())) > 0)
            bytes += static_cast<std::size_t>(n);
        if (fd >= 0) ::close(fd);
    }
    benchmark::DoNotOptimize(bytes);
}

// Alternating order, so that neither side profits alone from a warmer cache.
BENCHMARK(BM_PlainRead)->Unit(benchmark::kMillisecond)->MinTime(0.5);
BENCHMARK(BM_ReadOidFile)->Unit(benchmark::kMillisecond)->MinTime(0.5);
// A name of its own keeps this second run apart from the first, so main can look up both.
BENCHMARK(BM_PlainRead)->Name("BM_PlainRead/again")->Unit(benchmark::kMillisecond)->MinTime(0.5);
BENCHMARK(BM_PlainReadBigArc)->Unit(benchmark::kMillisecond)->MinTime(0.3);
BENCHMARK(BM_ReadBigArc)->Unit(benchmark::kMillisecond)->MinTime(0.3);

} // namespace
} // namespace nodaria::bench

int main(int argc, char** argv) {
    using namespace nodaria::bench;
    TypicalFiles(); // generate outside the timed runs
    Results results;
    if (!RunBenchmarks(argc, argv, results)) return 1;
    // The faster plain run is the stricter floor: with 20 and 18 ms plain and 30 ms parsed, the
    // ratio is 30 / 18, about 1.67x.
    const double plain = std::min(results.Ns("BM_PlainRead"), results.Ns("BM_PlainRead/again"));
    const double parsed = results.Ns("BM_ReadOidFile");
    if (plain <= 0 || parsed <= 0) return 0; // filtered out
    // Times are nanoseconds for one pass over all kFiles: 30 ms is 30,000,000 / 10,000 / 1,000 = 3
    // us per file.
    std::printf("\n%d typical OID files: ReadOidFile %.1f ms (%.2f us/file), plain read %.1f ms "
                "(%.2f us/file)\n",
                kFiles, Ms(parsed), parsed / kFiles / 1e3, Ms(plain), plain / kFiles / 1e3);
    Check("ratio", parsed / plain, "x", 2.0);
    // Printed for information, with no target; a filter that drops either big-arc benchmark drops
    // just this line.
    const double big = results.Ns("BM_ReadBigArc");
    const double bigPlain = results.Ns("BM_PlainReadBigArc");
    if (big > 0 && bigPlain > 0)
        std::printf("the OID with 20,000 children: ReadOidFile %.2f ms, plain read %.2f ms "
                    "(%.1fx)\n",
                    Ms(big), Ms(bigPlain), big / bigPlain);
    // A ratio above its target does not change the exit status; 1 is returned only when
    // RunBenchmarks fails.
    return 0;
}
