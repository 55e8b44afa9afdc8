// Creating a child OID and deleting it again through the registry, on 10,000 and 100,000 OIDs,
// against the floors of plain system calls that floor_support.h describes. Each run deletes the
// child it created, which restores the registry.

#include "floor_support.h"
#include "gen_registry.h"
#include "registry/registry.h"
#include "report_support.h"
#include "session_support.h"
#include "text/text.h"

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <exception>
#include <map>
#include <string>

namespace nodaria::bench {
namespace {

constexpr const char* kNewArc = "999999"; // far above the arcs the generator hands out

// The runs change the parent's file; each run deletes the child it made.
struct Session : FileSession {
    explicit Session(const RegistryInfo& on)
        : FileSession(on, on.innerFileId), parentNumber(StrToInt(on.innerFileId)),
          childOid(on.innerOid + "." + kNewArc), registry([this] {
              ++dataPathReads;
              return GetDataPath();
          }) {
        // as the window passes them: every number a link in the loaded tree names
        for (std::int32_t n = 1; n <= on.oidCount; ++n)
            linked.insert(n);
    }
    bool Restorable() const override { return restorable; }

    std::int32_t parentNumber;
    std::string childOid;
    int dataPathReads = 0;
    Registry registry;
    LinkedNumbers linked;
    bool restorable = true; // false once a run stopped half-way
};

SessionsBySize<Session> g_sessions;

struct Figures {
    double create = 0, createFloor = 0, remove = 0, removeFloor = 0; // ns, means per iteration
    int createReads = 0, removeReads = 0; // reads of the data path per operation
};
std::map<int, Figures> g_figures;

// Each iteration measures the floors right beside the operations, so that a slow phase of the
// machine touches both sides of a ratio. The calls are those the window's handlers make.
void BM_CreateDelete(benchmark::State& state) {
    const int oids = static_cast<int>(state.range(0));
    Session& s = g_sessions.For(oids);
    EnterRegistry(s.info);
    const Registry& registry = s.registry;
    const OidRef parent{s.parentNumber, s.info.innerOid};
    Notes notes;
    const FloorFiles floorFiles(s.info.dir);
    const std::string childBytes = ReadRaw(OidFileName(s.info, s.info.leafFileId));
    Figures sum;
    try {
        for (auto _ : state) {
            sum.createFloor += CreateFloor(s.info.dir, s.file, s.childOid, floorFiles, childBytes);
            int reads = s.dataPathReads;
            double start = NowNs();
            const std::string number =
                registry.CreateOid(parent, s.childOid, s.linked, notes).Number;
            const double created = NowNs() - start;
            sum.create += created;
            sum.createReads = s.dataPathReads - reads;
            const std::string child = s.info.dir + number + ".OID";
            if (::access(child.c_str(), F_OK) != 0) {
                s.restorable = false;
                state.SkipWithError("no child was created");
                return;
            }

            sum.removeFloor += DeleteFloor(s.info.dir, s.file, floorFiles);
            reads = s.dataPathReads;
            start = NowNs();
            registry.DeleteOid({StrToInt(number), s.childOid}, parent, notes);
            const double deleted = NowNs() - start;
            sum.remove += deleted;
            sum.removeReads = s.dataPathReads - reads;
            if (::access(child.c_str(), F_OK) == 0) {
                s.restorable = false;
                state.SkipWithError("the child was not deleted");
                return;
            }
            state.SetIterationTime((created + deleted) / 1e9);
        }
    } catch (const std::exception& e) {
        s.restorable = false;
        state.SkipWithError(e.what());
        return;
    }
    const auto n = static_cast<double>(state.iterations());
    Figures& f = g_figures[oids];
    f = {sum.create / n,      sum.createFloor / n, sum.remove / n,
         sum.removeFloor / n, sum.createReads,     sum.removeReads};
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
    if (!RunSessionBenchmarks(argc, argv, g_sessions, {10000, 100000}, Register, results)) return 1;

    std::printf("\n");
    for (int oids : {10000, 100000}) {
        const Figures& f = g_figures[oids];
        if (f.create <= 0) continue;
        std::printf("%d OIDs: create %.2f ms (floor %.2f ms, %d reads of the data path), "
                    "delete %.1f ms (floor %.1f ms, %d reads of the data path)\n",
                    oids, Ms(f.create), Ms(f.createFloor), f.createReads, Ms(f.remove),
                    Ms(f.removeFloor), f.removeReads);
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
