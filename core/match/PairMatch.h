#pragma once

#include "core/base/LazyObject.h"
#include "core/match/MatchVector.h"
#include "core/match/PairTransform.h"
#include "core/match/TransformMesh.h"

#include <cstddef>
#include <cstdint>
#include <list>
#include <span>
#include <string>
#include <vector>

class DatabaseManager;
class CoreServices;
class Experiment;
class Gel;
class MatchMatrix;

// PairMatch: the match of two gels of an experiment: its vectors (each a
// spot of gel 1 paired with a spot of gel 0), the forward mesh (gel 0 onto
// gel 1) and the inverse mesh, the vector counts by kind and the VALID flag.
// The pair is ordered: gel 0 is the first gel.
//
// Vectors load lazily (LazyObject) and meshes separately on first need
// (EnsureMeshes), so the match matrix can list matches with their counts
// without reading any vector. A stored match reads its rows; an unstored one
// copies what the matrix's match of the same pair holds. A match made with
// `attach` (a private copy for exports, multi-matching, normalization or a
// window) takes the stored id of the matrix's match and reads the rows on
// its own, leaving the matrix's match alone.
//
// When both gels carry landmarks in the same slots, the transform fitted to
// them maps points instead of the meshes. Counts are -1 until counted. The
// gels and the experiment are not owned. Every live match is in a
// process-wide registry in order of construction.
class PairMatch : public LazyObject {
public:
    PairMatch(Experiment* experiment, Gel* gel0, Gel* gel1, bool attach);
    virtual ~PairMatch();

    PairMatch(const PairMatch&) = delete;
    PairMatch& operator=(const PairMatch&) = delete;

    // ---- Identity and state -------------------------------------------------

    Gel* Gel0() const { return gel0_; }
    Gel* Gel1() const { return gel1_; }
    Experiment* GetExperiment() const { return experiment_; }
    int DatabaseId() const { return databaseId_; }
    void SetDatabaseId(int id) { databaseId_ = id; }
    bool IsAttached() const { return attached_; }
    bool IsValid() const { return valid_; }
    int PrimaryCount() const { return primaryCount_; }
    int SecondaryCount() const { return secondaryCount_; }
    int HandCount() const { return handCount_; }
    void SetCounts(int primary, int secondary, int hand);

    // The vectors as they are (callers load first).
    MatchVectorArray& Vectors() { return vectors_; }
    const MatchVectorArray& Vectors() const { return vectors_; }
    TransformMesh& ForwardMesh() { return forward_; }
    TransformMesh& InverseMesh() { return inverse_; }
    bool MeshesLoaded() const { return meshesLoaded_; }
    const PairTransform& LandmarkTransform() const { return transform_; }
    bool TransformValid() const { return transformValid_; }

    // ---- Operations ----------------------------------------------------------

    // Changes VALID; under an operation of 0 or more it is stored too.
    // Nothing when unchanged.
    void SetValid(int operation, bool valid);
    // Counts this match's vectors by kind into the counting match (the
    // matrix's match of the pair, or this one), marks the matrix's maximum
    // stale and, under an operation, stores the counts and this match's
    // VALID under the counting match's id.
    void RecountVectors(int operation);
    // The median shift gel 1 - gel 0 of the vectors (the landmark
    // translation when the transform is valid; 0, 0 without vectors).
    void GetMedianShift(float& dx, float& dy);
    // Loads the meshes once: the stored rows, or the matrix match's meshes.
    void EnsureMeshes();
    // Stores the whole match under the operation: a new match row when it
    // has none, then vectors, meshes and info in one transaction (the info
    // last). The counts are recounted first. False when a row was refused
    // (the manager has shown why); true also when nothing may be stored.
    [[nodiscard]] bool Save(int operation);
    // Reads the vectors again and recounts, then unloads every match so that
    // all read their vectors again on next use (after the database changed
    // under them).
    void Reload(int operation);
    // Appends a vector; under an operation it is stored at once.
    void AddVector(int operation, Spot* spotOnGel1, Spot* spotOnGel0, uint8_t kind);
    // Maps a point of `fromGel` onto the other gel: by the landmark transform
    // when valid, else by the forward mesh from gel 0 and the inverse mesh
    // from gel 1.
    void TransformPoint(double& x, double& y, const Gel* fromGel);
    // Recomputes vectors and meshes through the analysis layer; see
    // matchanalysis::ComputePairMatch. False when cancelled.
    [[nodiscard]] bool Recompute(int operation, bool allVectors, bool meshesOnly);

    // Rebases the vectors' spots on `gel` from a freed array of `count`
    // records at `oldBase` to the same index of `newBase`.
    void RebaseSpots(const Gel& gel, uintptr_t oldBase, std::size_t count, Spot* newBase);

    // Does nothing here; a match that keeps a warped image drops it.
    virtual void InvalidateWarpedImage() {}

    // Every live match in order of construction.
    static const std::list<PairMatch*>& Registry();

protected:
    [[nodiscard]] bool DoLoad() override;
    void DoUnload() override;
    std::string GetLoadingText() const override;

private:
    // The open database of the experiment, or null.
    DatabaseManager* OpenDatabase() const;
    // The experiment's matrix, or null.
    MatchMatrix* Matrix() const;
    // The matrix's match for this pair when it is another object; never
    // loads the matrix.
    PairMatch* MatrixTwin() const;
    void FitLandmarks();

    // This match's entry in the registry, so that leaving it is O(1).
    std::list<PairMatch*>::iterator registryEntry_;
    Gel* gel0_;
    Gel* gel1_;
    MatchVectorArray vectors_;
    int primaryCount_ = -1;
    int secondaryCount_ = -1;
    int handCount_ = -1;
    CoreServices* core_ = nullptr;
    TransformMesh forward_;
    TransformMesh inverse_;
    int databaseId_ = 0;
    bool attached_ = false;
    bool valid_ = true;
    bool meshesLoaded_ = false;
    bool medianComputed_ = false;
    float medianShiftX_ = 0.0f;
    float medianShiftY_ = 0.0f;
    Experiment* experiment_;
    PairTransform transform_;
    bool transformValid_ = false;
};

// For each match of the list in order whose gels hold the spot's gel and
// share its MFA index, the other spot of the first vector that holds the
// spot is appended to `partners` (a vector without one is passed over). The
// number appended.
int CollectVectorPartners(std::span<PairMatch* const> matches, const Spot* spot, std::vector<Spot*>& partners);
