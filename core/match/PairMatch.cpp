/*
 * Holds the spot pairs and meshes of two gels in memory and moves them between the database, the
 * matrix's match of the same pair and the computation. The stored id steers the loading: with an
 * id, rows are read under it; with 0, vectors and meshes are copied from the matrix's match if
 * that is another object. Counts go into that other match when there is one, so Save reads them
 * back from there. Vectors point into the gels' spot lists, so RebaseSpots must run when a list's
 * array moves.
 */
#include "core/match/PairMatch.h"

#include "core/database/DatabaseManager.h"
#include "core/gel/Gel.h"
#include "core/match/MatchAnalysis.h"
#include "core/match/MatchContext.h"
#include "core/match/MatchMatrix.h"
#include "core/match/MatchRows.h"
#include "core/base/ProgressScope.h"
#include "core/spot/Spot.h"
#include "core/spot/SpotList.h"

#include <algorithm>

namespace {

// Built on the first call, so a match constructed during static initialization still finds the
// list ready. List iterators stay valid while other entries come and go, which the destructor's
// erase relies on.
std::list<PairMatch*>& LiveMatches()
{
    static std::list<PairMatch*> matches;
    return matches;
}

// A stored spot id names index id - 1 of its gel's list; null outside it.
Spot* SpotOfId(SpotList& spots, int id)
{
    // Ids start at 1: with 5 spots, id 1 gives index 0 and id 5 index 4, while 0 and 6 give null.
    return id >= 1 && id <= spots.GetCount() ? spots.ItemAt(id - 1) : nullptr;
}

// The address at the same index of the new array when `spot` lay in the old
// one (compared as numbers: the old array is freed), else `spot` itself.
Spot* Rebased(Spot* spot, uintptr_t oldBase, std::size_t count, Spot* newBase)
{
    const auto address = reinterpret_cast<uintptr_t>(spot);
    if (spot == nullptr || address < oldBase)
        return spot;
    const uintptr_t offset = address - oldBase;
    // If a Spot took 100 bytes and count were 4, offset 300 would give index 3; 400 is past the
    // end and 350 falls inside a record, so both leave the pointer unchanged.
    if (offset >= count * sizeof(Spot) || offset % sizeof(Spot) != 0)
        return spot;
    return newBase + offset / sizeof(Spot);
}

}  // namespace

PairMatch::PairMatch(Experiment* experiment, Gel* gel0, Gel* gel1, bool attach)
    : gel0_(gel0), gel1_(gel1), experiment_(experiment)
{
    registryEntry_ = LiveMatches().insert(LiveMatches().end(), this);
    MatchContext* context = MatchContextOf(experiment);
    core_ = context != nullptr ? context->MatchCore() : nullptr;
    if (attach) {
        if (MatchMatrix* matrix = Matrix()) {
            if (PairMatch* stored = matrix->FindMatch(gel0, gel1)) {
                // The id is taken before EnsureLoaded, because DoLoad chooses by it between
                // reading rows and copying. During construction the virtual DoLoad resolves to
                // this class's version, even when a derived object is being built.
                databaseId_ = stored->DatabaseId();
                attached_ = true;
                EnsureLoaded();
            }
        }
    }
    FitLandmarks();
}

PairMatch::~PairMatch()
{
    LiveMatches().erase(registryEntry_);
}

const std::list<PairMatch*>& PairMatch::Registry()
{
    return LiveMatches();
}

void PairMatch::SetCounts(int primary, int secondary, int hand)
{
    primaryCount_ = primary;
    secondaryCount_ = secondary;
    handCount_ = hand;
}

DatabaseManager* PairMatch::OpenDatabase() const
{
    MatchContext* context = MatchContextOf(experiment_);
    return context != nullptr ? context->MatchDatabase() : nullptr;
}

MatchMatrix* PairMatch::Matrix() const
{
    MatchContext* context = MatchContextOf(experiment_);
    return context != nullptr ? &context->ContextMatchMatrix() : nullptr;
}

PairMatch* PairMatch::MatrixTwin() const
{
    MatchMatrix* matrix = Matrix();
    PairMatch* twin = matrix != nullptr ? matrix->PeekMatch(gel0_, gel1_) : nullptr;
    return twin != this ? twin : nullptr;
}

