// Not a benchmark: prints a hash of every result that the speed work on the
// detectors, multi-matching and the results export must leave as it was, on
// generated cases, each on one thread and on eight:
//   detect    the standard detector's spot lists with outlines and levels
//   detect3   the scale-space detector's
//   detectq   the standard detector with a separate quantified image and
//             an intensity calibration
//   source    the detection source that "Detect Spots" prepares (median of
//             radius 3 and 8, low-pass filter, border)
//   multi     all-pairs multi-matching: groups in order, their members,
//             values and conflict sums
//   csv       the comma-separated export of a results table
//   objinfo   the object info rows and journal operations a run of
//             operations stores in SQLite, and what the readers return
// "multi50" as argument runs only the 50-gel multi-matching case of the
// multi-matching benchmark, which the full run leaves out for its time.
// One line a case: "<kind> <case> <threads> <hash>". Run it before and after
// a change and compare the two outputs (diff); any difference is a changed
// result.

#include "analysis/IntensityCalibration.h"
#include "analysis/MultiMatchComputation.h"
#include "analysis/SpotDetection.h"
#include "analysis/SpotDetection3.h"
#include "analysis/SpotDetectionDriver.h"
#include "analysis/WorkerPool.h"
#include "core/base/ParallelRows.h"
#include "bench/ObjectInfoHashes.h"
#include "bench/ResultsExperiment.h"
#include "results/model/AnalysisSetList.h"
#include "results/model/TableExport.h"

#include "tests/analysis/DetectionGels.h"
#include "tests/analysis/MultiMatchGels.h"
#include "tests/analysis/ResultHash.h"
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
        for (const int threads : kThreads) {
            SetImageKernelThreads(threads);
            Image16 source;
            PrepareDetectionSource(gel.image, parameters, c.name, source);
            resulthash::Hash h;
            h.Bytes(&source.width, sizeof source.width);
            h.Bytes(&source.height, sizeof source.height);
            for (int i = 0; i < source.height; ++i)
                h.Bytes(source.RowAt(i), static_cast<std::size_t>(source.width) * sizeof(uint16_t));
            Print("source", c.name, threads, h.Value());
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
    if (only.empty() || only == "detectq")
        CalibratedDetectionCases();
    if (only.empty() || only == "source")
        SourceCases();
    if (only.empty() || only == "multi")
        MultiMatchCases();
    if (only == "multi50")
        LargeMultiMatchCase();
    if (only.empty() || only == "csv")
        ExportCases();
    if (only.empty() || only == "objinfo")
        ObjectInfoCases(Print);
    return 0;
}
