#pragma once

#include "core/journal/OperationCodes.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <vector>

class AnalysisSet;
class AnalysisSets;
class Experiment;
class Gel;
class GelGroup;
class MultiMatch;
class OutlinePolygon;
class PairMatch;
class SuperSpot;
struct DetailedSpot;
struct Spot;

// OperationManager: names the user operations, decides in which work-flow
// step each may run, and runs them: one method per operation, each inside
// the one frame of RunOperation. The core holds one manager, which keeps no
// state.
//
// Every method that finds nothing to do before it begins (an empty list, a
// polygon every gel has already) returns without an operation, so that the
// journal shows no operation that changed nothing.
class OperationManager {
public:
    // OperationCodeName and IsOperationCodeAllowedInStep, for the callers
    // that know the manager.
    static const char* GetOperationName(int code);
    static bool IsAllowedInStep(int code, int stepId, bool standard);

    // ---- The frame ---------------------------------------------------------

    // One journaled user operation: the allowed-check and the journal row
    // (OperationScope::Begin; a refusal is explained to the user), then
    // `work` under the operation id, then the row closed with the change
    // counts of every table and committed (OperationScope::End), on every
    // path out, an exception from `work` included. False, with `work` not
    // run, when refused or the journal row could not be written; otherwise
    // what `work` returned. `work` returns false when the operation failed or
    // was cancelled; what it stored before stays under the operation.
    [[nodiscard]]
    static bool RunOperation(Experiment& experiment, int code, const std::function<bool(int operation)>& work);
    // The same for the operations whose result is their id: the operation id,
    // or -1 when refused or `work` returned false.
    static int RunOperationForId(Experiment& experiment, int code, const std::function<bool(int operation)>& work);
    // The frame around work done once per gel, in list order; true without
    // an operation for an empty list.
    [[nodiscard]]
    static bool ForEachGel(Experiment& experiment, int code, const std::vector<Gel*>& gels,
                           const std::function<void(int operation, Gel& gel)>& work);

    // ---- Groups ------------------------------------------------------------
    // Each runs as one journaled operation (an OperationScope): refused, it
    // changes nothing and returns false.

    // CREATE_GROUP (ADD_GROUP in an experiment built from others): a new
    // group row, the group appended with its default name and colour, and
    // NAME, POSITION and COLOR stored; with `mfa` the experiment turns to MFA
    // mode. False when the row could not be inserted.
    [[nodiscard]] static bool CreateGroup(Experiment& experiment, int sourceExperimentId, int sourceGroupId, bool mfa);
    // CREATE_MFA_GROUP: `count` group rows; only when every one was inserted
    // the experiment turns to MFA mode and the groups join it in triplets
    // (roles IPS, A, B) with their attributes stored. Rows inserted before a
    // failure stay.
    [[nodiscard]] static bool CreateMfaGroups(Experiment& experiment, int count);
    // MOVE_GROUP: the group takes the place the target had (appended when
    // the target is null or not in the list); every group stores its
    // POSITION.
    [[nodiscard]] static bool MoveGroup(GelGroup& group, GelGroup* target);
    // DELETE_GROUP (REMOVE_GROUP in an experiment built from others): ends
    // the stored group with its gels. The group object stays; the caller
    // removes it.
    [[nodiscard]] static bool DeleteGroup(GelGroup& group);

    // ---- Gels --------------------------------------------------------------

