// Start-up of the real window on 10,000 and 100,000 OIDs against the floor of reading every
// record once, its growth, its peak memory, and the time to select an item and show its page.

#include "form_support.h"
#include "gen_cache.h"
#include "gen_registry.h"
#include "report_support.h"
#include "session_support.h"
#include "text/text.h"

#include <QApplication>
#include <QLabel>

#include <benchmark/benchmark.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <string>

namespace nodaria::bench {
namespace {

const RegistryInfo& Registry(int oids) {
    static std::map<int, RegistryInfo> cache;
    auto it = cache.find(oids);
    if (it == cache.end()) it = cache.emplace(oids, CachedRegistry(oids, oids ? 200 : 0)).first;
    return it->second;
}

struct StartupFigures {
    double startup = 0, floor = 0; // ns, means per iteration
};
std::map<int, StartupFigures> g_startup;

// Each iteration reads the floor right before the start-up, so that a slow phase of the
// machine touches both sides of the ratio.
void BM_Startup(benchmark::State& state) {
    const int oids = static_cast<int>(state.range(0));
    EnterRegistry(Registry(oids));
    SilentDialogs dialogs;
    const StartupBesideFloor run = TimeStartupsBesideFloor(state, dialogs);
    if (dialogs.problems) {
        state.SkipWithError(dialogs.lastProblem.c_str());
        return;
    }
    g_startup[oids] = {run.startup, run.floor};
    state.counters["items"] = run.items;
    state.counters["files"] = run.files;
    state.counters["floor_ms"] = run.floor / 1e6;
}

// One window on the large registry, kept for the selection runs.
std::unique_ptr<TForm1>& SelectionWindow() {
    static std::unique_ptr<TForm1> form;
    return form;
}
SilentDialogs g_selectionDialogs;

enum Target { kLeaf, kInner, kBigArc };

void BM_Select(benchmark::State& state) {
    const RegistryInfo& registry = Registry(100000);
    EnterRegistry(registry);
    auto& form = SelectionWindow();
    if (!form) form = StartWindow(g_selectionDialogs);
    const std::string ids[] = {registry.leafFileId, registry.innerFileId, registry.bigArcFileId};
    const auto target = static_cast<Target>(state.range(0));
    const int item = FindOidItem(*form, ids[target]);
    // The previous page is another OID, so each selection also runs the auto-save's read.
    const int other = FindOidItem(*form, ids[target == kLeaf ? kInner : kLeaf]);
    if (!item || !other) {
        state.SkipWithError("sample item not in the tree");
        return;
    }
    const std::string expected = ids[target] + ".OID";
    double worst = 0;
    for (auto _ : state) {
        SelectItem(*form, other);
        const double start = NowNs();
        SelectItem(*form, item);
        const double took = NowNs() - start;
        state.SetIterationTime(took / 1e9);
        worst = std::max(worst, took);
        if (form->Label16->text().toStdString() != expected) {
            state.SkipWithError("the page does not show the selected OID");
            return;
        }
    }
    if (g_selectionDialogs.problems) state.SkipWithError(g_selectionDialogs.lastProblem.c_str());
    state.counters["worst_ms"] = worst / 1e6;
}

BENCHMARK(BM_Startup)->Arg(10000)->Iterations(10)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Startup)->Arg(100000)->Iterations(5)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Select)->ArgName("leaf")->Arg(kLeaf)->Iterations(20)->UseManualTime()->Unit(
    benchmark::kMillisecond);
BENCHMARK(BM_Select)->ArgName("inner")->Arg(kInner)->Iterations(20)->UseManualTime()->Unit(
    benchmark::kMillisecond);
BENCHMARK(BM_Select)->ArgName("bigarc")->Arg(kBigArc)->Iterations(20)->UseManualTime()->Unit(
    benchmark::kMillisecond);

constexpr const char* kChildFlag = "--rss-child";

