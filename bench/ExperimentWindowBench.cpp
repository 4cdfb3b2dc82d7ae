// Speed of opening an experiment window: a stored SQLite experiment of 40
// generated 2000 x 2500 gels in four groups of ten is read from the
// database, its window made in an MDI parent of 1280 x 1024, and the window
// shown until its group and gel panels with their thumbnails are built and
// painted, as "Open" does (the experiment goes with its window, so each
// opening reads it again). The goal is at most 1 s. Reports ms per opening
// and checks that all 40 gel panels are there. Needs a display (Xvfb).

#include "analysis/GelImageAnalysisServices.h"
#include "bench/BenchSupport.h"
#include "bench/WxStart.h"
#include "core/experiment/Core.h"
#include "core/experiment/Experiment.h"
#include "core/experiment/GelGroup.h"
#include "core/gel/Gel.h"
#include "scanfile/ScanFileImport.h"
#include "workspace/ExperimentFrame.h"
#include "workspace/ExperimentPanel.h"
#include "workspace/GelPanelList.h"
#include "workspace/GroupContainer.h"
#include "workspace/GroupPanel.h"
#include "workspace/ZoomViewPanel.h"

#include "tests/support/GelTiff.h"
#include "tests/support/SyntheticGel.h"

#include <benchmark/benchmark.h>

#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include <wx/mdi.h>

namespace {

constexpr int kGroups = 4;
constexpr int kGelsPerGroup = 10;
constexpr int kRows = 2500;
constexpr int kColumns = 2000;
// Distinct pictures; the gels take them in turn (their pixels do not change
// the cost).
constexpr int kPictures = 4;

// A SQLite database behind a quiet core with the experiment of 40 gels.
class WindowBed {
public:
    WindowBed()
    {
        if (!database_.Error().empty()) {
            error_ = database_.Error();
            return;
        }
        RegisterScanFileReaders();
        RegisterGelImageAnalysis();
        Experiment* experiment = TheCore().CreateExperiment("Window", 0, 0, false);
        if (experiment == nullptr) {
            error_ = "cannot create the experiment";
            return;
        }
        std::vector<std::string> pictures;
        for (int p = 0; p < kPictures; ++p) {
            synthgel::GelSpec spec;
            spec.rows = kRows;
            spec.columns = kColumns;
            spec.background = 800;
            spec.noiseSigma = 40;
            spec.saturation = 16383;
            spec.seed = 300 + static_cast<uint64_t>(p);
            synthgel::SpotRanges ranges;
            ranges.maxAmplitude = 12000;
            spec.spots = synthgel::RandomSpots(1500, kRows, kColumns, spec.seed, ranges);
            // A scanner's 16-bit TIFF, as a user adds it: the gel's own image
            // file (with its thumbnail) is written by ADD_GEL.
            const std::string path = (database_.Folder() / ("picture" + std::to_string(p) + ".tif")).string();
            std::ofstream out(path, std::ios::binary);
            const std::string bytes = synthgel::TiffBytes(synthgel::Render(spec).image);
            if (!out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()))) {
                error_ = "cannot write a gel picture";
                return;
            }
            pictures.push_back(path);
        }
        for (int g = 0; g < kGroups; ++g) {
            GelGroup* group = experiment->CreateGroup();
            for (int i = 0; group != nullptr && i < kGelsPerGroup; ++i) {
                if (group->AddGelForFile(pictures[static_cast<std::size_t>(i % kPictures)]) == nullptr) {
                    error_ = "cannot add a gel";
                    return;
                }
            }
        }
        id_ = experiment->DatabaseId();
        parent_ = new wxMDIParentFrame(nullptr, wxID_ANY, "bench", wxPoint(0, 0), wxSize(1280, 1024));
        parent_->Show();
        CloseExperiment();
    }

    ~WindowBed()
    {
        if (parent_ != nullptr)
            parent_->Destroy();
    }

    const std::string& Error() const { return error_; }

    Experiment* Load() { return TheCore().OpenExperiment(id_); }

    void CloseExperiment()
    {
        ExperimentList& open = TheCore().Experiments();
        for (int i = open.GetCount() - 1; i >= 0; --i)
            open.RemoveAt(i, true);
    }

    // Makes, shows and paints the window; the number of gel panels.
    ExperimentFrame& OpenWindow(Experiment& experiment)
    {
        auto* frame = new ExperimentFrame(parent_, TheCore(), experiment);
        frame->Activate();
        bench::PumpEvents(*parent_, 3);
        return *frame;
    }

    static int GelPanels(ExperimentFrame& frame)
    {
        GroupContainer& groups = frame.GetZoomView()->GetExperimentPanel().GetGroupContainer();
        int count = 0;
        for (int g = 0; g < groups.GetCount(); ++g)
            count += groups.GetGroupPanel(g)->GetGelList().GetCount();
        return count;
    }

    void CloseWindow(ExperimentFrame& frame)
    {
        frame.Close(true);
        bench::PumpEvents(*parent_, 2);
    }

private:
    Core& TheCore() { return database_.GetCore(); }

    bench::BenchDatabase database_{false};
    int id_ = 0;
    wxMDIParentFrame* parent_ = nullptr;
    std::string error_;
};

WindowBed* Bed()
{
    static std::unique_ptr<WindowBed> bed = bench::StartWx() ? std::make_unique<WindowBed>() : nullptr;
    return bed.get();
}

void BM_OpenWindowOnFortyGels(benchmark::State& state)
{
    WindowBed* bed = Bed();
    if (bed == nullptr || !bed->Error().empty()) {
        state.SkipWithError(bed == nullptr ? "no display" : bed->Error().c_str());
        return;
    }
    int panels = 0;
    for (auto _ : state) {
        Experiment* experiment = bed->Load();
        if (experiment == nullptr) {
            state.SkipWithError("cannot open the experiment");
            return;
        }
        ExperimentFrame& frame = bed->OpenWindow(*experiment);
        state.PauseTiming();
        panels = WindowBed::GelPanels(frame);
        // The experiment goes with the window.
        bed->CloseWindow(frame);
        state.ResumeTiming();
    }
    if (panels != kGroups * kGelsPerGroup) {
        state.SkipWithError(("the window showed " + std::to_string(panels) + " gel panels").c_str());
        return;
    }
    state.SetLabel("40 gels of 2000x2500 in 4 groups, read and shown in a 1280x1024 window");
    state.counters["gel_panels"] = panels;
}
BENCHMARK(BM_OpenWindowOnFortyGels)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace
