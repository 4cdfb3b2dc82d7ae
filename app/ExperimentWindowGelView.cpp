// The commands of the gel views' popup menus and of the pair-match page that
// the views pass on to the experiment window.
#include "app/ExperimentWindow.h"

#include "app/CommandEnable.h"
#include "compare/MatchMatrixFrame.h"
#include "compare/PairMatchWindow.h"
#include "core/experiment/Experiment.h"
#include "core/multimatch/GelComparison.h"
#include "core/multimatch/MultiMatch.h"
#include "core/operation/OperationManager.h"
#include "gui/CommandIds.h"
#include "gui/MessageBox.h"
#include "results/SpotTableHooks.h"
#include "viewer/GelViewSet.h"

#include <algorithm>

#include <wx/event.h>

std::optional<bool> ExperimentWindow::RunGelViewCommand(int id)
{
    switch (id) {
    case cmd::kSuperSpotMetadata: {
        // The single selected superspot of the experiment's comparison; a
        // person who selected several (or none) means the one under the
        // mouse, the highlighted superspot of the views.
        GelComparison& comparison = GetExperiment().GetMultiMatch().Comparison();
        SuperSpot* superSpot = comparison.GetSingleSelectedSuperSpot();
        if (superSpot == nullptr) {
            if (GelViewSet* views = GetActiveViewSet())
                superSpot = views->GetHighlightedSuperSpot(&comparison);
        }
        if (superSpot == nullptr || !GetSuperSpotMetadataOpener())
            return false;
        GetSuperSpotMetadataOpener()(*superSpot, &GetExperiment());
        return true;
    }
    case cmd::kRemoveFromView: {
        // On the Pair-Matches page the shown pair-match window is the one
        // component: it goes, as its own command closes it; the zoom view's
        // views stay.
        MatchMatrixFrame* page = GetPairMatchesPage();
        PairMatchWindow* window = page != nullptr ? page->GetPairMatchWindow() : nullptr;
        if (window == nullptr || !IsShownWithParents(window))
            return std::nullopt;
        wxCommandEvent remove(wxEVT_MENU, cmd::kRemoveFromView);
        remove.SetEventObject(window);
        window->GetEventHandler()->ProcessEvent(remove);
        return true;
    }
    case cmd::kRecalculatePrimaryVectors:
    case cmd::kRecalculateSecondaryVectors: {
        // On the match shown: the pair of the pair-match window, or every
        // match of the matrix elsewhere.
        MultiMatch* match = GetActiveMatch();
        if (match == nullptr)
            return false;
        const bool done = OperationManager::RecalcVectors(*match, id == cmd::kRecalculatePrimaryVectors);
        OnMatchesReset();
        return done;
    }
    default: return std::nullopt;
    }
}

void ExperimentWindow::FillGelViewContext(CommandContext& context)
{
    MatchMatrixFrame* page = GetPairMatchesPage();
    PairMatchWindow* window = page != nullptr ? page->GetPairMatchWindow() : nullptr;
    if (window != nullptr && IsShownWithParents(window))
        context.selectedViews = std::max(context.selectedViews, 1);
}
