// The experiment's superspots on every engine: loading the current set with
// its spots, and gels that leave the experiment.

#include "core/experiment/Experiment.h"
#include "core/gel/Gel.h"
#include "core/multimatch/MultiMatch.h"
#include "core/spot/SpotList.h"
#include "core/multimatch/SuperSpot.h"

#include "tests/core/multimatch/MultiMatchTestFixture.h"

#include <gtest/gtest.h>

namespace {

// Each test builds superspots from (gel index, spot id) pairs, stores them as a set, reloads the
// container and checks what it then holds. The reloaded container stays live, so gels can be
// detached or removed under it and the effect read back without another load. The cases run once
// per engine through the instantiation at the end.
class MultiMatchStoreTest : public MultiMatchStoreFixture {
protected:
    void SetUp() override
    {
        MultiMatchStoreFixture::SetUp();
        // A skip or fatal failure inside the base SetUp only returns from that function, so
        // without this check the experiment would be built on a fixture that never got ready.
        if (IsSkipped() || HasFatalFailure())
            return;
        MakeExperiment(3, 3);
    }
};

TEST_P(MultiMatchStoreTest, LoadingReadsTheCurrentSetWithItsSpots)
{
    auto a = Made({{0, 1}, {1, 1}, {2, 1}});
    auto b = Made({{1, 2}});
    StoreSet({a.get(), b.get()});
    auto c = Made({{0, 3}, {2, 3}});
    // The second store replaces the first as the current set: a is in both, b only in the first, c
    // only in the second, so the reload must give two superspots, a and c.
    StoreSet({a.get(), c.get()});

    MultiMatch& multiMatch = Reloaded();
    ASSERT_EQ(multiMatch.GetSuperSpotCount(), 2);
    SuperSpot* loadedA = multiMatch.FindSuperSpot(a->DatabaseId());
    SuperSpot* loadedC = multiMatch.FindSuperSpot(c->DatabaseId());
    ASSERT_NE(loadedA, nullptr);
    ASSERT_NE(loadedC, nullptr);
    EXPECT_EQ(multiMatch.FindSuperSpot(b->DatabaseId()), nullptr);
    EXPECT_EQ(loadedA->CountSpots(false), 3);
    EXPECT_EQ(multiMatch.FindSuperSpotOfSpot(gels_[2], SpotOf(2, 3)), loadedC);
    EXPECT_EQ(SpotOf(1, 1)->GetSuperSpot(), loadedA);
    // b is no longer in the set: its spot keeps only the stored id.
    EXPECT_EQ(multiMatch.FindSuperSpotOfSpot(gels_[1], SpotOf(1, 2)), nullptr);
    EXPECT_EQ(SpotOf(1, 2)->GetSuperSpotId(), b->DatabaseId());
    EXPECT_EQ(multiMatch.Gels(), gels_);
    EXPECT_TRUE(ui_.errors.empty());
}

TEST_P(MultiMatchStoreTest, AnExperimentWithoutSuperSpotsLoadsEmpty)
{
    EXPECT_EQ(Reloaded().GetSuperSpotCount(), 0);
    EXPECT_TRUE(ui_.errors.empty());
}

TEST_P(MultiMatchStoreTest, AGelWhoseSpotsGoLeavesEverySuperSpot)
{
    auto a = Made({{0, 1}, {1, 1}});
    auto b = Made({{1, 2}});
    StoreSet({a.get(), b.get()});
    MultiMatch& multiMatch = Reloaded();
    ASSERT_EQ(multiMatch.GetSuperSpotCount(), 2);

    // Gel 1 holds one of a's two spots and b's only one, so a shrinks to one member and b, left
    // empty, is deleted.
    gels_[1]->DetachFromExperiment();
    ASSERT_EQ(multiMatch.GetSuperSpotCount(), 1);
    SuperSpot* left = multiMatch.SuperSpotAt(0);
    EXPECT_EQ(left->DatabaseId(), a->DatabaseId());
    EXPECT_EQ(left->Count(), 1);
    EXPECT_EQ(multiMatch.FindSuperSpot(b->DatabaseId()), nullptr);
    // The gel stays in the gel set while it stays in its group.
    EXPECT_EQ(multiMatch.GelPosition(gels_[1]), 1);
}

TEST_P(MultiMatchStoreTest, ADeletedGelLeavesTheGelSetAndTheSuperSpots)
{
    auto a = Made({{0, 1}, {2, 1}});
    StoreSet({a.get()});
    MultiMatch& multiMatch = Reloaded();
    Gel* gone = gels_[2];
    GelGroup* group = gone->Group();
    // Unlike a detached gel, a removed one also loses its place in the gel set, so its position
    // becomes -1. Superspot a still has its spot on gel 0 and therefore stays.
    group->Remove(gone, true);
    EXPECT_EQ(multiMatch.GelPosition(gone), -1);
    ASSERT_EQ(multiMatch.GetSuperSpotCount(), 1);
    EXPECT_EQ(multiMatch.SuperSpotAt(0)->Count(), 1);
}

TQ_INSTANTIATE_ENGINES(MultiMatchStoreTest);

}  // namespace
