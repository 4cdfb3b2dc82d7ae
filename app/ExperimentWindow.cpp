#include "app/ExperimentWindow.h"

#include "app/CommandEnable.h"
#include "core/gel/Gel.h"
#include "core/journal/OperationScope.h"

ExperimentWindow::ExperimentWindow(wxMDIParentFrame* parent, Core& core, Experiment& experiment)
    : ExperimentFrame(parent, core, experiment)
{
}

void ExperimentWindow::FillContext(CommandContext& context) const
{
    // The gels the window's commands work on (every gel while none is
    // selected). Reading them may rebuild the list after a change of the
    // model, which changes nothing the frame sees.
    const std::vector<Gel*> gels = const_cast<ExperimentWindow*>(this)->CommandGels();
    context.gels = static_cast<int>(gels.size());
    if (gels.size() == 1)
        context.gelIsAverage = gels.front()->IsAverageGel();
}

void ExperimentWindow::SaveStepCompleted(int operationId) { ::SaveStepCompleted(GetExperiment(), operationId); }
