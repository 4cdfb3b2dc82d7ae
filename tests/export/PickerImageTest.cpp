// The picker image on a stored experiment (every engine): a generated gel
// and its camera image, twice as large and shifted, loaded, scaled, detected
// and matched; the pick list then gives positions in the camera image. A
// damaged image or a cancelled load leaves nothing behind.
#include "analysis/MultiMatchComputation.h"
#include "analysis/PairMatchDriver.h"
#include "analysis/SpotDetectionDriver.h"
#include "core/experiment/Experiment.h"
#include "core/experiment/GelGroup.h"
#include "core/gel/Gel.h"
#include "core/match/MatchAnalysis.h"
#include "core/match/MatchMatrix.h"
#include "core/match/PairMatch.h"
#include "core/match/WarpedPairMatch.h"
#include "core/multimatch/MultiMatchAnalysis.h"
#include "core/multimatch/SuperSpot.h"
#include "core/multimatch/MatchWindowMultiMatch.h"
#include "core/settings/CoreSettings.h"
#include "core/spot/SpotDetectionService.h"
#include "core/spot/SpotList.h"
#include "export/PickList.h"
#include "export/PickerImage.h"
#include "export/PickerImagePanel.h"
#include "compare/PairMatchWindow.h"
#include "gui/StatusDialogScope.h"
#include "tests/support/GuiTestSupport.h"
#include "tests/core/experiment/ExperimentTestFixture.h"
#include "tests/support/GelTiff.h"
#include "tests/support/ProgramAnalysisServices.h"
#include "tests/support/RecordingProgressScope.h"
#include "tests/support/SyntheticGel.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>

#include <wx/frame.h>

namespace {

namespace fs = std::filesystem;

// The camera sees the gel twice as large and shifted by this much.
constexpr double kShiftX = 14.0;
constexpr double kShiftY = 9.0;

}  // namespace

// Each test starts with an experiment holding one gel whose spot list is written from known
// numbers instead of detected ones. Only the camera image goes through real detection, so a wrong
// pick position can be traced to loading, scaling, detecting or matching that image.
class PickerImageTest : public ExperimentFixture {
protected:
    void SetUp() override
    {
        ExperimentFixture::SetUp();
        // A skip or fatal failure in the base SetUp only returns from that function, so it has to
        // be asked for here before the experiment is created.
        if (IsSkipped() || HasFatalFailure())
            return;
        folder_ = scratch_->Dir().Path() / "picker";
        fs::create_directories(folder_);

        experiment_ = &Create("picker");
        experiment_->SetAllOperationsAllowed(true);
        GelGroup* group = experiment_->CreateGroup();
        ASSERT_NE(group, nullptr);

        synthgel::GelSpec scanner;
        scanner.rows = 512;
        scanner.columns = 640;
        scanner.background = 1000;
        scanner.noiseSigma = 20;
        // Spots on a jittered grid, far enough apart that each is found on
        // its own in both images.
        for (int row = 0; row < 14; ++row) {
            // The grid gives 14 x 18 = 252 spots. The largest possible centre is about (587,
            // 458.5), which stays inside the 640 x 512 image.
            for (int column = 0; column < 18; ++column) {
                synthgel::Spot spot;
                // The remainder is taken before the factor, so the jitter is at most 8 x 0.37 =
                // 2.96 pixels in x and 6 x 0.41 = 2.46 in y. Row 1, column 2 gives 13 % 9 = 4,
                // hence x = 40 + 64 + 1.48 = 105.48.
                spot.x = 40 + 32 * column + (row * 7 + column * 3) % 9 * 0.37;
                spot.y = 40 + 32 * row + (row * 5 + column * 11) % 7 * 0.41;
                // Sigma runs from 2.5 to 3.3 pixels, while neighbours in a row stay at least 29
                // pixels apart.
                spot.sigmaX = spot.sigmaY = 2.5 + (row + column) % 3 * 0.4;
                // Amplitudes run from 6000 to 19000, so even with the background of 1000 the peaks
                // stay well within 16 bits.
                spot.amplitude = 6000 + (row * 131 + column * 71) % 11 * 1300;
                scanner.spots.push_back(spot);
            }
        }
        // Kept in scanner pixels, before the camera's copy is enlarged. The tests compute their
        // expected positions from these values.
        truth_ = scanner.spots;
        scannerGel_ = group->AddGelForFile(WriteTiff("scanner.tif", synthgel::Render(scanner).image));
        ASSERT_NE(scannerGel_, nullptr);
        for (std::size_t i = 0; i < truth_.size(); ++i) {
            Spot spot;
            // Ids start at 1 while truth_ and the spot list start at 0. Appending in the same
            // order keeps list index i on truth_[i], which the pick test relies on.
            spot.id = static_cast<int32_t>(i + 1);
            spot.x = static_cast<float>(truth_[i].x);
            spot.y = static_cast<float>(truth_[i].y);
            spot.r = 3;
            spot.intensity = static_cast<float>(truth_[i].Volume());
            spot.UpdateActive();
            scannerGel_->Spots().AppendSpot(std::move(spot), true);
        }
        // Normalized as detection leaves a gel, so that the two gels'
        // intensities compare.
        EXPECT_TRUE(spotdetection::RenormalizeSpots(-1, *scannerGel_));

        // Background, noise and amplitudes are taken over from the scanner; size, positions and
        // spot widths change.
        synthgel::GelSpec camera = scanner;
        camera.rows = 2 * scanner.rows;
        camera.columns = 2 * scanner.columns;
        for (synthgel::Spot& spot : camera.spots) {
            // The enlargement comes first, then the shift in camera pixels: the scanner spot (40,
            // 40) lands at (94, 89). The farthest spot comes to about (1188, 926), still inside
            // 1280 x 1024, so no spot is lost at the edge.
            spot.x = 2 * spot.x + kShiftX;
            spot.y = 2 * spot.y + kShiftY;
            // The widths grow with the distances, so halving the image brings the spots back to
            // the size they have on the scanner gel.
            spot.sigmaX *= 2;
            spot.sigmaY *= 2;
        }
        cameraPath_ = WriteTiff("camera.tif", synthgel::Render(camera).image);
    }

