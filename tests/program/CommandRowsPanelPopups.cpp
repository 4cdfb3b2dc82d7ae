// The popup menus of the experiment window's panels and tables, each opened
// by a right click where a person makes it: the experiment, group and gel
// panels and the backgrounds of the group container and a gel list (the
// Tab page of the zoom view), the spot table's column labels (the Experiment
// page), the match matrix (the Pair-Matches page) and the pair-match
// window's gel views and scatter plot.
#include "tests/program/CommandRowHelpers.h"

#include "app/MainFrame.h"
#include "compare/GroupScatterPlot.h"
#include "compare/MatchMatrixCanvas.h"
#include "compare/MatchMatrixFrame.h"
#include "compare/MatchMatrixPanel.h"
#include "compare/PairMatchWindow.h"
#include "compare/RegulationFactorsFrame.h"
#include "core/experiment/Experiment.h"
#include "core/experiment/GelGroup.h"
#include "core/gel/Gel.h"
#include "gui/CommandIds.h"
#include "gui/WindowHelpers.h"
#include "metadata/MetadataPanelDialog.h"
#include "results/SpotTableCtrl.h"
#include "viewer/GelView.h"
#include "viewer/ImageCanvas.h"
#include "workspace/ExperimentFrame.h"
#include "workspace/ExperimentPanel.h"
#include "workspace/GelPanel.h"
#include "workspace/GelPanelList.h"
#include "workspace/GroupContainer.h"
#include "workspace/GroupPanel.h"
#include "workspace/OverviewChartBook.h"
#include "workspace/OverviewPage.h"
#include "workspace/ZoomViewPanel.h"

#include <algorithm>

#include <wx/grid.h>
#include <wx/notebook.h>
#include <wx/textdlg.h>

