/*
 * Checks the steps that turn local maxima found at several scales into chosen candidates:
 * extraction from a mask, merging within a scale, links to coarser parents, persistence and
 * weights, path scores, comparison of paths and suppression of covered candidates. The tests at
 * the end query the grid that the neighbour searches use. Most tests build a short list by hand,
 * run the steps they need and read the fields back by index. Parents are list indexes too, so the
 * order of entries in each list is part of what is expected.
 */
#include "analysis/ScaleCandidates.h"
#include "analysis/ScalePath.h"

#include "tests/support/SyntheticGel.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

// Builds a candidate with the count of a one-pixel top. Chosen, score and parent stay at their
// defaults, so tests that start at a later step set them by hand.
ScaleCandidate At(float x, float y, int scale, uint16_t value = 1000)
{
    ScaleCandidate c;
    c.x = x;
    c.y = y;
    c.scale = static_cast<uint16_t>(scale);
    c.value = value;
    c.count = 1;
    return c;
}

// A chain of candidates at one place, scales `first` .. `last`, each the
// parent of the one before.
ScaleCandidateList Chain(int first, int last)
{
    ScaleCandidateList list;
    // Values fall by 100 per scale, from 5000 at scale 0 to 4600 at scale 4. With `first` at 0 the
    // list index equals the scale, which the callers rely on when they name a root by index.
    for (int s = first; s <= last; ++s)
        list.push_back(At(50, 50, s, static_cast<uint16_t>(5000 - 100 * s)));
    return list;
}

// Runs the steps after the grid: merging, parents, persistence.
void Link(ScaleCandidateList& list, int size = 200)
{
    // The order matters: the grid refers to entries of this list, parents are sought after
    // merging, and persistence is summed along the parents. It also writes the weights, so a test
    // that wants its own weight sets it after this call.
    CandidateGrid grid;
    BuildCandidateGrid(grid, list, size, size);
    MergeSameScaleCandidates(list, grid);
    FindScaleParents(list, grid);
    ComputePersistence(list);
}

// A mask of the image's size holding its disc-4 maxima at scale 0.
Image8 MaximaMask(const Image16& image)
{
    Image8 mask(image.height, image.width);
    mask.Fill(0);
    // EXPECT, not ASSERT: a fatal assertion returns without a value, which does not compile in a
    // function that returns the mask.
    EXPECT_TRUE(MarkLocalMaximaMask(image, mask, 4, 0));
    return mask;
}

TEST(ScaleCandidates, AFlatTopOfNinePixelsIsOneCandidateAtItsMiddle)
{
    Image16 image = synthgel::FlatImage(40, 40, 100);
    // PixelAt takes the row first, while a candidate's x is the column. Rows 19 to 21 and columns
    // 9 to 11 therefore give the middle (10, 20) and a count of 9.
    for (int y = 19; y <= 21; ++y)
        for (int x = 9; x <= 11; ++x)
            *image.PixelAt(y, x) = 500;
    Image8 mask = MaximaMask(image);
    ScaleCandidateList list;
    ExtractScaleCandidates(image, mask, list, 0);
    ASSERT_EQ(list.size(), 1u);
    EXPECT_FLOAT_EQ(list[0].x, 10.0f);
    EXPECT_FLOAT_EQ(list[0].y, 20.0f);
    EXPECT_EQ(list[0].count, 9);
    EXPECT_EQ(list[0].value, 500);
    EXPECT_EQ(list[0].scale, 0);
}

TEST(ScaleCandidates, APlateauThatRunsIntoAnUnmarkedPixelOfItsValueIsNoCandidate)
{
    // A ridge of value 500 with a brighter pixel 3 columns beyond its end:
    // the ridge pixels within that pixel's disc are no maxima.
    Image16 image = synthgel::FlatImage(40, 40, 100);
    // Column 16 lies 3 pixels from the bright one and is left unmarked. Columns 10 to 14 are more
    // than 4 away and hold maxima of their own, but their plateau runs on into unmarked pixels of
    // value 500, so the whole ridge is dropped.
    for (int x = 10; x <= 16; ++x)
        *image.PixelAt(20, x) = 500;
    *image.PixelAt(20, 19) = 900;
    Image8 mask = MaximaMask(image);
    ScaleCandidateList list;
    ExtractScaleCandidates(image, mask, list, 0);
    ASSERT_EQ(list.size(), 1u);
    EXPECT_FLOAT_EQ(list[0].x, 19.0f);  // only the bright pixel
}

