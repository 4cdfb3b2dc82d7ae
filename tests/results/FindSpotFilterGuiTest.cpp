// The find-spot and pre-matching filter dialogs on a batch-made experiment.
#include "compare/RangeSliderCtrl.h"
#include "compare/RangeSliderPanel.h"
#include "core/gel/Gel.h"
#include "core/gel/GelInfo.h"
#include "core/multimatch/SuperSpot.h"
#include "core/spot/Spot.h"
#include "model/metadata/MetadataRegistry.h"
#include "model/metadata/ObjectAnnotations.h"
#include "results/FindSpotDialog.h"
#include "results/PreMatchingFilterDialog.h"
#include "tests/results/BatchExperimentGui.h"
#include "viewer/SpotChangeListener.h"

#include <wx/dialog.h>
#include <wx/listctrl.h>
#include <wx/radiobox.h>

#include <string>
#include <vector>

namespace {

class RecordingListener : public SpotChangeListener {
public:
    void OnCurrentGelChanged(Gel*) override {}
    // Keeps the superspot and the reason of each event in order and drops the spot and gel, so a
    // test can check how often, for what and why the dialog called.
    void OnSpotEvent(SuperSpot* superSpot, Spot*, Gel*, int reason) override { calls.emplace_back(superSpot, reason); }
    void RefreshCharts() override {}
    void SetTableFlag(bool) override {}
    std::vector<std::pair<SuperSpot*, int>> calls;
};

// The fixture is the dialog's own host, so what the dialog asks for or reports comes back to the
// test. The selected gel is fixed to the first gel of the first group, and centring is only
// counted and reported as done.
class FindSpotGui : public BatchExperimentGui, public FindSpotHost {
protected:
    Experiment* GetExperiment() override { return experiment_; }
    Gel* GetSelectedGel() override { return experiment_->Item(0)->Item(0); }
    bool CenterOnSuperSpot(SuperSpot*, Gel*) override
    {
        ++centred_;
        return true;
    }
    SpotChangeListener* GetListener() override { return &listener_; }

    FindSpotDialog& Dialog()
    {
        // Made on first use and then kept, so repeated searches in one test run on the same dialog
        // and also check that old results give way to new ones.
        if (dialog_ == nullptr) {
            dialog_ = new FindSpotDialog(frame_, *this);
            dialog_->Show();
        }
        return *dialog_;
    }

    std::vector<std::pair<int, std::string>> Search(const std::string& text)
    {
        // ChangeValue sends no text event, so the handler is called by hand on the next line;
        // SetValue would send the event by itself.
        Dialog().Field(FindSpotDialog::kIdField)->ChangeValue(text);
        Dialog().OnIdTextChanged();
        Dialog().Search();
        std::vector<std::pair<int, std::string>> rows;
        for (const FindSpotResult& result : Dialog().Results())
            rows.emplace_back(result.superSpotId, result.text);
        return rows;
    }

    // The index is the position in the comparison, not an id, and the superspot must exist because
    // the pointer is dereferenced at once.
    SuperSpot& SuperSpotAt(int index) { return *experiment_->GetMultiMatch().Comparison().GetSuperSpot(index); }

    // Gives the superspot a "Description" of one value in the annotation
    // cache, where the search looks.
    static void Describe(const SuperSpot& superSpot, const std::string& text, const std::string& comment = "")
    {
        const int descriptionKey = EnsureMetadataKey("Description", kEntitySuperSpot, true);
        // A failed ASSERT leaves only this helper, which is why callers ask HasFatalFailure before
        // they go on.
        ASSERT_GT(descriptionKey, 0);
        MetadataAnnotation row;
        row.values = {MetadataValue{text, comment, "", false}};
        GetObjectAnnotations(superSpot.DatabaseId(), 0, kEntitySuperSpot).Table().Set(descriptionKey, row);
    }

