// Saving an edited OID page must not depend on the size of the registry: the registry's save
// of the same page in a registry of 10 OIDs and of 100,000 OIDs, and against its floor.

#include "floor_support.h"
#include "gen_registry.h"
#include "registry/registry.h"
#include "report_support.h"
#include "session_support.h"

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <exception>
#include <map>
#include <string>
#include <vector>

namespace nodaria::bench {
namespace {

// Every save counts the reads of the data path, so the figures can tell how many it makes.
struct Session : FileSession {
    explicit Session(const RegistryInfo& on)
        : FileSession(on, on.leafFileId), fileName(on.leafFileId + ".OID"), registry([this] {
              ++dataPathReads;
              return GetDataPath();
          }),
          ref{StrToInt(on.leafFileId), on.leafOid}, filled(registry.ReadOidPage(fileName)),
          page(filled) {}
    bool Restorable() const override { return !failed; } // a failed save may have left anything

    std::string fileName; // as the OID page shows it
    int dataPathReads = 0;
    Registry registry;
    OidRef ref;
    OidPage filled; // as the page was filled; the file holds what the last save wrote
    OidPage page;
    int saves = 0;
    bool failed = false;
};

SessionsBySize<Session> g_sessions;
struct Samples {
    std::vector<double> save, floor; // ns per save, every repetition
    int dataPathReads = 0;           // per save
};
std::map<int, Samples> g_samples;

// What a save cannot avoid: read the file, and replace it with the edited bytes.
double SaveFloor(const Session& s, const std::string& floorFile) {
    const double start = NowNs();
    ReadSettingsRaw();
    std::string bytes = ReadRaw(s.file);
    bytes += "DESCx\r\n";
    ReplaceRaw(floorFile, bytes);
    return NowNs() - start;
}

void BM_SaveOidPage(benchmark::State& state) {
    const int oids = static_cast<int>(state.range(0));
    Session& s = g_sessions.For(oids);
    EnterRegistry(s.info);
    // not named like a record file, so no search of the directory counts it
    const std::string floorFile = s.info.dir + "floor-save.tmp";
    auto& samples = g_samples[oids];
    try {
        for (auto _ : state) {
            samples.floor.push_back(SaveFloor(s, floorFile));
            // a title that differs from the file every time, so every save writes
            s.page.Title = "Edited title " + std::to_string(++s.saves);
            const int readsBefore = s.dataPathReads;
            const double start = NowNs();
            Notes notes;
            const bool wrote = s.registry.SaveOidPage(s.ref, s.filled, s.page, notes).Written;
            const double took = NowNs() - start;
            s.filled = s.page;
            state.SetIterationTime(took / 1e9);
            samples.save.push_back(took);
            samples.dataPathReads = s.dataPathReads - readsBefore;
            if (!wrote) {
                state.SkipWithError("the save wrote nothing");
                break;
            }
        }
    } catch (const std::exception& e) {
        s.failed = true;
        state.SkipWithError(e.what());
    }
    ::unlink(floorFile.c_str());
}

// Alternating sizes, so that a slow phase of the disk touches both.
void Register() {
    for (int round = 0; round < 3; ++round)
        for (int oids : {10, 100000})
            benchmark::RegisterBenchmark("BM_SaveOidPage", BM_SaveOidPage)
                ->Arg(oids)
                ->Iterations(40)
                ->UseManualTime()
                ->Unit(benchmark::kMillisecond);
}

double Quantile(std::vector<double> v, double q) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    return v[static_cast<std::size_t>(q * static_cast<double>(v.size() - 1))];
}

double Median(std::vector<double> v) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

} // namespace
} // namespace nodaria::bench

int main(int argc, char** argv) {
    using namespace nodaria::bench;
    Results results;
    if (!RunSessionBenchmarks(argc, argv, g_sessions, {10, 100000}, Register, results)) return 1;

    const Samples& small = g_samples[10];
    const Samples& large = g_samples[100000];
    if (small.save.empty() || large.save.empty()) return 0;
    const double m10 = Median(small.save), m100 = Median(large.save);
    const double f10 = Median(small.floor), f100 = Median(large.floor);
    // noise: how far the middle half of the small registry's own saves spread
    const double noise = (Quantile(small.save, 0.75) - Quantile(small.save, 0.25)) / m10;
    std::printf("\nsave of an edited OID page (median of %zu saves each): 10 OIDs %.3f ms "
                "(floor %.3f ms), 100,000 OIDs %.3f ms (floor %.3f ms); %d reads of the data "
                "path per save\n",
                small.save.size(), Ms(m10), Ms(f10), Ms(m100), Ms(f100), large.dataPathReads);
    Figure("noise (interquartile range / median at 10 OIDs)", noise, "");
    Figure("save / floor at 100,000 OIDs", m100 / f100, "x");
    Check("save 100,000 OIDs / save 10 OIDs", m100 / m10, "x", 1.0 + std::max(0.2, noise));
    return 0;
}
