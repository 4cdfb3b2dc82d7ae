/*
 * Checks a record of detection settings and two small array types against values written out by
 * hand: defaults, conversion between resolutions, replacement of unusable values, and copying.
 * ConvertResolution takes its direction from the flag: true fills the independent record from the
 * working one, false recomputes the working record at whatever ResolutionDpi it holds at that
 * moment. A caller therefore sets working.ResolutionDpi before the backward call, and the
 * independent record must already hold a usable resolution. Each test builds its own objects, so
 * the tests share no state and can run in any order.
 */
#include "analysis/CountedArray.h"
#include "core/settings/DetectionParameters.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <climits>
#include <cmath>
#include <limits>

namespace {

// One line of the defaults table. Both values are widened to double so that integers, flags and
// floats fit one comparison; float to double is exact, so nothing is lost on the way.
struct FieldRow {
    const char* name;
    double actual;
    double expected;
};

TEST(DetectionParameters, ConstructorSetsEveryDefaultOfTheParameterTable)
{
    const DetectionParameters p;
    // The f suffix on an expected value matters: a float field set to 0.01f widens to a double
    // that differs from plain 0.01, so the exact comparison would fail without it.
    // LineRelativeMinimum is written as 0.8 without the suffix for the same reason, being held in
    // double precision. The double(...) casts are needed because brace initialisation rejects a
    // narrowing conversion from a non-constant integer.
    const FieldRow rows[] = {
        {"CalibRotated", double(p.CalibRotated), 0},
        {"BorderToAdd", double(p.BorderToAdd), 0},
        {"MedianFilterRadius", double(p.MedianFilterRadius), 3},
        {"LowPassFilterRadius", double(p.LowPassFilterRadius), 3},
        {"ManualScalingFactor", double(p.ManualScalingFactor), 0},
        {"ReservedInts[0]", double(p.ReservedInts[0]), 3},
        {"ReservedInts[1]", double(p.ReservedInts[1]), 30},
        {"ReservedInts[2]", double(p.ReservedInts[2]), 2},
        {"ReservedInts[3]", double(p.ReservedInts[3]), 3},
        {"ReservedInts[4]", double(p.ReservedInts[4]), 0},
        {"ReservedInts[5]", double(p.ReservedInts[5]), 4},
        {"SpotCountWarningLimit", double(p.SpotCountWarningLimit), 5000},
        {"QualityLimit", p.QualityLimit, 0.01f},
        {"InputScale", p.InputScale, 2600},
        {"InputScaleDivisor", p.InputScaleDivisor, 6},
        {"FinalQualityLimit", p.FinalQualityLimit, 0.1f},
        {"FinalIntensityLimit", p.FinalIntensityLimit, 0},
        {"MergeDistanceLimit", p.MergeDistanceLimit, 2.3f},
        {"MergeRadiusDifference", p.MergeRadiusDifference, 2.001f},
        {"MergeValleyLimit", p.MergeValleyLimit, 0.95f},
        {"MergeInnerOvershoot", p.MergeInnerOvershoot, 3.5f},
        {"MergeRadiusRatio", p.MergeRadiusRatio, 2.0f},
        {"ReservedFlag1", double(p.ReservedFlag1), 1},
        {"AnalysisContrastLimit", p.AnalysisContrastLimit, 0},
        {"ContrastLimit", p.ContrastLimit, 10},
        {"BorderContrast", p.BorderContrast, 0.2f},
        {"RadiusLimit", p.RadiusLimit, 4},
        {"IntensityLimit", p.IntensityLimit, 2000},
        {"ReservedFactor", p.ReservedFactor, 1.5f},
        {"NoiseEstimate", p.NoiseEstimate, 0},
        {"ReservedFlag2", double(p.ReservedFlag2), 1},
        {"StrictRotationIndependence", double(p.StrictRotationIndependence), 0},
        {"CraterDetection", double(p.CraterDetection), 0},
        {"CraterLowerReference", p.CraterLowerReference, 50},
        {"CraterUpperReference", p.CraterUpperReference, 99},
        {"CraterMinContrast", p.CraterMinContrast, 0.25f},
        {"CraterMaxRoughness", p.CraterMaxRoughness, 0.5f},
        {"CraterMinCenter", p.CraterMinCenter, 60},
        {"CraterMinRidge", p.CraterMinRidge, 75},
        {"CraterRidgeContrast", p.CraterRidgeContrast, 15},
        {"SpotDetection3", double(p.SpotDetection3), 0},
        {"LineMaxRadius", double(p.LineMaxRadius), 8},
        {"LineQualityLimit", p.LineQualityLimit, 0.01f},
        {"LineRelativeMinimum", p.LineRelativeMinimum, 0.8},
        {"LineDistanceFactor", p.LineDistanceFactor, 4.0},
        {"LineMinSpotCount", double(p.LineMinSpotCount), 4},
        {"LineAngleTangent", p.LineAngleTangent, 0.25f},
        {"LineSinglePenalty", p.LineSinglePenalty, 0.4f},
        {"LineDoublePenalty", p.LineDoublePenalty, 0.6f},
        {"NormalizationPoint", p.NormalizationPoint, 95},
        {"PreMatchNormalizationFactor", p.PreMatchNormalizationFactor, 1},
        {"RunMfaNormalization", double(p.RunMfaNormalization), 1},
        {"SkipPairMatchNormalization", double(p.SkipPairMatchNormalization), 0},
        {"UseSecondaryVectors", double(p.UseSecondaryVectors), 0},
        {"MaxShiftX", double(p.MaxShiftX), 250},
        {"MaxShiftY", double(p.MaxShiftY), 250},
        {"PatternRadiusX", double(p.PatternRadiusX), 250},
        {"PatternRadiusY", double(p.PatternRadiusY), 250},
        {"PatternSize", double(p.PatternSize), 10},
        {"PatternMaxDistortion", double(p.PatternMaxDistortion), 30},
        {"PatternCentreWeight", p.PatternCentreWeight, 50},
        {"PatternNeighbourWeight", p.PatternNeighbourWeight, 25},
        {"PatternMinIntensity", p.PatternMinIntensity, 10},
        {"FitQualityLimit", p.FitQualityLimit, 0},
        {"FitQualityProduct", p.FitQualityProduct, 0},
        {"ScalingFactor", p.ScalingFactor, 1},
        {"FilterAbsDifference", p.FilterAbsDifference, 10},
        {"FilterRelDifferenceX", p.FilterRelDifferenceX, 20},
        {"FilterRelDifferenceY", p.FilterRelDifferenceY, 20},
        {"MeshMinSpots", double(p.MeshMinSpots), 10},
        {"MeshLogGridSize", double(p.MeshLogGridSize), 6},
        {"SecondaryMaxDistortion", p.SecondaryMaxDistortion, 50},
        {"SecondaryIntensityWeight", p.SecondaryIntensityWeight, 30},
        {"ReactivationLimit", p.ReactivationLimit, -1},
        {"ThreePhaseMultiMatch", double(p.ThreePhaseMultiMatch), 1},
        {"StoreInactiveSpots", double(p.StoreInactiveSpots), 0},
        {"PickerImageScale", p.PickerImageScale, 0},
        {"PickXOffset", double(p.PickXOffset), 0},
        {"PickYOffset", double(p.PickYOffset), 0},
        {"PickRotation", double(p.PickRotation), 0},
        {"ResolutionDpi", p.ResolutionDpi, 300},
    };
    for (const FieldRow& row : rows) {
        // All rows fail at the same source line, so the trace is what names the field in the
        // failure message.
        SCOPED_TRACE(row.name);
        EXPECT_EQ(row.actual, row.expected);
    }
}

// From 300 to 3000 dpi the ratio is 10. Lengths grow by the ratio, so a radius of 4 becomes 40 and
// a shift of 250 becomes 2500; IntensityLimit grows by its square, 2000 * 100 = 200000.
TEST(DetectionParameters, IndependentRecordAtDefaultResolutionHoldsTheReferenceValues)
{
    DetectionParameters working;
    DetectionParameters independent;
    working.ConvertResolution(independent, true);

    EXPECT_EQ(independent.ResolutionDpi, 3000.0f);
    // Scaled floats are compared with a tolerance of a few units in the last place, because the
    // multiplication may round; the integer fields further down have to match exactly.
    EXPECT_FLOAT_EQ(independent.RadiusLimit, 40.0f);
    EXPECT_FLOAT_EQ(independent.IntensityLimit, 200000.0f);
    EXPECT_FLOAT_EQ(independent.FilterAbsDifference, 100.0f);
    EXPECT_FLOAT_EQ(independent.SecondaryMaxDistortion, 500.0f);
    EXPECT_EQ(independent.MaxShiftX, 2500);
    EXPECT_EQ(independent.MaxShiftY, 2500);
    EXPECT_EQ(independent.PatternRadiusX, 2500);
    EXPECT_EQ(independent.PatternRadiusY, 2500);
    EXPECT_EQ(independent.PatternMaxDistortion, 300);
    // Fields that do not depend on the resolution are copied as they are.
    EXPECT_EQ(independent.ContrastLimit, 10.0f);
    EXPECT_EQ(independent.PatternSize, 10);
    // The working record itself is unchanged.
    EXPECT_EQ(working, DetectionParameters());
}

// Values such as 3.7 and 33.3 have no exact float form, so scaling by 10 and back could lose a
// last bit. The comparison of the whole record is exact and allows no such drift when the
// resolution has not changed.
TEST(DetectionParameters, ToIndependentAndBackAtAnUnchangedResolutionKeepsTheWorkingValues)
{
    DetectionParameters working;
    working.RadiusLimit = 3.7f;
    working.IntensityLimit = 1234.5f;
    working.MaxShiftX = 173;
    working.PatternMaxDistortion = 41;
    working.SecondaryMaxDistortion = 33.3f;
    working.ContrastLimit = 12.5f;
    const DetectionParameters before = working;

    DetectionParameters independent;
    working.ConvertResolution(independent, true);
    working.ConvertResolution(independent, false);
    EXPECT_EQ(working, before);
}

TEST(DetectionParameters, ZeroIntegerFieldStaysZeroInBothDirections)
{
    DetectionParameters working;
    working.MaxShiftY = 0;
    DetectionParameters independent;
    working.ConvertResolution(independent, true);
    EXPECT_EQ(independent.MaxShiftY, 0);
    // The second conversion goes to a different resolution, so zero is tested under real scaling
    // as well as on the way out.
    working.ResolutionDpi = 600;
    working.ConvertResolution(independent, false);
    EXPECT_EQ(working.MaxShiftY, 0);
}

// The ratio is now 600 / 3000 = 0.2: the radius gives 40 * 0.2 = 8, the shift 2500 * 0.2 = 500,
// and the intensity 200000 * 0.04 = 8000. PatternSize is a count that does not scale and stays 10.
TEST(DetectionParameters, ResolutionChangeFrom300To600RescalesFromTheReferenceValues)
{
    DetectionParameters working;
    DetectionParameters independent;
    working.ConvertResolution(independent, true);

    working.ResolutionDpi = 600;
    working.ConvertResolution(independent, false);
    EXPECT_EQ(working.ResolutionDpi, 600.0f);
    EXPECT_FLOAT_EQ(working.RadiusLimit, 8.0f);
    EXPECT_FLOAT_EQ(working.IntensityLimit, 8000.0f);
    EXPECT_FLOAT_EQ(working.FilterAbsDifference, 20.0f);
    EXPECT_FLOAT_EQ(working.SecondaryMaxDistortion, 100.0f);
    EXPECT_EQ(working.MaxShiftX, 500);
    EXPECT_EQ(working.MaxShiftY, 500);
    EXPECT_EQ(working.PatternRadiusX, 500);
    EXPECT_EQ(working.PatternRadiusY, 500);
    EXPECT_EQ(working.PatternMaxDistortion, 60);
    EXPECT_EQ(working.PatternSize, 10);

    // Back to 300 from the same reference, not from the 600 dpi values.
    working.ResolutionDpi = 300;
    working.ConvertResolution(independent, false);
    // Exact equality with a fresh record also covers the fields not listed above, so a round trip
    // through 600 dpi must leave no trace in them.
    EXPECT_EQ(working, DetectionParameters());
}

TEST(DetectionParameters, IntegerFieldsRoundHalfUp)
{
    DetectionParameters working;
    working.MaxShiftX = 25;  // 2500 at 300 dpi would be exact; take an odd reference
    DetectionParameters independent;
    // The reference record is filled by hand here, since no forward conversion runs first. With a
    // ratio of 300 / 3000, a stored 255 gives 25.5 and 254 gives 25.4, one exactly on the half and
    // one just below it.
    independent.ResolutionDpi = 3000;
    independent.MaxShiftX = 255;
    working.ResolutionDpi = 300;
    working.ConvertResolution(independent, false);
    EXPECT_EQ(working.MaxShiftX, 26);  // 25.5 rounds up
    independent.MaxShiftX = 254;
    working.ConvertResolution(independent, false);
    EXPECT_EQ(working.MaxShiftX, 25);  // 25.4 rounds down
}

// Each bad resolution is tried in three of the four combinations of damaged record and direction;
// the inner skip drops the fourth.
TEST(DetectionParameters, UnusableResolutionLeavesBothRecordsAsTheyWere)
{
    const float bad[] = {0.0f, -300.0f, std::numeric_limits<float>::quiet_NaN(),
                         std::numeric_limits<float>::infinity()};
    for (float dpi : bad) {
        SCOPED_TRACE(dpi);
        for (bool badWorking : {true, false}) {
            for (bool toIndependent : {true, false}) {
                DetectionParameters working;
                working.RadiusLimit = 5;
                DetectionParameters independent;
                independent.ResolutionDpi = 3000;
                // 77 is not ten times 5, so a conversion that ran anyway would show: forward would
                // turn 77 into 50, backward would turn 5 into 7.7.
                independent.RadiusLimit = 77;
                (badWorking ? working : independent).ResolutionDpi = dpi;
                if (!badWorking && toIndependent)
                    continue;  // the independent record's resolution is set, not read
                // The snapshots are taken after the bad resolution is planted, so they describe
                // the records exactly as the call receives them.
                const DetectionParameters w0 = working, i0 = independent;
                working.ConvertResolution(independent, toIndependent);
                // Single fields are compared because one of the resolutions may be NaN, which is
                // unequal to itself and would fail a comparison of ResolutionDpi.
                EXPECT_EQ(working.RadiusLimit, w0.RadiusLimit);
                EXPECT_EQ(independent.RadiusLimit, i0.RadiusLimit);
                EXPECT_EQ(working.MaxShiftX, w0.MaxShiftX);
            }
        }
    }
}

TEST(DetectionParameters, NonFiniteParametersFallBackToTheirDefaultsAtTheRecordsResolution)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    DetectionParameters working;
    working.RadiusLimit = nan;
    working.ContrastLimit = std::numeric_limits<float>::infinity();
    working.LineDistanceFactor = std::nan("");
    DetectionParameters independent;
    working.ConvertResolution(independent, true);
    // The forward call repairs its source as well: the working record ends up with the default 4
    // in place of NaN, and the independent record receives that default scaled to 40.
    EXPECT_EQ(working.RadiusLimit, 4.0f);
    EXPECT_EQ(working.ContrastLimit, 10.0f);
    EXPECT_EQ(working.LineDistanceFactor, 4.0);
    EXPECT_FLOAT_EQ(independent.RadiusLimit, 40.0f);