    FindSpotDialog* dialog_ = nullptr;
    RecordingListener listener_;
    int centred_ = 0;
};

TEST_P(FindSpotGui, IdsNegativeNumbersAndAnnotationTextsAreSearchedAsTheirKindAsks)
{
    SuperSpot& named = SuperSpotAt(1);
    SuperSpot& other = SuperSpotAt(2);
    Describe(named, "Protein Kinase A", "kinase of the liver");
    Describe(other, "Albumin");
    ASSERT_FALSE(HasFatalFailure());
    // A text hit is expected under the database id, the key Describe stores by, while an id hit is
    // expected under the display id; the two are not interchangeable in the rows below.
    const int named_id = named.DatabaseId();
    const std::string idText = std::to_string(other.GetDisplayId());

    struct Row {
        const char* name;
        std::string text;
        std::vector<std::pair<int, std::string>> found;
    };
    // Hits are compared in order, text before comment. Matching ignores case: "kin.se a" fits
    // "Protein Kinase A", the dot standing for the "a", but not "kinase of the liver", where an
    // "o" follows the space. "(" is no valid regular expression, and as plain text it occurs in
    // neither description, so the list stays empty.
    const Row rows[] = {
        {"an id finds its superspot only, with the typed text", idText, {{other.GetDisplayId(), idText}}},
        {"a negative number finds nothing", "-3", {}},
        {"0 searches the annotations", "0", {}},
        {"letters search the annotations", "abc", {}},
        {"a word finds text and comment", "kinase",
         {{named_id, "Protein Kinase A"}, {named_id, "kinase of the liver"}}},
        {"a regular expression", "kin.se a", {{named_id, "Protein Kinase A"}}},
        {"an unbalanced parenthesis falls back to the plain text", "(", {}},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        EXPECT_EQ(Search(r.text), r.found);
    }
    // The last text searched was "(", so ID mode does not depend on the field holding a number.
    EXPECT_TRUE(Dialog().IdMode());
    // Searched again because the last row left no results, and the picture should show the two
    // hits.
    Search("kinase");
    testgui::SaveScreenshot(Dialog(), "find-spot-results");
}

TEST_P(FindSpotGui, ChoosingAResultSelectsItsSuperSpotAndTellsTheListener)
{
    SuperSpot& target = SuperSpotAt(3);
    Search(std::to_string(target.GetDisplayId()));
    ASSERT_EQ(Dialog().ResultList()->GetItemCount(), 1);
    testgui::SelectListRow(*Dialog().ResultList(), 0);
    EXPECT_TRUE(Dialog().Timer().IsRunning()) << "the selection waits 300 ms";
    // Stopping the timer and making the choice directly saves the wait and keeps the timer from
    // choosing a second time, which would break the count of one call below.
    Dialog().Timer().Stop();
    Dialog().ChooseSelectedRows();
    GelComparison& comparison = experiment_->GetMultiMatch().Comparison();
    EXPECT_TRUE(ComparedSuperSpot(target, comparison).AreAllSpotsSelected());
    ASSERT_EQ(listener_.calls.size(), 1u);
    EXPECT_EQ(listener_.calls[0].first, &target);
    EXPECT_EQ(listener_.calls[0].second, SpotChangeListener::kSpotClicked);
    EXPECT_EQ(centred_, 1);
}

TEST_P(FindSpotGui, APixelPositionFindsTheNearestSpotAndEmptyFieldsMeanNoValue)
{
    Gel& gel = *GetSelectedGel();
    const Spot& spot = gel.Spots().Spots()[3];
    // Adding 0.5 before the cast rounds to the nearest pixel: 41.6 becomes 42.1 and then 42. The
    // typed point is thus at most half a pixel from the spot on each axis.
    Dialog().Field(FindSpotDialog::kXField)->SetValue(wxString::Format("%d", static_cast<int>(spot.x + 0.5f)));
    EXPECT_FALSE(Dialog().PositionMode()) << "one coordinate is not a position";
    Dialog().Field(FindSpotDialog::kYField)->SetValue(wxString::Format("%d", static_cast<int>(spot.y + 0.5f)));
    EXPECT_TRUE(Dialog().PositionMode());
    // With the ID field empty, the two coordinates alone decide the search.
    Dialog().Field(FindSpotDialog::kIdField)->ChangeValue("");
    Dialog().OnIdTextChanged();
    Dialog().Search();
    ASSERT_EQ(Dialog().Results().size(), 1u);
    EXPECT_EQ(Dialog().Results()[0].superSpotId, spot.GetSuperSpotId());
}

// Regression: the result header read "SuperSpot-I", the texts of a text
// search were blue, Esc did not close the dialog, and the ID field grew
// after a search.
TEST_P(FindSpotGui, TheResultsShowTheirHeaderWholeInBlackAndEscClosesTheDialog)
{
    Describe(SuperSpotAt(1), "Heat shock protein 70");
    ASSERT_FALSE(HasFatalFailure());

    FindSpotDialog& dialog = Dialog();
    // The layout has to be finished before the field is measured, or a late resize would look like
    // one caused by the search.
    testgui::Settle(dialog);
    wxTextCtrl& field = *dialog.Field(FindSpotDialog::kIdField);
    const wxSize before = field.GetSize();
    testgui::SaveScreenshot(dialog, "find-spot-empty");

    // Typed and searched as a person does: the text events, then the button.
    field.SetValue("heat shock");
    testgui::Click(*dialog.FindWindow(FindSpotDialog::kSearchButton));
    testgui::Settle(dialog);
    ASSERT_EQ(dialog.Results().size(), 1u);
    EXPECT_EQ(field.GetSize(), before) << "the ID field changed its size";

    wxListCtrl& list = *dialog.ResultList();
    int width = 0;
    int height = 0;
    list.GetTextExtent("SuperSpot-ID", &width, &height);
    // The column needs the width of the header text plus 12 pixels: a text 80 wide asks for at
    // least 92.
    EXPECT_GE(list.GetColumnWidth(0), width + 12) << "the header is cut";
    EXPECT_EQ(list.GetItemText(0, 1), "Heat shock protein 70");
    EXPECT_EQ(list.GetItemTextColour(0), *wxBLACK) << "the text column is drawn in the row's colour";
    testgui::SaveScreenshot(dialog, "find-spot-text-found");

    // Esc in the field closes the dialog as its close box does: hidden, kept
    // for the next "Find Spot...".
    wxKeyEvent escape(wxEVT_CHAR_HOOK);
    // A wxEVT_CHAR_HOOK event travels up from the window it is sent to, so the dialog gets the key
    // although the field is the target.
    escape.m_keyCode = WXK_ESCAPE;
    escape.SetEventObject(&field);
    field.GetEventHandler()->ProcessEvent(escape);
    testgui::ProcessPendingEvents();
    EXPECT_FALSE(dialog.IsShown()) << "Esc did not close the dialog";
    EXPECT_FALSE(dialog.IsBeingDeleted());
}

INSTANTIATE_TEST_SUITE_P(SQLite, FindSpotGui, ::testing::Values(::dbtest::Engine::SQLite),
                         ::dbtest::EngineParamName());

class PreMatchingFilterGui : public BatchExperimentGui {
protected:
    Gel& GelAt(int group, int index) { return *experiment_->Item(group)->Item(index); }

