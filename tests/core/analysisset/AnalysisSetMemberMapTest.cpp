// The member map of an analysis set: spots keyed by gel and id, and which
// superspots have added or removed spots.

#include "core/analysisset/AnalysisSetMemberMap.h"

#include <gtest/gtest.h>

#include <array>

namespace {

// Stand-ins for gels: the map uses their addresses as keys only.
struct Gels {
    std::array<char, 2> storage{};
    const Gel* First() const { return reinterpret_cast<const Gel*>(&storage[0]); }
    const Gel* Second() const { return reinterpret_cast<const Gel*>(&storage[1]); }
};

TEST(AnalysisSetMemberMap, ASpotIsFoundByItsGelAndIdWithItsByte)
{
    const Gels gels;
    AnalysisSetMemberMap map;
    map.Set(gels.First(), 3, 40, false);
    map.Set(gels.Second(), 3, 41, true);

    EXPECT_EQ(map.Lookup(gels.First(), 3), std::optional<bool>(false));
    EXPECT_EQ(map.Lookup(gels.Second(), 3), std::optional<bool>(true));
    EXPECT_EQ(map.Lookup(gels.First(), 4), std::nullopt);
    EXPECT_TRUE(map.HasAddedSuperSpot(40));
    EXPECT_TRUE(map.HasRemovedSuperSpot(41));
    EXPECT_FALSE(map.HasRemovedSuperSpot(40));
    EXPECT_EQ(map.SpotCount(), 2u);
}

TEST(AnalysisSetMemberMap, EnteringASpotWithTheOtherByteMovesItsSuperSpotToTheOtherTable)
{
    const Gels gels;
    AnalysisSetMemberMap map;
    map.Set(gels.First(), 1, 7, false);
    map.Set(gels.First(), 1, 7, true);

    EXPECT_FALSE(map.HasAddedSuperSpot(7));
    EXPECT_TRUE(map.HasRemovedSuperSpot(7));
    EXPECT_EQ(map.Lookup(gels.First(), 1), std::optional<bool>(true));
    EXPECT_EQ(map.SpotCount(), 1u);
}

TEST(AnalysisSetMemberMap, EnteringASpotWithTheSameByteChangesNothing)
{
    const Gels gels;
    AnalysisSetMemberMap map;
    map.Set(gels.First(), 1, 7, false);
    // Even a different superspot id: the entry stays as it was.
    map.Set(gels.First(), 1, 8, false);

    EXPECT_TRUE(map.HasAddedSuperSpot(7));
    EXPECT_FALSE(map.HasAddedSuperSpot(8));
    EXPECT_EQ(map.SpotCount(), 1u);
}

// Regression: moving one spot of a superspot to the removed byte made the
// map forget that another spot of the same superspot was still added.
TEST(AnalysisSetMemberMap, ASuperSpotStaysWhileAnotherOfItsSpotsStillNeedsIt)
{
    const Gels gels;
    AnalysisSetMemberMap map;
    map.Set(gels.First(), 1, 7, false);
    map.Set(gels.Second(), 5, 7, false);
    map.Set(gels.First(), 1, 7, true);

    EXPECT_TRUE(map.HasAddedSuperSpot(7));
    EXPECT_TRUE(map.HasRemovedSuperSpot(7));

    map.Set(gels.Second(), 5, 7, true);
    EXPECT_FALSE(map.HasAddedSuperSpot(7));
    EXPECT_TRUE(map.HasRemovedSuperSpot(7));

    map.Set(gels.First(), 1, 7, false);
    map.Set(gels.Second(), 5, 7, false);
    EXPECT_TRUE(map.HasAddedSuperSpot(7));
    EXPECT_FALSE(map.HasRemovedSuperSpot(7));
}

TEST(AnalysisSetMemberMap, ResetEmptiesEveryTable)
{
    const Gels gels;
    AnalysisSetMemberMap map(5000);
    map.Set(gels.First(), 1, 7, false);
    map.Set(gels.First(), 2, 8, true);
    map.Reset(10);

    EXPECT_TRUE(map.IsEmpty());
    EXPECT_FALSE(map.HasAddedSuperSpot(7));
    EXPECT_FALSE(map.HasRemovedSuperSpot(8));
    EXPECT_EQ(map.Lookup(gels.First(), 1), std::nullopt);
}

}  // namespace
