// How pure the superspots of a processed experiment are, stage by stage: six
// generated gels of one master of 900 spots in two groups (shifts of up to
// 20 pixels, a smooth warp of about 7, 8 % of the spots missing on each gel)
// in a SQLite experiment, run through detection, pair matching, multi-matching
// and normalization. Reports the share of wrong vectors as the vector field
// finds them, after its filter and among the secondary vectors, the share of
// pure superspots, the same share without the superspots that hold a true
// spot the detector merged into a neighbour, and the seconds of the run.

#include "analysis/GelImageAnalysisServices.h"
#include "bench/BenchSupport.h"
#include "core/base/ProgressScope.h"
#include "core/experiment/Experiment.h"
#include "core/experiment/GelGroup.h"
#include "core/gel/Gel.h"
#include "core/gel/GelImageFile.h"
#include "core/gel/GelLists.h"
#include "core/operation/OperationManager.h"
#include "scanfile/ScanFileImport.h"

#include "tests/analysis/PurityGels.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <random>
#include <string>

namespace {

namespace fs = std::filesystem;

// The operations a batch PROCESS runs, measuring the primary vectors of each
// match right after pair matching, while the spots are as the matchers saw
// them.
class MeasuringSteps : public ProcessingOperations {
public:
    MeasuringSteps(const std::vector<Gel*>& gels, const std::vector<puritygels::GelTruth>& truth)
        : gels_(gels), truth_(truth)
    {
    }
    bool DetectSpots(Experiment& experiment, const std::vector<Gel*>& gels) override
    {
        return OperationManager::DetectSpots(experiment, gels);
    }
    bool PairmatchGels(Experiment& experiment) override
    {
        const bool done = OperationManager::PairmatchGels(experiment);
        stages = puritygels::ReplayPairStages(experiment, gels_, truth_);
        return done;
    }
    bool MultimatchSpots(Experiment& experiment) override { return OperationManager::MultimatchSpots(experiment); }
    bool NormalizeSpots(Experiment& experiment, bool standard) override
    {
        return OperationManager::NormalizeSpots(experiment, standard);
    }
    puritygels::PairStages stages;

private:
    const std::vector<Gel*>& gels_;
    const std::vector<puritygels::GelTruth>& truth_;
};

// A SQLite database with the generated gels in two groups of a new
// experiment, their files in a folder of their own; `error` says what could
// not be made.
struct PurityBed {
    explicit PurityBed(const std::vector<puritygels::GelTruth>& truth);
    ~PurityBed()
    {
        database.GetCore().Experiments().Clear();
        std::error_code ec;
        fs::remove_all(folder, ec);
    }
    PurityBed(const PurityBed&) = delete;
    PurityBed& operator=(const PurityBed&) = delete;

    bench::BenchDatabase database{false};
    fs::path folder = fs::temp_directory_path() / ("tq-purity-gels-" + std::to_string(std::random_device()()));
    Experiment* experiment = nullptr;
    std::vector<Gel*> gels;
    std::string error;
};

PurityBed::PurityBed(const std::vector<puritygels::GelTruth>& truth)
{
    RegisterScanFileReaders();
    RegisterGelImageAnalysis();
    error = database.Error();
    if (!error.empty())
        return;
    fs::create_directories(folder);
    experiment = database.GetCore().CreateExperiment("Purity", 0, 0, false);
    if (experiment == nullptr) {
        error = "cannot create the experiment";
        return;
    }
    const std::size_t perGroup = truth.size() / 2;
    for (std::size_t group = 0; group < 2; ++group) {
        GelGroup* gelGroup = experiment->CreateGroup();
        if (gelGroup == nullptr) {
            error = "cannot create a group";
            return;
        }
        for (std::size_t g = group * perGroup; g < (group + 1) * perGroup; ++g) {
            const std::string path = (folder / ("purity" + std::to_string(g) + ".tif")).string();
            uint64_t pixelOffset = 0;
            uint64_t pixelBytes = 0;
            if (WriteGelImageFile(path, GelImageAttributes{}, Image16(), truth[g].gel.image, pixelOffset, pixelBytes)
                    .has_value() ||
                gelGroup->AddGelForFile(path) == nullptr) {
                error = "cannot add a gel";
                return;
            }
        }
    }
    gels = CollectExperimentGels(*experiment);
}

void BM_SuperSpotPurity(benchmark::State& state)
{
    const puritygels::Spec spec;
    const std::vector<puritygels::GelTruth> truth = puritygels::MakeGels(spec);
    puritygels::Report report;
    double seconds = 0.0;
    for (auto _ : state) {
        state.PauseTiming();
        PurityBed bed(truth);
        if (!bed.error.empty()) {
            state.SkipWithError(bed.error.c_str());
            return;
        }
        MeasuringSteps steps(bed.gels, truth);
        ProgressScope scope(false);
        state.ResumeTiming();
        const auto start = std::chrono::steady_clock::now();
        bed.experiment->RunRemainingSteps(1, steps);
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        state.PauseTiming();
        report = puritygels::Measure(*bed.experiment, bed.gels, truth, steps.stages);
        state.ResumeTiming();
    }
    std::printf("superspot purity: %s\n", report.Text().c_str());
    state.counters["s_per_run"] = seconds / static_cast<double>(state.iterations());
    state.counters["wrong_found"] = report.stages.found.WrongShare();
    state.counters["wrong_filtered"] = report.stages.filtered.WrongShare();
    state.counters["wrong_secondary"] = report.secondary.WrongShare();
    state.counters["purity"] = report.purity.Share();
    state.counters["purity_unmerged"] = report.purity.ShareUnmerged();
    state.counters["impure_merged"] = report.purity.merged;
    state.counters["impure_primary"] = report.purity.byPrimary;
    state.counters["impure_secondary"] = report.purity.bySecondary;
    state.counters["impure_joined"] = report.purity.joinedInGroup + report.purity.joinedBetweenGroups;
    state.SetLabel(std::to_string(spec.gels) + " gels of " + std::to_string(spec.columns) + " x " +
                   std::to_string(spec.rows) + ", " + std::to_string(spec.spots) + " master spots, " +
                   std::to_string(report.purity.counted) + " superspots counted");
}

}  // namespace

BENCHMARK(BM_SuperSpotPurity)->Unit(benchmark::kSecond)->Iterations(1)->UseRealTime();
