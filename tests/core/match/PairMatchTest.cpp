// Pair matches and the match matrix of a stored experiment on both engines:
// saving, deleting, loading and re-attaching, private copies, the median
// shift and the landmark map, creation through the analysis slot (a double
// here), rebasing of vectors when a spot array moves, and the warped match.
#include "core/experiment/ExperimentView.h"
#include "core/gel/Gel.h"
#include "core/match/MatchAnalysis.h"
#include "core/match/MatchMatrix.h"
#include "core/match/MatchRows.h"
#include "core/match/PairMatch.h"
#include "core/match/WarpedPairMatch.h"
#include "tests/core/experiment/ExperimentTestFixture.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

using Strings = std::vector<std::string>;

// Counts the notices a window gets.
class CountingView : public ExperimentView {
public:
    // Keeps only the address. Tests compare it with a match that may already have been dropped, so
    // an entry of `changed` must not be dereferenced.
    void OnMatchChanged(PairMatch* match) override { changed.push_back(match); }
    void OnMatchesReset() override { ++resets; }
    std::vector<PairMatch*> changed;
    int resets = 0;
};

// The analysis slot's double: records its calls, answers `result`, and
// gives a match a 2 x 2 forward mesh when asked for meshes.
struct AnalysisDouble {
    int computeCalls = 0;
    int warpCalls = 0;
    bool result = true;
    // The services in place before this double. The destructor puts them back, so later tests do
    // not call into a dead object.
    matchanalysis::Services previous;

    AnalysisDouble()
    {
        matchanalysis::Services services;
        // The lambdas capture `this`, so the double has to stay alive and in place while its
        // services are set. With `result` false the callback returns before it touches the match,
        // which stands for a cancelled computation.
        services.computePairMatch = [this](CoreServices*, int operation, PairMatch& match, bool, bool) {
            ++computeCalls;
            if (!result)
                return false;
            match.ForwardMesh().Allocate(2, 2, 2);
            match.InverseMesh().Allocate(2, 2, 2);
            // Only operation 0, or a gel without a database id, takes the recount in memory.
            // Operation -1 is not 0, so it goes through Save when both gels are stored. gtest
            // guards its macros against a dangling else, so the else below belongs to this if.
            if (operation != 0 && match.Gel0()->DatabaseId() != 0 && match.Gel1()->DatabaseId() != 0)
                EXPECT_TRUE(match.Save(operation));
            else
                match.RecountVectors(-1);
            return true;
        };
        // The fixed width 7 is how tests recognise the warped image, and the height differs from
        // gel 0's by 3.
        services.computeWarpForMatch = [this](CoreServices*, PairMatch& match, Gel& warped) {
            ++warpCalls;
            EXPECT_TRUE(warped.RawImage().Allocate(match.Gel0()->RawImage().height + 3, 7));
        };
        previous = matchanalysis::SetServices(services);
    }
    ~AnalysisDouble() { matchanalysis::SetServices(previous); }
};

// Gives each test an experiment with three gels of 20 known spots and an open operation `op_`. The
// gels come from the stored experiment, while their spots exist in memory only, so a spot's
// position and id follow from its gel and index.
class PairMatchTest : public ExperimentFixture {
protected:
    void SetUp() override
    {
        ExperimentFixture::SetUp();
        // gtest still calls TearDown after a skip or a fatal failure here, so `experiment_` stays
        // null on this path and TearDown tests for that.
        if (IsSkipped() || HasFatalFailure())
            return;
        experiment_ = &Create("pairs");
        GelGroup& group = GroupWithGels(*experiment_, 3);
        for (int i = 0; i < 3; ++i) {
            gels_[i] = group.Item(i);
            // Spots made in memory: x = 10 i + k, y = 100 + k, ids 1 .. 20.
            SpotList& spots = gels_[i]->Spots();
            // Starts from an empty list so that the spot at index k has id k + 1, which the tests
            // rely on when they compare by index.
            spots.Clear();
            for (int k = 0; k < 20; ++k) {
                Spot spot;
                spot.id = k + 1;
                spot.x = static_cast<float>(10 * i + k);
                spot.y = static_cast<float>(100 + k);
                spots.AppendSpot(spot);
            }
        }
        op_ = Begin("PAIR_MATCH", experiment_->DatabaseId());
    }

