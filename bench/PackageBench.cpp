// Experiment packages on the SQLite file database: exporting and importing
// an experiment of 20 gels with 3,000 stored spots each (40 outline points
// per spot), 3,000 superspots across all gels and all 190 pair matches with
// 2,000 vectors each. Reports the
// package size, MB/s and rows/s of both directions, and how far the
// process's resident memory rose above where each direction started: both
// stream gel by gel and match by match, so the rise should stay near one
// gel's spots (spot_bytes_per_gel), not grow with the experiment.
#include "bench/BenchSupport.h"
#include "bench/MemoryFigures.h"
#include "core/spot/DetailedSpot.h"
#include "core/experiment/Experiment.h"
#include "core/exchange/ExperimentPackage.h"
#include "core/gel/Gel.h"
#include "core/experiment/GelGroup.h"
#include "core/match/MatchRows.h"
#include "core/spot/SpotList.h"
#include "core/spot/SpotRowStore.h"
#include "core/multimatch/SuperSpot.h"
#include "core/multimatch/SuperSpotRowStore.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include <unistd.h>

namespace {

namespace fs = std::filesystem;

constexpr int kGels = 20;
constexpr int kSpots = 3000;
constexpr int kOutlinePoints = 40;
constexpr int kVectors = 2000;
constexpr int kImageSide = 256;

using bench::ResetPeak;
using bench::StatusKib;

// A grey 24-bit BMP gel image (rows bottom-up, padded to four bytes).
void WriteBmp(const fs::path& path, int seed)
{
    const int rowBytes = (kImageSide * 3 + 3) / 4 * 4;
    const uint32_t size = 54 + static_cast<uint32_t>(rowBytes * kImageSide);
    std::string bytes(size, '\0');
    auto put32 = [&](std::size_t at, uint32_t v) {
        for (int i = 0; i < 4; ++i)
            bytes[at + static_cast<std::size_t>(i)] = static_cast<char>((v >> (8 * i)) & 0xFF);
    };
    bytes[0] = 'B';
    bytes[1] = 'M';
    put32(2, size);
    put32(10, 54);
    put32(14, 40);
    put32(18, kImageSide);
    put32(22, kImageSide);
    bytes[26] = 1;
    bytes[28] = 24;
    for (int r = 0; r < kImageSide; ++r)
        for (int c = 0; c < kImageSide; ++c)
            for (int k = 0; k < 3; ++k)
                bytes[54 + static_cast<std::size_t>(r * rowBytes + c * 3 + k)] =
                    static_cast<char>((r * 7 + c * 3 + seed * 11) % 251);
    std::ofstream(path, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// One gel's spots on a grid, each with a ring of outline points.
void StoreSpots(DatabaseManager& db, int operation, Gel& gel)
{
    std::vector<std::unique_ptr<DetailedSpot>> owned;
    std::vector<DetailedSpot*> spots;
    owned.reserve(kSpots);
    for (int id = 1; id <= kSpots; ++id) {
        const float x = static_cast<float>((id - 1) % 60) * 4.0f + 10.0f;
        const float y = static_cast<float>((id - 1) / 60) * 4.0f + 10.0f;
        auto spot = std::make_unique<DetailedSpot>(nullptr, x, y, 3.0f, 0, 1.0f);
        spot->id = id;
        spot->intensity = 100.0f + static_cast<float>(id);
        for (int p = 0; p < kOutlinePoints; ++p)
            spot->outline.points.push_back(
                {static_cast<int16_t>(static_cast<int>(x) + p % 7 - 3), static_cast<int16_t>(static_cast<int>(y) + p / 7 - 3)});
        spots.push_back(spot.get());
        owned.push_back(std::move(spot));
    }
    // Setup: a refusal was reported and shows in the rows measured.
    (void)SpotRowStore(db).StoreSpots(operation, gel, spots, false);
    // Setup: a refusal was reported and shows in the rows measured.
    (void)db.Commit();
}

uint64_t FolderBytes(const fs::path& folder)
{
    uint64_t bytes = 0;
    for (const auto& entry : fs::directory_iterator(folder))
        bytes += entry.file_size();
    return bytes;
}

void BM_ExportAndImportPackage(benchmark::State& state)
{
    bench::BenchDatabase database(false);
    if (!database.Error().empty()) {
        state.SkipWithError(database.Error().c_str());
        return;
    }
    Core& core = database.GetCore();
    DatabaseManager& db = database.Db();
    const fs::path work = fs::temp_directory_path() / ("tq-package-bench-" + std::to_string(::getpid()));
    fs::create_directories(work / "scans");
    Experiment* experiment = core.CreateExperiment("package bench", 0, 0, false);
    if (experiment == nullptr) {
        state.SkipWithError("cannot create the experiment");
        return;
    }
    GelGroup* group = experiment->CreateGroup();
    std::vector<Gel*> gels;
    const int operation = db.BeginOperation("DETECT_SPOTS", experiment->DatabaseId());
    for (int g = 0; g < kGels; ++g) {
        const fs::path image = work / "scans" / ("gel" + std::to_string(g) + ".bmp");
        WriteBmp(image, g);
        Gel* gel = group->AddGelForFile(image.string());
        if (gel == nullptr) {
            state.SkipWithError("cannot add a gel");
            return;
        }
        StoreSpots(db, operation, *gel);
        gels.push_back(gel);
    }
    // One superspot per spot position, holding that spot of every gel.
    {
        std::vector<std::unique_ptr<SuperSpot>> owned;
        std::vector<SuperSpot*> superSpots;
        for (int i = 0; i < kSpots; ++i) {
            owned.push_back(std::make_unique<SuperSpot>());
            for (Gel* gel : gels)
                owned.back()->AddSpot(gel, gel->Spots().ItemAt(i));
            superSpots.push_back(owned.back().get());
        }
        // Setup: a refusal was reported and shows in the rows measured.
        (void)SuperSpotRowStore(db).StoreSuperSpotSet(operation, experiment->DatabaseId(), superSpots, true);
        // Setup: a refusal was reported and shows in the rows measured.
        (void)db.Commit();
    }
    for (Gel* gel : gels)
        gel->Spots().Unload();
    MatchRowStore matches(db);
    std::vector<StoredVector> vectors;
    for (int v = 1; v <= kVectors; ++v)
        vectors.push_back({v, v, 1});
    for (int a = 0; a < kGels; ++a) {
        for (int b = a + 1; b < kGels; ++b) {
            const int id = matches.InsertMatch(operation, experiment->DatabaseId(), gels[static_cast<std::size_t>(a)]->DatabaseId(),
                                               experiment->DatabaseId(), gels[static_cast<std::size_t>(b)]->DatabaseId());
            // Set-up: a refusal is reported and shows in the figures.
            static_cast<void>(matches.InsertVectors(operation, id, vectors));
            // Set-up: a refusal is reported and shows in the figures.
            static_cast<void>(matches.StoreMatchInfo(operation, id, {kVectors, 0, 0, 1}));
        }
        // Setup: a refusal was reported and shows in the rows measured.
        (void)db.Commit();
    }
    // Setup: a refusal was reported and shows in the rows measured.
    (void)db.Commit();

    const long rows = static_cast<long>(kGels) * kSpots + static_cast<long>(kGels) * (kGels - 1) / 2 * kVectors;
    double exportSeconds = 0;
    double importSeconds = 0;
    double packageMb = 0;
    long exportRiseKib = 0;
    long importRiseKib = 0;
    bool imported = false;
    int run = 0;
    for (auto _ : state) {
        const fs::path target = work / ("run" + std::to_string(++run));
        ResetPeak();
        long before = StatusKib("VmRSS:");
        auto start = std::chrono::steady_clock::now();
        const bool exported = ExpExchanger(core).Export(*experiment, target.string());
        exportSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        exportRiseKib = StatusKib("VmHWM:") - before;
        if (!exported) {
            state.SkipWithError("the export failed");
            break;
        }
        packageMb = static_cast<double>(FolderBytes(target)) / 1e6;

        const std::string package = (target / target.filename()).string() + ".exp";
        const int folder = FindOrCreateImportFolder(db);
        ResetPeak();
        before = StatusKib("VmRSS:");
        start = std::chrono::steady_clock::now();
        imported = ImportExperimentPackage(core, package, "imported " + std::to_string(run), folder);
        importSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        importRiseKib = StatusKib("VmHWM:") - before;
        if (!imported) {
            state.SkipWithError("the import failed");
            break;
        }
    }
    state.counters["gels"] = kGels;
    state.counters["spots_per_gel"] = kSpots;
    state.counters["outline_points"] = kOutlinePoints;
    state.counters["matches"] = kGels * (kGels - 1) / 2;
    state.counters["vectors_per_match"] = kVectors;
    state.counters["package_MB"] = packageMb;
    state.counters["export_s"] = exportSeconds;
    state.counters["export_MB_per_s"] = exportSeconds > 0 ? packageMb / exportSeconds : 0;
    state.counters["export_rows_per_s"] = exportSeconds > 0 ? static_cast<double>(rows) / exportSeconds : 0;
    state.counters["import_s"] = importSeconds;
    state.counters["import_MB_per_s"] = importSeconds > 0 ? packageMb / importSeconds : 0;
    state.counters["import_rows_per_s"] = importSeconds > 0 ? static_cast<double>(rows) / importSeconds : 0;
    state.counters["export_rss_rise_KiB"] = static_cast<double>(exportRiseKib);
    state.counters["import_rss_rise_KiB"] = static_cast<double>(importRiseKib);
    state.counters["spot_bytes_per_gel"] =
        static_cast<double>(kSpots) * static_cast<double>(sizeof(DetailedSpot) + kOutlinePoints * 4);
    std::error_code ec;
    fs::remove_all(work, ec);
}
BENCHMARK(BM_ExportAndImportPackage)->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace
