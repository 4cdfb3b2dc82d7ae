/*
 * Tests the separators of a colour bar and the lookup table interpolated between them. A rebuild
 * multiplies separator positions by a scale to get table indices and fills the entries between
 * neighbours with blended colours; a commit then takes the working table over as the committed
 * one, together with the indices of the inner separators. Working and committed tables are shared
 * by the whole process and start with the built-in scheme, so tests that commit save that state
 * and put it back. The remaining tests cover colour marking, brightness, and finding and rescaling
 * separators by pixel.
 */
#include "core/image/ColourTables.h"

#include "core/helpers/ColourModels.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

// Table entries hold red in the high byte of three, then green, then blue: (10, 20, 30) is
// 0x0A141E.
std::uint32_t Entry(int red, int green, int blue)
{
    return static_cast<std::uint32_t>((red << 16) | (green << 8) | blue);
}

// The elements of an initializer list are const and cannot be moved from, so each separator is
// copied into an object the returned list owns.
ColourSeparatorList Bar(std::initializer_list<ColourSeparator> separators)
{
    ColourSeparatorList list;
    for (const ColourSeparator& separator : separators)
        list.push_back(std::make_unique<ColourSeparator>(separator));
    return list;
}

TEST(ColourSeparator, ConstructionStoresUnsetColoursAsAlmostWhiteAndCachesValues)
{
    struct Row {
        std::string name;
        PackedColour below, above;
        PackedColour storedBelow, storedAbove;
        double valueBelow, valueAbove;
    };
    // The cached value is the largest component divided by 255, so 51 gives 0.2. An unset side
    // caches 0.0 even though its stored colour has all three components at 255.
    const Row rows[] = {
        {"both set", PackColour(255, 0, 0), PackColour(0, 0, 128), PackColour(255, 0, 0), PackColour(0, 0, 128), 1.0,
         128 / 255.0},
        {"below unset", kUnsetColour, PackColour(0, 51, 0), 0xFEFFFFFFu, PackColour(0, 51, 0), 0.0, 0.2},
        {"above unset", PackColour(0, 0, 0), kUnsetColour, 0u, 0xFEFFFFFFu, 0.0, 0.0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const ColourSeparator separator(17, row.below, row.above);
        EXPECT_EQ(separator.selected, 0);
        EXPECT_EQ(separator.position, 17);
        EXPECT_EQ(separator.colourBelow, row.storedBelow);
        EXPECT_EQ(separator.colourAbove, row.storedAbove);
        EXPECT_NEAR(separator.valueBelow, row.valueBelow, 1e-9);
        EXPECT_NEAR(separator.valueAbove, row.valueAbove, 1e-9);
    }
}

TEST(ColourSeparator, UnsetColourSetsClearsOrTogglesTheNoColourBit)
{
    ColourSeparator separator(0, PackColour(1, 2, 3), PackColour(4, 5, 6));
    // With false the unset colour only marks the side; with true it toggles the mark. The colour
    // beneath the mark is kept, which is why the toggle below brings back (1, 2, 3).
    separator.SetColourBelow(kUnsetColour, false);
    EXPECT_TRUE(IsNoColour(separator.colourBelow));
    separator.SetColourBelow(kUnsetColour, true);
    EXPECT_EQ(separator.colourBelow, PackColour(1, 2, 3));

    separator.SetColourAbove(kUnsetColour, true);
    EXPECT_TRUE(IsNoColour(separator.colourAbove));
    separator.SetColourAbove(kUnsetColour, true);
    EXPECT_EQ(separator.colourAbove, PackColour(4, 5, 6));
    // Twice in a row, to tell setting from toggling: a toggle would end up unmarked here.
    separator.SetColourAbove(kUnsetColour, false);
    separator.SetColourAbove(kUnsetColour, false);
    EXPECT_TRUE(IsNoColour(separator.colourAbove));
    separator.SetColourAbove(PackColour(9, 9, 9), false);
    EXPECT_EQ(separator.colourAbove, PackColour(9, 9, 9));
}

TEST(ColourSeparator, BlendGoesFromTheFirstColourToTheSecondWithIntegerDivision)
{
    const PackedColour a = PackColour(0, 100, 255);
    const PackedColour b = PackColour(255, 0, 0);
    EXPECT_EQ(BlendColours(0, a, b), a);
    EXPECT_EQ(BlendColours(100, a, b), b);
    // At 33 percent red is 255 * 33 / 100 = 84, green 100 * 67 / 100 = 67 and blue 255 * 67 / 100
    // = 170, with the fractions cut off.
    EXPECT_EQ(BlendColours(33, a, b), PackColour(84, 67, 170));
    // The result is a plain colour even from a marked one.
    EXPECT_FALSE(IsNoColour(BlendColours(50, a | kNoColourBit, b)));
}

TEST(ColourTables, TheBuiltInSchemeHasItsNineSeparatorsAndColours)
{
    const ColourSeparatorList separators = BuiltInSeparators();
    const int positions[] = {0, 32, 63, 95, 127, 258, 391, 479, 570};
    ASSERT_EQ(separators.size(), std::size(positions));
    for (std::size_t i = 0; i < separators.size(); ++i)
        EXPECT_EQ(separators[i]->position, positions[i]) << i;

    ColourTableEntries table{};
    RebuildColourTable(separators, 4.0, table);
    struct Row {
        int index;
        std::uint32_t entry;
    };
    // The indices are the positions times four, such as 32 * 4 = 128. The last separator would
    // land on 570 * 4 = 2280, one past the end, so its colour is expected in entry 2279.
    const Row rows[] = {
        {0, Entry(193, 232, 255)},    {128, Entry(2, 0, 58)},      {252, Entry(224, 204, 6)},
        {380, Entry(255, 232, 0)},    {508, Entry(160, 134, 0)},   {1032, Entry(198, 240, 255)},
        {1564, Entry(33, 11, 30)},    {1916, Entry(255, 255, 255)}, {2279, Entry(178, 163, 163)},
    };
    for (const Row& row : rows)
        EXPECT_EQ(table[static_cast<std::size_t>(row.index)], row.entry) << "index " << row.index;
    // Red stays in the high byte: the warm end is blue-white, not orange.
    EXPECT_EQ(WorkingColourTable().count, 2279);
    // Holds only while the committed table is still the built-in one, so a test that commits must
    // restore it. The index list leaves out the first and last separators.
    EXPECT_EQ(CommittedColourTable(), table);
    EXPECT_EQ(CommittedSeparatorIndices(), (std::vector<int>{128, 252, 380, 508, 1032, 1564, 1916}));
}

TEST(ColourTables, ANeighbourOneIndexAwayTakesTheLeftColour)
{
    ColourTableEntries table{};
    // A marker value, to show which entries the rebuild leaves alone.
    table.fill(0xABCDEF);
    // At scale 1 the positions are the indices. Entry 0 takes the first separator's upper colour.
    // Between 1 and 3, entry 1 takes the left colour and entry 2 already the full right one. Entry
    // 3, where the last separator stands, keeps the marker.
    const auto bar = Bar({{0, kUnsetColour, PackColour(10, 20, 30)},
                          {1, PackColour(200, 200, 200), PackColour(1, 2, 3)},
                          {3, PackColour(255, 255, 255), kUnsetColour}});
    RebuildColourTable(bar, 1.0, table);
    EXPECT_EQ(table[0], Entry(10, 20, 30));
    EXPECT_EQ(table[1], Entry(1, 2, 3));
    EXPECT_EQ(table[2], Entry(255, 255, 255));
    EXPECT_EQ(table[3], 0xABCDEFu);
}

TEST(ColourTables, SeparatorsPastTheTableWriteOnlyItsEntries)
{
    // A scheme read into a bar 1140 pixels wide: the last separator at
    // table index 4560, far past the 2280 entries (ASan watches the writes).
    struct Sentinelled {
        ColourTableEntries table{};
        std::uint32_t after = 0x12345678;
    } memory;
    // The ends fall on indices -160 and 4560, so the table shows only a middle part of the blend.
    // It must still brighten from entry 0 to entry 2279, which rules out a rebuild that skips the
    // segment altogether.
    const auto bar = Bar({{-40, kUnsetColour, PackColour(0, 0, 0)},
                          {1140, PackColour(255, 255, 255), kUnsetColour}});
    RebuildColourTable(bar, 4.0, memory.table);
    EXPECT_EQ(memory.after, 0x12345678u);
    EXPECT_LT(memory.table[0], memory.table[2279]);
}

// A scheme file may hold positions far outside the bar; times the scale
// they do not fit an int and once converted as they came (the x86
// conversion gives INT_MIN for both ends). Found by fuzzing the scheme files.
TEST(ColourTables, InnerIndicesOfFarPositionsAreHeldToInt)
{
    const std::vector<int> savedIndices = CommittedSeparatorIndices();
    const ColourTableEntries saved = CommittedColourTable();
    struct Row {
        const char* name;
        int inner;
        int expected;
    };
    // At scale 4 the far positions become 4000000000 and -4000000000, outside the range of int, so
    // they stop at its two ends. The plain row gives 100 * 4 = 400.
    const Row rows[] = {
        {"far right", 1000000000, 2147483647},
        {"far left", -1000000000, -2147483647 - 1},
        {"inside", 100, 400},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // min and max push the outer separators out as far as the inner one, so the positions
        // never decrease.
        auto bar = Bar({{std::min(row.inner, 0), kUnsetColour, PackColour(0, 0, 0)},
                        {row.inner, PackColour(9, 9, 9), PackColour(9, 9, 9)},
                        {std::max(row.inner, 570), PackColour(255, 255, 255), kUnsetColour}});
        CommitColourTable(bar, 4.0);
        EXPECT_EQ(CommittedSeparatorIndices(), std::vector<int>{row.expected});
    }
    CommittedColourTable() = saved;
    CommittedSeparatorIndices() = savedIndices;
    ResetWorkingColourTable();
}

TEST(ColourTables, CommittingTakesTheWorkingTableAndTheInnerIndices)
{
    const ColourTableEntries saved = CommittedColourTable();
    const std::vector<int> savedIndices = CommittedSeparatorIndices();
    auto bar = Bar({{0, kUnsetColour, PackColour(0, 0, 0)},
                    {100, PackColour(9, 9, 9), PackColour(9, 9, 9)},
                    {570, PackColour(255, 255, 255), kUnsetColour}});
    // The commit takes whatever the working table holds, so the rebuild must come first.
    RebuildColourTable(bar, 4.0, WorkingColourTable().entries);
    CommitColourTable(bar, 4.0);
    // Braces make this one element of value 400; parentheses would make 400 zeros.
    EXPECT_EQ(CommittedSeparatorIndices(), std::vector<int>{400});
    EXPECT_EQ(CommittedColourTable()[400], Entry(9, 9, 9));
    CommittedColourTable() = saved;
    CommittedSeparatorIndices() = savedIndices;
    // The reset copies the committed table back into the working one, so it has to follow the
    // restore above.
    ResetWorkingColourTable();
    EXPECT_EQ(WorkingColourTable().entries, saved);
}

TEST(ColourTables, BrightnessHalfKeepsTheColoursAndOneMakesThemWhite)
{
    auto bar = BuiltInSeparators();
    const ColourSeparatorList original = BuiltInSeparators();
    AdjustSeparatorBrightness(bar, 1.0);
    for (std::size_t i = 0; i < bar.size(); ++i) {
        // The lower side of the first separator and the upper side of the last lie outside the bar
        // and are unset, so they are skipped. The mask removes the marker bits above the three
        // components.
        if (i > 0) {
            EXPECT_EQ(bar[i]->colourBelow & 0xFFFFFF, PackColour(255, 255, 255)) << i;
        }
        if (i + 1 < bar.size()) {
            EXPECT_EQ(bar[i]->colourAbove & 0xFFFFFF, PackColour(255, 255, 255)) << i;
        }
    }
    AdjustSeparatorBrightness(bar, 0.01);
    EXPECT_LE(RedOf(bar[1]->colourAbove) + GreenOf(bar[1]->colourAbove) + BlueOf(bar[1]->colourAbove), 10);
    // After the step to 1.0 the checked components were all 255, so the way back to the original
    // colours needs more than the components on show.
    AdjustSeparatorBrightness(bar, 0.5);
    for (std::size_t i = 1; i + 1 < bar.size(); ++i) {
        // Hue and saturation come back from the darkened colour, so a
        // component may be off by one.
        const PackedColour got = bar[i]->colourAbove, want = original[i]->colourAbove;
        EXPECT_NEAR(RedOf(got), RedOf(want), 1) << i;
        EXPECT_NEAR(GreenOf(got), GreenOf(want), 1) << i;
        EXPECT_NEAR(BlueOf(got), BlueOf(want), 1) << i;
    }
    auto fresh = BuiltInSeparators();
    AdjustSeparatorBrightness(fresh, 0.5);
    for (std::size_t i = 1; i + 1 < fresh.size(); ++i)
        EXPECT_EQ(fresh[i]->colourAbove, original[i]->colourAbove) << i;
    // A brightness of zero leaves the colour as it was; it does not turn it black.
    AdjustSeparatorBrightness(fresh, 0.0);
    EXPECT_EQ(fresh[1]->colourAbove, original[1]->colourAbove);
}

TEST(ColourSeparators, FindingAndResizingFollowTheirPixelRules)
{
    auto bar = Bar({{0, kUnsetColour, 0}, {50, 0, 0}, {100, 0, 0}, {200, 0, kUnsetColour}});
    // Two pixels away still counts as near, three does not.
    EXPECT_EQ(FindSeparatorNear(bar, 52), 1);
    EXPECT_EQ(FindSeparatorNear(bar, 53), -1);
    EXPECT_EQ(FindSeparatorNear(bar, 1), -1);    // the first never
    EXPECT_EQ(FindSeparatorNear(bar, 199), -1);  // the last never
    // A scheme file's far positions, fitted to the bar, end at the ends of
    // int: near nothing a mouse can reach, and without an overflow.
    auto far = Bar({{-2147483647 - 1, kUnsetColour, 0}, {-2147483647 - 1, 0, 0}, {576, 0, kUnsetColour}});
    // The distance from 71 to the lowest int is 2147483719, more than an int can hold.
    EXPECT_EQ(FindSeparatorNear(far, 71), -1);
    // A segment starts on its left separator's own pixel, so 50 belongs to segment 1 and 49 to
    // segment 0. Past the last separator the last segment is given, and left of the first there is
    // none.
    EXPECT_EQ(FindSegment(bar, 50), 1);
    EXPECT_EQ(FindSegment(bar, 49), 0);
    EXPECT_EQ(FindSegment(bar, 250), 2);
    EXPECT_EQ(FindSegment(bar, -1), -1);
    // A pixel that already holds a separator offers no place for another.
    EXPECT_EQ(FindInsertionSegment(bar, 50), -1);
    EXPECT_EQ(FindInsertionSegment(bar, 51), 1);
    // 50 * 300 / 200 = 75. The later call with a new width of zero changes nothing.
    RescaleSeparators(bar, 200, 300);
    EXPECT_EQ(bar[1]->position, 75);
    EXPECT_EQ(bar[3]->position, 300);
    RescaleSeparators(bar, 300, 0);
    EXPECT_EQ(bar[3]->position, 300);
    EXPECT_EQ(CollectSegmentColours(bar).size(), 3u);
}

}  // namespace
