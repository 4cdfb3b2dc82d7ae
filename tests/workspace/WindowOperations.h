#pragma once

// What the main window's commands ask of an experiment window, done through
// the window's own operations (its pages, its zoom view, the gels of the
// analysis, its views). The workspace tests look at the window after them;
// the commands themselves, with their rules, questions and handlers, are
// tested where the program runs them (tests/program).
#include "compare/MatchMatrixFrame.h"
#include "compare/PairMatchWindow.h"
#include "core/experiment/Experiment.h"
#include "core/experiment/ExperimentPages.h"
#include "core/operation/OperationManager.h"
#include "gui/CommandIds.h"
#include "gui/MessageBox.h"
#include "workspace/ExperimentFrame.h"

#include <vector>

#include <wx/event.h>

namespace window_operations {

// The selected gels into the zoom view (and, with `table`, into the
// analysis), its "Tab" page shown: Browse > Take to Zoom View (and Table).
inline void TakeSelectedToZoomView(ExperimentFrame& frame, bool table = false)
{
    const std::vector<Gel*> gels = frame.SelectedGels();
    if (table) {
        frame.SetGelsInAnalysis(gels, true);
        frame.ReloadStatistics();
    }
    frame.TakeToZoomView(gels, true);
    frame.ShowPage(experiment_pages::kZoomTab);
}

// The selected gels into or out of the analysis.
inline void SetSelectedInAnalysis(ExperimentFrame& frame, bool value)
{
    frame.SetGelsInAnalysis(frame.SelectedGels(), value);
    frame.ReloadStatistics();
}

// A view asks the window that holds it to remove it, as its own close does:
// the shown pair-match window, else each marked view.
inline void RemoveMarkedViews(ExperimentFrame& frame)
{
    const auto remove = [](wxWindow& view, wxWindow& holder) {
        wxCommandEvent event(wxEVT_MENU, cmd::kRemoveFromView);
        event.SetEventObject(&view);
        holder.GetEventHandler()->ProcessEvent(event);
    };
    MatchMatrixFrame* page = frame.GetPairMatchesPage();
    PairMatchWindow* pair = page != nullptr ? page->GetPairMatchWindow() : nullptr;
    if (pair != nullptr && IsShownWithParents(pair)) {
        remove(*pair, *pair);
        return;
    }
    std::vector<wxWindow*> marked;
    frame.CollectSelection(nullptr, &marked, nullptr);
    for (wxWindow* view : marked) {
        if (view->GetParent() != nullptr)
            remove(*view, *view->GetParent());
    }
}

// The selected gels leave the experiment in one operation.
inline bool DeleteSelectedGels(ExperimentFrame& frame)
{
    Experiment& experiment = frame.GetExperiment();
    const std::vector<Gel*> gels = frame.SelectedGels();
    for (Gel* gel : gels)
        experiment.DetachGel(*gel, false);
    return OperationManager::DeleteGels(experiment, gels);
}

}  // namespace window_operations
