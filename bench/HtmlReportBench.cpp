// The HTML report of 500 selected superspots over 20 gels (two groups of 10
// generated 600 x 500 gels; every superspot on every gel), 10 superspots
// per detail page (50 pages). One run writes our part (the group images,
// settings.xml, spots.xml, analysissets.xml and the 10,000 spot crops) and
// then runs each transformer stage with Debian's Xalan. The counters give
// each step's milliseconds; the goal for our part is under 5 s.
#include "bench/BenchSupport.h"
#include "core/base/ConfigStore.h"
#include "core/base/MapConfigStore.h"
#include "core/experiment/Experiment.h"
#include "core/experiment/GelGroup.h"
#include "core/gel/Gel.h"
#include "core/multimatch/MultiMatch.h"
#include "core/multimatch/SuperSpot.h"
#include "core/spot/Spot.h"
#include "export/HtmlReportGenerator.h"
#include "export/HtmlReportSettings.h"
#include "export/ReportImages.h"
#include "model/results/AnalysisSetList.h"
#include "scanfile/ScanFileImport.h"
#include "tests/support/GelTiff.h"
#include "tests/support/SyntheticGel.h"

#include <benchmark/benchmark.h>

#include <array>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <memory>
#include <stdexcept>

#include <wx/init.h>

namespace {

namespace fs = std::filesystem;

constexpr int kGroups = 2;
constexpr int kGelsPerGroup = 10;
// The spot grid has 25 columns, so 500 superspots fill 20 rows of 24 pixels, 480 in all, which
// fits the 500 image rows. A larger count needs a larger kRows, or the last spots fall outside the
// picture.
constexpr int kSuperSpots = 500;
constexpr int kPerPage = 10;
constexpr int kColumns = 600;
constexpr int kRows = 500;

// Holds just the superspots put in by hand: loading reports success without reading anything, and
// a request to recompute the matches leaves them as they are.
class MemoryMultiMatch : public MultiMatch {
public:
    explicit MemoryMultiMatch(Experiment* experiment) : MultiMatch(experiment) {}
    void RecomputeMatches(int, bool) override {}

protected:
    bool DoLoad() override { return true; }
};

// The superspots on a 25 x 20 grid of 24-pixel cells.
float SpotX(int s) { return 12.0f + 24.0f * static_cast<float>(s % 25); }
// The integer division runs before the cast and gives the grid row. Superspot 499 is in column 24
// and row 19, so its centre is x = 588, y = 468, inside the 600 x 500 picture.
float SpotY(int s) { return 12.0f + 24.0f * static_cast<float>(s / 25); }

// Members are destroyed in reverse order, so multiMatch, which was built on the experiment, goes
// before the core that made it.
struct ReportExperiment {
    bench::QuietCore core;
    Experiment* experiment = nullptr;
    std::unique_ptr<MemoryMultiMatch> multiMatch;
    fs::path folder = fs::temp_directory_path() / "tq_html_report_bench";

