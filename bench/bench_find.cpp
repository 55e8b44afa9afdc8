// Find as you type on the 100,000-OID registry: the caption search of one keystroke, and the
// first one after the tree changed (which copies the captions), against the floor of looking
// at every caption's bytes once in the tree for the same key; and a keystroke in the window's
// find bar, which also selects the match and shows its page.

#include "form_support.h"
#include "gen_cache.h"
#include "gen_registry.h"
#include "report_support.h"
#include "session_support.h"
#include "tree/find.h"
#include "tree/loaders.h"
#include "ui/find_bar.h"

#include <QApplication>
#include <QLineEdit>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

namespace nodaria::bench {
namespace {

TOutline& Tree() {
    static TOutline tree;
    if (tree.Count() == 0) {
        EnterRegistry(CachedRegistry(100000));
        LoadTree(tree, [](const std::string&) {});
    }
    return tree;
}

// Every prefix of each text, as the find field holds it after each key.
std::vector<std::string> Keystrokes() {
    const RegistryInfo registry = CachedRegistry(100000);
    std::vector<std::string> keys;
    for (const std::string& typed : {"OID:" + registry.leafOid, std::string("telemetry"),
                                     std::string("meridian-trust"), std::string("qqqq")})
        for (std::size_t n = 1; n <= typed.size(); ++n)
            keys.push_back(FindKey(typed.substr(0, n)));
    return keys;
}

// The least any caption search does: every caption's bytes scanned once for the key.
std::size_t ScanEveryCaption(const TOutline& tree, const std::string& key) {
    std::size_t hits = 0;
    for (int i = 1; i <= tree.Count(); ++i)
        hits += std::string_view(tree.ItemAt(i).Text()).find(key) != std::string_view::npos;
    return hits;
}

struct Figures {
    double find = 0, floor = 0, worst = 0; // ns per keystroke
    double rebuild = 0;                    // ns, the first keystroke after the tree changed
};
Figures g_figures;

// Floor and search alternate key by key, so a slow phase of the machine touches both.
void BM_FindAsYouType(benchmark::State& state) {
    TOutline& tree = Tree();
    const std::vector<std::string> keys = Keystrokes();
    CaptionIndex index;
    double findSum = 0, floorSum = 0, worst = 0, rebuildSum = 0;
    std::size_t matches = 0, keystrokes = 0;
    for (auto _ : state) {
        // A caption edited in the window: the next keystroke copies the captions anew.
        TreeItem& first = tree.ItemAt(1);
        const std::string text(first.Text());
        first.SetText(text + " ");
        first.SetText(text);
        const double rebuildStart = NowNs();
        benchmark::DoNotOptimize(index.Find(tree, keys.front()).best);
        rebuildSum += NowNs() - rebuildStart;
        double took = 0;
        for (const std::string& key : keys) {
            double start = NowNs();
            benchmark::DoNotOptimize(ScanEveryCaption(tree, key));
            floorSum += NowNs() - start;
            start = NowNs();
            const FindResult found = index.Find(tree, key);
            const double one = NowNs() - start;
            benchmark::DoNotOptimize(found.best);
            matches += found.items.size();
            took += one;
            worst = std::max(worst, one);
        }
        findSum += took;
        keystrokes += keys.size();
        state.SetIterationTime(took / 1e9);
    }
    const auto n = static_cast<double>(keystrokes);
    g_figures = {findSum / n, floorSum / n, worst,
                 rebuildSum / static_cast<double>(state.iterations())};
    state.counters["items"] = tree.Count();
    state.counters["keystrokes"] = static_cast<double>(keys.size());
    state.counters["matches_per_key"] = static_cast<double>(matches) / n;
}

BENCHMARK(BM_FindAsYouType)->Iterations(10)->UseManualTime()->Unit(benchmark::kMillisecond);

// What the user types, key by key, as the find field holds it.
std::vector<std::string> Typed() {
    const RegistryInfo registry = CachedRegistry(100000);
    std::vector<std::string> texts;
    for (const std::string& typed : {"OID:" + registry.leafOid, std::string("telemetry")})
        for (std::size_t n = 1; n <= typed.size(); ++n)
            texts.push_back(typed.substr(0, n));
    return texts;
}

double g_windowMean = 0, g_windowWorst = 0;

void BM_FindInWindow(benchmark::State& state) {
    static SilentDialogs dialogs;
    EnterRegistry(CachedRegistry(100000));
    auto form = StartWindow(dialogs);
    const std::vector<std::string> texts = Typed();
    double sum = 0, worst = 0;
    std::size_t keystrokes = 0;
    for (auto _ : state) {
        double took = 0;
        for (const std::string& text : texts) {
            form->FindBar1->Edit->setText(QString::fromLatin1(text.c_str()));
            const double start = NowNs();
            form->FindTextEdited();
            QCoreApplication::processEvents();
            const double one = NowNs() - start;
            took += one;
            worst = std::max(worst, one);
        }
        sum += took;
        keystrokes += texts.size();
        state.SetIterationTime(took / 1e9);
    }
    if (dialogs.problems) state.SkipWithError(dialogs.lastProblem.c_str());
    g_windowMean = sum / static_cast<double>(keystrokes);
    g_windowWorst = worst;
    form.reset();
    QCoreApplication::processEvents();
}

BENCHMARK(BM_FindInWindow)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace
} // namespace nodaria::bench

int main(int argc, char** argv) {
    using namespace nodaria::bench;
    UseOffscreenPlatform();
    QApplication app(argc, argv);
    Tree(); // loaded before anything is timed
    Results results;
    if (!RunBenchmarks(argc, argv, results)) return 1;

    std::printf("\n");
    const Figures& f = g_figures;
    if (f.find <= 0 || f.floor <= 0) return 0;
    std::printf("find per keystroke at 100,000 OIDs: mean %.2f ms, worst %.2f ms, floor %.2f ms\n",
                Ms(f.find), Ms(f.worst), Ms(f.floor));
    std::printf("first keystroke after a change of the tree: %.2f ms\n", Ms(f.rebuild));
    if (g_windowMean > 0)
        std::printf("keystroke in the window's find bar (search, selection and page): mean "
                    "%.2f ms, worst %.2f ms\n",
                    Ms(g_windowMean), Ms(g_windowWorst));
    Check("find per keystroke / floor at 100,000 OIDs", f.find / f.floor, "x", 1.0);
    Check("first keystroke after a change / floor", f.rebuild / f.floor, "x", 3.0);
    Check("find per keystroke at 100,000 OIDs (worst, first after a change included)",
          Ms(std::max(f.worst, f.rebuild)), " ms", 20.0);
    return 0;
}
