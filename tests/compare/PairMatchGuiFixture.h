/*
 * Base for GUI tests of the match matrix that runs the real page but answers its popup menus from
 * a variable. A test first creates an experiment, for example with SixGels, then calls ShowMatrix,
 * which sets the matrix pointer that Canvas and Click rely on. Detect can fill the gels with
 * spots. Menus shown on the way are recorded in menus, and nextMenuAnswer is the reply they get.
 */
#pragma once

// An experiment in a fresh database with the image, detection and matching
// services of the program, a match matrix page in a frame, and helpers that
// write generated gels, detect their spots and click a cell of the matrix
// (which matches the pair and opens its pair-match window).
#include "compare/MatchMatrixCanvas.h"
#include "compare/MatchMatrixFrame.h"
#include "compare/MatchMatrixPanel.h"
#include "core/operation/OperationManager.h"
#include "tests/support/ExperimentGuiFixture.h"
#include "tests/support/ProgramAnalysisServices.h"
#include "tests/support/GelTiff.h"
#include "tests/support/RecordingProgressScope.h"
#include "tests/support/SyntheticGel.h"

#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include <wx/menu.h>
#include <wx/sizer.h>

class PairMatchGuiFixture : public ExperimentGuiFixture {
protected:
    void SetUp() override
    {
        ExperimentGuiFixture::SetUp();
        // A fatal failure in the base SetUp only returns from that function, so it has to be
        // checked here before going on.
        if (HasFatalFailure() || IsSkipped())
            return;
        // The presenter is shared by all canvases, so the old one is kept for TearDown. The lambda
        // captures this and must not stay installed after the fixture is gone.
        previousPresenter = MatchMatrixCanvas::SetMenuPresenter([this](wxWindow&, wxMenu& menu, const wxPoint&) {
            menus.push_back(&menu);
            return nextMenuAnswer;
        });
    }

    void TearDown() override
    {
        MatchMatrixCanvas::SetMenuPresenter(previousPresenter);
        ExperimentGuiFixture::TearDown();
    }

    std::string WriteGel(const std::string& name, const synthgel::GelSpec& spec)
    {
        const std::filesystem::path path = scratch_->Dir() / name;
        // The temporary stream closes at the end of the statement, so the file is written out
        // before its path is returned. Binary mode keeps the bytes free of newline conversion.
        std::ofstream(path, std::ios::binary) << synthgel::TiffBytes(synthgel::Render(spec).image);
        return path.string();
    }

    // The seed goes both into the spec and into the choice of spots, so gels with different seeds
    // differ in more than noise.
    static synthgel::GelSpec Spec(uint64_t seed)
    {
        synthgel::GelSpec spec;
        spec.rows = 160;
        spec.columns = 160;
        spec.background = 2000;
        spec.noiseSigma = 20;
        spec.seed = seed;
        spec.spots = synthgel::RandomSpots(25, spec.rows, spec.columns, seed);
        return spec;
    }

    // Two 256 x 256 gels of one sample: 40 random spots, the second gel
    // warped smoothly against the first.
    static std::pair<synthgel::GelSpec, synthgel::GelSpec> SamplePair(synthgel::SpotRanges& ranges)
    {
        // Spec places its spots for 160 x 160, so they are replaced once the size is 256. The
        // caller gets the amplitude limits and margin back through ranges.
        synthgel::GelSpec first = Spec(21);
        first.rows = first.columns = 256;
        first.background = 1500;
        first.noiseSigma = 25;
        ranges.minAmplitude = 3000;
        ranges.maxAmplitude = 30000;
        ranges.margin = 30;
        first.spots = synthgel::RandomSpots(40, 256, 256, 21, ranges);
        const synthgel::Warp warp(256, 256, 3.0, 5);
        synthgel::GelSpec second = synthgel::WarpedSpec(first, warp, 77);
        return {first, second};
    }

    // An experiment of two groups of three generated gels.
    Experiment& SixGels()
    {
        Experiment& experiment = Allowed(Create("six"));
        for (int g = 0; g < 2; ++g) {
            GelGroup* group = experiment.CreateGroup();
            EXPECT_NE(group, nullptr);
            // The seeds run from 10 to 15 without repeats: group 1, gel 2 is g12.tif with seed 10
            // + 3 + 2 = 15.
            for (int i = 0; i < 3; ++i)
                EXPECT_NE(group->AddGelForFile(WriteGel("g" + std::to_string(g) + std::to_string(i) + ".tif",
                                                        Spec(10 + g * 3 + i))),
                          nullptr);
        }
        // Questions recorded during the setup are dropped, so a test sees just those it causes
        // itself.
        core_.askCalls.clear();
        return experiment;
    }

    MatchMatrixFrame& ShowMatrix(Experiment& experiment)
    {
        matrix = new MatchMatrixFrame(frame_, wxID_ANY, experiment);
        auto* sizer = new wxBoxSizer(wxVERTICAL);
        sizer->Add(matrix, 1, wxEXPAND);
        frame_->SetSizer(sizer);
        frame_->SetSize(900, 720);
        frame_->Show();
        // Pending events run first, so that the grid is rebuilt after the window has been shown
        // and sized.
        testgui::ProcessPendingEvents();
        Canvas().RebuildGrid();
        return *matrix;
    }

    MatchMatrixCanvas& Canvas() { return matrix->GetMatrixPanel()->GetCanvas(); }

    void Click(int column, int row)
    {
        // The grid is rebuilt before the cell centre is looked up, so that the position matches
        // the current contents of the matrix.
        Canvas().RebuildGrid();
        const wxPoint at = Canvas().CellCentre(column, row);
        testgui::SendMouse(Canvas(), wxEVT_MOTION, at.x, at.y);
        testgui::SendMouse(Canvas(), wxEVT_LEFT_DOWN, at.x, at.y);
        testgui::SendMouse(Canvas(), wxEVT_LEFT_UP, at.x, at.y);
        testgui::ProcessPendingEvents();
    }

    // Every operation runs whatever the work-flow step.
    Experiment& Allowed(Experiment& experiment)
    {
        experiment.SetAllOperationsAllowed(true);
        return experiment;
    }

    bool Detect(Experiment& experiment, const std::vector<Gel*>& gels)
    {
        // These settings stay changed on the experiment after the call.
        experiment.Settings().Live().BorderToAdd = 40;
        experiment.Settings().Live().MedianFilterRadius = 3;
        RecordingProgressScope scope;
        return OperationManager::DetectSpots(experiment, gels);
    }

    ProgramAnalysisServices analysis_;
    // Null until ShowMatrix has run; the fixture does not delete it.
    MatchMatrixFrame* matrix = nullptr;
    MatchMatrixCanvas::MenuPresenter previousPresenter;
    std::vector<wxMenu*> menus;
    int nextMenuAnswer = wxID_NONE;
};

