// The gel panels and the zoom view's "Tab" page under a person's mouse: the
// clicks on the panels are the X server's button events (a double click is
// what GDK makes of two quick ones), the view tools are clicked in the
// views' own tool rows.
// A plain click selects one gel across all groups, Ctrl adds or takes away
// one; a double click takes the gel to the "Tab" page; the overview and 3-D
// tools of a view there leave that view's page shown.
#include "core/experiment/Experiment.h"
#include "core/experiment/GelGroup.h"
#include "core/gel/Gel.h"
#include "gui/widgets/ComponentPanel.h"
#include "viewer/GelGrid.h"
#include "viewer/GelTableBook.h"
#include "viewer/GelView.h"
#include "viewer/ImageCanvas.h"
#include "viewer/ViewCommands.h"
#include "viewer/View3DWindow.h"
#include "viewer/ZoomToolbar.h"
#include "workspace/ExperimentFrame.h"
#include "workspace/ExperimentPanel.h"
#include "workspace/GelPanel.h"
#include "workspace/GelPanelList.h"
#include "workspace/GroupContainer.h"
#include "workspace/GroupPanel.h"
#include "workspace/ZoomViewPanel.h"

#include "tests/program/GtkInput.h"
#include "tests/program/ProgramHarness.h"

#include <functional>
#include <string>
#include <vector>

#include <wx/evtloop.h>
#include <wx/notebook.h>
#include <wx/slider.h>
#include <wx/stattext.h>
#include <wx/toolbar.h>

namespace programtest {
namespace {

constexpr int kTabPage = 2;
constexpr int kShowOverviewTool = view_commands::kOverview;

class GelPanelMouseGui : public ProgramGui {
protected:
    Gel* GelAt(int group, int gel) { return Window()->GetExperiment().Item(group)->Item(gel); }

