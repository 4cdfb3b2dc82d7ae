// Not a benchmark: prints a hash of every result that the speed work on the
// detectors, multi-matching and the results export must leave as it was, on
// generated cases, each on one thread and on eight:
//   detect    the standard detector's spot lists with outlines and levels
//   detect3   the scale-space detector's
//   detectq   the standard detector with a separate quantified image and
//             an intensity calibration
//   source    the detection source that "Detect Spots" prepares (median of
//             radius 3 and 8, low-pass filter, border)
//   sourcea   the same source as a worker prepares it ahead for the next
//             gel, without progress (equal to "source" case by case)
//   multi     all-pairs multi-matching: groups in order, their members,
//             values and conflict sums
//   csv       the comma-separated export of a results table: every
//             column or the default ones, sorted, with other reference
//             groups, only the selected superspots, and under a process
//             locale with a decimal comma
//   html      the HTML export of some of those tables
//   objinfo   the object info rows and journal operations a run of
//             operations stores in SQLite, and what the readers return
//   multidb   the superspots an experiment's one-phase recalculation stores
//             in SQLite from stored spots and pair matches (some pairs
//             without one), as read back with their ids: with the pairs
//             linked on the linker's thread while they are read, and
//             ("multidbc", one thread) linked on the calling thread
//   pairmatch the pair matching of generated gel pairs (shifts, waves and
//             rotations): primary vectors after the filter, both meshes and
//             the vectors with the secondary ones, each vector as the list
//             indexes of its two spots and its kind, each mesh node whole
// "multi50" as argument runs only the 50-gel multi-matching case of the
// multi-matching benchmark, which the full run leaves out for its time.
// One line a case: "<kind> <case> <threads> <hash>". Run it before and after
// a change and compare the two outputs (diff); any difference is a changed
// result.

#include "analysis/IntensityCalibration.h"
#include "analysis/MultiMatchComputation.h"
#include "analysis/MultiMatchLinking.h"
#include "analysis/SpotDetection.h"
#include "analysis/SpotDetection3.h"
#include "analysis/SpotDetectionDriver.h"
#include "analysis/WorkerPool.h"
#include "core/base/ParallelRows.h"
#include "bench/BenchSupport.h"
#include "bench/ObjectInfoHashes.h"
#include "bench/ResultsExperiment.h"
#include "model/results/AnalysisSetList.h"
#include "model/results/ColumnCatalogue.h"
#include "model/results/TableExport.h"
#include "core/experiment/Experiment.h"
#include "core/multimatch/MultiMatch.h"

#include "tests/analysis/DetectionGels.h"
#include "tests/analysis/MultiMatchExperiment.h"
#include "tests/analysis/MultiMatchGels.h"
#include "tests/analysis/ResultHash.h"
#include "tests/support/SyntheticGel.h"

#include <atomic>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <locale>
#include <string>
#include <vector>

#include <unistd.h>

namespace {

// A file in the temporary folder of this process's own: two runs at once
// (before and after a change) must not write each other's exports.
std::string TempFile(const std::string& name)
{
    return (std::filesystem::temp_directory_path() / (std::to_string(::getpid()) + "-" + name)).string();
}

uint64_t HashFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    resulthash::Hash h;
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
            Print("detect", c.name, threads, resulthash::HashSpots(spots));
            spots.clear();
            RunSpotDetection3(parameters, nullptr, gel.image, spots);
            Print("detect3", c.name, threads, resulthash::HashSpots(spots));
        }
    }
    SetAnalysisThreadCount(0);
}

// The standard detector as the detection driver runs it: a source filtered
// once more than the image that is quantified, and a gel's intensity
// calibration (none, exponential, quadratic), whose sums of intensities
// depend on the order in which the pixels are added.
void CalibratedDetectionCases()
{
    struct Case {
        const char* name;
        int rows, columns, spots;
        uint64_t seed;
        double a, b, c;
    };
    const Case cases[] = {
        {"plain-700x900", 700, 900, 300, 21, 0.0, 0.0, 0.0},
        {"exponential-700x900", 700, 900, 300, 22, 2.5, 1e-4, 0.0},
        {"quadratic-1000x800", 1000, 800, 500, 23, 0.0, 0.0, 0.003},
    };
    for (const Case& c : cases) {
        const synthgel::Gel gel = detectiongels::CrowdedGel(c.rows, c.columns, c.spots, 20, c.seed, 0.01);
        const Image16 source = detectiongels::MedianFiltered(gel.image, 1);
        const IntensityCalibration calibration(c.a, c.b, c.c);
        for (const int threads : kThreads) {
            SetAnalysisThreadCount(threads);
            DetectionParameters parameters;
            DetailedSpotList spots;
            RunSpotDetection(parameters, &gel.image, source, &calibration, &calibration, spots);
            Print("detectq", c.name, threads, resulthash::HashSpots(spots));
        }
    }
    SetAnalysisThreadCount(0);
}

