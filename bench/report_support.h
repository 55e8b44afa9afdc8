#pragma once
// Runs the registered benchmarks, keeps their times, and prints the figures against targets.

#include <benchmark/benchmark.h>

#include <map>
#include <string>

namespace nodaria::bench {

// The console output as usual, plus the real time per iteration of every run, in nanoseconds.
class Results : public benchmark::ConsoleReporter {
public:
    Results(); // colours only on a terminal
    void ReportRuns(const std::vector<Run>& runs) override;
    // Nanoseconds per iteration of the run named as registered plus "/args" (BM_Startup/10000);
    // 0 when it did not run.
    double Ns(const std::string& name) const;
    // A user counter of that run; 0 when absent.
    double Counter(const std::string& name, const std::string& counter) const;

private:
    std::map<std::string, double> ns_;
    std::map<std::string, std::map<std::string, double>> counters_;
};

// benchmark::Initialize and a run with the given reporter. False when the arguments were bad.
bool RunBenchmarks(int& argc, char** argv, Results& results);

// One summary line: "<label>: <value><unit>  (target <= <limit><unit>) ok|MISSED".
// Returns whether the target was met.
bool Check(const std::string& label, double value, const std::string& unit, double limit);
// Prints a plain figure without a target.
void Figure(const std::string& label, double value, const std::string& unit);

// Nanoseconds of a steady clock, for manual timing.
double NowNs();

// Milliseconds of a nanosecond figure, for printing.
inline double Ms(double ns) {
    return ns / 1e6;
}

} // namespace nodaria::bench