    // The gels whose panels show themselves selected, group by group.
    std::vector<Gel*> SelectedPanels()
    {
        std::vector<Gel*> gels;
        GroupContainer& groups = Window()->GetZoomView()->GetExperimentPanel().GetGroupContainer();
        for (int group = 0; group < groups.GetCount(); ++group) {
            GelPanelList& list = groups.GetGroupPanel(group)->GetGelList();
            for (int gel = 0; gel < list.GetCount(); ++gel) {
                if (list.GetGelPanel(gel)->IsSelected())
                    gels.push_back(list.GetGelPanel(gel)->GetGel());
            }
        }
        return gels;
    }
};

// Two gels of the control group selected, then a plain click on a treated
// gel: the window's selection, which every gel command reads, used to keep
// all three.
TEST_P(GelPanelMouseGui, APlainClickSelectsOnlyItsGelInEveryGroupAndCtrlTogglesOne)
{
    EnterState(State::Step101);
    ASSERT_FALSE(HasFatalFailure());
    ShowPanelsWithNoGelSelected();
    ASSERT_FALSE(HasFatalFailure());
    struct Click {
        const char* name;
        int group;
        int gel;
        bool ctrl;
        std::vector<std::pair<int, int>> selected;  // (group, gel) afterwards, in panel order
    };
    const Click clicks[] = {
        {"plain click on ctl1", 0, 0, false, {{0, 0}}},
        {"Ctrl-click on ctl2 adds it", 0, 1, true, {{0, 0}, {0, 1}}},
        {"plain click on trt1 leaves only trt1", 1, 0, false, {{1, 0}}},
        {"Ctrl-click on ctl1 adds it across the groups", 0, 0, true, {{0, 0}, {1, 0}}},
        {"Ctrl-click on trt1 takes it away", 1, 0, true, {{0, 0}}},
        {"plain click on trt1 again", 1, 0, false, {{1, 0}}},
        {"plain click on ctl2 leaves only ctl2", 0, 1, false, {{0, 1}}},
    };
    for (const Click& click : clicks) {
        SCOPED_TRACE(click.name);
        MouseClickGelPanel(click.group, click.gel, click.ctrl);
        ASSERT_FALSE(HasFatalFailure());
        std::vector<Gel*> expected;
        for (const auto& [group, gel] : click.selected)
            expected.push_back(GelAt(group, gel));
        EXPECT_EQ(Window()->SelectedGels(), expected);
        EXPECT_EQ(SelectedPanels(), expected) << "the panels show another selection";
    }
    Screenshot("experiment-panel-one-gel-selected");
}

// GDK delivers a double click as press, release, press, double press,
// release; the platform's own drag and drop is in place, as in the program.
// A drag that started on the press used to take the second click.
TEST_P(GelPanelMouseGui, DoubleClickingAGelPanelShowsItsGelOnTheTabPage)
{
    EnterState(State::Step101);  // ctl1 in the zoom view
    ASSERT_FALSE(HasFatalFailure());
    ComponentPanel::SetDragRunner({});
    struct Row {
        const char* name;
        int group;
        int gel;
        int viewsAfter;  // in the grid, and pages of the "Tab" book
    };
    const Row rows[] = {
        {"trt1, not yet in the zoom view", 1, 0, 2},
        {"ctl1, already there: a second pair of views", 0, 0, 3},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        ShowPanelsWithNoGelSelected();
        ASSERT_FALSE(HasFatalFailure());
        MouseClickGelPanel(row.group, row.gel, false, 2);
        ASSERT_FALSE(HasFatalFailure());
        ZoomViewPanel& zoom = *Window()->GetZoomView();
        EXPECT_EQ(zoom.GetInnerNotebook().GetSelection(), kTabPage) << "the \"Tab\" page is not shown";
        ASSERT_NE(zoom.GetGrid(), nullptr);
        EXPECT_EQ(zoom.GetGrid()->GetCount(), row.viewsAfter);
        EXPECT_EQ(static_cast<int>(zoom.GetTableBook()->GetPageCount()), row.viewsAfter);
        GelView* shown = ShownGelView();
        ASSERT_NE(shown, nullptr) << "no gel view is on the screen";
        EXPECT_EQ(shown->GetGel(), GelAt(row.group, row.gel));
    }
    Screenshot("experiment-window-double-clicked-gel");
}

// The views' tool rows on the "Tab" page: the middle of three pages shown,
// its view's "Show overview" and "Show 3D view" tools on and off again; the
// 3-D exaggeration slider shows while the page's 3-D view is open.
TEST_P(GelPanelMouseGui, TheOverviewAnd3DToolsOfAViewOnTheTabPageKeepItsPageShown)
{
    EnterState(State::Step101);
    ASSERT_FALSE(HasFatalFailure());
    TakeGelsToZoomView({{1, 0}, {1, 1}});
    ASSERT_FALSE(HasFatalFailure());
    ZoomViewPanel& zoom = *Window()->GetZoomView();
    zoom.GetInnerNotebook().SetSelection(kTabPage);
    GelTableBook& book = *zoom.GetTableBook();
    ASSERT_GE(book.GetPageCount(), 3u);
    constexpr int kPage = 1;
    // GTK lays the shown page out from a running event loop, as the person
    // sees it before clicking.
    wxEventLoop loop;
    wxEventLoopActivator active(&loop);
    book.SetSelection(kPage);
    GelView* view = book.GetView(kPage);
    ASSERT_NE(view, nullptr);
    ASSERT_TRUE(WaitUntil(
        [view] {
            const wxSize size = view->GetCanvas().GetClientSize();
            return size.x > 0 && size.y > 0;
        },
        "the page laid out"));
    ASSERT_EQ(ShownGelView(), view);
    ASSERT_NE(view->GetToolbar(), nullptr);
    wxToolBar& tools = view->GetToolbar()->GetToolBar();
    ASSERT_TRUE(tools.IsShownOnScreen()) << "the view shows no tool row";

    struct Row {
        const char* name;
        int tool;
        std::function<bool(GelView&)> done;
        bool checked;            // the tool shows itself pressed
        bool exaggeration;       // the 3-D exaggeration slider shown
        const char* screenshot;  // or null
    };
    const Row rows[] = {
        {"Show overview on", kShowOverviewTool, [](GelView& v) { return v.GetOverview() != nullptr; }, true, false,
         nullptr},
        {"Show overview off", kShowOverviewTool, [](GelView& v) { return v.GetOverview() == nullptr; }, false, false,
         nullptr},
        {"Show 3D view on", gel_view_commands::kToggle3D,
         [](GelView& v) {
             const auto* relief = dynamic_cast<const View3DWindow*>(v.GetAlternativeWindow());
             return v.Is3DShown() && relief != nullptr && !relief->IsRaising();
         },
         true, true, "zoom-view-tab-3d"},
        {"Show 3D view off", gel_view_commands::kToggle3D, [](GelView& v) { return !v.Is3DShown(); }, false,
         false, nullptr},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        ASSERT_TRUE(gtkinput::IsToolSensitive(tools, row.tool)) << "the tool is disabled";
        ASSERT_TRUE(gtkinput::ClickTool(tools, row.tool));
        RunIdle();
        // The 3-D view rises after it comes and flattens before it goes: a
        // guard, not a timing.
        ASSERT_TRUE(WaitUntil([&] { return row.done(*view); }, row.name));
        RunIdle();
        EXPECT_EQ(book.GetSelection(), kPage) << "the tab book shows another gel";
        EXPECT_EQ(ShownGelView(), view);
        EXPECT_EQ(zoom.GetInnerNotebook().GetSelection(), kTabPage);
        EXPECT_EQ(view->GetToolbar()->IsToolChecked(row.tool), row.checked);
        EXPECT_EQ(zoom.GetExaggerationSlider().IsShown(), row.exaggeration);
        EXPECT_EQ(zoom.GetExaggerationLabel().IsShown(), row.exaggeration);
        if (row.screenshot != nullptr)
            Screenshot(row.screenshot);
    }
}

TQ_PROGRAM_ENGINES(GelPanelMouseGui);

}  // namespace
}  // namespace programtest