    void TearDown() override
    {
        // A test's view is a local of its body and is already destroyed here. Detaching it first
        // keeps the base teardown from notifying a dead view.
        if (experiment_ != nullptr)
            experiment_->SetView(nullptr);
        ExperimentFixture::TearDown();
    }

    MatchMatrix& Matrix() { return experiment_->GetMatchMatrix(); }
    // The pointer goes into the gel's spot array and goes stale when an append moves that array,
    // so fetch it again after spots are added.
    Spot* SpotOf(int gel, int index) { return gels_[gel]->Spots().ItemAt(index); }

    // An empty match of gels a and b in the matrix with `n` vectors pairing
    // spot k of a with spot k + shift of b.
    PairMatch& MatchWith(int a, int b, int n, int shift = 0, uint8_t kind = MatchVector::kPrimary)
    {
        // Operation 0 gives an empty match without running the analysis.
        PairMatch* match = Matrix().GetOrCreateMatch(0, gels_[a], gels_[b]);
        EXPECT_NE(match, nullptr);
        // AddVector takes the spot of gel b first, while a stored vector holds the spot of a in
        // `spot0` and that of b in `spot1`. With 20 spots a gel, n + shift must not exceed 20.
        for (int k = 0; k < n; ++k)
            match->AddVector(-1, SpotOf(b, k + shift), SpotOf(a, k), kind);
        return *match;
    }

    static void FillMesh(TransformMesh& mesh, int rows, int columns)
    {
        mesh.Allocate(rows, columns, columns);
        // Each node holds its grid position and the same position moved by (1.5, -2). Row 2,
        // column 3 gets 151.5, 98, 150, 100, so swapped rows and columns show up as different
        // values.
        for (int r = 0; r < rows; ++r)
            for (int c = 0; c < columns; ++c)
                mesh.At(r, c) = {c * 50.0 + 1.5, r * 50.0 - 2.0, c * 50.0, r * 50.0};
    }

    // A row is current while `valid_to` is null, and `valid_from` is the operation that wrote it.
    // The table name is pasted into the statement because SQL cannot bind it as a parameter, so
    // pass literals only.
    int CurrentRowsOf(const std::string& table, int matchId, int validFrom)
    {
        return Count("SELECT COUNT(*) FROM " + table + " WHERE valid_to IS NULL AND match_id = ? AND valid_from = ?",
                     {SqlParam::Int(matchId), SqlParam::Int(validFrom)});
    }

    // Gives the current info rows as NAME=value, sorted by name, so that a test can compare the
    // whole list at once.
    Strings InfoOf(int matchId)
    {
        return Column("SELECT info_type || '=' || value_int FROM tqt_object_info WHERE object_type = 'MATCH'"
                      " AND object_id = ? AND valid_to IS NULL ORDER BY info_type",
                      {SqlParam::Int(matchId)});
    }

    Experiment* experiment_ = nullptr;
    Gel* gels_[3] = {};
    int op_ = 0;
};

