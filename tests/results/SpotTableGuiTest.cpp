// The spot table on a batch-made experiment (two groups of two generated
// gels): clicks with their selections and listener calls, keys, Escape,
// the read-only guard on every way into the cell editor, a typed name kept
// over reopening, sorting and the shown columns.
#include "core/multimatch/SuperSpot.h"
#include "results/SpotTableCtrl.h"
#include "model/results/ColumnCatalogue.h"
#include "model/results/SuperSpotGridTable.h"
#include "tests/results/BatchExperimentGui.h"
#include "viewer/SpotChangeListener.h"

#include <wx/checkbox.h>
#include <wx/dialog.h>
#include <wx/frame.h>

#include <algorithm>
#include <functional>
#include <set>
#include <vector>

namespace {

// Keeps the spot events in the order they come, so a test can compare the whole sequence of
// reasons. The single Spot argument is dropped, and the other callbacks do nothing.
class RecordingListener : public SpotChangeListener {
public:
    void OnCurrentGelChanged(Gel*) override {}
    void OnSpotEvent(SuperSpot* superSpot, Spot*, Gel* gel, int reason) override
    {
        calls.push_back({superSpot, gel, reason});
    }
    void RefreshCharts() override {}
    void SetTableFlag(bool) override {}

    struct Call {
        SuperSpot* superSpot;
        Gel* gel;
        int reason;
    };
    std::vector<Call> calls;
};

// Counts the calls and nothing else. The counts grow over a whole test, so a check on one step
// must compare with the count taken before it.
class RecordingViews : public SpotTableViews {
public:
    void CenterViewsOn(SuperSpot*, Gel*) override { ++centred; }
    void ForwardKey(wxKeyEvent&) override { ++forwarded; }
    void RedrawViews() override { ++redrawn; }
    int centred = 0;
    int forwarded = 0;
    int redrawn = 0;
};

class SpotTableGui : public BatchExperimentGui {
protected:
    void SetUp() override
    {
        BatchExperimentGui::SetUp();
        // A skip or a fatal failure in the base SetUp merely returns from that function. Without
        // this check MakeTable would go on with a frame or list that was perhaps never made.
        if (IsSkipped() || HasFatalFailure())
            return;
        MakeTable();
    }

    void MakeTable()
    {
        // The frame is kept low on purpose: the scroll tests need more rows than fit, otherwise
        // the view could not move away from row 0.
        frame_->SetClientSize(900, 160);
        // The editable texts are hidden by default.
        list_->GetTable().SetColumnVisible(column_id::kName, true);
        // The table is a child window of the frame, which owns it. table_ is a plain pointer for
        // use in the tests, and nothing in this class deletes it.
        table_ = new SpotTableCtrl(frame_, *list_);
        table_->SetListener(&listener_);
        table_->SetViews(&views_);
        table_->RebuildTable();
        frame_->Show();
        frame_->Layout();
        // Sets the size directly, so that the scroll positions do not depend on a size event
        // having reached the table.
        table_->SetSize(frame_->GetClientSize());
        testgui::ProcessPendingEvents();
    }

    // The model counts data rows from 0, while grid row 0 shows the gel names. Grid row 2 is
    // therefore data row 1.
    SuperSpotGridTable& Model() { return table_->GetTableModel(); }

    // The data rows whose superspot is wholly selected.
    std::set<int> SelectedRows()
    {
        std::set<int> rows;
        for (int i = 0; i < Model().GetRowCount(); ++i) {
            if (Model().GetRowSuperSpot(i)->AreAllSpotsSelected())
                rows.insert(i);
        }
        return rows;
    }

    // Looks the column up through grid row 1, the first data row, and returns its grid position. A
    // hidden column is not found and gives -1, so callers check the result before using it.
    int ColumnOf(int id)
    {
        for (int c = 0; c < table_->GetNumberCols(); ++c) {
            const CellLocation cell = Model().LocateCell(1, c);
            if (cell.column != nullptr && cell.column->id == id)
                return c;
        }
        return -1;
    }

    // Sends a made-up key event straight to the table's handler, without needing the keyboard
    // focus. F2 and typing are sent as wxEVT_CHAR, the other keys as wxEVT_KEY_DOWN.
    void SendKey(int code, wxEventType type = wxEVT_KEY_DOWN)
    {
        wxKeyEvent key(type);
        key.m_keyCode = code;
        // Special keys such as WXK_END have codes above the ASCII range and no character, so they
        // get 0 here.
        key.m_uniChar = code < 128 ? code : 0;
        key.SetEventObject(table_);
        table_->GetEventHandler()->ProcessEvent(key);
        testgui::ProcessPendingEvents();
    }

