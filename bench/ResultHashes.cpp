// Not a benchmark: prints a hash of every result that the speed work on the
// detectors, multi-matching and the results export must leave as it was, on
// generated cases, each on one thread and on eight:
//   detect    the standard detector's spot lists with outlines and levels
//   detect3   the scale-space detector's
//   multi     all-pairs multi-matching: groups in order, their members,
//             values and conflict sums
//   csv       the comma-separated export of a results table
// One line a case: "<kind> <case> <threads> <hash>". Run it before and after
// a change and compare the two outputs (diff); any difference is a changed
// result.

#include "analysis/MultiMatchComputation.h"
#include "analysis/SpotDetection.h"
#include "analysis/SpotDetection3.h"
#include "analysis/WorkerPool.h"
#include "bench/ResultsExperiment.h"
#include "results/model/AnalysisSetList.h"
#include "results/model/TableExport.h"

#include "tests/analysis/DetectionGels.h"
#include "tests/analysis/MultiMatchGels.h"
#include "tests/support/SyntheticGel.h"

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

// FNV-1a over the bytes of the values fed to it.
class Hash {
public:
    void Bytes(const void* data, std::size_t n)
    {
        const auto* p = static_cast<const unsigned char*>(data);
        for (std::size_t i = 0; i < n; ++i)
            value_ = (value_ ^ p[i]) * 0x100000001B3ull;
    }
    template <class T>
    void Add(const T& v)
    {
        Bytes(&v, sizeof v);
    }
    uint64_t Value() const { return value_; }

private:
    uint64_t value_ = 0xCBF29CE484222325ull;
};

uint64_t HashSpots(const DetailedSpotList& spots)
{
    Hash h;
    h.Add(spots.size());
    for (const auto& s : spots) {
        h.Add(s->x), h.Add(s->y), h.Add(s->r), h.Add(s->flags), h.Add(s->active), h.Add(s->intensity);
        h.Add(s->weightedX), h.Add(s->weightedY), h.Add(s->pixelX), h.Add(s->pixelY);
        h.Add(s->detectionLevel), h.Add(s->scaledRadius);
        h.Add(s->minimumGray), h.Add(s->maximumGray), h.Add(s->domainMinimum), h.Add(s->domainPeak);
        h.Add(s->roughness), h.Add(s->borderMinimum), h.Add(s->borderMaximum), h.Add(s->borderLevel);
        h.Add(s->outline.backgroundLevel), h.Add(s->outline.secondBackgroundLevel), h.Add(s->outline.peakLevel);
        h.Add(s->outline.outlineFactor);
        h.Add(s->outline.points.size());
        for (const OutlinePoint& p : s->outline.points)
            h.Add(p.x), h.Add(p.y);
        h.Add(s->pointPairs.Count());
        for (int i = 0; i < s->pointPairs.Count(); ++i)
            h.Add(s->pointPairs[i]);
    }
    return h.Value();
}

uint64_t HashGroups(const MultiMatchTable& table, const MultiMatchResults& results)
{
    Hash h;
    h.Add(results.size());
    for (const auto& group : results) {
        h.Add(group->value), h.Add(group->conflictSum), h.Add(group->accepted);
        for (int c = 0; c < group->ColumnCount(); ++c) {
            const MultiMatchRow* row = group->MemberAt(c);
            const int64_t index = row != nullptr ? row - table.Column(c).rows.data() : -1;
            h.Add(index);
        }
    }
    return h.Value();
}

uint64_t HashFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    Hash h;
    h.Bytes(bytes.data(), bytes.size());
    return h.Value();
}

void Print(const char* kind, const std::string& name, int threads, uint64_t hash)
{
    std::printf("%-8s %-28s %d %016llx\n", kind, name.c_str(), threads, static_cast<unsigned long long>(hash));
    std::fflush(stdout);
}

constexpr int kThreads[] = {1, 8};

