/*
 * Compares the circle, rectangle and ellipse queries of the spot grid with a plain scan over the
 * spots. Drain runs a query to its end, and Reference builds the expected list from the same grid
 * and a predicate that restates the shape. The lists are compared in order, so a changed cell walk
 * fails just as a missing spot does. Smaller tests fix the order within a cell, extreme arguments
 * and the choice of spot intensity.
 */
#include "analysis/SpotGrid.h"

#include "tests/analysis/MatchPairs.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <vector>

namespace {

// The spots a query returns, in its order.
template <class Query>
std::vector<int32_t> Drain(Query query)
{
    std::vector<int32_t> found;
    // A negative index marks the end; 0 is a valid spot and must not stop the loop.
    for (int32_t s = query.Next(); s >= 0; s = query.Next())
        found.push_back(s);
    return found;
}

// The reference: every held spot passing the test, in grid order (cell rows
// from the top, columns from the left, the latest spot of a cell first).
std::vector<int32_t> Reference(const SpotGrid& grid, const std::vector<Spot>& spots,
                               const std::function<bool(const Spot&)>& test)
{
    std::vector<int32_t> found;
    for (int32_t r = 0; r < grid.CellRows(); ++r)
        for (int32_t c = 0; c < grid.CellColumns(); ++c)
            for (int32_t i = static_cast<int32_t>(spots.size()); i-- > 0;) {
                const Spot& s = spots[static_cast<std::size_t>(i)];
                // Has to come before the casts below, since converting NaN to int is undefined.
                // The scan thus relies on Holds, which has its own test.
                if (!grid.Holds(i))
                    continue;
                // Cells are 32 units wide, and outside positions are clamped into the border
                // cells: at height 300, y = 319 becomes 300 and row 9, y = -20 becomes row 0.
                const int cr = std::clamp(static_cast<int>(s.y), 0, grid.Height()) >> 5;
                const int cc = std::clamp(static_cast<int>(s.x), 0, grid.Width()) >> 5;
                if (cr == r && cc == c && test(s))
                    found.push_back(i);
            }
    return found;
}

struct SpotGridFixture : ::testing::Test {
    void SetUp() override
    {
        matchpairs::Random random(23);
        // Positions reach 20 units past the 400 x 300 image on each side, so border cells receive
        // clamped spots too.
        for (int i = 0; i < 600; ++i)
            spots.push_back(matchpairs::SpotAt(random.Uniform(-20, 420), random.Uniform(-20, 320), 100,
                                               random.Uniform(0, 1) > 0.1));
        spots.push_back(matchpairs::SpotAt(std::nan(""), 50));
    }
    std::vector<Spot> spots;
};

TEST_F(SpotGridFixture, QueriesReturnWhatAScanOfEverySpotFindsInGridOrder)
{
    const SpotGrid grid(MatchSpots{spots}, 400, 300);
    const int centres[][2] = {{0, 0}, {200, 150}, {399, 299}, {-50, 100}, {137, 61}};
    for (const auto& c : centres) {
        for (int r : {0, 7, 30, 90}) {
            SCOPED_TRACE(testing::Message() << "centre " << c[0] << ", " << c[1] << " extent " << r);
            const double cx = c[0], cy = c[1];
            // Offsets are cut to whole units before squaring: at r = 7 a spot 7.9 to the right
            // still passes, as 7 * 7 <= 49.
            EXPECT_EQ(Drain(SpotGridCircle(grid, c[0], c[1], r)), Reference(grid, spots, [&](const Spot& s) {
                          const double dx = std::trunc(s.x - cx), dy = std::trunc(s.y - cy);
                          return dx * dx + dy * dy <= double(r) * r;
                      }));
            // Half extents with the edges included and no truncation; r / 2 is an integer
            // division, so r = 7 gives 7 by 3.
            EXPECT_EQ(Drain(SpotGridRect(grid, c[0], c[1], r, r / 2)), Reference(grid, spots, [&](const Spot& s) {
                          return std::fabs(s.x - cx) <= r && std::fabs(s.y - cy) <= r / 2;
                      }));
            // r = 0 would divide by zero in ix, while r / 2 + 1 keeps the other half axis at 1 or
            // more.
            if (r > 0) {
                const float ix = 1.0f / (float(r) * r), iy = 1.0f / (float(r / 2 + 1) * (r / 2 + 1));
                EXPECT_EQ(Drain(SpotGridEllipse(grid, c[0], c[1], r, r / 2 + 1)),
                          Reference(grid, spots, [&](const Spot& s) {
                              const float dx = s.x - float(cx), dy = s.y - float(cy);
                              return dy * dy * iy + dx * dx * ix <= 1.0f;
                          }));
            }
        }
    }
}

TEST_F(SpotGridFixture, HoldsActiveSpotsWithFinitePositionsOnly)
{
    const SpotGrid grid(MatchSpots{spots}, 400, 300);
    for (std::size_t i = 0; i < spots.size(); ++i)
        EXPECT_EQ(grid.Holds(static_cast<int32_t>(i)), spots[i].active && std::isfinite(spots[i].x));
    // A spot outside the image is in the border cell nearest to it.
    EXPECT_FALSE(Drain(SpotGridRect(grid, 0, 0, 0, 0)).empty() && Drain(SpotGridRect(grid, 0, 0, 40, 40)).empty());
}

TEST(SpotGrid, ListsTheLatestSpotOfACellFirst)
{
    // Spots 0 and 1 share a cell, and 40 >> 5 = 1 puts spot 2 in the next column, hence 1, 0, 2.
    std::vector<Spot> spots = {matchpairs::SpotAt(5, 5), matchpairs::SpotAt(6, 6), matchpairs::SpotAt(40, 5)};
    const SpotGrid grid(MatchSpots{spots}, 100, 100);
    EXPECT_EQ(Drain(SpotGridRect(grid, 20, 5, 30, 5)), (std::vector<int32_t>{1, 0, 2}));
}

TEST(SpotGrid, ExtremeCentresAndExtentsFindNothingOrEverythingWithoutOverflow)
{
    std::vector<Spot> spots = {matchpairs::SpotAt(5, 5), matchpairs::SpotAt(60, 70)};
    const SpotGrid grid(MatchSpots{spots}, 100, 100);
    constexpr int32_t big = std::numeric_limits<int32_t>::max();
    // big + 10 does not fit in int32_t, so the query's bounds need wider arithmetic or clamping.
    EXPECT_TRUE(Drain(SpotGridRect(grid, big, big, 10, 10)).empty());
    EXPECT_TRUE(Drain(SpotGridCircle(grid, 50, 50, -3)).empty());
    EXPECT_EQ(Drain(SpotGridRect(grid, 0, 0, big, big)).size(), 2u);
    // The squared radius is 2^40, more than 32 bits hold.
    EXPECT_EQ(Drain(SpotGridCircle(grid, 0, 0, 1 << 20)).size(), 2u);
    const SpotGrid empty(MatchSpots{}, -5, -5);
    EXPECT_TRUE(Drain(SpotGridCircle(empty, 0, 0, 10)).empty());
}

}  // namespace

