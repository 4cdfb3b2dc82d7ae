// The commands of the gel views' popup menus and of the pair-match page that
// the views pass on to the experiment window.
#include "app/ExperimentWindow.h"

#include "app/CommandEnable.h"
#include "app/CommandHandlers.h"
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

namespace commands {

bool ShowSuperSpotMetadata(ExperimentWindow& window, int)
{
    // The single selected superspot of the experiment's comparison; with
    // several or none selected there is no one superspot to show.
    SuperSpot* superSpot = window.GetExperiment().GetMultiMatch().Comparison().GetSingleSelectedSuperSpot();
    if (superSpot == nullptr)
        return false;
    window.ShowSuperSpotMetadata(*superSpot);
    return true;
}

bool RemoveFromView(ExperimentWindow& window, int)
{
    // On the Pair-Matches page the shown pair-match window is the one
    // component: it goes, as its own command closes it; the zoom view's
    // views stay.
    MatchMatrixFrame* page = window.GetPairMatchesPage();
    PairMatchWindow* matchWindow = page != nullptr ? page->GetPairMatchWindow() : nullptr;
    if (matchWindow != nullptr && IsShownWithParents(matchWindow)) {
        wxCommandEvent remove(wxEVT_MENU, cmd::kRemoveFromView);
        remove.SetEventObject(matchWindow);
        matchWindow->GetEventHandler()->ProcessEvent(remove);
        return true;
    }
    // Elsewhere each selected view goes through the window that holds it:
    // the zoom view removes its two views of the gel, a picker window
    // closes (its owner does that once the command returned).
    std::vector<wxWindow*> marked;
    window.CollectSelection(nullptr, &marked, nullptr);
    for (wxWindow* view : marked) {
        wxWindow* holder = view->GetParent();
        if (holder == nullptr)
            continue;
        wxCommandEvent remove(wxEVT_MENU, cmd::kRemoveFromView);
        remove.SetEventObject(view);
        holder->GetEventHandler()->ProcessEvent(remove);
    }
    return !marked.empty();
}

bool RecalculateVectors(ExperimentWindow& window, int id)
{
    // On the match shown: the pair of the pair-match window, or every match
    // of the matrix elsewhere. An open pair-match window stays, loaded
    // again with the new vectors (the "rewarp" the command is for).
    MultiMatch* match = window.GetActiveMatch();
    if (match == nullptr)
        return false;
    const bool done = OperationManager::RecalcVectors(*match, id == cmd::kRecalculatePrimaryVectors);
    window.OnVectorsRecalculated();
    return done;
}

}  // namespace commands

void ExperimentWindow::FillGelViewContext(CommandContext& context)
{
    MatchMatrixFrame* page = GetPairMatchesPage();
    PairMatchWindow* window = page != nullptr ? page->GetPairMatchWindow() : nullptr;
    if (window != nullptr && IsShownWithParents(window))
        context.selectedViews = std::max(context.selectedViews, 1);
}
