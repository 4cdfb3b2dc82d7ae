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

// The enabled state of command `id` in `context`, or nothing when no rule
// names the id and the item keeps its state. Operation codes and the
// experiment's own commands (cmd::kFirstExperimentCommand to
// cmd::kLastExperimentCommand) are enabled by default with a writable
// experiment and are disabled for a read-only one, and operation codes also
// when the experiment does not allow them now.
std::optional<bool> CommandEnabled(int id, const CommandContext& context);
