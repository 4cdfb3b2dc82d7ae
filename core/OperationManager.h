#pragma once

#include "core/OperationCodes.h"

// OperationManager: names the user operations and decides in which work-flow
// step each may run. The journaled operations themselves (one method per
// code, each bracketed by an OperationScope) join this class as the model
// grows; the core holds one manager, which keeps no state.
class OperationManager {
public:
    // The journal name of a code ("DETECT_SPOTS" for 12369), or null for a
    // code outside 12346..12405. Stored journals hold these exact spellings,
    // so they never change.
    static const char* GetOperationName(int code);

    // Whether the code may run in the work-flow step `stepId` (101..111).
    // `standard` is true for an experiment not built from other experiments;
    // several early steps allow their operations only there. RESET_CORE_PARAMS,
    // LOAD_SETT_PROFILE and CHANGE_CORE_PARAM run in any step, also in an id
    // outside 101..111.
    static bool IsAllowedInStep(int code, int stepId, bool standard);
};
