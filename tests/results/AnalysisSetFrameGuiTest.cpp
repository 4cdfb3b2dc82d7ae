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
#include "results/AnalysisSetGrid.h"
#include "results/GridTextEditor.h"
#include "results/AnalysisSetTreeCtrl.h"
#include "model/results/AnalysisSetCommandStates.h"
#include "model/results/AnalysisSetList.h"
#include "tests/core/database/DatabaseTestSupport.h"
#include "tests/support/ExperimentGuiFixture.h"

#include <wx/dialog.h>
#include <wx/notebook.h>

#include <memory>
#include <string>
#include <vector>

namespace {

namespace c = analysis_set_commands;
using Strings = std::vector<std::string>;

// Drives a real AnalysisSetFrame over a stored experiment and compares the sets in memory with the
// rows in the database. A test typically puts sets into the shared list, opens the window on that
// list, selects tree items and runs a command by its id. SetNames then reads the list, while
// StoredNames and Values read what was stored. Select needs a window, so OpenWindow must come
// first, and the answer to a dialog must be arranged before the command that raises it. The
// geometry test at the end is a plain table that needs no fixture.
class AnalysisSetFrameGui : public ExperimentGuiFixture {
protected:
    void SetUp() override
    {
        ExperimentGuiFixture::SetUp();
        // A fatal failure or a skip in the base set-up only leaves that function, so it has to be
        // checked here before the experiment is created.
        if (IsSkipped() || HasFatalFailure())
            return;
        experiment_ = &Create("sets");
        // A step of 10 or more ends the set-up here: list_ stays null and the test body does not
        // run.
        ASSERT_LT(experiment_->GetWorkflow().SetStepById(111), 10);
        list_ = std::make_unique<AnalysisSetList>(experiment_->GetMultiMatch().Comparison());
    }
    void TearDown() override
    {
        // Null when the set-up stopped early. Otherwise this takes back the read-only state that a
        // test may have set, before the base class tears down.
        if (experiment_ != nullptr)
            experiment_->SetReadOnly(false);
        ExperimentGuiFixture::TearDown();
        // Released only after the base tear-down, so that a window still open on the list during
        // that step does not lose it.
        list_.reset();
    }

    AnalysisSets& Sets() { return list_->Sets(); }

    // A stored set; an operation over two others when `operand1` is set.
    AnalysisSet& StoredSet(const std::string& name, int32_t operand1 = 0, int32_t operand2 = 0)
    {
        // Ownership passes to the collection; the returned pointer, and the reference handed to
        // the test, only borrow the set.
        AnalysisSet* set = Sets().AppendSet(std::make_unique<AnalysisSet>(list_->NextSetId(), &Sets()));
        set->SetName(name);
        // Operand id 0 means "none". StoredSet("Q", b.Id(), p.Id()) is the union of B and P,
        // StoredSet("P", a.Id(), 0) is an operation whose second operand is still open, and a call
        // with the name alone makes a plain set.
        if (operand1 != 0) {
            set->SetFlags(AnalysisSet::kOperationDecides);
            set->SetOperation(AnalysisSet::kUnion, operand1, operand2);
        }
        // EXPECT rather than ASSERT, because a fatal assertion cannot be used in a function that
        // returns a value.
        EXPECT_TRUE(OperationManager::UpdateAnalysisSet(Sets(), *set, false));
        return *set;
    }

    AnalysisSetFrame& OpenWindow()
    {
        // Not deleted by the fixture: a wxWidgets window deletes itself when it is destroyed.
        window_ = new AnalysisSetFrame(frame_, *list_, nullptr, nullptr);
        window_->Show();
        testgui::ProcessPendingEvents();
        return *window_;
    }

    void Select(const std::vector<const AnalysisSet*>& sets)
    {
        AnalysisSetTreeCtrl& tree = window_->Tree();
        // The old selection is dropped first, since the calls below add item after item to what is
        // selected.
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
        // Ids are tried in rising order, which fixes the order of the names. A set with an id
        // above 20 would be missed, so tests that call this must store few sets.
        for (int id = 1; id <= 20; ++id) {
            for (const std::string& value : Values(experiment_->DatabaseId(), "ANALYS_SET", id, "NAME"))
                stored.push_back(value);
        }
        return stored;
    }

