// import of an OID list into an empty data directory against its floor: writing the same
// record files once, each replaced as the store replaces a file.

#include "gen_cache.h"
#include "registry/import.h"
#include "report_support.h"
#include "store/file_ops.h"

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>

namespace nodaria::bench {
namespace {

// count OIDs under 1.3.6.1.4.1 in the dumpasn1.cfg format, a hundred to each parent; the
// parents themselves and the arcs above them are not in the list.
const std::string& OidList(int count) {
    static std::map<int, std::string> lists;
    std::string& list = lists[count];
    if (!list.empty()) return list;
    for (int i = 0; i < count; ++i) {
        list += "OID = 1 3 6 1 4 1 " + std::to_string(10000 + i / 100) + " " +
                std::to_string(i % 100 + 1) + "\nComment = Generated entry " + std::to_string(i) +
                "\nDescription = product" + std::to_string(i) + " of the benchmark\n\n";
    }
    return list;
}

// Both sides write to memory where it can (/dev/shm), so that what import adds to the writing
// shows, not the disk's sync time, which is the same for both and far larger.
std::string WorkRoot() {
    if (const char* root = std::getenv("NODARIA_BENCH_TMP")) return root;
    return std::filesystem::is_directory("/dev/shm") ? "/dev/shm" : BenchDataRoot();
}

// Of this process: benchmarks of other builds on the machine may run at the same time.
std::string WorkDir(const std::string& name) {
    return WorkRoot() + "/nodaria-" + name + "-" + std::to_string(::getpid()) + "/";
}

std::string EmptyDir(const std::string& name) {
    const std::string dir = WorkDir(name);
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    return dir;
}

// The files an import writes, each name with its bytes.
const std::map<std::string, std::string>& ImportedFiles(int count) {
    static std::map<int, std::map<std::string, std::string>> files;
    auto& these = files[count];
    if (!these.empty()) return these;
    const std::string dir = EmptyDir("import-files");
    ImportOptions options;
    options.dataPath = dir;
    ImportOids(ParseImportList(OidList(count), "list"), options);
    for (const auto& entry : std::filesystem::directory_iterator(dir)) {
        std::string bytes;
        ReadWholeFile(entry.path().string(), bytes);
        these[entry.path().filename().string()] = bytes;
    }
    std::filesystem::remove_all(dir);
    return these;
}

void BM_WriteFilesOnce(benchmark::State& state) {
    const auto& files = ImportedFiles(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        state.PauseTiming();
        const std::string dir = EmptyDir("import-floor");
        state.ResumeTiming();
        for (const auto& [name, bytes] : files)
            SaveFileAtomically(dir + name, bytes);
    }
    state.counters["files"] = static_cast<double>(files.size());
    std::filesystem::remove_all(WorkDir("import-floor"));
}

void BM_Import(benchmark::State& state) {
    const int count = static_cast<int>(state.range(0));
    const std::string& list = OidList(count);
    std::size_t written = 0;
    for (auto _ : state) {
        state.PauseTiming();
        ImportOptions options;
        options.dataPath = EmptyDir("import-run");
        state.ResumeTiming();
        written = ImportOids(ParseImportList(list, "list"), options).filesWritten;
    }
    state.counters["files"] = static_cast<double>(written);
    std::filesystem::remove_all(WorkDir("import-run"));
}

BENCHMARK(BM_WriteFilesOnce)->Arg(10000)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_Import)->Arg(10000)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_WriteFilesOnce)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_Import)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace
} // namespace nodaria::bench

int main(int argc, char** argv) {
    using namespace nodaria::bench;
    ImportedFiles(10000); // outside the timed runs
    ImportedFiles(100000);
    Results results;
    if (!RunBenchmarks(argc, argv, results)) return 1;
    const double floor10 = results.Ns("BM_WriteFilesOnce/10000");
    const double import10 = results.Ns("BM_Import/10000");
    const double floor100 = results.Ns("BM_WriteFilesOnce/100000");
    const double import100 = results.Ns("BM_Import/100000");
    if (floor10 <= 0 || import10 <= 0 || floor100 <= 0 || import100 <= 0) return 0; // filtered
    std::printf("\nin %s\n", WorkRoot().c_str());
    std::printf("import: 10,000 OIDs %.0f ms (floor %.0f ms), 100,000 OIDs %.0f ms (floor %.0f "
                "ms)\n",
                Ms(import10), Ms(floor10), Ms(import100), Ms(floor100));
    Figure("import 10,000 OIDs against writing their files once", import10 / floor10, "x");
    Check("import 100,000 OIDs against writing their files once", import100 / floor100, "x", 3.0);
    Check("import time per OID, 100,000 against 10,000", (import100 / 10) / import10, "x", 1.5);
    return 0;
}
