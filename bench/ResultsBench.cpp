// The superspot results table of a large experiment: 50 gels in 5 groups of
// 10 and 3,000 superspots (each on about 90% of the gels), made in memory.
// One run builds the results hub with every column shown, computes every
// statistic (each group column of every group against its reference for
// every superspot), sorts by the t-test p-value of the second group and
// writes the comma-separated export of the whole table (all 548 columns).
// The counters give each step's milliseconds; the goal is under 1 s in all.
#include "core/gel/Gel.h"
#include "core/multimatch/GelComparison.h"
#include "core/experiment/GelGroup.h"
#include "core/multimatch/MultiMatch.h"
#include "core/spot/Spot.h"
#include "core/spot/SpotList.h"
#include "core/multimatch/SuperSpot.h"
#include "results/model/AnalysisSetList.h"
#include "results/model/ColumnCatalogue.h"
#include "results/model/TableExport.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace {

constexpr int kGroups = 5;
constexpr int kGelsPerGroup = 10;
constexpr int kSuperSpots = 3000;

class MemoryMultiMatch : public MultiMatch {
public:
    MemoryMultiMatch() : MultiMatch(nullptr) {}
    void RecomputeMatches(int, bool) override {}

protected:
    bool DoLoad() override { return true; }
};

// The gels, spots and superspots; spots are joined to their superspots once
// every gel's spot list is complete (appending may move a list).
struct Experiment50 {
    std::vector<std::unique_ptr<GelGroup>> groups;
    std::vector<std::unique_ptr<Gel>> gels;
    MemoryMultiMatch multiMatch;

    Experiment50()
    {
        std::mt19937 random(42);
        std::lognormal_distribution<float> intensity(6.0f, 0.8f);
        std::uniform_real_distribution<float> chance(0.0f, 1.0f);
        for (int g = 0; g < kGroups; ++g) {
            groups.push_back(std::make_unique<GelGroup>(nullptr, g + 1, 0, 0));
            groups.back()->SetName("Group " + std::to_string(g + 1), false);
            groups.back()->SetColour(GetDefaultColour(g));
            for (int i = 0; i < kGelsPerGroup; ++i) {
                gels.push_back(std::make_unique<Gel>(groups.back().get(), 0));
                Gel& gel = *gels.back();
                gel.SetFilePath("/gels/g" + std::to_string(g + 1) + "_" + std::to_string(i + 1) + ".tif");
                for (int s = 0; s < kSuperSpots; ++s) {
                    if (chance(random) > 0.9f)
                        continue;
                    Spot spot;
                    spot.id = gel.Spots().GetCount() + 1;
                    spot.x = static_cast<float>(s % 60) * 16.0f + 8.0f;
                    spot.y = static_cast<float>(s / 60) * 16.0f + 8.0f;
                    spot.r = 4.0f;
                    spot.intensity = intensity(random) * (s % 7 == 0 ? 1.0f + static_cast<float>(g) : 1.0f);
                    spot.UpdateActive();
                    gel.Spots().AppendSpot(spot);
                }
            }
        }
        for (int s = 0; s < kSuperSpots; ++s) {
            auto made = std::make_unique<SuperSpot>(&multiMatch);
            made->SetDatabaseId(s + 1);
            multiMatch.AddSuperSpot(std::move(made));
        }
        // A spot's position tells its superspot.
        for (std::size_t k = 0; k < gels.size(); ++k) {
            Gel& gel = *gels[k];
            for (int i = 0; i < gel.Spots().GetCount(); ++i) {
                Spot& spot = gel.Spots()[i];
                const int s = (static_cast<int>(spot.y) / 16) * 60 + static_cast<int>(spot.x) / 16;
                SuperSpot* superSpot = multiMatch.Comparison().GetSuperSpot(s);
                spot.gel = &gel;
                spot.SetSuperSpot(superSpot);
                superSpot->AddSpot(&gel, &spot);
            }
            multiMatch.Comparison().AddGel(&gel);
        }
    }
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
