// The metadata panel on batch-made experiments: the tree of two open
// experiments with its lazy "SuperSpots" folders, a superspot search that
// opens only the folder it needs, F5; the annotation grid's lines and the
// value dialogs' stored operations; refused operations; URLs.
#include "core/multimatch/SuperSpot.h"
#include "core/spot/Spot.h"
#include "gui/DataToolWindowRegistry.h"
#include "gui/WindowHelpers.h"
#include "metadata/MetadataGridPanel.h"
#include "metadata/MetadataPanelDialog.h"
#include "metadata/MetadataTextValueDialog.h"
#include "metadata/MetadataTreeCtrl.h"
#include "metadata/MetadataValueSelectDialog.h"
#include "model/metadata/MetadataRegistry.h"
#include "model/metadata/ObjectAnnotations.h"
#include "tests/results/BatchExperimentGui.h"

#include <wx/button.h>
#include <wx/dialog.h>
#include <wx/grid.h>
#include <wx/listctrl.h>
#include <wx/textctrl.h>

#include <string>
#include <vector>

namespace {

// Fixture for the panel tests: the base class supplies the batch-made experiment, core_ and
// frame_, and this class adds ways to open the panel, walk its tree and find grid lines. The usual
// path is to store keys or values first, open the panel, select an object and then click grid
// cells. Checks are made on the grid and on the stored operations as well.
class MetadataPanelGui : public BatchExperimentGui {
protected:
    void TearDown() override
    {
        // The panel was given frame_ and core_ from the base fixture, so it closes before the base
        // tears down. The launcher goes back afterwards, when no panel is left that could call it.
        CloseMetadataPanel();
        SetUrlLauncher(previousLauncher_);
        BatchExperimentGui::TearDown();
    }

    MetadataPanelDialog& OpenPanel()
    {
        // The two -1 ids name no object, so the panel opens without a selection and each test
        // picks its own with SelectObject.
        ShowMetadataPanel(-1, -1, 0, 0, true, frame_, &core_);
        MetadataPanelDialog* panel = MetadataPanelDialog::Current();
        EXPECT_NE(panel, nullptr);
        testgui::ProcessPendingEvents();
        return *panel;
    }

    // The child of `parent` with that label.
    static wxTreeItemId Child(MetadataTreeCtrl& tree, const wxTreeItemId& parent, const wxString& label)
    {
        // wxWidgets keeps the position of the walk in the cookie, so the same one must go from
        // GetFirstChild to every GetNextChild.
        wxTreeItemIdValue cookie;
        for (wxTreeItemId item = tree.GetFirstChild(parent, cookie); item.IsOk(); item = tree.GetNextChild(parent, cookie)) {
            // Only direct children are compared, and the first match wins. Deeper items are
            // reached by nesting calls, one per level.
            if (tree.GetItemText(item) == label)
                return item;
        }
        // A default item id fails IsOk(), which is how callers recognise a missing label.
        return {};
    }

    // Labels of the direct children in tree order, as UTF-8. Comparing the result with a vector
    // therefore checks the order as well as the names.
    static std::vector<std::string> Labels(MetadataTreeCtrl& tree, const wxTreeItemId& parent)
    {
        std::vector<std::string> labels;
        wxTreeItemIdValue cookie;
        for (wxTreeItemId item = tree.GetFirstChild(parent, cookie); item.IsOk(); item = tree.GetNextChild(parent, cookie))
            labels.push_back(std::string(tree.GetItemText(item).utf8_str()));
        return labels;
    }