    // ADD_GEL (ADD_MFA_GELS with `mfa`): each gel gets its row, its image
    // file is found and written into the experiment's folder, and its
    // attributes are stored (with `mfa` also its MFA triplet). A gel whose
    // image could not be written there ("Cannot save gel: ...") keeps
    // pointing at its file and is appended to `unstoredImages` when given.
    [[nodiscard]]
    static bool AddGels(Experiment& experiment, const std::vector<Gel*>& gels, bool mfa,
                        std::vector<Gel*>* unstoredImages = nullptr);
    // REMOVE_GELS: each gel's data ends and the gel leaves its group
    // (deleted).
    [[nodiscard]] static bool DeleteGels(Experiment& experiment, const std::vector<Gel*>& gels);
    // MOVE_GEL: each gel takes the place the target gel had in the target
    // group (appended without one); the target group's gels store their
    // group and position.
    [[nodiscard]] static bool MoveGels(GelGroup& target, const std::vector<Gel*>& gels, Gel* targetGel);
    // SET_MFA_TRIPLET: the gels become a new triplet (index one above the
    // largest), the first its IPS gel. False without an operation for fewer
    // than two gels.
    [[nodiscard]] static bool SetMfaTriplet(Experiment& experiment, const std::vector<Gel*>& gels);
    // SET_MFA_IPS_IMAGES: the gels become the IPS gels of their triplets.
    [[nodiscard]] static bool SetMfaIpsImages(Experiment& experiment, const std::vector<Gel*>& gels);
    // RESET_MFA_INFO: the gels leave their triplets.
    [[nodiscard]] static bool ResetMfaInfo(Experiment& experiment, const std::vector<Gel*>& gels);
    // INVERT_IMAGES, ROTATE_IMAGES (quarter turns, or by the angle,
    // clockwise when `clockwise`) and FLIP_IMAGES: each gel's image changes
    // and is written again.
    [[nodiscard]] static bool InvertImages(Experiment& experiment, const std::vector<Gel*>& gels);
    [[nodiscard]]
    static bool RotateImages(Experiment& experiment, const std::vector<Gel*>& gels, bool clockwise,
                             bool quarterTurn, double degrees);
    [[nodiscard]] static bool FlipImages(Experiment& experiment, const std::vector<Gel*>& gels, bool leftRight);
    // The crop-polygon operation of the code (CREATE_, PASTE_, MODIFY_ or
    // DELETE_CROP_POLYGON): each gel takes the polygon (a gel that has it
    // already is skipped) and stores its crop polygon; without a polygon the
    // current one is stored as it is. A polygon to store that is neither
    // complete nor empty is refused (false) before anything is journaled.
    [[nodiscard]]
    static bool SetCropPolygon(Experiment& experiment, const std::vector<Gel*>& gels,
                               const OutlinePolygon* polygon, int code);

    // ---- History -----------------------------------------------------------

    // The operation history's undo of `operation`: leaves history mode and
    // restores the experiment to the state after operation - 1 as one
    // RESTORE_DATA operation, then drops the experiment's groups and gels
    // and unloads it, so that it reads the restored state on next use (the
    // windows rebuild from it). Refused (the user told) for a
    // read-only experiment; false when refused or the restore failed.
    [[nodiscard]] static bool UndoOperation(Experiment& experiment, int operation);
    // The operation history's delete: purges the experiment's row versions
    // ended before `operation` and the image files only they named. The
    // number of rows deleted.
    static int PurgeHistoryBefore(Experiment& experiment, int operation);

    // ---- Spots -------------------------------------------------------------

    // DETECT_SPOTS over the gels that are no average gels and have no spots
    // ("Detect spots [i]" for the i-th); true without an operation when none
    // is left. Cancel stops before the next gel (false); the gels done so far
    // stay stored.
    [[nodiscard]] static bool DetectSpots(Experiment& experiment, const std::vector<Gel*>& gels);
    // DELETE_SPOTS: the gels lose their spots in memory and in the database;
    // a gel of an MFA triplet takes every gel of its triplet along.
    [[nodiscard]] static bool DeleteSpots(Experiment& experiment, const std::vector<Gel*>& gels);
    // APPLY_SD_PARAM_WIZ: commits the live SD_INTENSITY_LIMIT,
    // SD_CONTRAST_LIMIT and SD_RADIUS_LIMIT, ends the gel's stored spots,
    // their superspot links and its matches, detects and stores the gel
    // again and marks its matches invalid (those within its MFA set stay).
    // The operation id, or -1 when the operation was refused.
    static int ApplySpotDetectionWizard(Gel& gel);

    // ---- Pair matches and multi-matches ---------------------------------------

