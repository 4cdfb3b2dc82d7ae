// The analysis-sets window on a stored experiment of every engine: deleting
// sets with the set operations built on them (the question, its answers and
// what reaches the database), the operand choice, the close that stores
// every set, and a read-only experiment.
#include "core/analysisset/AnalysisSet.h"
#include "core/analysisset/AnalysisSets.h"
#include "core/experiment/Experiment.h"
#include "core/multimatch/MultiMatch.h"
#include "core/operation/OperationManager.h"
#include "results/AnalysisSetDependenciesDialog.h"
#include "results/AnalysisSetFrame.h"
#include "results/AnalysisSetTreeCtrl.h"
#include "results/model/AnalysisSetCommandStates.h"
#include "results/model/AnalysisSetList.h"
#include "tests/core/database/DatabaseTestSupport.h"
#include "tests/support/ExperimentGuiFixture.h"

#include <wx/dialog.h>

#include <memory>
#include <string>
#include <vector>

namespace {

namespace c = analysis_set_commands;
using Strings = std::vector<std::string>;

class AnalysisSetFrameGui : public ExperimentGuiFixture {
protected:
    void SetUp() override
    {
        ExperimentGuiFixture::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        experiment_ = &Create("sets");
        ASSERT_LT(experiment_->GetWorkflow().SetStepById(111), 10);
        list_ = std::make_unique<AnalysisSetList>(experiment_->GetMultiMatch().Comparison());
    }
    void TearDown() override
    {
        if (experiment_ != nullptr)
            experiment_->SetReadOnly(false);
        ExperimentGuiFixture::TearDown();
        list_.reset();
    }

    AnalysisSets& Sets() { return list_->Sets(); }

    // A stored set; an operation over two others when `operand1` is set.
    AnalysisSet& StoredSet(const std::string& name, int32_t operand1 = 0, int32_t operand2 = 0)
    {
        AnalysisSet* set = Sets().AppendSet(std::make_unique<AnalysisSet>(list_->NextSetId(), &Sets()));
        set->SetName(name);
        if (operand1 != 0) {
            set->SetFlags(AnalysisSet::kOperationDecides);
            set->SetOperation(AnalysisSet::kUnion, operand1, operand2);
        }
        EXPECT_TRUE(OperationManager::UpdateAnalysisSet(Sets(), *set, false));
        return *set;
    }

    AnalysisSetFrame& OpenWindow()
    {
        window_ = new AnalysisSetFrame(frame_, *list_, nullptr, nullptr);
        window_->Show();
        testgui::ProcessPendingEvents();
        return *window_;
    }

    void Select(const std::vector<const AnalysisSet*>& sets)
    {
        AnalysisSetTreeCtrl& tree = window_->Tree();
        tree.UnselectAll();
        for (const AnalysisSet* set : sets)
            tree.SelectItem(tree.FindSetItem(set), true);
        window_->ProcessSelectionChange();
    }

    Strings SetNames()
    {
        Strings names;
        for (int i = 0; i < list_->SetCount(); ++i)
            names.push_back(list_->SetAt(i)->Name());
        return names;
    }
    // The names of the sets stored now (ids 1 to 20).
    Strings StoredNames()
    {
        Strings stored;
        for (int id = 1; id <= 20; ++id) {
            for (const std::string& value : Values(experiment_->DatabaseId(), "ANALYS_SET", id, "NAME"))
                stored.push_back(value);
        }
        return stored;
    }