TEST(ScaleCandidates, EachScaleReportsPositionsInSourcePixels)
{
    // The eroded image of scale 5 is 10 pixels smaller; its pixel (i, j)
    // belongs to source pixel (i + 5, j + 5).
    Image16 eroded = synthgel::FlatImage(30, 30, 100);
    *eroded.PixelAt(12, 14) = 700;
    // The mask has the size of the source image, not of the eroded one: 30 + 2 x 5 = 40.
    Image8 mask(40, 40);
    mask.Fill(0);
    ASSERT_TRUE(MarkLocalMaximaMask(eroded, mask, 4, 5));
    ScaleCandidateList list;
    ExtractScaleCandidates(eroded, mask, list, 5);
    ASSERT_EQ(list.size(), 1u);
    // Row 12 and column 14 of the eroded image become y = 12 + 5 = 17 and x = 14 + 5 = 19.
    EXPECT_FLOAT_EQ(list[0].x, 19.0f);
    EXPECT_FLOAT_EQ(list[0].y, 17.0f);
    EXPECT_EQ(list[0].scale, 5);
}

TEST(ScaleCandidates, ACeilingDropsEveryTopAboveIt)
{
    Image16 image = synthgel::FlatImage(40, 40, 100);
    *image.PixelAt(10, 10) = 500;
    *image.PixelAt(28, 28) = 300;
    Image8 mask = MaximaMask(image);
    ScaleCandidateList list;
    // The last argument is the ceiling: the top of 500 exceeds 400 and goes, the one of 300 stays.
    // Extraction writes to the mask as well, so a caller that reuses it sees the dropped top gone.
    ExtractScaleCandidates(image, mask, list, 0, 400);
    ASSERT_EQ(list.size(), 1u);
    EXPECT_FLOAT_EQ(list[0].x, 28.0f);
    EXPECT_EQ(*mask.PixelAt(10, 10), 0);  // cleared in the mask
}

TEST(ScaleCandidates, FlatAndTinyImagesGiveNoCandidates)
{
    struct Row {
        const char* name;
        Image16 image;
    };
    Row rows[] = {{"flat", synthgel::FlatImage(50, 50, 1234)},
                  {"saturated", synthgel::FlatImage(50, 50, 65535)},
                  {"2 x 2", synthgel::FlatImage(2, 2, 7)},
                  {"empty", Image16()}};
    for (Row& row : rows) {
        SCOPED_TRACE(row.name);
        // The empty image has no rows or columns, so the mask is kept at 1 x 1 at least.
        Image8 mask(std::max(row.image.height, 1), std::max(row.image.width, 1));
        mask.Fill(0);
        // Having nothing to mark is a success, not a failure: the call must return true for the
        // empty image too.
        ASSERT_TRUE(MarkLocalMaximaMask(row.image, mask, 4, 0));
        ScaleCandidateList list;
        ExtractScaleCandidates(row.image, mask, list, 0);
        EXPECT_TRUE(list.empty());
    }
}

TEST(ScaleCandidates, CandidatesOfScaleThreeOrMoreWithin3PixelsMergeAtTheirMeanPosition)
{
    struct Row {
        const char* name;
        int scale;
        float dx;
        bool merged;
    };
    // The limit of 3 pixels is inclusive, and below scale 3 even candidates 2 pixels apart stay
    // separate.
    const Row rows[] = {{"scale 3, 2 px apart", 3, 2.0f, true},
                        {"scale 3, 3 px apart", 3, 3.0f, true},
                        {"scale 3, 4 px apart", 3, 4.0f, false},
                        {"scale 2, 2 px apart", 2, 2.0f, false}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        ScaleCandidateList list = {At(40, 40, row.scale, 1000), At(40 + row.dx, 40, row.scale, 2001)};
        CandidateGrid grid;
        BuildCandidateGrid(grid, list, 100, 100);
        MergeSameScaleCandidates(list, grid);
        // The first candidate takes over the merged values. The second stays in the list, marked
        // as absorbed, so the indexes of the others do not move.
        EXPECT_EQ(list[1].absorbed, row.merged);
        if (row.merged) {
            EXPECT_FLOAT_EQ(list[0].x, 40 + row.dx / 2);
            EXPECT_EQ(list[0].count, 2);
            // The mean of 1000 and 2001 is 1500.5, stored without its fraction.
            EXPECT_EQ(list[0].value, 1500);
        } else {
            EXPECT_FLOAT_EQ(list[0].x, 40.0f);
        }
    }
}

