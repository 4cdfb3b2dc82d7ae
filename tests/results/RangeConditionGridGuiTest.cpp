// The range-condition page of the analysis-sets window on a batch-made
// experiment of two groups: its two cell editors of their own, the group
// check list and the parameter choice, opened on a condition as a click
// opens them, edit the condition; closing the window stores it.
#include "core/analysisset/AnalysisSet.h"
#include "core/analysisset/AnalysisSets.h"
#include "core/operation/OperationManager.h"
#include "results/AnalysisSetFrame.h"
#include "results/AnalysisSetTreeCtrl.h"
#include "results/RangeConditionGrid.h"
#include "results/model/AnalysisSetList.h"
#include "results/model/RangeParameter.h"
#include "tests/core/database/DatabaseTestSupport.h"
#include "tests/results/BatchExperimentGui.h"

#include <wx/checklst.h>
#include <wx/combobox.h>
#include <wx/notebook.h>

#include <memory>
#include <string>
#include <vector>

namespace {

class RangeConditionGridGui : public BatchExperimentGui {
protected:
    // A stored set with one active condition on the first parameter over no
    // group, shown on the condition page of a new window.
    RangeConditionGrid& OpenOnCondition()
    {
        AnalysisSets& sets = list_->Sets();
        AnalysisSet* set = sets.AppendSet(std::make_unique<AnalysisSet>(list_->NextSetId(), &sets));
        set->SetName("filtered");
        set->SetFlags(AnalysisSet::kFiltersDecide);
        set->AddFilter(list_->RangeParameters().front()->id, 0.0f, 5.0f, true, true, {}, 0.0f);
        EXPECT_TRUE(OperationManager::UpdateAnalysisSet(sets, *set, false));
        set_ = set;
        window_ = new AnalysisSetFrame(frame_, *list_, nullptr, nullptr);
        window_->Show();
        AnalysisSetTreeCtrl& tree = window_->Tree();
        const wxTreeItemId item = tree.FindSetItem(set);
        tree.Expand(item);
        wxTreeItemIdValue cookie;
        const wxTreeItemId condition = tree.GetFirstChild(item, cookie);
        EXPECT_EQ(tree.KindOf(condition), AnalysisSetTreeCtrl::Kind::Condition);
        tree.UnselectAll();
        tree.SelectItem(condition);
        window_->ProcessSelectionChange();
        testgui::Settle(*window_);
        return window_->ConditionGrid();
    }

    // The cell's editor opened as a click on the current cell opens it.
    static void BeginEdit(RangeConditionGrid& grid, int column)
    {
        grid.SetFocus();
        grid.SetGridCursor(0, column);
        grid.EnableEditing(true);
        grid.EnableCellEditControl();
        testgui::ProcessPendingEvents();
    }

    // The editor's value stored as leaving the cell stores it, and what the
    // store sets off (the tree rebuilds the set's item) run.
    static void EndEdit(RangeConditionGrid& grid)
    {
        grid.SaveEditControlValue();
        grid.DisableCellEditControl();
        testgui::ProcessPendingEvents();
    }

    // The editor's control: the grid window holds it.
    template <typename Control>
    static Control* EditorControl(RangeConditionGrid& grid)
    {
        for (wxWindow* child : grid.GetGridWindow()->GetChildren()) {
            if (auto* control = dynamic_cast<Control*>(child); control != nullptr && control->IsShown())
                return control;
        }
        return nullptr;
    }

    // The user ticks or unticks item `item` of the check list.
    static void Toggle(wxCheckListBox& box, unsigned item)
    {
        box.Check(item, !box.IsChecked(item));
        wxCommandEvent toggled(wxEVT_CHECKLISTBOX, box.GetId());
        toggled.SetEventObject(&box);
        toggled.SetInt(static_cast<int>(item));
        box.GetEventHandler()->ProcessEvent(toggled);
    }

    static std::vector<bool> Checks(const wxCheckListBox& box)
    {
        std::vector<bool> checks;
        for (unsigned i = 0; i < box.GetCount(); ++i)
            checks.push_back(box.IsChecked(i));
        return checks;
    }

    struct Condition {
        int32_t parameter = 0;
        float lower = 0.0f;
        float upper = 0.0f;
        bool inverted = false;
        std::vector<int32_t> groups;
    };
    static Condition ConditionOf(const AnalysisSet& set)
    {
        Condition c;
        EXPECT_TRUE(set.GetFilter(0, &c.parameter, &c.lower, &c.upper, &c.inverted, nullptr, c.groups, nullptr,
                                  nullptr));
        return c;
    }