    // PAIRMATCH_GELS: fills the match matrix as the match-matrix mode says;
    // false when refused or cancelled (the matches made stay).
    [[nodiscard]] static bool PairmatchGels(Experiment& experiment);
    // MULTIMATCH_SPOTS: recalculates and stores the experiment's superspots;
    // the window draws its gels again.
    [[nodiscard]] static bool MultimatchSpots(Experiment& experiment);
    // RECALC_PRIM_VECTORS (`allVectors`) or RECALC_SCND_VECTORS: the pair
    // matches of the multi-match are computed again.
    [[nodiscard]] static bool RecalcVectors(MultiMatch& multiMatch, bool allVectors);
    // MANUAL_PAIRMATCH: the source's spot on the gel moves into the target
    // (without a source the target's spot leaves it); hand vectors record it.
    [[nodiscard]] static bool ManualPairmatch(MultiMatch& multiMatch, SuperSpot* target, SuperSpot* source, Gel* gel);
    // MANUAL_MULTIMATCH: the same move on the experiment's superspots; on a
    // gel of an MFA set the spots of the whole set move together. True
    // without an operation when target and source are the same.
    [[nodiscard]] static bool ManualMultimatch(MultiMatch& multiMatch, SuperSpot* target, SuperSpot* source, Gel* gel);

    // ---- Spot editing ------------------------------------------------------

    // SET_INTN_CLIP: each gel stores the clipping range (a negative bound:
    // none) and its matches lose VALID, also those within an MFA set.
    [[nodiscard]]
    static bool SetIntensityClip(Experiment& experiment, const std::vector<Gel*>& gels, float minimum,
                                 float maximum);
    // ACTIVATE_SPOTS (DEACTIVATE_SPOTS without `activate`): the selected spots
    // of each gel become manually active (inactive). A gel of an MFA set
    // stands for every gel of its set. Each gel whose spots changed stores
    // their flags and its matches outside its set lose VALID. True without an
    // operation when no selected spot would change.
    [[nodiscard]] static bool ActivateSpots(Experiment& experiment, const std::vector<Gel*>& gels, bool activate);
    // The spot edits below take `whenStored`, which runs inside the operation
    // after the rows are written (the edit's changes in memory, vectors
    // between the new spots): whatever it stores belongs to the same
    // operation and is undone with it.
    using SpotEditStep = std::function<void(int operation)>;

    // DRAW_SPOT: stores each new spot (null entries skipped) on its gel. The
    // operation id, or -1; -1 without an operation for no spot.
    static int DrawSpot(std::span<DetailedSpot* const> spots, const SpotEditStep& whenStored = {});
    // MOVE_SPOT with `move`, else STRETCH_SPOT with `stretch`, else
    // SHRINK_SPOT: a new version of the spot; the gel's matches outside its
    // MFA set lose VALID.
    [[nodiscard]]
    static bool ChangeSpotOutline(Gel& gel, DetailedSpot& spot, bool stretch, bool move,
                                  const SpotEditStep& whenStored = {});
    // SPLIT_SPOT: a new version of each changed spot, then each non-empty
    // list of new spots stored on the gel of its first spot. The operation
    // id, or -1; -1 without an operation when no spot changed.
    static int SplitSpot(std::span<DetailedSpot* const> changed, const std::vector<std::vector<DetailedSpot*>>& pieces,
                         const SpotEditStep& whenStored = {});
    // MERGE_SPOTS: a new version of each spot of `second`, then of each spot
    // of `first`, whose gels' matches outside their MFA sets lose VALID. The
    // operation id, or -1; -1 without an operation for no spot at all.
    static int MergeSpots(Experiment& experiment, std::span<Spot* const> first, std::span<Spot* const> second,
                          const SpotEditStep& whenStored = {});
    // PICK_SPOTS: a new version of the spot (its picked mark).
    [[nodiscard]] static bool PickSpots(DetailedSpot& spot);

    // ---- Pair matches ------------------------------------------------------

    // CLEAR_MATRIX: every stored match ends and leaves memory; with
    // `keepMfa` those within an MFA set stay.
    [[nodiscard]] static bool ClearMatrix(Experiment& experiment, bool keepMfa);
    // MATCH_TWO_GELS: the pair's match, made and computed when missing,
    // without yielding to the event loop. True when a match resulted.
    [[nodiscard]] static bool MatchTwoGels(Experiment& experiment, Gel& gel0, Gel& gel1);
    // REMOVE_MATCH: the stored match ends and the matrix drops it (the match
    // is destroyed when it is the matrix's own).
    [[nodiscard]] static bool RemoveMatch(PairMatch& match);
    // CLEAR_MATCH: the automatic vectors end, the matrix's match of the pair
    // forgets its vectors and the match reads what is left. False without an
    // operation for a match within an MFA set when `keepMfa` is set.
    [[nodiscard]] static bool ClearMatch(PairMatch& match, bool keepMfa);

