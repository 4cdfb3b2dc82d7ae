#pragma once

#include "core/OperationCodes.h"

#include <vector>

class Experiment;
class Gel;
class GelGroup;
class MultiMatch;
class OutlinePolygon;
class SuperSpot;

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

    // ---- Groups ------------------------------------------------------------
    // Each runs as one journaled operation (an OperationScope): refused, it
    // changes nothing and returns false.

    // CREATE_GROUP (ADD_GROUP in an experiment built from others): a new
    // group row, the group appended with its default name and colour, and
    // NAME, POSITION and COLOR stored; with `mfa` the experiment turns to MFA
    // mode. False when the row could not be inserted.
    static bool CreateGroup(Experiment& experiment, int sourceExperimentId, int sourceGroupId, bool mfa);
    // CREATE_MFA_GROUP: `count` group rows; only when every one was inserted
    // the experiment turns to MFA mode and the groups join it in triplets
    // (roles IPS, A, B) with their attributes stored. Rows inserted before a
    // failure stay.
    static bool CreateMfaGroups(Experiment& experiment, int count);
    // MOVE_GROUP: the group takes the place the target had (appended when
    // the target is null or not in the list); every group stores its
    // POSITION.
    static bool MoveGroup(GelGroup& group, GelGroup* target);
    // DELETE_GROUP (REMOVE_GROUP in an experiment built from others): ends
    // the stored group with its gels. The group object stays; the caller
    // removes it.
    static bool DeleteGroup(GelGroup& group);

    // ---- Gels --------------------------------------------------------------

    // ADD_GEL (ADD_MFA_GELS with `mfa`): each gel gets its row, its image
    // file is found and written into the experiment's folder, and its
    // attributes are stored (with `mfa` also its MFA triplet).
    static bool AddGels(Experiment& experiment, const std::vector<Gel*>& gels, bool mfa);
    // REMOVE_GELS: each gel's data ends and the gel leaves its group
    // (deleted).
    static bool DeleteGels(Experiment& experiment, const std::vector<Gel*>& gels);
    // MOVE_GEL: each gel takes the place the target gel had in the target
    // group (appended without one); the target group's gels store their
    // group and position.
    static bool MoveGels(GelGroup& target, const std::vector<Gel*>& gels, Gel* targetGel);
    // SET_MFA_TRIPLET: the gels become a new triplet (index one above the
    // largest), the first its IPS gel. False without an operation for fewer
    // than two gels.
    static bool SetMfaTriplet(Experiment& experiment, const std::vector<Gel*>& gels);
    // SET_MFA_IPS_IMAGES: the gels become the IPS gels of their triplets.
    static bool SetMfaIpsImages(Experiment& experiment, const std::vector<Gel*>& gels);
    // RESET_MFA_INFO: the gels leave their triplets.
    static bool ResetMfaInfo(Experiment& experiment, const std::vector<Gel*>& gels);
    // INVERT_IMAGES, ROTATE_IMAGES (quarter turns, or by the angle,
    // clockwise when `clockwise`) and FLIP_IMAGES: each gel's image changes
    // and is written again.
    static bool InvertImages(Experiment& experiment, const std::vector<Gel*>& gels);
    static bool RotateImages(Experiment& experiment, const std::vector<Gel*>& gels, bool clockwise,
                             bool quarterTurn, double degrees);
    static bool FlipImages(Experiment& experiment, const std::vector<Gel*>& gels, bool leftRight);
    // The crop-polygon operation of the code (CREATE_, PASTE_, MODIFY_ or
    // DELETE_CROP_POLYGON): each gel takes the polygon (a gel that has it
    // already is skipped) and stores its crop polygon; without a polygon the
    // current one is stored as it is.
    static bool SetCropPolygon(Experiment& experiment, const std::vector<Gel*>& gels,
                               const OutlinePolygon* polygon, int code);

    // ---- History -----------------------------------------------------------

    // The operation history's undo of `operation`: leaves history mode and
    // restores the experiment to the state after operation - 1 as one
    // RESTORE_DATA operation, then drops the experiment's groups and gels
    // and unloads it, so that it reads the restored state on next use (the
    // windows rebuild from it). Refused (the user told) for a
    // read-only experiment; false when refused or the restore failed.
    static bool UndoOperation(Experiment& experiment, int operation);
    // The operation history's delete: purges the experiment's row versions
    // ended before `operation` and the image files only they named. The
    // number of rows deleted.
    static int PurgeHistoryBefore(Experiment& experiment, int operation);

    // ---- Spots -------------------------------------------------------------

    // DETECT_SPOTS over the gels that are no average gels and have no spots
    // ("Detect spots [i]" for the i-th); true without an operation when none
    // is left. Cancel stops before the next gel (false); the gels done so far
    // stay stored.
    static bool DetectSpots(Experiment& experiment, const std::vector<Gel*>& gels);
    // DELETE_SPOTS: the gels lose their spots in memory and in the database;
    // a gel of an MFA triplet takes every gel of its triplet along.
    static bool DeleteSpots(Experiment& experiment, const std::vector<Gel*>& gels);

    // ---- Pair matches and multi-matches ---------------------------------------

    // PAIRMATCH_GELS: fills the match matrix as the match-matrix mode says;
    // false when refused or cancelled (the matches made stay).
    static bool PairmatchGels(Experiment& experiment);
    // MULTIMATCH_SPOTS: recalculates and stores the experiment's superspots;
    // the window draws its gels again.
    static bool MultimatchSpots(Experiment& experiment);
    // RECALC_PRIM_VECTORS (`allVectors`) or RECALC_SCND_VECTORS: the pair
    // matches of the multi-match are computed again.
    static bool RecalcVectors(MultiMatch& multiMatch, bool allVectors);
    // MANUAL_PAIRMATCH: the source's spot on the gel moves into the target
    // (without a source the target's spot leaves it); hand vectors record it.
    static bool ManualPairmatch(MultiMatch& multiMatch, SuperSpot* target, SuperSpot* source, Gel* gel);
    // MANUAL_MULTIMATCH: the same move on the experiment's superspots; on a
    // gel of an MFA set the spots of the whole set move together. True
    // without an operation when target and source are the same.
    static bool ManualMultimatch(MultiMatch& multiMatch, SuperSpot* target, SuperSpot* source, Gel* gel);
};
