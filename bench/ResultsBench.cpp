// The superspot results table of a large experiment: 50 gels in 5 groups of
// 10 and 3,000 superspots (each on about 90% of the gels), made in memory.
// One run builds the results hub with every column shown, computes every
// statistic (each group column of every group against its reference for
// every superspot), sorts by the t-test p-value of the second group and
// writes the comma-separated export of the whole table (all 548 columns).
// The counters give each step's milliseconds; the goal is under 1 s in all.
#include "bench/ResultsExperiment.h"
#include "results/model/AnalysisSetList.h"
#include "results/model/ColumnCatalogue.h"
#include "results/model/TableExport.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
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

void BM_ResultsTable(benchmark::State& state)
{
    Experiment50 experiment;
    const std::string path = (std::filesystem::temp_directory_path() / "tq_results_bench.csv").string();
    double build = 0, cells = 0, sort = 0, exportMs = 0;
    long long computed = 0;
    int columns = 0;
    for (auto _ : state) {
        auto start = std::chrono::steady_clock::now();
        AnalysisSetList list(experiment.multiMatch.Comparison());
        SuperSpotGridTable& table = list.GetTable();
        for (const int id : table.GetColumnIds())
            table.SetColumnVisible(id, true);
        table.UpdateColumnCount();
        columns = table.GetNumberCols();
        build = MillisecondsSince(start);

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
        cells = MillisecondsSince(start);

        start = std::chrono::steady_clock::now();
        table.SortRows(table.FindColumn(column_id::kTTest), 1, -1, 0);
        sort = MillisecondsSince(start);

        start = std::chrono::steady_clock::now();
        if (!ExportGridTable(path, list))
            state.SkipWithError("export failed");
        exportMs = MillisecondsSince(start);
        if (table.GetRowCount() != kSuperSpots || table.GetGroupCount() != kGroups)
            state.SkipWithError("unexpected table size");
    }
    std::remove(path.c_str());
    state.counters["gels"] = static_cast<double>(experiment.gels.size());
    state.counters["groups"] = kGroups;
    state.counters["superspots"] = kSuperSpots;
    state.counters["statistics"] = static_cast<double>(computed);
    state.counters["columns"] = static_cast<double>(columns);
    state.counters["build_ms"] = build;
    state.counters["statistics_ms"] = cells;
    state.counters["sort_ms"] = sort;
    state.counters["csv_ms"] = exportMs;
    state.counters["total_ms"] = build + cells + sort + exportMs;
}
BENCHMARK(BM_ResultsTable)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
