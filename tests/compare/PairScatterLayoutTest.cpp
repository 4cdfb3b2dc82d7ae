/*
 * Checks the geometry of the pair scatter view and the link between the colour bar and the class
 * boundaries of a GelComparison. The bar is a list of separators made from the comparison, with
 * one at each end and one per boundary between them. Edits go the other way: a separator's
 * position is turned into a boundary value and stored in the comparison. Colours make the round
 * trip too.
 */
#include "compare/ComparisonSeparators.h"
#include "compare/PairScatterLayout.h"
#include "core/multimatch/GelComparison.h"

#include <gtest/gtest.h>

namespace {

bool SameRect(const ScatterRect& a, const ScatterRect& b)
{
    return a.x == b.x && a.y == b.y && a.width == b.width && a.height == b.height;
}

TEST(PairScatterLayout, PickerAndBarShareTheTopAndThePlotFillsTheRest)
{
    struct Row {
        const char* name;
        int width, height;
        ScatterRect picker, bar, plot;
    };
    // Gaps of 10 leave (800 - 30) / 2 = 385 for the picker and for the bar; an odd rest is cut, as
    // in 1231 / 2 = 615. The height 600 x 0.1333 - 20 rounds to 60. The plot starts 10 below them
    // and reaches one pixel past the bar's right edge: 385 + 10 + 385 + 1 = 781.
    const Row rows[] = {
        {"800 x 600", 800, 600, {10, 10, 385, 60}, {405, 10, 385, 60}, {10, 80, 781, 511}},
        {"1000 x 750", 1000, 750, {10, 10, 485, 80}, {505, 10, 485, 80}, {10, 100, 981, 641}},
        {"odd width", 1261, 977, {10, 10, 615, 110}, {635, 10, 615, 110}, {10, 130, 1241, 838}},
        // 100 x 0.1333 - 20 is below 0: the bar keeps a height of 1.
        {"too low for a bar", 300, 100, {10, 10, 135, 1}, {155, 10, 135, 1}, {10, 21, 281, 70}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const PairScatterLayout layout = ComputePairScatterLayout(row.width, row.height);
        EXPECT_TRUE(SameRect(layout.picker, row.picker));
        // SameRect yields only a bool, so the numbers are added to the message by hand.
        EXPECT_TRUE(SameRect(layout.bar, row.bar)) << layout.bar.x << "," << layout.bar.y << " "
                                                  << layout.bar.width << "x" << layout.bar.height;
        EXPECT_TRUE(SameRect(layout.plot, row.plot)) << layout.plot.x << "," << layout.plot.y << " "
                                                    << layout.plot.width << "x" << layout.plot.height;
        EXPECT_EQ(layout.barWidth, row.bar.width);
    }
}

TEST(ComparisonSeparators, TheDefaultClassesGiveFourSeparatorsWithTheClassColoursAbove)
{
    GelComparison comparison;
    const int width = 385;
    const ColourSeparatorList separators = SeparatorsOfComparison(comparison, width);
    // An assertion that stops the test, since the lines below index the list.
    ASSERT_EQ(separators.size(), 4u);
    EXPECT_EQ(separators[0]->position, 0);
    EXPECT_EQ(separators[1]->position, comparison.GetScaleStep(0.3, width));
    EXPECT_EQ(separators[2]->position, comparison.GetScaleStep(3.0, width));
    EXPECT_EQ(separators[3]->position, width);
    const std::vector<int32_t>& colours = comparison.ClassColours();
    // Class k lies between separators k and k + 1, so its colour is stored twice: above the one
    // and below the other.
    for (std::size_t k = 0; k < 3; ++k) {
        SCOPED_TRACE(k);
        EXPECT_EQ(separators[k]->colourAbove, static_cast<PackedColour>(colours[k]));
        EXPECT_EQ(separators[k + 1]->colourBelow, static_cast<PackedColour>(colours[k]));
    }
    EXPECT_EQ(ClassColoursOfSeparators(separators), colours);
}

TEST(ComparisonSeparators, AComparisonWithoutBoundariesGivesOneClassBetweenTheEnds)
{
    GelComparison comparison;
    // Without boundaries the two end separators remain, and the class count is still one less than
    // the separator count.
    comparison.SetSeparators({});
    const ColourSeparatorList separators = SeparatorsOfComparison(comparison, 200);
    ASSERT_EQ(separators.size(), 2u);
    EXPECT_EQ(separators[0]->position, 0);
    EXPECT_EQ(separators[1]->position, 200);
    EXPECT_EQ(ClassColoursOfSeparators(separators).size(), 1u);
}

TEST(ComparisonSeparators, AClassWithoutColourComesBackAsNone)
{
    GelComparison comparison;
    // One colour for the three default classes: the other two must come back as -1, not as a
    // repeat of the first.
    comparison.SetClassColours({0x102030});
    const ColourSeparatorList separators = SeparatorsOfComparison(comparison, 300);
    ASSERT_EQ(separators.size(), 4u);
    EXPECT_EQ(ClassColoursOfSeparators(separators), (std::vector<int32_t>{0x102030, -1, -1}));
}

TEST(ComparisonSeparators, TheBarEndsStandForTheScaleLimits)
{
    GelComparison comparison;
    EXPECT_EQ(comparison.GetScaleValue(300, 300), comparison.UpperLimit());
    EXPECT_EQ(comparison.GetScaleValue(0, 300), comparison.LowerLimit());
}

}  // namespace

namespace {

TEST(ComparisonSeparators, BarEditsChangeTheBoundaryTheySeparatorStandsFor)
{
    GelComparison comparison;
    const int width = 300;
    ColourSeparatorList separators = SeparatorsOfComparison(comparison, width);
    // A separator inserted between the first two classes, at the left end.
    separators.insert(separators.begin() + 1, std::make_unique<ColourSeparator>(0, 0, 0));
    ASSERT_TRUE(InsertComparisonBoundary(comparison, separators, 1, width));
    EXPECT_EQ(comparison.Separators(), (std::vector<double>{comparison.LowerLimit(), 0.3, 3.0}));
    // Moved to the right end: the upper limit.
    separators[1]->position = width;
    ASSERT_TRUE(MoveComparisonBoundary(comparison, separators, 1, width));
    // The moved boundary keeps its index although its value now exceeds 0.3 and 3.0; the
    // boundaries are not sorted again.
    EXPECT_EQ(comparison.Separators()[0], comparison.UpperLimit());
    // Removed: the boundaries as before.
    ASSERT_TRUE(RemoveComparisonBoundary(comparison, 1));
    EXPECT_EQ(comparison.Separators(), (std::vector<double>{0.3, 3.0}));

    struct Row {
        const char* name;
        int k;
    };
    // The comparison is back to two boundaries, so only 1 and 2 name one. The separator list still
    // has five entries, so 3 is an inner entry there and is refused because of the comparison's
    // own count.
    const Row refused[] = {{"the first separator", 0}, {"the last separator", 3}, {"beyond the list", 9}};
    for (const Row& row : refused) {
        SCOPED_TRACE(row.name);
        EXPECT_FALSE(MoveComparisonBoundary(comparison, separators, row.k, width));
        EXPECT_FALSE(RemoveComparisonBoundary(comparison, row.k));
        EXPECT_EQ(comparison.Separators().size(), 2u);
    }
}

}  // namespace