void PairMatch::FitLandmarks()
{
    // One landmark slot set in both gels is enough and gives a pure shift. With no such slot, or a
    // gel missing, the transform is invalid and points go through the meshes.
    transformValid_ = gel0_ != nullptr && gel1_ != nullptr &&
                      FitPairTransform(CollectLandmarkPairs(*gel0_, *gel1_), transform_);
}

// ---- Loading ------------------------------------------------------------------

bool PairMatch::DoLoad()
{
    if (databaseId_ == 0) {
        if (PairMatch* twin = MatrixTwin())
            vectors_.Assign(twin->Vectors());
        return true;
    }
    DatabaseManager* db = OpenDatabase();
    if (db == nullptr || gel0_ == nullptr || gel1_ == nullptr)
        return false;
    // The lists load before the vector rows are read: a list loads through
    // the same connection.
    SpotList& spots0 = gel0_->Spots();
    SpotList& spots1 = gel1_->Spots();
    spots0.GetCount();
    spots1.GetCount();
    std::vector<StoredVector> rows;
    // A match loaded without its vectors would pass for one that has none.
    if (!MatchRowStore(*db).LoadVectors(databaseId_, rows))
        return false;
    // Rows are appended, not assigned, so the array has to be empty when a load starts.
    for (const StoredVector& row : rows) {
        MatchVector vector;
        vector.spot0 = SpotOfId(spots0, row.spot0Id);
        vector.spot1 = SpotOfId(spots1, row.spot1Id);
        vector.kind = row.kind;
        // A row whose spot is gone (more ids than spots) is passed over.
        if (vector.spot0 != nullptr && vector.spot1 != nullptr)
            vectors_.Append(vector);
    }
    return true;
}

void PairMatch::DoUnload()
{
    // A computed match that the matrix holds but has not stored keeps its
    // data: it exists nowhere else.
    if (databaseId_ == 0) {
        MatchMatrix* matrix = Matrix();
        if (matrix != nullptr && matrix->PeekMatch(gel0_, gel1_) == this)
            return;
    }
    // The counts, the VALID flag and the stored id survive, so the match can still be listed with
    // its counts and the next load finds its rows.
    vectors_.Reset(0);
    forward_.Clear();
    inverse_.Clear();
    meshesLoaded_ = false;
    transformValid_ = false;
    transform_ = PairTransform::Identity();
    InvalidateWarpedImage();
}

std::string PairMatch::GetLoadingText() const
{
    const std::string name0 = gel0_ != nullptr ? gel0_->GetName() : std::string();
    const std::string name1 = gel1_ != nullptr ? gel1_->GetName() : std::string();
    return "Loading match (" + name0 + "/" + name1 + ")...";
}

// ---- Operations ---------------------------------------------------------------

void PairMatch::SetValid(int operation, bool valid)
{
    if (valid == valid_)
        return;
    valid_ = valid;
    DatabaseManager* db = OpenDatabase();
    if (operation >= 0 && databaseId_ != 0 && db != nullptr)
        // A refusal is reported and fails a batch line.
        static_cast<void>(MatchRowStore(*db).StoreMatchInfo(operation, databaseId_, {-1, -1, -1, valid ? 1 : 0}));
}

void PairMatch::RecountVectors(int operation)
{
    PairMatch* twin = MatrixTwin();
    PairMatch& counting = twin != nullptr ? *twin : *this;
    int counts[3] = {0, 0, 0};  // secondary, primary, hand
    for (const MatchVector& vector : vectors_) {
        // Kinds double as array indexes; the check keeps an unexpected kind from writing past the
        // array and leaves that vector uncounted. Kinds 1, 1, 0, 2 give {1, 2, 1}, passed on as
        // primary 2, secondary 1, hand 1.
        if (vector.kind <= MatchVector::kHand)
            ++counts[vector.kind];
    }
    counting.SetCounts(counts[MatchVector::kPrimary], counts[MatchVector::kSecondary], counts[MatchVector::kHand]);
    if (MatchMatrix* matrix = Matrix())
        matrix->MarkMaxVectorCountStale();
    DatabaseManager* db = OpenDatabase();
    if (operation >= 0 && counting.DatabaseId() != 0 && db != nullptr)
        // A refusal is reported and fails a batch line.
        static_cast<void>(MatchRowStore(*db).StoreMatchInfo(operation, counting.DatabaseId(),
                                          {counts[MatchVector::kPrimary], counts[MatchVector::kSecondary],
                                           counts[MatchVector::kHand], valid_ ? 1 : 0}));
}

