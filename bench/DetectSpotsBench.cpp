// "Detect Spots" end to end on the SQLite file database: ten generated
// 2400 x 3000 gels (7.2 MP) with 2,000 spots each are added to a stored
// experiment, then one DETECT_SPOTS operation loads, prepares, detects,
// quantifies, stores and commits them gel by gel. Reports seconds per gel
// and the spots kept per gel, and the milliseconds per gel of each step of
// the driver ("<step>_ms_per_gel"); the spots are deleted again between runs.
// The driver prepares each next gel's source on a worker while it stores the
// gel before; BM_StoredRowsAreThoseOfGelByGelRuns checks once that the rows
// stored so are those of runs over one gel at a time (which prepare nothing
// ahead), and BM_LoadGelImageFile measures what a run's loading costs: the
// gels' own image files are mapped, and their pages are read, from the page
// cache or (cold) from the disk, by the first filter that touches them.

#include "analysis/GelImageAnalysisServices.h"
#include "analysis/SpotDetectionDriver.h"
#include "bench/BenchSupport.h"
#include "core/experiment/Core.h"
#include "core/database/DatabaseManagerSQLite.h"
#include "core/experiment/Experiment.h"
#include "core/gel/Gel.h"
#include "core/experiment/GelGroup.h"
#include "core/gel/GelImageFile.h"
#include "core/gel/GelLists.h"
#include "core/base/MapConfigStore.h"
#include "core/operation/OperationManager.h"
#include "core/base/ProgressScope.h"
#include "core/spot/SpotRowStore.h"
#include "scanfile/ScanFileImport.h"

#include "tests/analysis/ResultHash.h"

#include "tests/support/SyntheticGel.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cinttypes>
#include <cstdio>
#include <fcntl.h>
#include <filesystem>
#include <unistd.h>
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
        // Setup: a refusal was reported and shows in the rows measured.
        (void)db->Commit();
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

// One bed for every benchmark of the file: the gels take seconds to make.
DetectionBed& Bed()
{
    static DetectionBed bed;
    return bed;
}

void BM_DetectSpotsOnTenGels(benchmark::State& state)
{
    DetectionBed& bed = Bed();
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
        // Only the time is measured here; the tests check the answer.
        static_cast<void>(OperationManager::DeleteSpots(bed.GetExperiment(), bed.Gels()));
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

// A hash of what the gels have stored: each gel's spot rows as they load
// again (ids, records, outlines, levels) and its normalization factor and
// technical notes.
uint64_t StoredResultHash(Experiment& experiment, const std::vector<Gel*>& gels)
{
    DatabaseManager* db = experiment.GetOpenDatabase();
    resulthash::Hash h;
    for (Gel* gel : gels) {
        DetailedSpotList spots;
        if (db != nullptr)
            SpotRowStore(*db).LoadSpots(experiment.DatabaseId(), gel->DatabaseId(), spots);
        for (const auto& spot : spots)
            h.Add(spot->id);
        h.Add(resulthash::HashSpots(spots));
        h.Add(gel->Info().GelNormFactor());
        h.Bytes(gel->Info().TechNotes().data(), gel->Info().TechNotes().size());
    }
    return h.Value();
}

// Not a timing: detects the ten gels one at a time, then all in one run, and
// fails unless both store the same.
void BM_StoredRowsAreThoseOfGelByGelRuns(benchmark::State& state)
{
    DetectionBed& bed = Bed();
    if (!bed.Error().empty()) {
        state.SkipWithError(bed.Error().c_str());
        return;
    }
    for (auto _ : state) {
        ProgressScope scope(false);
        for (Gel* gel : bed.Gels())
            // Only the time is measured here; the tests check the answer.
            static_cast<void>(OperationManager::DetectSpots(bed.GetExperiment(), {gel}));
        const uint64_t alone = StoredResultHash(bed.GetExperiment(), bed.Gels());
        // Only the time is measured here; the tests check the answer.
        static_cast<void>(OperationManager::DeleteSpots(bed.GetExperiment(), bed.Gels()));
        // Only the time is measured here; the tests check the answer.
        static_cast<void>(OperationManager::DetectSpots(bed.GetExperiment(), bed.Gels()));
        const uint64_t together = StoredResultHash(bed.GetExperiment(), bed.Gels());
        // Only the time is measured here; the tests check the answer.
        static_cast<void>(OperationManager::DeleteSpots(bed.GetExperiment(), bed.Gels()));
        std::fprintf(stderr, "stored rows: gel by gel %016" PRIx64 ", in one run %016" PRIx64 "\n", alone, together);
        if (alone != together)
            state.SkipWithError("a run over ten gels stored other rows than runs over one gel");
    }
}

// Maps each gel's own image file and reads every pixel, as the median
// filter of a run does first; argument 1 drops the file's pages from the
// page cache before (a cold file; other files are untouched).
void BM_LoadGelImageFile(benchmark::State& state)
{
    DetectionBed& bed = Bed();
    if (!bed.Error().empty()) {
        state.SkipWithError(bed.Error().c_str());
        return;
    }
    const bool cold = state.range(0) != 0;
    uint64_t sum = 0;
    double seconds = 0;
    for (auto _ : state) {
        for (Gel* gel : bed.Gels()) {
            if (cold) {
                const int fd = ::open(gel->Info().FilePath().c_str(), O_RDONLY);
                if (fd >= 0) {
                    ::posix_fadvise(fd, 0, 0, POSIX_FADV_DONTNEED);
                    ::close(fd);
                }
            }
            const auto start = std::chrono::steady_clock::now();
            GelImageLock lock(*gel);
            const Image16& raw = gel->RawImage();
            // One value a page: every page of the pixels is read.
            for (int i = 0; i < raw.height; ++i) {
                const uint16_t* row = raw.RowAt(i);
                for (int j = 0; j < raw.width; j += 2048)
                    sum += row[j];
            }
            seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        }
    }
    benchmark::DoNotOptimize(sum);
    state.counters["ms_per_gel"] = seconds * 1e3 / static_cast<double>(state.iterations()) / kGels;
    state.SetLabel(cold ? "cold file" : "file in the page cache");
}

}  // namespace

BENCHMARK(BM_StoredRowsAreThoseOfGelByGelRuns)->Unit(benchmark::kSecond)->Iterations(1)->UseRealTime();
BENCHMARK(BM_LoadGelImageFile)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();
BENCHMARK(BM_DetectSpotsOnTenGels)->Unit(benchmark::kSecond)->Iterations(2)->UseRealTime();
