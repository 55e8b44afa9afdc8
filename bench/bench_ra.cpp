// The real window on 100,000 RAs (and a thousand OIDs that name them): start-up, selecting an
// OID (its page shows its RA in the choice list), and creating and deleting an RA, each beside
// its floor in plain system calls measured in the same iteration.

#include "floor_support.h"
#include "form_support.h"
#include "gen_cache.h"
#include "report_support.h"
#include "session_support.h"
#include "store/vocabulary.h"
#include "text/text.h"
#include "tree/outline.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QStatusBar>

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <string>

namespace nodaria::bench {
namespace {

constexpr int kRas = 100000;
constexpr int kOids = 1000;

const RegistryInfo& Registry() {
    // The static is filled on the first call and shared after that. main makes that call before
    // RunBenchmarks, so generating the files falls into no measurement.
    static const RegistryInfo info = CachedRegistry(kOids, kRas);
    return info;
}

// Handed to StartWindow and read by the benchmarks that share the window. Being declared before
// g_form, it is destroyed after it.
SilentDialogs g_dialogs;
std::unique_ptr<TForm1> g_form;
// Nanoseconds, set by BM_StartupAtRas. They stay 0 when a filter leaves that benchmark out, and
// main then prints no start-up figures.
double g_startup = 0, g_startupFloor = 0;

// Has its own SilentDialogs, so a problem during these start-ups is not counted against the
// benchmarks that check g_dialogs.
void BM_StartupAtRas(benchmark::State& state) {
    EnterRegistry(Registry());
    SilentDialogs dialogs;
    const StartupBesideFloor run = TimeStartupsBesideFloor(state, dialogs);
    if (dialogs.problems) state.SkipWithError(dialogs.lastProblem.c_str());
    g_startup = run.startup;
    g_startupFloor = run.floor;
    state.counters["items"] = run.items;
    state.counters["floor_ms"] = g_startupFloor / 1e6;
}

// Started by whichever benchmark asks first and kept for the next one. Both callers fetch it
// before their loops, so its start-up is in no iteration time.
TForm1& Window() {
    EnterRegistry(Registry());
    if (!g_form) g_form = StartWindow(g_dialogs);
    return *g_form;
}

// Looks only at the direct children of the top item and compares captions; 0 means that none
// matched.
int RaBranchItem(TForm1& form) {
    for (const auto& item : form.Outline1.Top()->Children())
        if (item->Text() == kRaBranchCaption) return item->Index();
    return 0;
}

// Each iteration first moves to the inner OID, untimed, so that selecting the leaf is a real
// change of selection and not a repeat of the last one.
void BM_SelectOidAtRas(benchmark::State& state) {
    TForm1& form = Window();
    const RegistryInfo& registry = Registry();
    const int leaf = FindOidItem(form, registry.leafFileId);
    const int inner = FindOidItem(form, registry.innerFileId);
    if (!leaf || !inner) {
        state.SkipWithError("sample item not in the tree");
        return;
    }
    // Label16 must show this file name after each selection; a quick selection that left the old
    // page standing would otherwise count as a good time.
    const std::string expected = registry.leafFileId + ".OID";
    double worst = 0;
    for (auto _ : state) {
        SelectItem(form, inner);
        const double start = NowNs();
        SelectItem(form, leaf);
        const double took = NowNs() - start;
        // SetIterationTime takes seconds and NowNs gives nanoseconds: 5,000,000 ns is passed on as
        // 0.005.
        state.SetIterationTime(took / 1e9);
        worst = std::max(worst, took);
        if (form.Label16->text().toStdString() != expected) {
            state.SkipWithError("the page does not show the selected OID");
            return;
        }
    }
    if (g_dialogs.problems) state.SkipWithError(g_dialogs.lastProblem.c_str());
    state.counters["worst_ms"] = worst / 1e6;
}

// What creating an RA cannot avoid: the listing that numbers it, the RA root read, the new
// file written and the root written with one entry more. Deleting it: the root and the RA's
// file read, the root written without the entry, the file removed.
double CreateRaFloor(const std::string& dir, const FloorFiles& files, const std::string& name) {
    // The root is read from the registry itself, but the writes go to the two paths in files. The
    // added line lengthens only the copy in memory.
    const double start = NowNs();
    ReadSettingsRaw();
    benchmark::DoNotOptimize(ListDirectory(dir).size());
    ReadSettingsRaw();
    std::string root = ReadRaw(dir + "00000000.RA_");
    ReadSettingsRaw();
    ReplaceRaw(files.child, "RA  " + name + "\r\n");
    root += "CHLD99999999" + name + "\r\n";
    ReadSettingsRaw();
    ReplaceRaw(files.parent, root);
    return NowNs() - start;
}

// Needs a CreateRaFloor before it in the same iteration: that call writes files.child, which is
// read here and then unlinked.
double DeleteRaFloor(const std::string& dir, const FloorFiles& files) {
    const double start = NowNs();
    ReadSettingsRaw();
    const std::string root = ReadRaw(dir + "00000000.RA_");
    ReadSettingsRaw();
    benchmark::DoNotOptimize(ReadRaw(files.child).size());
    ReplaceRaw(files.parent, root);
    ::unlink(files.child.c_str());
    return NowNs() - start;
}

struct RaFigures {
    // Sums of nanoseconds while the loop runs, means per iteration once BM_CreateDeleteRa has
    // divided them. A zero create tells main that the benchmark did not run.
    double create = 0, createFloor = 0, remove = 0, removeFloor = 0;
} g_ra;

// Each iteration creates an RA under the branch and deletes it again; the RA root's bytes are
// put back at the end, since both stamp it with the day.
void BM_CreateDeleteRa(benchmark::State& state) {
    TForm1& form = Window();
    const RegistryInfo& registry = Registry();
    const std::string rootFile = registry.dir + "00000000.RA_";
    const std::string original = ReadRaw(rootFile);
    ChangeMark mark(registry);
    const FloorFiles files(registry.dir);
    const int branch = RaBranchItem(form);
    const int before = form.Outline1.Count();
    int k = 0;
    for (auto _ : state) {
        // RA names take letters, not digits.
        std::string name = "BENCH-RA-";
        // Writes k in base 26, lowest digit first: 1 gives B, 10 gives K, 26 gives AB. No two
        // values of k share a name, so no iteration repeats an earlier one.
        for (int n = ++k; n > 0; n /= 26)
            name += static_cast<char>('A' + n % 26);
        SelectItem(form, branch);
        form.Edit8->setText(QString::fromLatin1(name.c_str()));
        // Measured before the click, while the registry still lacks the new RA; the floor for
        // deleting is likewise taken while the RA still exists.
        g_ra.createFloor += CreateRaFloor(registry.dir, files, name);
        double start = NowNs();
        form.PerformClick(form.Button7);
        // Events the click has queued are handled inside the measured span, so work put off to the
        // event loop counts too.
        QCoreApplication::processEvents();
        const double created = NowNs() - start;
        const TreeItem& item = form.Outline1.ItemAt(form.Outline1.SelectedIndex());
        // Also guards the deletion: Button8 is clicked with no selection made in between, so the
        // loop stops unless the new RA is the selected item.
        if (item.Text() != kRaPrefix + name) {
            const std::string why = "the new RA is not selected: " + std::string(item.Text()) +
                                    "; " + form.StatusBar1->currentMessage().toStdString() + "; " +
                                    g_dialogs.lastProblem;
            state.SkipWithError(why.c_str());
            break;
        }
        g_ra.create += created;
        g_ra.removeFloor += DeleteRaFloor(registry.dir, files);
        start = NowNs();
        form.PerformClick(form.Button8);
        QCoreApplication::processEvents();
        const double removed = NowNs() - start;
        g_ra.remove += removed;
        // Only the two clicks are reported as the iteration's time; the floors, the selection and
        // the typing stay out of it.
        state.SetIterationTime((created + removed) / 1e9);
        if (form.Outline1.Count() != before) {
            state.SkipWithError("the RA was not deleted");
            break;
        }
    }
    // Reached after a break as well, so a failed iteration also gets the root's old bytes back.
    ReplaceRaw(rootFile, original);
    if (g_dialogs.problems) {
        mark.Keep();
        state.SkipWithError(g_dialogs.lastProblem.c_str());
    }
    // At least 1, so the division below holds even with no iterations counted.
    const auto n = static_cast<double>(std::max<benchmark::IterationCount>(state.iterations(), 1));
    g_ra.create /= n, g_ra.createFloor /= n, g_ra.remove /= n, g_ra.removeFloor /= n;
}

BENCHMARK(BM_StartupAtRas)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SelectOidAtRas)->Iterations(20)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CreateDeleteRa)->Iterations(10)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace
} // namespace nodaria::bench