    Experiment* experiment_ = nullptr;
    std::unique_ptr<AnalysisSetList> list_;
    // Borrowed. Null until OpenWindow, and not to be used once the window was closed and its
    // events were processed.
    AnalysisSetFrame* window_ = nullptr;
};

// Dependents are followed through the chain: P is built on A, and Q on P, so deleting A concerns
// both. B is an operand of Q but is built on nothing, so it stays.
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
        // Any other dialog leaves `listed` empty, so the comparison below fails instead of the
        // cast.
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
        // Queued, so that the close runs from an event loop and not inside this callback.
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

// Nothing outside the selection depends on A or B, so there is nothing to ask about; C is
// unrelated and stays.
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

// The choice is made for the open second operand of Q. Q itself is out, and so is R, because R is
// built on Q and would close a circle. A is still offered although it is already operand 1, and S
// is unrelated.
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
    // The tree nests three levels here: the set, its operation, and below that the two operands.
    const wxTreeItemId operation = tree.GetFirstChild(qItem, cookie);
    ASSERT_EQ(tree.KindOf(operation), AnalysisSetTreeCtrl::Kind::Operation);
    wxTreeItemIdValue cookie2;
    tree.GetFirstChild(operation, cookie2);
    // The cookie filled by GetFirstChild carries the position, so this gives the second operand,
    // whose id 0 is shown as "?".
    const wxTreeItemId second = tree.GetNextChild(operation, cookie2);
    EXPECT_EQ(tree.GetItemText(second), "?");
    tree.UnselectAll();
    tree.SelectItem(second);
    window_->ProcessSelectionChange();

