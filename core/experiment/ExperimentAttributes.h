#pragma once

#include "core/base/LazyObject.h"
#include "core/journal/ObjectInfoRecord.h"

#include <string>
#include <vector>

class Experiment;

// The puzzle information of an experiment: how its gels were cut into
// fractions and gradients. Labels are not stored: one empty label per
// fraction id after loading.
struct PuzzleInfo {
    std::vector<std::string> fractionIds;
    std::vector<std::string> fractionLabels;
    std::vector<std::string> gradientIds;
    std::vector<std::string> gradientInfos;  // parallel to gradientIds
};

// ExperimentAttributes: the stored attributes of an experiment, object info
// of type "EXPERIMENT" (object id NULL): ANNOT, GELS_PATH, MFA_MODE (its
// presence means MFA mode), STEP_COMPLETED (the reached work-flow step),
// NORM_FACTOR_EXP_MFA and the PUZZLE_INFO tree.
//
// Load reads them and then rebuilds the experiment's work-flow for the stored
// step. An annotation found on load is an old free-text annotation: it moves
// to the "Description" metadata annotation (when a sink for it is installed)
// and ANNOT is emptied, unless the experiment is read-only.
class ExperimentAttributes {
public:
    explicit ExperimentAttributes(Experiment& experiment);

    // Back to a freshly made record (the experiment's unload).
    void Reset();

    void Load();

    float MfaNormFactor() const { return mfaNormFactor_; }
    const std::string& Annotation() const { return annotation_; }
    void SetAnnotationText(std::string text) { annotation_ = std::move(text); }
    const std::string& GelsPath() const { return gelsPath_; }
    void SetGelsPathText(std::string path) { gelsPath_ = std::move(path); }
    bool MfaMode() const { return mfaMode_; }
    void SetMfaModeFlag(bool mfa) { mfaMode_ = mfa; }
    // Whether MFA_MODE is stored (read by Load or written by SetMfaMode):
    // without it, only the gels linked as MFA triplets make an opened
    // experiment an MFA experiment.
    bool MfaModeStored() const { return mfaModeStored_; }
    PuzzleInfo& Puzzle() { return puzzle_; }
    const PuzzleInfo& Puzzle() const { return puzzle_; }
    // The step id read by the last Load; 0 when none is stored.
    int StoredStepId() const { return storedStepId_; }

    // With operation 0 each is a change of its own ("MODIFY_EXPER_ANNOT",
    // "SET_GELS_PATH"), stored whole or not at all; otherwise part of the
    // caller's operation, which commits. Each ends the stored value and
    // writes the new one; false when that failed (reported).
    [[nodiscard]] bool SaveAnnotation(int operation);
    [[nodiscard]] bool SaveGelsPath(int operation);
    // Sets MFA mode and rebuilds the work-flow; with an operation also
    // replaces the stored MFA_MODE under it (no commit: the caller's
    // operation commits).
    void SetMfaMode(int operation);
    // Whether a stored experiment is in MFA mode, read before it is opened.
    static bool HasMfaMode(DatabaseManager& db, int experimentId);
    // Stores the reached work-flow step unless exactly that is stored.
    void SaveStepCompleted(int operation);
    // Replaces the PUZZLE_INFO tree under "SET_PUZZLE_INFO", whole or not at
    // all; false when it could not be stored (reported).
    [[nodiscard]] bool SavePuzzleInfo();

private:
    // Moves a non-empty annotation to the "Description" annotation once
    // (MoveOldAnnotation: ANNOT stored empty under "EXP_ANNOT_UPDATE", or,
    // read-only, only shown there); runs after the values were read.
    void MigrateAnnotation();
    // Ends a top-level key and writes its text under the operation, or,
    // with operation 0, under a change of its own that commits. False when
    // a write or the commit failed (reported).
    [[nodiscard]] bool ReplaceText(int operation, const char* changeName, const char* key, const std::string& text);

    Experiment& experiment_;
    ExperimentObjectInfo record_;
    float mfaNormFactor_ = 1.0f;
    std::string annotation_;
    std::string gelsPath_;
    bool mfaMode_ = false;
    bool mfaModeStored_ = false;
    PuzzleInfo puzzle_;
    int storedStepId_ = 0;
};

// ExperimentInfoLoader: the per-gel normalization factors of an experiment,
// NORM_FACTOR_EXP_GEL entries with GRP_ID, GEL_ID and FACTOR below them,
// loaded into the gels on first use. Unloading sets every factor back to 1.
class ExperimentInfoLoader : public LazyObject {
public:
    explicit ExperimentInfoLoader(Experiment& experiment);
    ~ExperimentInfoLoader() = default;

    // Replaces the stored entries by one for every gel whose factor is not 1
    // (no commit: the caller's operation commits). False when a row was
    // refused (reported).
    [[nodiscard]] bool SaveGelNormFactors(int operation);

protected:
    [[nodiscard]] bool DoLoad() override;
    void DoUnload() override;
    std::string GetLoadingText() const override { return "Loading experiment info..."; }

private:
    Experiment& experiment_;
    ExperimentObjectInfo record_;
};
