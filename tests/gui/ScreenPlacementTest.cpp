/*
 * Gives KeepInside a wanted position and a window size and compares the point it returns, both for
 * an area below a panel and for one that starts away from the origin.
 */
#include "gui/ScreenPlacement.h"

#include <gtest/gtest.h>

namespace {

TEST(KeepInside, AWindowPlacedAtAPointEndsInsideTheAreaMovedNoFurtherThanNeeded)
{
    const wxRect area(0, 24, 1280, 1000);  // a panel of 24 pixels above
    struct Row {
        const char* name;
        wxSize size;
        wxPoint wanted;
        wxPoint placed;
    };
    // The area spans x 0 to 1280 and y 24 to 1024, so a 200 x 100 window can start no further than
    // (1280 - 200, 1024 - 100) = (1080, 924). For a height of 1100 that limit would be -76, above
    // the area, and the top edge at 24 wins.
    const Row rows[] = {
        {"inside stays", {200, 100}, {300, 400}, {300, 400}},
        {"over the right edge moves left", {200, 100}, {1200, 400}, {1080, 400}},
        {"over the lower edge moves up", {200, 100}, {300, 990}, {300, 924}},
        {"over the corner moves both ways", {200, 100}, {1270, 1020}, {1080, 924}},
        {"before the left edge moves right", {200, 100}, {-50, 400}, {0, 400}},
        {"above the panel moves down", {200, 100}, {300, 0}, {300, 24}},
        {"taller than the area starts at its top", {200, 1100}, {300, 500}, {300, 24}},
        {"wider than the area starts at its left", {1300, 100}, {100, 500}, {0, 500}},
        {"exactly as large as the area fills it", {1280, 1000}, {40, 40}, {0, 24}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(KeepInside(area, row.size, row.wanted), row.placed);
    }
}

TEST(KeepInside, AnAreaThatDoesNotStartAtTheOriginIsKeptToo)
{
    // A second screen right of the first.
    const wxRect area(1280, 0, 1024, 768);
    // The limits include the area's origin: 1280 + 1024 - 300 = 2004 and 768 - 200 = 568.
    EXPECT_EQ(KeepInside(area, wxSize(300, 200), wxPoint(2200, 700)), wxPoint(2004, 568));
    EXPECT_EQ(KeepInside(area, wxSize(300, 200), wxPoint(1000, 10)), wxPoint(1280, 10));
}

}  // namespace