void PairMatch::GetMedianShift(float& dx, float& dy)
{
    if (transformValid_) {
        dx = transform_.tx;
        dy = transform_.ty;
        return;
    }
    if (!medianComputed_ && !vectors_.IsEmpty()) {
        std::vector<float> xs;
        std::vector<float> ys;
        xs.reserve(static_cast<std::size_t>(vectors_.Count()));
        ys.reserve(static_cast<std::size_t>(vectors_.Count()));
        for (const MatchVector& vector : vectors_) {
            // A vector without both spots has no shift to give.
            if (vector.spot0 == nullptr || vector.spot1 == nullptr)
                continue;
            xs.push_back(vector.spot1->x - vector.spot0->x);
            ys.push_back(vector.spot1->y - vector.spot0->y);
        }
        if (!xs.empty()) {
            // The axes are sorted separately, so the result can join the x shift of one vector
            // with the y shift of another. The element at size / 2 in descending order is taken
            // without averaging: 9, 7, 4, 1 gives 4.
            medianShiftX_ = MedianOfDescending(xs);
            medianShiftY_ = MedianOfDescending(ys);
            medianComputed_ = true;
        }
    }
    dx = medianComputed_ ? medianShiftX_ : 0.0f;
    dy = medianComputed_ ? medianShiftY_ : 0.0f;
}

void PairMatch::EnsureMeshes()
{
    if (meshesLoaded_)
        return;
    // Set before the work, so a refused load is not tried again for each mapped point; unloading
    // clears it.
    meshesLoaded_ = true;
    if (databaseId_ != 0) {
        if (DatabaseManager* db = OpenDatabase())
            // A refusal is reported and fails a batch line.
            static_cast<void>(MatchRowStore(*db).LoadMeshCoords(databaseId_, forward_, inverse_));
        return;
    }
    if (PairMatch* twin = MatrixTwin()) {
        // The twin loads its own meshes first; otherwise the copies could be taken from meshes it
        // has not read yet.
        twin->EnsureMeshes();
        forward_.CopyFrom(twin->ForwardMesh());
        inverse_.CopyFrom(twin->InverseMesh());
    }
}

bool PairMatch::Save(int operation)
{
    DatabaseManager* db = OpenDatabase();
    if (db == nullptr || operation < 1 || gel0_ == nullptr || gel1_ == nullptr) {
        // Nothing may be stored: the counts are still brought up to date.
        RecountVectors(-1);
        return true;
    }
    SetProgressText("Saving vectors...");
    MatchRowStore rows(*db);
    // Noted before the insert sets the id, as afterwards a new match could no longer be told from
    // a stored one.
    const bool replace = databaseId_ != 0;
    if (!replace) {
        databaseId_ = rows.InsertMatch(operation, gel0_->GetExperimentId(), gel0_->DatabaseId(),
                                       gel1_->GetExperimentId(), gel1_->DatabaseId());
        if (databaseId_ == 0)
            return false;
    }
    // With -1 the counts are set in memory only; they reach the database through save.info, read
    // back from the match they were counted into.
    RecountVectors(-1);
    const PairMatch* twin = MatrixTwin();
    const PairMatch& counting = twin != nullptr ? *twin : *this;
    std::vector<StoredVector> stored;
    stored.reserve(static_cast<std::size_t>(vectors_.Count()));
    for (const MatchVector& vector : vectors_) {
        // A missing spot is written as id 0, which loading turns back into null and then passes
        // over.
        stored.push_back({vector.spot0 != nullptr ? vector.spot0->id : 0,
                          vector.spot1 != nullptr ? vector.spot1->id : 0, vector.kind});
    }
    MatchRowsToSave save;
    save.vectors = stored;
    save.forward = &forward_;
    save.inverse = &inverse_;
    save.info = {counting.PrimaryCount(), counting.SecondaryCount(), counting.HandCount(), valid_ ? 1 : 0};
    save.beforeMeshes = [] { SetProgressText("Saving transformation meshes..."); };
    return rows.SaveMatch(operation, databaseId_, replace, save);
}

