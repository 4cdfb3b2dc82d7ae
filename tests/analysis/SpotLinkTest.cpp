#include "core/spot/SpotLink.h"

#include <gtest/gtest.h>

#include <set>
#include <vector>

namespace {

std::vector<SpotLinkNode*> Pointers(std::vector<SpotLinkNode>& spots)
{
    std::vector<SpotLinkNode*> p;
    for (SpotLinkNode& s : spots)
        p.push_back(&s);
    return p;
}

TEST(SpotLinks, SingleLinkIsDroppedFromBothSpots)
{
    std::vector<SpotLinkNode> spots(2);
    std::weak_ptr<SpotLink> link = LinkSpots(spots[0], spots[1], 0, 5);
    int32_t state = 1;
    ResolveSpotLinks(Pointers(spots), 0, state);
    EXPECT_TRUE(spots[0].links.empty());
    EXPECT_TRUE(spots[1].links.empty());
    EXPECT_TRUE(link.expired());
}

TEST(SpotLinks, CompetingLinkGoesAndTheRestIsResolvedAnew)
{
    // P-Q value 5 and Q-R value 3 with the same parity at Q: Q is spot B of
    // the first and spot A of the second, so the second gets the orientation
    // bit.
    std::vector<SpotLinkNode> spots(3);
    std::weak_ptr<SpotLink> pq = LinkSpots(spots[0], spots[1], 0, 5);
    std::weak_ptr<SpotLink> qr = LinkSpots(spots[1], spots[2], SpotLink::kOrientation, 3);
    ASSERT_TRUE(HasBetterLink(spots[1], *pq.lock(), 0));
    int32_t state = 1;
    ResolveSpotLinks(Pointers(spots), 0, state);
    EXPECT_TRUE(pq.expired());
    EXPECT_TRUE(qr.expired());
    for (const SpotLinkNode& s : spots)
        EXPECT_TRUE(s.links.empty());
}

TEST(SpotLinks, LinksOfAnotherKindDoNotCompete)
{
    std::vector<SpotLinkNode> spots(3);
    auto a = LinkSpots(spots[0], spots[1], 0, 5);
    auto b = LinkSpots(spots[1], spots[2], SpotLink::kKind, 1);
    auto c = LinkSpots(spots[0], spots[2], SpotLink::kKind, 2);
    EXPECT_FALSE(HasBetterLink(spots[1], *a, 0));
    int32_t state = 1;
    ResolveSpotLinks(Pointers(spots), 0, state);
    EXPECT_EQ(spots[1].links.size(), 1u);  // only the kind-2 link is left
    EXPECT_EQ(spots[1].links[0], b);
    EXPECT_EQ(spots[2].links.size(), 2u);
}

TEST(SpotLinks, UncontestedGroupSharesOneTag)
{
    // A star whose links all have different parities at the centre: the
    // centre is spot A of two links and spot B of the other, orientation 0.
    std::vector<SpotLinkNode> spots(3);
    auto a = LinkSpots(spots[0], spots[1], 0, 4);
    auto b = LinkSpots(spots[2], spots[0], 0, 9);
    int32_t state = 77;
    ResolveSpotLinks(Pointers(spots), 0, state);
    ASSERT_EQ(spots[0].links.size(), 2u);
    EXPECT_EQ(a->groupTag, b->groupTag);
    EXPECT_EQ(a->groupTag & ~0xFFFFFF, 0);
    EXPECT_NE(state, 77);  // the generator moved on
}

TEST(SpotLinks, ChainOfOneHundredThousandLinksResolvesWithoutDeepRecursion)
{
    const int n = 100001;
    std::vector<SpotLinkNode> spots(static_cast<std::size_t>(n));
    for (int i = 0; i + 1 < n; ++i)  // the same parity everywhere: each spot is A of one, B of the other
        LinkSpots(spots[static_cast<std::size_t>(i)], spots[static_cast<std::size_t>(i + 1)], 0, static_cast<int16_t>(i % 7));
    std::vector<std::shared_ptr<SpotLink>> group;
    CollectLinkGroup(spots[0], 0, group);
    EXPECT_EQ(group.size(), static_cast<std::size_t>(n - 1));
    int32_t state = 5;
    ResolveSpotLinks(Pointers(spots), 0, state);
    std::set<int32_t> tags;
    for (const SpotLinkNode& s : spots)
        for (const auto& link : s.links)
            tags.insert(link->groupTag);
    SUCCEED();  // reaching here is the point: no stack overflow
}

TEST(SpotLinks, LinkGoesWhenBothSpotsLetItGo)
{
    SpotLinkNode a, b;
    std::weak_ptr<SpotLink> link = LinkSpots(a, b, 0, 1);
    DetachSpot(*link.lock(), a);
    EXPECT_FALSE(link.expired());
    EXPECT_EQ(link.lock()->spotA, nullptr);
    EXPECT_TRUE(a.links.empty());
    DetachSpot(*link.lock(), b);
    EXPECT_TRUE(link.expired());
}

}  // namespace
