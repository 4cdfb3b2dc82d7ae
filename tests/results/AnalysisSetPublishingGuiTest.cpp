// Publishing an analysis set from the analysis-sets window of a batch-made
// experiment and importing it into an experiment built from it, through
// the import dialog.
#include "core/analysisset/AnalysisSet.h"
#include "core/analysisset/AnalysisSets.h"
#include "core/database/DatabaseManager.h"
#include "core/experiment/Experiment.h"
#include "core/multimatch/MultiMatch.h"
#include "core/multimatch/SuperSpotRowStore.h"
#include "results/AnalysisSetFrame.h"
#include "results/AnalysisSetTreeCtrl.h"
#include "results/ImportAnalysisSetDialog.h"
#include "model/results/AnalysisSetCommandStates.h"
#include "model/results/AnalysisSetGridCells.h"
#include "model/results/AnalysisSetList.h"
#include "tests/results/BatchExperimentGui.h"

#include <wx/dialog.h>
#include <wx/menu.h>

#include <string>
#include <vector>

namespace {

namespace c = analysis_set_commands;

// Follows one analysis set from one experiment into another. The first window creates a set with a
// condition and publishes it, and the members are read back from the database. A second experiment
// then gets a superspot on the spots of one of those members, and its own window imports the set
// through the dialog. The order matters: the member ids must exist before the superspot can be
// linked, and the link is committed before the second list is built.
class AnalysisSetPublishingGui : public BatchExperimentGui {};

TEST_P(AnalysisSetPublishingGui, APublishedSetIsImportedIntoAnExperimentBuiltFromIt)
{
    ASSERT_LT(experiment_->GetWorkflow().SetStepById(111), 10);
    auto* window = new AnalysisSetFrame(frame_, *list_, nullptr, nullptr);
    window->Show();
    window->RunCommand(c::kNewSet);
    // The condition goes into the set just created, so the list still holds one set.
    window->RunCommand(c::kNewCondition);
    ASSERT_EQ(list_->SetCount(), 1);
    AnalysisSet* source = list_->SetAt(0);
    // Only the strongest superspots: a set of few members is published with
    // its members (one of most superspots with its non-members).
    ASSERT_TRUE(range_condition_grid::SetText(*list_, source, 0, range_condition_grid::kMinColumn, ">"));
    AnalysisSetTreeCtrl& tree = window->Tree();
    tree.UnselectAll();
    tree.SelectItem(tree.FindSetItem(source));
    window->ProcessSelectionChange();
    EXPECT_TRUE(window->GetMenuBar()->IsEnabled(c::kExport));
    window->RunCommand(c::kExport);
    // Publishing adds a second set and keeps the source. The published one comes first in the
    // list, although the tree shows it last.
    ASSERT_EQ(list_->SetCount(), 2);
    AnalysisSet* published = list_->SetAt(0);
    EXPECT_TRUE(published->HasFlag(AnalysisSet::kExported));
    EXPECT_EQ(tree.GetItemText(tree.GetLastChild(tree.GetRootItem())), wxString::FromUTF8(published->Name()))
        << "the tree shows the published set last";
    // Rows without a valid_to are the ones still in force.
    const std::vector<std::string> members = Column(
        "SELECT ss_id FROM tqt_analysis_sets WHERE exper_id = ? AND anset_id = ? AND valid_to IS NULL",
        {SqlParam::Int(experiment_->DatabaseId()), SqlParam::Int(published->Id())});
    // Fatal, because members.front() is used below.
    ASSERT_FALSE(members.empty());
    window->Close();
    testgui::ProcessPendingEvents();

    // An experiment built from this one: its superspot stands on the spots
    // of a member of the published set.
    Experiment& target = Create("built from others");
    target.SetBuiltFromOthers(true);
    ASSERT_LT(target.GetWorkflow().SetStepById(111), 10);
    const int operation = Begin("MULTIMATCH_SPOTS", target.DatabaseId());
    // The new superspot starts without spots. The statement below copies the spot links of the
    // first member to it, under the same operation, and keeps their exper_id, so both superspots
    // stand on the same spots.
    const int superSpot = SuperSpotRowStore(Db()).InsertSuperSpot(operation, target.DatabaseId(), false);
    ASSERT_TRUE(Db().ExecuteBound(
        "INSERT INTO tqt_spot_superspots (valid_from, exper_id, gel_id, spot_id, ss_id) "
        "SELECT ?, exper_id, gel_id, spot_id, ? FROM tqt_spot_superspots WHERE ss_id = ? AND valid_to IS NULL",
        {SqlParam::Int(operation), SqlParam::Int(superSpot), SqlParam::Int(std::stoi(members.front()))}));
    EXPECT_TRUE(Db().Commit());

    // A local list lent to the window, which is why the window is closed and its events are
    // processed before the test ends.
    AnalysisSetList targetList(target.GetMultiMatch().Comparison());
    auto* targetWindow = new AnalysisSetFrame(frame_, targetList, nullptr, nullptr);
    targetWindow->Show();
    EXPECT_TRUE(targetWindow->GetMenuBar()->IsEnabled(c::kImport));
    std::vector<std::string> offered;
    testgui::ExpectModal(testgui::RunModalThen([&offered](wxDialog& dialog) {
        auto& import = dynamic_cast<ImportAnalysisSetDialog&>(dialog);
        ExportedAnalysisSetList& sets = import.List();
        for (long row = 0; row < sets.GetItemCount(); ++row)
            offered.push_back(sets.GetItemText(row, 1).ToStdString(wxConvUTF8));
        // With nothing offered the dialog is still ended, so the test fails at the comparison
        // below and does not hang.
        if (sets.GetItemCount() > 0)
            testgui::SelectListRow(sets, 0);
        testgui::SaveScreenshot(dialog, "import-analysis-set-dialog");
        dialog.EndModal(wxID_OK);
    }));
    targetWindow->RunCommand(c::kImport);
    // Just the published set is offered, not the source it was made from.
    EXPECT_EQ(offered, std::vector<std::string>{published->Name()});
    ASSERT_EQ(targetList.SetCount(), 1);
    EXPECT_EQ(targetList.SetAt(0)->Name(), published->Name());
    AnalysisSetTreeCtrl& targetTree = targetWindow->Tree();
    EXPECT_EQ(targetTree.GetChildrenCount(targetTree.GetRootItem(), false), 1u) << "the window refilled itself";
    targetWindow->Close();
    testgui::ProcessPendingEvents();
}

INSTANTIATE_TEST_SUITE_P(SQLite, AnalysisSetPublishingGui, ::testing::Values(::dbtest::Engine::SQLite),
                         ::dbtest::EngineParamName());

}  // namespace