TEST(ScaleCandidates, AParentMustLieWithinTheScaleDifferencePlusTwoPixels)
{
    struct Row {
        const char* name;
        int parentScale;
        float distance;
        bool linked;
    };
    // One scale up allows 1 + 2 = 3 pixels and five scales up 5 + 2 = 7, both inclusive; each
    // limit has a row just beyond it. A candidate of the same scale is refused at 1 pixel, though
    // the distance alone would allow it.
    const Row rows[] = {{"1 scale up, 3 px", 1, 3.0f, true},
                        {"1 scale up, 3.1 px", 1, 3.1f, false},
                        {"5 scales up, 7 px", 5, 7.0f, true},
                        {"5 scales up, 7.5 px", 5, 7.5f, false},
                        {"same scale, 1 px", 0, 1.0f, false}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        ScaleCandidateList list = {At(50, 50, 0), At(50 + row.distance, 50, row.parentScale)};
        Link(list);
        // Both ends of the link are checked: the child holds the parent's index, the parent counts
        // its children.
        EXPECT_EQ(list[0].parent, row.linked ? 1 : kNoCandidate);
        EXPECT_EQ(list[1].childCount, row.linked ? 1 : 0);
    }
}

TEST(ScaleCandidates, TheNearestCoarserScaleIsTheBetterParentAndAtEqualScalesTheNearerOne)
{
    const ScaleCandidate c = At(50, 50, 2);
    const ScaleCandidate scale4 = At(51, 50, 4);
    const ScaleCandidate scale6 = At(50, 50, 6);
    const ScaleCandidate scale4far = At(53, 50, 4);
    // The third argument is the best parent so far, null when there is none yet. Scale decides
    // before distance: scale 4 at 1 pixel beats scale 6 at the very same place.
    EXPECT_TRUE(IsBetterParent(c, scale4, nullptr));
    EXPECT_TRUE(IsBetterParent(c, scale4, &scale6));
    EXPECT_FALSE(IsBetterParent(c, scale6, &scale4));
    EXPECT_FALSE(IsBetterParent(c, scale4far, &scale4));
    EXPECT_TRUE(IsBetterParent(c, scale4, &scale4far));
    EXPECT_FALSE(IsBetterParent(c, scale4, &scale4));  // not strictly nearer
    // A finer candidate is refused even when nothing competes with it.
    EXPECT_FALSE(IsBetterParent(c, At(50, 50, 1), nullptr));
}

TEST(ScaleCandidates, LinkScoresAreTwoForTheParentsPlaceAndOneForTheGrandparents)
{
    // 0 -> 1 at 3 px (no link), 1 -> 2 at 1 px: 0's grandparent is 2 px
    // away, within squared distance 5.
    ScaleCandidateList list = {At(50, 50, 0), At(52.9f, 50, 1), At(52, 50, 2)};
    Link(list);
    ASSERT_EQ(list[0].parent, 1);
    ASSERT_EQ(list[1].parent, 2);
    // Candidate 0 is 2.9 pixels from its parent: near enough to be linked (limit 3), but 2.9
    // squared is 8.41, over 5, so the 2 points are lost. The grandparent at squared distance 4
    // still earns 1.
    EXPECT_EQ(list[0].linkScore, 1);
    EXPECT_EQ(list[1].linkScore, 2);
    EXPECT_EQ(list[2].linkScore, 0);  // a root
    EXPECT_EQ(list[0].persistence, 1);
    // Persistence adds up from the fine end: candidate 1 has its own 2 plus the 1 of its child.
    EXPECT_EQ(list[1].persistence, 3);
    EXPECT_EQ(list[2].persistence, 0);  // roots keep 0
}

