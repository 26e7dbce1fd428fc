// Runs the registered benchmarks and then prints, for each line (measured, peer, aim), how many times the
// measured one takes the peer's time in the same run, beside the aim it should stay within. Each benchmark
// runs three times unless --benchmark_repetitions says otherwise, and the ratios are of the medians: one
// run on a shared machine swings too much to judge by.
#pragma once

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

class ratio_reporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& r : runs) {
            if (r.error_occurred) continue;
            const std::string name = r.run_name.str();
            if (r.run_type == Run::RT_Aggregate) {
                if (r.aggregate_name != "median") continue;
                medians_[name] = r.GetAdjustedRealTime();
                for (const auto& [counter, value] : r.counters) median_counters_[name][counter] = value;
            } else {
                times_[name] = r.GetAdjustedRealTime();
                for (const auto& [counter, value] : r.counters) counters_[name][counter] = value;
            }
        }
        ConsoleReporter::ReportRuns(runs);
    }
    // The median when the benchmark was repeated, else its one run; 0 when it did not run.
    double time_of(const std::string& name) const {
        if (auto it = medians_.find(name); it != medians_.end()) return it->second;
        auto it = times_.find(name);
        return it == times_.end() ? 0 : it->second;
    }

    // A counter (bytes_per_second, items_per_second, ...) the same way; 0 when missing.
    double counter_of(const std::string& name, const std::string& counter) const {
        for (const auto* table : {&median_counters_, &counters_}) {
            auto it = table->find(name);
            if (it == table->end()) continue;
            auto c = it->second.find(counter);
            if (c != it->second.end()) return c->second;
        }
        return 0;
    }
    const std::map<std::string, double>& times() const { return times_; }

private:
    std::map<std::string, double> times_, medians_;
    std::map<std::string, std::map<std::string, double>> counters_, median_counters_;
};

struct ratio_line {
    std::string measured, peer;
    double aim = 0; // the ratio to stay within; 0: shown for comparison only
};

inline void print_ratio(const ratio_line& line, double ratio) {
    std::printf("ratio %s / %s = %.2f", line.measured.c_str(), line.peer.c_str(), ratio);
    if (line.aim > 0) std::printf("   aim: at most %.2f, %s", line.aim, ratio <= line.aim ? "met" : "missed");
    std::printf("\n");
}

// Runs the benchmarks with the ratio reporter and gives it back for figures of the benchmark's own.
template <class After>
int run_with_ratios(int argc, char** argv, const std::vector<ratio_line>& lines, After after) {
    std::vector<char*> args(argv, argv + argc);
    bool repetitions = false;
    for (int k = 1; k < argc; ++k) repetitions |= std::strncmp(argv[k], "--benchmark_repetitions", 23) == 0;
    static char three[] = "--benchmark_repetitions=3";
    if (!repetitions) args.push_back(three);
    int n = static_cast<int>(args.size());
    args.push_back(nullptr);
    benchmark::Initialize(&n, args.data());
    if (benchmark::ReportUnrecognizedArguments(n, args.data())) return 1;
    ratio_reporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    std::printf("\n");
    for (const ratio_line& line : lines) {
        const double m = reporter.time_of(line.measured), b = reporter.time_of(line.peer);
        if (m > 0 && b > 0) print_ratio(line, m / b);
    }
    after(reporter);
    benchmark::Shutdown();
    return 0;
}

inline int run_with_ratios(int argc, char** argv, const std::vector<ratio_line>& lines) {
    return run_with_ratios(argc, argv, lines, [](const ratio_reporter&) {});
}
