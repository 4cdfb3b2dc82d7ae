// "Detect Spots" end to end on the SQLite file database: ten generated
// 2400 x 3000 gels (7.2 MP) with 2,000 spots each are added to a stored
// experiment, then one DETECT_SPOTS operation loads, prepares, detects,
// quantifies, stores and commits them gel by gel. Reports seconds per gel
// and the spots kept per gel, and the milliseconds per gel of each step of
// the driver ("<step>_ms_per_gel"); the spots are deleted again between runs.

#include "analysis/GelImageAnalysisServices.h"
#include "analysis/SpotDetectionDriver.h"
#include "bench/BenchSupport.h"
#include "core/base/Core.h"
#include "core/database/DatabaseManagerSQLite.h"
#include "core/experiment/Experiment.h"
#include "core/gel/Gel.h"
#include "core/experiment/GelGroup.h"
#include "core/gel/GelImageFile.h"
#include "core/gel/GelLists.h"
#include "core/base/MapConfigStore.h"
#include "core/operation/OperationManager.h"
#include "core/base/ProgressScope.h"
#include "scanfile/ScanFileImport.h"

#include "tests/support/SyntheticGel.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <random>
#include <string>

namespace {

namespace fs = std::filesystem;

constexpr int kGels = 10;
constexpr int kRows = 3000;
constexpr int kColumns = 2400;
constexpr int kSpots = 2000;

// The gel written as the program's own gel image file (a TIFF any reader
// opens), without a thumbnail.
bool WriteGelImage(const Image16& image, const std::string& path)
{
    uint64_t pixelOffset = 0, pixelBytes = 0;
    return !WriteGelImageFile(path, GelImageAttributes{}, Image16(), image, pixelOffset, pixelBytes).has_value();
}

// A SQLite database behind a quiet core, with an experiment of ten gels.
class DetectionBed {
public:
    DetectionBed() : folder_(fs::temp_directory_path() / ("tq-detect-bench-" + std::to_string(std::random_device()())))
    {
        RegisterScanFileReaders();
        RegisterGelImageAnalysis();
        fs::create_directories(folder_ / "images");
        config_.WriteLong("DB type", DatabaseManager::kSqlite);
        config_.WriteString("Access file path", (folder_ / "bench.db").string());
        auto db = std::make_unique<DatabaseManagerSQLite>(DatabaseServices{&config_, nullptr, &odbc_});
        db->Open(core_, true);
        if (!db->IsOpen()) {
            error_ = "cannot open the database";
            return;
        }
        db->SetDefaultImagesPath((folder_ / "images").string());
        db->Commit();
        core_.SetDatabase(std::move(db));
        experiment_ = core_.CreateExperiment("Detect", 0, 0, false);
        // A new experiment's work-flow step does not offer detection yet.
        if (experiment_ != nullptr)
            experiment_->SetAllOperationsAllowed(true);
        GelGroup* group = experiment_ != nullptr ? experiment_->CreateGroup() : nullptr;
        if (group == nullptr) {
            error_ = "cannot create the experiment";
            return;
        }
        for (int g = 0; g < kGels; ++g) {
            synthgel::GelSpec spec;
            spec.rows = kRows;
            spec.columns = kColumns;
            spec.background = 800;
            spec.slopeY = 0.05;
            spec.noiseSigma = 40;
            spec.saturation = 16383;
            spec.seed = 100 + static_cast<uint64_t>(g);
            synthgel::SpotRanges ranges;
            ranges.maxAmplitude = 12000;
            spec.spots = synthgel::RandomSpots(kSpots, kRows, kColumns, spec.seed, ranges);
            const std::string path = (folder_ / ("gel" + std::to_string(g) + ".tif")).string();
            if (!WriteGelImage(synthgel::Render(spec).image, path) || group->AddGelForFile(path) == nullptr) {
                error_ = "cannot add a gel";
                return;
            }
        }
        gels_ = CollectExperimentGels(*experiment_);
    }

    ~DetectionBed()
    {
        core_.Experiments().Clear();
        core_.SetDatabase(nullptr);
        std::error_code ec;
        fs::remove_all(folder_, ec);
    }

    const std::string& Error() const { return error_; }
    Experiment& GetExperiment() { return *experiment_; }
    const std::vector<Gel*>& Gels() const { return gels_; }

private:
    bench::CountingDriverManager odbc_;
    MapConfigStore config_;
    bench::QuietCore core_;
    fs::path folder_;
    Experiment* experiment_ = nullptr;
    std::vector<Gel*> gels_;
    std::string error_;
};

void BM_DetectSpotsOnTenGels(benchmark::State& state)
{
    static DetectionBed bed;
    if (!bed.Error().empty()) {
        state.SkipWithError(bed.Error().c_str());
        return;
    }
    double seconds = 0;
    long spots = 0;
    ResetDetectSpotsStepTimes();
    for (auto _ : state) {
        ProgressScope scope(false);
        const auto start = std::chrono::steady_clock::now();
        const bool detected = OperationManager::DetectSpots(bed.GetExperiment(), bed.Gels());
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        state.PauseTiming();
        for (Gel* gel : bed.Gels())
            spots += gel->SpotCount();
        OperationManager::DeleteSpots(bed.GetExperiment(), bed.Gels());
        state.ResumeTiming();
        if (!detected) {
            state.SkipWithError("the detection was refused");
            break;
        }
    }
    const double runs = static_cast<double>(state.iterations());
    state.counters["s_per_gel"] = seconds / runs / kGels;
    state.counters["spots_per_gel"] = static_cast<double>(spots) / runs / kGels;
    for (const DetectionStep& step : DetectSpotsStepTimes()) {
        std::string key = std::string(step.name) + "_ms_per_gel";
        for (char& c : key)
            c = c == ' ' || c == '-' ? '_' : c;
        state.counters[key] = step.milliseconds / runs / kGels;
    }
    state.counters["gels"] = kGels;
    state.counters["MP_per_gel"] = kRows * kColumns / 1e6;
    state.SetLabel(std::to_string(kGels) + " gels of " + std::to_string(kColumns) + " x " + std::to_string(kRows) +
                   " with " + std::to_string(kSpots) + " spots");
}

}  // namespace

BENCHMARK(BM_DetectSpotsOnTenGels)->Unit(benchmark::kSecond)->Iterations(2)->UseRealTime();