    // A damaged reference record: its default is the one at 3000 dpi, scaled
    // to the working resolution like any stored value.
    independent.IntensityLimit = nan;
    working.ResolutionDpi = 600;
    working.ConvertResolution(independent, false);
    // The default of 2000 at 300 dpi corresponds to 200000 at 3000 dpi, and 200000 * 0.2 * 0.2
    // gives 8000.
    EXPECT_FLOAT_EQ(working.IntensityLimit, 8000.0f);
}

// Converting an out-of-range floating value to int is undefined in C++, so an integer field has to
// be limited before the cast. FLT_MAX / 3000 is about 1.1e35, which takes a shift of 2500 far
// beyond INT_MAX, while a radius of 40 still fits in a float.
TEST(DetectionParameters, ExtremeResolutionRatiosSaturateInsteadOfOverflowing)
{
    DetectionParameters independent;
    DetectionParameters working;
    working.ConvertResolution(independent, true);
    working.ResolutionDpi = FLT_MAX;
    working.ConvertResolution(independent, false);
    EXPECT_EQ(working.MaxShiftX, INT_MAX);
    // The division is bracketed to come first; 40 * FLT_MAX would already overflow to infinity.
    EXPECT_FLOAT_EQ(working.RadiusLimit, 40.0f * (FLT_MAX / 3000.0f));
    EXPECT_EQ(working.IntensityLimit, FLT_MAX);  // 200000 r^2 is beyond every float

    working.ResolutionDpi = FLT_MIN;
    working.ConvertResolution(independent, false);
    EXPECT_EQ(working.MaxShiftX, 0);
    // The shift has just been scaled down to 0, and zero stays zero at any ratio, so a nonzero
    // value is needed to reach the upper limit on the way back.
    working.MaxShiftX = 7;
    working.ConvertResolution(independent, true);
    EXPECT_EQ(independent.MaxShiftX, INT_MAX);
}

