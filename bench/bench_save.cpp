// Saving an edited OID page must not depend on the size of the registry: the same save in a
// registry of 10 OIDs and of 100,000 OIDs.

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <algorithm>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "form_support.h"
#include "gen_registry.h"
#include "report_support.h"
#include "store/file_ops.h"

namespace nodaria::bench {
namespace {

struct Session {
    RegistryInfo registry;
    SilentDialogs dialogs;
    std::unique_ptr<TForm1> form;
    std::string file;     // the saved OID's file
    std::string original; // its bytes before the first save
    std::unique_ptr<ChangeMark> mark;
    int saves = 0;
};

// Looked up once before any run: CachedRegistry() would make a registry anew while a session
// has it marked as changed.
std::map<int, RegistryInfo> g_registries;
std::map<int, std::unique_ptr<Session>> g_sessions;
std::map<int, std::vector<double>> g_samples; // ns per save, every repetition

Session& SessionFor(int oids) {
    auto& s = g_sessions[oids];
    if (!s) {
        s = std::make_unique<Session>();
        s->registry = g_registries.at(oids);
        EnterRegistry(s->registry);
        s->form = StartWindow(s->dialogs);
        s->file = OidFileName(s->registry, s->registry.leafFileId);
        ReadWholeFile(s->file, s->original);
        const int item = FindOidItem(*s->form, s->registry.leafFileId);
        if (item) SelectItem(*s->form, item);
        s->mark = std::make_unique<ChangeMark>(s->registry);
    }
    return *s;
}

// Puts every saved file back as it was generated, and drops the windows.
void RestoreAll() {
    for (auto& [oids, s] : g_sessions) {
        if (!s->original.empty()) SaveFileAtomically(s->file, s->original);
        s->form.reset();
        if (s->dialogs.problems) s->mark->Keep(); // a failed save may have left anything
        s->mark.reset();
    }
    g_sessions.clear();
}

void BM_SaveOidPage(benchmark::State& state) {
    const int oids = static_cast<int>(state.range(0));
    Session& s = SessionFor(oids);
    EnterRegistry(s.registry);
    if (s.form->Label16->text().toStdString() != s.registry.leafFileId + ".OID") {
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
    UseOffscreenPlatform();
    QApplication app(argc, argv);
    for (int oids : {10, 100000})
        g_registries[oids] = CachedRegistry(oids);
    Register();
    Results results;
    const bool ran = RunBenchmarks(argc, argv, results);
    RestoreAll();
    if (!ran) return 1;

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
