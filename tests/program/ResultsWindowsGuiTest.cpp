// The results and metadata windows as the running program reaches them with
// the batch experiment: the experiment manager (File > Open Experiment...)
// shows and edits the experiment's annotations; the analysis-sets window
// (Tools > Analysis Sets...) highlights the spots of a changed set in the
// zoom view; the metadata panel (Metadata...) closes before the operation
// history shows an earlier state; the range-condition grid's group list and
// parameter choice edit a condition that the window's close stores.
#include "gui/CommandIds.h"
#include "app/GuiServices.h"
#include "app/MainFrame.h"
#include "app/OperationHistoryDialog.h"
#include "core/analysisset/AnalysisSet.h"
#include "core/database/DatabaseManager.h"
#include "core/experiment/ExperimentStore.h"
#include "core/gel/Gel.h"
#include "core/journal/OperationHistoryRows.h"
#include "core/spot/Spot.h"
#include "core/spot/SpotList.h"
#include "metadata/MetadataGridPanel.h"
#include "metadata/MetadataPanelDialog.h"
#include "metadata/MetadataTextValueDialog.h"
#include "metadata/MetadataTreeCtrl.h"
#include "model/metadata/MetadataEntity.h"
#include "model/metadata/MetadataKey.h"
#include "model/metadata/MetadataRegistry.h"
#include "model/metadata/ObjectAnnotations.h"
#include "results/AnalysisSetFrame.h"
#include "results/AnalysisSetTreeCtrl.h"
#include "results/RangeConditionGrid.h"
#include "model/results/AnalysisSetCommandStates.h"
#include "model/results/AnalysisSetList.h"
#include "model/results/RangeParameter.h"
#include "viewer/GelView.h"
#include "viewer/GelViewSet.h"
#include "viewer/ImageCanvas.h"
#include "viewer/OffscreenBitmap.h"
#include "viewer/ScratchBitmaps.h"
#include "workspace/ExperimentFrame.h"
#include "workspace/ExperimentManagerDialog.h"
#include "workspace/ExperimentSearchList.h"
#include "workspace/ZoomViewPanel.h"

#include "tests/program/CommandRowHelpers.h"
#include "tests/program/GtkInput.h"
#include "tests/program/ProgramHarness.h"

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include <wx/app.h>
#include <wx/button.h>
#include <wx/checklst.h>
#include <wx/combobox.h>
#include <wx/grid.h>
#include <wx/menu.h>
#include <wx/notebook.h>
#include <wx/textctrl.h>

namespace programtest {
namespace {

namespace c = analysis_set_commands;

using rows::ChooseWindowMenuItem;

// The pixels of the box around a spot's circle as the view painted it last,
// counted by pen: the highlight pen (128, 255, 0) by a green well above its
// blue, the usual spot pens by a blue at least their green and a red well
// below it (the circles are drawn smoothed over the grey gel).
struct PenPixels {
    int highlight = 0;
    int usual = 0;
};

PenPixels PenPixelsAround(GelView& view, const Spot& spot)
{
    ImageCanvas& canvas = view.GetCanvas();
    view.Redraw();
    canvas.PaintNow();
    EXPECT_EQ(GetScratchBitmapOwner(), &canvas) << "the view painted last";
    const wxImage image = GetScratchBitmap(&canvas, 0, 0, 0).GetBitmap().ConvertToImage();
    const double zoom = canvas.GetZoom();
    const wxPoint centre(static_cast<int>((spot.x + 0.5) * zoom) - canvas.GetLastOriginX(),
                         static_cast<int>((spot.y + 0.5) * zoom) - canvas.GetLastOriginY());
    const int r = static_cast<int>(spot.r * zoom + 1) + 2;
    PenPixels pixels;
    for (int y = std::max(centre.y - r, 0); y <= std::min(centre.y + r, image.GetHeight() - 1); ++y) {
        for (int x = std::max(centre.x - r, 0); x <= std::min(centre.x + r, image.GetWidth() - 1); ++x) {
            const int red = image.GetRed(x, y);
            const int green = image.GetGreen(x, y);
            const int blue = image.GetBlue(x, y);
            if (green - blue > 60)
                ++pixels.highlight;
            else if (blue >= green && blue - red > 30)
                ++pixels.usual;
        }
    }
    return pixels;
}

wxPoint ClientOf(GelView& view, const Spot& spot)
{
    ImageCanvas& canvas = view.GetCanvas();
    const double zoom = canvas.GetZoom();
    return {static_cast<int>((spot.x + 0.5) * zoom) - canvas.GetLastOriginX(),
            static_cast<int>((spot.y + 0.5) * zoom) - canvas.GetLastOriginY()};
}

class ResultsWindowsGui : public ProgramGui {
protected:
    int ExperimentId()
    {
        const std::string name = kBatchExperiment;
        return ExperimentStore(Database()).FindExperimentByName(&name, 0);
    }

