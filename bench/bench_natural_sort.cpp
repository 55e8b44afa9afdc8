// The natural-order sort of the RA list at start-up, against a plain sort of the same entries
// by their bytes, and against the repeated passes it replaced.

#include "report_support.h"
#include "text/natural_order.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <random>
#include <string>
#include <utility>

namespace nodaria::bench {
namespace {

// RA entries as the tree loader sorts them: name, the character 1, the record number; names
// with digits inside and at the end, in random order.
StringList RaEntries(int count) {
    std::mt19937 rng(12);
    const char* stems[] = {"RA", "ACME-", "Registry ", "IANA-PEN-", "Org", "X"};
    StringList list;
    list.reserve(static_cast<std::size_t>(count));
    for (int k = 1; k <= count; ++k) {
        char entry[64];
        std::snprintf(entry, sizeof entry, "%s%u%s\x01%08d", stems[rng() % std::size(stems)],
                      static_cast<unsigned>(rng() % 50000), rng() % 3 == 0 ? "-EU" : "", k);
        list.emplace_back(entry);
    }
    std::shuffle(list.begin(), list.end(), rng);
    return list;
}

// The sort as it was: n passes over the whole list.
void RepeatedPasses(StringList& list) {
    const std::size_t n = list.size();
    for (std::size_t pass = 0; pass < n; ++pass)
        for (std::size_t j = 0; j + pass < n; ++j)
            if (j + 1 < n && NaturalCompare(list[j], list[j + 1]) > 0)
                std::swap(list[j], list[j + 1]);
}

template <class Sort> void SortCopies(benchmark::State& state, Sort sort) {
    const StringList input = RaEntries(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        state.PauseTiming();
        StringList list = input;
        state.ResumeTiming();
        sort(list);
        benchmark::DoNotOptimize(list.data());
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

void BM_PlainSort(benchmark::State& state) {
    SortCopies(state, [](StringList& list) { std::stable_sort(list.begin(), list.end()); });
}

void BM_NaturalSort(benchmark::State& state) {
    SortCopies(state, [](StringList& list) { NaturalSort(list); });
}

void BM_RepeatedPasses(benchmark::State& state) {
    SortCopies(state, RepeatedPasses);
}

BENCHMARK(BM_PlainSort)->Arg(100000)->Unit(benchmark::kMillisecond)->MinTime(0.5);
BENCHMARK(BM_NaturalSort)->Arg(100000)->Unit(benchmark::kMillisecond)->MinTime(0.5);
BENCHMARK(BM_NaturalSort)->Arg(2000)->Arg(10000)->Unit(benchmark::kMillisecond)->MinTime(0.3);
BENCHMARK(BM_RepeatedPasses)->Arg(2000)->Arg(10000)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace
} // namespace nodaria::bench

int main(int argc, char** argv) {
    using namespace nodaria::bench;
    Results results;
    if (!RunBenchmarks(argc, argv, results)) return 1;
    const double plain = results.Ns("BM_PlainSort/100000");
    const double natural = results.Ns("BM_NaturalSort/100000");
    if (plain > 0 && natural > 0) {
        std::printf(
            "\n100,000 RA entries: natural sort %.1f ms, plain sort of their bytes %.1f ms\n",
            Ms(natural), Ms(plain));
        Check("natural sort against the plain sort", natural / plain, "x", 4.0);
    }
    for (const char* size : {"2000", "10000"}) {
        const double passes = results.Ns(std::string("BM_RepeatedPasses/") + size);
        const double now = results.Ns(std::string("BM_NaturalSort/") + size);
        if (passes > 0 && now > 0)
            std::printf(
                "%s RA entries: natural sort %.2f ms, the repeated passes %.1f ms (%.0fx)\n", size,
                Ms(now), Ms(passes), passes / now);
    }
    return 0;
}