    // ---- Quantification and normalization ----------------------------------

    // MFA_QUANTIFY: an operation with no work; it marks the step as done.
    [[nodiscard]] static bool MfaQuantify(Experiment& experiment);
    // NORMALIZE_SPOTS: the pair-match based normalization (spotnormalization::
    // NormalizeGelPairWithPrompt) under the operation.
    [[nodiscard]] static bool NormalizeSpots(Experiment& experiment, bool flag);
    // NORMALIZE_MFA_GELS: the MFA spot normalization under the operation.
    [[nodiscard]] static bool NormalizeMfaGels(Experiment& experiment);
    // APPLY_SD_PARAM_WIZ for the normalization of detected spots: the
    // settings "Normalization point", "Pre-match normalization factor" and
    // the final intensity limit are stored, then each gel's spot
    // normalization factor is computed again with them. The operation id,
    // or -1.
    static int RenormalizeGels(Experiment& experiment, const std::vector<Gel*>& gels);

    // ---- Average gels ------------------------------------------------------

    // CREATE_AVERAGE_GELS: each group, in order, creates, refreshes or drops
    // its average gel ("Create Average Gels"), without yielding to the event
    // loop inside a group. Cancel stops before the next group (false); the
    // groups done stay stored.
    [[nodiscard]] static bool CreateAverageGels(Experiment& experiment);

    // ---- Analysis sets ---------------------------------------------------------
    // The experiment of each is that of the list (or of the set's list);
    // without one nothing runs and the result is false.

    // DELETE_ANALYSIS_SET: each set's stored definition and member rows end,
    // and the set leaves the list (deleted).
    [[nodiscard]] static bool DeleteAnalysisSet(AnalysisSets& list, const std::vector<AnalysisSet*>& sets);
    // UPDATE_ANALYSIS_SET: stores the whole definition, or with
    // `headerOnly` NAME, DESC, FLAG, EXPORTED and COLOR.
    [[nodiscard]] static bool UpdateAnalysisSet(AnalysisSets& list, AnalysisSet& set, bool headerOnly);
    // ANSET_ADD_RMV_SPOTS: the results hub adds the selected (or all
    // visible) superspots' spots to the set's members, as added or removed;
    // the table's spot selection is cleared and the header and the changed
    // member rows are stored. False without an attached hub.
    [[nodiscard]]
    static bool AddRemoveAnalysisSetSpots(AnalysisSets& list, AnalysisSet& set, bool add, bool selectedOnly);
    // ANSET_ADD_RMV_SPOTS: the set loses its hand-made members.
    [[nodiscard]] static bool ClearAnalysisSet(AnalysisSet& set);
    // EXPORT_ANALYSIS_SET: the (published) set becomes the first set of the
    // target list and is stored with the superspots as members, added or
    // removed. A refused export drops the set.
    [[nodiscard]]
    static bool ExportAnalysisSet(AnalysisSets& target, std::unique_ptr<AnalysisSet> set,
                                  const std::vector<int32_t>& superSpotIds, bool removed);
    // IMPORT_ANALYSIS_SET: a copy of another experiment's published set
    // (its top-level definition and member rows) under the next set id.
    // The caller unloads the experiment's sets to see it.
    [[nodiscard]] static bool ImportAnalysisSet(Experiment& experiment, int sourceExperimentId, int setId);
    // ADD_FACTOR_LIMIT, DEL_FACTOR_LIMIT and MOVE_FACTOR_LIMIT: the results
    // hub splits, merges or moves the bands of the automatic factor sets.
    // False without an attached hub.
    [[nodiscard]] static bool AddFactorLimit(AnalysisSets& list, double factor);
    [[nodiscard]] static bool DeleteFactorLimit(AnalysisSets& list, int index);
    [[nodiscard]] static bool MoveFactorLimit(AnalysisSets& list, int index, double factor);
};
