// Saving an edited OID page must not depend on the size of the registry: the same save in a
// registry of 10 OIDs and of 100,000 OIDs.

#include "form_support.h"
#include "gen_registry.h"
#include "report_support.h"

#include <QLineEdit>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace nodaria::bench {
namespace {

// The saved OID's page, shown once the window is up.
struct Session : WindowSession {
    explicit Session(const RegistryInfo& on) : WindowSession(on, on.leafFileId) {
        const int item = FindOidItem(*form, on.leafFileId);
        if (item) SelectItem(*form, item);
    }
    bool Restorable() const { return !dialogs.problems; } // a failed save may have left anything

    int saves = 0;
};

SessionsBySize<Session> g_sessions;
std::map<int, std::vector<double>> g_samples; // ns per save, every repetition

void BM_SaveOidPage(benchmark::State& state) {
    const int oids = static_cast<int>(state.range(0));
    Session& s = g_sessions.For(oids);
    EnterRegistry(s.registry);
    if (ShownFile(*s.form) != s.registry.leafFileId + ".OID") {
        state.SkipWithError("the OID page is not shown");
        return;
    }
    auto& samples = g_samples[oids];
    for (auto _ : state) {
        // a title that differs from the file every time, so every save writes
        s.form->Edit3->setText(QString("Edited title %1").arg(++s.saves));
        const double start = NowNs();
        Guarded(s.dialogs, [&s] { s.form->PerformClick(s.form->Button2); });
        const double took = NowNs() - start;
        state.SetIterationTime(took / 1e9);
        samples.push_back(took);
    }
    if (s.dialogs.problems) state.SkipWithError(s.dialogs.lastProblem.c_str());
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

double Median(std::vector<double> v) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

double Quantile(std::vector<double> v, double q) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    return v[static_cast<std::size_t>(q * static_cast<double>(v.size() - 1))];
}

} // namespace
} // namespace nodaria::bench

int main(int argc, char** argv) {
    using namespace nodaria::bench;
    Results results;
    if (!RunWindowBenchmarks(argc, argv, g_sessions, {10, 100000}, Register, results)) return 1;

    const auto& small = g_samples[10];
    const auto& large = g_samples[100000];
    if (small.empty() || large.empty()) return 0;
    const double m10 = Median(small), m100 = Median(large);
    // noise: how far the middle half of the small registry's own saves spread
    const double noise = (Quantile(small, 0.75) - Quantile(small, 0.25)) / m10;
    std::printf("\nsave of an edited OID page (median of %zu saves each): 10 OIDs %.3f ms, "
                "100,000 OIDs %.3f ms\n",
                small.size(), Ms(m10), Ms(m100));
    Figure("noise (interquartile range / median at 10 OIDs)", noise, "");
    Check("save 100,000 OIDs / save 10 OIDs", m100 / m10, "x", 1.0 + std::max(0.2, noise));
    return 0;
}
