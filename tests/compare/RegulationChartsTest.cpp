// The pure rules behind the regulation factors window, the reference
// groups dialog, the group scatter plot, the bar charts and the pies.

#include "compare/BarChartGeometry.h"
#include "compare/PieBins.h"
#include "compare/ReferenceSchemes.h"
#include "compare/RegulationFactorScale.h"
#include "compare/ScatterMapping.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <utility>
#include <vector>

namespace {

// ---- Factor scale ---------------------------------------------------------------

TEST(RegulationFactorScale, TheWindowsBarIs376PixelsAndItsMiddleIsAboutOne)
{
    EXPECT_EQ(RegulationBarWidth(600), 376);
    const RegulationFactorScale scale;
    // The scale is logarithmic, so the middle position is the geometric mean of the limits: the
    // square root of 0.001 x 1000 is 1. The tolerance is needed in this direction because a
    // position is a whole number, while PositionOf(1.0) must hit 188 exactly.
    EXPECT_NEAR(scale.ValueAt(188), 1.0, 0.05);
    EXPECT_EQ(scale.PositionOf(1.0), 188);
}

TEST(RegulationFactorScale, PositionsAndValuesFollowTheTable)
{
    // The limits span six decades, so one decade takes 376 / 6 = 62.67 positions. Factor 10 lies
    // four decades above the lower limit, 250.67, rounded to 251; factor 0.1 lies two decades
    // above it, 125.33, rounded to 125. Factors beyond a limit are clamped to the end positions.
    const RegulationFactorScale scale;  // 376 between 0.001 and 1000
    struct Row {
        const char* name;
        double factor;
        int position;
    };
    const Row rows[] = {
        {"at the lower limit", 0.001, 0},   {"below it", 0.0001, 0},  {"at the upper limit", 1000.0, 376},
        {"above it", 5000.0, 376},          {"one", 1.0, 188},        {"ten", 10.0, 251},
        {"a tenth", 0.1, 125},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(scale.PositionOf(row.factor), row.position);
    }
    // The ends compare exactly, not within a tolerance: a position at or beyond an end must return
    // the limit itself, not a power of ten that carries a rounding error.
    EXPECT_EQ(scale.ValueAt(0), 0.001);
    EXPECT_EQ(scale.ValueAt(-3), 0.001);
    EXPECT_EQ(scale.ValueAt(376), 1000.0);
    EXPECT_EQ(scale.ValueAt(400), 1000.0);
}

TEST(RegulationFactorScale, FactorsAreRoundedToTenthsOrTheirReciprocals)
{
    struct Row {
        const char* name;
        double factor;
        double rounded;
    };
    // From 1 upwards the factor itself is rounded to one decimal. Below 1 its reciprocal is
    // rounded and turned back, so up and down regulation get the same steps: 0.3 gives 1 / 0.3 =
    // 3.33, rounded to 3.3, and the result is 1 / 3.3. Rounding 0.3 directly would leave it at
    // 0.3.
    const Row rows[] = {
        {"0.3 becomes 1/3.3", 0.3, 1.0 / 3.3}, {"2.46 becomes 2.5", 2.46, 2.5}, {"0.4 stays 1/2.5", 0.4, 1.0 / 2.5},
        {"1 stays", 1.0, 1.0},                 {"99.94", 99.94, 99.9},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_NEAR(RoundFactorToTenth(row.factor), row.rounded, 1e-9);
    }
    // What makes a plain click on a separator look like a move: the value at
    // the position of a boundary is not the boundary.
    const RegulationFactorScale scale;
    // With 62.67 positions per decade, 100 falls on 313.33 and is stored as position 313. Reading
    // that position back gives about 98.8, so code that compares a separator before and after a
    // click must not rely on this round trip.
    EXPECT_NE(static_cast<float>(scale.ValueAt(scale.PositionOf(100.0))), 100.0f);
}

TEST(RegulationFactorScale, LimitFieldsRefuseValuesOutsideTheirRange)
{
    const std::vector<double> boundaries = {0.5, 2.0};
    const std::vector<double> none;
    struct Row {
        const char* name;
        bool lower;  // the lower field, else the upper one
        double value;
        const std::vector<double>* boundaries;
        bool accepted;
    };
    // Both fields compare strictly. With boundaries, the lower limit must be above 0 and below the
    // least one, 0.5, so 0.5 itself is refused; the upper limit must be above the greatest one, 2.
    // Without boundaries the opposite limit takes that role, and equality with it is refused too.
    // The last argument in the calls below is that opposite limit.
    const Row rows[] = {
        {"lower 0", true, 0.0, &boundaries, false},
        {"lower negative", true, -1.0, &boundaries, false},
        {"lower above the least boundary", true, 0.6, &boundaries, false},
        {"lower at the least boundary", true, 0.5, &boundaries, false},
        {"lower below it", true, 0.01, &boundaries, true},
        {"lower without boundaries below the upper limit", true, 999.0, &none, true},
        {"lower without boundaries at the upper limit", true, 1000.0, &none, false},
        {"upper below the greatest boundary", false, 1.5, &boundaries, false},
        {"upper above it", false, 3.0, &boundaries, true},
        {"upper without boundaries above the lower limit", false, 0.01, &none, true},
        {"upper without boundaries at the lower limit", false, 0.001, &none, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const bool accepted = row.lower ? AcceptsLowerLimit(row.value, *row.boundaries, 1000.0)
                                        : AcceptsUpperLimit(row.value, *row.boundaries, 0.001);
        EXPECT_EQ(accepted, row.accepted);
    }
    EXPECT_EQ(std::string(kLowerLimitMessage),
              "Logarithmic scale: the lower limit must be greater than zero and less than the least separator or "
              "the upper limit!");
}

TEST(RegulationFactorScale, ABoundaryMovesBetweenItsNeighboursAndClassesNameTheirRange)
{
    // Three boundaries make four classes, numbered 0 to 3. Boundary i may move between boundaries
    // i - 1 and i + 1; the first and the last use the scale limits for the neighbour they lack.
    // The upper end of the interval does not belong to it, so boundary 1 can reach 9.9 but not
    // 10.0, and two separators cannot meet there.
    const std::vector<double> boundaries = {0.5, 2.0, 10.0};
    EXPECT_EQ(BoundaryInterval(0, boundaries, 0.001, 1000.0).low, 0.001);
    EXPECT_EQ(BoundaryInterval(0, boundaries, 0.001, 1000.0).high, 2.0);
    EXPECT_EQ(BoundaryInterval(1, boundaries, 0.001, 1000.0).low, 0.5);
    EXPECT_EQ(BoundaryInterval(2, boundaries, 0.001, 1000.0).high, 1000.0);
    EXPECT_FALSE(BoundaryInterval(1, boundaries, 0.001, 1000.0).Contains(10.0));
    EXPECT_TRUE(BoundaryInterval(1, boundaries, 0.001, 1000.0).Contains(9.9));

    // Class labels run from 0 to INF, not from 0.001 to 1000, because factors outside the scale
    // still belong to the outer classes.
    EXPECT_EQ(FormatFactorClass(0, boundaries), "0 - 0.500");
    EXPECT_EQ(FormatFactorClass(1, boundaries), "0.500 - 2.000");
    EXPECT_EQ(FormatFactorClass(3, boundaries), "10.000 - INF");
    EXPECT_EQ(FormatFactorClass(0, std::vector<double>{}), "0 - INF");
}

// ---- Reference schemes --------------------------------------------------------------

TEST(ReferenceSchemes, SchemesGiveOneReferencePerGroup)
{
    struct Row {
        const char* name;
        std::vector<int> references;
        std::vector<int> expected;
    };
    const std::vector<int> mfaThree = {2, -1, 2};
    // In each result, entry i is the reference of group i. The standard scheme points every group
    // at group 0. The time series points each group at the one before it and the first at itself,
    // hence 0, 0, 1. The MFA function takes a standard per group and replaces an index outside the
    // list by the group's own: -1 at group 1 becomes 1, and 5 at group 0 of two becomes 0.
    const Row rows[] = {
        {"standard, one group", StandardReferences(1), {0}},
        {"time series, one group", TimeSeriesReferences(1), {0}},
        {"standard, three groups", StandardReferences(3), {0, 0, 0}},
        {"time series, three groups", TimeSeriesReferences(3), {0, 0, 1}},
        {"MFA: a group without its standard refers to itself", MfaReferences(mfaThree), {2, 1, 2}},
        {"MFA: a standard outside the groups", MfaReferences(std::vector<int>{5, 0}), {0, 0}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(row.references, row.expected);
    }
}

TEST(ReferenceSchemes, ItemsAndPromptsFollowTheCustomChoice)
{
    const std::vector<std::string> names = {"Control", "Treated", "Late"};
    EXPECT_EQ(FormatReferenceItem("Treated", 0, names), "Treated ( Reference: Control )");
    EXPECT_EQ(FormatReferenceItem("Treated", 1, names), "Treated ( Reference: Treated )");
    EXPECT_EQ(FormatReferenceItem("Treated", 7, names), "Treated ( Reference:  not set ");

    // The clicks work in pairs: the first sets the analysis group, the second its reference, and
    // the prompt follows the state between them. Selecting 1 and then 0 therefore reads as
    // 'Treated' measured against 'Control'.
    CustomReferenceChoice choice;
    EXPECT_EQ(choice.Prompt(names), "Select analysis group.");
    choice.Select(1);
    EXPECT_FALSE(choice.Complete());
    EXPECT_EQ(choice.Prompt(names), "Select reference group for 'Treated'.");
    choice.Select(0);
    EXPECT_TRUE(choice.Complete());
    EXPECT_EQ(choice.Prompt(names), "'Treated' has reference 'Control'");
    // A third click starts a new choice with itself as the analysis group.
    choice.Select(2);
    EXPECT_FALSE(choice.Complete());
    EXPECT_EQ(choice.Group(), 2);
    EXPECT_EQ(choice.Reference(), -1);
}

// ---- Scatter mapping ---------------------------------------------------------------

TEST(ScatterMapping, TheLargestValueSitsAtTheThirdDecadeAndZerosOnTheAxis)
{
    // Zeros take no part in the smallest value, which is the least positive coordinate, here 10.
    // Values are scaled so that the largest, 1000, lands on decade 3, and the axis starts at the
    // decade of a tenth of the smallest.
    const std::vector<std::pair<float, float>> points = {{10.0f, 1000.0f}, {0.0f, 50.0f}, {200.0f, 0.0f}};
    const ScatterRange range = ComputeScatterRange(points);
    EXPECT_EQ(range.smallest, 10.0f);
    EXPECT_EQ(range.largest, 1000.0f);
    EXPECT_EQ(range.upperDecade, 3.0f);
    EXPECT_EQ(range.lowerDecade, 0.0f);  // floor(log10(10 x 0.1 / 1000 x 1000))
    const ScatterRect rect{10, 20, 300, 200};
    // A fraction of the axis is multiplied by the full width or height, so the largest value falls
    // one pixel past the last column and one above the top row. Rows count upwards from the bottom
    // row, 20 + 199. Value 10 is one decade of three, a third of 300, which is column 100 from the
    // left.
    EXPECT_EQ(ScatterColumn(range, rect, 1000.0), 10 + 300);
    EXPECT_EQ(ScatterRow(range, rect, 1000.0), 20 + 199 - 200);
    EXPECT_EQ(ScatterColumn(range, rect, 0.0), 10);
    EXPECT_EQ(ScatterRow(range, rect, 0.0), 20 + 199);
    EXPECT_EQ(ScatterColumn(range, rect, 10.0), 10 + 100);
    // Back from the pointer: the value at a third of the axis is 10; left
    // of the axis lies less than a tenth of the smallest, read as 0.
    EXPECT_NEAR(range.ValueAtFraction(1.0 / 3.0), 10.0, 1e-3);
    // Fraction 0 is decade 0, the value 1. That equals a tenth of the smallest value and is still
    // reported as it is; the zero reading begins below it.
    EXPECT_NEAR(range.ValueAtFraction(0.0), 1.0, 1e-6);
    EXPECT_EQ(range.ValueAtFraction(-0.5), 0.0);
}

TEST(ScatterMapping, WithoutPointsOrPositiveValuesTheRangeStaysSane)
{
    const ScatterRange empty = ComputeScatterRange({});
    EXPECT_EQ(empty.smallest, 1.0f);
    EXPECT_EQ(empty.largest, 1.0f);
    // Both ends are 1 and there is no span to divide by, so Fraction answers with the middle of
    // the axis.
    EXPECT_EQ(empty.Fraction(5.0), 0.5);
    const std::vector<std::pair<float, float>> zeros = {{0.0f, 0.0f}};
    // All intensities 0: a finite axis, points on the axes, and no
    // division by zero.
    const ScatterRange flat = ComputeScatterRange(zeros);
    EXPECT_GE(flat.upperDecade, flat.lowerDecade);
    EXPECT_TRUE(std::isfinite(flat.Fraction(1.0)));
    EXPECT_EQ(ScatterColumn(flat, ScatterRect{0, 0, 100, 100}, 0.0), 0);
    EXPECT_EQ(ScatterRow(flat, ScatterRect{0, 0, 100, 100}, 0.0), 99);
}

TEST(ScatterMapping, ClassOfRatio)
{
    const std::vector<double> boundaries = {0.5, 2.0};
    struct Row {
        const char* name;
        float x;
        float y;
        int expected;
    };
    // The class is chosen by X / Y: 1 / 4 = 0.25 is class 0, and 30 is class 2. A ratio equal to a
    // boundary belongs to the class above it, as 1 / 2 = 0.5 shows. Zeros are settled before
    // dividing, X first, so a point with both values 0 is class 0 and not the last one.
    const Row rows[] = {
        {"X = 0 is class 0", 0.0f, 10.0f, 0}, {"Y = 0 is the last class", 10.0f, 0.0f, 2},
        {"both 0", 0.0f, 0.0f, 0},            {"below the first boundary", 1.0f, 4.0f, 0},
        {"at a boundary", 1.0f, 2.0f, 1},     {"between", 1.0f, 1.0f, 1},
        {"above the last", 30.0f, 1.0f, 2},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(ClassOfRatio(row.x, row.y, boundaries), row.expected);
    }
    EXPECT_EQ(ClassOfRatio(3.0f, 1.0f, std::vector<double>{}), 0);
}

// ---- Bar charts ---------------------------------------------------------------------

TEST(BarChartGeometry, BarWidthsShareTheGroupWidthAndStayAtLeast15)
{
    struct Row {
        const char* name;
        std::vector<int> gels;
        int setting;
        bool average;
        std::vector<int> barWidths;
        int width;
        bool raised;
    };
    // A group is 60 wide plus the setting, with 3 between its bars. Three bars get (60 + 3) / 3 -
    // 3 = 18, and the average view has one bar of 60. With -20 the group is 40, three bars would
    // get 11, and they are raised to 15, which widens that group to 51. The total adds 40 once and
    // 5 after each group, here 40 + 56 + 45 = 141.
    const Row rows[] = {
        {"three gels each", {3, 3}, 0, false, {18, 18}, 40 + 2 * (3 * 21 - 3 + 5), false},
        {"average view", {3, 3}, 0, true, {60, 60}, 40 + 2 * 65, false},
        {"narrowed below 15 is raised", {3, 1}, -20, false, {15, 40}, 40 + (3 * 18 - 3 + 5) + 45, true},
        {"one gel", {1}, 0, false, {60}, 40 + 65, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const BarChartGeometry geometry = ComputeBarChartGeometry(row.gels, row.setting, row.average);
        ASSERT_EQ(geometry.groups.size(), row.barWidths.size());
        for (std::size_t i = 0; i < row.barWidths.size(); ++i)
            EXPECT_EQ(geometry.groups[i].barWidth, row.barWidths[i]) << i;
        EXPECT_EQ(geometry.width, row.width);
        EXPECT_EQ(geometry.raised, row.raised);
    }
}

TEST(BarChartGeometry, ThePointerFindsTheGelOfTheBarOrTheGapAfterIt)
{
    const std::vector<int> gels = {3, 3};
    const BarChartGeometry geometry = ComputeBarChartGeometry(gels, 0, false);  // bars 18 wide
    struct Row {
        const char* name;
        int dx;
        int dy;
        int gel;
    };
    // The first bar covers 40 to 57, and the gap up to 60 still counts for it. Bar two begins at
    // 61. The first group ends before 100, the next starts at 105, and 102 between them hits
    // nothing. Gel numbers run on across groups, so the second group starts with gel 3. Downwards,
    // row 230 still counts and 231 does not.
    const Row rows[] = {
        {"first bar", 40, 150, 0},         {"gap after it", 59, 150, 0},     {"second bar", 61, 150, 1},
        {"second group", 105 + 1, 150, 3}, {"title band", 45, 20, -1},       {"left of the bars", 30, 150, -1},
        {"group gap", 102, 150, -1},       {"group boxes", 45, 230, 0},      {"below", 45, 231, -1},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(geometry.HitGel(row.dx, row.dy), row.gel);
    }
}

TEST(BarChartGeometry, ValuesAreFormattedWithAShortExponentOutsideTheirRange)
{
    struct Row {
        double value;
        const char* text;
    };
    // Fixed notation with two decimals still covers 0.001, although it prints as 0.00, while
    // 0.0002, 150000 and zero itself use the exponent form. The exponent carries no plus sign and
    // no padding zeros, and it may have three digits, as for 1e100.
    const Row rows[] = {
        {1.5, "1.50"},      {1234.567, "1234.57"}, {0.001, "0.00"},    {150000.0, "1.50e5"},
        {0.0002, "2.00e-4"}, {0.0, "0.00e0"},       {-2e-5, "-2.00e-5"}, {1e100, "1.00e100"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.text);
        EXPECT_EQ(FormatBarValue(row.value), row.text);
    }
    EXPECT_EQ(BarHeight(1.0, 100.0), 100);
    // A first argument of 0 lets the width decide, with a minimum of one column; the result here
    // is 4, not the 5 of a plain 1000 / 200. A fixed number is kept even when the width has no
    // room for it.
    EXPECT_EQ(BarChartColumns(0, 1000, 200), 4);
    EXPECT_EQ(BarChartColumns(0, 100, 200), 1);
    EXPECT_EQ(BarChartColumns(3, 100, 200), 3);
}

// ---- Pies -----------------------------------------------------------------------------

TEST(PieBins, FrequencyBinsCountSpotsByGelsAndSuperspotsByGroups)
{
    EXPECT_FALSE(FrequencyPieCountsGroups(15));
    EXPECT_TRUE(FrequencyPieCountsGroups(17));
    // Fifteen gels: a superspot on 3 gels adds 3 to bin "3".
    const std::vector<int> byGels = {3, 3, 15, 0, 1};
    // Zero counts and empty bins give no slice, so five entries yield the three slices 1, 3 and
    // 15. The colour follows the bin number, not the slice's place in the list: bin 3 has colour
    // index 2 although it is the second slice.
    const auto gels = FrequencyPieSlices(byGels, 15, false);
    ASSERT_EQ(gels.size(), 3u);
    EXPECT_EQ(gels[0].label, "1");
    EXPECT_EQ(gels[0].value, 1.0);
    EXPECT_EQ(gels[1].label, "3");
    EXPECT_EQ(gels[1].value, 6.0);
    EXPECT_EQ(gels[1].colourIndex, 2);
    EXPECT_EQ(gels[2].value, 15.0);
    // Seventeen gels in five groups: superspots per group count.
    const std::vector<int> byGroups = {5, 5, 2};
    const auto groups = FrequencyPieSlices(byGroups, 5, true);
    ASSERT_EQ(groups.size(), 2u);
    EXPECT_EQ(groups[0].label, "2");
    EXPECT_EQ(groups[0].value, 1.0);
    EXPECT_EQ(groups[1].value, 2.0);
}

TEST(PieBins, FactorPieHasOneSlicePerClassSet)
{
    // The last limit is the end of the scale and no class boundary, so three limits give three
    // slices and the last label says INF. A factor equal to a limit goes to the slice above it,
    // and 5000, beyond the last limit, stays in the last slice.
    const std::vector<double> limits = {0.5, 2.0, 1000.0};
    EXPECT_EQ(FactorPieLabels(limits), (std::vector<std::string>{"0-0.50", "0.50-2.00", "2.00-INF"}));
    EXPECT_EQ(FactorPieLabels(std::vector<double>{}), (std::vector<std::string>{"0-INF"}));
    struct Row {
        double factor;
        int bin;
    };
    const Row rows[] = {{0.1, 0}, {0.5, 1}, {1.9, 1}, {2.0, 2}, {5000.0, 2}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.factor);
        EXPECT_EQ(FactorPieBin(row.factor, limits), row.bin);
    }
    EXPECT_EQ(FactorPieBin(7.0, std::vector<double>{}), 0);
}

// Regression: a protein missing from the reference group (factor not
// available, -1) was counted in the lowest slice, as down-regulated.
TEST(PieBins, AFactorThatIsNotAvailableCountsInNoSlice)
{
    // Zero and -1 must be kept apart: 0 is a real factor, a protein gone from the compared group,
    // and counts as down, whereas -1 is dropped before a slice is chosen. In the second row 0 and
    // 0.1 fall in slice 0 and 1 in slice 1.
    const std::vector<double> limits = {0.5, 2.0, 1000.0};
    struct Row {
        const char* name;
        std::vector<float> factors;
        std::vector<int> counts;
    } const rows[] = {
        {"missing from the reference group", {-1.0f, -1.0f, 9.8f}, {0, 0, 1}},
        {"missing from the compared group is down", {0.0f, 0.1f, 1.0f}, {2, 1, 0}},
        {"only factors not available", {-1.0f}, {0, 0, 0}},
        {"no superspot", {}, {0, 0, 0}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(FactorPieCounts(row.factors, limits), row.counts);
    }
    EXPECT_EQ(FactorPieCounts(std::vector<float>{-1.0f, 3.0f}, std::vector<double>{}), std::vector<int>{1})
        << "one class without limits";
}

}  // namespace

namespace {

TEST(ScatterMapping, ClassRegionsLieBetweenTheirBoundaryLines)
{
    // Three decades on a square plot: the ratio line of 10 is a third of
    // the axis right of the diagonal.
    ScatterRange range;
    range.smallest = 1.0f;
    range.largest = 1000.0f;
    range.lowerDecade = 0.0f;
    range.upperDecade = 3.0f;
    // One decade is 100 pixels here. On logarithmic axes a fixed ratio X / Y is a parallel to the
    // diagonal, so the line of 10 runs from X = 10, Y = 1 at the bottom to X = 1000, Y = 100 at
    // the right edge.
    const ScatterRect rect{0, 0, 300, 300};
    const std::vector<double> boundaries = {0.1, 10.0};
    ScatterPixel from;
    ScatterPixel to;
    ASSERT_TRUE(ScatterBoundaryLine(range, rect, 10.0, from, to));
    EXPECT_EQ(from.x, 100);
    EXPECT_EQ(from.y, 299);
    EXPECT_EQ(to.x, 300);
    EXPECT_EQ(to.y, 299 - 200);
    // A ratio of 1e6 would shift the line by six decades on a plot of three, so it does not cross
    // the plot and there is no line to return.
    EXPECT_FALSE(ScatterBoundaryLine(range, rect, 1e6, from, to));

    // The middle class is the band around the diagonal: six corners.
    EXPECT_EQ(ScatterClassRegion(range, rect, boundaries, 1).size(), 6u);
    // The last class is the triangle right of the line of 10.
    const auto last = ScatterClassRegion(range, rect, boundaries, 2);
    // The corners are the two ends of the line of 10 and the lower right corner of the plot, hence
    // no column left of 100.
    ASSERT_EQ(last.size(), 3u);
    for (const ScatterPixel& corner : last)
        EXPECT_GE(corner.x, 100);
    // Without boundaries the one class is the whole plot.
    EXPECT_EQ(ScatterClassRegion(range, rect, std::vector<double>{}, 0).size(), 4u);
    // Flat axes have no regions.
    EXPECT_TRUE(ScatterClassRegion(ScatterRange{}, rect, boundaries, 0).empty());
}

}  // namespace
