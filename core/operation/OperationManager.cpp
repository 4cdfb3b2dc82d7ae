#include "core/operation/OperationManager.h"

#include "core/database/DatabaseManager.h"
#include "core/experiment/Experiment.h"
#include "core/journal/OperationScope.h"

#include <array>
#include <iterator>

namespace {

// Indexed by code - OperationCode::kFirst.
constexpr std::array<const char*, OperationCode::kLast - OperationCode::kFirst + 1> kNames = {
    "RESET_CORE_PARAMS",   "LOAD_SETT_PROFILE",   "CHANGE_CORE_PARAM",   "CREATE_GROUP",
    "ADD_GROUP",           "DELETE_GROUP",        "REMOVE_GROUP",        "MOVE_GROUP",
    "ADD_GEL",             "REMOVE_GELS",         "MOVE_GEL",            "CREATE_MFA_GROUP",
    "ADD_MFA_GELS",        "SET_MFA_TRIPLET",     "SET_MFA_IPS_IMAGES",  "RESET_MFA_INFO",
    "INVERT_IMAGES",       "ROTATE_IMAGES",       "FLIP_IMAGES",         "CREATE_CROP_POLYGON",
    "PASTE_CROP_POLYGON",  "MODIFY_CROP_POLYGON", "DELETE_CROP_POLYGON", "DETECT_SPOTS",
    "DELETE_SPOTS",        "APPLY_SD_PARAM_WIZ",  "SET_INTN_CLIP",       "ACTIVATE_SPOTS",
    "DEACTIVATE_SPOTS",    "DRAW_SPOT",           "STRETCH_SPOT",        "SHRINK_SPOT",
    "SPLIT_SPOT",          "MERGE_SPOTS",         "PAIRMATCH_GELS",      "CLEAR_MATRIX",
    "MATCH_TWO_GELS",      "REMOVE_MATCH",        "CLEAR_MATCH",         "RECALC_PRIM_VECTORS",
    "RECALC_SCND_VECTORS", "MANUAL_PAIRMATCH",    "MFA_QUANTIFY",        "MULTIMATCH_SPOTS",
    "MANUAL_MULTIMATCH",   "NORMALIZE_SPOTS",     "NORMALIZE_MFA_GELS",  "CREATE_AVERAGE_GELS",
    "IMPORT_ANNOTATIONS",  "CREATE_ANALYSIS_SET", "DELETE_ANALYSIS_SET", "UPDATE_ANALYSIS_SET",
    "ANSET_ADD_RMV_SPOTS", "EXPORT_ANALYSIS_SET", "IMPORT_ANALYSIS_SET", "DEL_FACTOR_LIMIT",
    "ADD_FACTOR_LIMIT",    "MOVE_FACTOR_LIMIT",   "PICK_SPOTS",          "MOVE_SPOT",
};

// The codes first..last (inclusive) run in `step`; with `standardOnly` only in
// an experiment not built from other experiments.
struct StepRange {
    int step;
    int first;
    int last;
    bool standardOnly;
};

using C = OperationCode;

constexpr StepRange kStepRanges[] = {
    {101, C::ADD_GROUP, C::ADD_GROUP, false},
    {101, C::REMOVE_GROUP, C::MOVE_GROUP, false},
    {101, C::CREATE_GROUP, C::CREATE_GROUP, true},
    {101, C::DELETE_GROUP, C::DELETE_GROUP, true},
    {101, C::ADD_GEL, C::DELETE_CROP_POLYGON, true},
    {102, C::CREATE_CROP_POLYGON, C::APPLY_SD_PARAM_WIZ, true},
    {103, C::CREATE_CROP_POLYGON, C::DELETE_CROP_POLYGON, true},
    {103, C::SET_INTN_CLIP, C::MERGE_SPOTS, true},
    {103, C::MOVE_SPOT, C::MOVE_SPOT, true},
    {104, C::PAIRMATCH_GELS, C::CLEAR_MATRIX, false},
    {105, C::MATCH_TWO_GELS, C::MANUAL_PAIRMATCH, false},
    {106, C::MFA_QUANTIFY, C::MFA_QUANTIFY, false},
    {107, C::MULTIMATCH_SPOTS, C::MULTIMATCH_SPOTS, false},
    {108, C::MANUAL_MULTIMATCH, C::MANUAL_MULTIMATCH, false},
    {109, C::NORMALIZE_SPOTS, C::NORMALIZE_MFA_GELS, false},
    {110, C::CREATE_AVERAGE_GELS, C::CREATE_AVERAGE_GELS, false},
    {111, C::IMPORT_ANNOTATIONS, C::PICK_SPOTS, false},
};

}  // namespace

const char* OperationManager::GetOperationName(int code)
{
    if (code < OperationCode::kFirst || code > OperationCode::kLast)
        return nullptr;
    return kNames[static_cast<std::size_t>(code - OperationCode::kFirst)];
}

bool OperationManager::IsAllowedInStep(int code, int stepId, bool standard)
{
    // The settings operations belong to no step.
    if (code >= OperationCode::RESET_CORE_PARAMS && code <= OperationCode::CHANGE_CORE_PARAM)
        return true;
    for (const StepRange& range : kStepRanges) {
        if (range.step == stepId && code >= range.first && code <= range.last && (standard || !range.standardOnly))
            return true;
    }
    return false;
}

bool OperationManager::RunOperation(Experiment& experiment, int code, const std::function<bool(int operation)>& work)
{
    // The scope's destructor closes the operation when `work` throws.
    OperationScope scope(experiment);
    if (!scope.Begin(code))
        return false;
    const bool done = work(scope.OperationId());
    // Work that failed keeps what it committed on its way (whole gels,
    // whole matches) but not what it sent after that: the close would commit
    // half a step.
    if (!done) {
        if (DatabaseManager* db = experiment.GetOpenDatabase())
            static_cast<void>(db->Rollback());  // the work fails either way
    }
    // A refused close (its commit) loses the operation's rows: not done.
    const bool closed = scope.End();
    return done && closed;
}

int OperationManager::RunOperationForId(Experiment& experiment, int code,
                                        const std::function<bool(int operation)>& work)
{
    int id = -1;
    const bool done = RunOperation(experiment, code, [&](int operation) {
        id = operation;
        return work(operation);
    });
    return done ? id : -1;
}

bool OperationManager::ForEachGel(Experiment& experiment, int code, const std::vector<Gel*>& gels,
                                  const std::function<void(int operation, Gel& gel)>& work)
{
    if (gels.empty())
        return true;
    return RunOperation(experiment, code, [&](int operation) {
        for (Gel* gel : gels)
            work(operation, *gel);
        return true;
    });
}
