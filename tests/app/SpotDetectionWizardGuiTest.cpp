// The spot detection parameter wizard on a stored experiment with one
// generated gel whose spots were detected and stored first: candidates, the
// limits at work, the markers, OK as one APPLY_SD_PARAM_WIZ operation, and
// Cancel and the close box restoring the stored spots.
#include "app/CommandEnable.h"
#include "app/ExperimentCommandTarget.h"
#include "app/MainFrame.h"
#include "app/Startup.h"
#include "gui/settings/MarkerSlider.h"
#include "gui/settings/SpotDetectionWizardDialog.h"

#include "analysis/SpotDetectionDriver.h"
#include "core/gel/Gel.h"
#include "core/gel/GelLists.h"
#include "core/journal/ObjectInfoRecord.h"
#include "core/operation/OperationManager.h"
#include "core/spot/SpotDetectionService.h"

#include "tests/app/ScopedEnv.h"
#include "tests/core/image/ImageFileWriters.h"
#include "tests/support/ExperimentGuiFixture.h"
#include "tests/support/ProgramAnalysisServices.h"
#include "tests/support/RecordingProgressScope.h"
#include "tests/support/SyntheticGel.h"
#include "tests/support/TestEnv.h"

#include <wx/button.h>
#include <wx/frame.h>
#include <wx/mdi.h>
#include <wx/weakref.h>

#include <fstream>

namespace {

namespace fs = std::filesystem;

// The experiment window's gel views as the wizard sees them.
class RecordingViews : public SpotDetectionWizardViews {
public:
    Gel* SelectedGel() override { return gel; }
    void SetWizardMode(bool on) override { wizardMode = on; }
    // Counts calls, so that a test can compare the number before and after a slider move.
    void RedrawViews() override { ++redraws; }
    void ShowStatusText(const std::string& text) override { status = text; }
    void RefreshSettings() override { ++settingsRefreshes; }

    // Not owned: SetUp puts in the pointer that AddGelForFile returned, and nothing here deletes
    // it.
    Gel* gel = nullptr;
    bool wizardMode = false;
    int redraws = 0;
    int settingsRefreshes = 0;
    std::string status;
};

// A spot as the tests compare them.
struct SpotState {
    // Only position and the active flag take part in the comparison; radius, intensity and
    // rejection flags do not. The defaulted operator compares the floats exactly, so restored
    // spots must have equal values, not merely close ones.
    float x;
    float y;
    bool active;
    bool operator==(const SpotState&) const = default;
};

// Copies plain values instead of keeping pointers, so the snapshot still holds after the wizard
// has put other spots into the gel. List order is kept, and comparing two snapshots is therefore
// sensitive to order.
std::vector<SpotState> StatesOf(Gel& gel)
{
    std::vector<SpotState> states;
    for (const Spot& spot : gel.Spots().Spots())
        states.push_back({spot.x, spot.y, spot.active});
    return states;
}

// Every wizard test starts from one gel with detected spots and their snapshot in stored_. A test
// then opens the wizard on views_, moves sliders, and leaves by OK, Cancel or the close box before
// TearDown looks for a wizard left open.
class SpotDetectionWizardGui : public ExperimentGuiFixture {
protected:
    void SetUp() override
    {
        ExperimentGuiFixture::SetUp();
        // A fatal failure or a skip in the base SetUp returns only from that function, so without
        // this check the code below would go on with an experiment fixture that is not ready.
        if (HasFatalFailure() || IsSkipped())
            return;
        experiment_ = &Create("wizard");
        experiment_->SetAllOperationsAllowed(true);
        GelGroup* group = experiment_->CreateGroup();
        ASSERT_NE(group, nullptr);
        views_.gel = group->AddGelForFile(WriteGel(scratch_->Dir() / "gel.png"));
        ASSERT_NE(views_.gel, nullptr);
        // Lives to the end of SetUp and so spans the detection on the next line.
        RecordingProgressScope scope;
        ASSERT_TRUE(OperationManager::DetectSpots(*experiment_, {views_.gel}));
        ASSERT_TRUE(views_.gel->HasSpots());
        // Taken before any wizard is opened; the Cancel test compares against this snapshot.
        stored_ = StatesOf(*views_.gel);
    }

    void TearDown() override
    {
        // The base class tears down first, so the expectation below looks at what remains after
        // the windows have had their chance to go.
        ExperimentGuiFixture::TearDown();
        EXPECT_EQ(SpotDetectionWizardDialog::Current(), nullptr);
    }