    ReportExperiment()
    {
        RegisterScanFileReaders();
        // Files left by an earlier run that was cut short must not mix with the new gels.
        fs::remove_all(folder);
        fs::create_directories(folder / "gels");
        experiment = core.NewExperiment();
        experiment->SetName("bench");
        multiMatch = std::make_unique<MemoryMultiMatch>(experiment);
        synthgel::GelSpec spec;
        spec.rows = kRows;
        spec.columns = kColumns;
        spec.background = 1500;
        spec.noiseSigma = 20;
        // The gels share these spot positions and differ only in their noise, so one superspot can
        // take the same place on each gel.
        for (int s = 0; s < kSuperSpots; ++s)
            spec.spots.push_back({SpotX(s), SpotY(s), 3.0, 3.0, 8000.0});
        std::vector<Gel*> gels;
        for (int g = 0; g < kGroups; ++g) {
            GelGroup* group = experiment->AddGroup(g + 1, 0, 0, -1);
            for (int i = 0; i < kGelsPerGroup; ++i) {
                // The same formula gives the seed and the gel number: 1 to 10 in the first group,
                // 101 to 110 in the second. They stay distinct while a group has at most 100 gels.
                spec.seed = static_cast<uint64_t>(g * 100 + i + 1);
                std::string name = "g";
                name += std::to_string(g);
                name += '_';
                name += std::to_string(i);
                const fs::path file = folder / "gels" / (name + ".tif");
                // The temporary stream closes at the end of this statement, so the file is
                // complete before the gel is given its path.
                std::ofstream(file, std::ios::binary) << synthgel::TiffBytes(synthgel::Render(spec).image);
                Gel* gel = group->AddNewGel(g * 100 + i + 1);
                gel->SetFilePath(file.string());
                gel->SetInAnalysis(true);
                // Spots are appended in superspot order, because the linking loop below finds the
                // spot of superspot s by its index s.
                for (int s = 0; s < kSuperSpots; ++s) {
                    Spot spot;
                    spot.id = s + 1;
                    spot.x = SpotX(s);
                    spot.y = SpotY(s);
                    spot.r = 4.0f;
                    spot.intensity = 100.0f + static_cast<float>(s);
                    spot.UpdateActive();
                    spot.selected = true;
                    spot.gel = gel;
                    gel->Spots().AppendSpot(spot);
                }
                gels.push_back(gel);
            }
        }
        // Linking waits until the gels have all their spots, since it hands out the addresses of
        // spots inside the gels' lists.
        for (int s = 0; s < kSuperSpots; ++s) {
            auto made = std::make_unique<SuperSpot>(multiMatch.get());
            made->SetDatabaseId(s + 1);
            SuperSpot* superSpot = multiMatch->AddSuperSpot(std::move(made));
            for (Gel* gel : gels) {
                Spot& spot = gel->Spots()[s];
                spot.SetSuperSpot(superSpot);
                superSpot->AddSpot(gel, &spot);
            }
        }
        for (Gel* gel : gels)
            multiMatch->Comparison().AddGel(gel);
    }
};

double MillisecondsSince(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

// The report's folders and our files: group images, XML files and crops.
struct ReportRun {
    double groupImages = 0, xml = 0, crops = 0;
    // Outlives the constructor because the transformer benchmark runs its stages on this same
    // generator.
    std::unique_ptr<HtmlReportGenerator> generator;

    // Does the whole job and throws if a part is missing. The old report is removed before the
    // first clock starts, so that removal is in none of the three times.
    ReportRun(AnalysisSetList& list, const fs::path& report)
    {
        fs::remove_all(report);
        fs::create_directories(report);
        auto start = std::chrono::steady_clock::now();
        std::vector<std::string> failures;
        // The images come first because WriteSpotsXml needs the scales returned here.
        const std::vector<float> scales = CreateClickableGelImages(list, report, failures);
        groupImages = MillisecondsSince(start);
        start = std::chrono::steady_clock::now();
        generator = std::make_unique<HtmlReportGenerator>(list, report);
        bool whole = generator->InstallGenerator({});
        // Each call stands to the left of &&, so it runs even after an earlier failure. With the
        // operands swapped, one failure would skip the remaining writers.
        whole = generator->WriteSettingsXml() && whole;
        whole = generator->WriteSpotsXml(scales, std::tm{}) && whole;
        whole = generator->WriteAnalysisSetsXml() && whole;
        xml = MillisecondsSince(start);
        start = std::chrono::steady_clock::now();
        const std::vector<std::string> failedPictures = WriteSpotDetails(list, report);
        crops = MillisecondsSince(start);
        // A timing over a report that lacks files would not be the report's.
        if (!whole || !failures.empty() || !failedPictures.empty())
            throw std::runtime_error("the report was not written whole");
    }
};

// The member order matters: wx starts first and ends last, the scoped store refers to the store
// above it, and the list refers to the comparison inside made.
struct BenchSetup {
    wxInitializer wx;
    MapConfigStore store;
    ScopedConfigStore scoped{store};
    ReportExperiment made;
    AnalysisSetList list{made.multiMatch->Comparison()};

    BenchSetup()
    {
        store.WriteString(kTransformPathKey, (made.folder / "base").string());
        store.WriteLong(kSpotsPerPageKey, kPerPage);
        list.GetTable().Refresh();
        std::printf("HTML report: %d superspots x %d gels (%d x %d pixels), %d per page (%d detail pages)\n",
                    kSuperSpots, kGroups * kGelsPerGroup, kColumns, kRows, kPerPage, kSuperSpots / kPerPage);
    }
    // The body runs before the members are destroyed, so made.folder is still valid here.
    ~BenchSetup() { fs::remove_all(made.folder); }
};

// Our part: the goal is under 5 s.
void BM_HtmlReportFiles(benchmark::State& state)
{
    BenchSetup setup;
    double groupImages = 0, xml = 0, crops = 0;
    for (auto _ : state) {
        const ReportRun run(setup.list, setup.made.folder / "report");
        // Each pass overwrites these, so the counters show the last pass, not a sum or a mean.
        groupImages = run.groupImages;
        xml = run.xml;
        crops = run.crops;
    }
    state.counters["group_images_ms"] = groupImages;
    state.counters["xml_ms"] = xml;
    state.counters["crops_ms"] = crops;
    // Smaller than the benchmark's own time, which also covers removing the old report and
    // destroying the run.
    state.counters["ours_ms"] = groupImages + xml + crops;
}

// Each stage of Debian's Xalan over those files.
void BM_HtmlReportXalanStages(benchmark::State& state)
{
    // Tested before the setup, so a machine without the transformer does not generate 20 gels for
    // nothing.
    if (!fs::exists(HtmlReportGenerator::kDefaultTransformer)) {
        state.SkipWithError("no /usr/bin/Xalan");
        return;
    }
    BenchSetup setup;
    // Written once outside the loop, so the benchmark's time covers the stages alone.
    ReportRun run(setup.list, setup.made.folder / "report");
    std::array<double, 5> stages{};
    for (auto _ : state) {
        for (int stage = 1; stage <= 5; ++stage) {
            const auto start = std::chrono::steady_clock::now();
            run.generator->RunStage(stage, [] { return false; });
            // Stages count from 1 and the array from 0: stage 5 goes to stages[4], reported as
            // stage5_ms.
            stages[static_cast<std::size_t>(stage - 1)] = MillisecondsSince(start);
        }
    }
    for (std::size_t i = 0; i < stages.size(); ++i)
        state.counters["stage" + std::to_string(i + 1) + "_ms"] = stages[i];
    state.counters["failed_pages"] = static_cast<double>(run.generator->FailedPages().size());
}

}  // namespace

// A fixed count of one keeps the library from repeating the slow report to reach its minimum time.
BENCHMARK(BM_HtmlReportFiles)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_HtmlReportXalanStages)->Unit(benchmark::kMillisecond)->Iterations(1);