    AnalysisSet* set_ = nullptr;
    AnalysisSetFrame* window_ = nullptr;
};

TEST_P(RangeConditionGridGui, TheGroupListAndTheParameterChoiceEditAConditionThatTheCloseStores)
{
    ASSERT_EQ(list_->GroupCount(), 2);
    RangeConditionGrid& grid = OpenOnCondition();
    ASSERT_EQ(window_->Notebook().GetSelection(), 1) << "a condition item opens the condition page";
    EXPECT_EQ(grid.GetCellValue(0, 1), "ANY");

    // The group list: "ANY", "ALL" and the two groups, "ANY" ticked for a
    // condition without groups; ticking a group unticks "ANY", unticking it
    // again ticks "ANY", and "ALL" unticks every group.
    BeginEdit(grid, 1);
    ASSERT_TRUE(grid.IsCellEditControlShown());
    wxCheckListBox* box = EditorControl<wxCheckListBox>(grid);
    ASSERT_NE(box, nullptr);
    ASSERT_EQ(box->GetCount(), 4u);
    EXPECT_EQ(box->GetString(2), "Control");
    EXPECT_EQ(box->GetString(3), "Treated");
    EXPECT_EQ(Checks(*box), (std::vector<bool>{true, false, false, false}));
    // At least 20 pixels an item (GTK's rows are taller; the screenshot
    // shows every item).
    EXPECT_GE(box->GetSize().GetHeight(), 4 * 20);
    Toggle(*box, 3);
    EXPECT_EQ(Checks(*box), (std::vector<bool>{false, false, false, true}));
    Toggle(*box, 3);
    EXPECT_EQ(Checks(*box), (std::vector<bool>{true, false, false, false}));
    Toggle(*box, 2);
    Toggle(*box, 1);
    EXPECT_EQ(Checks(*box), (std::vector<bool>{false, true, false, false}));
    Toggle(*box, 1);
    Toggle(*box, 3);
    EXPECT_EQ(Checks(*box), (std::vector<bool>{false, false, false, true}));
    testgui::SaveScreenshot(*window_, "analysis-sets-window-group-editor");
    EndEdit(grid);
    Condition edited = ConditionOf(*set_);
    EXPECT_EQ(edited.groups, (std::vector<int32_t>{1}));
    EXPECT_EQ(grid.GetCellValue(0, 1), "Treated");
    // The bounds are the first parameter's range over that group.
    const RangeParameter& first = *list_->RangeParameters().front();
    EXPECT_FLOAT_EQ(edited.lower, static_cast<float>(first.dataMin * first.displayFactor));
    EXPECT_FLOAT_EQ(edited.upper, static_cast<float>(first.dataMax * first.displayFactor));
    EXPECT_TRUE(edited.inverted) << "the group list leaves the inversion";

    // Opened again it shows the condition's group.
    BeginEdit(grid, 1);
    box = EditorControl<wxCheckListBox>(grid);
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(Checks(*box), (std::vector<bool>{false, false, false, true}));
    grid.DisableCellEditControl();
    testgui::ProcessPendingEvents();

    // The parameter choice offers the parameters' titles only; another one
    // takes that parameter's range as bounds and clears "Inverted".
    BeginEdit(grid, 2);
    ASSERT_TRUE(grid.IsCellEditControlShown());
    wxComboBox* choice = EditorControl<wxComboBox>(grid);
    ASSERT_NE(choice, nullptr);
    ASSERT_EQ(choice->GetCount(), list_->RangeParameters().size());
    EXPECT_EQ(choice->GetStringSelection(), wxString::FromUTF8(first.title));
    const RangeParameter& frequency = *list_->RangeParameters()[2];
    EXPECT_EQ(frequency.title, "Group Frequency");
    choice->SetSelection(2);
    testgui::SaveScreenshot(*window_, "analysis-sets-window-parameter-choice");
    EndEdit(grid);
    edited = ConditionOf(*set_);
    EXPECT_EQ(edited.parameter, frequency.id);
    EXPECT_FALSE(edited.inverted);
    EXPECT_EQ(edited.groups, (std::vector<int32_t>{1}));
    EXPECT_FLOAT_EQ(edited.lower, static_cast<float>(frequency.dataMin * frequency.displayFactor));
    EXPECT_FLOAT_EQ(edited.upper, static_cast<float>(frequency.dataMax * frequency.displayFactor));
    EXPECT_EQ(grid.GetCellValue(0, 2), "Group Frequency");
    EXPECT_EQ(grid.GetCellValue(0, 5), "false");

    // Closing the window stores the set; the experiment opened again reads
    // the edited condition.
    const int32_t setId = set_->Id();
    const int frequencyId = frequency.id;
    window_->Close();
    testgui::ProcessPendingEvents();
    CloseExperiment(experiment_);
    experiment_ = OpenCompared(experimentId_);
    ASSERT_NE(experiment_, nullptr);
    const AnalysisSet* stored = nullptr;
    for (int i = 0; i < list_->SetCount(); ++i) {
        if (list_->SetAt(i)->Id() == setId)
            stored = list_->SetAt(i);
    }
    ASSERT_NE(stored, nullptr);
    const Condition read = ConditionOf(*stored);
    EXPECT_EQ(read.parameter, frequencyId);
    EXPECT_EQ(read.groups, (std::vector<int32_t>{1}));
    EXPECT_FALSE(read.inverted);
    EXPECT_FLOAT_EQ(read.upper, edited.upper);
}

TEST_P(RangeConditionGridGui, AnEditorOpenedOnARowBeyondTheConditionsChangesNothing)
{
    RangeConditionGrid& grid = OpenOnCondition();
    const Condition before = ConditionOf(*set_);
    // A click on an empty row switches editing off, so no editor opens.
    wxGridEvent click(grid.GetId(), wxEVT_GRID_CELL_LEFT_CLICK, &grid, 3, 1);
    grid.GetEventHandler()->ProcessEvent(click);
    grid.SetGridCursor(3, 1);
    grid.EnableCellEditControl();
    EXPECT_FALSE(grid.IsCellEditControlShown());
    EXPECT_EQ(set_->FilterCount(), 1);
    EXPECT_EQ(ConditionOf(*set_).groups, before.groups);
    window_->Close();
    testgui::ProcessPendingEvents();
}

TQ_INSTANTIATE_ENGINES(RangeConditionGridGui);

}  // namespace