    PreMatchingFilterDialog& Open()
    {
        // The redraw callback captures the fixture and counts its calls in redrawn_, so it must
        // not run after the test has ended.
        auto* dialog = new PreMatchingFilterDialog(frame_, [this] { ++redrawn_; }, GelAt(0, 0));
        dialog->Show();
        testgui::ProcessPendingEvents();
        return *dialog;
    }

    // One slider gesture: the handles move, then the change event.
    void Move(PreMatchingFilterDialog& dialog, double low, double high)
    {
        RangeSliderCtrl& slider = *dialog.Slider()->GetSlider();
        slider.SetLowValue(low, true);
        slider.SetHighValue(high, true);
        slider.SendChange();
        // Handles events still queued by the change, so that callers can check the stored
        // operations and redraws as soon as Move returns.
        testgui::ProcessPendingEvents();
    }

    // Counts stored operations, not clips in force: a reset raises the number too.
    std::size_t Clips() { return OperationsOfType("SET_INTN_CLIP").size(); }

    int redrawn_ = 0;
};

TEST_P(PreMatchingFilterGui, MovesStoreOneClipEachOnTheScopeAndResetRemovesIt)
{
    // Spot Editing: the step that allows the clip.
    experiment_->SelectWorkflowSteps(103);
    PreMatchingFilterDialog& dialog = Open();
    EXPECT_EQ(dialog.GetName(), "autohide_dialog");
    EXPECT_EQ(Clips(), 0u) << "opening stores nothing";
    // The moves below are fractions of this maximum; at 0 both handles would land on the same
    // value.
    ASSERT_GT(dialog.MaxIntensity(), 0.0f);
    const float max = dialog.MaxIntensity();

    Move(dialog, max * 0.1, max * 0.8);
    EXPECT_EQ(Clips(), 1u);
    EXPECT_EQ(redrawn_, 1);
    // The sign tells whether a gel has a clip: the minimum is negative without one and, after this
    // move, about a tenth of the maximum.
    EXPECT_GT(GelAt(0, 0).Info().ClipMinimum(), 0.0f);
    EXPECT_LT(GelAt(0, 1).Info().ClipMinimum(), 0.0f) << "the first scope is the gel alone";
    testgui::SaveScreenshot(dialog, "pre-matching-filter-moved");

    // A scope change moves the handles only.
    dialog.SetScope(2);
    EXPECT_EQ(Clips(), 1u);
    // Scope 2 takes in both groups of two gels, so the reset further down acts on all four.
    EXPECT_EQ(dialog.ScopeGels().size(), 4u);
    const auto [low, high] = PreMatchingFilterDialog::ActiveIntensityRange(dialog.ScopeGels(), max);
    EXPECT_FLOAT_EQ(static_cast<float>(dialog.Slider()->GetSlider()->GetHighValue()), high);
    // The low handle may be off by a thousandth of the maximum, which is 20 for a maximum of
    // 20000.
    EXPECT_NEAR(dialog.Slider()->GetSlider()->GetLowValue(), low, 1e-3 * max);

    dialog.Reset();
    // The reset is stored as an operation of the same type, so the count goes from 1 to 2 although
    // no gel keeps a clip.
    EXPECT_EQ(Clips(), 2u);
    for (int g = 0; g < 2; ++g) {
        for (int i = 0; i < 2; ++i)
            EXPECT_LT(GelAt(g, i).Info().ClipMinimum(), 0.0f);
    }
}

TEST_P(PreMatchingFilterGui, AStepThatRefusesTheOperationStoresNothing)
{
    PreMatchingFilterDialog& dialog = Open();
    // The step changes after the dialog is open, so the refusal has to come from the move itself
    // and not from opening.
    experiment_->SelectWorkflowSteps(101);
    // Emptied here so that a message found after the move can only come from the move.
    core_.askCalls.clear();
    Move(dialog, dialog.MaxIntensity() * 0.2, dialog.MaxIntensity() * 0.7);
    EXPECT_EQ(Clips(), 0u);
    EXPECT_EQ(redrawn_, 0);
    EXPECT_FALSE(core_.askCalls.empty()) << "the refusal is reported";
    core_.askCalls.clear();
}

INSTANTIATE_TEST_SUITE_P(SQLite, PreMatchingFilterGui, ::testing::Values(::dbtest::Engine::SQLite),
                         ::dbtest::EngineParamName());

}  // namespace
