// Creating a child OID and deleting a leaf on 10,000 and 100,000 OIDs, against their floors:
// one listing of the data directory plus the two writes, and one read of every OID file.
// Each run creates a child of the same OID and deletes it again, which restores the registry.

#include "form_support.h"
#include "gen_registry.h"
#include "report_support.h"
#include "store/numbering.h"
#include "store/oid_file.h"
#include "store/settings.h"

#include <QLineEdit>

#include <benchmark/benchmark.h>
#include <dirent.h>
#include <unistd.h>

#include <cstdio>
#include <map>
#include <memory>
#include <string>

namespace nodaria::bench {
namespace {

constexpr const char* kNewArc = "999999"; // far above the arcs the generator hands out

// The runs change the parent's file; each run deletes the child it made.
struct Session : WindowSession {
    explicit Session(const RegistryInfo& on)
        : WindowSession(on, on.innerFileId), parentItem(FindOidItem(*form, on.innerFileId)) {}
    bool Restorable() const { return restorable; }

    int parentItem;
    bool restorable = true; // false once a run stopped half-way
};

SessionsBySize<Session> g_sessions;
std::map<int, double> g_createNs, g_deleteNs;

// What creating must do at least: list the data directory once (the numbering scan) and write
// the parent's and the child's files.
class CreateFloor {
public:
    explicit CreateFloor(const Session& s) : s_(s), childFile_(s.registry.dir + "floor-child.OID") {
        ReadOidFile(s.file, parent_);
        child_.FileId = "99999999";
        child_.Oid = s.registry.innerOid + "." + kNewArc;
        child_.ParentFileId = s.registry.innerFileId;
        child_.ParentOid = s.registry.innerOid;
        child_.Ra = parent_.Ra;
        child_.Created = 739000;
    }
    double Run() {
        const double start = NowNs();
        int entries = 0;
        if (DIR* d = ::opendir(s_.registry.dir.c_str())) {
            while (::readdir(d))
                ++entries;
            ::closedir(d);
        }
        benchmark::DoNotOptimize(entries);
        WriteOidFile(s_.file, parent_);
        WriteOidFile(childFile_, child_);
        const double took = NowNs() - start;
        ::unlink(childFile_.c_str());
        return took;
    }

private:
    const Session& s_;
    const std::string childFile_; // not named like a record file, so no scan counts it
    OidDef parent_, child_;
};

// The search for descendants when the settings file is read before every file, as the
// handler does.
double ReadEveryOidFileWithSettings() {
    const double start = NowNs();
    OidDef rec;
    for (const auto& name : FindRecordFiles(GetDataPath(), "OID"))
        ReadOidFile(GetDataPath() + name, rec);
    return NowNs() - start;
}

struct Figures {
    double create = 0, createFloor = 0, remove = 0, removeFloor = 0, removeWithSettings = 0;
};
std::map<int, Figures> g_figures; // ns, means per iteration

// Each iteration measures the floors right beside the operations, so that a slow phase of the
// machine touches both sides of a ratio.
void BM_CreateDelete(benchmark::State& state) {
    const int oids = static_cast<int>(state.range(0));
    Session& s = g_sessions.For(oids);
    EnterRegistry(s.registry);
    TForm1& form = *s.form;
    if (!s.parentItem) {
        state.SkipWithError("parent item not in the tree");
        return;
    }
    CreateFloor createFloor(s);
    const std::string parentShown = s.registry.innerFileId + ".OID";
    Figures sum;
    for (auto _ : state) {
        SelectItem(form, s.parentItem);
        if (ShownFile(form) != parentShown) {
            state.SkipWithError("the parent's page is not shown");
            return;
        }
        sum.createFloor += createFloor.Run();
        form.Edit1->setText(kNewArc);
        double start = NowNs();
        Guarded(s.dialogs, [&form] { form.PerformClick(form.Button4); });
        const double created = NowNs() - start;
        const std::string child = s.registry.dir + ShownFile(form);
        if (ShownFile(form) == parentShown || !FileExists(child)) {
            s.restorable = false;
            state.SkipWithError("no child was created");
            return;
        }
        start = NowNs();
        ReadEveryOidFile(s.registry.dir);
        sum.removeFloor += NowNs() - start;
        sum.removeWithSettings += ReadEveryOidFileWithSettings();
        start = NowNs();
        Guarded(s.dialogs, [&form] { form.PerformClick(form.Button6); });
        const double deleted = NowNs() - start;
        if (FileExists(child) || ShownFile(form) != parentShown) {
            s.restorable = false;
            state.SkipWithError("the child was not deleted");
            return;
        }
        state.SetIterationTime((created + deleted) / 1e9);
        sum.create += created;
        sum.remove += deleted;
    }
    if (s.dialogs.problems) {
        s.restorable = false;
        state.SkipWithError(s.dialogs.lastProblem.c_str());
        return;
    }
    const auto n = static_cast<double>(state.iterations());
    Figures& f = g_figures[oids];
    f = {sum.create / n, sum.createFloor / n, sum.remove / n, sum.removeFloor / n,
         sum.removeWithSettings / n};
    state.counters["create_ms"] = f.create / 1e6;
    state.counters["create_floor_ms"] = f.createFloor / 1e6;
    state.counters["delete_ms"] = f.remove / 1e6;
    state.counters["delete_floor_ms"] = f.removeFloor / 1e6;
}

void Register() {
    for (int oids : {10000, 100000})
        benchmark::RegisterBenchmark("BM_CreateDelete", BM_CreateDelete)
            ->Arg(oids)
            ->Iterations(oids == 10000 ? 12 : 5)
            ->UseManualTime()
            ->Unit(benchmark::kMillisecond);
}

} // namespace
} // namespace nodaria::bench

int main(int argc, char** argv) {
    using namespace nodaria::bench;
    Results results;
    if (!RunWindowBenchmarks(argc, argv, g_sessions, {10000, 100000}, Register, results)) return 1;

    std::printf("\n");
    for (int oids : {10000, 100000}) {
        const Figures& f = g_figures[oids];
        if (f.create <= 0) continue;
        std::printf("%d OIDs: create %.2f ms (floor %.2f ms), delete %.1f ms (floor %.1f ms, "
                    "with the settings file read before each file %.1f ms)\n",
                    oids, Ms(f.create), Ms(f.createFloor), Ms(f.remove), Ms(f.removeFloor),
                    Ms(f.removeWithSettings));
        const std::string at = " at " + std::to_string(oids) + " OIDs";
        Check("create / floor" + at, f.create / f.createFloor, "x", 1.5);
        Check("delete / floor" + at, f.remove / f.removeFloor, "x", 1.5);
    }
    // Linear is 10x; the allowance is that of start-up. The floors' own growth shows how much
    // the file system adds (lookups in a directory ten times larger cost more per file).
    const Figures& small = g_figures[10000];
    const Figures& large = g_figures[100000];
    if (small.create > 0 && large.create > 0) {
        Figure("create floor 100,000 / 10,000 OIDs", large.createFloor / small.createFloor, "x");
        Check("create 100,000 / create 10,000 OIDs", large.create / small.create, "x", 12.0);
        Figure("delete floor 100,000 / 10,000 OIDs", large.removeFloor / small.removeFloor, "x");
        Check("delete 100,000 / delete 10,000 OIDs", large.remove / small.remove, "x", 12.0);
    }
    return 0;
}