// Peak RSS of a fresh process that starts the window on the registry and exits, in KiB.
// The child reports its own VmHWM: the ru_maxrss that wait4 returns for it also counts the
// pages it shared with this (much larger) process between fork and exec.
long ChildPeakRssKb(const RegistryInfo& registry) {
    int fds[2];
    if (pipe(fds) != 0) return -1;
    const pid_t pid = fork();
    if (pid < 0) return -1;
    if (pid == 0) {
        ::close(fds[0]);
        char self[] = "/proc/self/exe";
        std::string flag = kChildFlag;
        std::string dir = registry.dir;
        std::string fd = std::to_string(fds[1]);
        char* args[] = {self, flag.data(), dir.data(), fd.data(), nullptr};
        execv(self, args);
        _exit(127);
    }
    ::close(fds[1]);
    char buffer[64] = {};
    std::size_t got = 0;
    ssize_t n;
    while (got < sizeof buffer - 1 &&
           (n = ::read(fds[0], buffer + got, sizeof buffer - 1 - got)) > 0)
        got += static_cast<std::size_t>(n);
    ::close(fds[0]);
    int status = 0;
    if (waitpid(pid, &status, 0) != pid) return -1;
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0 || got == 0) return -1;
    return std::atol(buffer);
}

int ChildMain(int argc, char** argv) {
    QApplication app(argc, argv);
    if (::chdir(argv[2]) != 0) return 2;
    SilentDialogs dialogs;
    auto form = StartWindow(dialogs);
    if (dialogs.problems) return 3;
    const std::string peak = std::to_string(PeakRssKb());
    return ::write(std::atoi(argv[3]), peak.data(), peak.size()) > 0 ? 0 : 4;
}

} // namespace
} // namespace nodaria::bench

int main(int argc, char** argv) {
    using namespace nodaria::bench;
    UseOffscreenPlatform();
    if (argc == 4 && std::strcmp(argv[1], kChildFlag) == 0) return ChildMain(argc, argv);

    QApplication app(argc, argv);
    // generated before anything is timed
    Registry(0);
    Registry(10000);
    Registry(100000);
    Results results;
    if (!RunBenchmarks(argc, argv, results)) return 1;
    SelectionWindow().reset();

    std::printf("\n");
    const double floor10 = g_startup[10000].floor;
    const double start10 = g_startup[10000].startup;
    const double floor100 = g_startup[100000].floor;
    const double start100 = g_startup[100000].startup;
    if (floor10 > 0 && start10 > 0) {
        std::printf("10,000 OIDs: start-up %.0f ms, floor %.0f ms\n", Ms(start10), Ms(floor10));
        Figure("start-up / floor at 10,000 OIDs", start10 / floor10, "x");
    }
    if (floor100 > 0 && start100 > 0) {
        std::printf("100,000 OIDs: start-up %.0f ms, floor %.0f ms\n", Ms(start100), Ms(floor100));
        Check("start-up / floor at 100,000 OIDs", start100 / floor100, "x", 1.5);
    }
    if (start10 > 0 && start100 > 0)
        Check("start-up 100,000 / start-up 10,000 OIDs", start100 / start10, "x", 12.0);
    const char* names[] = {"leaf", "inner", "bigarc"};
    for (int t = 0; t < 3; ++t) {
        const std::string run = std::string("BM_Select/") + names[t] + ":" + std::to_string(t);
        const double ns = results.Ns(run);
        if (ns <= 0) continue;
        Check(std::string("select and show ") + names[t] + " (mean)", Ms(ns), " ms", 10.0);
        Check(std::string("select and show ") + names[t] + " (worst)",
              results.Counter(run, "worst_ms"), " ms", 10.0);
    }

    if (start100 <= 0) return 0; // memory goes with the start-up runs
    const long empty = ChildPeakRssKb(Registry(0));
    const long rss10 = ChildPeakRssKb(Registry(10000));
    const long rss100 = ChildPeakRssKb(Registry(100000));
    if (empty < 0 || rss10 < 0 || rss100 < 0) {
        std::printf("peak RSS: a child process failed\n");
        return 1;
    }
    const auto mb = [](long kb) { return static_cast<double>(kb) / 1024.0; };
    std::printf("peak RSS: empty registry %.1f MB, 10,000 OIDs %.1f MB, 100,000 OIDs %.1f MB\n",
                mb(empty), mb(rss10), mb(rss100));
    Figure("peak RSS above empty at 10,000 OIDs", mb(rss10 - empty), " MB");
    Check("peak RSS above empty at 100,000 OIDs", mb(rss100 - empty), " MB", 80.0);
    return 0;
}