// The source as the detection driver prepares it, with the filters'
// progress on, over the median's 8-bit and 16-bit counters; one gel with
// few grey values, so that the low-pass filter runs.
void SourceCases()
{
    struct Case {
        const char* name;
        int rows, columns, spots;
        uint64_t seed;
        int median, border, greyShift;
    };
    const Case cases[] = {
        {"median3-1000x1200", 1000, 1200, 400, 31, 3, 0, 0},
        {"median8-900x700-border", 900, 700, 300, 32, 8, 40, 0},
        {"median1-800x600-lowpass", 800, 600, 300, 33, 1, 0, 6},
    };
    for (const Case& c : cases) {
        synthgel::Gel gel = detectiongels::CrowdedGel(c.rows, c.columns, c.spots, 20, c.seed);
        for (int i = 0; i < gel.image.height; ++i)
            for (int j = 0; j < gel.image.width; ++j)
                gel.image.RowAt(i)[j] = static_cast<uint16_t>(gel.image.RowAt(i)[j] >> c.greyShift);
        DetectionParameters parameters;
        parameters.MedianFilterRadius = c.median;
        parameters.BorderToAdd = c.border;
        const auto hashOf = [](const Image16& source) {
            resulthash::Hash h;
            h.Bytes(&source.width, sizeof source.width);
            h.Bytes(&source.height, sizeof source.height);
            for (int i = 0; i < source.height; ++i)
                h.Bytes(source.RowAt(i), static_cast<std::size_t>(source.width) * sizeof(uint16_t));
            return h.Value();
        };
        for (const int threads : kThreads) {
            SetImageKernelThreads(threads);
            Image16 source;
            // A refused step changes the hash the run compares.
            static_cast<void>(PrepareDetectionSource(gel.image, parameters, c.name, source));
            Print("source", c.name, threads, hashOf(source));
            // The same source as a worker prepares it ahead, without
            // progress; "sourcea" must equal "source".
            Image16 ahead;
            const std::atomic<bool> stop{false};
            // A refused step changes the hash the run compares.
            static_cast<void>(PrepareDetectionSourceQuietly(gel.image, parameters, stop, ahead));
            Print("sourcea", c.name, threads, hashOf(ahead));
        }
    }
    SetImageKernelThreads(0);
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
            Print("multi", name, threads, resulthash::HashOnePhaseGroups(set));
        }
    }
    SetAnalysisThreadCount(0);
}

// The multi-matching benchmark's largest case (50 gels of about 2,000 spots,
// all pairs, 2 % wrong vectors); run on request only, it takes seconds.
void LargeMultiMatchCase()
{
    RegisterMultiMatchComputation();
    multimatchgels::Spec spec;
    spec.gels = 50;
    spec.proteins = 2220;
    spec.wrongVectors = 0.02;
    spec.allPairs = true;
    multimatchgels::GelSet set(spec);
    for (const int threads : kThreads) {
        SetAnalysisThreadCount(threads);
        Print("multi", "50-gels-2220-proteins", threads, resulthash::HashOnePhaseGroups(set));
    }
    SetAnalysisThreadCount(0);
}

