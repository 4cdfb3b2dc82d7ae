// The superspot container in memory: its look-ups by id and by spot, gels
// that leave it, spot arrays that move under it, and the gel order of its
// pair matches.

#include "core/experiment/Experiment.h"
#include "core/gel/Gel.h"
#include "core/experiment/GelGroup.h"
#include "core/match/MatchMatrix.h"
#include "core/multimatch/MultiMatch.h"
#include "core/match/PairMatch.h"
#include "core/spot/SpotList.h"
#include "core/multimatch/SuperSpot.h"

#include "tests/support/RecordingCore.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

// A container with nothing to load.
class MemoryMultiMatch : public MultiMatch {
public:
    // Loading is triggered in this constructor's body because the base is complete by then and
    // virtual calls reach this class's overrides, DoLoad among them.
    explicit MemoryMultiMatch(Experiment* experiment) : MultiMatch(experiment) { EnsureLoaded(); }
    void RecomputeMatches(int, bool) override {}

protected:
    // Reports success without adding anything, so the container starts out empty and loaded.
    bool DoLoad() override { return true; }
};

Spot At(float x, float y, int id)
{
    Spot spot;
    spot.x = x;
    spot.y = y;
    spot.r = 2.0f;
    spot.id = id;
    spot.UpdateActive();
    return spot;
}

// Every test starts with three gels of four spots each and an empty container whose gel set has
// the same order as gels_.
class MultiMatchTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        experiment_ = core_.NewExperiment();
        GelGroup* group = experiment_->AddGroup(1, 0, 0, -1);
        for (int g = 0; g < 3; ++g) {
            Gel* gel = group->AddNewGel(0);
            // Ids run from 1 in list order, so the spot with id i sits at index i - 1; SpotOf
            // depends on this.
            for (int i = 1; i <= 4; ++i)
                gel->Spots().AppendSpot(At(10.0f * i, 5.0f * g, i));
            gels_.push_back(gel);
        }
        multiMatch_ = std::make_unique<MemoryMultiMatch>(experiment_);
        multiMatch_->SetGels(gels_);
    }

    // The pointer is fetched anew on each call, so it is still right after a gel's spot array has
    // moved. Id 4, for example, is item 3.
    Spot* SpotOf(int gel, int id) { return gels_[static_cast<std::size_t>(gel)]->Spots().ItemAt(id - 1); }

    // A superspot of (gel index, spot id) pairs with a stored id, added to
    // the container.
    SuperSpot* Add(int32_t id, std::initializer_list<std::pair<int, int>> members)
    {
        auto superSpot = std::make_unique<SuperSpot>();
        superSpot->SetDatabaseId(id);
        for (const auto& [gel, spot] : members)
            EXPECT_TRUE(superSpot->AddSpot(gels_[static_cast<std::size_t>(gel)], SpotOf(gel, spot)));
        // Ownership passes to the container; the returned pointer is only valid while the
        // container keeps the superspot.
        return multiMatch_->AddSuperSpot(std::move(superSpot));
    }

    // Members are destroyed in reverse order, so the container goes before the core that made its
    // experiment.
    RecordingCore core_;
    Experiment* experiment_ = nullptr;
    std::vector<Gel*> gels_;
    std::unique_ptr<MemoryMultiMatch> multiMatch_;
};

TEST_F(MultiMatchTest, AddedSuperSpotsAreFoundByIdAndBySpotButUnsavedOnesNotById)
{
    SuperSpot* a = Add(11, {{0, 1}, {1, 2}});
    // Id 0 marks a superspot that was never stored. It is still found by its spot, but a search
    // for id 0 must return null.
    SuperSpot* unsaved = Add(0, {{2, 3}});
    EXPECT_EQ(a->Owner(), multiMatch_.get());
    EXPECT_EQ(multiMatch_->FindSuperSpot(11), a);
    EXPECT_EQ(multiMatch_->FindSuperSpot(0), nullptr);
    EXPECT_EQ(multiMatch_->FindSuperSpotOfSpot(gels_[0], SpotOf(0, 1)), a);
    EXPECT_EQ(multiMatch_->FindSuperSpotOfSpot(gels_[1], SpotOf(1, 2)), a);
    EXPECT_EQ(multiMatch_->FindSuperSpotOfSpot(gels_[2], SpotOf(2, 3)), unsaved);
    // The spot of another gel is not the gel's spot.
    EXPECT_EQ(multiMatch_->FindSuperSpotOfSpot(gels_[1], SpotOf(0, 1)), nullptr);
    EXPECT_EQ(multiMatch_->FindSuperSpotOfSpot(gels_[0], SpotOf(0, 2)), nullptr);
    EXPECT_EQ(multiMatch_->GetSuperSpotCount(), 2);
}

