/*
 * Decides from a CommandContext snapshot whether a main-window command is enabled. The predicates
 * in enable read nothing but that snapshot, and CommandEnabled calls the one that the command's
 * table row points to. It does so after setting a default for experiment commands and before the
 * refusals for operation codes and read-only experiments. Later steps overwrite earlier ones, so
 * their order is part of the rule.
 */
#include "app/CommandEnable.h"

#include "app/CommandTable.h"
#include "core/journal/OperationCodes.h"
#include "core/journal/WorkflowSteps.h"
#include "gui/CommandIds.h"

namespace {

constexpr int kSpotDetectionStep = workflow_steps::kSpotDetection;
constexpr int kSpotEditingStep = workflow_steps::kSpotEditing;
constexpr int kAnalysisStep = workflow_steps::kAnalysis;

}  // namespace

namespace enable {

bool DatabaseOpen(const CommandContext& c) { return c.databaseOpen; }
bool NoWindowDatabaseOpen(const CommandContext& c) { return !c.windowActive && c.databaseOpen; }
bool WindowActive(const CommandContext& c) { return c.windowActive; }
bool NoWindow(const CommandContext& c) { return !c.windowActive; }
bool NoWindowDataSourceRegistered(const CommandContext& c) { return !c.windowActive && c.dataSourceRegistered; }
bool NoWindowSqlServerDatabase(const CommandContext& c)
{
    return !c.windowActive && c.databaseOpen && c.sqlServerEngine;
}
bool OneViewOneGel(const CommandContext& c) { return c.selectedViews == 1 && c.gels == 1; }
bool HasCurrentComponent(const CommandContext& c) { return c.hasCurrentComponent; }
bool StatisticsHaveRows(const CommandContext& c) { return c.statisticsRows >= 1; }
bool SuperSpotsSelected(const CommandContext& c) { return c.selectedSuperSpots >= 1; }
bool AnalysisOnExperimentPage(const CommandContext& c)
{
    // Step ids grow along the workflow, so >= admits later steps too. Without a window the id is 0
    // and the test fails.
    return c.currentStepId >= kAnalysisStep && c.statisticsRows >= 1 && c.experimentPageShown;
}
bool OneGelFromSpotEditing(const CommandContext& c) { return c.currentStepId >= kSpotEditingStep && c.gels == 1; }
// Without the image tool nothing can be acquired: the item that the start-up
// disabled stays disabled.
bool OneGelFromSpotEditingWithImageTool(const CommandContext& c)
{
    return c.imageToolAvailable && OneGelFromSpotEditing(c);
}
bool PickerPageShown(const CommandContext& c) { return c.pickerPageShown; }
bool GelsWithoutWizard(const CommandContext& c) { return c.gels >= 1 && !c.wizardOpen; }
bool SelectedViews(const CommandContext& c) { return c.selectedViews >= 1; }
bool AnyView(const CommandContext& c) { return c.views >= 1; }
bool AnyGel(const CommandContext& c) { return c.gels >= 1; }
bool OneGel(const CommandContext& c) { return c.gels == 1; }
bool TwoGels(const CommandContext& c) { return c.gels == 2; }
bool TwoOrMoreGels(const CommandContext& c) { return c.gels >= 2; }
bool OneViewOrStatistics(const CommandContext& c) { return c.selectedViews == 1 || c.statisticsRows >= 1; }
bool SelectionExists(const CommandContext& c) { return c.hasSelection; }
bool SpotsSelectedWhileEditing(const CommandContext& c)
{
    // The step must match exactly, so this turns false again in later steps. A selection can exist
    // and still be empty, hence both flags.
    return c.hasSelection && c.selectionNotEmpty && c.currentStepId == kSpotEditingStep;
}
bool AnyGelInSpotDetection(const CommandContext& c) { return c.gels >= 1 && c.currentStepId == kSpotDetectionStep; }
// gelIsAverage describes the single selected gel, so it counts only together with the one-gel
// test.
bool CropPolygonCanBeDrawn(const CommandContext& c) { return OneViewOneGel(c) && !c.gelIsAverage; }
bool CropClipboardFilled(const CommandContext& c) { return c.cropClipboardFilled; }
bool GelHasCropPolygon(const CommandContext& c) { return c.gels == 1 && c.gelHasCropPolygon; }
// Builds on the crop polygon rule: a change there also changes when the calibration can be edited.
bool CalibrationCanBeEdited(const CommandContext& c) { return !c.calibrationEditorOpen && CropPolygonCanBeDrawn(c); }
bool GelCalibrated(const CommandContext& c) { return c.gels == 1 && c.gelCalibrated; }
bool CalibrationClipboardCalibrated(const CommandContext& c) { return c.calibrationClipboardCalibrated; }
bool OneViewOneGelForSpotEditing(const CommandContext& c) { return OneViewOneGel(c) && c.gelAllowsSpotEditing; }
bool OneGelForSpotEditing(const CommandContext& c) { return c.gels == 1 && c.gelAllowsSpotEditing; }
bool CurrentPairMatch(const CommandContext& c) { return c.hasCurrentPairMatch; }
bool MatchExists(const CommandContext& c) { return c.hasMatch; }
bool MfaExperiment(const CommandContext& c) { return c.mfaExperiment; }

}  // namespace enable

std::optional<bool> CommandEnabled(int id, const CommandContext& context)
{
    const bool experimentCommand = id >= cmd::kFirstExperimentCommand && id <= cmd::kLastExperimentCommand;
    std::optional<bool> enabled;
    // Only a default: with a writable experiment active it gives true, but a row whose rule is
    // OneGel still turns it to false when no gel is selected.
    if (experimentCommand && context.windowActive && !context.readOnly)
        enabled = true;
    // The row's rule replaces the default instead of being combined with it, so a rule such as
    // NoWindow can enable a command while no window is active.
    if (const CommandRow* row = FindCommand(id); row != nullptr && row->enable != nullptr)
        enabled = row->enable(context);
    if (id >= OperationCode::kFirst && id <= OperationCode::kLast) {
        // This step can only disable. The test for an empty operationAllowed must stand before the
        // call, since calling an empty std::function throws. An allowed operation keeps the value
        // it had, which may still be none.
        if (!context.windowActive || !context.operationAllowed || !context.operationAllowed(id))
            enabled = false;
    }
    // Comes last so that no row's rule can enable an experiment command in a read-only experiment.
    // Ids outside that range are not touched here.
    if (experimentCommand && context.readOnly)
        enabled = false;
    return enabled;
}
