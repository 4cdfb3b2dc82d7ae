/*
 * Checks how a picture is spread over a grid of printed pages, and how the poster settings are
 * stored. PlanPoster fixes one scale and the margins for the whole poster; PosterPageAt then takes
 * that plan and cuts out the part for one page. The expected numbers are worked out by hand from
 * the page and picture sizes. The settings test goes through a MapConfigStore and is independent
 * of the plan.
 */
#include "viewer/PosterPages.h"
#include "viewer/PosterPrintJob.h"

#include "core/base/MapConfigStore.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Passes false for the first member and the ten numbers in the order of the struct: source
// rectangle, place on the page, then offset within the scaled picture.
PosterPagePart Part(int srcX, int srcY, int srcWidth, int srcHeight, int destX, int destY, int destWidth,
                    int destHeight, int overlayX, int overlayY)
{
    return {false, srcX, srcY, srcWidth, srcHeight, destX, destY, destWidth, destHeight, overlayX, overlayY};
}

const PosterPagePart kEmpty{};

}  // namespace

TEST(PosterPages, APictureIsScaledToFitThePosterAndCentred)
{
    struct Row {
        std::string name;
        int imageWidth, imageHeight, pageWidth, pageHeight, columns, rows;
        double scale;
        int outWidth, outHeight, marginX, marginY;
    };
    // The smaller of the two ratios wins. In the first row 4000 / 300 = 13.33 beats 3000 / 200 =
    // 15, so the height is 200 x 13.33 = 2667 and the top margin is (3000 - 2667) / 2 = 166,
    // rounded down.
    const std::vector<Row> rows = {
        {"300 x 200 on 4 x 3 pages of 1000 x 1000", 300, 200, 1000, 1000, 4, 3, 4000.0 / 300, 4000, 2667, 0, 166},
        {"a tall picture is fitted by its height", 100, 1000, 1000, 1000, 4, 1, 1.0, 100, 1000, 1950, 0},
        {"one page", 4000, 5000, 4960, 7016, 1, 1, 4960.0 / 4000, 4960, 6200, 0, 408},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const auto plan = PlanPoster(row.imageWidth, row.imageHeight, row.pageWidth, row.pageHeight, row.columns,
                                     row.rows);
        ASSERT_TRUE(plan.has_value());
        EXPECT_DOUBLE_EQ(plan->scale, row.scale);
        EXPECT_EQ(plan->outWidth, row.outWidth);
        EXPECT_EQ(plan->outHeight, row.outHeight);
        EXPECT_EQ(plan->marginX, row.marginX);
        EXPECT_EQ(plan->marginY, row.marginY);
        EXPECT_EQ(plan->PageCount(), row.columns * row.rows);
    }
    EXPECT_NEAR(PlanPoster(300, 200, 1000, 1000, 4, 3)->scale, 13.33, 0.005);
}

TEST(PosterPages, EachOfTwelvePagesShowsItsPartOfThePicture)
{
    const auto plan = PlanPoster(300, 200, 1000, 1000, 4, 3);
    ASSERT_TRUE(plan.has_value());
    // Row 0 starts below the 166-pixel margin; the rows of the picture on a
    // page are those whose top lies on it, so row 62 (62.55 pages down) goes
    // to the second row of pages, drawn from its top.
    const std::vector<std::vector<PosterPagePart>> expected = {
        {Part(0, 0, 75, 62, 0, 166, 1000, 826, 0, 0), Part(75, 0, 75, 62, 0, 166, 1000, 826, 1000, 0),
         Part(150, 0, 75, 62, 0, 166, 1000, 826, 2000, 0), Part(225, 0, 75, 62, 0, 166, 1000, 826, 3000, 0)},
        {Part(0, 62, 75, 75, 0, 0, 1000, 1000, 0, 826), Part(75, 62, 75, 75, 0, 0, 1000, 1000, 1000, 826),
         Part(150, 62, 75, 75, 0, 0, 1000, 1000, 2000, 826), Part(225, 62, 75, 75, 0, 0, 1000, 1000, 3000, 826)},
        {Part(0, 137, 75, 63, 0, 0, 1000, 840, 0, 1826), Part(75, 137, 75, 63, 0, 0, 1000, 840, 1000, 1826),
         Part(150, 137, 75, 63, 0, 0, 1000, 840, 2000, 1826), Part(225, 137, 75, 63, 0, 0, 1000, 840, 3000, 1826)},
    };
    for (int row = 0; row < 3; ++row) {
        for (int column = 0; column < 4; ++column) {
            SCOPED_TRACE("page row " + std::to_string(row) + " column " + std::to_string(column));
            // The last two numbers of a part continue where the earlier pages stopped: the second
            // page row starts at 826, the third at 826 + 1000 = 1826. The source rows 62 + 75 + 63
            // add up to the full 200, so none is lost or printed twice.
            EXPECT_EQ(PosterPageAt(*plan, row, column), expected[row][column]);
        }
    }
    EXPECT_EQ(PosterPrintTextSize(*plan, 8), 71) << "2 x 8 x 13.33 / 3, rounded";
}