TEST_F(MultiMatchTest, ChangesMadeDirectlyOnASuperSpotReachTheSpotLookUp)
{
    SuperSpot* a = Add(11, {{0, 1}});
    SuperSpot* b = Add(12, {{1, 1}});
    // This takes b's only spot, yet b itself stays in the container, because only a removal
    // through the container deletes emptied superspots. The freed spot can then go to a.
    b->RemoveGel(gels_[1]);
    EXPECT_EQ(multiMatch_->FindSuperSpotOfSpot(gels_[1], SpotOf(1, 1)), nullptr);
    ASSERT_TRUE(a->AddSpot(gels_[1], SpotOf(1, 1)));
    EXPECT_EQ(multiMatch_->FindSuperSpotOfSpot(gels_[1], SpotOf(1, 1)), a);
    // An estimated position is no spot.
    ASSERT_TRUE(b->AddSpot(gels_[2], SuperSpot::PackPosition(3.0f, 4.0f)));
    EXPECT_EQ(multiMatch_->FindSuperSpotOfSpot(gels_[2], SpotOf(2, 1)), nullptr);
    // A copy reports to the same owner but is not held by it.
    SuperSpot copy(*a);
    // If the copy's change reached the owner's look-up, spot 1 of gel 0 would no longer lead to a.
    copy.RemoveGel(gels_[0]);
    EXPECT_EQ(multiMatch_->FindSuperSpotOfSpot(gels_[0], SpotOf(0, 1)), a);
}

TEST_F(MultiMatchTest, RemovingAGelDeletesTheSuperSpotsItEmptiedAndKeepsTheOrder)
{
    Add(1, {{0, 1}, {1, 1}});
    Add(2, {{1, 2}});
    Add(3, {{1, 3}, {2, 3}});
    // Superspot 2 has its only spot on gel 1 and disappears; 1 and 3 each keep one spot and close
    // up in their old order.
    multiMatch_->RemoveGel(gels_[1]);
    ASSERT_EQ(multiMatch_->GetSuperSpotCount(), 2);
    EXPECT_EQ(multiMatch_->SuperSpotAt(0)->DatabaseId(), 1);
    EXPECT_EQ(multiMatch_->SuperSpotAt(1)->DatabaseId(), 3);
    EXPECT_EQ(multiMatch_->FindSuperSpot(2), nullptr);
    EXPECT_EQ(multiMatch_->FindSuperSpotOfSpot(gels_[1], SpotOf(1, 1)), nullptr);
    EXPECT_EQ(multiMatch_->FindSuperSpotOfSpot(gels_[2], SpotOf(2, 3))->DatabaseId(), 3);
}

TEST_F(MultiMatchTest, AMovedSpotArrayIsFollowedInEveryMultiMatch)
{
    // A second container on the same experiment, to show that a moved array is followed in both
    // and not just in the fixture's own.
    MemoryMultiMatch window(experiment_);
    Add(1, {{0, 1}, {1, 1}});
    Add(2, {{0, 4}});
    auto other = std::make_unique<SuperSpot>();
    ASSERT_TRUE(other->AddSpot(gels_[0], SpotOf(0, 2)));
    SuperSpot* windowSpot = window.AddSuperSpot(std::move(other));

    SpotList& spots = gels_[0]->Spots();
    const std::size_t capacity = spots.Capacity();
    // Runs up to and including the old capacity, so the list ends one spot past it and has to
    // reallocate. With 4 spots and a capacity of 8, i goes from 4 to 8 and five spots are added.
    // The new ids continue the rule of index plus one.
    for (std::size_t i = spots.LoadedSpots().size(); i <= capacity; ++i)
        spots.AppendSpot(At(1.0f, 1.0f, static_cast<int>(i) + 1));
    // Without real growth the array would not have moved, and the checks below would pass without
    // proving anything.
    ASSERT_GT(spots.Capacity(), capacity);

    EXPECT_EQ(multiMatch_->SuperSpotAt(0)->GetSpotOnGel(gels_[0]), SpotOf(0, 1));
    EXPECT_EQ(multiMatch_->SuperSpotAt(1)->GetSpotOnGel(gels_[0]), SpotOf(0, 4));
    EXPECT_EQ(windowSpot->GetSpotOnGel(gels_[0]), SpotOf(0, 2));
    EXPECT_EQ(multiMatch_->FindSuperSpotOfSpot(gels_[0], SpotOf(0, 4))->DatabaseId(), 2);
    EXPECT_EQ(window.FindSuperSpotOfSpot(gels_[0], SpotOf(0, 2)), windowSpot);
}