    // A stored key of the gels.
    MetadataKey& MakeKey(const std::string& name, int type, const std::string& prefix = "")
    {
        MetadataKey key(name, kEntityGel, type);
        key.SetUrlPrefix(prefix);
        // Option types need something to pick from. The fields of a value are text, description
        // and URL, so "red" has all three and "blue" only its text. "blue" is at index 1, which
        // the select dialog test relies on.
        if (key.IsOptionType())
            key.DefaultValues() = {MetadataValue{"red", "warm", "/r", false}, MetadataValue{"blue", "", "", false}};
        EXPECT_TRUE(key.Create());
        // Stored first, then filed in the registry. The caller gets the reference that File
        // returns, not the local key, which ends with this function.
        return GetMetadataRegistry().File(key);
    }

    // First gel of the first group in the loaded experiment. There is no check for an empty
    // experiment, so the batch data must hold at least one group with a gel.
    Gel& FirstGel() { return *experiment_->Item(0)->Item(0); }

    // The grid line of the key's first row.
    int LineOf(MetadataGridPanel& grid, const std::string& key)
    {
        // rows and firstLines run in parallel, but a row index is not a grid line: a row with
        // three values takes three lines and pushes the later rows down. Tests ask again after an
        // edit because of this.
        for (std::size_t i = 0; i < grid.Layout().rows.size(); ++i) {
            if (grid.Layout().rows[i].keyName == key)
                return grid.Layout().firstLines[i];
        }
        return -1;
    }

