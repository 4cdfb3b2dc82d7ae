#pragma once

#include <functional>
#include <optional>

// What the enabled state of a main-window command depends on, gathered
// afresh for every update: the database, the active experiment window and
// what is selected in it. Counts are of the active window's selection; with
// no active window they are all zero.
struct CommandContext {
    bool databaseOpen = false;
    bool dataSourceRegistered = false;
    bool sqlServerEngine = false;
    // The Bruker image tool is installed (its acquire command needs it).
    bool imageToolAvailable = false;

    bool windowActive = false;
    bool readOnly = false;
    bool mfaExperiment = false;
    int currentStepId = 0;  // 101..111; 0 without a window
    // Whether the experiment allows operation `code` now (its step, its kind
    // and the read-only state); null counts as "no".
    std::function<bool(int code)> operationAllowed;

    int gels = 0;           // selected gels
    int selectedViews = 0;  // selected views of the active view set
    int views = 0;          // all views of the active view set
    bool wizardOpen = false;  // the spot-detection wizard
    bool hasSelection = false;      // a spot selection exists
    bool selectionNotEmpty = false; // ... and something is selected in it
    bool hasCurrentComponent = false;
    int statisticsRows = 0;        // rows of the Experiment page's statistics list
    bool experimentPageShown = false;
    bool pickerPageShown = false;
    int selectedSuperSpots = 0;
    bool hasMatch = false;
    bool hasCurrentPairMatch = false;
    bool cropClipboardFilled = false;
    bool calibrationClipboardCalibrated = false;
    bool calibrationEditorOpen = false;
    // Of the single selected gel (meaningful when gels == 1).
    bool gelIsAverage = false;
    bool gelAllowsSpotEditing = false;
    bool gelHasCropPolygon = false;
    bool gelCalibrated = false;
};

// The enable rules of the command table (app/CommandTable.cpp), one named
// predicate per condition; a row names the one its command follows.
namespace enable {
bool DatabaseOpen(const CommandContext& c);
bool NoWindowDatabaseOpen(const CommandContext& c);
bool WindowActive(const CommandContext& c);
bool NoWindow(const CommandContext& c);
bool NoWindowDataSourceRegistered(const CommandContext& c);
bool NoWindowSqlServerDatabase(const CommandContext& c);
bool OneViewOneGel(const CommandContext& c);
bool HasCurrentComponent(const CommandContext& c);
bool StatisticsHaveRows(const CommandContext& c);
bool SuperSpotsSelected(const CommandContext& c);
// Step 111 or later, statistics rows, the Experiment page shown.
bool AnalysisOnExperimentPage(const CommandContext& c);
// Step 103 or later and one gel.
bool OneGelFromSpotEditing(const CommandContext& c);
bool OneGelFromSpotEditingWithImageTool(const CommandContext& c);
bool PickerPageShown(const CommandContext& c);
// At least one gel and no spot-detection wizard open.
bool GelsWithoutWizard(const CommandContext& c);
bool SelectedViews(const CommandContext& c);
bool AnyView(const CommandContext& c);
bool AnyGel(const CommandContext& c);
bool OneGel(const CommandContext& c);
bool TwoGels(const CommandContext& c);
bool TwoOrMoreGels(const CommandContext& c);
bool OneViewOrStatistics(const CommandContext& c);
bool SelectionExists(const CommandContext& c);
// A selection with something selected, in the Spot Editing step (103).
bool SpotsSelectedWhileEditing(const CommandContext& c);
bool AnyGelInSpotDetection(const CommandContext& c);
// One gel in one view that is no average gel.
bool CropPolygonCanBeDrawn(const CommandContext& c);
bool CropClipboardFilled(const CommandContext& c);
bool GelHasCropPolygon(const CommandContext& c);
bool CalibrationCanBeEdited(const CommandContext& c);
bool GelCalibrated(const CommandContext& c);
bool CalibrationClipboardCalibrated(const CommandContext& c);
// One view and one gel whose spots may be edited (the parameter wizard).
bool OneViewOneGelForSpotEditing(const CommandContext& c);
bool OneGelForSpotEditing(const CommandContext& c);
bool CurrentPairMatch(const CommandContext& c);
bool MatchExists(const CommandContext& c);
bool MfaExperiment(const CommandContext& c);
}  // namespace enable

// The enabled state of command `id` in `context`, or nothing when no rule
// names the id and the item keeps its state. Operation codes and the
// experiment's own commands (cmd::kFirstExperimentCommand to
// cmd::kLastExperimentCommand) are enabled by default with a writable
// experiment and are disabled for a read-only one, and operation codes also
// when the experiment does not allow them now. The rule of an id is the one
// its row of the command table names.
std::optional<bool> CommandEnabled(int id, const CommandContext& context);