    std::string WriteTiff(const std::string& name, const Image16& image)
    {
        const fs::path path = folder_ / name;
        // The stream is a temporary, closed at the end of this statement, so the file is complete
        // before its path is handed on.
        std::ofstream(path, std::ios::binary) << synthgel::TiffBytes(image);
        return path.string();
    }

    // The tests compare this count before and after a load to see whether a picker match was left
    // in the experiment.
    std::size_t Matches() { return experiment_->GetMatchMatrix().EntryCount(); }

    Experiment* experiment_ = nullptr;
    Gel* scannerGel_ = nullptr;
    std::vector<synthgel::Spot> truth_;
    fs::path folder_;
    std::string cameraPath_;
    ProgramAnalysisServices analysis_;
};

TEST_P(PickerImageTest, ACameraImageTwiceAsLargeIsHalvedAndPicksLandOnItsSpots)
{
    RecordingProgressScope progress;
    std::unique_ptr<PickerImage> picker = PickerImage::LoadAndMatch(*scannerGel_, cameraPath_, "ref-1");
    ASSERT_NE(picker, nullptr);
    // 1280 x 1024 camera pixels halved give the scanner's 640 x 512.
    EXPECT_DOUBLE_EQ(picker->Scale(), 0.5);
    ASSERT_NE(picker->FindMatch(), nullptr);
    EXPECT_GT(picker->PickerGel().SpotCount(), 0);
    ASSERT_TRUE(picker->PickerGel().PickerImagePath().has_value());
    // The picker gel stores the reference passed to the load, not the path of the TIFF file.
    EXPECT_EQ(*picker->PickerGel().PickerImagePath(), "ref-1");

    // The picker view's pairs, as the pair-match window builds them.
    WarpedPairMatch viewMatch(experiment_, scannerGel_, &picker->PickerGel());
    MatchWindowMultiMatch pairs(experiment_, viewMatch);
    ASSERT_TRUE(pairs.EnsureLoaded());

    PickListJob job;
    job.commandGel = scannerGel_;
    job.picker = PickerState{scannerGel_, &picker->PickerGel(), &pairs, picker->Scale()};
    job.cutter = ReadCutterSettings(*experiment_);
    // Set after the settings are read, because reading fills the whole cutter structure and would
    // overwrite it.
    job.cutter.border = picker->Border();
    job.mark = [](Spot&) { return true; };
    int paired = 0;
    for (std::size_t i = 0; i < truth_.size(); ++i) {
        SCOPED_TRACE("spot " + std::to_string(i + 1));
        Spot& spot = scannerGel_->Spots()[static_cast<int>(i)];
        const SuperSpot* pair = pairs.FindSuperSpotOfSpot(scannerGel_, &spot);
        // Without a partner on the picker gel there is no detected position to hold against the
        // truth, so such a spot is neither measured nor counted.
        if (pair == nullptr || pair->GetSpotOnGel(&picker->PickerGel()) == nullptr)
            continue;
        ++paired;
        float x = 0, y = 0;
        ASSERT_TRUE(GetCutterPosition(job, spot, x, y));
        // The result must be in camera pixels, not in those of the halved picker gel. The first
        // spot has no jitter and is expected at (94, 89); the tolerance of one camera pixel is
        // half a scanner pixel.
        EXPECT_NEAR(x, 2 * truth_[i].x + kShiftX, 1.0);
        EXPECT_NEAR(y, 2 * truth_[i].y + kShiftY, 1.0);
    }
    // A regular grid leaves the matcher some ambiguity: most spots, not all,
    // get their partner; the others keep an estimated position.
    EXPECT_GE(paired, static_cast<int>(truth_.size()) / 2);

    const std::size_t withPicker = Matches();
    picker.reset();
    // Destroying the picker image must take exactly its own match out of the experiment's matrix.
    EXPECT_EQ(Matches(), withPicker - 1);
}

