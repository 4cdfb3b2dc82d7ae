// The main tool bar: the fixed tools and the tools of the work-flow steps
// (a tool of another step is not on the bar, so it cannot be clicked).
#include "tests/program/CommandRowHelpers.h"

#include "app/MainFrame.h"
#include "app/OperationHistoryDialog.h"
#include "core/gel/Gel.h"
#include "gui/CommandIds.h"
#include "gui/settings/SpotDetectionWizardDialog.h"
#include "results/AnalysisSetFrame.h"
#include "workspace/ExperimentFrame.h"

#include <wx/toolbar.h>

namespace {

using namespace programtest;

// The spot tool is the one on, and the others of its kind are off.
std::function<void(EffectContext&, const std::function<void()>&)> TurnsOn(int id)
{
    // The id is captured by value because the returned function runs after TurnsOn has ended, when
    // a reference to the parameter would dangle.
    return [id](EffectContext& context, const std::function<void()>& send) {
        send();
        EXPECT_TRUE(context.program.Tool(id).checked) << "the tool is not on";
        // Walks the command ids themselves, both ends included, so it relies on the spot tools
        // having consecutive ids between these two. A new spot tool numbered outside the range
        // would not be checked.
        for (int other = cmd::kSelectSpotsTool; other <= cmd::kDeleteSpotsTool; ++other) {
            // The tool just clicked is left out, as it was required to be on above.
            if (other != id) {
                EXPECT_FALSE(context.program.Tool(other).checked) << other << " is on as well";
            }
        }
    };
}

}  // namespace

// Tools that share a command with a menu, such as Detect and View, are listed again here because
// the click takes another route to the same effect. ShowsWindow rows pass when a window of the
// given type appears, and Opens rows go by a dialog title.
TQ_COMMAND_ROWS(ToolBar)
{
    using namespace programtest;
    using namespace programtest::rows;
    // The seven spot tools share this set, so a change here moves all of them together. Each of
    // their rows also needs a gel.
    const States step103 = S::Step103 | S::Step103Selection;
    return {
        Tool(cmd::kNewExperiment, "New", kAll).Opens("Database Experiment Manager"),
        Tool(cmd::kOpenExperiment, "Open", kAll).Opens("Database Experiment Manager"),
        Tool(cmd::kOperationHistory, "History", kAll).Does(ShowsWindow<OperationHistoryDialog>()),
        Tool(cmd::kTakeToZoomView, "View", kOneView).NeedsGel()
            .EffectIn(S::Picker)
            .Does([](EffectContext& context, const std::function<void()>& send) {
                send();
                std::vector<Gel*> shown;
                // The list is filled by the call and starts out empty, so a gel found in it comes
                // from the zoom view as it stands after the click.
                context.program.Window()->GetZoomViewGels(shown);
                EXPECT_FALSE(shown.empty()) << "no gel in the zoom view";
            }),
        Tool(cmd::kDetectSpots, "Detect", S::Step102).NeedsGel().Does(DetectsTheSelectedGelsSpots).Destructive(),
        Tool(cmd::kParameterWizard, "Wizard", S::Step102).NeedsGel().Does(ShowsWindow<SpotDetectionWizardDialog>()),
        Tool(cmd::kSelectSpotsTool, "Select", step103).NeedsGel().Does(TurnsOn(cmd::kSelectSpotsTool)),
        Tool(cmd::kDrawSpotsTool, "Draw", step103).NeedsGel().Does(TurnsOn(cmd::kDrawSpotsTool)),
        Tool(cmd::kGrowSpotsTool, "Grow", step103).NeedsGel().Does(TurnsOn(cmd::kGrowSpotsTool)),
        Tool(cmd::kShrinkSpotsTool, "Shrink", step103).NeedsGel().Does(TurnsOn(cmd::kShrinkSpotsTool)),
        Tool(cmd::kSplitSpotsTool, "Split", step103).NeedsGel().Does(TurnsOn(cmd::kSplitSpotsTool)),
        Tool(cmd::kMergeSpotsTool, "Merge", step103).NeedsGel().Does(TurnsOn(cmd::kMergeSpotsTool)),
        Tool(cmd::kDeleteSpotsTool, "Delete", step103).NeedsGel().Does(TurnsOn(cmd::kDeleteSpotsTool)),
        Tool(cmd::kAnalysisSets, "Analysis Sets", S::Step111 | S::ReadOnly | S::HistoryView)
            .Does(ShowsWindow<AnalysisSetFrame>()),
    };
}
