/*
 * Moves image-analysis parameters between a working resolution and a resolution-independent
 * record, and repairs floating-point values that are not finite. ConvertResolution drives it: one
 * record is copied over the other, Sanitize cleans the values at the resolution they belong to,
 * and then the fields that depend on resolution are rescaled in place. Both steps walk tables of
 * member pointers instead of naming fields, so a new field must be entered in the right tables or
 * it is copied without being repaired or scaled. ResolutionDpi is in none of the tables, because
 * it supplies the scale factor and is checked on its own.
 */
#include "core/settings/DetectionParameters.h"

#include "core/base/SaturatingCast.h"

#include <cmath>

namespace {

// The fields that are lengths scale with the resolution, IntensityLimit (an
// area) with its square; the integer ones are rounded half up.
constexpr float DetectionParameters::* kLinearFloats[] = {
    &DetectionParameters::RadiusLimit,
    &DetectionParameters::FilterAbsDifference,
    &DetectionParameters::SecondaryMaxDistortion,
};
// These appear in no repair table, since an int cannot hold NaN or infinity.
constexpr int DetectionParameters::* kLinearInts[] = {
    &DetectionParameters::MaxShiftX,      &DetectionParameters::MaxShiftY,
    &DetectionParameters::PatternRadiusX, &DetectionParameters::PatternRadiusY,
    &DetectionParameters::PatternMaxDistortion,
};

// A scaled float belongs here as well as in kLinearFloats: this table decides what is repaired,
// the other one what is scaled.
constexpr float DetectionParameters::* kAllFloats[] = {
    &DetectionParameters::QualityLimit,          &DetectionParameters::InputScale,
    &DetectionParameters::InputScaleDivisor,     &DetectionParameters::FinalQualityLimit,
    &DetectionParameters::FinalIntensityLimit,   &DetectionParameters::MergeDistanceLimit,
    &DetectionParameters::MergeRadiusDifference, &DetectionParameters::MergeValleyLimit,
    &DetectionParameters::MergeInnerOvershoot,   &DetectionParameters::MergeRadiusRatio,
    &DetectionParameters::AnalysisContrastLimit, &DetectionParameters::ContrastLimit,
    &DetectionParameters::BorderContrast,        &DetectionParameters::RadiusLimit,
    &DetectionParameters::IntensityLimit,        &DetectionParameters::ReservedFactor,
    &DetectionParameters::NoiseEstimate,         &DetectionParameters::CraterLowerReference,
    &DetectionParameters::CraterUpperReference,  &DetectionParameters::CraterMinContrast,
    &DetectionParameters::CraterMaxRoughness,    &DetectionParameters::CraterMinCenter,
    &DetectionParameters::CraterMinRidge,        &DetectionParameters::CraterRidgeContrast,
    &DetectionParameters::LineQualityLimit,      &DetectionParameters::LineAngleTangent,
    &DetectionParameters::LineSinglePenalty,     &DetectionParameters::LineDoublePenalty,
    &DetectionParameters::NormalizationPoint,    &DetectionParameters::PreMatchNormalizationFactor,
    &DetectionParameters::PatternCentreWeight,   &DetectionParameters::PatternNeighbourWeight,
    &DetectionParameters::PatternMinIntensity,   &DetectionParameters::FitQualityLimit,
    &DetectionParameters::FitQualityProduct,     &DetectionParameters::ScalingFactor,
    &DetectionParameters::FilterAbsDifference,   &DetectionParameters::FilterRelDifferenceX,
    &DetectionParameters::FilterRelDifferenceY,  &DetectionParameters::SecondaryMaxDistortion,
    &DetectionParameters::SecondaryIntensityWeight, &DetectionParameters::ReactivationLimit,
    &DetectionParameters::PickerImageScale,
};
constexpr double DetectionParameters::* kAllDoubles[] = {
    &DetectionParameters::LineRelativeMinimum,
    &DetectionParameters::LineDistanceFactor,
};

// The working value that the forward conversion gives for an independent one.
float ForwardFloat(float independent, long double factor)
{
    // The product is formed in long double and rounded to float once, so repeating the call with
    // the same input gives the same float. BackwardFloat relies on that for its exact comparison.
    return SaturateToFloat(factor * independent);
}

// Independent value back from a working one: divided by the factor unless the
// forward conversion of the copied value already reproduces it.
void BackwardFloat(float working, float& independent, long double factor)
{
    // On entry `independent` already holds a copy of `working`. With 4 at 300 dpi the factor is
    // 0.1, the forward result 0.4 differs from 4, and 4 / 0.1 gives 40.
    if (ForwardFloat(independent, factor) != working)
        independent = SaturateToFloat(working / factor);
}

}  // namespace