    // The position is in scroll steps, not pixels, which is why one press of Down is expected to
    // give exactly 1.
    int ViewStartY()
    {
        int x = 0;
        int y = 0;
        table_->GetViewStart(&x, &y);
        return y;
    }

    SpotTableCtrl* table_ = nullptr;
    RecordingListener listener_;
    RecordingViews views_;
};

TEST_P(SpotTableGui, ClickSequencesSelectSuperSpotsAndTellTheListener)
{
    // The highest grid row clicked below is 5, which is data row 4.
    ASSERT_GE(Model().GetRowCount(), 6);
    // Clicks are given as grid rows but the expected selection as data rows, one lower: clicks on
    // 2 and 4 select {1, 3}.
    struct Click {
        int row;  // grid row
        bool control = false;
        bool shift = false;
    };
    struct Row {
        const char* name;
        std::vector<Click> clicks;
        std::set<int> selected;  // data rows
        std::vector<int> reasons;
    };
    // A plain click reports 123 and a click that extends the selection reports 124. Shift takes
    // the range from the earlier click in either direction: from grid row 2 to 5, or from 5 to 2,
    // gives data rows 1 to 4. A deselecting click reports nothing, so its case has three clicks
    // but two reasons.
    const Row rows[] = {
        {"a plain click selects one superspot", {{2}}, {1}, {123}},
        {"a second plain click replaces the selection", {{2}, {4}}, {3}, {123, 123}},
        {"control adds to the selection", {{2}, {4, true}}, {1, 3}, {123, 124}},
        {"control on a selected one deselects it silently", {{2}, {4, true}, {4, true}}, {1}, {123, 124}},
        {"shift selects down to the clicked row", {{2}, {5, false, true}}, {1, 2, 3, 4}, {123, 124}},
        {"shift selects up to the clicked row", {{5}, {2, false, true}}, {1, 2, 3, 4}, {123, 124}},
        {"shift without a plain click before does nothing", {{3, false, true}}, {}, {}},
        {"the gel-name row does nothing", {{0}}, {}, {}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // A fresh table: no highlighted superspot, nothing selected.
        Model().ClearSpotSelection();
        // Needed for the case of shift without an earlier click: a superspot still highlighted
        // from the case before would give shift a row to start from.
        table_->RebuildTable();
        listener_.calls.clear();
        for (const Click& click : row.clicks) {
            table_->ClickCell(click.row, 0, click.control, click.shift);
            // The page echoes every notification back to the table.
            if (table_->IgnoresNextShow())
                table_->ShowSuperSpot(listener_.calls.back().superSpot, listener_.calls.back().reason);
            // The echo uses the flag up, and a click that reported nothing must not set it. A flag
            // left standing would swallow the next genuine request to show a superspot.
            EXPECT_FALSE(table_->IgnoresNextShow());
        }
        EXPECT_EQ(SelectedRows(), row.selected);
        std::vector<int> reasons;
        for (const RecordingListener::Call& call : listener_.calls) {
            reasons.push_back(call.reason);
            EXPECT_EQ(call.gel, list_->Comparison().GelAt(0)) << "a superspot column gives the first gel";
        }
        EXPECT_EQ(reasons, row.reasons);
    }
    testgui::SaveScreenshot(*frame_, "spot-table-selection");
}

// The same ShowSuperSpot call is made twice. The first is taken for the echo of the click and
// changes neither scroll position nor highlight; the second scrolls and highlights.
TEST_P(SpotTableGui, ShowSuperSpotScrollsItsRowToTheTopUnlessItIsTheEcho)
{
    // The last row is out of view at the start, so scrolling to it must move the view.
    SuperSpot* last = Model().GetRowSuperSpotPointer(Model().GetRowCount() - 1);
    table_->ClickCell(2, 0, false, false);
    ASSERT_TRUE(table_->IgnoresNextShow());
    table_->ShowSuperSpot(last, SpotChangeListener::kSpotClicked);
    EXPECT_EQ(ViewStartY(), 0) << "the echo of the table's own click is ignored";
    EXPECT_NE(table_->GetHighlighted(), last);
    table_->ShowSuperSpot(last, SpotChangeListener::kSpotClicked);
    EXPECT_GT(ViewStartY(), 0);
    EXPECT_EQ(table_->GetHighlighted(), last);
    // A null superspot is allowed and removes the highlight.
    table_->ShowSuperSpot(nullptr, 0);
    EXPECT_EQ(table_->GetHighlighted(), nullptr);
}

TEST_P(SpotTableGui, KeysScrollTheTableAndEscapeClearsTheSelection)
{
    SendKey(WXK_END);
    EXPECT_GT(ViewStartY(), 0) << "End goes to the last row";
    SendKey(WXK_HOME);
    EXPECT_EQ(ViewStartY(), 0);
    SendKey(WXK_DOWN);
    EXPECT_EQ(ViewStartY(), 1);
    SendKey(WXK_UP);
    EXPECT_EQ(ViewStartY(), 0);
    SendKey('A');
    EXPECT_EQ(views_.forwarded, 1) << "other keys drive the gel views";

    table_->ClickCell(2, 0, false, false);
    table_->ClickCell(3, 0, true, false);
    ASSERT_EQ(SelectedRows().size(), 2u);
    // Earlier clicks may have asked for redraws too, so the count is taken just before Escape.
    const int redrawn = views_.redrawn;
    SendKey(WXK_ESCAPE);
    EXPECT_TRUE(SelectedRows().empty());
    EXPECT_GT(views_.redrawn, redrawn);

    // With a cell editor open Escape belongs to the editor.
    table_->ClickCell(2, 0, false, false);
    const int name = ColumnOf(column_id::kName);
    ASSERT_GE(name, 0);
    // The cursor has to be on the cell already, because it is a click on the current cell that
    // opens the editor.
    table_->SetGridCursor(2, name);
    table_->ClickCell(2, name, false, false);
    ASSERT_TRUE(table_->IsCellEditControlEnabled());
    SendKey(WXK_ESCAPE);
    // The row selected before the editor opened is still selected, so Escape did not reach the
    // table's own clearing.
    EXPECT_EQ(SelectedRows().size(), 1u);
    table_->DisableCellEditControl();
}

TEST_P(SpotTableGui, AReadOnlyExperimentOpensNoEditorByClickF2OrTyping)
{
    const int name = ColumnOf(column_id::kName);
    ASSERT_GE(name, 0);
    struct Row {
        const char* name;
        bool readOnly;
        bool editorOpens;
    };
    // The writable case shows that the three ways do open an editor. Without it the read-only case
    // could pass merely because a simulated click or key had no effect.
    for (const Row row : {Row{"writable", false, true}, Row{"read-only", true, false}}) {
        SCOPED_TRACE(row.name);
        experiment_->SetReadOnly(row.readOnly);
        struct Way {
            const char* name;
            std::function<void()> act;
        };
        // Inside the lambdas, name is the column index from the top of the test, not the label of
        // the way.
        const Way ways[] = {
            {"a click on the current cell", [&] { table_->ClickCell(3, name, false, false); }},
            {"F2", [&] { SendKey(WXK_F2, wxEVT_CHAR); }},
            {"typing", [&] { SendKey('x', wxEVT_CHAR); }},
        };
        for (const Way& way : ways) {
            SCOPED_TRACE(way.name);
            // Set again for each way, since F2 and typing act on the current cell and have no
            // position of their own.
            table_->SetGridCursor(3, name);
            way.act();
            EXPECT_EQ(table_->IsCellEditControlEnabled(), row.editorOpens);
            if (table_->IsCellEditControlEnabled()) {
                // The editor must be closed before the next way, or that way would find it already
                // open and prove nothing.
                table_->HideCellEditControl();
                table_->DisableCellEditControl();
            }
        }
    }
    experiment_->SetReadOnly(false);
}

TEST_P(SpotTableGui, ANameTypedForAnUnannotatedSuperSpotSurvivesReopening)
{
    const int name = ColumnOf(column_id::kName);
    ASSERT_GE(name, 0);
    // Data row 2 is the superspot shown in grid row 3, the row that SetCellValue is given below.
    SuperSpot* superSpot = Model().GetRowSuperSpotPointer(2);
    ASSERT_NE(superSpot, nullptr);
    ASSERT_TRUE(superSpot->Name().empty());
    // The id is copied now, because the superspot must not be used once its experiment is closed.
    const int32_t id = superSpot->DatabaseId();
    table_->SetCellValue(3, name, "Albumin");
    EXPECT_EQ(superSpot->Name(), "Albumin");

    // The table goes first, as it shows superspots that belong to the experiment about to be
    // closed.
    table_->Destroy();
    table_ = nullptr;
    CloseExperiment(experiment_);
    experiment_ = OpenCompared(experimentId_);
    ASSERT_NE(experiment_, nullptr);
    // Finding the superspot by its id in the newly opened experiment shows that the name was
    // stored, not just kept in memory.
    SuperSpot* reopened = experiment_->GetMultiMatch().FindSuperSpot(id);
    ASSERT_NE(reopened, nullptr);
    EXPECT_EQ(reopened->Name(), "Albumin");
}

TEST_P(SpotTableGui, ALabelClickSortsAndTheShownColumnsCanBeChosen)
{
    const int id = ColumnOf(column_id::kId);
    ASSERT_GE(id, 0);
    // Reads the ids in the order of the rows, so comparing two results compares two sort orders.
    auto ids = [&] {
        std::vector<int32_t> out;
        for (int i = 0; i < Model().GetRowCount(); ++i)
            out.push_back(Model().GetRowSuperSpotPointer(i)->GetDisplayId());
        return out;
    };
    // Row -1 stands for the column labels, so this is a click on a heading.
    table_->ClickCell(-1, id, false, false);
    const std::vector<int32_t> first = ids();
    table_->ClickCell(-1, id, false, false);
    std::vector<int32_t> second = ids();
    // Either direction is accepted for the first click; what counts is that the second click gives
    // the opposite one.
    EXPECT_TRUE(std::is_sorted(first.begin(), first.end()) || std::is_sorted(first.rbegin(), first.rend()));
    std::reverse(second.begin(), second.end());
    EXPECT_EQ(first, second) << "a second click reverses the order";
    table_->ClickCell(-1, -1, false, false);  // the corner does nothing
    // second was reversed in place above, so reading it backwards gives the order the table had
    // after the second click.
    EXPECT_EQ(ids(), std::vector<int32_t>(second.rbegin(), second.rend()));

    const int columns = table_->GetNumberCols();
    // The handler has to be in place before ChooseColumns, which does not return until its dialog
    // is closed. The dialog gives each check box looked up here the column id as its window id.
    testgui::ExpectModal([](wxDialog& dialog) {
        EXPECT_EQ(dialog.GetTitle(), "Shown columns");
        auto* box = dynamic_cast<wxCheckBox*>(dialog.FindWindow(column_id::kName));
        EXPECT_TRUE(box != nullptr && box->GetValue());
        if (box != nullptr)
            box->SetValue(false);
        return wxID_OK;
    });
    table_->ChooseColumns();
    EXPECT_EQ(table_->GetNumberCols(), columns - 1);
    EXPECT_EQ(ColumnOf(column_id::kName), -1);
    const std::vector<int> hidden = Model().GetHiddenColumnIds();
    EXPECT_NE(std::find(hidden.begin(), hidden.end(), column_id::kName), hidden.end());
    testgui::ProcessPendingEvents();
    testgui::SaveScreenshot(*frame_, "spot-table-columns");
}

TEST_P(SpotTableGui, AnExperimentWithoutGelsShowsAnEmptyTableThatIgnoresClicksAndKeys)
{
    // Uses its own experiment, list and table; the table_ of the fixture is left alone.
    Experiment& empty = Create("empty");
    GelComparison& comparison = empty.GetMultiMatch().Comparison();
    AnalysisSetList list(comparison);
    auto* table = new SpotTableCtrl(frame_, list);
    table->RebuildTable();
    EXPECT_EQ(table->GetTableModel().GetRowCount(), 0);
    // Without data rows even grid row 1 lies outside the table, so these clicks test the range
    // checks.
    table->ClickCell(1, 0, false, false);
    table->ClickCell(-1, 0, false, false);
    table->ClickCell(1, 0, true, true);
    table->ShowSuperSpot(nullptr, SpotChangeListener::kSpotClicked);
    wxKeyEvent end(wxEVT_KEY_DOWN);
    end.m_keyCode = WXK_END;
    table->GetEventHandler()->ProcessEvent(end);
    EXPECT_EQ(table->GetHighlighted(), nullptr);
    table->Destroy();
    // Makes the fixture's list the active one again before the local list is destroyed at the end
    // of this test.
    AnalysisSetList::SetActive(list_.get());
}

INSTANTIATE_TEST_SUITE_P(SQLite, SpotTableGui, ::testing::Values(::dbtest::Engine::SQLite),
                         ::dbtest::EngineParamName());

}  // namespace