namespace {

using namespace programtest;

// The first descendant of `root` of the type that shows on the screen.
template <typename Window>
Window* ShownDescendant(wxWindow* root)
{
    if (root == nullptr)
        return nullptr;
    if (auto* window = dynamic_cast<Window*>(root); window != nullptr && window->IsShownOnScreen())
        return window;
    for (wxWindow* child : root->GetChildren()) {
        if (Window* found = ShownDescendant<Window>(child))
            return found;
    }
    return nullptr;
}

void RightClick(EffectContext& context, wxWindow& window, const wxPoint& at, bool onPress = false)
{
    testgui::SendMouse(window, wxEVT_MOTION, at.x, at.y);
    testgui::SendMouse(window, wxEVT_RIGHT_DOWN, at.x, at.y);
    if (!onPress)
        testgui::SendMouse(window, wxEVT_RIGHT_UP, at.x, at.y);
    context.program.RunIdle();
}

// The zoom view's Tab page with the panels, shown while `click` runs; the
// page shown before comes back afterwards, as a person would go back to it.
void OnPanelsPage(EffectContext& context, const std::function<void(ExperimentPanel&)>& click)
{
    ExperimentFrame* window = context.program.Window();
    if (window == nullptr)
        return;
    wxNotebook& inner = window->GetZoomView()->GetInnerNotebook();
    const int before = inner.GetSelection();
    inner.SetSelection(0);
    context.program.RunIdle();
    click(window->GetZoomView()->GetExperimentPanel());
    if (context.program.Window() == window && before >= 0 && inner.GetSelection() != before) {
        inner.SetSelection(static_cast<size_t>(before));
        context.program.RunIdle();
    }
}

void RightClickExperimentPanel(EffectContext& context)
{
    OnPanelsPage(context, [&](ExperimentPanel& panel) { RightClick(context, panel, wxPoint(30, 8)); });
}

GroupPanel* FirstGroupPanel(ExperimentPanel& panel)
{
    GroupContainer& groups = panel.GetGroupContainer();
    return groups.GetCount() > 0 ? groups.GetGroupPanel(0) : nullptr;
}

void RightClickGroupPanel(EffectContext& context)
{
    OnPanelsPage(context, [&](ExperimentPanel& panel) {
        if (GroupPanel* group = FirstGroupPanel(panel))
            RightClick(context, *group, wxPoint(30, 8));
    });
}

void RightClickGelPanel(EffectContext& context)
{
    OnPanelsPage(context, [&](ExperimentPanel& panel) {
        GroupPanel* group = FirstGroupPanel(panel);
        if (group != nullptr && group->GetGelList().GetCount() > 0)
            RightClick(context, *group->GetGelList().GetGelPanel(0), wxPoint(20, 30));
    });
}

// The backgrounds: below the last group panel, right of the last gel panel.
void RightClickGroupContainer(EffectContext& context)
{
    OnPanelsPage(context, [&](ExperimentPanel& panel) {
        GroupContainer& groups = panel.GetGroupContainer();
        const wxSize size = groups.GetClientSize();
        RightClick(context, groups, wxPoint(size.x - 4, size.y - 4));
    });
}

void RightClickGelList(EffectContext& context)
{
    OnPanelsPage(context, [&](ExperimentPanel& panel) {
        if (GroupPanel* group = FirstGroupPanel(panel)) {
            GelPanelList& list = group->GetGelList();
            const wxSize size = list.GetClientSize();
            RightClick(context, list, wxPoint(size.x - 4, size.y - 4));
        }
    });
}

// A right click on the spot table's column labels (the Experiment page's
// statistics below the zoom view).
void RightClickSpotTable(EffectContext& context)
{
    ExperimentFrame* window = context.program.Window();
    if (window == nullptr || window->GetOverviewPage() == nullptr)
        return;
    SpotTableCtrl& table = window->GetOverviewPage()->GetChartBook().GetSpotTable();
    if (!table.IsShownOnScreen())
        return;
    RightClick(context, *table.GetGridColLabelWindow(), wxPoint(table.GetRowLabelSize() + 20, 8), true);
}

// The match matrix of the Pair-Matches page; while a pair-match window shows
// there, the matrix is its first page, which is chosen.
MatchMatrixCanvas* ShownMatrix(EffectContext& context)
{
    ExperimentFrame* window = context.program.Window();
    MatchMatrixFrame* page = window != nullptr ? window->GetPairMatchesPage() : nullptr;
    if (page == nullptr || page->GetMatrixPanel() == nullptr)
        return nullptr;
    if (PairMatchWindow* pair = page->GetPairMatchWindow(); pair != nullptr && pair->IsShownOnScreen()) {
        pair->SetSelection(PairMatchWindow::kMatrixPage);
        context.program.RunIdle();
    }
    MatchMatrixCanvas& canvas = page->GetMatrixPanel()->GetCanvas();
    return canvas.IsShownOnScreen() ? &canvas : nullptr;
}

// A right click on the matrix cell of the first pair that has a match (the
// status line tells, as the pointer passes over it).
void RightClickMatchedCell(EffectContext& context)
{
    MatchMatrixCanvas* canvas = ShownMatrix(context);
    if (canvas == nullptr)
        return;
    const MatchMatrixGeometry& grid = canvas->Geometry();
    for (int row = 1; row <= grid.rows; ++row) {
        for (int column = 1; column <= grid.columns; ++column) {
            if (column == row)
                continue;
            const int x = grid.CellLeft(column) + grid.cellWidth / 2;
            const int y = grid.CellTop(row) + grid.cellHeight / 2;
            testgui::SendMouse(*canvas, wxEVT_MOTION, x, y);
            if (!context.program.Frame().GetStatusBar()->GetStatusText(0).StartsWith("Vectors:"))
                continue;
            RightClick(context, *canvas, wxPoint(x, y));
            return;
        }
    }
}

// A right click on the column header of the first gel: the group menu.
void RightClickMatrixHeader(EffectContext& context)
{
    MatchMatrixCanvas* canvas = ShownMatrix(context);
    if (canvas == nullptr)
        return;
    const MatchMatrixGeometry& grid = canvas->Geometry();
    RightClick(context, *canvas, wxPoint(grid.CellLeft(1) + grid.cellWidth / 2, grid.CellTop(0) + grid.cellHeight / 2));
}

PairMatchWindow* ShownPairMatchWindow(EffectContext& context)
{
    ExperimentFrame* window = context.program.Window();
    MatchMatrixFrame* page = window != nullptr ? window->GetPairMatchesPage() : nullptr;
    PairMatchWindow* pair = page != nullptr ? page->GetPairMatchWindow() : nullptr;
    return pair != nullptr && pair->IsShownOnScreen() ? pair : nullptr;
}

// A right click on gel A of the pair-match window (its page chosen first).
void RightClickPairGelView(EffectContext& context)
{
    PairMatchWindow* pair = ShownPairMatchWindow(context);
    if (pair == nullptr)
        return;
    pair->SetSelection(PairMatchWindow::kGelAPage);
    context.program.RunIdle();
    GelView* view = ShownDescendant<GelView>(pair);
    if (view == nullptr)
        return;
    const wxSize size = view->GetCanvas().GetClientSize();
    RightClick(context, view->GetCanvas(), wxPoint(size.x / 10, size.y * 9 / 10));
}

// A right click on the scatter plot of the pair-match window (its page
// chosen first); the plot opens its menu on the press.
void RightClickPairScatterPlot(EffectContext& context)
{
    PairMatchWindow* pair = ShownPairMatchWindow(context);
    if (pair == nullptr || !pair->HasScatterPlot())
        return;
    pair->SetSelection(PairMatchWindow::kScatterPlotPage);
    context.program.RunIdle();
    GroupScatterPlot* plot = ShownDescendant<GroupScatterPlot>(pair);
    if (plot == nullptr)
        return;
    const wxSize size = plot->GetClientSize();
    RightClick(context, *plot, wxPoint(size.x / 2, size.y / 2), true);
}

Experiment& ExperimentOf(EffectContext& context) { return context.program.Window()->GetExperiment(); }

void AddsAGroup(EffectContext& context, const std::function<void()>& send)
{
    const int before = ExperimentOf(context).GetCount();
    send();
    EXPECT_EQ(ExperimentOf(context).GetCount(), before + 1);
}

}  // namespace