    // A gel with bright spots of several sizes on a dark, noisy background.
    static std::string WriteGel(const fs::path& path)
    {
        synthgel::GelSpec spec;
        spec.rows = 260;
        spec.columns = 240;
        spec.background = 1500;
        spec.noiseSigma = 25;
        // The fixed seed also goes to RandomSpots below, which keeps the gel from varying between
        // runs.
        spec.seed = 5;
        synthgel::SpotRanges ranges;
        ranges.minAmplitude = 800;
        // One spot of the largest amplitude on the background comes to about 31500, well inside
        // the 65535 a 16-bit pixel can hold.
        ranges.maxAmplitude = 30000;
        ranges.margin = 30;
        spec.spots = synthgel::RandomSpots(20, spec.rows, spec.columns, spec.seed, ranges);
        const Image16 image = synthgel::Render(spec).image;
        const std::vector<uint8_t> bytes =
            imagefiles::Png(image.width, image.height, {0, 16, false}, [&](int row, int column) {
                // The same value goes into all three channels, which makes the pixel grey.
                const uint16_t v = *image.PixelAt(row, column);
                return imagefiles::Rgb{v, v, v};
            });
        // The stream is a temporary, destroyed at the end of this statement. The file is thus
        // flushed and closed before its path is returned and the gel is loaded from it.
        std::ofstream(path, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        return path.string();
    }

    // Opens the wizard with selection allowed and handles the queued events before returning, so
    // that tests look at a settled dialog. The result can be null, which is why each caller
    // asserts on it first.
    SpotDetectionWizardDialog* Open()
    {
        SpotDetectionWizardDialog* wizard = OpenSpotDetectionWizard(frame_, &views_, true);
        testgui::ProcessPendingEvents();
        return wizard;
    }

    // Moves a slider as its value field's Enter does.
    static void SetSlider(MarkerSliderCtrl& slider, double value)
    {
        // The value has to be in the track before the scroll is sent, so that whoever handles the
        // scroll reads the new position.
        slider.Track().SetValue(value, true);
        slider.SendScroll();
    }

    // Gives null when no window has the id or when it is not a button, since dynamic_cast passes a
    // null pointer through.
    static wxButton* ButtonOf(wxWindow& window, int id) { return dynamic_cast<wxButton*>(window.FindWindow(id)); }

    // Collects one number per stored row with this key. The size of the result therefore tells how
    // often the setting was written: empty means never, one means a single row.
    std::vector<double> StoredSetting(const std::string& key)
    {
        std::vector<double> values;
        for (const ObjectInfoRow& row : ExperimentObjectInfo(*experiment_).ReadValues("CORE_SETTINGS", 2, 0)) {
            if (row.infoType == key)
                values.push_back(row.number);
        }
        return values;
    }

    Experiment* experiment_ = nullptr;
    RecordingViews views_;
    std::vector<SpotState> stored_;

private:
    // As a member it is constructed before SetUp runs, so the services exist when the gel is
    // loaded and its spots are detected.
    ProgramAnalysisServices analysis_;
};

TEST_P(SpotDetectionWizardGui, TheWizardShowsEveryCandidateAsTheGelsSpots)
{
    SpotDetectionWizardDialog* wizard = Open();
    ASSERT_NE(wizard, nullptr);
    EXPECT_EQ(SpotDetectionWizardDialog::Current(), wizard);
    EXPECT_EQ(wizard->GetId(), SpotDetectionWizardDialog::kWindowId);
    EXPECT_EQ(wizard->GetTitle(), "Spot Detection Parameter Wizard");
    EXPECT_TRUE(views_.wizardMode);
    EXPECT_GT(wizard->NoiseEstimate(), 0.0f);
    ASSERT_GE(wizard->Candidates().size(), stored_.size());
    Gel& gel = *views_.gel;
    // Fatal on purpose: the loop uses the gel's spot index for the candidates too, and with
    // unequal counts it could run past their end.
    ASSERT_EQ(gel.SpotCount(), static_cast<int>(wizard->Candidates().size()));
    for (int i = 0; i < gel.SpotCount(); ++i) {
        const DetailedSpot& candidate = *wizard->Candidates()[static_cast<size_t>(i)];
        // Ids count from 1 in list order, so the spot at index 0 belongs to candidate 1. The other
        // tests rely on this pairing when they use one index for both lists.
        EXPECT_EQ(candidate.id, i + 1);
        EXPECT_EQ(gel.Spots()[i].x, candidate.x);
        EXPECT_EQ(gel.Spots()[i].active, candidate.active);
    }
    EXPECT_TRUE(ButtonOf(*wizard, wxID_OK)->IsEnabled());

    // A second wizard is not opened while this one is.
    EXPECT_EQ(OpenSpotDetectionWizard(frame_, &views_, true), nullptr);
    testgui::Click(*ButtonOf(*wizard, wxID_CANCEL));
    testgui::ProcessPendingEvents();
}

TEST_P(SpotDetectionWizardGui, TheLimitsFlagTheGelsSpotsAtOnce)
{
    SpotDetectionWizardDialog* wizard = Open();
    ASSERT_NE(wizard, nullptr);
    Gel& gel = *views_.gel;
    // Taken after opening, because opening may already have redrawn the views; only the increase
    // caused by the slider matters.
    const int redraws = views_.redraws;

    // No intensity limit: only candidates with another rejection stay off.
    SetSlider(wizard->IntensitySlider(), 0.0);
    EXPECT_GT(views_.redraws, redraws);
    for (int i = 0; i < gel.SpotCount(); ++i) {
        const DetailedSpot& candidate = *wizard->Candidates()[static_cast<size_t>(i)];
        EXPECT_FALSE(candidate.flags & Spot::kBelowIntensityLimit);
        // The active state has to follow from the flags alone, and the gel's spot must carry the
        // same two values as its candidate.
        EXPECT_EQ(candidate.active, Spot::IsActiveFlags(candidate.flags));
        EXPECT_EQ(gel.Spots()[i].flags, candidate.flags);
        EXPECT_EQ(gel.Spots()[i].active, candidate.active);
    }
    // Serves as an upper bound: adding a radius limit can reject further spots but cannot bring
    // any back.
    const int open = gel.ActiveSpotCount();

    // The largest radius limit leaves only spots of radius 10 and more.
    SetSlider(wizard->RadiusSlider(), 10.0);
    for (int i = 0; i < gel.SpotCount(); ++i) {
        const DetailedSpot& candidate = *wizard->Candidates()[static_cast<size_t>(i)];
        // The limit is exclusive: a radius of 9.9 is flagged, while exactly 10.0 is kept.
        EXPECT_EQ(static_cast<bool>(candidate.flags & DetailedSpot::kSmallRadius), candidate.r < 10.0f);
    }
    EXPECT_LE(gel.ActiveSpotCount(), open);
    EXPECT_FALSE(views_.status.empty());
    wizard->Cancel();
    testgui::ProcessPendingEvents();
}

TEST_P(SpotDetectionWizardGui, SelectedSpotsBecomeMarkersThatToggle)
{
    SpotDetectionWizardDialog* wizard = Open();
    ASSERT_NE(wizard, nullptr);
    Gel& gel = *views_.gel;
    Spot& spot = gel.Spots()[0];
    // The selected flag is set by hand because OnSpotSelection is called directly here, without a
    // view that would have marked the spot.
    spot.selected = true;

    wizard->OnSpotSelection(&spot, &gel, true);
    const DetailedSpot& candidate = *wizard->Candidates()[0];
    // A reference into the slider's model, so the later checks see the markers as they are after
    // each call.
    const auto& markers = wizard->RadiusSlider().Track().Model().Markers();
    EXPECT_EQ(markers[0].spot, &candidate);
    // The marker does not go below 2: a radius of 1.4 is shown at 2.0, a radius of 3.5 at 3.5.
    EXPECT_DOUBLE_EQ(markers[0].value, std::max<double>(candidate.r, 2.0));  // a larger one raises the maximum
    EXPECT_EQ(wizard->SpotsOfInterest()[0], &candidate);
    EXPECT_EQ(wizard->IntensitySlider().Track().Model().Markers()[0].spot, &candidate);

    // Another gel's spot changes nothing; the same spot again removes it.
    Gel other(nullptr, 0);
    // The spot is the same and only the gel argument differs, so the wizard must decide by the gel
    // it was told.
    wizard->OnSpotSelection(&spot, &other, true);
    EXPECT_EQ(markers[0].spot, &candidate);
    wizard->OnSpotSelection(&spot, &gel, true);
    EXPECT_EQ(markers[0].spot, nullptr);

    // A cleared selection clears every marker.
    wizard->OnSpotSelection(&spot, &gel, true);
    // The flag is cleared before the call with null pointers, so that spot state and notification
    // agree that nothing is selected.
    spot.selected = false;
    wizard->OnSpotSelection(nullptr, nullptr, true);
    EXPECT_EQ(wizard->SpotsOfInterest()[0], nullptr);
    wizard->Cancel();
    testgui::ProcessPendingEvents();
}

TEST_P(SpotDetectionWizardGui, OkStoresTheThreeLimitsAndDetectsTheGelAgainAsOneOperation)
{
    SpotDetectionWizardDialog* wizard = Open();
    ASSERT_NE(wizard, nullptr);
    SetSlider(wizard->IntensitySlider(), 0.0);
    SetSlider(wizard->ContrastSlider(), 0.0);
    SetSlider(wizard->RadiusSlider(), 2.0);
    // Read after the last slider move and before OK, because it stands for what the user saw when
    // confirming.
    const int shown = views_.gel->ActiveSpotCount();
    // Detections already logged before OK form the baseline. The count must not grow, since the
    // new detection belongs to the wizard's own operation.
    const std::size_t detections = OperationsOfType("DETECT_SPOTS").size();

    testgui::Click(*ButtonOf(*wizard, wxID_OK));
    testgui::ProcessPendingEvents();

    EXPECT_EQ(SpotDetectionWizardDialog::Current(), nullptr);
    EXPECT_FALSE(views_.wizardMode);
    EXPECT_EQ(views_.settingsRefreshes, 1);
    EXPECT_EQ(OperationsOfType("APPLY_SD_PARAM_WIZ").size(), 1u);
    EXPECT_EQ(OperationsOfType("DETECT_SPOTS").size(), detections);
    EXPECT_EQ(StoredSetting("SD_INTENSITY_LIMIT").size(), 1u);
    EXPECT_EQ(StoredSetting("SD_CONTRAST_LIMIT").size(), 1u);
    EXPECT_EQ(StoredSetting("SD_RADIUS_LIMIT").size(), 1u);
    const DetectionParameters& live = experiment_->Settings().Live();
    EXPECT_EQ(live.IntensityLimit, 0.0f);
    EXPECT_EQ(live.ContrastLimit, 0.0f);
    EXPECT_EQ(live.RadiusLimit, 2.0f);
    // What the wizard showed is what the detection stored.
    EXPECT_EQ(views_.gel->ActiveSpotCount(), shown);
    const auto activeBefore = std::count_if(stored_.begin(), stored_.end(), [](const SpotState& s) { return s.active; });
    EXPECT_GE(views_.gel->ActiveSpotCount(), static_cast<int>(activeBefore));
    // Counts only rows still valid. If the rows of the first detection stayed open beside the new
    // ones, the count would exceed the gel's spots.
    EXPECT_EQ(Count("SELECT COUNT(*) FROM tqt_spots WHERE gel_id = ? AND valid_to IS NULL",
                    {SqlParam::Int(views_.gel->DatabaseId())}),
              views_.gel->SpotCount());
}

TEST_P(SpotDetectionWizardGui, CancelAndTheCloseBoxLeaveTheStoredSpotsAsTheyWere)
{
    struct Row {
        const char* name;
        bool closeBox;
    };
    // Both rounds use the same experiment, so the second also shows that the first left nothing
    // behind.
    for (const Row& row : {Row{"Cancel", false}, Row{"close box", true}}) {
        SCOPED_TRACE(row.name);
        SpotDetectionWizardDialog* wizard = Open();
        ASSERT_NE(wizard, nullptr);
        // Two limits are moved first; otherwise there would be no change for leaving the wizard to
        // undo.
        SetSlider(wizard->IntensitySlider(), 0.0);
        SetSlider(wizard->RadiusSlider(), 10.0);
        if (row.closeBox)
            wizard->Close();
        else
            testgui::Click(*ButtonOf(*wizard, wxID_CANCEL));
        testgui::ProcessPendingEvents();

        EXPECT_EQ(SpotDetectionWizardDialog::Current(), nullptr);
        EXPECT_FALSE(views_.wizardMode);
        EXPECT_EQ(StatesOf(*views_.gel), stored_);
        EXPECT_TRUE(OperationsOfType("APPLY_SD_PARAM_WIZ").empty());
        EXPECT_TRUE(StoredSetting("SD_INTENSITY_LIMIT").empty());
    }
}

TEST_P(SpotDetectionWizardGui, WithoutAllowedSelectionTheUserIsToldWhereToUseIt)
{
    std::string seen;
    // The answer must be arranged before the call, because the message box blocks until it is
    // closed.
    testgui::AnswerNextModal(wxID_OK, &seen);
    EXPECT_EQ(OpenSpotDetectionWizard(frame_, &views_, false), nullptr);
    // Searches for the sentence instead of comparing the whole text, which leaves room for a
    // prefix such as the one in the command test below.
    EXPECT_NE(seen.find("Please use the spot detection wizard in Experiment Tab View on a selected gel!"),
              std::string::npos);
    EXPECT_EQ(SpotDetectionWizardDialog::Current(), nullptr);
}

// The main window's command 12371 on an experiment window whose gel views
// the wizard would use.
class WizardExperimentWindow : public wxMDIChildFrame,
                               public ExperimentCommandTarget,
                               public SpotDetectionWizardViews {
public:
    explicit WizardExperimentWindow(wxMDIParentFrame* parent)
        : wxMDIChildFrame(parent, wxID_ANY, "Experiment"), experiment(GetCore())
    {
        // The steps have to be built before one can be chosen by its id.
        experiment.GetWorkflow().BuildStandardSteps();
        experiment.GetWorkflow().SetStepById(102);
    }

    Experiment& GetExperiment() override { return experiment; }
    // Reports one gel, one selected view and permitted spot editing, although SelectedGel gives
    // null. The command is thus tried in a window whose context speaks for it.
    void FillContext(CommandContext& context) const override
    {
        context.gels = 1;
        context.selectedViews = 1;
        context.views = 1;
        context.gelAllowsSpotEditing = true;
    }
    // Records what the main window passes on; the test expects command 12371 not to arrive here.
    bool RunCommand(int id) override
    {
        commands.push_back(id);
        return true;
    }
    bool RunStepOperation(int) override { return true; }
    wxWindow* SelectedView() const override { return nullptr; }
    void RefreshViews() override {}
    // Without force, a close handler may still veto the closing.
    void CloseWindow() override { Close(false); }

    // No gel is selected in the views.
    Gel* SelectedGel() override { return nullptr; }
    void SetWizardMode(bool) override {}
    void RedrawViews() override {}

    Experiment experiment;
    std::vector<int> commands;
};

class SpotDetectionWizardCommandGui : public GuiTest {
protected:
    void TearDown() override
    {
        // Windows go before the application, since the experiment window holds an Experiment built
        // on GetCore().
        testgui::DestroyTopLevelWindows();
        StopApplication();
        GuiTest::TearDown();
    }

