// The keys of the gel view's commands (the menu items' accelerators, which
// the views' own accelerators send too) and the spot tools as the views use
// them.
#include "tests/program/CommandRowHelpers.h"

#include "core/multimatch/GelComparison.h"
#include "core/multimatch/MultiMatch.h"
#include "gui/CommandIds.h"
#include "viewer/GelView.h"
#include "viewer/GelViewSet.h"
#include "viewer/SpotTools.h"
#include "viewer/ZoomToolbar.h"
#include "workspace/ExperimentFrame.h"
#include "workspace/ZoomViewPanel.h"

namespace {

using namespace programtest;

// Null when no experiment window is open or it has no active match. The unnamed namespace keeps
// this function apart from the one of the same name in the Edit menu's rows.
GelComparison* Selection(EffectContext& context)
{
    ExperimentFrame* window = context.program.Window();
    MultiMatch* match = window != nullptr ? window->GetActiveMatch() : nullptr;
    return match != nullptr ? &match->Comparison() : nullptr;
}

// Needs an open experiment window, so it serves only effects that are tried in a state with an
// experiment, such as Step103 or Step111.
GelViewSet& ZoomViews(EffectContext& context) { return context.program.Window()->GetZoomView()->GetViewSet(); }

// The selection is empty (or not) after the command.
std::function<void(EffectContext&, const std::function<void()>&)> LeavesSelection(bool any)
{
    // `any` is the expected result: false demands that no spot is left selected, true that some
    // are.
    return [any](EffectContext& context, const std::function<void()>& send) {
        send();
        // Fetched after the send, so the check reads the match that is active once the command has
        // run.
        GelComparison* selection = Selection(context);
        ASSERT_NE(selection, nullptr);
        EXPECT_EQ(selection->HasSelection(), any);
    };
}

// The shown gel view works with the pressed tool.
std::function<void(EffectContext&, const std::function<void()>&)> ViewUses(int tool)
{
    // Asks the view for its active tool and not the tool button for its state, so a button that is
    // pressed without reaching the view fails.
    return [tool](EffectContext& context, const std::function<void()>& send) {
        send();
        GelView* view = context.program.ShownGelView();
        ASSERT_NE(view, nullptr);
        EXPECT_EQ(view->GetActiveTool(), tool) << "the view does not see the tool";
    };
}

}  // namespace

// These rows send commands by key that the menu rows also cover, and share an effect where the
// result is the same, as for Invert Spot Selection.
TQ_COMMAND_ROWS(GelViewKeys)
{
    using namespace programtest;
    using namespace programtest::rows;
    // Both spot editing states, with and without a selection; the tool rows at the end are limited
    // to them.
    const States step103 = S::Step103 | S::Step103Selection;
    return {
        Key(cmd::kDeselectAllSpots, "Esc", "Deselect All Spots by its key", kWindow)
            .EffectIn(S::Step103Selection)
            .Does(LeavesSelection(false)),
        Key(cmd::kInvertSpotSelection, "*", "Invert Spot Selection by its key", kWindow)
            .EffectIn(S::Step103Selection)
            .Does(InvertsTheSelection),
        // One selected superspot: no question.
        Key(cmd::kDeactivateSelectedSpots, "Del", "Deactivate Selected Spots by its key", S::Step103Selection)
            .Does([](EffectContext& context, const std::function<void()>& send) {
                // One key press must store exactly one operation, even when the superspot has
                // spots on several gels.
                const int before = context.program.Operations("DEACTIVATE_SPOTS");
                send();
                EXPECT_EQ(context.program.Operations("DEACTIVATE_SPOTS"), before + 1);
            })
            .Destructive(),
        Key(cmd::kShowSpotIds, "I", "Show Spot Ids by its key", kAll)
            .EffectIn(S::Step103)
            .Does([](EffectContext& context, const std::function<void()>& send) {
                // The key steps through three modes and wraps round: 0 gives 1, 1 gives 2, and 2
                // gives 0 again.
                const int before = ZoomViews(context).GetSpotIdMode();
                send();
                EXPECT_EQ(ZoomViews(context).GetSpotIdMode(), (before + 1) % 3);
            }),
        Key(cmd::kSpotColorsFilledOutlined, "D", "Spot Colors Filled/Outlined by its key", kAll)
            .EffectIn(S::Step111)
            .Does([](EffectContext& context, const std::function<void()>& send) {
                // Read first, so the row holds whether the colours start filled or outlined.
                const bool before = ZoomViews(context).GetFilledSetColours();
                send();
                EXPECT_NE(ZoomViews(context).GetFilledSetColours(), before);
            }),
        Key(cmd::kToggleToolbars, "Ctrl+T", "Toggle Toolbars by its key", kAll)
            .EffectIn(S::Step103)
            .Does([](EffectContext& context, const std::function<void()>& send) {
                // A hidden toolbar is destroyed; shown again it is made anew.
                GelView* view = context.program.ShownGelView();
                ASSERT_NE(view, nullptr);
                // The toolbar must exist at the start, or the check after the first send would
                // pass without anything having been hidden.
                ASSERT_NE(view->GetToolbar(), nullptr);
                send();
                // Both a missing and a hidden toolbar count as gone. The null test stands first so
                // that IsShown is not called on a null pointer.
                EXPECT_TRUE(view->GetToolbar() == nullptr || !view->GetToolbar()->IsShown())
                    << "the gel view's toolbar still shows";
                // The second send brings the toolbar back and so leaves the toolbars as the row
                // found them. The view is asked for its toolbar again, because the earlier object
                // may be gone.
                send();
                ASSERT_NE(view->GetToolbar(), nullptr);
                EXPECT_TRUE(view->GetToolbar()->IsShown());
            }),
        Tool(spot_tools::kDraw, "Draw as the gel view uses it", step103).NeedsGel().Does(ViewUses(spot_tools::kDraw)),
        Tool(spot_tools::kSplit, "Split as the gel view uses it", step103).NeedsGel().Does(ViewUses(spot_tools::kSplit)),
        Tool(spot_tools::kDelete, "Delete as the gel view uses it", step103).NeedsGel().Does(ViewUses(spot_tools::kDelete)),
    };
}
