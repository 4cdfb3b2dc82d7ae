// The Process menu and the Browse menu.
#include "tests/program/CommandRowHelpers.h"

#include "compare/MatchMatrixFrame.h"
#include "core/experiment/Experiment.h"
#include "core/gel/Gel.h"
#include "gui/CommandIds.h"
#include "workspace/ExperimentFrame.h"

// Builds the table that ties the Process menu commands to the states they are listed for and to a
// check of their effect. A check written out here gets the running program as context and the
// command itself as send: it reads its starting values, calls send, then compares. Rows whose
// effect is one recorded operation just name it with Writes, and the detection row uses the same
// check as its tool bar button. Every row is marked Destructive, so a new row that changes the
// experiment should carry the mark too.
TQ_COMMAND_ROWS(ProcessMenu)
{
    using namespace programtest;
    using namespace programtest::rows;
    return {
        // The spots of the one selected gel (ctl1) go, and come back by
        // detection; the other gels keep theirs.
        Menu(cmd::kDetectSpots, "Detect Spots", S::Step102).NeedsGel().Does(DetectsTheSelectedGelsSpots).Destructive(),
        Menu(cmd::kClearSpots, "Clear Spots", S::Step102).NeedsGel().Does(ClearsTheSelectedGelsSpots).Destructive(),
        Menu(cmd::kRecalculatePreMatchNormalization, "Recalculate Pre-Match Normalization", S::Step102).NeedsGel()
            .Writes("APPLY_SD_PARAM_WIZ")
            .Destructive(),
        Menu(cmd::kClearMatchMatrix, "Clear Match Matrix", S::Step104)
            .Does([](EffectContext& context, const std::function<void()>& send) {
                // Without open vectors at the start, the zero count at the end would hold even if
                // the command did nothing. A failed ASSERT leaves the lambda here, so send is then
                // not called.
                ASSERT_GT(context.program.Count("SELECT COUNT(*) FROM tqt_vectors WHERE valid_to IS NULL"), 0);
                // Operations are compared with a count taken before send, so entries that are
                // already there do not matter: 2 before must become exactly 3.
                const int before = context.program.Operations("CLEAR_MATRIX");
                std::string asked;
                // The answer has to be set up before send, because the question comes up while the
                // command runs. The text lands in asked, which must therefore outlive the call to
                // send.
                testgui::AnswerNextModal(wxID_YES, &asked);
                send();
                EXPECT_NE(asked.find("Are you sure you want to delete all matches in the experiment?"),
                          std::string::npos)
                    << asked;
                EXPECT_EQ(context.program.Operations("CLEAR_MATRIX"), before + 1);
                // Only rows with a NULL valid_to count, the same condition as in the first query,
                // so a vector row that stays in the table with valid_to set does not fail the
                // check.
                EXPECT_EQ(context.program.Count("SELECT COUNT(*) FROM tqt_vectors WHERE valid_to IS NULL"), 0)
                    << "vectors are left";
            })
            .Destructive(),
        // The pair of the shown pair-match window loses its vectors, and the
        // window closes.
        Menu(cmd::kClearSelectedMatch, "Clear Selected Match", S::Step105)
            .Does([](EffectContext& context, const std::function<void()>& send) {
                const int before = context.program.Operations("CLEAR_MATCH");
                send();
                EXPECT_EQ(context.program.Operations("CLEAR_MATCH"), before + 1);
                // The page itself must still exist after the command, as it is dereferenced here;
                // only its pair-match window has to be gone.
                EXPECT_EQ(context.program.Window()->GetPairMatchesPage()->GetPairMatchWindow(), nullptr)
                    << "the pair-match window of the cleared match still shows";
            })
            .Destructive(),
        Menu(cmd::kRecalculatePrimaryVectors, "Recalculate Primary Vectors", S::Step105).Writes("RECALC_PRIM_VECTORS")
            .Destructive(),
        Menu(cmd::kRecalculateSecondaryVectors, "Recalculate Secondary Vectors", S::Step105)
            .Writes("RECALC_SCND_VECTORS").Destructive(),
    };
}

// The zoom view rows look at the list of shown gels after the command, while the analysis rows
// compare the number of gels in the analysis. The states after the title are wider than the one in
// EffectIn, which is picked so that the effect can be seen.
TQ_COMMAND_ROWS(BrowseMenu)
{
    using namespace programtest;
    using namespace programtest::rows;
    // Counts over all gels of the window, not just the selected one. It captures nothing, and the
    // rows copy it into their own lambdas, since this local is gone once the table is returned.
    const auto inAnalysis = [](EffectContext& context) {
        int count = 0;
        for (Gel* gel : context.program.Window()->AllGels())
            count += gel->InAnalysis() ? 1 : 0;
        return count;
    };
    return {
        // The gel of the picker image goes to the zoom view, which was
        // empty.
        Menu(cmd::kTakeToZoomView, "Take to Zoom View", kOneView).NeedsGel()
            .EffectIn(S::Picker)
            .Does([](EffectContext& context, const std::function<void()>& send) {
                send();
                std::vector<Gel*> shown;
                context.program.Window()->GetZoomViewGels(shown);
                EXPECT_FALSE(shown.empty()) << "no gel in the zoom view";
            }),
        Menu(cmd::kTakeToZoomViewAndTable, "Take to Zoom View and Table", kOneView).NeedsGel()
            .EffectIn(S::Step101)
            .Does([inAnalysis](EffectContext& context, const std::function<void()>& send) {
                send();
                EXPECT_GE(inAnalysis(context), 1);
            }),
        // On the Pair-Matches page it closes the pair-match window.
        Menu(cmd::kRemoveFromView, "Remove from View", kOneView | kPairMatchWindow)
            .EffectIn(S::Step103)
            .Does([](EffectContext& context, const std::function<void()>& send) {
                send();
                std::vector<Gel*> shown;
                context.program.Window()->GetZoomViewGels(shown);
                EXPECT_TRUE(shown.empty()) << "the view is still there";
            })
            .Destructive(),
        Menu(cmd::kRemoveAllFromView, "Remove All from View", kOneView)
            .EffectIn(S::Step111)
            .Does([](EffectContext& context, const std::function<void()>& send) {
                send();
                std::vector<Gel*> shown;
                context.program.Window()->GetZoomViewGels(shown);
                EXPECT_TRUE(shown.empty()) << "views are still there";
            })
            .Destructive(),
        Menu(cmd::kIncludeInAnalysis, "Include in Analysis", kOneView).NeedsGel()
            .EffectIn(S::Step103)
            .Does([inAnalysis](EffectContext& context, const std::function<void()>& send) {
                const int before = inAnalysis(context);
                send();
                // Any rise passes, so from 0 to 1 and from 0 to 2 are both fine; the check does
                // not say which gel was added.
                EXPECT_GT(inAnalysis(context), before);
            }),
        Menu(cmd::kRemoveFromAnalysis, "Remove from Analysis", kOneView).NeedsGel()
            .EffectIn(S::Step111)
            .Does([inAnalysis](EffectContext& context, const std::function<void()>& send) {
                // At least one gel must be in the analysis beforehand: a count of 0 cannot drop,
                // and the strict comparison below would fail.
                const int before = inAnalysis(context);
                send();
                EXPECT_LT(inAnalysis(context), before);
            })
            .Destructive(),
    };
}
