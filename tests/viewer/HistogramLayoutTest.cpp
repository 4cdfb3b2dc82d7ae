/*
 * Checks the arithmetic behind a grey-value histogram without opening a window.
 * ComputeHistogramScale turns a panel size, a value span, a peak count and a selected range into a
 * scale, and the line, drag and column functions take that scale as input. A drag needs two steps:
 * the press position picks a mode, then the mode and the pointer give the new range. The remaining
 * tests cover degenerate spans and the caption texts.
 */
#include "viewer/HistogramLayout.h"

#include "core/image/RasterSource.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

// A panel of 402 x 144 over grey values 0..400: two pixels per value.
HistogramScale Scale(int minimum, int maximum)
{
    return ComputeHistogramScale(402, 144, 0, 400, 1000, minimum, maximum);
}

TEST(HistogramLayout, LinesAndPointerValuesFollowTheScale)
{
    const HistogramScale s = Scale(100, 300);
    EXPECT_DOUBLE_EQ(s.sx, 1.0);
    EXPECT_EQ(s.minX, 101);
    // Lines sit one pixel right of their value at this scale: 100 gives 101 and 300 gives 301, so
    // the leftmost position is 1.
    EXPECT_EQ(s.maxX, 301);
    EXPECT_EQ(HistogramValueAt(150, s), 150);
    EXPECT_EQ(HistogramLineX(-20, s), 1);  // below the lowest value: the left edge
}

TEST(HistogramLayout, DragsStopTwoApartAndAtZero)
{
    const HistogramScale s = Scale(100, 300);
    struct Row {
        const char* name;
        int x;  // where the press was (x')
        int to;
        int minimum, maximum;
    };
    const Row rows[] = {
        {"the maximum line follows the pointer", 301, 350, 100, 350},
        {"the maximum stops 2 above the minimum", 301, 20, 100, 102},
        {"the minimum line follows the pointer", 101, 60, 60, 300},
        {"the minimum stops 2 below the maximum", 101, 390, 298, 300},
        {"both lines move together", 200, 250, 150, 350},
        {"both lines stop with the minimum at 0", 200, -300, 0, 2},
        {"a press beside both lines moves nothing", 350, 10, 100, 300},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // The mode comes from where the press was, not from where the pointer ends. A press at 200
        // hits neither line and moves both: dragging to -300 shifts by -500, so the minimum stops
        // at 0 and the maximum at 2, and the width of 200 is lost.
        const int mode = HistogramDragMode(row.x, s);
        const HistogramRange r = HistogramDragRange(mode, row.to, row.x, 100, 300, 100, 300, s);
        EXPECT_EQ(r.minimum, row.minimum);
        EXPECT_EQ(r.maximum, row.maximum);
    }
    // The maximum line wins when both are near.
    EXPECT_EQ(HistogramDragMode(105, Scale(100, 108)), 1);
}

TEST(HistogramLayout, BarsAreGreyBetweenTheLinesAndLightOutside)
{
    // One slot for each 16-bit value, since the columns index this table by grey value and receive
    // no length.
    std::vector<uint32_t> counts(65536, 0);
    counts[50] = 1000;
    counts[200] = 10;
    counts[350] = 1;
    const HistogramScale s = Scale(100, 300);
    const auto columns = ComputeHistogramColumns(counts.data(), s, 402, 144, false, {});
    // Column 51 holds value 50 (outside the range, the peak: full height).
    EXPECT_EQ(columns[51].colour, MakePixelWord(180, 180, 180));
    EXPECT_NEAR(columns[51].top, 144 - 26 - (144 - 40), 1);
    EXPECT_EQ(columns[51].bottom, 144 - 27);
    // Value 200 lies half way between the lines: mid grey.
    EXPECT_EQ(PixelRed(columns[201].colour), 255 - 128);
    // A count of 1 has no height (ln 1 = 0).
    EXPECT_EQ(columns[351].top, 144 - 26);
    // An empty column is marked by a top below its bottom, so drawing code must accept that order.
    EXPECT_GT(columns[100].top, columns[100].bottom);  // no count: no bar
    EXPECT_EQ(HistogramStripColour(0, 402, false, {}), MakePixelWord(255, 255, 255));
}

TEST(HistogramLayout, AConstantImageOrAPeakOfOneGivesFiniteScales)
{
    std::vector<uint32_t> counts(65536, 0);
    counts[700] = 1;
    // The span is zero and ln 1 is 0, so both scales would divide by zero if computed plainly.
    const HistogramScale flat = ComputeHistogramScale(380, 144, 700, 700, 1, 700, 800);
    EXPECT_TRUE(std::isfinite(flat.sx));
    EXPECT_EQ(flat.sy, 0.0);
    const auto columns = ComputeHistogramColumns(counts.data(), flat, 380, 144, false, {});
    EXPECT_EQ(columns.size(), 380u);
    // 65535 is the last index of the counts, with 380 columns still to fill.
    const HistogramScale top = ComputeHistogramScale(380, 144, 65535, 65535, 5, 65535, 65535);
    EXPECT_EQ(ComputeHistogramColumns(counts.data(), top, 380, 144, true, {}).size(), 380u);
}

TEST(HistogramLayout, TextsNameTheEncodingAndTheOptionalValues)
{
    // A selection of -1 leaves out the optional lines, and fractions are cut, not rounded: 900.7
    // shows as 900.
    auto texts = HistogramTexts(GreyEncoding::Plain, 12, 900.7, 3.2, -1, -1, 0);
    ASSERT_EQ(texts.size(), 3u);
    EXPECT_EQ(texts[0], "Number of gray values 12");
    EXPECT_EQ(texts[1], "Max. Value: 900");
    EXPECT_EQ(texts[2], "Min. Value: 3");
    texts = HistogramTexts(GreyEncoding::SquareRoot, 1, 1, 1, 40, 77, 123.9);
    ASSERT_EQ(texts.size(), 5u);
    EXPECT_EQ(texts[0], "Number of square-root encoded gray values 1");
    EXPECT_EQ(texts[3], "User selection 40");
    // The fifth text is 123.9 cut to 123, not the 77 passed beside it.
    EXPECT_EQ(texts[4], "123");
    EXPECT_EQ(HistogramTexts(GreyEncoding::Logarithmic, 2, 0, 0, -1, -1, 0)[0],
              "Number of logarithmic encoded gray values 2");
}

}  // namespace