int main(int argc, char** argv) {
    using namespace nodaria::bench;
    // Must come before the QApplication, which picks its platform plugin while it is constructed.
    UseOffscreenPlatform();
    QApplication app(argc, argv);
    Registry(); // generated before anything is timed
    Results results;
    if (!RunBenchmarks(argc, argv, results)) return 1;
    // The window has to go while the QApplication still exists; left to the global's destructor,
    // it would outlive app.
    g_form.reset();

    std::printf("\n");
    if (g_startup > 0) {
        std::printf("100,000 RAs: start-up %.0f ms, floor %.0f ms (every record file read once)\n",
                    Ms(g_startup), Ms(g_startupFloor));
        Figure("start-up / floor read once at 100,000 RAs", g_startup / g_startupFloor, "x");
    }
    const double select = results.Ns("BM_SelectOidAtRas");
    if (select > 0) {
        Check("select and show an OID at 100,000 RAs (mean)", Ms(select), " ms", 10.0);
        Check("select and show an OID at 100,000 RAs (worst)",
              results.Counter("BM_SelectOidAtRas", "worst_ms"), " ms", 10.0);
    }
    if (g_ra.create > 0) {
        std::printf("an RA at 100,000 RAs: create %.2f ms (floor %.2f ms), delete %.2f ms (floor "
                    "%.2f ms)\n",
                    Ms(g_ra.create), Ms(g_ra.createFloor), Ms(g_ra.remove), Ms(g_ra.removeFloor));
        // Creating in 2.4 ms over a floor of 2.0 ms gives 1.2x, against a target of 1.5. Deleting
        // is printed as a figure without a target.
        Check("create an RA / its floor at 100,000 RAs", g_ra.create / g_ra.createFloor, "x", 1.5);
        Figure("delete an RA / its floor at 100,000 RAs", g_ra.remove / g_ra.removeFloor, "x");
    }
    return 0;
}