TEST_P(PairMatchTest, SaveWritesInfoVectorsAndBothMeshesUnderTheOperationAndDeleteEndsThem)
{
    PairMatch& match = MatchWith(0, 1, 5);
    match.AddVector(-1, SpotOf(1, 10), SpotOf(0, 10), MatchVector::kHand);
    match.AddVector(-1, SpotOf(1, 11), SpotOf(0, 11), MatchVector::kSecondary);
    FillMesh(match.ForwardMesh(), 3, 4);
    FillMesh(match.InverseMesh(), 4, 3);
    EXPECT_TRUE(match.Save(op_));
    const int id = match.DatabaseId();
    ASSERT_GT(id, 0);
    // No recount was asked for, yet the counts are right after Save, one for each vector kind.
    EXPECT_EQ(match.PrimaryCount(), 5);
    EXPECT_EQ(match.SecondaryCount(), 1);
    EXPECT_EQ(match.HandCount(), 1);
    // 5 primary, 1 secondary and 1 hand vector make 7 rows. The meshes of 3 x 4 and 4 x 3 nodes
    // make 12 + 12 = 24.
    EXPECT_EQ(CurrentRowsOf("tqt_vectors", id, op_), 7);
    EXPECT_EQ(CurrentRowsOf("tqt_mesh_coords", id, op_), 24);
    EXPECT_EQ(Count("SELECT COUNT(*) FROM tqt_object_info WHERE object_type = 'MATCH' AND object_id = ?"
                    " AND valid_from = ? AND valid_to IS NULL",
                    {SqlParam::Int(id), SqlParam::Int(op_)}),
              4);
    // The exact texts are compared on SQLite only. The row count above holds for both engines.
    if (IsSqlite()) {
        EXPECT_EQ(InfoOf(id), (Strings{"HAND_VEC_COUNT=1", "PRIMARY_VEC_COUNT=5", "SECONDARY_VEC_COUNT=1", "VALID=1"}));
    }

    const int del = Begin("REMOVE_MATCH", experiment_->DatabaseId());
    // Deleting ends rows instead of erasing them: the current ones get the delete operation as
    // `valid_to`. That is why the last check still finds all 7 vectors.
    Matrix().DeleteAllMatches(del, false);
    EXPECT_EQ(Matrix().FindMatch(gels_[0], gels_[1]), nullptr);
    EXPECT_EQ(Count("SELECT COUNT(*) FROM tqt_vectors WHERE valid_to IS NULL"), 0);
    EXPECT_EQ(Count("SELECT COUNT(*) FROM tqt_mesh_coords WHERE valid_to IS NULL"), 0);
    EXPECT_EQ(Count("SELECT COUNT(*) FROM tqt_object_info WHERE object_type = 'MATCH' AND valid_to IS NULL"), 0);
    EXPECT_EQ(Count("SELECT COUNT(*) FROM tqt_vectors WHERE valid_to = ?", {SqlParam::Int(del)}), 7);
}

TEST_P(PairMatchTest, AfterUnloadAStoredMatchReturnsAsTheSameObjectAndAnUnsavedOneIsGone)
{
    CountingView view;
    experiment_->SetView(&view);
    PairMatch& stored = MatchWith(0, 1, 3);
    ASSERT_TRUE(stored.Save(op_));
    PairMatch& unsaved = MatchWith(1, 0, 2);
    // Taken before the unload, which sets the match's id to 0 until a lookup attaches it again.
    const int id = stored.DatabaseId();
    Matrix().Unload();
    // Has to come before FindMatch, since that call loads the matrix and gives the id back.
    EXPECT_EQ(stored.DatabaseId(), 0);
    EXPECT_EQ(Matrix().FindMatch(gels_[0], gels_[1]), &stored);
    EXPECT_EQ(stored.DatabaseId(), id);
    EXPECT_EQ(stored.PrimaryCount(), 3);
    EXPECT_EQ(Matrix().FindMatch(gels_[1], gels_[0]), nullptr);
    // Only the unsaved match is reported. The stored one keeps its object, so references to it
    // outlive the unload, while `unsaved` may be used for its address alone.
    EXPECT_EQ(view.changed, std::vector<PairMatch*>{&unsaved});
}