    // Tools > Analysis Sets..., then New > Analysis Set in its menu bar.
    AnalysisSetFrame* OpenSetsWithNewSet()
    {
        if (!ChooseMenuItem(cmd::kAnalysisSets)) {
            ADD_FAILURE() << "Tools > Analysis Sets... is disabled";
            return nullptr;
        }
        AnalysisSetFrame* window = rows::ShownWindow<AnalysisSetFrame>();
        if (window == nullptr) {
            ADD_FAILURE() << "the menu opened no analysis-sets window";
            return nullptr;
        }
        testgui::Settle(*window);
        const int sets = window->List().SetCount();
        EXPECT_TRUE(ChooseWindowMenuItem(*window, c::kNewSet)) << "New > Analysis Set is disabled";
        EXPECT_EQ(window->List().SetCount(), sets + 1);
        return window;
    }
};

// ---- the experiment manager ------------------------------------------------

TEST_P(ResultsWindowsGui, TheManagerFromTheMenuShowsTheBatchExperimentsAnnotationsAndStoresAnEdit)
{
    // No batch command annotates: the annotations are made through the
    // metadata layer on the program's own connection, then forgotten, so
    // that the manager shows what is stored.
    const int id = ExperimentId();
    ASSERT_GT(id, 0);
    SetMetadataCore(Frame().Services());
    MetadataKey made("Operator", kEntityExperiment, kValueTypeSingleLine);
    made.SetUrlPrefix("https://lab.example/");
    ASSERT_TRUE(made.Create());
    const int operatorKey = GetMetadataRegistry().File(made).GetId();
    ObjectAnnotations& annotations = GetObjectAnnotations(id, id, kEntityExperiment);
    annotations.Get(operatorKey);
    ASSERT_TRUE(annotations.SetValues(
        operatorKey, {MetadataValue{"Ada", "night shift", "ada", false}, MetadataValue{"Grace", "", "grace", false}},
        false));
    ASSERT_TRUE(SetDescriptionAnnotation("Six generated gels", "", "", kEntityExperiment, id, id, false, false));
    ClearAnnotationCache();

    const int modifies = Operations("MD_ANNOT_MODIFY");
    std::vector<std::vector<std::string>> shown;
    bool enabledBefore = true;
    std::string title;
    // The manager runs modally; inside it the batch experiment's row is
    // clicked, its grid read, the second value of "Operator" clicked (the
    // text dialog, answered below, edits it), and the manager cancelled.
    testgui::ExpectModal(testgui::RunModalThen([&](wxDialog& dialog) {
        auto& manager = dynamic_cast<ExperimentManagerDialog&>(dialog);
        manager.CallAfter([&] {
            ExperimentSearchList& list = *manager.List();
            MetadataGridPanel& metadata = *manager.MetadataGrid();
            wxGrid& grid = *metadata.Grid();
            enabledBefore = grid.IsEnabled();
            for (int row = 0; row < list.RowCount(); ++row) {
                if (list.NameOf(row) == kBatchExperiment)
                    testgui::SelectListRow(list, row);
            }
            for (int line = 0; line < 4; ++line) {
                std::vector<std::string> cells;
                for (int column = 0; column < 4; ++column)
                    cells.push_back(grid.GetCellValue(line, column).utf8_string());
                shown.push_back(cells);
            }
            EXPECT_EQ(metadata.ObjectId(), id);
            EXPECT_TRUE(grid.IsEnabled());
            testgui::SaveScreenshot(manager, "program-experiment-manager-metadata");
            // A left click on the value cell, as the grid reports it.
            wxGridEvent click(grid.GetId(), wxEVT_GRID_CELL_LEFT_CLICK, &grid, 2, 1);
            grid.GetEventHandler()->ProcessEvent(click);
            EXPECT_EQ(grid.GetCellValue(1, 1), "Grace H.") << "the grid shows the stored value";
            testgui::Click(*manager.FindWindow(ExperimentManagerDialog::kCancelId));
        });
    }));
    testgui::ExpectModal([&title](wxDialog& dialog) {
        title = dialog.GetTitle().utf8_string();
        auto& text = dynamic_cast<MetadataTextValueDialog&>(dialog);
        EXPECT_EQ(text.TextField()->GetValue(), "Grace");
        text.TextField()->SetValue("Grace H.");
        return MetadataTextValueDialog::kOk;
    });
    ASSERT_TRUE(ChooseMenuItem(cmd::kOpenExperiment)) << "File > Open Experiment... is disabled";
    EXPECT_FALSE(enabledBefore) << "no experiment selected yet";

    // Keys in byte order, a line per value, the URL the key's prefix and
    // the value's suffix.
    const std::vector<std::vector<std::string>> expected = {
        {"Description", "Six generated gels", "", ""},
        {"Operator", "Ada", "https://lab.example/ada", "night shift"},
        {"", "Grace", "https://lab.example/grace", ""},
        {"", "", "", ""},
    };
    ASSERT_EQ(shown.size(), expected.size());
    for (std::size_t line = 0; line < expected.size(); ++line) {
        SCOPED_TRACE(line);
        EXPECT_EQ(shown[line], expected[line]);
    }
    EXPECT_EQ(title, "Edit [Operator]");
    EXPECT_EQ(Operations("MD_ANNOT_MODIFY"), modifies + 1) << "the edit is one stored operation";
    ForgetObjectAnnotations(id, id, kEntityExperiment);
    const MetadataAnnotation& stored = GetObjectAnnotations(id, id, kEntityExperiment).Get(operatorKey);
    ASSERT_EQ(stored.values.size(), 1u);
    EXPECT_EQ(stored.values[0].text, "Grace H.");
    EXPECT_EQ(stored.values[0].urlSuffix, "grace");
}

// ---- the analysis-set highlight ----------------------------------------------

TEST_P(ResultsWindowsGui, SpotsAddedInTheAnalysisSetsWindowAreHighlightedInTheZoomView)
{
    EnterState(State::Step111);
    ASSERT_FALSE(HasFatalFailure());
    GelView* view = ShownGelView();
    ASSERT_NE(view, nullptr) << "no gel view in the zoom view";
    Gel* gel = view->GetGel();
    ASSERT_NE(gel, nullptr);
    GelViewSet& views = Window()->GetZoomView()->GetViewSet();
    ASSERT_TRUE(ChooseMenuItem(cmd::kDeselectAllSpots)) << "Edit > Deselect All Spots is disabled";

    // Two spots of the gel in the view, well apart: the one a click will
    // put in the set, and another (where the view painted them).
    testgui::Settle(Frame());
    view->Redraw();
    view->GetCanvas().PaintNow();
    const wxSize client = view->GetCanvas().GetClientSize();
    std::vector<const Spot*> candidates;
    for (const Spot& spot : gel->Spots().Spots()) {
        const wxPoint at = ClientOf(*view, spot);
        const int margin = static_cast<int>(spot.r * view->GetCanvas().GetZoom()) + 6;
        if (spot.active && spot.GetSuperSpot() != nullptr && at.x > margin && at.y > margin &&
            at.x < client.x - margin && at.y < client.y - margin)
            candidates.push_back(&spot);
    }
    ASSERT_GE(candidates.size(), 2u) << "too few spots in the view of " << client.x << " x " << client.y
                                     << " at zoom " << view->GetCanvas().GetZoom() << ", of "
                                     << gel->Spots().Spots().size() << " spots";
    const Spot& member = *candidates.front();
    const Spot* other = nullptr;
    const wxPoint memberAt = ClientOf(*view, member);
    const int apart = 4 * (static_cast<int>(member.r * view->GetCanvas().GetZoom()) + 6);
    for (const Spot* spot : candidates) {
        const wxPoint at = ClientOf(*view, *spot);
        if (spot->GetSuperSpot() != member.GetSuperSpot() &&
            std::abs(at.x - memberAt.x) + std::abs(at.y - memberAt.y) > apart) {
            other = spot;
            break;
        }
    }
    ASSERT_NE(other, nullptr) << "no second spot away from the first";

    // Before: no set is shown, the spots are drawn in the usual pen.
    EXPECT_EQ(PenPixelsAround(*view, *other).highlight, 0);
    EXPECT_GT(PenPixelsAround(*view, *other).usual, 0);

    AnalysisSetFrame* window = OpenSetsWithNewSet();
    ASSERT_NE(window, nullptr);
    // A new set holds every superspot; "Remove visible spots" empties it:
    // every spot of the gel turns to the highlight pen.
    ASSERT_TRUE(ChooseWindowMenuItem(*window, c::kRemoveVisibleSpots)) << "Remove visible spots is disabled";
    EXPECT_TRUE(window->IsHighlighting());
    EXPECT_GT(PenPixelsAround(*view, member).highlight, 0);
    EXPECT_GT(PenPixelsAround(*view, *other).highlight, 0);

    // A click on the spot in the view selects it alone, as a person
    // selects it; "Add selected spots" makes it the set's member, which
    // stands out in the usual pen among all other spots.
    ImageCanvas& canvas = view->GetCanvas();
    testgui::SendMouse(canvas, wxEVT_MOTION, memberAt.x, memberAt.y);
    testgui::SendMouse(canvas, wxEVT_LEFT_DOWN, memberAt.x, memberAt.y);
    testgui::SendMouse(canvas, wxEVT_LEFT_UP, memberAt.x, memberAt.y);
    RunIdle();
    EXPECT_TRUE(member.selected) << "the click did not select the spot";
    EXPECT_FALSE(other->selected) << "the click left the other spots selected";
    ASSERT_TRUE(ChooseWindowMenuItem(*window, c::kAddSelectedSpots)) << "Add selected spots is disabled";
    EXPECT_TRUE(views.GetShowUnmarkedSpots());
    const PenPixels memberPixels = PenPixelsAround(*view, member);
    const PenPixels otherPixels = PenPixelsAround(*view, *other);
    EXPECT_EQ(memberPixels.highlight, 0);
    EXPECT_GT(memberPixels.usual, 0);
    EXPECT_GT(otherPixels.highlight, 0);
    EXPECT_EQ(otherPixels.usual, 0);
    testgui::SaveScreenshot(*window, "program-analysis-sets-after-add");
    // The floating window would cover the views in the picture of the
    // main window.
    window->Hide();
    Screenshot("program-analysis-set-highlight");
    window->Show();

    // Closing the window ends the highlight.
    window->Close();
    RunIdle();
    EXPECT_FALSE(views.GetShowUnmarkedSpots());
}

// ---- the metadata panel and the operation history ---------------------------

TEST_P(ResultsWindowsGui, TheMetadataPanelFromTheMenuClosesBeforeTheHistoryShowsAnEarlierState)
{
    EnterState(State::Step111);
    ASSERT_FALSE(HasFatalFailure());
    const int id = ExperimentId();
    ASSERT_TRUE(ChooseMenuItem(cmd::kMetadataPanel)) << "Metadata... is disabled";
    MetadataPanelDialog* panel = rows::ShownWindow<MetadataPanelDialog>();
    ASSERT_NE(panel, nullptr) << "the menu opened no metadata panel";
    ASSERT_EQ(MetadataPanelDialog::Current(), panel);
    // The experiment's item, selected as a click selects it.
    const wxTreeItemId item = panel->Tree()->FindObjectItem(id, id, kEntityExperiment, 0);
    ASSERT_TRUE(item.IsOk()) << "the open experiment has no item in the panel's tree";
    panel->Tree()->SelectItem(item);
    RunIdle();
    EXPECT_EQ(panel->GridPanel()->ObjectId(), id);
    testgui::SaveScreenshot(*panel, "program-metadata-panel");

    // The history's View asks first; cancelled, nothing changes.
    std::string question;
    testgui::AnswerNextModal(wxID_CANCEL, &question);
    OperationHistoryDialog* history = OpenOperationHistory();
    ASSERT_NE(history, nullptr);
    OperationHistoryList& list = *history->List();
    ASSERT_GT(list.GetItemCount(), 0);
    testgui::SelectListRow(list, list.GetItemCount() - 1);
    testgui::Click(*history->ViewButton());
    RunIdle();
    EXPECT_EQ(question.rfind("Information: There are dialogs open which could be affected", 0), 0u) << question;
    EXPECT_EQ(Database().HistoryOperation(), 0) << "a cancelled question started the history view";
    EXPECT_EQ(MetadataPanelDialog::Current(), panel);
    testgui::SaveScreenshot(*history, "program-operation-history-over-metadata-panel");

    // Agreed, the panel closes (it would go on showing the present values)
    // and the database shows the earlier state.
    testgui::AnswerNextModal(wxID_OK, &question);
    testgui::Click(*history->ViewButton());
    RunIdle();
    EXPECT_EQ(question.rfind("Information: There are dialogs open which could be affected", 0), 0u) << question;
    EXPECT_NE(Database().HistoryOperation(), 0) << "the history view did not start";
    EXPECT_EQ(MetadataPanelDialog::Current(), nullptr);
    EXPECT_EQ(rows::ShownWindow<MetadataPanelDialog>(), nullptr) << "the metadata panel stayed open";
    // Over the earlier state no panel opens again, so none meets the Undo.
    EXPECT_FALSE(MenuItem(cmd::kMetadataPanel).reachable);
}

// ---- the range-condition grid's editors --------------------------------------

TEST_P(ResultsWindowsGui, TheConditionGridsGroupListAndParameterChoiceEditAConditionTheCloseStores)
{
    EnterState(State::Step111);
    ASSERT_FALSE(HasFatalFailure());
    AnalysisSetFrame* window = OpenSetsWithNewSet();
    ASSERT_NE(window, nullptr);
    AnalysisSetList& list = window->List();
    AnalysisSet* set = list.SetAt(list.SetCount() - 1);
    ASSERT_NE(set, nullptr);
    const int32_t setId = set->Id();
    ASSERT_TRUE(ChooseWindowMenuItem(*window, c::kNewCondition)) << "New > Range Condition is disabled";
    ASSERT_EQ(set->FilterCount(), 1);

    // The condition's item, selected as a click selects it: the condition
    // page shows.
    AnalysisSetTreeCtrl& tree = window->Tree();
    const wxTreeItemId setItem = tree.FindSetItem(set);
    ASSERT_TRUE(setItem.IsOk());
    tree.Expand(setItem);
    wxTreeItemIdValue cookie;
    const wxTreeItemId condition = tree.GetFirstChild(setItem, cookie);
    ASSERT_EQ(tree.KindOf(condition), AnalysisSetTreeCtrl::Kind::Condition);
    tree.UnselectAll();
    tree.SelectItem(condition);
    RunIdle();
    testgui::Settle(*window);
    ASSERT_EQ(window->Notebook().GetSelection(), 1) << "a condition item opens the condition page";
    RangeConditionGrid& grid = window->ConditionGrid();

    // The editors open on the current cell as a click on it opens them;
    // leaving the cell stores the value.
    const auto beginEdit = [&](int column) {
        grid.SetFocus();
        grid.SetGridCursor(0, column);
        grid.EnableCellEditControl();
        RunIdle();
    };
    const auto endEdit = [&] {
        grid.SaveEditControlValue();
        grid.DisableCellEditControl();
        RunIdle();
    };
    const auto control = [&]<typename Control>(Control*) -> Control* {
        for (wxWindow* child : grid.GetGridWindow()->GetChildren()) {
            if (auto* shown = dynamic_cast<Control*>(child); shown != nullptr && shown->IsShown())
                return shown;
        }
        return nullptr;
    };

    // The group list: "ANY", "ALL", then the groups; the treated group
    // ticked (which unticks "ANY") is the condition's one group.
    beginEdit(1);
    ASSERT_TRUE(grid.IsCellEditControlShown());
    wxCheckListBox* box = control(static_cast<wxCheckListBox*>(nullptr));
    ASSERT_NE(box, nullptr);
    ASSERT_EQ(box->GetCount(), 4u);
    EXPECT_EQ(box->GetString(0), "ANY");
    EXPECT_EQ(box->GetString(1), "ALL");
    EXPECT_EQ(box->GetString(3).Lower(), kTreatedGroup);
    box->Check(3, true);
    wxCommandEvent toggled(wxEVT_CHECKLISTBOX, box->GetId());
    toggled.SetEventObject(box);
    toggled.SetInt(3);
    box->GetEventHandler()->ProcessEvent(toggled);
    EXPECT_FALSE(box->IsChecked(0));
    EXPECT_TRUE(box->IsChecked(3));
    testgui::SaveScreenshot(*window, "program-analysis-sets-group-editor");
    endEdit();
    int32_t parameter = 0;
    float lower = 0.0f;
    float upper = 0.0f;
    bool inverted = true;
    std::vector<int32_t> groups;
    ASSERT_TRUE(set->GetFilter(0, &parameter, &lower, &upper, &inverted, nullptr, groups, nullptr, nullptr));
    EXPECT_EQ(groups, (std::vector<int32_t>{1}));
    EXPECT_EQ(grid.GetCellValue(0, 1).Lower(), kTreatedGroup);

    // The parameter choice offers the parameters' titles; another one gives
    // its range as the bounds.
    beginEdit(2);
    ASSERT_TRUE(grid.IsCellEditControlShown());
    wxComboBox* choice = control(static_cast<wxComboBox*>(nullptr));
    ASSERT_NE(choice, nullptr);
    ASSERT_EQ(choice->GetCount(), list.RangeParameters().size());
    ASSERT_GE(list.RangeParameters().size(), 3u);
    const RangeParameter& frequency = *list.RangeParameters()[2];
    choice->SetSelection(2);
    testgui::SaveScreenshot(*window, "program-analysis-sets-parameter-choice");
    endEdit();
    ASSERT_TRUE(set->GetFilter(0, &parameter, &lower, &upper, &inverted, nullptr, groups, nullptr, nullptr));
    EXPECT_EQ(parameter, frequency.id);
    EXPECT_FALSE(inverted);
    EXPECT_EQ(groups, (std::vector<int32_t>{1}));
    EXPECT_EQ(grid.GetCellValue(0, 2), wxString::FromUTF8(frequency.title));
    const int frequencyId = frequency.id;
    const float frequencyUpper = upper;

    // The window's close stores the set: the experiment closed and opened
    // again reads the edited condition.
    window->Close();
    RunIdle();
    ASSERT_TRUE(ChooseMenuItem(cmd::kCloseExperiment)) << "File > Close Experiment is disabled";
    ASSERT_TRUE(WaitUntil([this] { return Window() == nullptr; }, "the experiment window to close"));
    ASSERT_NE(OpenBatchExperiment(), nullptr);
    ASSERT_TRUE(ChooseMenuItem(cmd::kAnalysisSets)) << "Tools > Analysis Sets... is disabled";
    AnalysisSetFrame* again = rows::ShownWindow<AnalysisSetFrame>();
    ASSERT_NE(again, nullptr);
    const AnalysisSet* stored = nullptr;
    for (int i = 0; i < again->List().SetCount(); ++i) {
        if (again->List().SetAt(i)->Id() == setId)
            stored = again->List().SetAt(i);
    }
    ASSERT_NE(stored, nullptr) << "the new set was not stored";
    ASSERT_EQ(stored->FilterCount(), 1);
    ASSERT_TRUE(stored->GetFilter(0, &parameter, &lower, &upper, &inverted, nullptr, groups, nullptr, nullptr));
    EXPECT_EQ(parameter, frequencyId);
    EXPECT_EQ(groups, (std::vector<int32_t>{1}));
    EXPECT_FALSE(inverted);
    EXPECT_FLOAT_EQ(upper, frequencyUpper);
}

TQ_PROGRAM_ENGINES(ResultsWindowsGui);

}  // namespace
}  // namespace programtest
