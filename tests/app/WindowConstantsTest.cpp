/*
 * Pins down fixed values and small calculations used by the application's windows: an alphabet,
 * export column names, the colour palette, a pointer table, two layout formulas and the splash
 * time. Most checks call a function directly and need no window. The pointer table and the
 * environment variable carry state from one step to the next, so the order of the steps matters
 * there.
 */
#include "app/MainFrame.h"
#include "app/Startup.h"
#include "app/WallpaperWindow.h"
#include "gui/Palette.h"
#include "gui/PtrSlotTable.h"
#include "gui/WindowConstants.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace {

TEST(WindowConstants, EuidAlphabetSkipsUVAndW)
{
    using window_constants::EuidAlphabet;
    EXPECT_EQ(EuidAlphabet.size(), 33u);
    // With ten digits in front, A stands at 10 and K at 20. T is 29, and X follows at 30 because
    // the three skipped letters leave no gap, which gives 10 + 23 = 33 characters.
    EXPECT_EQ(EuidAlphabet[20], 'K');
    EXPECT_EQ(EuidAlphabet[29], 'T');
    EXPECT_EQ(EuidAlphabet[30], 'X');
    EXPECT_EQ(EuidAlphabet.find_first_of("UVW"), std::string_view::npos);
}

TEST(WindowConstants, SpotExportColumnsKeepTheirOrderAndSpelling)
{
    using window_constants::SpotExportColumns;
    ASSERT_EQ(SpotExportColumns.size(), 11u);
    EXPECT_STREQ(SpotExportColumns[0], "Tessarune gel file path");
    EXPECT_STREQ(SpotExportColumns[2], "Eperiment ID");
    EXPECT_STREQ(SpotExportColumns[10], "Spot molecular weight");
}

TEST(Palette, HoldsSevenSeriesOfThirteenLevels)
{
    struct Row {
        int index;
        RgbBytes colour;
    };
    // Series s starts at index 13 * s, so 78 opens the seventh and 90 closes it. In the red series
    // a level takes 20 off: 255 at index 0, 235 at index 1, and 255 - 12 * 20 = 15 at index 12.
    const Row rows[] = {
        {0, {255, 0, 0}},     {12, {15, 0, 0}},     {13, {255, 255, 0}}, {26, {0, 255, 0}},
        {39, {0, 255, 255}},  {52, {0, 0, 255}},    {65, {255, 0, 255}}, {78, {255, 255, 255}},
        {90, {15, 15, 15}},   {1, {235, 0, 0}},
    };
    EXPECT_EQ(GetPaletteSize(), 91);
    EXPECT_EQ(GetPaletteSize(), 91) << "a second call does not grow it";
    for (const Row& row : rows) {
        SCOPED_TRACE(row.index);
        EXPECT_EQ(DefaultPalette()[static_cast<std::size_t>(row.index)], row.colour);
    }
}

TEST(PtrSlotTable, TakesThirtyTwoPointersAndRefusesTheNext)
{
    PtrSlotTable table;
    // Only the addresses are used, so the integers need no values.
    int items[33];
    for (int i = 0; i < 32; ++i)
        EXPECT_EQ(table.FindOrAdd(&items[i]), i);
    EXPECT_EQ(table.FindOrAdd(&items[5]), 5) << "a stored pointer keeps its slot";
    EXPECT_EQ(table.FindOrAdd(&items[32]), -1);
    EXPECT_FALSE(table.Contains(&items[32]));
    table.Clear();
    EXPECT_FALSE(table.Contains(&items[0]));
    // After Clear the numbering starts again at 0, and the pointer refused before now fits. Null
    // is refused although 31 slots are free.
    EXPECT_EQ(table.FindOrAdd(&items[32]), 0);
    EXPECT_EQ(table.FindOrAdd(nullptr), -1);
}

TEST(MainFrameLayout, StepBarGetsWhatIsLeftUpTo300Pixels)
{
    // 900 - 150 - 446 leaves 304, of which the bar gets 35 less. At 1400 the rest is 804 and the
    // cap of 300 applies.
    EXPECT_EQ(StepBarWidth(900, 150, 446), 269);
    EXPECT_EQ(StepBarWidth(1400, 150, 446), 300);
}

TEST(Wallpaper, IsScaledUpToCoverTheWindowButNeverDown)
{
    // The larger of the two ratios wins, so that no edge stays bare: 2000 / 500 = 4 against 500 /
    // 400 = 1.25. A picture without a size gives 1 instead of a division by zero.
    EXPECT_DOUBLE_EQ(WallpaperScale(2000, 500, 500, 400), 4.0);
    EXPECT_DOUBLE_EQ(WallpaperScale(500, 2000, 500, 400), 5.0);
    EXPECT_DOUBLE_EQ(WallpaperScale(100, 100, 500, 400), 1.0);
    EXPECT_DOUBLE_EQ(WallpaperScale(100, 100, 0, 0), 1.0);
}

TEST(Startup, SplashTimeComesFromTheEnvironmentWhenItIsAWholeNumber)
{
    struct Row {
        const char* value;
        int expected;
    };
    const Row rows[] = {{"0", 0}, {"250", 250}, {"abc", 2000}, {"-1", 2000}, {"99999", 2000}, {"", 2000}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.value);
        setenv("TESSARUNE_SPLASH_MS", row.value, 1);
        EXPECT_EQ(SplashMillisecondsFromEnvironment(2000), row.expected);
    }
    // Covers the unset variable, and also keeps the last row's value from reaching later tests in
    // the same process.
    unsetenv("TESSARUNE_SPLASH_MS");
    EXPECT_EQ(SplashMillisecondsFromEnvironment(2000), 2000);
}

}  // namespace