TEST_P(PairMatchTest, APrivateCopyReadsTheStoredVectorsAndMeshes)
{
    PairMatch& match = MatchWith(0, 2, 4, 2);
    FillMesh(match.ForwardMesh(), 3, 4);
    FillMesh(match.InverseMesh(), 3, 4);
    EXPECT_TRUE(match.Save(op_));
    // A vector row whose spot id exceeds the spots of its gel.
    ASSERT_TRUE(MatchRowStore(Db()).InsertVectors(op_, match.DatabaseId(), std::vector<StoredVector>{{5, 999, 0}}));
    EXPECT_TRUE(Db().Commit());

    // A private copy reads the stored rows on its own.
    PairMatch copy(experiment_, gels_[0], gels_[2], true);
    EXPECT_TRUE(copy.IsAttached());
    EXPECT_EQ(copy.DatabaseId(), match.DatabaseId());
    // Still 4 and not 5: the row naming spot 999 finds no such spot among the 20 of its gel and is
    // left out on loading. The assertion also guards the indexing below.
    ASSERT_EQ(copy.Vectors().Count(), 4);
    for (int k = 0; k < 4; ++k) {
        EXPECT_EQ(copy.Vectors()[k].spot0, SpotOf(0, k));
        EXPECT_EQ(copy.Vectors()[k].spot1, SpotOf(2, k + 2));
        EXPECT_EQ(copy.Vectors()[k].kind, MatchVector::kPrimary);
    }
    // Meshes are asked for separately from the vectors, so this call must come before the mesh
    // checks.
    copy.EnsureMeshes();
    EXPECT_EQ(copy.ForwardMesh().rows, 3);
    EXPECT_EQ(copy.ForwardMesh().columns, 4);
    EXPECT_EQ(copy.ForwardMesh().stride, 4);
    EXPECT_EQ(copy.InverseMesh().At(2, 3).mappedX, match.InverseMesh().At(2, 3).mappedX);
}

TEST_P(PairMatchTest, TheMatrixKnowsOrderedPairsOnly)
{
    MatchWith(0, 1, 1);
    EXPECT_NE(Matrix().FindMatch(gels_[0], gels_[1]), nullptr);
    EXPECT_EQ(Matrix().FindMatch(gels_[1], gels_[0]), nullptr);
    // A null gel is answered with null, not with a match.
    EXPECT_EQ(Matrix().GetOrCreateMatch(0, nullptr, gels_[0]), nullptr);
}

TEST_P(PairMatchTest, AnEmptyMatrixDeletesNothingAndTellsNothing)
{
    CountingView view;
    experiment_->SetView(&view);
    // Taken as a difference because the table may hold info rows of other objects than matches.
    const int before = Count("SELECT COUNT(*) FROM tqt_object_info");
    Matrix().DeleteAllMatches(op_, false);
    EXPECT_EQ(view.resets, 0);
    EXPECT_TRUE(view.changed.empty());
    EXPECT_EQ(Count("SELECT COUNT(*) FROM tqt_object_info"), before);
}

TEST_P(PairMatchTest, MaxVectorCountIsZeroWhileNothingIsCountedAndFollowsRecounts)
{
    MatchWith(0, 1, 0);
    MatchWith(1, 2, 0);
    // A match never counted reports -1, but the maximum starts at 0. This call also caches the 0.
    EXPECT_EQ(Matrix().GetMaxVectorCount(), 0);
    PairMatch& counted = MatchWith(0, 2, 6);
    // Adding 6 vectors does not renew the cached maximum. The recount below does, so code that
    // adds vectors must recount before it reads the maximum.
    EXPECT_EQ(Matrix().GetMaxVectorCount(), 0) << "cached";
    counted.RecountVectors(-1);
    EXPECT_EQ(Matrix().GetMaxVectorCount(), 6);
}

