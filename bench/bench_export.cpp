// The web site of a generated registry against its floor: writing the same files, of the same
// sizes, under the same names, with plain system calls, and renaming their folder into place.

#include "gen_cache.h"
#include "registry/export.h"
#include "registry/site.h"
#include "report_support.h"
#include "store/oid_file.h"
#include "store/ra_file.h"
#include "store/vocabulary.h"
#include "tree/loaded_tree.h"

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

namespace nodaria::bench {
namespace {

// Both sides write to memory where it can (/dev/shm): what the export adds to the writing
// shows, not the disk, which is the same for both.
std::string WorkRoot() {
    if (const char* root = std::getenv("NODARIA_BENCH_TMP")) return root;
    return std::filesystem::is_directory("/dev/shm") ? "/dev/shm" : BenchDataRoot();
}

// Of this process: benchmarks of other builds on the machine may run at the same time.
std::string WorkDir(const std::string& name) {
    return WorkRoot() + "/nodaria-" + name + "-" + std::to_string(::getpid());
}

// The subtree of the whole registry, read as nodaria-cli export reads it.
SiteInput ReadSite(const std::string& dataPath) {
    LoadedTree loaded(dataPath);
    TOutline& tree = loaded.Tree();
    SiteInput site;
    std::unordered_map<const TreeItem*, int> position;
    const int last = tree.LastDescendantIndex(1);
    for (int i = 1; i <= last; ++i) {
        const TreeItem& item = tree.ItemAt(i);
        if (i > 1 && (!loaded.IsOid(i) || item.Link() == ItemLink::Missing)) continue;
        OidDef rec;
        TryReadOidFile(dataPath + RecordFileName(RecordKind::Oid, item.Data), rec);
        const auto parent = position.find(item.Parent());
        position.emplace(&item, static_cast<int>(site.oids.size()));
        site.oids.push_back(ExportedOidOf(i == 1 ? "" : loaded.KeyOf(i), rec));
        site.parents.push_back(parent == position.end() ? -1 : parent->second);
    }
    for (int i = last + 1; i <= tree.Count(); ++i) {
        if (!loaded.IsRa(i)) continue;
        RaDef rec;
        TryReadRaFile(loaded.FileOf(i), rec);
        site.ras.push_back(ExportedRaOf(loaded.KeyOf(i), rec));
    }
    return site;
}

const SiteInput& Site(int count) {
    static std::map<int, SiteInput> sites;
    auto [it, made] = sites.try_emplace(count);
    if (made) it->second = ReadSite(CachedRegistry(count).dir);
    return it->second;
}

// The names and sizes of the site's files.
const std::vector<std::pair<std::string, std::size_t>>& SiteFiles(int count) {
    static std::map<int, std::vector<std::pair<std::string, std::size_t>>> files;
    auto [it, made] = files.try_emplace(count);
    if (made)
        BuildSite(Site(count), [&](const std::string& name, const std::string& bytes) {
            it->second.emplace_back(name, bytes.size());
        });
    return it->second;
}

void Remove(const std::string& dir) {
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
}

void BM_WriteSameFiles(benchmark::State& state) {
    const auto& files = SiteFiles(static_cast<int>(state.range(0)));
    std::size_t largest = 0;
    for (const auto& file : files)
        largest = std::max(largest, file.second);
    const std::string bytes(largest, 'x');
    const std::string target = WorkDir("site-floor");
    for (auto _ : state) {
        state.PauseTiming();
        Remove(target);
        state.ResumeTiming();
        std::string temp = target + ".new-XXXXXX";
        if (::mkdtemp(temp.data()) == nullptr) state.SkipWithError("mkdtemp");
        for (const auto& [name, size] : files) {
            const int fd =
                ::open((temp + "/" + name).c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
            if (fd < 0 || ::write(fd, bytes.data(), size) != static_cast<ssize_t>(size))
                state.SkipWithError("write");
            ::close(fd);
        }
        ::rename(temp.c_str(), target.c_str());
    }
    state.counters["files"] = static_cast<double>(files.size());
    Remove(target);
}

void BM_ExportSite(benchmark::State& state) {
    const SiteInput& site = Site(static_cast<int>(state.range(0)));
    const std::string target = WorkDir("site-export");
    for (auto _ : state) {
        state.PauseTiming();
        Remove(target);
        state.ResumeTiming();
        WriteSite(target, [&site](const SiteSink& sink) { BuildSite(site, sink); });
    }
    state.counters["oids"] = static_cast<double>(site.oids.size());
    Remove(target);
}

// The pages alone, made and dropped: what the export adds to the writing.
void BM_BuildPages(benchmark::State& state) {
    const SiteInput& site = Site(static_cast<int>(state.range(0)));
    std::size_t bytes = 0;
    for (auto _ : state)
        BuildSite(site,
                  [&bytes](const std::string&, const std::string& page) { bytes += page.size(); });
    benchmark::DoNotOptimize(bytes);
}

// The floor before and after, so that neither side alone profits from a warmer system; the
// faster floor counts.
BENCHMARK(BM_WriteSameFiles)->Arg(10000)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_ExportSite)->Arg(10000)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_WriteSameFiles)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(BM_ExportSite)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(BM_BuildPages)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(BM_WriteSameFiles)
    ->Name("BM_WriteSameFiles/again")
    ->Arg(100000)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(2);

} // namespace
} // namespace nodaria::bench

int main(int argc, char** argv) {
    using namespace nodaria::bench;
    SiteFiles(10000); // read and built once outside the timed runs
    SiteFiles(100000);
    Results results;
    if (!RunBenchmarks(argc, argv, results)) return 1;
    const double floor10 = results.Ns("BM_WriteSameFiles/10000");
    const double site10 = results.Ns("BM_ExportSite/10000");
    const double before = results.Ns("BM_WriteSameFiles/100000");
    const double after = results.Ns("BM_WriteSameFiles/again/100000");
    const double floor100 = after > 0 ? std::min(before, after) : before;
    const double site100 = results.Ns("BM_ExportSite/100000");
    if (floor10 <= 0 || site10 <= 0 || floor100 <= 0 || site100 <= 0) return 0; // filtered
    std::printf("\nin %s\n", WorkRoot().c_str());
    std::printf("web site: 10,000 OIDs %.0f ms (floor %.0f ms), 100,000 OIDs %.0f ms (floor %.0f "
                "ms)\n",
                Ms(site10), Ms(floor10), Ms(site100), Ms(floor100));
    Figure("web site of 10,000 OIDs against writing the same files", site10 / floor10, "x");
    Check("web site of 100,000 OIDs against writing the same files", site100 / floor100, "x", 2.0);
    return 0;
}
