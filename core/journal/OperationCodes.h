#pragma once

// The codes of the user operations. Each code is also the menu command id of
// the operation in the main window, so the codes are plain ints: a command id
// converts without a cast, and a code outside this list (which has no name
// and is allowed nowhere) can still be asked about. The name of a code
// (OperationCodeName) is what the journal stores as the operation's type.
struct OperationCode {
    enum : int {
        RESET_CORE_PARAMS = 12346,
        LOAD_SETT_PROFILE,
        CHANGE_CORE_PARAM,
        CREATE_GROUP,
        ADD_GROUP,
        DELETE_GROUP,
        REMOVE_GROUP,
        MOVE_GROUP,
        ADD_GEL,
        REMOVE_GELS,
        MOVE_GEL,
        CREATE_MFA_GROUP,
        ADD_MFA_GELS,
        SET_MFA_TRIPLET,
        SET_MFA_IPS_IMAGES,
        RESET_MFA_INFO,
        INVERT_IMAGES,
        ROTATE_IMAGES,
        FLIP_IMAGES,
        CREATE_CROP_POLYGON,
        PASTE_CROP_POLYGON,
        MODIFY_CROP_POLYGON,
        DELETE_CROP_POLYGON,
        DETECT_SPOTS,
        DELETE_SPOTS,
        APPLY_SD_PARAM_WIZ,
        SET_INTN_CLIP,
        ACTIVATE_SPOTS,
        DEACTIVATE_SPOTS,
        DRAW_SPOT,
        STRETCH_SPOT,
        SHRINK_SPOT,
        SPLIT_SPOT,
        MERGE_SPOTS,
        PAIRMATCH_GELS,
        CLEAR_MATRIX,
        MATCH_TWO_GELS,
        REMOVE_MATCH,
        CLEAR_MATCH,
        RECALC_PRIM_VECTORS,
        RECALC_SCND_VECTORS,
        MANUAL_PAIRMATCH,
        MFA_QUANTIFY,
        MULTIMATCH_SPOTS,
        MANUAL_MULTIMATCH,
        NORMALIZE_SPOTS,
        NORMALIZE_MFA_GELS,
        CREATE_AVERAGE_GELS,
        IMPORT_ANNOTATIONS,
        CREATE_ANALYSIS_SET,
        DELETE_ANALYSIS_SET,
        UPDATE_ANALYSIS_SET,
        ANSET_ADD_RMV_SPOTS,
        EXPORT_ANALYSIS_SET,
        IMPORT_ANALYSIS_SET,
        DEL_FACTOR_LIMIT,
        ADD_FACTOR_LIMIT,
        MOVE_FACTOR_LIMIT,
        PICK_SPOTS,
        MOVE_SPOT,

        kFirst = RESET_CORE_PARAMS,
        kLast = MOVE_SPOT,
    };
};

// The journal name of a code ("DETECT_SPOTS" for 12369), or null for a code
// outside 12346..12405. Stored journals hold these exact spellings, so they
// never change.
const char* OperationCodeName(int code);

// Whether the code may run in the work-flow step `stepId` (101..111).
// `standard` is true for an experiment not built from other experiments;
// several early steps allow their operations only there. RESET_CORE_PARAMS,
// LOAD_SETT_PROFILE and CHANGE_CORE_PARAM run in any step, also in an id
// outside 101..111.
bool IsOperationCodeAllowedInStep(int code, int stepId, bool standard);

// Journal names of operations that are not commands of the work-flow, so
// they have no code.
//
// RESTORE_DATA: an experiment brought back to the state after an earlier
// operation (the operation history's undo).
inline constexpr const char* kRestoreDataOperationName = "RESTORE_DATA";

static_assert(OperationCode::DETECT_SPOTS == 12369);
static_assert(OperationCode::PAIRMATCH_GELS == 12380);
static_assert(OperationCode::MFA_QUANTIFY == 12388);
static_assert(OperationCode::kLast == 12405);
