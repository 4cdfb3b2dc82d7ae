// Superspot annotations on a stored experiment of 5,000 superspots (two gels
// of 5,000 spots, spot i of both in superspot i): importing a file of 20,000
// lines (four values a superspot: a Description and three keys of its own,
// two of them new), then reading every superspot's annotations again from a
// cold cache. Reports milliseconds, statements in all and per superspot,
// and the annotation rows written, on SQLite and, with
// TESSARUNE_TEST_MARIADB set, MariaDB.
#include "bench/BenchSupport.h"
#include "bench/MetadataBenchScope.h"
#include "core/experiment/Experiment.h"
#include "core/experiment/GelGroup.h"
#include "core/gel/Gel.h"
#include "core/multimatch/MultiMatch.h"
#include "core/multimatch/SuperSpotRowStore.h"
#include "core/spot/DetailedSpot.h"
#include "core/spot/SpotList.h"
#include "core/spot/SpotRowStore.h"
#include "model/metadata/MetadataEntity.h"
#include "model/metadata/MetadataRegistry.h"
#include "model/metadata/MetadataServices.h"
#include "model/metadata/ObjectAnnotations.h"
#include "model/metadata/SuperSpotAnnotationImport.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace {

// Must match the number of lines WriteImportFile writes for each id; it only feeds the "lines"
// counter.
constexpr int kLinesPerSuperSpot = 4;