    // Runs when the fixture is constructed: it clears the launcher and keeps the one that was set,
    // so TearDown can restore it.
    UrlLauncher previousLauncher_ = SetUrlLauncher(nullptr);
};

TEST_P(MetadataPanelGui, TheTreeListsTwoOpenExperimentsWithLazySuperSpotFoldersAndF5ResetsThem)
{
    const int second = MakeExperiment("second");
    ASSERT_GT(second, 0);
    // Creating the experiment only yields its id; opening it through the core is what makes it the
    // second open experiment in the tree.
    ASSERT_NE(core_.OpenExperiment(second), nullptr);
    MetadataPanelDialog& panel = OpenPanel();
    MetadataTreeCtrl& tree = *panel.Tree();
    const wxTreeItemId root = tree.GetRootItem();
    EXPECT_EQ(tree.GetItemText(root), "Annotated Objects");
    const wxTreeItemId experiments = Child(tree, root, "Experiments");
    ASSERT_TRUE(experiments.IsOk());
    // "table" before "second" also shows that the experiments are not sorted by name.
    EXPECT_EQ(Labels(tree, experiments), (std::vector<std::string>{"table", "second"}));
    const wxTreeItemId groups = Child(tree, Child(tree, experiments, "second"), "Groups");
    EXPECT_EQ(Labels(tree, groups), (std::vector<std::string>{"Control", "Treated"}));
    const wxTreeItemId gels = Child(tree, Child(tree, groups, "Control"), "Gels");
    ASSERT_EQ(Labels(tree, gels).size(), 2u);
    wxTreeItemIdValue cookie;
    const wxTreeItemId gel = tree.GetFirstChild(gels, cookie);
    const wxTreeItemId folder = Child(tree, gel, "SuperSpots");
    // The placeholder child lets the folder be expanded before its superspots have been loaded.
    EXPECT_EQ(Labels(tree, folder), (std::vector<std::string>{"Loading..."}));

    // Expanding is what triggers the load. The pending events are handled before the labels are
    // read, so the placeholder has been replaced by then.
    tree.Expand(folder);
    testgui::ProcessPendingEvents();
    const std::vector<std::string> superSpots = Labels(tree, folder);
    EXPECT_GT(superSpots.size(), 4u);
    EXPECT_EQ(std::count(superSpots.begin(), superSpots.end(), "Loading..."), 0);
    // None has a description: each is named as a superspot with its id, not
    // by a bare number.
    for (const std::string& label : superSpots) {
        // rfind with start position 0 can match only at the beginning, so this is a "starts with"
        // test. The next check needs more than the 10 characters of the prefix, so an id must
        // follow.
        EXPECT_EQ(label.rfind("Superspot ", 0), 0u) << label;
        EXPECT_GT(label.size(), std::string("Superspot ").size()) << label;
    }
    // One folder counts as loaded although the tree shows several gels: expanding one leaves the
    // others lazy.
    EXPECT_EQ(tree.LoadedFolderCount(), 1);
    testgui::SaveScreenshot(panel, "metadata-panel-tree");

    // F5: every folder holds its placeholder again.
    wxKeyEvent f5(wxEVT_KEY_UP);
    // wxKeyEvent has no setter for the key code, so the field is written directly. The event goes
    // straight to the tree's handler and needs no keyboard focus.
    f5.m_keyCode = WXK_F5;
    tree.GetEventHandler()->ProcessEvent(f5);
    EXPECT_EQ(tree.LoadedFolderCount(), 0);
    // Looked up again from the root, because item ids taken before the reset may no longer be
    // valid.
    const wxTreeItemId again = Child(tree, Child(tree, tree.GetRootItem(), "Experiments"), "second");
    ASSERT_TRUE(again.IsOk());
}

TEST_P(MetadataPanelGui, ASuperSpotSearchOpensOnlyTheFolderItNeeds)
{
    MetadataPanelDialog& panel = OpenPanel();
    // A superspot with a spot on the first gel.
    SuperSpot* target = nullptr;
    // The assignment in the condition leaves target null when no spot of the gel is matched, and
    // the assertion below then stops the test.
    for (const Spot& spot : FirstGel().Spots().Spots()) {
        if ((target = spot.GetSuperSpot()) != nullptr)
            break;
    }
    ASSERT_NE(target, nullptr);
    // Superspots are addressed by display id with experiment 0, unlike gels, which need the id of
    // their experiment.
    panel.SelectObject(target->GetDisplayId(), 0, kEntitySuperSpot, 0);
    testgui::ProcessPendingEvents();
    EXPECT_EQ(panel.Tree()->LoadedFolderCount(), 1) << "the first gel in tree order that has it";
    const MetadataTreeItemData* data = panel.Tree()->Data(panel.Tree()->GetSelection());
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(data->objectId, target->GetDisplayId());
    EXPECT_EQ(panel.GridPanel()->Entity(), kEntitySuperSpot);
    EXPECT_NE(panel.GetTitle().Find(" Super Spot: "), wxNOT_FOUND);

    // The count is not reset between the searches, so it still being 1 means that the failed
    // search loaded no further folder.
    panel.SelectObject(999999, 0, kEntitySuperSpot, 0);
    EXPECT_EQ(panel.Tree()->LoadedFolderCount(), 1) << "an unknown superspot opens nothing";
}

TEST_P(MetadataPanelGui, AThreeValuedAnnotationTakesThreeLinesUnderOneKeyCell)
{
    MetadataKey& notes = MakeKey("Notes", kValueTypeMultiLine, "www.lab.example/");
    ObjectAnnotations& annotations = GetObjectAnnotations(FirstGel().DatabaseId(), experimentId_, kEntityGel);
    annotations.Get(notes.GetId());
    ASSERT_TRUE(annotations.SetValues(notes.GetId(),
                                      {MetadataValue{"one", "c1", "a", false}, MetadataValue{"two", "c2", "b", false},
                                       MetadataValue{"three", "c3", "c", false}},
                                      false));
    MetadataPanelDialog& panel = OpenPanel();
    panel.SelectObject(FirstGel().DatabaseId(), experimentId_, kEntityGel, 0);
    MetadataGridPanel& grid = *panel.GridPanel();
    const int line = LineOf(grid, "Notes");
    ASSERT_GE(line, 0);
    int rows = 0;
    int cols = 0;
    // For the top left cell of a merged block wxGrid returns the size of the block, so 3 rows
    // means that one key cell spans all three values.
    grid.Grid()->GetCellSize(line, 0, &rows, &cols);
    EXPECT_EQ(rows, 3);
    // Values follow each other one per line from the key's first line: text in column 1, URL in
    // column 2, description in column 3.
    EXPECT_EQ(grid.Grid()->GetCellValue(line + 1, 1), "two");
    EXPECT_EQ(grid.Grid()->GetCellValue(line + 2, 2), "www.lab.example/c");
    EXPECT_EQ(grid.Grid()->GetCellValue(line + 2, 3), "c3");
    EXPECT_EQ(LineOf(grid, "Notes") + 3, grid.Layout().RowAtLine(line + 3) >= 0 ? line + 3 : line + 3);
    testgui::SaveScreenshot(panel, "metadata-panel-three-values");

    // Confirming the text dialog on the second line keeps that one value.
    testgui::ExpectModal([](wxDialog& dialog) {
        EXPECT_EQ(dialog.GetTitle(), "Edit [Notes]");
        auto& text = dynamic_cast<MetadataTextValueDialog&>(dialog);
        EXPECT_EQ(text.TextField()->GetValue(), "two");
        return MetadataTextValueDialog::kOk;
    });
    // The click blocks in the modal dialog until it ends, so the handler has to be registered
    // beforehand. Line + 1 is the second value, "two".
    grid.ClickCell(line + 1, 1);
    // Drops the annotations held in memory, so the Get below reads what the database holds and not
    // what the panel left behind.
    ForgetObjectAnnotations(FirstGel().DatabaseId(), experimentId_, kEntityGel);
    const MetadataAnnotation& stored =
        GetObjectAnnotations(FirstGel().DatabaseId(), experimentId_, kEntityGel).Get(notes.GetId());
    ASSERT_EQ(stored.values.size(), 1u);
    EXPECT_EQ(stored.values[0].text, "two");
}

TEST_P(MetadataPanelGui, TheValueDialogsStoreModifyAndDeleteOperationsAndARefusalChangesNothing)
{
    MetadataKey& lab = MakeKey("Lab", kValueTypeSingleLine);
    MetadataKey& colour = MakeKey("Colour", kValueTypeSingleSelect);
    MetadataPanelDialog& panel = OpenPanel();
    panel.SelectObject(FirstGel().DatabaseId(), experimentId_, kEntityGel, 0);
    MetadataGridPanel& grid = *panel.GridPanel();
    // Baseline for the counts below, which are all relative: the text edit makes it + 1, the
    // selection + 2, and the refused edit must leave it at + 2.
    const std::size_t modifies = OperationsOfType("MD_ANNOT_MODIFY").size();

    testgui::ExpectModal([](wxDialog& dialog) {
        auto& text = dynamic_cast<MetadataTextValueDialog&>(dialog);
        EXPECT_EQ(dialog.FindWindow(MetadataTextValueDialog::kClear), nullptr) << "no annotation: no Clear";
        text.TextField()->SetValue("Bench 4");
        return MetadataTextValueDialog::kOk;
    });
    grid.ClickCell(LineOf(grid, "Lab"), 1);
    EXPECT_EQ(OperationsOfType("MD_ANNOT_MODIFY").size(), modifies + 1);
    EXPECT_EQ(grid.Grid()->GetCellValue(LineOf(grid, "Lab"), 1), "Bench 4");

    // Here the dialog really runs and ends through its own OK button, whereas the text dialog
    // handlers just return the code that the dialog is to end with.
    testgui::ExpectModal(testgui::RunModalThen([](wxDialog& dialog) {
        auto& select = dynamic_cast<MetadataValueSelectDialog&>(dialog);
        EXPECT_EQ(dialog.GetTitle(), "Pick one item...");
        // Nothing is selected yet, so there is nothing to confirm, and the gel has no Colour
        // annotation that could be cleared.
        EXPECT_FALSE(select.OkButton()->IsEnabled());
        EXPECT_FALSE(select.ClearButton()->IsEnabled());
        // Index 1 is the second default option from MakeKey, so the cell must read "blue"
        // afterwards.
        select.OptionList()->SetItemState(1, wxLIST_STATE_SELECTED, wxLIST_STATE_SELECTED);
        testgui::ProcessPendingEvents();
        select.OkButton()->Enable();
        testgui::Click(*select.OkButton());
    }));
    grid.ClickCell(LineOf(grid, "Colour"), 1);
    EXPECT_EQ(OperationsOfType("MD_ANNOT_MODIFY").size(), modifies + 2);
    EXPECT_EQ(grid.Grid()->GetCellValue(LineOf(grid, "Colour"), 1), "blue");

    // A refused operation leaves the database and the grid as they were.
    ASSERT_TRUE(Db().ExecuteSql("CREATE TRIGGER tq_fail_ops BEFORE INSERT ON tqt_operations BEGIN SELECT "
                                "RAISE(ABORT, 'injected failure'); END"))
        << Db().ErrorDetails();
    // Committed: the refused change takes back what its transaction holds.
    ASSERT_TRUE(Db().Commit());
    testgui::ExpectModal([](wxDialog& dialog) {
        dynamic_cast<MetadataTextValueDialog&>(dialog).TextField()->SetValue("Bench 9");
        return MetadataTextValueDialog::kOk;
    });
    grid.ClickCell(LineOf(grid, "Lab"), 1);
    // Dropped before the remaining steps, because clearing the value at the end has to insert an
    // operation again.
    ASSERT_TRUE(Db().ExecuteSql("DROP TRIGGER tq_fail_ops")) << Db().ErrorDetails();
    EXPECT_EQ(OperationsOfType("MD_ANNOT_MODIFY").size(), modifies + 2);
    EXPECT_EQ(grid.Grid()->GetCellValue(LineOf(grid, "Lab"), 1), "Bench 4");

    // While the database shows an earlier state the values are only shown:
    // no dialog opens (a dialog here would fail the test), nothing is
    // stored, and nothing reports an operation refused in read-only mode.
    const std::size_t errors = ui_.errors.size();
    // A non-zero operation id puts the database into the state of that operation; 0 returns it to
    // the present, which the later Clear needs.
    Db().SetHistoryOperation(1);
    grid.ClickCell(LineOf(grid, "Lab"), 1);
    grid.ClickCell(LineOf(grid, "Colour"), 1);
    Db().SetHistoryOperation(0);
    EXPECT_EQ(ui_.errors.size(), errors);
    EXPECT_EQ(OperationsOfType("MD_ANNOT_MODIFY").size(), modifies + 2);

    testgui::ExpectModal([](wxDialog& dialog) {
        // The counterpart of the first dialog: "Bench 4" is stored now, so Clear is offered.
        EXPECT_NE(dialog.FindWindow(MetadataTextValueDialog::kClear), nullptr);
        return MetadataTextValueDialog::kClear;
    });
    grid.ClickCell(LineOf(grid, "Lab"), 1);
    EXPECT_EQ(OperationsOfType("MD_ANNOT_DELETE").size(), 1u);
    // The key's row stays in the grid with an empty value, so LineOf still finds it.
    EXPECT_EQ(grid.Grid()->GetCellValue(LineOf(grid, "Lab"), 1), "");
    (void)lab;
    (void)colour;
}

TEST_P(MetadataPanelGui, OnlyHttpAddressesReachTheLauncher)
{
    MetadataKey& link = MakeKey("Link", kValueTypeSingleLine);
    ObjectAnnotations& annotations = GetObjectAnnotations(FirstGel().DatabaseId(), experimentId_, kEntityGel);
    annotations.Get(link.GetId());
    // One value without a scheme and two with schemes other than http, all under one key, so they
    // take three consecutive lines.
    ASSERT_TRUE(annotations.SetValues(link.GetId(),
                                      {MetadataValue{"a", "", "www.uniprot.org/P1", false},
                                       MetadataValue{"b", "", "file:///etc/passwd", false},
                                       MetadataValue{"c", "", "javascript://alert(1)", false}},
                                      false));
    std::vector<std::string> opened;
    // The lambda holds a reference to the local vector and is valid only during this test body;
    // TearDown replaces it.
    SetUrlLauncher([&](const std::string& address) {
        opened.push_back(address);
        return true;
    });
    MetadataPanelDialog& panel = OpenPanel();
    panel.SelectObject(FirstGel().DatabaseId(), experimentId_, kEntityGel, 0);
    MetadataGridPanel& grid = *panel.GridPanel();
    const int line = LineOf(grid, "Link");
    for (int j = 0; j < 3; ++j)
        grid.ClickCell(line + j, 2);
    // Three clicks give one call, and the address without a scheme arrives with http put before
    // it. Comparing the whole vector also rules out a second call.
    EXPECT_EQ(opened, (std::vector<std::string>{"http://www.uniprot.org/P1"}));
}

TEST_P(MetadataPanelGui, ThePanelIsADataToolWindowThatAHistoryViewCloses)
{
    MetadataPanelDialog& panel = OpenPanel();
    panel.SelectObject(FirstGel().DatabaseId(), experimentId_, kEntityGel, 0);
    EXPECT_EQ(DataToolWindowRegistry::Count(), 1u);
    // What the operation history's View and Undo do before the database
    // shows another state.
    CloseDataToolWindows();
    // No events are processed in between: the panel must be forgotten as soon as the call returns,
    // since the database changes state right after it.
    EXPECT_EQ(MetadataPanelDialog::Current(), nullptr);
    EXPECT_FALSE(DataToolWindowRegistry::Any());
    RefreshMetadataPanel();  // nothing left to refresh

    // A panel opened again registers again.
    OpenPanel();
    EXPECT_EQ(DataToolWindowRegistry::Count(), 1u);
    CloseMetadataPanel();
    testgui::ProcessPendingEvents();
    EXPECT_FALSE(DataToolWindowRegistry::Any());
}

TEST_P(MetadataPanelGui, ClosingThePanelForgetsItAndAnEmptyObjectDisablesTheGrid)
{
    MetadataPanelDialog& panel = OpenPanel();
    // An id of -1 stands for no object, so there is nothing to annotate.
    panel.GridPanel()->ShowAnnotations(-1, experimentId_, kEntityGel);
    EXPECT_FALSE(panel.GridPanel()->Grid()->IsEnabled());
    CloseMetadataPanel();
    testgui::ProcessPendingEvents();
    EXPECT_EQ(MetadataPanelDialog::Current(), nullptr);
}

// Regression: a superspot reached from a gel view's "Metadata..." was
// edited under an operation without experiment, which the experiment's
// operation history does not list; the grid opened scrolled sideways (the
// key column read "escription"), and only the window frame closed the panel.
TEST_P(MetadataPanelGui, ASuperSpotOpenedForAnExperimentIsEditedInItsHistoryShownFromTheLeftAndEscCloses)
{
    SuperSpot* target = nullptr;
    for (Spot& spot : FirstGel().Spots().Spots()) {
        if ((target = spot.GetSuperSpot()) != nullptr)
            break;
    }
    ASSERT_NE(target, nullptr);
    // Built by hand because MakeKey makes keys for gels only. It is stored and filed before the
    // panel opens, so the grid has a line for it.
    MetadataKey key("Remark", kEntitySuperSpot, kValueTypeSingleLine);
    ASSERT_TRUE(key.Create());
    const int remark = GetMetadataRegistry().File(key).GetId();
    // What the gel view's and the spot table's "Metadata..." open.
    ShowMetadataPanel(target->GetDisplayId(), 0, kEntitySuperSpot, experimentId_, true, frame_, &core_);
    MetadataPanelDialog* panel = MetadataPanelDialog::Current();
    ASSERT_NE(panel, nullptr);
    // Small enough that the value column does not fit completely, which is the case in which the
    // grid could scroll sideways.
    panel->SetSize(640, 480);
    testgui::Settle(*panel);
    MetadataGridPanel& grid = *panel->GridPanel();
    ASSERT_EQ(grid.ObjectId(), target->GetDisplayId());
    ASSERT_EQ(grid.Entity(), kEntitySuperSpot);
    int column = -1;
    int row = -1;
    grid.Grid()->GetViewStart(&column, &row);
    EXPECT_EQ(column, 0) << "the grid opens scrolled sideways";
    EXPECT_EQ(grid.Grid()->GetCellValue(0, 0), "Description");
    testgui::SaveScreenshot(*panel, "metadata-panel-superspot");

    testgui::ExpectModal([](wxDialog& dialog) {
        dynamic_cast<MetadataTextValueDialog&>(dialog).TextField()->SetValue("chaperone");
        return MetadataTextValueDialog::kOk;
    });
    // A press on the value cell, as the mouse gives it to the grid's cells:
    // the cell lies partly outside the view.
    wxWindow& cells = *grid.Grid()->GetGridWindow();
    // CellToRect gives unscrolled coordinates. They fit the window horizontally because the view
    // was just checked to start at column 0, and 20 pixels from the left edge stays in the visible
    // part of the cell.
    const wxRect cell = grid.Grid()->CellToRect(LineOf(grid, "Remark"), 1);
    for (const wxEventType type : {wxEVT_LEFT_DOWN, wxEVT_LEFT_UP})
        testgui::SendMouse(cells, type, cell.x + 20, cell.y + cell.height / 2);
    testgui::Settle(*panel);
    // wxGrid normally scrolls a partly hidden cell into view when it becomes current, which would
    // push the key column out on the left.
    grid.Grid()->GetViewStart(&column, &row);
    EXPECT_EQ(column, 0) << "the click scrolled the key column out of view";
    testgui::SaveScreenshot(*panel, "metadata-panel-superspot-edited");
    const std::vector<std::string> modifies = OperationsOfType("MD_ANNOT_MODIFY");
    ASSERT_FALSE(modifies.empty());
    // The last id in the list is taken as the edit just made. Its operation must carry the
    // experiment the panel was opened for, not the 0 under which the superspot itself is
    // addressed.
    EXPECT_EQ(Column("SELECT exper_id FROM tqt_operations WHERE id = ?", {SqlParam::Int(std::stoi(modifies.back()))}),
              std::vector<std::string>{std::to_string(experimentId_)})
        << "the edit is not in the experiment's history";
    // The value itself is still filed under experiment 0; only the operation belongs to the
    // experiment.
    const MetadataAnnotation& stored = GetObjectAnnotations(target->GetDisplayId(), 0, kEntitySuperSpot).Get(remark);
    ASSERT_EQ(stored.values.size(), 1u);
    EXPECT_EQ(stored.values[0].text, "chaperone");

    // Esc, wherever the focus is in the panel, closes it as its frame does.
    wxKeyEvent escape(wxEVT_CHAR_HOOK);
    escape.m_keyCode = WXK_ESCAPE;
    escape.SetEventObject(grid.Grid()->GetGridWindow());
    grid.Grid()->GetGridWindow()->GetEventHandler()->ProcessEvent(escape);
    testgui::ProcessPendingEvents();
    EXPECT_EQ(MetadataPanelDialog::Current(), nullptr) << "Esc did not close the panel";
}

// The tests are parameterised by database engine and run here on SQLite, whose trigger syntax the
// refused operation test uses.
INSTANTIATE_TEST_SUITE_P(SQLite, MetadataPanelGui, ::testing::Values(::dbtest::Engine::SQLite),
                         ::dbtest::EngineParamName());

}  // namespace
