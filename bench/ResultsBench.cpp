// The superspot results table of a large experiment: 50 gels in 5 groups of
// 10 and 3,000 superspots (each on about 90% of the gels), made in memory.
// One run builds the results hub with every column shown, computes every
// statistic (each group column of every group against its reference for
// every superspot), sorts by the t-test p-value of the second group and
// writes the comma-separated export of the whole table (all 548 columns).
// The counters give each step's best and median milliseconds over the
// iterations and the size of the file; the goal is under 1 s in all.
#include "bench/ResultsExperiment.h"
#include "model/results/AnalysisSetList.h"
#include "model/results/ColumnCatalogue.h"
#include "model/results/TableExport.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

namespace {

constexpr int kGroups = 5;
constexpr int kGelsPerGroup = 10;
constexpr int kSuperSpots = 3000;

struct Experiment50 : bench::ResultsExperiment {
    Experiment50() : ResultsExperiment(kGroups, kGelsPerGroup, kSuperSpots) {}
};

double MillisecondsSince(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

// The times of one step over the iterations: other work on the machine only
// ever adds time, so the best shows the code and the median the usual run.
class StepTimes {
public:
    void Add(double ms) { times_.push_back(ms); }
    double Best() const { return times_.empty() ? 0.0 : *std::min_element(times_.begin(), times_.end()); }
    double Median() const
    {
        if (times_.empty())
            return 0.0;
        std::vector<double> sorted = times_;
        std::sort(sorted.begin(), sorted.end());
        const std::size_t middle = sorted.size() / 2;
        return sorted.size() % 2 == 1 ? sorted[middle] : (sorted[middle - 1] + sorted[middle]) / 2.0;
    }
    void Report(benchmark::State& state, const std::string& name) const
    {
        state.counters[name + "_best_ms"] = Best();
        state.counters[name + "_median_ms"] = Median();
    }

private:
    std::vector<double> times_;
};

void BM_ResultsTable(benchmark::State& state)
{
    Experiment50 experiment;
    const std::string path = (std::filesystem::temp_directory_path() / "tq_results_bench.csv").string();
    StepTimes build, cells, sort, exportTimes, total;
    long long computed = 0;
    int columns = 0;
    std::uintmax_t csvBytes = 0;
    for (auto _ : state) {
        const auto first = std::chrono::steady_clock::now();
        auto start = first;
        AnalysisSetList list(experiment.multiMatch.Comparison());
        SuperSpotGridTable& table = list.GetTable();
        for (const int id : table.GetColumnIds())
            table.SetColumnVisible(id, true);
        table.UpdateColumnCount();
        columns = table.GetNumberCols();
        build.Add(MillisecondsSince(start));

        // Every statistic: each group column of each group for each row.
        start = std::chrono::steady_clock::now();
        std::vector<int> groupColumns;
        for (int col = 0; col < table.GetNumberCols(); ++col) {
            const TableColumn* column = table.LocateCell(0, col).column;
            if (column != nullptr && column->kind == ColumnKind::Group)
                groupColumns.push_back(col);
        }
        computed = 0;
        for (int row = 1; row < table.GetNumberRows(); ++row) {
            for (const int col : groupColumns) {
                benchmark::DoNotOptimize(table.GetValue(row, col));
                ++computed;
            }
        }
        cells.Add(MillisecondsSince(start));

        start = std::chrono::steady_clock::now();
        table.SortRows(table.FindColumn(column_id::kTTest), 1, -1, 0);
        sort.Add(MillisecondsSince(start));

        start = std::chrono::steady_clock::now();
        if (!ExportGridTable(path, list))
            state.SkipWithError("export failed");
        exportTimes.Add(MillisecondsSince(start));
        total.Add(MillisecondsSince(first));
        std::error_code error;
        csvBytes = std::filesystem::file_size(path, error);
        if (table.GetRowCount() != kSuperSpots || table.GetGroupCount() != kGroups)
            state.SkipWithError("unexpected table size");
    }
    std::remove(path.c_str());
    state.counters["gels"] = static_cast<double>(experiment.gels.size());
    state.counters["groups"] = kGroups;
    state.counters["superspots"] = kSuperSpots;
    state.counters["statistics"] = static_cast<double>(computed);
    state.counters["columns"] = static_cast<double>(columns);
    state.counters["csv_bytes"] = static_cast<double>(csvBytes);
    build.Report(state, "build");
    cells.Report(state, "statistics");
    sort.Report(state, "sort");
    exportTimes.Report(state, "csv");
    total.Report(state, "total");
}

BENCHMARK(BM_ResultsTable)->Unit(benchmark::kMillisecond)->Iterations(7);

// The export alone, again and again on one table sorted once, so that its
// spread over many runs shows beside the noise of a shared machine.
void BM_ResultsCsv(benchmark::State& state)
{
    Experiment50 experiment;
    const std::string path = (std::filesystem::temp_directory_path() / "tq_results_bench_csv.csv").string();
    AnalysisSetList list(experiment.multiMatch.Comparison());
    SuperSpotGridTable& table = list.GetTable();
    for (const int id : table.GetColumnIds())
        table.SetColumnVisible(id, true);
    table.UpdateColumnCount();
    table.SortRows(table.FindColumn(column_id::kTTest), 1, -1, 0);
    StepTimes exportTimes;
    std::uintmax_t csvBytes = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        if (!ExportGridTable(path, list))
            state.SkipWithError("export failed");
        exportTimes.Add(MillisecondsSince(start));
        std::error_code error;
        csvBytes = std::filesystem::file_size(path, error);
    }
    std::remove(path.c_str());
    state.counters["cells"] = static_cast<double>(table.GetRowCount()) * table.GetNumberCols();
    state.counters["csv_bytes"] = static_cast<double>(csvBytes);
    exportTimes.Report(state, "csv");
}
BENCHMARK(BM_ResultsCsv)->Unit(benchmark::kMillisecond)->Iterations(15);

}  // namespace