TEST(ScaleCandidates, AParentThreeScalesCoarserBreaksTheChain)
{
    ScaleCandidateList list = {At(50, 50, 0), At(50, 50, 3)};
    Link(list);
    ASSERT_EQ(list[0].parent, 1);
    // Three scales up the link itself is allowed, but it earns no points, so the child has no
    // persistence either.
    EXPECT_EQ(list[0].linkScore, 0);
    EXPECT_EQ(list[0].persistence, 0);
}

TEST(ScaleCandidates, ChildrenShareTheirParentByPersistence)
{
    // Two branches under scale 3: a chain 0-1-2 (persistence 6) and a lone
    // scale-2 candidate (persistence 2).
    ScaleCandidateList list = {At(50, 50, 0), At(50, 50, 1), At(50, 50, 2), At(51, 50, 2), At(50.5f, 50, 3)};
    Link(list);
    ASSERT_EQ(list[2].parent, 4);
    ASSERT_EQ(list[3].parent, 4);
    // The chain collects 2 for each of its three links. The two scale-2 candidates lie 1 pixel
    // apart and still do not merge, since merging starts at scale 3.
    EXPECT_EQ(list[2].persistence, 6);
    EXPECT_EQ(list[3].persistence, 2);
    // Each child's share is its persistence over the sum of its siblings': 6 / (6 + 2) = 0.75 and
    // 2 / 8 = 0.25.
    EXPECT_FLOAT_EQ(list[2].weight, 0.75f);
    EXPECT_FLOAT_EQ(list[3].weight, 0.25f);
}

TEST(ScaleCandidates, ASingleLeafTreeScoresTheSumOfItsLinksWeightedByTheWeightsBelow)
{
    ScaleCandidateList list = Chain(0, 4);  // links 2, 2, 2, 2, root 0
    Link(list);
    // Set after Link, which computes weights itself. A weight acts on the links above its
    // candidate and not on its own, so 0.5 here halves the links from candidate 2 upwards.
    list[1].weight = 0.5f;
    std::vector<ScalePath> paths;
    // The 4 is the list index of the root, equal to its scale in this chain.
    CollectPaths(list, 4, paths);
    ASSERT_EQ(paths.size(), 1u);
    EXPECT_EQ(paths[0].leafScale, 0);
    EXPECT_EQ(paths[0].rootScale, 4);
    // 2 + 1 x 2 + 0.5 x 2 + 0.5 x 2 + 0.5 x 0
    EXPECT_FLOAT_EQ(paths[0].Score(list, 0), 6.0f);
}

TEST(ScaleCandidates, APathScoringSixChoosesItsLeafAndFivePointNineNothing)
{
    struct Row {
        const char* name;
        float weight;
        bool chosen;
    };
    const Row rows[] = {{"6.0", 1.0f, true}, {"5.9", 0.95f, false}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        ScaleCandidateList list = Chain(0, 3);  // links 2, 2, 2
        Link(list);
        // With 0.95 the score is 2 + 2 + 1.9 = 5.9, just under the limit; with 1.0 it is exactly
        // 6, which is enough.
        list[1].weight = row.weight;  // 2 + 2 + w x 2
        ChooseByPaths(list);
        EXPECT_EQ(list[0].chosen, row.chosen);
        if (row.chosen) {
            EXPECT_FLOAT_EQ(list[0].score, 6.0f);
        }
        // Choosing marks the leaf of the path, not the next candidate above it.
        EXPECT_FALSE(list[1].chosen);
    }
}

