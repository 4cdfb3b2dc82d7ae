// The Process menu and the Browse menu.
#include "tests/program/CommandRowHelpers.h"

#include "core/experiment/Experiment.h"
#include "core/gel/Gel.h"
#include "workspace/ExperimentFrame.h"

TQ_COMMAND_ROWS(ProcessMenu)
{
    using namespace programtest;
    using namespace programtest::rows;
    return {
        Menu(12369, "Detect Spots", kNone).Note("spot detection is allowed at step 102 only, which no state shows"),
        Menu(12370, "Clear Spots", kNone).Note("allowed at step 102 only"),
        Menu(12431, "Recalculate Pre-Match Normalization", kNone).Note("enabled at step 102 only"),
        Menu(12381, "Clear Match Matrix", kNone).Note("allowed at step 104 only"),
        Menu(12384, "Clear Selected Match", kNone).Note("allowed at step 105 only"),
        Menu(12385, "Recalculate Primary Vectors", kNone).Note("allowed at step 105 only"),
        Menu(12386, "Recalculate Secondary Vectors", kNone).Note("allowed at step 105 only"),
    };
}

TQ_COMMAND_ROWS(BrowseMenu)
{
    using namespace programtest;
    using namespace programtest::rows;
    const auto inAnalysis = [](EffectContext& context) {
        int count = 0;
        for (Gel* gel : context.program.Window()->AllGels())
            count += gel->InAnalysis() ? 1 : 0;
        return count;
    };
    return {
        Menu(1943, "Take to Zoom View", kWindow)
            .EffectIn(S::PairMatch)
            .Does([](EffectContext& context, const std::function<void()>& send) {
                send();
                std::vector<Gel*> shown;
                context.program.Window()->GetZoomViewGels(shown);
                EXPECT_FALSE(shown.empty()) << "no gel in the zoom view";
            }),
        Menu(1944, "Take to Zoom View and Table", kWindow)
            .EffectIn(S::Step101)
            .Does([inAnalysis](EffectContext& context, const std::function<void()>& send) {
                send();
                EXPECT_GE(inAnalysis(context), 1);
            }),
        // On the Pair-Matches page it closes the pair-match window.
        Menu(1947, "Remove from View", kOneView | S::PairMatch)
            .EffectIn(S::Step103)
            .Does([](EffectContext& context, const std::function<void()>& send) {
                send();
                std::vector<Gel*> shown;
                context.program.Window()->GetZoomViewGels(shown);
                EXPECT_TRUE(shown.empty()) << "the view is still there";
            })
            .Destructive(),
        Menu(1948, "Remove All from View", kOneView)
            .EffectIn(S::Step111)
            .Does([](EffectContext& context, const std::function<void()>& send) {
                send();
                std::vector<Gel*> shown;
                context.program.Window()->GetZoomViewGels(shown);
                EXPECT_TRUE(shown.empty()) << "views are still there";
            })
            .Destructive(),
        Menu(1945, "Include in Analysis", kWindow)
            .EffectIn(S::Step103)
            .Does([inAnalysis](EffectContext& context, const std::function<void()>& send) {
                const int before = inAnalysis(context);
                send();
                EXPECT_GT(inAnalysis(context), before);
            }),
        Menu(1946, "Remove from Analysis", kWindow)
            .EffectIn(S::Step111)
            .Does([inAnalysis](EffectContext& context, const std::function<void()>& send) {
                const int before = inAnalysis(context);
                send();
                EXPECT_LT(inAnalysis(context), before);
            })
            .Destructive(),
    };
}