TEST(DetectionParameters, CopyFromCopiesEveryFieldButKeepsTheType)
{
    // A derived record with a member of its own shows that copying through the base touches only
    // the base part: extra must keep its 42.
    struct Extended : DetectionParameters {
        int extra = 1;
    };
    DetectionParameters source;
    // Each value set here differs from its default, so a field left out of the copy would keep the
    // default in the target and break the equality.
    source.ReservedInts[4] = 99;
    source.ReservedFlag2 = false;
    source.ReservedFactor = 7.5f;
    source.PickRotation = 3;
    source.LineRelativeMinimum = 0.5;
    Extended target;
    target.extra = 42;
    target.CopyFrom(source);
    EXPECT_EQ(static_cast<const DetectionParameters&>(target), source);
    EXPECT_EQ(target.extra, 42);
}

TEST(CountedArray, ResizeDiscardsTheOldContents)
{
    IntArray a(4);
    a.Fill(7);
    a.Resize(6);
    // A wrong count ends the test here. The loop runs up to Count(), so with a count of zero it
    // would pass without checking an element.
    ASSERT_EQ(a.Count(), 6);
    for (int i = 0; i < a.Count(); ++i)
        EXPECT_EQ(a[i], 0);
    // A negative size is treated as zero, and an empty array reports a null data pointer.
    a.Resize(-3);
    EXPECT_EQ(a.Count(), 0);
    EXPECT_EQ(a.Data(), nullptr);
}

TEST(CountedArray, CopyIsDeepAndACopyOfAnEmptyArrayHasCountZero)
{
    ByteArray bytes(3);
    bytes.Fill(9);
    ByteArray copy(bytes);
    // Writing to the copy separates the two cases: the original's 9 shows that the storage is not
    // shared, and the untouched last element shows that the contents were copied.
    copy[0] = 1;
    EXPECT_EQ(bytes[0], 9);
    EXPECT_EQ(copy[2], 9);

    const IntArray empty;
    const IntArray copyOfEmpty(empty);
    EXPECT_EQ(copyOfEmpty.Count(), 0);
}

}  // namespace
