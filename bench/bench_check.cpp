// check on generated registries against its floor: reading every record file once.

#include "gen_cache.h"
#include "gen_registry.h"
#include "registry/check.h"
#include "report_support.h"

#include <benchmark/benchmark.h>
#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <string>

namespace nodaria::bench {
namespace {

// One listing of the directory, then open, read and close of every record file by its name
// in the listed directory, as check reads them.
std::size_t ReadEveryRecordFile(const std::string& dir) {
    std::size_t bytes = 0;
    char buffer[16384];
    DIR* d = ::opendir(dir.c_str());
    // A directory that cannot be opened leaves d null, so the loop ends at once and the result is
    // 0 bytes.
    while (const dirent* entry = d ? ::readdir(d) : nullptr) {
        const std::string name = entry->d_name;
        // Eight characters and a four-character extension, as in "00000001.OID". The length is
        // tested first because compare throws when its start lies past the end of the string, as
        // it would for ".".
        if (name.size() != 12 ||
            (name.compare(8, 4, ".OID") != 0 && name.compare(8, 4, ".RA_") != 0))
            continue;
        // Opening relative to the directory's descriptor spares resolving the whole path again for
        // each file. O_NONBLOCK keeps the open from waiting if the name belongs to a FIFO.
        const int fd = ::openat(::dirfd(d), name.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
        // A failed open skips the loop, and a read error ends it just as the end of the file does,
        // so neither stops the pass over the directory.
        for (ssize_t n; fd >= 0 && (n = ::read(fd, buffer, sizeof buffer)) > 0;)
            bytes += static_cast<std::size_t>(n);
        if (fd >= 0) ::close(fd);
    }
    if (d) ::closedir(d);
    return bytes;
}

void BM_ReadEveryFile(benchmark::State& state) {
    // Fetched before the loop, so that generating or looking up the registry is not timed.
    const RegistryInfo registry = CachedRegistry(static_cast<int>(state.range(0)));
    std::size_t bytes = 0;
    for (auto _ : state)
        bytes += ReadEveryRecordFile(registry.dir);
    benchmark::DoNotOptimize(bytes);
}

void BM_Check(benchmark::State& state) {
    const RegistryInfo registry = CachedRegistry(static_cast<int>(state.range(0)));
    std::size_t findings = 0;
    int records = 0;
    for (auto _ : state) {
        const CheckReport report = CheckRegistry(CheckOptions{registry.dir, ""});
        // Summed over all iterations, whereas records keeps the value of the last one.
        findings += report.findings.size();
        records = report.records;
    }
    state.counters["records"] = records;
    state.counters["findings"] = static_cast<double>(findings);
}

// The floor before and after, so that neither side alone profits from a warmer cache; the
// faster floor counts.
BENCHMARK(BM_ReadEveryFile)->Arg(10000)->Unit(benchmark::kMillisecond)->MinTime(0.5);
BENCHMARK(BM_Check)->Arg(10000)->Unit(benchmark::kMillisecond)->MinTime(0.5);
// The second floor run needs its own name, by which main looks up its time apart from the first.
BENCHMARK(BM_ReadEveryFile)
    ->Name("BM_ReadEveryFile/again")
    ->Arg(10000)
    ->Unit(benchmark::kMillisecond)
    ->MinTime(0.5);
BENCHMARK(BM_ReadEveryFile)->Arg(100000)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(BM_Check)->Arg(100000)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(BM_ReadEveryFile)
    ->Name("BM_ReadEveryFile/again")
    ->Arg(100000)
    ->Unit(benchmark::kMillisecond)
    ->MinTime(1.0);

} // namespace
} // namespace nodaria::bench

int main(int argc, char** argv) {
    using namespace nodaria::bench;
    // Generated, and read once into the page cache, outside the timed runs.
    ReadEveryRecordFile(CachedRegistry(10000).dir);
    ReadEveryRecordFile(CachedRegistry(100000).dir);
    Results results;
    if (!RunBenchmarks(argc, argv, results)) return 1;
    // A repeat without a positive time is ignored, since min would otherwise pick it as the floor.
    const auto floor = [&](const char* size) {
        const double before = results.Ns(std::string("BM_ReadEveryFile/") + size);
        const double after = results.Ns(std::string("BM_ReadEveryFile/again/") + size);
        return after > 0 ? std::min(before, after) : before;
    };
    const double floor10 = floor("10000");
    const double check10 = results.Ns("BM_Check/10000");
    const double floor100 = floor("100000");
    const double check100 = results.Ns("BM_Check/100000");
    // Every time below is used in a ratio, so one missing result drops the whole summary without
    // failing the program.
    if (floor10 <= 0 || check10 <= 0 || floor100 <= 0 || check100 <= 0) return 0; // filtered
    std::printf(
        "\ncheck: 10,000 OIDs %.0f ms (floor %.0f ms), 100,000 OIDs %.0f ms (floor %.0f ms)\n",
        Ms(check10), Ms(floor10), Ms(check100), Ms(floor100));
    Figure("check 10,000 OIDs against reading every file once", check10 / floor10, "x");
    Check("check 100,000 OIDs against reading every file once", check100 / floor100, "x", 1.5);
    // Ten times the records, so a tenth of the time is compared: 50 ms and 600 ms give 60 / 50 =
    // 1.2, within the limit of 1.5.
    Check("check time per record, 100,000 against 10,000", (check100 / 10) / check10, "x", 1.5);
    return 0;
}