// Covers the three meanings of the operation: 0 makes an empty, uncounted match, -1 computes in
// memory only, and a real operation computes and stores.
TEST_P(PairMatchTest, CreatingAMatchComputesItUnlessTheOperationIsZeroAndCancelLeavesNoEntry)
{
    AnalysisDouble analysis;
    PairMatch* empty = Matrix().GetOrCreateMatch(0, gels_[0], gels_[1]);
    ASSERT_NE(empty, nullptr);
    EXPECT_EQ(analysis.computeCalls, 0);
    EXPECT_EQ(empty->PrimaryCount(), -1);

    PairMatch* memoryOnly = Matrix().GetOrCreateMatch(-1, gels_[1], gels_[2]);
    ASSERT_NE(memoryOnly, nullptr);
    EXPECT_EQ(analysis.computeCalls, 1);
    EXPECT_EQ(memoryOnly->DatabaseId(), 0);
    // 0 and not -1: the match has been counted and has no vectors, unlike the uncounted one above.
    EXPECT_EQ(memoryOnly->PrimaryCount(), 0);
    EXPECT_EQ(Count("SELECT COUNT(*) FROM tqt_matches"), 0);

    PairMatch* stored = Matrix().GetOrCreateMatch(op_, gels_[2], gels_[0]);
    ASSERT_NE(stored, nullptr);
    EXPECT_GT(stored->DatabaseId(), 0);
    // Two meshes of 2 x 2 nodes from the double make 8 rows.
    EXPECT_EQ(CurrentRowsOf("tqt_mesh_coords", stored->DatabaseId(), op_), 8);

    analysis.result = false;
    const std::size_t entries = Matrix().EntryCount();
    // The pair (0, 2) is new to the matrix, since only (2, 0) was made above. A failed computation
    // must return null and take back the entry it began.
    EXPECT_EQ(Matrix().GetOrCreateMatch(op_, gels_[0], gels_[2]), nullptr);
    EXPECT_EQ(Matrix().EntryCount(), entries);
    EXPECT_EQ(Matrix().FindMatch(gels_[0], gels_[2]), nullptr);
}

TEST_P(PairMatchTest, InvalidatingAGelsMatchesSparesItsMfaSetWhenAsked)
{
    // Gels 0 and 1 share MFA set 1 and gel 2 is not put into it, so one of gel 0's matches lies
    // within a set and the other does not.
    gels_[0]->Info().SetMfaInfo(-1, 1, true);
    gels_[1]->Info().SetMfaInfo(-1, 1, false);
    PairMatch& sameSet = MatchWith(0, 1, 1);
    PairMatch& other = MatchWith(0, 2, 1);
    ASSERT_TRUE(sameSet.Save(op_));
    ASSERT_TRUE(other.Save(op_));
    const int later = Begin("DELETE_SPOTS", experiment_->DatabaseId());
    // With the last argument true, a match whose two gels share a set stays valid. The call with
    // false below invalidates that one too.
    Matrix().InvalidateMatchesOfGel(later, gels_[0], true);
    EXPECT_TRUE(sameSet.IsValid());
    EXPECT_FALSE(other.IsValid());
    // Dropping the memory state makes the next lookup read the database, which shows that the
    // invalid mark was written. `sameSet` stays usable because a saved match keeps its object.
    Matrix().Unload();
    EXPECT_FALSE(Matrix().FindMatch(gels_[0], gels_[2])->IsValid()) << "stored";
    Matrix().InvalidateMatchesOfGel(-1, gels_[0], false);
    EXPECT_FALSE(sameSet.IsValid());
}

TEST_P(PairMatchTest, SetValidUnderMinusOneChangesOnlyMemory)
{
    PairMatch& match = MatchWith(0, 1, 1);
    EXPECT_TRUE(match.Save(op_));
    // Counts ended rows as well, so a row that was ended and replaced would show even if the
    // number of current rows stayed the same.
    const int before = Count("SELECT COUNT(*) FROM tqt_object_info");
    match.SetValid(-1, false);
    EXPECT_FALSE(match.IsValid());
    EXPECT_EQ(Count("SELECT COUNT(*) FROM tqt_object_info"), before);
}

TEST_P(PairMatchTest, UnloadingKeepsAComputedUnsavedMatrixMatchButEmptiesAStoredOne)
{
    PairMatch& unsaved = MatchWith(0, 1, 3);
    FillMesh(unsaved.ForwardMesh(), 2, 2);
    // This match has no stored rows to read back, so unloading it would lose the computed result.
    // It therefore keeps its vectors and mesh.
    unsaved.Unload();
    EXPECT_EQ(unsaved.Vectors().Count(), 3);
    EXPECT_EQ(unsaved.ForwardMesh().rows, 2);

    PairMatch& stored = MatchWith(1, 2, 4);
    ASSERT_TRUE(stored.Save(op_));
    stored.Unload();
    EXPECT_EQ(stored.Vectors().Count(), 0);
    EXPECT_TRUE(stored.EnsureLoaded());
    EXPECT_EQ(stored.Vectors().Count(), 4);
}

