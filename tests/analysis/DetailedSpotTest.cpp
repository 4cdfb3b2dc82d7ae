/*
 * Checks the state rules of spots: how flag bits decide whether a spot is active, what
 * construction and copying set up, and how links between two spots are owned. The active field is
 * stored beside the flags and has to be brought up to date after they change. A link is shared by
 * the lists of both its spots, so it outlives either one alone.
 */
#include "core/spot/DetailedSpot.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace {

TEST(SpotActiveRule, ReasonBitsDeactivateUnlessActivatedByHand)
{
    struct Row {
        const char* name;
        uint32_t flags;
        bool active;
    };
    // Bits that only describe a spot leave it active, while a single reason bit turns it off. The
    // last row shows that activation by hand outranks a reason that is still set.
    const Row rows[] = {
        {"no flags", 0, true},
        {"crater kind is no reason", DetailedSpot::kCrater, true},
        {"scale-space crater seed is no reason", DetailedSpot::kCraterSeed, true},
        {"picked is no reason", Spot::kPicked, true},
        {"small radius", DetailedSpot::kSmallRadius, false},
        {"under crater", DetailedSpot::kUnderCrater, false},
        {"off centre", DetailedSpot::kOffCentre, false},
        {"weak", Spot::kBelowIntensityLimit, false},
        {"weak but activated by hand", Spot::kBelowIntensityLimit | Spot::kManualActive, true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        Spot spot;
        spot.flags = row.flags;
        spot.UpdateActive();
        EXPECT_EQ(spot.active, row.active);
    }
}

TEST(SpotActiveRule, ManualStatesReplaceEachOther)
{
    Spot spot;
    spot.SetManualActive(false);
    EXPECT_FALSE(spot.active);
    EXPECT_EQ(spot.flags, Spot::kManualInactive);
    spot.SetManualActive(true);
    EXPECT_TRUE(spot.active);
    EXPECT_EQ(spot.flags, Spot::kManualActive);
    EXPECT_FALSE(spot.ChangeFlags(false, Spot::kManualActive));
    EXPECT_TRUE(spot.ChangeFlags(true, Spot::kManualActive));
}

TEST(DetailedSpot, ValueConstructorSetsSeedPositionAndScaledRadius)
{
    // The seed pixel is cut towards zero, so -3.7 gives -3 where rounding down would give -4. The
    // scaled radius is 2.5 * 4 = 10.
    const DetailedSpot spot(nullptr, 12.9f, -3.7f, 2.5f, 77, 4.0f);
    EXPECT_TRUE(spot.active);
    EXPECT_TRUE(spot.shown);
    EXPECT_EQ(spot.pixelX, 12);
    EXPECT_EQ(spot.pixelY, -3);
    EXPECT_EQ(spot.detectionLevel, 77);
    EXPECT_FLOAT_EQ(spot.RadiusFactor(), 4.0f);
    EXPECT_FLOAT_EQ(spot.scaledRadius, 10.0f);
    EXPECT_EQ(spot.outline.roundness, SpotOutline::kStale);
}

TEST(DetailedSpot, RejectSetsTheReasonAndDeactivates)
{
    DetailedSpot spot(nullptr, 1, 1, 1, 0, 0);
    spot.Reject(DetailedSpot::kLowContrast);
    spot.Reject(DetailedSpot::kSmallRadius);
    EXPECT_FALSE(spot.active);
    EXPECT_EQ(spot.flags, DetailedSpot::kLowContrast | DetailedSpot::kSmallRadius);
}

TEST(DetailedSpot, CopyKeepsMeasurementsButNoGelLinksOrWorkingState)
{
    // The made-up gel address only has to differ from null, so that the copy's null gel proves
    // something. Nothing in this test may dereference it.
    DetailedSpot a(reinterpret_cast<Gel*>(0x10), 5, 6, 3, 0, 0);
    DetailedSpot b(nullptr, 9, 9, 3, 0, 0);
    LinkSpots(a.links, b.links, 0, 4);
    a.selected = true;
    a.listIndex = 17;
    a.intensity = 1234.5f;
    a.borderLevel = 999;
    a.outline.points = {{1, 2}, {3, 4}, {5, 6}};
    a.pointPairs.Append(PackPosition(7, 8));

    const DetailedSpot copy(a);
    EXPECT_EQ(copy.gel, nullptr);
    EXPECT_FALSE(copy.selected);
    EXPECT_EQ(copy.listIndex, 0);
    EXPECT_TRUE(copy.links.links.empty());
    EXPECT_FLOAT_EQ(copy.intensity, 1234.5f);
    EXPECT_EQ(copy.borderLevel, 999);
    EXPECT_EQ(copy.outline.points, a.outline.points);
    ASSERT_EQ(copy.pointPairs.Count(), 1);
    EXPECT_EQ(PackedColumn(copy.pointPairs[0]), 7);
    EXPECT_EQ(PackedRow(copy.pointPairs[0]), 8);
}

TEST(DetailedSpot, DestroyingASpotLeavesItsLinksWithoutThatEnd)
{
    DetailedSpot b(nullptr, 9, 9, 3, 0, 0);
    std::weak_ptr<SpotLink> watch;
    {
        DetailedSpot a(nullptr, 5, 6, 3, 0, 0);
        // Only a weak pointer is kept, so the two link lists are the sole owners. Once the inner
        // scope ends, b's list alone keeps the link alive, and clearing it must destroy the link.
        watch = LinkSpots(a.links, b.links, 0, 4);
    }
    ASSERT_EQ(b.links.links.size(), 1u);
    EXPECT_EQ(b.links.links[0]->spotA, nullptr);
    EXPECT_EQ(b.links.links[0]->spotB, &b.links);
    b.links.links.clear();
    EXPECT_TRUE(watch.expired());
}

TEST(DetailedSpot, RemoveSubSpotMovesTheLastLinkIntoTheGap)
{
    DetailedSpot a(nullptr, 0, 0, 1, 0, 0), b(nullptr, 0, 0, 1, 0, 0), c(nullptr, 0, 0, 1, 0, 0),
        d(nullptr, 0, 0, 1, 0, 0);
    EXPECT_EQ(a.RemoveSubSpot(nullptr), 0);
    const auto ab = LinkSpots(a.links, b.links, 0, 1);
    const auto ac = LinkSpots(a.links, c.links, 0, 1);
    const auto ad = LinkSpots(a.links, d.links, 0, 1);
    // The list goes from ab, ac, ad to ad, ac: the last link fills the gap, so order is not kept.
    // The result is the index the link had, or the list's length if it is absent, hence 2 for the
    // second try. The local ab keeps the pointer valid for that call.
    EXPECT_EQ(a.RemoveSubSpot(ab.get()), 0);
    ASSERT_EQ(a.links.links.size(), 2u);
    EXPECT_EQ(a.links.links[0], ad);
    EXPECT_EQ(a.links.links[1], ac);
    EXPECT_EQ(a.RemoveSubSpot(ab.get()), 2);
}

}  // namespace