TEST(ScaleCandidates, AnInsignificantSideBranchGivesWayToTheMainPath)
{
    // A chain from scale 0 and a side leaf at scale 2 that joins it at
    // scale 3: below the branch the chain's values fall by 200, more than a
    // tenth of its whole fall (800); the side leaf has one value there.
    ScaleCandidateList list;
    for (int s = 0; s <= 8; ++s)
        list.push_back(At(50, 50, s, static_cast<uint16_t>(5000 - 100 * s)));
    // This becomes index 9. At 1 pixel from the chain it joins scale 3, while the chain's own
    // scale 1 keeps the nearer scale 2 at (50, 50) as its parent.
    list.push_back(At(51, 50, 2, 4800));
    Link(list);
    ASSERT_EQ(list[9].parent, 3);
    std::vector<ScalePath> paths;
    CollectPaths(list, 8, paths);
    ASSERT_EQ(paths.size(), 2u);
    ScalePath& first = paths[0];
    ScalePath& last = paths[1];
    ASSERT_EQ(first.leafScale, 0);
    ASSERT_EQ(last.leafScale, 2);
    // From scale 0 to scale 2 the chain falls from 5000 to 4800. Those 200 exceed a tenth of the
    // whole fall from 5000 to 4200, which is 80.
    EXPECT_TRUE(first.IsSignificantBelow(list, 3));
    EXPECT_FALSE(last.IsSignificantBelow(list, 3));
    // The comparison works on the paths in place and clears `valid` on the one that gives way.
    CompareScalePaths(list, first, last);
    EXPECT_TRUE(first.valid);
    EXPECT_FALSE(last.valid);
}

TEST(ScaleCandidates, TwoInsignificantBranchesLeaveTheSharedTrunk)
{
    // Two single leaves at scale 0 under one chain 1..6: neither is
    // significant below scale 1, so the last keeps the trunk from scale 1.
    ScaleCandidateList list = {At(50, 50, 0, 5000), At(51, 50, 0, 5000)};
    // After the two leaves, scale s sits at index s + 1, so the root of scale 6 is index 7, the
    // one passed to CollectPaths.
    for (int s = 1; s <= 6; ++s)
        list.push_back(At(50.5f, 50, s, static_cast<uint16_t>(5000 - 100 * s)));
    Link(list);
    std::vector<ScalePath> paths;
    CollectPaths(list, 7, paths);
    ASSERT_EQ(paths.size(), 2u);
    CompareScalePaths(list, paths[0], paths[1]);
    EXPECT_FALSE(paths[0].valid);
    EXPECT_TRUE(paths[1].valid);
    // The surviving path is shortened: its leaf moves from scale 0 up to scale 1, where the shared
    // trunk begins.
    EXPECT_EQ(paths[1].leafScale, 1);
}

TEST(ScaleCandidates, PathFlagsTellWhereTheTopStayedInPlace)
{
    // Scales 0, 1, 2 at one place, 3 missing, 4 at the place, 5 far off.
    ScaleCandidateList list = {At(50, 50, 0), At(50, 50, 1), At(50, 50, 2), At(51, 50, 4), At(55, 50, 5)};
    // Parents are set by hand because the step from (51, 50) to (55, 50) is 4 pixels for one
    // scale, over the limit of 3, so the parent search would not link it. The last entry stays the
    // root.
    for (int i = 0; i < 4; ++i)
        list[static_cast<std::size_t>(i)].parent = i + 1;
    ScalePath path = ScalePath::FromLeaf(list, 0);
    path.ComputeFlags(list);
    EXPECT_EQ(path.flags[0], ScalePath::kToAbove);
    EXPECT_EQ(path.flags[1], ScalePath::kFromBelow | ScalePath::kToAbove | ScalePath::kThrough);
    // Nothing exists at scale 3, so scale 2 has a neighbour in place below it but none directly
    // above.
    EXPECT_EQ(path.flags[2], ScalePath::kFromBelow);
    EXPECT_EQ(path.flags[3], ScalePath::kBridged);
    EXPECT_EQ(path.flags[4], 0);
    // The terms equal the numbers of flags expected above for entries 0 to 3, 6 in all.
    EXPECT_EQ(path.Continuity(4), 1 + 3 + 1 + 1);
}

