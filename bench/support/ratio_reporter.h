// Runs the registered benchmarks and then prints, for each pair (measured, baseline), how many times slower
// the measured one is than its baseline in the same run. A benchmark run with repetitions is represented
// by its median, under its name without the repetition count.
#pragma once

#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <string>
#include <utility>
#include <vector>

class ratio_reporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& r : runs) {
            if (r.error_occurred) continue;
            if (r.run_type == Run::RT_Aggregate) {
                if (r.aggregate_name == "median") times_[key_of(r)] = r.GetAdjustedRealTime();
            } else {
                times_[r.benchmark_name()] = r.GetAdjustedRealTime();
                if (r.repetitions <= 1) times_[key_of(r)] = r.GetAdjustedRealTime();
            }
        }
        ConsoleReporter::ReportRuns(runs);
    }
    double time_of(const std::string& name) const {
        auto it = times_.find(name);
        return it == times_.end() ? 0 : it->second;
    }
    // Prints measured's time over baseline's beside the aim (0 for none); false when either is missing.
    bool print_ratio(const std::string& measured, const std::string& baseline, double aim = 0) const {
        const double m = time_of(measured), b = time_of(baseline);
        if (m <= 0 || b <= 0) return false;
        std::printf("ratio %s / %s = %.2f", measured.c_str(), baseline.c_str(), m / b);
        if (aim > 0) std::printf(" (aim: at most %.2g)", aim);
        std::printf("\n");
        return true;
    }

private:
    static std::string key_of(const Run& r) {
        const benchmark::BenchmarkName& n = r.run_name;
        return n.args.empty() ? n.function_name : n.function_name + "/" + n.args;
    }
    std::map<std::string, double> times_;
};

inline int run_with_ratios(int argc, char** argv,
                           const std::vector<std::pair<std::string, std::string>>& pairs) {
    benchmark::Initialize(&argc, argv);
    ratio_reporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    for (const auto& [measured, baseline] : pairs) reporter.print_ratio(measured, baseline);
    benchmark::Shutdown();
    return 0;
}