TEST_P(PairMatchTest, RecountingAPrivateCopyStoresUnderTheMatrixMatch)
{
    PairMatch& match = MatchWith(0, 1, 2);
    EXPECT_TRUE(match.Save(op_));
    PairMatch copy(experiment_, gels_[0], gels_[1], true);
    // Goes into the copy's own list only. The copy now has the 2 primary vectors it read and 1
    // hand vector.
    copy.AddVector(-1, SpotOf(1, 7), SpotOf(0, 7), MatchVector::kHand);
    const int later = Begin("MULTI_MATCH", experiment_->DatabaseId());
    // The copy's vectors are counted, but the result goes to the matrix match and its info rows.
    // The copy's own count stays at -1, so read counts from the matrix match.
    copy.RecountVectors(later);
    EXPECT_EQ(match.HandCount(), 1);
    EXPECT_EQ(match.PrimaryCount(), 2);
    EXPECT_EQ(copy.HandCount(), -1);
    EXPECT_EQ(Count("SELECT value_int FROM tqt_object_info WHERE object_type = 'MATCH' AND object_id = ?"
                    " AND info_type = 'HAND_VEC_COUNT' AND valid_to IS NULL",
                    {SqlParam::Int(match.DatabaseId())}),
              1);
}

TEST_P(PairMatchTest, MedianShiftAndLandmarkMapFollowTheGels)
{
    PairMatch& match = MatchWith(0, 1, 0);
    // Starting at -1 shows that the 0 of a match without vectors was really written.
    float dx = -1, dy = -1;
    match.GetMedianShift(dx, dy);
    EXPECT_EQ(dx, 0.0f);
    EXPECT_EQ(dy, 0.0f);
    // Spot j of gel 1 lies at (10 + j, 100 + j), spot 10 of gel 0 at
    // (10, 110): pairing them for j = 4, 2, 1, 3 gives x shifts 4, 2, 1, 3.
    for (int j : {4, 2, 1, 3})
        match.AddVector(-1, SpotOf(1, j), SpotOf(0, 10), MatchVector::kPrimary);
    // The y shifts are (100 + j) - 110, so -6, -8, -9, -7. Sorted down, x is 4 3 2 1 and y is -6
    // -7 -8 -9, and the lower of the two middle values gives 2 and -8.
    match.GetMedianShift(dx, dy);
    EXPECT_EQ(dx, 2.0f);
    EXPECT_EQ(dy, -8.0f);

    // One landmark pair (10, 20) -> (15, 18): a translation by (5, -2).
    gels_[0]->SetLandmark(0, 10, 20);
    gels_[1]->SetLandmark(0, 15, 18);
    PairMatch copy(experiment_, gels_[0], gels_[1], true);
    ASSERT_TRUE(copy.TransformValid());
    // With a valid landmark fit the answer is its translation, not the (2, -8) of the vectors.
    copy.GetMedianShift(dx, dy);
    EXPECT_EQ(dx, 5.0f);
    EXPECT_EQ(dy, -2.0f);
    double x = 100, y = 200;
    // The gel says which side the point lies on: gel 0 maps forward, (100, 200) to (105, 198), and
    // gel 1 maps back.
    copy.TransformPoint(x, y, gels_[0]);
    EXPECT_EQ(x, 105);
    EXPECT_EQ(y, 198);
    copy.TransformPoint(x, y, gels_[1]);
    EXPECT_EQ(x, 100);
    EXPECT_EQ(y, 200);
}

TEST_P(PairMatchTest, TransformingThroughAnEmptyMeshLeavesThePoint)
{
    PairMatch& match = MatchWith(0, 1, 0);
    double x = 12.5, y = 7.25;
    // Both directions are tried. Without mesh nodes or landmarks each must leave the point exactly
    // as it was.
    match.TransformPoint(x, y, gels_[0]);
    match.TransformPoint(x, y, gels_[1]);
    EXPECT_EQ(x, 12.5);
    EXPECT_EQ(y, 7.25);
}