TEST_P(PickerImageTest, ADamagedImageOrACancelLeavesNoGelOrMatchBehind)
{
    const std::size_t before = Matches();
    const fs::path damaged = folder_ / "damaged.tif";
    // The file starts like a little-endian TIFF but holds no image, so the load has to fail on the
    // content and not on a missing file.
    std::ofstream(damaged, std::ios::binary) << "II*\0garbage";
    {
        RecordingProgressScope progress;
        EXPECT_EQ(PickerImage::LoadAndMatch(*scannerGel_, damaged.string(), ""), nullptr);
    }
    EXPECT_EQ(Matches(), before);
    // Each yield number stops the load at a different point, and after each one the match count
    // must be back where it began. Every pass has its own progress scope, so a cancel applies to
    // one load only.
    for (int cancelAt : {1, 2, 3}) {
        SCOPED_TRACE("cancelled at yield " + std::to_string(cancelAt));
        RecordingProgressScope progress;
        progress.cancelAtYield = cancelAt;
        EXPECT_EQ(PickerImage::LoadAndMatch(*scannerGel_, cameraPath_, ""), nullptr);
        EXPECT_EQ(Matches(), before);
    }
    EXPECT_EQ(experiment_->GetCount(), 1);
}

TEST_P(PickerImageTest, ScaleOneKeepsTheCameraImageAtItsOwnSize)
{
    experiment_->Settings().EnsureLoaded();
    // The settings are loaded first and changed before LoadAndMatch, which has to pick up the
    // fixed scale instead of halving the image.
    experiment_->Settings().Live().PickerImageScale = 1.0f;
    RecordingProgressScope progress;
    std::unique_ptr<PickerImage> picker = PickerImage::LoadAndMatch(*scannerGel_, cameraPath_, "");
    ASSERT_NE(picker, nullptr);
    EXPECT_DOUBLE_EQ(picker->Scale(), 1.0);
    ASSERT_TRUE(picker->TransformSpotsToPickerImage());
    // After the transform the picker gel holds one spot for each scanner spot, 252 in all, and the
    // match one vector for each, whatever detection had found before.
    EXPECT_EQ(picker->PickerGel().SpotCount(), scannerGel_->SpotCount());
    EXPECT_EQ(picker->FindMatch()->Vectors().Count(), scannerGel_->SpotCount());
}

TQ_INSTANTIATE_ENGINES(PickerImageTest);