TQ_COMMAND_ROWS(PanelPopups)
{
    using namespace programtest;
    using namespace programtest::rows;
    // The spot table shows on the Experiment page (not beside a pair match).
    const States spotTable = S::Step111 | S::ReadOnly | S::HistoryView;
    return {
        Popup(1009, "Experiment panel > Edit Metadata", kWindow, RightClickExperimentPanel)
            .EffectIn(S::Step111)
            .Does(ShowsWindow<MetadataPanelDialog>()),
        Popup(1010, "Experiment panel > Show/Hide Experiment ID", kWindow, RightClickExperimentPanel)
            .EffectIn(S::Step111)
            .Does([](EffectContext& context, const std::function<void()>& send) {
                const bool before = ExperimentOf(context).ShowIds();
                send();
                EXPECT_NE(ExperimentOf(context).ShowIds(), before);
            }),
        // The group and gel items follow the work-flow: groups and gels are
        // added in the first step only.
        Popup(cmd::kAddNewGroup, "Experiment panel > Add New Group", S::Step101 | S::Mfa, RightClickExperimentPanel)
            .EffectIn(S::Step101)
            .Does(AddsAGroup)
            .Destructive(),
        Popup(cmd::kAddNewGroup, "Group container > Add New Group", S::Step101 | S::Mfa, RightClickGroupContainer)
            .EffectIn(S::Step101)
            .Does(AddsAGroup)
            .Destructive(),
        Popup(1009, "Group panel > Edit Metadata", kWindow, RightClickGroupPanel)
            .EffectIn(S::Step101)
            .Does(ShowsWindow<MetadataPanelDialog>()),
        Popup(cmd::kSetGroupName, "Group panel > Set Group Name", kWritable, RightClickGroupPanel)
            .EffectIn(S::Step101)
            .Does([](EffectContext& context, const std::function<void()>& send) {
                const int before = context.program.Operations("MODIFY_GROUP_NAME");
                std::string offered;
                testgui::ExpectModal([&](wxDialog& dialog) {
                    auto& entry = dynamic_cast<wxTextEntryDialog&>(dialog);
                    offered = entry.GetValue().utf8_string();
                    entry.SetValue("renamed");
                    return static_cast<int>(wxID_OK);
                });
                send();
                EXPECT_EQ(offered, kControlGroup) << "the group's name is offered";
                EXPECT_EQ(context.program.Operations("MODIFY_GROUP_NAME"), before + 1);
                EXPECT_EQ(ExperimentOf(context).Item(0)->Name(), "renamed");
            })
            .Destructive(),
        Popup(cmd::kAddNewImages, "Group panel > Add New Images", S::Step101 | S::Mfa, RightClickGroupPanel)
            .EffectIn(S::Step101)
            .Opens("Select image file"),
        Popup(cmd::kAddNewImages, "Gel list > Add new gels", S::Step101 | S::Mfa, RightClickGelList)
            .EffectIn(S::Step101)
            .Opens("Select image file"),
        Popup(1009, "Gel panel > Edit Metadata", kWindow, RightClickGelPanel)
            .EffectIn(S::Step101)
            .Does(ShowsWindow<MetadataPanelDialog>()),
        // The first gel and a Ctrl-clicked second one of another group form
        // a set of their own, the first as its pooled standard.
        Popup(cmd::kLinkMfaGels, "Gel panel > Link MFA Gels", S::Mfa, RightClickGelPanel)
            .Does([](EffectContext& context, const std::function<void()>& send) {
                OnPanelsPage(context, [&](ExperimentPanel&) {
                    context.program.ClearGelPanelSelection();
                    context.program.ClickGelPanel(0, 0);
                    context.program.ClickGelPanel(1, 1, true);
                });
                Experiment& experiment = ExperimentOf(context);
                Gel* first = experiment.Item(0)->Item(0);
                Gel* second = experiment.Item(1)->Item(1);
                ASSERT_NE(first->GetMfaIndex(), second->GetMfaIndex()) << "the two gels are in one set already";
                const int before = context.program.Operations("SET_MFA_TRIPLET");
                send();
                EXPECT_EQ(context.program.Operations("SET_MFA_TRIPLET"), before + 1);
                EXPECT_EQ(first->GetMfaIndex(), second->GetMfaIndex()) << "the gels are in no set of their own";
                EXPECT_TRUE(first->IsIpsGel()) << "the first gel is not the set's pooled standard";
            })
            .Destructive(),

        Popup(SpotTableCtrl::kSetReferenceGroups, "Spot table > Set reference groups...", spotTable,
              RightClickSpotTable)
            .EffectIn(S::Step111)
            .Opens("Set reference groups"),
        Popup(SpotTableCtrl::kChooseColumns, "Spot table > Columns...", spotTable, RightClickSpotTable)
            .EffectIn(S::Step111)
            .Opens("Shown columns"),
        Popup(SpotTableCtrl::kMetadata, "Spot table > Metadata...", kNone, RightClickSpotTable)
            .Note("needs exactly one selected superspot; the states select none or all"),

        Popup(MatchMatrixCanvas::kRemoveMatch, "Match matrix > Remove match", kPairMatchWindow, RightClickMatchedCell)
            // Matches are edited in their own step; at the analysis step the
            // journal refuses and says where.
            .EffectIn(S::PairMatch)
            .Opens("This operation is available in following steps:\n- Match Editing", wxID_OK),
        Popup(MatchMatrixCanvas::kRemoveMatch, "Match matrix > Remove match at the match editing step", kPairMatchWindow,
              RightClickMatchedCell)
            .EffectIn(S::Step105)
            .Writes("REMOVE_MATCH")
            .Destructive(),
        Popup(1, "Match matrix > column header > first group", kPairMatchWindow, RightClickMatrixHeader)
            .EffectIn(S::PairMatch)
            .Does([](EffectContext& context, const std::function<void()>& send) {
                send();
                // Opened again, the menu checks the group the columns show.
                PopupSeen seen;
                context.program.AnswerNextPopup(0, seen);
                RightClickMatrixHeader(context);
                SetPopupPresenter({});
                ASSERT_TRUE(seen.shown);
                EXPECT_EQ(seen.checkedIds, std::vector<int>{1});
            }),

        Popup(gel_view_commands::kConfirmMatches, "Pair-match gel view > Manual Matching > Confirm Matches of Selected",
              kNone, RightClickPairGelView)
            .Note("needs a spot selection in the pair-match window; the pair match state has none"),
        Popup(GroupScatterPlot::kShowOnlySelected, "Pair scatter plot > Show only selected spots", kPairMatchWindow,
              RightClickPairScatterPlot)
            .EffectIn(S::PairMatch)
            .Does([](EffectContext& context, const std::function<void()>& send) {
                send();
                // Opened again, the menu shows the check the item got.
                PopupSeen seen;
                context.program.AnswerNextPopup(0, seen);
                RightClickPairScatterPlot(context);
                SetPopupPresenter({});
                ASSERT_TRUE(seen.shown);
                EXPECT_NE(std::find(seen.checkedIds.begin(), seen.checkedIds.end(), GroupScatterPlot::kShowOnlySelected),
                          seen.checkedIds.end());
            }),
        Popup(GroupScatterPlot::kCopyToClipboard, "Pair scatter plot > Copy to clipboard", kPairMatchWindow,
              RightClickPairScatterPlot)
            .EffectIn(S::PairMatch)
            .Does(PutsAPictureOnTheClipboard),
        Popup(GroupScatterPlot::kAdjustLines, "Pair scatter plot > Adjust lines and colors", kNone,
              RightClickPairScatterPlot)
            .Note("an item of the group scatter plot of the Experiment page; a pair's plot has no such item"),
    };
}
