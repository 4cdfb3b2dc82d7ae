/*
 * Checks how a window's place and size are cleaned up, read from a config and written back.
 * Reading applies the same range rule as the direct cleaning call, so a bad stored position also
 * discards the stored size. The configs are parsed from text in memory, so no settings file is
 * touched. Tables of rows cover the edges of the valid range and the cases in which saving leaves
 * the place out.
 */
#include "app/WindowGeometry.h"

#include <gtest/gtest.h>

#include <wx/fileconf.h>
#include <wx/sstream.h>

namespace {

struct ClampRow {
    const char* name;
    WindowGeometry stored;
    WindowGeometry expected;
};

TEST(WindowGeometry, PositionsOutOfRangeGiveTheDefaultPlaceAndSize)
{
    // Both coordinates must lie in 0 to 16000, ends included. One bad coordinate replaces position
    // and size together, since {10, -1, 800, 700} becomes {0, 0, 964, 600}; the maximized flag
    // survives.
    const ClampRow rows[] = {
        {"negative x", {-5, 100, 1200, 900, false}, {0, 0, 964, 600, false}},
        {"negative y keeps maximized", {10, -1, 800, 700, true}, {0, 0, 964, 600, true}},
        {"16000 is still on screen", {16000, 16000, 800, 700, false}, {16000, 16000, 800, 700, false}},
        {"16001 is not", {16001, 0, 800, 700, false}, {0, 0, 964, 600, false}},
        {"ordinary", {30, 50, 964, 600, false}, {30, 50, 964, 600, false}},
        {"origin", {0, 0, 500, 400, false}, {0, 0, 500, 400, false}},
    };
    for (const ClampRow& row : rows) {
        SCOPED_TRACE(row.name);
        const WindowGeometry g = SanitizeWindowGeometry(row.stored);
        EXPECT_EQ(g.x, row.expected.x);
        EXPECT_EQ(g.y, row.expected.y);
        EXPECT_EQ(g.width, row.expected.width);
        EXPECT_EQ(g.height, row.expected.height);
        EXPECT_EQ(g.maximized, row.expected.maximized);
    }
}

std::unique_ptr<wxFileConfig> ConfigFrom(const char* text)
{
    // The config parses the stream inside its constructor, so the stream may end with this
    // function.
    wxStringInputStream in(text);
    return std::make_unique<wxFileConfig>(in);
}

TEST(WindowGeometry, ReadsTheFiveKeysWithTheirDefaults)
{
    const auto empty = ConfigFrom("");
    const WindowGeometry d = ReadWindowGeometry(*empty);
    // Missing keys give 30, 50, which differs from the 0, 0 used for a stored position that is out
    // of range.
    EXPECT_EQ(d.x, 30);
    EXPECT_EQ(d.y, 50);
    EXPECT_EQ(d.width, 964);
    EXPECT_EQ(d.height, 600);
    EXPECT_FALSE(d.maximized);

    const auto stored = ConfigFrom("xPos=-5\nyPos=100\nwidth=1200\nheight=900\nMaximized=7\n");
    const WindowGeometry g = ReadWindowGeometry(*stored);
    EXPECT_EQ(g.x, 0);
    EXPECT_EQ(g.y, 0);
    EXPECT_EQ(g.width, 964);
    EXPECT_EQ(g.height, 600);
    EXPECT_TRUE(g.maximized) << "any non-zero value means maximized";
}

TEST(WindowGeometry, AValueTooLargeForAnIntCountsAsMissing)
{
    // 99999999999 is beyond 2147483647, the largest 32-bit int. The default width replaces it
    // rather than a cut-off number.
    const auto stored = ConfigFrom("width=99999999999\n");
    EXPECT_EQ(ReadWindowGeometry(*stored).width, 964);
}

struct SaveRow {
    const char* name;
    bool maximized;
    int x, y;
    // True when the four place keys are expected; the Maximized key is written in every row.
    bool writesPlace;
};

TEST(WindowGeometry, SavingStoresThePlaceOnlyForANormalVisibleWindow)
{
    const SaveRow rows[] = {
        {"normal", false, 40, 60, true},
        {"maximized", true, 0, 0, false},
        {"negative position", false, -32000, -32000, false},
        {"negative y only", false, 10, -3, false},
    };
    for (const SaveRow& row : rows) {
        SCOPED_TRACE(row.name);
        const auto config = ConfigFrom("");
        SaveWindowGeometry(*config, row.maximized, row.x, row.y, 1000, 700);
        // The fallback of -1 tells a missing entry apart from a stored 0.
        EXPECT_EQ(config->ReadLong("Maximized", -1), row.maximized ? 1 : 0);
        EXPECT_EQ(config->HasEntry("xPos"), row.writesPlace);
        EXPECT_EQ(config->HasEntry("yPos"), row.writesPlace);
        EXPECT_EQ(config->HasEntry("width"), row.writesPlace);
        EXPECT_EQ(config->HasEntry("height"), row.writesPlace);
        if (row.writesPlace) {
            EXPECT_EQ(config->ReadLong("xPos", 0), row.x);
            EXPECT_EQ(config->ReadLong("width", 0), 1000);
            EXPECT_EQ(config->ReadLong("height", 0), 700);
        }
    }
}

}  // namespace