TEST_F(MultiMatchTest, TheMatchOfTwoGelsIsTakenInGelSetOrder)
{
    // The set runs gel 2, gel 0, gel 1.
    multiMatch_->SetGels({gels_[2], gels_[0], gels_[1]});
    MatchMatrix& matrix = experiment_->GetMatchMatrix();
    PairMatch* m20 = matrix.GetOrCreateMatch(0, gels_[2], gels_[0]);
    ASSERT_NE(m20, nullptr);
    // Starts as the opposite of the first expected result, so the call has to write the flag
    // itself.
    bool swapped = true;
    EXPECT_EQ(multiMatch_->FindMatchOrdered(gels_[2], gels_[0], &swapped), m20);
    EXPECT_FALSE(swapped);
    // Gel 2 precedes gel 0 in the set, so asking for (0, 2) finds the same match but reports it as
    // swapped.
    EXPECT_EQ(multiMatch_->FindMatchOrdered(gels_[0], gels_[2], &swapped), m20);
    EXPECT_TRUE(swapped);
    // No match was created for gels 0 and 1, so the result is null, as it is for a gel paired with
    // itself or with null.
    EXPECT_EQ(multiMatch_->FindMatchOrdered(gels_[0], gels_[1], &swapped), nullptr);
    EXPECT_EQ(multiMatch_->FindMatchOrdered(gels_[0], gels_[0], &swapped), nullptr);
    EXPECT_EQ(multiMatch_->FindMatchOrdered(nullptr, gels_[0], &swapped), nullptr);
}

TEST_F(MultiMatchTest, IdsSurviveARecalculationOnlyForSuperSpotsThatKeptExactlyTheirSpots)
{
    Add(21, {{0, 1}, {1, 1}});
    Add(22, {{0, 2}, {1, 2}});
    Add(23, {{0, 3}});
    MultiMatch::SpotCountMap counts;
    // Writes each superspot's id onto its spots and counts the spots per id, here 21 and 22 with
    // two each and 23 with one.
    multiMatch_->TagSpotsWithIds(&counts);
    EXPECT_EQ(counts.at(21), 2);
    EXPECT_EQ(SpotOf(1, 2)->GetSuperSpotId(), 22);
    multiMatch_->ClearSuperSpots();

    struct Case {
        const char* name;
        std::vector<std::pair<int, int>> members;
        int32_t id;
    };
    // An id returns only if all members carry it and their number equals the old count. {0, 2}
    // carries 22, but 22 had two spots; {0, 3} carries 23, but {2, 3} was in no superspot; {0, 4}
    // carries no id at all. The first case lists its members in reverse, as their order must not
    // matter.
    const std::vector<Case> cases = {
        {"same spots", {{1, 1}, {0, 1}}, 21},
        {"lost a spot", {{0, 2}}, 0},
        {"gained a spot", {{0, 3}, {2, 3}}, 0},
        {"spot without a previous superspot", {{0, 4}}, 0},
    };
    for (const Case& row : cases) {
        auto superSpot = std::make_unique<SuperSpot>();
        for (const auto& [gel, spot] : row.members)
            superSpot->AddSpot(gels_[static_cast<std::size_t>(gel)], SpotOf(gel, spot));
        multiMatch_->AddSuperSpot(std::move(superSpot));
    }
    multiMatch_->RestoreSuperSpotIds(counts);
    for (std::size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(cases[i].name);
        EXPECT_EQ(multiMatch_->SuperSpotAt(static_cast<int>(i))->DatabaseId(), cases[i].id);
    }
    // The superspot was added without an id, so this shows that restoring one also makes it
    // findable by that id.
    EXPECT_EQ(multiMatch_->FindSuperSpot(21), multiMatch_->SuperSpotAt(0));
}

TEST_F(MultiMatchTest, LiveMultiMatchesAreRegisteredInOrderOfConstruction)
{
    // The fixture's own container is already registered, so the test compares against this
    // starting size instead of zero.
    const std::size_t before = MultiMatch::Registry().size();
    {
        MemoryMultiMatch a(experiment_);
        MemoryMultiMatch b(experiment_);
        ASSERT_EQ(MultiMatch::Registry().size(), before + 2);
        EXPECT_EQ(MultiMatch::Registry().back(), &b);
    }
    // Both containers were destroyed at the end of the block, and each must have taken itself off
    // the registry.
    EXPECT_EQ(MultiMatch::Registry().size(), before);
}

}  // namespace