TEST_P(PairMatchTest, VectorsFollowASpotArrayThatMoves)
{
    PairMatch& match = MatchWith(0, 1, 20);
    PairMatch copy(experiment_, gels_[0], gels_[1], true);  // unsaved: copies the matrix match's vectors
    ASSERT_EQ(copy.Vectors().Count(), 20);
    SpotList& spots = gels_[0]->Spots();
    // Used as a bare address to notice the move. It must not be read once the array has moved.
    const Spot* before = SpotOf(0, 0);
    // Grow until the array moves.
    while (SpotOf(0, 0) == before) {
        Spot spot;
        spot.id = spots.GetCount() + 1;
        spots.AppendSpot(spot);
    }
    // Both the matrix match and the private copy must follow the move. Gel 1's array did not move,
    // so its pointers must come through unchanged.
    for (int k = 0; k < 20; ++k) {
        EXPECT_EQ(match.Vectors()[k].spot0, SpotOf(0, k));
        EXPECT_EQ(copy.Vectors()[k].spot0, SpotOf(0, k));
        EXPECT_EQ(match.Vectors()[k].spot1, SpotOf(1, k));
    }
}

TEST_P(PairMatchTest, VectorPartnersComeFromMatchesWithinOneMfaSet)
{
    PairMatch& a = MatchWith(0, 1, 5);
    // Here gel 0 is the second gel: spot k of gel 2 pairs with spot k + 1 of gel 0. Spot 2 of gel
    // 0 therefore finds spot 1 of gel 2, which checks the lookup from the other side.
    PairMatch& b = MatchWith(2, 0, 5, 1);
    std::vector<PairMatch*> matches{&a, &b};
    std::vector<Spot*> partners;
    EXPECT_EQ(CollectVectorPartners(matches, SpotOf(0, 2), partners), 2);
    EXPECT_EQ(partners, (std::vector<Spot*>{SpotOf(1, 2), SpotOf(2, 1)}));
    // Gel 2 now has a set that gel 0 does not share, so match b no longer contributes and one
    // partner remains.
    gels_[2]->Info().SetMfaInfo(-1, 3, false);
    partners.clear();
    EXPECT_EQ(CollectVectorPartners(matches, SpotOf(0, 2), partners), 1);
}

TEST_P(PairMatchTest, AWarpedMatchBuildsItsImageOnceAndDropsItWhenRecomputed)
{
    AnalysisDouble analysis;
    PairMatch& match = MatchWith(0, 1, 3);
    EXPECT_TRUE(match.Save(op_));
    WarpedPairMatch warped(experiment_, gels_[0], gels_[1]);
    EXPECT_TRUE(warped.IsAttached());
    // No stored mesh: the meshes are computed (operation 0), then the warp.
    EXPECT_TRUE(warped.GetWarpedGel().AcquireImage());
    EXPECT_EQ(analysis.computeCalls, 1);
    EXPECT_EQ(analysis.warpCalls, 1);
    EXPECT_EQ(warped.GetWarpedGel().RawImage().width, 7);
    // The image is already there, so the warp must not run a second time.
    EXPECT_TRUE(warped.GetWarpedGel().AcquireImage());
    EXPECT_EQ(analysis.warpCalls, 1);
    // The overlay is only as wide as the narrower of gel 0's image and the 7 columns of the warped
    // one.
    EXPECT_EQ(warped.WarpedOverlay().GetWidth(), std::min(gels_[0]->RawImage().width, 7));
    EXPECT_TRUE(warped.DifferenceOverlay().IsDifference());
    EXPECT_FALSE(warped.PlainOverlay().IsDifference());
    warped.InvalidateWarpedImage();
    EXPECT_EQ(warped.GetWarpedGel().RawImage().width, 0);
    EXPECT_EQ(Count("SELECT COUNT(*) FROM tqt_mesh_coords"), 0) << "operation 0 stores nothing";
}