void ExportCases()
{
    const std::string path = TempFile("tq_result_hashes.csv");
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

// A decimal comma and a point for thousands, as a German locale has; the
// exports must not take either from the process's C++ locale.
struct CommaDecimals : std::numpunct<char> {
    char do_decimal_point() const override { return ','; }
    char do_thousands_sep() const override { return '.'; }
    std::string do_grouping() const override { return "\3"; }
};

// The exports of tables that a user has reordered, narrowed to selected
// superspots, given other reference groups, or written as HTML, and the
// same under a process locale with a decimal comma.
void ShapedExportCases()
{
    const std::string csv = TempFile("tq_result_hashes_shaped.csv");
    const std::string html = TempFile("tq_result_hashes_shaped.htm");
    for (const bool comma : {false, true}) {
        const std::locale previous =
            comma ? std::locale::global(std::locale(std::locale::classic(), new CommaDecimals)) : std::locale();
        const std::string suffix = comma ? "-comma" : "";
        for (int k = 0; k < 4; ++k) {
            bench::ResultsExperiment experiment(3 + k % 2, 3 + k, 300 + 150 * k, static_cast<uint32_t>(100 + k));
            AnalysisSetList list(experiment.multiMatch.Comparison());
            SuperSpotGridTable& table = list.GetTable();
            for (const int id : table.GetColumnIds())
                table.SetColumnVisible(id, true);
            table.UpdateColumnCount();
            if (k == 1 || k == 3)
                table.SortRows(table.FindColumn(column_id::kTTest), 1, -1, 1);
            if (k == 2)
                table.SortRows(table.FindColumn(column_id::kIntensity), 0, 1, -1);
            if (k >= 2)
                table.SetReferenceGroup(0, 1);
            if (k == 3) {
                // Every fifth row wholly selected: only those are written.
                for (int row = 0; row < table.GetRowCount(); row += 5)
                    table.GetRowSuperSpot(row)->SelectSpots(true);
            }
            std::remove(csv.c_str());
            ExportGridTable(csv, list);
            Print("csv", "shaped-" + std::to_string(k) + suffix, 1, HashFile(csv));
            if (k % 2 == 0) {
                std::remove(html.c_str());
                ExportGridTable(html, list);
                Print("html", "shaped-" + std::to_string(k) + suffix, 1, HashFile(html));
            }
        }
        if (comma)
            std::locale::global(previous);
    }
    std::remove(csv.c_str());
    std::remove(html.c_str());
}

// One fresh SQLite database a run, so that the stored ids are the same in
// every run.
uint64_t StoredSuperSpotsHash(const multimatchgels::Spec& spec, int missingEvery, bool threadedLinking)
{
    bench::BenchDatabase database(false);
    Experiment* experiment =
        database.Error().empty()
            ? multimatchexperiment::CreateOnePhaseExperiment(database.GetCore(), "multimatch hashes")
            : nullptr;
    if (experiment == nullptr)
        return 0;
    DatabaseManager& db = database.Db();
    multimatchgels::GelSet set(spec);
    const std::vector<Gel*> gels = multimatchexperiment::Store(db, *experiment, set, missingEvery);
    const MultiMatch::PairLinkerMaker previous =
        MultiMatch::SetPairLinkerMaker(threadedLinking ? MultiMatch::PairLinkerMaker(MakeThreadPairLinker)
                                                       : MultiMatch::PairLinkerMaker());
    // Setup: a refusal was reported and shows in the rows measured.
    (void)experiment->GetMultiMatch().Recalculate(db.BeginOperation("MULTIMATCH_SPOTS", experiment->DatabaseId()));
    MultiMatch::SetPairLinkerMaker(previous);
    return multimatchexperiment::HashSuperSpots(experiment->GetMultiMatch(), gels);
}

void StoredMultiMatchCases()
{
    RegisterMultiMatchComputation();
    for (int k = 0; k < 6; ++k) {
        multimatchgels::Spec spec;
        spec.gels = 3 + 2 * k;
        spec.proteins = 60 + 40 * k;
        spec.wrongVectors = 0.03 * (k % 3);
        spec.allPairs = k != 4;
        spec.seed = static_cast<uint64_t>(300 + k);
        const int missingEvery = k % 2 == 0 ? 0 : 2 + k;
        const std::string name = std::to_string(spec.gels) + "-gels-" + std::to_string(spec.proteins) +
                                 "-proteins-missing-" + std::to_string(missingEvery);
        for (const int threads : kThreads) {
            SetAnalysisThreadCount(threads);
            Print("multidb", name, threads, StoredSuperSpotsHash(spec, missingEvery, true));
        }
        SetAnalysisThreadCount(1);
        Print("multidbc", name, 1, StoredSuperSpotsHash(spec, missingEvery, false));
    }
    SetAnalysisThreadCount(0);
}

void PairMatchCases()
{
    struct Case {
        const char* name;
        int spots;
        matchpairs::Mapping mapping;
        uint64_t seed;
    };
    const Case cases[] = {
        {"shift-300", 300, matchpairs::Shift(12, -7), 1},
        {"shift-1500", 1500, matchpairs::Shift(35, -20), 2},
        {"wave-600", 600, matchpairs::ShiftAndWave(20, 10, 8, 400), 3},
        {"wave-1000", 1000, matchpairs::ShiftAndWave(-15, 25, 12, 600), 4},
        {"wave-2000", 2000, matchpairs::ShiftAndWave(35, -20, 15, 800), 5},
        {"wave-3000", 3000, matchpairs::ShiftAndWave(-30, -30, 20, 900), 6},
        {"rotation-800", 800, matchpairs::Rotation(1.5, 500, 500, 10, 5), 7},
        {"rotation-1200", 1200, matchpairs::Rotation(-2.0, 700, 600, -8, 12), 8},
        {"rotation-2500", 2500, matchpairs::Rotation(0.8, 1000, 1000, 25, -15), 9},
        {"shift-5000", 5000, matchpairs::Shift(-40, 18), 10},
    };
    for (const Case& c : cases) {
        matchpairs::PairSpec spec;
        spec.spots = c.spots;
        spec.width = spec.height = static_cast<int>(2000.0 * std::sqrt(c.spots / 2000.0));
        spec.mapping = c.mapping;
        spec.seed = c.seed;
        for (const int threads : kThreads) {
            SetAnalysisThreadCount(threads);
            Print("pairmatch", c.name, threads, resulthash::HashPairMatching(spec));
        }
    }
    SetAnalysisThreadCount(0);
}

}  // namespace

int main(int argc, char** argv)
{
    const std::string only = argc > 1 ? argv[1] : "";
    if (only.empty() || only == "detect")
        DetectionCases();
    if (only.empty() || only == "detectq")
        CalibratedDetectionCases();
    if (only.empty() || only == "source")
        SourceCases();
    if (only.empty() || only == "multi")
        MultiMatchCases();
    if (only == "multi50")
        LargeMultiMatchCase();
    if (only.empty() || only == "csv") {
        ExportCases();
        ShapedExportCases();
    }
    if (only.empty() || only == "objinfo")
        ObjectInfoCases(Print);
    if (only.empty() || only == "multidb")
        StoredMultiMatchCases();
    if (only.empty() || only == "pairmatch")
        PairMatchCases();
    return 0;
}