void DetectionCases()
{
    struct Case {
        const char* name;
        int rows, columns, spots;
        double noise;
        uint64_t seed;
        double craters;
    };
    const Case cases[] = {
        {"crowded-600x800", 600, 800, 300, 20, 1, 0.0},     {"crowded-700x900-craters", 700, 900, 300, 20, 8, 0.02},
        {"crowded-1024", 1024, 1024, 500, 20, 11, 0.0},     {"crowded-1024-craters", 1024, 1024, 500, 20, 11, 0.01},
        {"crowded-1200x1600", 1200, 1600, 900, 30, 3, 0.0}, {"noisy-800x800", 800, 800, 400, 60, 4, 0.0},
        {"faint-900x700", 900, 700, 350, 10, 5, 0.0},       {"dense-1000x1000", 1000, 1000, 1500, 20, 6, 0.0},
        {"sparse-1500x1100", 1500, 1100, 120, 20, 7, 0.05}, {"tall-2000x600", 2000, 600, 500, 20, 9, 0.01},
    };
    for (const Case& c : cases) {
        const synthgel::Gel gel = detectiongels::CrowdedGel(c.rows, c.columns, c.spots, c.noise, c.seed, c.craters);
        for (const int threads : kThreads) {
            SetAnalysisThreadCount(threads);
            DetectionParameters parameters;
            parameters.CraterDetection = c.craters > 0.0;
            DetailedSpotList spots;
            RunSpotDetection(parameters, nullptr, gel.image, nullptr, nullptr, spots);
            Print("detect", c.name, threads, HashSpots(spots));
            spots.clear();
            RunSpotDetection3(parameters, nullptr, gel.image, spots);
            Print("detect3", c.name, threads, HashSpots(spots));
        }
    }
    SetAnalysisThreadCount(0);
}

void MultiMatchCases()
{
    RegisterMultiMatchComputation();
    for (int k = 0; k < 10; ++k) {
        multimatchgels::Spec spec;
        spec.gels = 4 + 2 * k;
        spec.proteins = 200 + 60 * k;
        spec.wrongVectors = 0.02 * (k % 4);
        spec.dropout = 0.05 + 0.02 * (k % 3);
        spec.allPairs = true;
        spec.seed = static_cast<uint64_t>(100 + k);
        multimatchgels::GelSet set(spec);
        const std::string name = std::to_string(spec.gels) + "-gels-" + std::to_string(spec.proteins) + "-proteins";
        for (const int threads : kThreads) {
            SetAnalysisThreadCount(threads);
            const int n = set.GelCount();
            MultiMatchTable table(n);
            for (int g = 0; g < n; ++g)
                table.InitGelColumn(g, set.GelAt(g));
            for (int i = 0; i < n; ++i) {
                for (int j = i + 1; j < n; ++j)
                    MultiMatchTable::LinkByMatch(table.Column(i), table.Column(j), i, j, set.Match(i, j));
            }
            MultiMatchResults results;
            RunMultiMatch(table, results, MultiMatchTable::kWithinGels);
            Print("multi", name, threads, HashGroups(table, results));
        }
    }
    SetAnalysisThreadCount(0);
}

void ExportCases()
{
    const std::string path = (std::filesystem::temp_directory_path() / "tq_result_hashes.csv").string();
    for (int k = 0; k < 10; ++k) {
        bench::ResultsExperiment experiment(2 + k % 4, 2 + k % 3, 200 + 100 * k, static_cast<uint32_t>(k + 1));
        AnalysisSetList list(experiment.multiMatch.Comparison());
        SuperSpotGridTable& table = list.GetTable();
        // Every other case with every column shown.
        if (k % 2 == 1) {
            for (const int id : table.GetColumnIds())
                table.SetColumnVisible(id, true);
            table.UpdateColumnCount();
        }
        std::remove(path.c_str());
        ExportGridTable(path, list);
        Print("csv", "experiment-" + std::to_string(k), 1, HashFile(path));
    }
    std::remove(path.c_str());
}

}  // namespace

int main(int argc, char** argv)
{
    const std::string only = argc > 1 ? argv[1] : "";
    if (only.empty() || only == "detect")
        DetectionCases();
    if (only.empty() || only == "multi")
        MultiMatchCases();
    if (only.empty() || only == "csv")
        ExportCases();
    return 0;
}
