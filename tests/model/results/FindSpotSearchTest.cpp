/*
 * Checks the steps that turn what a user types into a spot: sorting the search text, reading
 * position fields, turning calibrated pI and MW values into pixels, and picking the nearest spot.
 * The tests call free functions on hand-made calibrations and spot lists, so no gel or window is
 * needed. Missing results have their own forms: a request of kind None, kNoPixelValue, an empty
 * optional or index -1. The axis walk is first tried on plain functions, and the calibrated
 * conversion then on a whole calibration.
 */
#include "model/results/FindSpotSearch.h"

#include "core/gel/Calibration.h"
#include "core/spot/Spot.h"
#include "core/spot/SpotList.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(FindSpotSearch, TheSearchTextIsAnIdANegativeNumberOrAnAnnotationSearch)
{
    struct Row {
        const char* name;
        const char* text;
        SpotSearchRequest::Kind kind;
        int id;
    };
    // The whole text has to be a number to count as one, which is why "12a" is an annotation
    // search. Zero is no valid id and is searched as text, while negative and overflowing numbers
    // ask for nothing.
    const Row rows[] = {
        {"a positive number is an id", "12", SpotSearchRequest::Id, 12},
        {"a signed positive number too", "+7", SpotSearchRequest::Id, 7},
        {"a negative number finds nothing", "-3", SpotSearchRequest::None, 0},
        {"zero searches the annotations", "0", SpotSearchRequest::Annotation, 0},
        {"letters search the annotations", "abc", SpotSearchRequest::Annotation, 0},
        {"digits followed by letters are text", "12a", SpotSearchRequest::Annotation, 0},
        {"an empty text asks for nothing", "", SpotSearchRequest::None, 0},
        {"a number too long for an id finds nothing", "99999999999999999999", SpotSearchRequest::None, 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const SpotSearchRequest request = ClassifySpotSearchText(row.text);
        EXPECT_EQ(request.kind, row.kind);
        // The id has a meaning only for an id search; the zeros in the other rows are placeholders
        // and are not compared.
        if (row.kind == SpotSearchRequest::Id) {
            EXPECT_EQ(request.id, row.id);
        }
    }
}

TEST(FindSpotSearch, PositionFieldsReadTheirLeadingNumberAndEmptyPixelFieldsAreNoValue)
{
    struct Row {
        const char* name;
        const char* text;
        double number;
    };
    const Row rows[] = {
        {"a plain number", "120", 120.0},        {"blanks before and a sign", "  -4.5", -4.5},
        {"an exponent", "1.5e2", 150.0},         {"text after the number is ignored", "33px", 33.0},
        {"no leading number reads as 0", "x12", 0.0}, {"an empty text reads as 0", "", 0.0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_DOUBLE_EQ(ReadLeadingNumber(row.text), row.number);
    }
    // An empty field must be told apart from a typed 0, and ReadLeadingNumber gives 0 for both, so
    // the pixel field needs its own value for empty. Text without a number still reads as 0.
    EXPECT_DOUBLE_EQ(ReadPixelField(""), kNoPixelValue);
    EXPECT_DOUBLE_EQ(ReadPixelField("abc"), 0.0);
}

TEST(FindSpotSearch, TheAxisWalkFindsTheStepThatEnclosesTheTargetOnRisingAndFallingAxes)
{
    // 101 steps of one pixel each: n = 100.5 over a length of 100.5.
    const auto rising = [](double at) { return at * 0.1; };
    const auto falling = [](double at) { return 50.0 - at * 0.1; };
    struct Row {
        const char* name;
        bool risingAxis;
        double target;
        double position;
    };
    // The rising axis is 0.25 at 2.5 steps and 0.35 at 3.5, so 0.31 is first enclosed at 3.5. The
    // falling axis has 49.75 and 49.65 there, which enclose 49.69, so the walk must work in either
    // direction of the values.
    const Row rows[] = {
        // Between the values at 2.5 and 3.5 steps: the later step.
        {"rising, between two steps", true, 0.31, 3.5},
        {"falling, between two steps", false, 49.69, 3.5},
        // Below the value at the image start: one step.
        {"rising, before the start", true, -5.0, 1.0},
        {"falling, before the start", false, 60.0, 1.0},
        // Beyond the end: the last step examined plus half a step.
        {"rising, beyond the end", true, 100.0, 100.0},
        {"falling, beyond the end", false, -100.0, 100.0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const double at = row.risingAxis ? WalkAxisToPosition(rising, 100.5, 100.5, row.target)
                                         : WalkAxisToPosition(falling, 100.5, 100.5, row.target);
        EXPECT_DOUBLE_EQ(at, row.position);
    }
    EXPECT_DOUBLE_EQ(WalkAxisToPosition(rising, 1.0, 1.0, 5.0), 1.0) << "a one-pixel image gives one step";
}

TEST(FindSpotSearch, CalibratedValuesBecomeAPositionOnTheirAxes)
{
    // pI rises along x, MW falls along y.
    Calibration calibration;
    // The three points lie on straight lines: pI 5.5 is halfway between 4 and 7 and MW 55 halfway
    // between 100 and 10, so both point to pixel 100.
    calibration.SetPoint(10, 10, 0, 4.0f, 100.0f, -1);
    calibration.SetPoint(190, 190, 0, 7.0f, 10.0f, -1);
    calibration.SetPoint(100, 100, 0, 5.5f, 55.0f, -1);
    ASSERT_TRUE(calibration.HasIsoelectricAxis());
    ASSERT_TRUE(calibration.HasMwAxis());
    const CalibratedPosition at = ConvertPiMwToPosition(calibration, 200, 200, 5.5, 55.0);
    ASSERT_TRUE(at.x && at.y);
    // The walk answers in steps and not with the exact crossing, so a deviation of up to two
    // pixels is accepted.
    EXPECT_NEAR(*at.x, 100.0, 2.0);
    EXPECT_NEAR(*at.y, 100.0, 2.0);

    bool swapped = true;
    calibration.SetRotatedReference(&swapped);
    const CalibratedPosition turned = ConvertPiMwToPosition(calibration, 200, 200, 5.5, 55.0);
    ASSERT_TRUE(turned.x && turned.y);
    EXPECT_NEAR(*turned.y, 100.0, 2.0) << "swapped axes: pI gives y";

    Calibration none;
    // Without calibration points neither axis exists, and both coordinates stay empty instead of
    // becoming 0, which would be a real position.
    const CalibratedPosition nothing = ConvertPiMwToPosition(none, 200, 200, 5.5, 55.0);
    EXPECT_FALSE(nothing.x || nothing.y);
}

TEST(FindSpotSearch, TheNearestSpotWinsAndTheFirstOneTakesATie)
{
    SpotList spots;
    spots.Clear();
    // The second and the fourth spot share one place, so only the order of the list, index 1
    // before 3, can decide between them.
    for (auto [x, y] : {std::pair{10.f, 10.f}, std::pair{50.f, 50.f}, std::pair{30.f, 10.f}, std::pair{50.f, 50.f}}) {
        Spot spot;
        spot.x = x;
        spot.y = y;
        spots.AppendSpot(spot, true);
    }
    EXPECT_EQ(FindNearestSpotIndex(spots, 12, 11), 0);
    EXPECT_EQ(FindNearestSpotIndex(spots, 50, 49), 1) << "two spots at the same place: the first";
    // The point lies 10 pixels from spot 0 and 10 from spot 2; a later spot has to be strictly
    // nearer to replace an earlier one.
    EXPECT_EQ(FindNearestSpotIndex(spots, 20, 10), 0) << "a tie at the same distance: the first";
    SpotList empty;
    empty.Clear();
    EXPECT_EQ(FindNearestSpotIndex(empty, 0, 0), -1);
}

}  // namespace
