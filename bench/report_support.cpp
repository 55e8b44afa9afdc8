/*
 * Collects the figures of each benchmark run while the console reporter prints them, so that
 * summary lines can be checked against targets afterwards. RunBenchmarks() fills a Results through
 * ReportRuns(), and Ns() and Counter() then read it by run name.
 */
#include "report_support.h"

#include <unistd.h>

#include <chrono>
#include <cstdio>

namespace nodaria::bench {

void Results::ReportRuns(const std::vector<Run>& runs) {
    for (const Run& run : runs) {
        // Aggregates such as means and failed runs are printed but not stored.
        if (run.run_type != Run::RT_Iteration || run.error_occurred) continue;
        // The accumulated time is in seconds for all iterations together: 0.5 s over 1000
        // iterations gives 500000 ns.
        const double perIteration = run.real_accumulated_time * 1e9 /
                                    static_cast<double>(run.iterations ? run.iterations : 1);
        // By the registered name and its arguments, without the run's options
        std::string name = run.run_name.function_name;
        if (!run.run_name.args.empty()) name += "/" + run.run_name.args;
        // A repeated run has the same name, so the last repetition is the one kept.
        ns_[name] = perIteration;
        for (const auto& [key, counter] : run.counters)
            counters_[name][key] = counter.value;
    }
    ConsoleReporter::ReportRuns(runs);
}

Results::Results() : ConsoleReporter(isatty(STDOUT_FILENO) ? OO_Defaults : OO_Tabular) {}

double Results::Ns(const std::string& name) const {
    const auto it = ns_.find(name);
    return it == ns_.end() ? 0.0 : it->second;
}

double Results::Counter(const std::string& name, const std::string& counter) const {
    const auto it = counters_.find(name);
    if (it == counters_.end()) return 0.0;
    const auto c = it->second.find(counter);
    return c == it->second.end() ? 0.0 : c->second;
}

bool RunBenchmarks(int& argc, char** argv, Results& results) {
    // Initialize takes the flags it knows out of argv, so whatever is left counts as unrecognized.
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return false;
    benchmark::RunSpecifiedBenchmarks(&results);
    benchmark::Shutdown();
    std::fflush(stdout);
    return true;
}

bool Check(const std::string& label, double value, const std::string& unit, double limit) {
    // The unrounded value decides: 5.004 against a limit of 5 prints as 5.00 and is still MISSED.
    const bool ok = value <= limit;
    std::printf("%s: %.2f%s  (target <= %.2f%s) %s\n", label.c_str(), value, unit.c_str(), limit,
                unit.c_str(), ok ? "ok" : "MISSED");
    std::fflush(stdout);
    return ok;
}

void Figure(const std::string& label, double value, const std::string& unit) {
    std::printf("%s: %.3f%s\n", label.c_str(), value, unit.c_str());
    std::fflush(stdout);
}

// The clock's starting point is arbitrary, so only the difference between two calls means
// anything.
double NowNs() {
    return static_cast<double>(std::chrono::duration_cast<std::chrono::nanoseconds>(
                                   std::chrono::steady_clock::now().time_since_epoch())
                                   .count());
}

} // namespace nodaria::bench