void PairMatch::Reload(int operation)
{
    // The order matters: the fresh vectors must be in memory for the recount, and the final sweep
    // includes this match and can drop them again. The counts outlive it because unloading leaves
    // them alone.
    Unload();
    EnsureLoaded();
    RecountVectors(operation);
    // Unloading never destroys a match, so a copy of the registry stays
    // valid while the walk runs.
    const std::vector<PairMatch*> live(LiveMatches().begin(), LiveMatches().end());
    for (PairMatch* match : live)
        match->Unload();
}

void PairMatch::AddVector(int operation, Spot* spotOnGel1, Spot* spotOnGel0, uint8_t kind)
{
    MatchVector vector;
    vector.spot1 = spotOnGel1;
    vector.spot0 = spotOnGel0;
    vector.kind = kind;
    vectors_.Append(vector);
    DatabaseManager* db = OpenDatabase();
    if (operation >= 0 && databaseId_ != 0 && db != nullptr) {
        const StoredVector row{spotOnGel0 != nullptr ? spotOnGel0->id : 0,
                               spotOnGel1 != nullptr ? spotOnGel1->id : 0, kind};
        // A refusal is reported and fails a batch line.
        static_cast<void>(MatchRowStore(*db).InsertVectors(operation, databaseId_, std::span(&row, 1)));
    }
}

void PairMatch::TransformPoint(double& x, double& y, const Gel* fromGel)
{
    const bool forward = fromGel == gel0_;
    // A valid landmark transform answers here without loading the meshes at all.
    if (transformValid_) {
        if (forward)
            transform_.Forward(x, y);
        else
            transform_.Inverse(x, y);
        return;
    }
    EnsureMeshes();
    (forward ? forward_ : inverse_).TransformPoint(x, y);
}

bool PairMatch::Recompute(int operation, bool allVectors, bool meshesOnly)
{
    InvalidateWarpedImage();
    medianComputed_ = false;
    EnsureLoaded();
    // Set before computing, so that a later EnsureMeshes does not replace the computed meshes with
    // stored rows or the matrix match's meshes.
    meshesLoaded_ = true;
    attached_ = true;
    if (!valid_) {
        valid_ = true;
        DatabaseManager* db = OpenDatabase();
        if (operation >= 0 && databaseId_ != 0 && db != nullptr &&
            !MatchRowStore(*db).StoreMatchInfo(operation, databaseId_, {-1, -1, -1, 1}))
            return false;
    }
    // Landmarks may have been set or moved since the constructor's fit, so the transform is fitted
    // anew before the computation receives this match.
    FitLandmarks();
    return matchanalysis::ComputePairMatch(core_, operation, *this, allVectors, meshesOnly);
}

void PairMatch::RebaseSpots(const Gel& gel, uintptr_t oldBase, std::size_t count, Spot* newBase)
{
    // Two separate tests rather than a choice: should both sides be the same gel, both pointers of
    // a vector are rebased.
    const bool onGel0 = gel0_ == &gel;
    const bool onGel1 = gel1_ == &gel;
    if (!onGel0 && !onGel1)
        return;
    for (MatchVector& vector : vectors_) {
        if (onGel0)
            vector.spot0 = Rebased(vector.spot0, oldBase, count, newBase);
        if (onGel1)
            vector.spot1 = Rebased(vector.spot1, oldBase, count, newBase);
    }
}

// Reads the vectors as they stand without loading them, so the matches must be loaded beforehand.
// Partners are appended without clearing the output or removing repeats, so a partner found in two
// matches appears twice.
int CollectVectorPartners(std::span<PairMatch* const> matches, const Spot* spot, std::vector<Spot*>& partners)
{
    if (spot == nullptr)
        return 0;
    int found = 0;
    for (PairMatch* match : matches) {
        if (match == nullptr)
            continue;
        Gel* gel0 = match->Gel0();
        Gel* gel1 = match->Gel1();
        if (gel0 == nullptr || gel1 == nullptr || (spot->gel != gel0 && spot->gel != gel1) ||
            gel0->GetMfaIndex() != gel1->GetMfaIndex())
            continue;
        const bool onGel0 = spot->gel == gel0;
        for (const MatchVector& vector : match->Vectors()) {
            if ((onGel0 ? vector.spot0 : vector.spot1) != spot)
                continue;
            if (Spot* other = onGel0 ? vector.spot1 : vector.spot0) {
                partners.push_back(other);
                ++found;
            }
            // Leaves at the first vector holding the spot, even if its other side is null, so a
            // match adds at most one partner.
            break;
        }
    }
    return found;
}