TEST(PosterPages, PagesOutsideTheCentredPictureStayBlank)
{
    // 100 pixels wide, centred on 4000: only the two middle pages show it.
    const auto plan = PlanPoster(100, 1000, 1000, 1000, 4, 1);
    ASSERT_TRUE(plan.has_value());
    EXPECT_EQ(PosterPageAt(*plan, 0, 0), kEmpty);
    // The picture spans 1950 to 2050. This page covers 1000 to 2000, so it shows the left 50
    // pixels from 950 on; the next page shows the rest from its left edge.
    EXPECT_EQ(PosterPageAt(*plan, 0, 1), Part(0, 0, 50, 1000, 950, 0, 50, 1000, 0, 0));
    EXPECT_EQ(PosterPageAt(*plan, 0, 2), Part(50, 0, 50, 1000, 0, 0, 50, 1000, 50, 0));
    EXPECT_EQ(PosterPageAt(*plan, 0, 3), kEmpty);
}

TEST(PosterPages, BadSizesGiveNoPlanAndPagesOffThePosterAreEmpty)
{
    EXPECT_FALSE(PlanPoster(0, 200, 1000, 1000, 4, 3).has_value());
    EXPECT_FALSE(PlanPoster(300, 200, 1000, -1, 4, 3).has_value());
    EXPECT_FALSE(PlanPoster(300, 200, 1000, 1000, 0, 3).has_value());
    const auto plan = PlanPoster(300, 200, 1000, 1000, 4, 3);
    // Rows run from 0 to 2, so 3 is the first one past the poster.
    EXPECT_EQ(PosterPageAt(*plan, 3, 0), kEmpty);
    EXPECT_EQ(PosterPageAt(*plan, 0, -1), kEmpty);
    EXPECT_EQ(PosterPageAt(PosterPlan{}, 0, 0), kEmpty);
}

TEST(PosterSettings, TheFourKeysHaveDefaultsAndAreWrittenBackCentred)
{
    struct Row {
        std::string name;
        std::vector<std::pair<std::string, long>> stored;
        PosterSettings expected;
    };
    const std::vector<Row> rows = {
        {"nothing stored", {}, {4, 3, 8, true}},
        {"stored values", {{kPosterSizeXKey, 2}, {kPosterSizeYKey, 5}, {kPosterFontSizeKey, 12}}, {2, 5, 12, true}},
        {"out of range falls back", {{kPosterSizeXKey, 0}, {kPosterSizeYKey, 100}, {kPosterFontSizeKey, 33}},
         {4, 3, 8, true}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // A new store for each row keeps the values of one case out of the next.
        MapConfigStore store;
        for (const auto& [key, value] : row.stored)
            store.WriteLong(key, value);
        EXPECT_EQ(ReadPosterSettings(store), row.expected);
    }
    MapConfigStore store;
    WritePosterSettings(store, {6, 7, 9, false});
    EXPECT_EQ(store.ReadLong(kPosterSizeXKey, 0), 6);
    EXPECT_EQ(store.ReadLong(kPosterSizeYKey, 0), 7);
    EXPECT_EQ(store.ReadLong(kPosterFontSizeKey, 0), 9);
    // The fallback is false, so true can only come from the stored value, although false was
    // passed in.
    EXPECT_TRUE(store.ReadBool(kPosterCenteredKey, false)) << "always written as true";
}