TEST_P(PairMatchTest, RemovingMatchesTellsTheWindowAndLeavesTheDatabase)
{
    CountingView view;
    experiment_->SetView(&view);
    gels_[0]->Info().SetMfaInfo(-1, 2, true);
    gels_[1]->Info().SetMfaInfo(-1, 2, false);
    PairMatch& inSet = MatchWith(0, 1, 1);
    PairMatch& other = MatchWith(1, 2, 1);
    PairMatch& third = MatchWith(2, 0, 1);
    ASSERT_TRUE(inSet.Save(op_));
    // With true, a match within one MFA set is spared. RemoveMatchesOfGel below has no such
    // exception and takes it as well.
    Matrix().RemoveMatch(&inSet, true);
    EXPECT_EQ(Matrix().FindMatch(gels_[0], gels_[1]), &inSet) << "kept: one MFA set";
    Matrix().RemoveMatch(&other, true);
    EXPECT_EQ(Matrix().FindMatch(gels_[1], gels_[2]), nullptr);
    Matrix().RemoveMatchesOfGel(gels_[0]);
    EXPECT_EQ(Matrix().EntryCount(), 0u);
    // One notice for each of the three matches that went. The matches are gone by now, so only the
    // address of `other` is compared.
    EXPECT_EQ(view.changed.size(), 3u);
    EXPECT_EQ(view.changed[0], &other);
    (void)third;
    EXPECT_EQ(Count("SELECT COUNT(*) FROM tqt_vectors WHERE valid_to IS NULL"), 1) << "the database is not touched";
}

// Removes every match of a gel when told of a match that goes, as a picker
// image closing with its window removes its own match.
class RemovingView : public ExperimentView {
public:
    RemovingView(MatchMatrix& matrix, const Gel* gel) : matrix_(matrix), gel_(gel) {}
    void OnMatchChanged(PairMatch*) override
    {
        // Counted before the guard, so notices raised by the nested removal count too.
        ++told;
        if (inside_)
            return;
        // The removal below notifies this view again for the matches it drops. The flag stops
        // those notices from starting yet another removal.
        inside_ = true;
        matrix_.RemoveMatchesOfGel(gel_);
        inside_ = false;
    }
    int told = 0;

private:
    MatchMatrix& matrix_;
    const Gel* gel_;
    bool inside_ = false;
};

// The operation history's View freed a picker image's match twice (a
// heap-use-after-free in MatchMatrix::Drop): the reload dropped the unsaved
// matches, the window told of one closed the picker image, and its end
// removed the same matches again. Each goes once, the stored match of other
// gels stays.
TEST_P(PairMatchTest, AWindowThatRemovesAGelsMatchesWhenToldOfOneLeavesNoMatchDroppedTwice)
{
    struct Row {
        const char* name;
        std::function<void(MatchMatrix&)> drop;
    };
    const Row rows[] = {
        {"a reload drops the unsaved matches",
         [](MatchMatrix& matrix) {
             matrix.Unload();
             EXPECT_TRUE(matrix.EnsureLoaded());
         }},
        {"the gel's matches are removed", [this](MatchMatrix& matrix) { matrix.RemoveMatchesOfGel(gels_[0]); }},
    };
    // Saved once and used by both rows. It has no part in gel 0, so it must survive the reload and
    // the removal alike.
    ASSERT_TRUE(MatchWith(1, 2, 1).Save(op_));
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // Two unsaved matches with gel 0 once as the first and once as the second gel, so the
        // notice for one leads the view to remove the other while the matrix is still at work.
        MatchWith(0, 1, 2);
        MatchWith(2, 0, 2);
        RemovingView view(Matrix(), gels_[0]);
        experiment_->SetView(&view);
        row.drop(Matrix());
        // `view` ends with this loop pass, so it is detached before the experiment could call it
        // again.
        experiment_->SetView(nullptr);
        EXPECT_GE(view.told, 2);
        EXPECT_EQ(Matrix().PeekMatch(gels_[0], gels_[1]), nullptr);
        EXPECT_EQ(Matrix().PeekMatch(gels_[2], gels_[0]), nullptr);
        EXPECT_NE(Matrix().PeekMatch(gels_[1], gels_[2]), nullptr) << "the stored match of the other gels went";
    }
}

// TEST_P cases run only once instantiated, here for each engine.
TQ_INSTANTIATE_ENGINES(PairMatchTest);

}  // namespace