    Strings offered;
    testgui::ExpectModal([&offered](wxDialog& dialog) {
        offered.push_back(dialog.GetTitle().ToStdString());
        // Cancelled, so the operand stays open and the choices can be read from the tree
        // afterwards.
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
    // Changes the name in memory only; the database gets it when the window closes.
    a.SetName("renamed");
    // Counted after both sets were stored, so the two extra operations expected below come from
    // the close, one for each set.
    const std::size_t before = OperationsOfType("UPDATE_ANALYSIS_SET").size();
    window_->Close();
    testgui::ProcessPendingEvents();
    EXPECT_EQ(OperationsOfType("UPDATE_ANALYSIS_SET").size(), before + 2);
    EXPECT_EQ(Values(experiment_->DatabaseId(), "ANALYS_SET", a.Id(), "NAME"), Strings{"renamed"});
    // The second operand was never chosen, so the operation cannot decide membership. The sets
    // belong to list_, which is why they can still be read after the window closed.
    EXPECT_FALSE(half.HasFlag(AnalysisSet::kOperationDecides));
    EXPECT_EQ(Values(experiment_->DatabaseId(), "ANALYS_SET", half.Id(), "FLAG"), Strings{"0"});
}

TEST_P(AnalysisSetFrameGui, AReadOnlyExperimentIgnoresCommands)
{
    StoredSet("A");
    OpenWindow();
    // Set after the window opened, so the command itself has to notice the state and not just the
    // opening.
    experiment_->SetReadOnly(true);
    window_->RunCommand(c::kNewSet);
    EXPECT_EQ(SetNames(), Strings{"A"});
    window_->Tree().SelectItem(window_->Tree().GetRootItem());
    EXPECT_EQ(window_->BuildPopup(), nullptr);
}

TEST_P(AnalysisSetFrameGui, CopiedConditionsPasteIntoOtherSetsAndCopiedSetsAreAppended)
{
    AnalysisSet& filtered = StoredSet("filtered");
    filtered.SetFlags(AnalysisSet::kFiltersDecide);
    filtered.AddFilter(list_->RangeParameters().front()->id, 0.0f, 5.0f, true, true, {0}, 0.0f);
    AnalysisSet& empty = StoredSet("empty");
    OpenWindow();
    AnalysisSetTreeCtrl& tree = window_->Tree();
    const wxTreeItemId filteredItem = tree.FindSetItem(&filtered);
    wxTreeItemIdValue cookie;
    const wxTreeItemId condition = tree.GetFirstChild(filteredItem, cookie);
    ASSERT_EQ(tree.KindOf(condition), AnalysisSetTreeCtrl::Kind::Condition);
    tree.UnselectAll();
    tree.SelectItem(condition);
    window_->ProcessSelectionChange();
    // With a condition selected, copying fills the tree's clipboard and leaves the list of sets
    // alone.
    window_->RunCommand(c::kCopy);
    ASSERT_EQ(tree.Clipboard().size(), 1u);

    Select({&empty});
    EXPECT_TRUE(window_->CommandStates().IsEnabled(c::kPaste));
    window_->RunCommand(c::kPaste);
    ASSERT_EQ(empty.FilterCount(), 1);
    EXPECT_TRUE(empty.HasFlag(AnalysisSet::kFiltersDecide)) << "the set became a filtered set";
    EXPECT_EQ(empty.Filters().front(), filtered.Filters().front());

    Select({&filtered});
    // With a set selected, the same command appends the copy at once, at the end of the list and
    // without a paste.
    window_->RunCommand(c::kCopy);
    EXPECT_EQ(SetNames(), (Strings{"filtered", "empty", "Copy of filtered"}));

    // The only condition deleted, the set is no filtered set any more.
    const wxTreeItemId pasted = tree.GetFirstChild(tree.FindSetItem(&empty), cookie);
    tree.UnselectAll();
    tree.SelectItem(pasted);
    window_->RunCommand(c::kDelete);
    EXPECT_EQ(empty.FilterCount(), 0);
    EXPECT_FALSE(empty.HasFlag(AnalysisSet::kFiltersDecide));
}

TEST_P(AnalysisSetFrameGui, DeletingAnAutoFactorSetRemovesItsFactorLimit)
{
    const int operation = Begin("ADD_FACTOR_LIMIT", experiment_->DatabaseId());
    list_->InsertFactorThreshold(operation, 1.0);
    list_->InsertFactorThreshold(operation, 2.0);
    EXPECT_TRUE(Db().Commit());
    // Two limits cut the scale into three bands, with one automatic set for each: below 1, between
    // 1 and 2, above 2.
    ASSERT_EQ(list_->AutoFactorSets().size(), 3u);
    OpenWindow();
    const std::size_t deletions = OperationsOfType("DEL_FACTOR_LIMIT").size();
    // The last band goes together with limit 2, which leaves limit 1 and two bands.
    Select({list_->AutoFactorSets().back()});
    window_->RunCommand(c::kDelete);
    ASSERT_EQ(list_->AutoFactorSets().size(), 2u);
    EXPECT_DOUBLE_EQ(list_->GetFactorThreshold(0), 1.0) << "the last set took limit 1 with it";
    EXPECT_EQ(OperationsOfType("DEL_FACTOR_LIMIT").size(), deletions + 1);
    // `false` counts direct children only, so the conditions below the sets are not included.
    EXPECT_EQ(window_->Tree().GetChildrenCount(window_->Tree().GetRootItem(), false), 2u);

    // A condition of an automatic factor set takes the whole set.
    AnalysisSetTreeCtrl& tree = window_->Tree();
    wxTreeItemIdValue cookie;
    const wxTreeItemId condition = tree.GetFirstChild(tree.FindSetItem(list_->AutoFactorSets().front()), cookie);
    tree.UnselectAll();
    tree.SelectItem(condition);
    // This removes limit 1, the last one. The list drops from two sets to none, not to one.
    window_->RunCommand(c::kDelete);
    EXPECT_TRUE(list_->AutoFactorSets().empty()) << "a single band divides nothing";
}

TEST_P(AnalysisSetFrameGui, AnEmptyNameIsRefusedAndEnterMovesThroughTheCells)
{
    AnalysisSet& set = StoredSet("named");
    // A full grid, so that the cursor can reach the last row.
    for (int i = 1; i < 256; ++i)
        Sets().AppendSet(std::make_unique<AnalysisSet>(list_->NextSetId(), &Sets()))->SetName("more");
    OpenWindow();
    AnalysisSetTreeCtrl& tree = window_->Tree();
    Select({&set});
    std::string seen;
    testgui::AnswerNextModal(wxID_OK, &seen);
    // The event is built by hand and sent to the handler, so no label editor has to open. A
    // refused name shows as a vetoed event and an unchanged set.
    wxTreeEvent edit(wxEVT_TREE_END_LABEL_EDIT, &tree, tree.FindSetItem(&set));
    edit.SetLabel("");
    tree.GetEventHandler()->ProcessEvent(edit);
    EXPECT_EQ(seen, "Error: Invalid name.");
    EXPECT_FALSE(edit.IsAllowed());
    EXPECT_EQ(set.Name(), "named");
    wxTreeEvent rename(wxEVT_TREE_END_LABEL_EDIT, &tree, tree.FindSetItem(&set));
    // Quotes and a non-ASCII letter must come through unchanged, both in the set's name and in the
    // title of the notebook page.
    rename.SetLabel(wxString::FromUTF8("Up \"regulated\" é"));
    tree.GetEventHandler()->ProcessEvent(rename);
    EXPECT_EQ(set.Name(), "Up \"regulated\" é");
    EXPECT_EQ(window_->Notebook().GetPageText(1), wxString::FromUTF8("Conditions of 'Up \"regulated\" é'"));

    AnalysisSetGrid& grid = window_->SetGrid();
    // The 256 sets fill rows 0 to 255. Enter in the last row at column 6 wraps to the first cell,
    // while from column 2 it just moves one to the right.
    grid.SetGridCursor(255, 6);
    wxKeyEvent enter(wxEVT_KEY_DOWN);
    enter.m_keyCode = WXK_RETURN;
    GridEnterKey(grid, enter);
    EXPECT_EQ(grid.GetGridCursorRow(), 0);
    EXPECT_EQ(grid.GetGridCursorCol(), 0);
    grid.SetGridCursor(0, 2);
    GridEnterKey(grid, enter);
    EXPECT_EQ(grid.GetGridCursorCol(), 3);
}

TQ_INSTANTIATE_ENGINES(AnalysisSetFrameGui);

// Each row gives the state at closing and the geometry expected from it. In the "tiny" row the
// negative position becomes 0, 0, the size 20 by 10 becomes 128 by 64, and the sash goes from 10
// to 64. When the parts lie one above the other, the sash is the tree's height, 120, and not its
// width.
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