    Experiment* experiment_ = nullptr;
    std::unique_ptr<AnalysisSetList> list_;
    AnalysisSetFrame* window_ = nullptr;
};

TEST_P(AnalysisSetFrameGui, DeletingASetAsksBeforeTheSetOperationsBuiltOnItGoToo)
{
    // A is operand 1 of P, P operand 2 of Q.
    AnalysisSet& a = StoredSet("A");
    AnalysisSet& b = StoredSet("B");
    AnalysisSet& p = StoredSet("P", a.Id(), 0);
    StoredSet("Q", b.Id(), p.Id());
    OpenWindow();

    // "No" keeps all three.
    std::string seen;
    Strings listed;
    testgui::ExpectModal([&](wxDialog& dialog) {
        seen = dialog.GetTitle().ToStdString();
        if (auto* question = dynamic_cast<AnalysisSetDependenciesDialog*>(&dialog))
            listed = question->Names();
        return AnalysisSetDependenciesDialog::kNo;
    });
    Select({&a});
    window_->RunCommand(c::kDelete);
    EXPECT_EQ(seen, "Analysis Set Dependencies: 'A'");
    EXPECT_EQ(listed, (Strings{"P", "Q"}));
    EXPECT_EQ(SetNames(), (Strings{"A", "B", "P", "Q"}));
    EXPECT_EQ(StoredNames(), (Strings{"A", "B", "P", "Q"}));

    // Closing the question with its close box is "No" too.
    testgui::ExpectModal([](wxDialog& dialog) {
        dialog.CallAfter([&dialog] { dialog.Close(); });
        return wxID_NONE;
    });
    Select({&a});
    window_->RunCommand(c::kDelete);
    EXPECT_EQ(SetNames(), (Strings{"A", "B", "P", "Q"}));

    // "Yes" deletes the set with its dependents, in the list and stored.
    testgui::AnswerNextModal(1);
    Select({&a});
    window_->RunCommand(c::kDelete);
    EXPECT_EQ(SetNames(), (Strings{"B"}));
    EXPECT_EQ(StoredNames(), (Strings{"B"}));
}

TEST_P(AnalysisSetFrameGui, ASetSelectedWithTheSetBuiltOnItGoesWithoutAQuestion)
{
    AnalysisSet& a = StoredSet("A");
    AnalysisSet& b = StoredSet("B", a.Id(), 0);
    StoredSet("C");
    OpenWindow();
    Select({&a, &b});
    window_->RunCommand(c::kDelete);  // a question would fail the test
    EXPECT_EQ(SetNames(), (Strings{"C"}));
    EXPECT_EQ(StoredNames(), (Strings{"C"}));
}

TEST_P(AnalysisSetFrameGui, TheOperandChoiceOffersNoSetThatReachesTheOperation)
{
    AnalysisSet& a = StoredSet("A");
    AnalysisSet& q = StoredSet("Q", a.Id(), 0);
    StoredSet("R", q.Id(), 0);
    StoredSet("S");
    OpenWindow();
    AnalysisSetTreeCtrl& tree = window_->Tree();
    const wxTreeItemId qItem = tree.FindSetItem(&q);
    wxTreeItemIdValue cookie;
    const wxTreeItemId operation = tree.GetFirstChild(qItem, cookie);
    ASSERT_EQ(tree.KindOf(operation), AnalysisSetTreeCtrl::Kind::Operation);
    wxTreeItemIdValue cookie2;
    tree.GetFirstChild(operation, cookie2);
    const wxTreeItemId second = tree.GetNextChild(operation, cookie2);
    EXPECT_EQ(tree.GetItemText(second), "?");
    tree.UnselectAll();
    tree.SelectItem(second);
    window_->ProcessSelectionChange();

    Strings offered;
    testgui::ExpectModal([&offered](wxDialog& dialog) {
        offered.push_back(dialog.GetTitle().ToStdString());
        return wxID_CANCEL;
    });
    window_->RunCommand(c::kChooseOperand);
    EXPECT_EQ(offered, Strings{"Select Analysis Set"});
    std::vector<std::string> names;
    for (const AnalysisSet* set : tree.OperandChoices())
        names.push_back(set->Name());
    EXPECT_EQ(names, (Strings{"A", "S"}));
}

TEST_P(AnalysisSetFrameGui, ClosingStoresEverySetAndAHalfOperationLosesItsFlag)
{
    AnalysisSet& a = StoredSet("A");
    AnalysisSet& half = StoredSet("half", a.Id(), 0);
    OpenWindow();
    a.SetName("renamed");
    const std::size_t before = OperationsOfType("UPDATE_ANALYSIS_SET").size();
    window_->Close();
    testgui::ProcessPendingEvents();
    EXPECT_EQ(OperationsOfType("UPDATE_ANALYSIS_SET").size(), before + 2);
    EXPECT_EQ(Values(experiment_->DatabaseId(), "ANALYS_SET", a.Id(), "NAME"), Strings{"renamed"});
    EXPECT_FALSE(half.HasFlag(AnalysisSet::kOperationDecides));
    EXPECT_EQ(Values(experiment_->DatabaseId(), "ANALYS_SET", half.Id(), "FLAG"), Strings{"0"});
}

TEST_P(AnalysisSetFrameGui, AReadOnlyExperimentIgnoresCommands)
{
    StoredSet("A");
    OpenWindow();
    experiment_->SetReadOnly(true);
    window_->RunCommand(c::kNewSet);
    EXPECT_EQ(SetNames(), Strings{"A"});
    window_->Tree().SelectItem(window_->Tree().GetRootItem());
    EXPECT_EQ(window_->BuildPopup(), nullptr);
}

TQ_INSTANTIATE_ENGINES(AnalysisSetFrameGui);

TEST(AnalysisSetFrameGeometry, AClosingWindowLeavesRoomForTreeAndGrids)
{
    struct Row {
        const char* name;
        wxPoint position;
        wxSize size;
        wxSize tree;
        bool horizontal;
        AnalysisSetFrame::Geometry expected;
    };
    const Row rows[] = {
        {"as it was", {40, 50}, {675, 300}, {200, 280}, false, {{40, 50}, {675, 300}, true, 200}},
        {"100 wide with the sash at 80 grows by 64", {0, 0}, {100, 300}, {80, 280}, false,
         {{0, 0}, {164, 300}, true, 80}},
        {"tiny and off the screen", {-5, -9}, {20, 10}, {10, 10}, false, {{0, 0}, {128, 64}, true, 64}},
        {"one above the other keeps the tree's height", {10, 10}, {400, 500}, {400, 120}, true,
         {{10, 10}, {400, 500}, false, 120}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const AnalysisSetFrame::Geometry geometry =
            AnalysisSetFrame::GeometryAfterClose(row.position, row.size, row.tree, row.horizontal);
        EXPECT_EQ(geometry.position, row.expected.position);
        EXPECT_EQ(geometry.size, row.expected.size);
        EXPECT_EQ(geometry.vertical, row.expected.vertical);
        EXPECT_EQ(geometry.sash, row.expected.sash);
    }
}

}  // namespace