double MillisecondsSince(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

// Writes the rows through the row store, not through the gel's own spot list, and the spot objects
// die on return. The caller therefore unloads and reloads the list before using it.
void StoreSpots(DatabaseManager& db, const Experiment& experiment, Gel& gel, int count)
{
    std::vector<std::unique_ptr<DetailedSpot>> owned;
    std::vector<DetailedSpot*> spots;
    for (int id = 1; id <= count; ++id) {
        // A grid of 100 spots a row, 20 apart: id 1 lies at (10, 10), id 100 at (1990, 10), id 101
        // at (10, 30) and id 5000 at (1990, 990).
        const float x = static_cast<float>(10 + (id - 1) % 100 * 20);
        const float y = static_cast<float>(10 + (id - 1) / 100 * 20);
        owned.push_back(std::make_unique<DetailedSpot>(nullptr, x, y, 4.0f, 0, 1.0f));
        owned.back()->id = id;
        owned.back()->intensity = 100.0f + static_cast<float>(id);
        spots.push_back(owned.back().get());
    }
    // Setup: a refusal was reported and shows in the rows measured.
    (void)SpotRowStore(db).StoreSpots(db.BeginOperation("DETECT_SPOTS", experiment.DatabaseId()), gel, spots, false);
    // Setup: a refusal was reported and shows in the rows measured.
    (void)db.Commit();
}

// The superspots' database ids, after storing one superspot a spot pair.
std::vector<int> StoreSuperSpots(DatabaseManager& db, Experiment& experiment, const std::vector<Gel*>& gels,
                                 int count)
{
    // Owns the superspots until their ids are read below; the second vector holds plain pointers
    // in the same order.
    std::vector<std::unique_ptr<SuperSpot>> owned;
    std::vector<SuperSpot*> superSpots;
    for (int i = 0; i < count; ++i) {
        owned.push_back(std::make_unique<SuperSpot>());
        // Needs both spot lists loaded with at least count items, as index i picks the partner
        // spots.
        for (Gel* gel : gels)
            owned.back()->AddSpot(gel, gel->Spots().ItemAt(i));
        superSpots.push_back(owned.back().get());
    }
    // Setup: a refusal was reported and shows in the rows measured.
    (void)SuperSpotRowStore(db).StoreSuperSpotSet(db.BeginOperation("MULTIMATCH_SPOTS", experiment.DatabaseId()),
                                            experiment.DatabaseId(), superSpots, true);
    // Setup: a refusal was reported and shows in the rows measured.
    (void)db.Commit();
    // Read only after the store, and in creation order, so ids[i] belongs to the pair at index i.
    std::vector<int> ids;
    for (const SuperSpot* superSpot : superSpots)
        ids.push_back(superSpot->DatabaseId());
    return ids;
}

// Writes semicolon-separated lines without a heading line. Id 95 gives "95;Description;protein
// 95;imported;P95" and "95;Mass;15 kDa", since 10 + 95 % 90 is 15. Lines of three and five fields
// are mixed, and the Source line ends in two empty ones.
std::filesystem::path WriteImportFile(const std::filesystem::path& folder, const std::vector<int>& ids)
{
    const std::filesystem::path path = folder / "annotations.csv";
    // Binary mode keeps each "\r\n" as written on every platform. The stream closes on return, so
    // the file is complete before the import opens it.
    std::ofstream out(path, std::ios::binary);
    for (const int id : ids) {
        const std::string n = std::to_string(id);
        out << n << ";Description;protein " << n << ";imported;P" << n << "\r\n";
        out << n << ";Mass;" << 10 + id % 90 << " kDa\r\n";
        out << n << ";Source;plasma;;\r\n";
        out << n << ";Remark;line four of " << n << "\r\n";
    }
    return path;
}

// Builds the stored experiment outside the timed loop, then times the import and the cold read
// separately, each by its own clock and statement count.
void ImportAndRead(benchmark::State& state, bool mariaDb)
{
    const int superSpotCount = static_cast<int>(state.range(0));
    bench::BenchDatabase database(mariaDb);
    if (!database.Error().empty()) {
        state.SkipWithError(database.Error().c_str());
        return;
    }
    // Declared after the database so that it is destroyed first: the metadata layer lets go of the
    // core while the core still exists.
    const bench::MetadataScope metadata(database.GetCore());
    DatabaseManager& db = database.Db();
    Experiment* experiment = database.GetCore().CreateExperiment("annotations", 0, 0, false);
    // A null experiment gives a null group, so the one check below covers both failures.
    GelGroup* group = experiment != nullptr ? experiment->CreateGroup() : nullptr;
    if (group == nullptr) {
        state.SkipWithError("cannot create the experiment");
        return;
    }
    experiment->SetAllOperationsAllowed(true);
    std::vector<Gel*> gels;
    for (int g = 0; g < 2; ++g) {
        Gel* gel = group->AddGelForFile("/scans/annotated" + std::to_string(g) + ".tif");
        StoreSpots(db, *experiment, *gel, superSpotCount);
        gel->Spots().Unload();
        gel->Spots().EnsureLoaded();
        gels.push_back(gel);
    }
    const std::vector<int> ids = StoreSuperSpots(db, *experiment, gels, superSpotCount);
    // The superspots were stored past this object, so it is reloaded to work from the stored rows.
    experiment->GetMultiMatch().Unload();
    experiment->GetMultiMatch().EnsureLoaded();
    const std::filesystem::path file = WriteImportFile(std::filesystem::temp_directory_path(), ids);

    // Declared outside the loop because the counters are filled after it; they keep the last
    // pass's figures, or zero if the import fails.
    double importMs = 0;
    double readMs = 0;
    long importStatements = 0;
    long readStatements = 0;
    std::size_t unmatchedCount = 0;
    int valuesRead = 0;
    for (auto _ : state) {
        long before = database.Statements();
        auto start = std::chrono::steady_clock::now();
        const AnnotationImportResult imported = ImportAnnotationsCsv(*experiment, file);
        if (imported.outcome != AnnotationImportResult::Outcome::Imported) {
            state.SkipWithError("the import failed");
            break;
        }
        importMs = MillisecondsSince(start);
        importStatements = database.Statements() - before;
        unmatchedCount = imported.unmatched.size();

        // A cold read: as after opening the experiment again.
        ClearMetadataCaches();
        // Looked up before the count and clock restart, so loading the registry again is not
        // charged to the read.
        const auto description = GetMetadataRegistry().FindKey("Description", kEntitySuperSpot);
        const int keyId = description->first;
        before = database.Statements();
        start = std::chrono::steady_clock::now();
        valuesRead = 0;
        for (const int id : ids)
            valuesRead += static_cast<int>(GetObjectAnnotations(id, 0, kEntitySuperSpot).Get(keyId).values.size());
        readMs = MillisecondsSince(start);
        readStatements = database.Statements() - before;
    }
    // After the loop, so the failure's break reaches it too.
    std::filesystem::remove(file);

    state.counters["superspots"] = superSpotCount;
    state.counters["lines"] = superSpotCount * kLinesPerSuperSpot;
    state.counters["unmatched"] = static_cast<double>(unmatchedCount);
    state.counters["import_ms"] = importMs;
    state.counters["import_statements"] = static_cast<double>(importStatements);
    // The cast comes before the division to keep fractions: 1,250 statements over 500 superspots
    // give 2.5, not 2.
    state.counters["import_statements_per_superspot"] = static_cast<double>(importStatements) / superSpotCount;
    state.counters["read_ms"] = readMs;
    state.counters["read_statements_per_superspot"] = static_cast<double>(readStatements) / superSpotCount;
    state.counters["read_us_per_superspot"] = readMs * 1000.0 / superSpotCount;
    state.counters["description_values_read"] = valuesRead;
}

void BM_AnnotationsSqlite(benchmark::State& state)
{
    ImportAndRead(state, false);
}

void BM_AnnotationsMariaDb(benchmark::State& state)
{
    ImportAndRead(state, true);
}

}  // namespace

// One iteration, because the import changes the database and a second pass would not start from
// the same state. Real time includes waiting for the database, which CPU time would leave out. The
// two sizes show whether the cost per superspot stays level as the experiment grows.
BENCHMARK(BM_AnnotationsSqlite)->Arg(500)->Arg(5000)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();
BENCHMARK(BM_AnnotationsMariaDb)->Arg(500)->Arg(5000)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();
