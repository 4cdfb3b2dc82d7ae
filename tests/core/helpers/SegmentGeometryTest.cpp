/*
 * Checks where two segments cross and where a segment crosses the sides of a rectangle. Points are
 * returned through output parameters, and the return value says whether they count.
 */
#include "core/helpers/SegmentGeometry.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(SegmentGeometry, IntersectSegmentsFindsInnerCrossingsOnly)
{
    struct Row {
        std::string name;
        float a[4];
        float b[4];
        bool testA;
        bool crosses;
        IntPoint point;
    };
    // Both diagonals meet at 5, 5. The segment from 0, 0 to 1, 1 ends before that point, so it
    // crosses only when testA is false and A is taken as an endless line.
    const Row rows[] = {
        {"a cross", {0, 0, 10, 10}, {0, 10, 10, 0}, true, true, {5, 5}},
        {"touching at an end point", {0, 0, 10, 0}, {10, 0, 10, 10}, true, false, {}},
        {"parallel", {0, 0, 10, 0}, {0, 1, 10, 1}, true, false, {}},
        {"beyond A, not tested", {0, 0, 1, 1}, {0, 10, 10, 0}, false, true, {5, 5}},
        {"beyond A, tested", {0, 0, 1, 1}, {0, 10, 10, 0}, true, false, {}},
        {"A a single point", {5, 5, 5, 5}, {0, 10, 10, 0}, true, false, {}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        IntPoint point;
        EXPECT_EQ(IntersectSegments(point, row.a[0], row.a[1], row.a[2], row.a[3], row.b[0], row.b[1], row.b[2],
                                    row.b[3], row.testA),
                  row.crosses);
        // Without a crossing the point is not compared.
        if (row.crosses) {
            EXPECT_EQ(point.x, row.point.x);
            EXPECT_EQ(point.y, row.point.y);
        }
    }
}

TEST(SegmentGeometry, ASegmentThroughACornerRegionCrossesBothKindsOfSide)
{
    IntPoint vertical, horizontal;
    // Along this segment x + y is 23, so it meets x = 10 at y = 13 and y = 10 at x = 13.
    EXPECT_TRUE(IntersectSegmentWithRect(10, 10, 11, 11, 5, 18, 18, 5, vertical, horizontal, true));
    EXPECT_EQ(vertical.x, 10);
    EXPECT_EQ(vertical.y, 13);
    EXPECT_EQ(horizontal.x, 13);
    EXPECT_EQ(horizontal.y, 10);
    // The level line y = 15 passes both vertical sides but no horizontal one, and the result is
    // true only if both kinds are crossed.
    EXPECT_FALSE(IntersectSegmentWithRect(10, 10, 11, 11, 5, 15, 25, 15, vertical, horizontal, true))
        << "only vertical sides";
}

}  // namespace
