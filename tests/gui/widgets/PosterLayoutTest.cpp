/*
 * Checks ComputePosterGeometry, which turns a canvas, a page, an image and a grid of sheets into
 * integer rectangles, grid lines and numbered labels, with no window needed.
 */
#include "gui/widgets/PosterLayout.h"

#include <gtest/gtest.h>

namespace {

TEST(PosterLayout, ThreeSheetsSideBySideWithALandscapeImage)
{
    PosterInput in;
    in.canvasWidth = 400;
    in.canvasHeight = 400;
    in.pageWidth = 2000;
    in.pageHeight = 2800;
    in.imageWidth = 3000;
    in.imageHeight = 1000;
    in.columns = 3;
    in.rows = 1;
    const PosterGeometry g = ComputePosterGeometry(in);
    // Three pages of 2000 x 2800 make a 6000 x 2800 poster, which at 400 wide is 187 high, and
    // half of the 213 left over puts it at y 106. The 3000 x 1000 image becomes 400 x 133, so
    // centring moves it down by (187 - 133) / 2 = 27.
    EXPECT_EQ(g.poster, (PosterRect{0, 106, 400, 187}));
    EXPECT_EQ(g.cellWidth, 133);
    EXPECT_EQ(g.columnLines, (std::vector<int>{133, 266}));
    EXPECT_TRUE(g.rowLines.empty());
    ASSERT_EQ(g.labels.size(), 3u);
    EXPECT_EQ(g.labels[0], (PosterLabel{1, 2, 108}));
    EXPECT_EQ(g.labels[1], (PosterLabel{2, 135, 108}));
    EXPECT_EQ(g.labels[2], (PosterLabel{3, 268, 108}));
    // The image spans the poster's width and is centred in its height.
    EXPECT_EQ(g.image, (PosterRect{0, 106 + 27, 400, 133}));

    in.centred = false;
    EXPECT_EQ(ComputePosterGeometry(in).image, (PosterRect{0, 106, 400, 133}));
}

TEST(PosterLayout, NinetyNineByNinetyNineNumbersEveryCellInReadingOrder)
{
    PosterInput in{400, 400, 100, 100, 100, 100, 99, 99, true};
    const PosterGeometry g = ComputePosterGeometry(in);
    ASSERT_EQ(g.labels.size(), 9801u);
    EXPECT_EQ(g.columnLines.size(), 98u);
    EXPECT_EQ(g.rowLines.size(), 98u);
    EXPECT_EQ(g.labels[1].y, g.labels[0].y) << "sheets run left to right first";
    EXPECT_EQ(g.labels[99].x, g.labels[0].x) << "then top down";
    EXPECT_EQ(g.labels.back().number, 9801);
    // Rounded steps: the lines stay inside the poster, the last cell takes
    // what is left.
    EXPECT_LT(g.columnLines.back(), g.poster.x + g.poster.width);
}

TEST(PosterLayout, NothingToDrawWithoutSizesOrSheets)
{
    // The values run canvas, image, page, columns, rows, centred. Each row spoils one of them: no
    // canvas width, no page width, no columns.
    const PosterInput rows[] = {
        {0, 400, 10, 10, 100, 100, 1, 1, true},
        {400, 400, 10, 10, 0, 100, 1, 1, true},
        {400, 400, 10, 10, 100, 100, 0, 1, true},
    };
    for (const PosterInput& in : rows) {
        const PosterGeometry g = ComputePosterGeometry(in);
        EXPECT_EQ(g.poster.width, 0);
        EXPECT_TRUE(g.labels.empty());
    }
    // A missing image still gives the grid.
    const PosterGeometry g = ComputePosterGeometry({400, 400, 0, 0, 100, 100, 2, 2, true});
    EXPECT_EQ(g.labels.size(), 4u);
    EXPECT_EQ(g.image.width, 0);
}

}  // namespace
