#pragma once

#include <functional>
#include <string>
#include <vector>

class Experiment;
class Gel;

// BatchRoutines: the operations a batch file reaches that are not part of
// the core model yet, one entry each. The batch interpreter calls an entry
// when it is filled; an empty entry makes the command tell the user (and so
// the batch protocol) that the operation is not available in this build,
// and the batch goes on with its next line, as after any failed command.
//
// Who fills what: operations that join the core's OperationManager fill
// their entry in BuiltInBatchRoutines() (BatchRoutines.cpp); layers above
// the core (the results table export) add theirs at start-up with
// GetBatchRoutines / SetBatchRoutines. Tests install doubles the same way.
struct BatchRoutines {
    // PROCESS, step by step: DETECT_SPOTS on the gels, PAIRMATCH_GELS,
    // MULTIMATCH_SPOTS and NORMALIZE_SPOTS (`standard` is false in MFA mode).
    std::function<bool(Experiment& experiment, const std::vector<Gel*>& gels)> detectSpots;
    std::function<bool(Experiment& experiment)> pairmatchGels;
    std::function<bool(Experiment& experiment)> multimatchSpots;
    std::function<bool(Experiment& experiment, bool standard)> normalizeSpots;
    // CLEARMATCHMATRIX: the CLEAR_MATRIX operation; with `keepMfa` the
    // matches inside MFA triplets stay.
    std::function<bool(Experiment& experiment, bool keepMfa)> clearMatrix;
    // CLEARSPOTS: the DELETE_SPOTS operation on the gels.
    std::function<bool(Experiment& experiment, const std::vector<Gel*>& gels)> deleteSpots;
    // EXPORT: the experiment's superspot results table with every column
    // shown, written to `path` in the form its extension chooses; false when
    // the file could not be written (the user was told).
    std::function<bool(Experiment& experiment, const std::string& path)> exportResultsTable;
};

// The routines the core provides itself; the process starts with these.
BatchRoutines BuiltInBatchRoutines();

// Installs the routines and returns the previous ones.
BatchRoutines SetBatchRoutines(BatchRoutines routines);
BatchRoutines GetBatchRoutines();