TEST(ScaleCandidates, AChosenCoarseCandidateGivesWayToAFineOneWithAHigherScoreNearby)
{
    // A chosen candidate of scale 10 and one of scale 4 whose score is
    // `ratio` times its own, `distance` pixels away.
    struct Row {
        const char* name;
        float distance;
        float ratio;
        bool stays;
    };
    // The score needed rises with the distance. Up to 10 pixels a slightly higher one is enough;
    // at 11 the limit lies between 1.4 and 1.6 times, at 12 between 1.9 and 2.1, at 13 between 2.9
    // and 3.1. At 14 pixels even ten times the score changes nothing.
    const Row rows[] = {{"9 px, higher", 9, 1.01f, false},   {"10 px, higher", 10, 1.01f, false},
                        {"11 px, 1.4 x", 11, 1.4f, true},    {"11 px, 1.6 x", 11, 1.6f, false},
                        {"12 px, 1.9 x", 12, 1.9f, true},    {"12 px, 2.1 x", 12, 2.1f, false},
                        {"13 px, 2.9 x", 13, 2.9f, true},    {"13 px, 3.1 x", 13, 3.1f, false},
                        {"14 px, 10 x", 14, 10.0f, true},    {"5 px, lower", 5, 0.9f, true}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        ScaleCandidateList list = {At(50 + row.distance, 50, 4), At(50, 50, 10)};
        // No path has been scored here, so the state that suppression reads, chosen and score, is
        // filled in by hand.
        list[0].chosen = list[1].chosen = true;
        list[1].score = 10.0f;
        list[0].score = 10.0f * row.ratio;
        CandidateGrid grid;
        BuildCandidateGrid(grid, list, 100, 100);
        SuppressCoveredCandidates(list, grid);
        EXPECT_EQ(list[1].chosen, row.stays);
        // The finer candidate stays chosen in every row, whichever way the coarse one goes.
        EXPECT_TRUE(list[0].chosen);
    }
}

TEST(ScaleCandidates, ACandidateOfMoreThanHalfTheScaleDoesNotSuppress)
{
    // Scale 5 against 10 already leaves the coarse candidate in place, at 2 pixels and with five
    // times its score, whereas scale 4 in the test above removes it.
    ScaleCandidateList list = {At(52, 50, 5), At(50, 50, 10)};
    list[0].chosen = list[1].chosen = true;
    list[0].score = 50.0f;
    list[1].score = 10.0f;
    CandidateGrid grid;
    BuildCandidateGrid(grid, list, 100, 100);
    SuppressCoveredCandidates(list, grid);
    EXPECT_TRUE(list[1].chosen);
}

TEST(CandidateGrid, AQueryOffersThePointsWithinTheRadiusByTruncatedDifferencesNewestFirst)
{
    // Truncated differences: 3.9 counts as 3.
    const std::vector<std::pair<float, float>> points = {{10, 10}, {13.9f, 10}, {14, 10}, {10, 13.5f}, {200, 200}};
    CandidateGrid grid;
    // Build and Query both get coordinates through this callback, which captures the vector by
    // reference, so the points have to outlive the queries.
    const auto position = [&](int i) { return points[static_cast<std::size_t>(i)]; };
    grid.Build(static_cast<int>(points.size()), 100, 100, position, [](int) { return true; });
    std::vector<int> found;
    grid.Query(10, 10, 3, position, [&](int i) {
        found.push_back(i);
        return true;
    });
    // Offsets of 3.9 and 3.5 are cut to 3 and pass, while point 2 at exactly 4 does not. The
    // highest index comes first.
    EXPECT_EQ(found, (std::vector<int>{3, 1, 0}));
    // Far-off points sit in the edge cell.
    found.clear();
    // The callback returns false at point 4 to end the query there, which makes it the last entry
    // however many points came before.
    grid.Query(100, 100, 200, position, [&](int i) {
        found.push_back(i);
        return i != 4;
    });
    EXPECT_EQ(found.back(), 4);
}

TEST(CandidateGrid, PointsLeftOutOfTheBuildAreNeverOffered)
{
    const std::vector<std::pair<float, float>> points = {{10, 10}, {11, 10}};
    CandidateGrid grid;
    const auto position = [&](int i) { return points[static_cast<std::size_t>(i)]; };
    // The last argument decides which points enter the grid. Point 0 lies exactly at the query's
    // centre, so its absence can come only from this filter.
    grid.Build(2, 50, 50, position, [](int i) { return i == 1; });
    int offered = 0;
    grid.Query(10, 10, 5, position, [&](int i) {
        EXPECT_EQ(i, 1);
        ++offered;
        return true;
    });
    // Counting the calls matters: the check inside the callback would also pass if it were never
    // called.
    EXPECT_EQ(offered, 1);
}

}  // namespace