// The "Spot Picker" page itself, in a frame: the picker image shown in its
// pair-match view, a damaged image that leaves that view as it was, the
// pick list then in camera pixels, and closing back to the gel's own pixels.
class PickerImagePanelGui : public PickerImageTest {
protected:
    void SetUp() override
    {
        // The scanner gel, the camera file and the experiment come from the picker tests; only the
        // window is added here.
        PickerImageTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        ASSERT_TRUE(testgui::EnsureWx());
        testgui::InstallModalGuard();
        testgui::ClearModalAnswers();
        frame_ = new wxFrame(nullptr, wxID_ANY, "experiment", wxDefaultPosition, wxSize(1000, 700));
        panel_ = new PickerImagePanel(frame_, 5, frame_);
        // The panel reports to its frame by menu events: 1007 when a view came, 1008 when it
        // closed. The handler writes into this fixture, so the frame must be destroyed before
        // told_ is.
        frame_->Bind(wxEVT_MENU, [this](wxCommandEvent& event) { told_.push_back(event.GetId()); }, 1007, 1008);
        frame_->Show();
        panel_->Show();
        frame_->Layout();
    }

    void TearDown() override
    {
        // GoogleTest runs TearDown even after a skipped SetUp. Leftover answers are counted before
        // they are cleared, and the windows go before the base class takes down the experiment
        // whose gels they show.
        EXPECT_EQ(testgui::UnusedModalAnswers(), 0u) << "an expected modal dialog never showed";
        testgui::ClearModalAnswers();
        testgui::DestroyTopLevelWindows();
        PickerImageTest::TearDown();
    }

    wxFrame* frame_ = nullptr;
    PickerImagePanel* panel_ = nullptr;
    std::vector<int> told_;
};

TEST_P(PickerImagePanelGui, TheMatchIsShownAndADamagedImageKeepsIt)
{
    {
        StatusDialogScope scope(frame_);
        ASSERT_TRUE(panel_->LoadAndMatchPickerImage(scannerGel_, cameraPath_, ""));
    }
    PairMatchWindow* view = panel_->GetPickerView();
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->GelA(), scannerGel_);
    EXPECT_DOUBLE_EQ(panel_->GetPickerScale(), 0.5);
    // The page tells its frame that a view came (its side-by-side grid tells
    // it of each view it marks as well).
    ASSERT_FALSE(told_.empty());
    EXPECT_TRUE(std::all_of(told_.begin(), told_.end(), [](int id) { return id == 1007; }));
    // Layout and pending events are worked off first, so that the screenshot shows the finished
    // page.
    frame_->SendSizeEvent();
    testgui::ProcessPendingEvents();
    testgui::SaveScreenshot(*frame_, "spot-picker-page-matched");

    // This count already includes the match of the shown picker image, so the failed load must
    // keep it and closing must lower it by one.
    const std::size_t matches = Matches();
    const fs::path damaged = folder_ / "damaged.tif";
    std::ofstream(damaged, std::ios::binary) << "II*\0garbage";
    {
        StatusDialogScope scope(frame_);
        EXPECT_FALSE(panel_->LoadAndMatchPickerImage(scannerGel_, damaged.string(), ""));
    }
    EXPECT_EQ(panel_->GetPickerView(), view) << "the view shown before stays";
    EXPECT_EQ(Matches(), matches);

    // A pick list now names positions in the camera image.
    PickerState state = panel_->GetPickerState();
    EXPECT_TRUE(state.HasPickerImage());
    EXPECT_EQ(state.pickerGel, view->GelB());

    panel_->ClosePickerImage(nullptr);
    EXPECT_EQ(panel_->GetPickerView(), nullptr);
    EXPECT_FALSE(panel_->GetPickerState().HasPickerImage());
    EXPECT_EQ(Matches(), matches - 1);
    EXPECT_EQ(std::count(told_.begin(), told_.end(), 1008), 1);
    EXPECT_EQ(told_.back(), 1008) << "closing is told last";
}

// The derived fixture is a test suite of its own, so it needs its own instantiation besides that
// of PickerImageTest.
TQ_INSTANTIATE_ENGINES(PickerImagePanelGui);