namespace {

TEST(MatchSpots, GivenNormalizedIntensitiesWinOverTheScaledRawOnes)
{
    std::vector<Spot> spots = {matchpairs::SpotAt(5, 5, 10), matchpairs::SpotAt(6, 6, 20)};
    const std::vector<float> given = {7.0f};
    const MatchSpots scaled{spots, 3.0f};
    // One given value for two spots: index 0 takes 7, index 1 falls back to 20 * 3 = 60.
    const MatchSpots partly{spots, 3.0f, given};
    EXPECT_FLOAT_EQ(scaled.NormalizedIntensity(0), 30.0f);
    EXPECT_FLOAT_EQ(partly.NormalizedIntensity(0), 7.0f);
    EXPECT_FLOAT_EQ(partly.NormalizedIntensity(1), 60.0f);
    const SpotGrid grid(partly, 100, 100);
    EXPECT_FLOAT_EQ(grid.Intensity(0), 7.0f);
    EXPECT_EQ(partly.IndexOf(&spots[1]), 1);
    EXPECT_EQ(partly.IndexOf(nullptr), -1);
    // The lookup goes by address, so a spot outside the list yields -1.
    const Spot elsewhere;
    EXPECT_EQ(partly.IndexOf(&elsewhere), -1);
}

}  // namespace