void DetectionParameters::CopyFrom(const DetectionParameters& other)
{
    // The qualified call assigns the fields of this class only, ResolutionDpi among them, so a
    // caller that needs its own resolution must save it first.
    DetectionParameters::operator=(other);
}

bool DetectionParameters::ValidResolution(float dpi)
{
    // Infinity would pass the comparison with 0 alone, and the value is used as a divisor.
    return std::isfinite(dpi) && dpi > 0.0f;
}

int DetectionParameters::Sanitize()
{
    const DetectionParameters defaults;
    int replaced = 0;
    // The resolution is repaired first because the factor r below is computed from it.
    if (!ValidResolution(ResolutionDpi)) {
        ResolutionDpi = defaults.ResolutionDpi;
        ++replaced;
    }
    // Defaults hold for the default resolution; a record at another one gets
    // its scaled fields' defaults at its own.
    const long double r = static_cast<long double>(ResolutionDpi) / defaults.ResolutionDpi;
    // At 600 dpi r is 2, so a NaN in RadiusLimit becomes 8 instead of 4, and one in IntensityLimit
    // becomes 2000 * 4 = 8000.
    for (auto field : kAllFloats) {
        if (std::isfinite(this->*field))
            continue;
        long double value = defaults.*field;
        for (auto linear : kLinearFloats)
            if (linear == field)
                value *= r;
        if (field == &DetectionParameters::IntensityLimit)
            value *= r * r;
        this->*field = SaturateToFloat(value);
        ++replaced;
    }
    for (auto field : kAllDoubles) {
        if (!std::isfinite(this->*field)) {
            this->*field = defaults.*field;
            ++replaced;
        }
    }
    return replaced;
}

void DetectionParameters::ScaleInteger(int& working, int& independent, float independentDpi,
                                       bool toIndependent) const
{
    // The ratio is rounded to float before use, and both directions share this rounded value.
    const float g = SaturateToFloat(static_cast<long double>(ResolutionDpi) / independentDpi);
    if (!toIndependent) {
        working = RoundHalfUpTo<int>(static_cast<long double>(g) * independent);
        return;
    }
    // Only `working` is read here. Rounding makes the round trip inexact: 2504 at 3000 dpi becomes
    // 250 at 300 dpi, and 250 converts back to 2500.
    if (RoundHalfUpTo<int>(static_cast<long double>(g) * working) != working)
        independent = RoundHalfUpTo<int>(working / static_cast<long double>(g));
}

void DetectionParameters::ConvertResolution(DetectionParameters& independent, bool toIndependent)
{
    if (!ValidResolution(ResolutionDpi))
        return;
    if (toIndependent) {
        // This cleans the working record itself before the copy, so both records end up with
        // finite values.
        Sanitize();
        independent.CopyFrom(*this);
        // The copy brought the working resolution along; it has to be replaced before r is
        // computed below.
        independent.ResolutionDpi = kReferenceDpi;
    } else {
        // The check is needed in this direction only, since the other one overwrites that
        // resolution.
        if (!ValidResolution(independent.ResolutionDpi))
            return;
        const float ownDpi = ResolutionDpi;
        CopyFrom(independent);
        Sanitize();  // at the independent record's resolution, before scaling
        ResolutionDpi = ownDpi;
    }

    // Both directions work from the sanitized copy: in this record when
    // deriving it, in the independent one when deriving that.
    const long double r = static_cast<long double>(ResolutionDpi) / independent.ResolutionDpi;
    for (auto field : kLinearFloats) {
        if (toIndependent)
            BackwardFloat(this->*field, independent.*field, r);
        else
            this->*field = ForwardFloat(this->*field, r);
    }
    if (toIndependent)
        BackwardFloat(IntensityLimit, independent.IntensityLimit, r * r);
    else
        IntensityLimit = ForwardFloat(IntensityLimit, r * r);
    for (auto field : kLinearInts) {
        if (toIndependent) {
            ScaleInteger(this->*field, independent.*field, independent.ResolutionDpi, true);
        } else {
            // After the copy the field holds the independent value, which serves as the source
            // here; the independent record is not written in this direction.
            int reference = this->*field;
            ScaleInteger(this->*field, reference, independent.ResolutionDpi, false);
        }
    }
}
