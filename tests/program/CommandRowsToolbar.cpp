// The main tool bar: the fixed tools and the tools of the work-flow steps
// (a tool of another step is not on the bar, so it cannot be clicked).
#include "tests/program/CommandRowHelpers.h"

#include "app/MainFrame.h"
#include "app/OperationHistoryDialog.h"
#include "core/gel/Gel.h"
#include "gui/settings/SpotDetectionWizardDialog.h"
#include "results/AnalysisSetFrame.h"
#include "workspace/ExperimentFrame.h"

#include <wx/toolbar.h>

namespace {

using namespace programtest;

// The spot tool is the one on, and the others of its kind are off.
std::function<void(EffectContext&, const std::function<void()>&)> TurnsOn(int id)
{
    return [id](EffectContext& context, const std::function<void()>& send) {
        send();
        EXPECT_TRUE(context.program.Tool(id).checked) << "the tool is not on";
        for (int other = 12445; other <= 12451; ++other) {
            if (other != id) {
                EXPECT_FALSE(context.program.Tool(other).checked) << other << " is on as well";
            }
        }
    };
}

}  // namespace

TQ_COMMAND_ROWS(ToolBar)
{
    using namespace programtest;
    using namespace programtest::rows;
    const States step103 = S::Step103 | S::Step103Selection;
    return {
        Tool(1911, "New", kAll).Opens("Database Experiment Manager"),
        Tool(1910, "Open", kAll).Opens("Database Experiment Manager"),
        Tool(1907, "History", kAll).Does(ShowsWindow<OperationHistoryDialog>()),
        Tool(1943, "View", kOneView).NeedsGel()
            .EffectIn(S::Picker)
            .Does([](EffectContext& context, const std::function<void()>& send) {
                send();
                std::vector<Gel*> shown;
                context.program.Window()->GetZoomViewGels(shown);
                EXPECT_FALSE(shown.empty()) << "no gel in the zoom view";
            }),
        Tool(12369, "Detect", S::Step102).NeedsGel().Does(DetectsTheSelectedGelsSpots).Destructive(),
        Tool(12371, "Wizard", S::Step102).NeedsGel().Does(ShowsWindow<SpotDetectionWizardDialog>()),
        Tool(12445, "Select", step103).NeedsGel().Does(TurnsOn(12445)),
        Tool(12446, "Draw", step103).NeedsGel().Does(TurnsOn(12446)),
        Tool(12447, "Grow", step103).NeedsGel().Does(TurnsOn(12447)),
        Tool(12448, "Shrink", step103).NeedsGel().Does(TurnsOn(12448)),
        Tool(12449, "Split", step103).NeedsGel().Does(TurnsOn(12449)),
        Tool(12450, "Merge", step103).NeedsGel().Does(TurnsOn(12450)),
        Tool(12451, "Delete", step103).NeedsGel().Does(TurnsOn(12451)),
        Tool(1923, "Analysis Sets", S::Step111 | S::ReadOnly | S::HistoryView).Does(ShowsWindow<AnalysisSetFrame>()),
    };
}