    // Declared before the variables that use its path: members are built in this order and
    // destroyed in reverse, so the environment is restored before the directory goes.
    testenv::TempDir dir;
    ScopedEnv home{"HOME", dir.Path().string()};
    ScopedEnv xdg{"XDG_CONFIG_HOME", (dir / "config").string()};
    ScopedEnv data{"XDG_DATA_HOME", (dir / "data").string()};
};

TEST_F(SpotDetectionWizardCommandGui, TheCommandWithoutASelectedGelTellsWhereToUseTheWizard)
{
    StartupParameters parameters;
    parameters.args = {"/usr/bin/tessarune"};
    parameters.splashMilliseconds = 0;
    parameters.passwordCipher = [](const std::string& p) { return p; };
    // Reports success without opening anything, so start-up goes on without a database.
    parameters.hooks.openDatabase = [](Core&, const ConnectionOptions&) { return true; };
    // The weak reference turns null if the frame is destroyed, which the assertion after the event
    // loop would notice.
    wxWeakRef<MainFrame> frame = StartApplication(std::move(parameters));
    testgui::ProcessPendingEvents();
    ASSERT_TRUE(frame);
    // Not deleted here: a wxWidgets child window belongs to its parent.
    auto* window = new WizardExperimentWindow(frame.get());
    window->Show();
    window->Activate();
    // Activation is handled through events, so they are processed before the command states are
    // updated for the new window.
    testgui::ProcessPendingEvents();
    frame->UpdateCommandStates();

    std::string seen;
    testgui::AnswerNextModal(wxID_OK, &seen);
    testgui::SendMenuCommand(*frame, 12371);

    EXPECT_EQ(seen, "Tessarune: Please use the spot detection wizard in Experiment Tab View on a selected gel!");
    EXPECT_TRUE(window->commands.empty());
    EXPECT_EQ(SpotDetectionWizardDialog::Current(), nullptr);
}

// Each value listed here repeats all TEST_P cases on that engine; the TEST_F command test is not
// affected.
INSTANTIATE_TEST_SUITE_P(Engines, SpotDetectionWizardGui, ::testing::Values(dbtest::Engine::SQLite),
                         dbtest::EngineParamName());

}  // namespace
