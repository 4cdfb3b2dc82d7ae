#pragma once

#include <array>

// DetectionParameters: every numeric parameter of image analysis in one plain
// record, with the defaults a new experiment starts from.
//
// It covers image preparation, both spot detectors, crater spots, spot merging,
// line detection, normalization, pair matching (primary matcher, selection
// filter, mesh, secondary matcher), multi-matching, pick lists and the scanner
// resolution. Lengths are in pixels and areas in square pixels at ResolutionDpi;
// the experiment's settings keep a second, resolution-independent record at
// kReferenceDpi and convert between the two with ConvertResolution. The
// computations only read the record.
//
// Some fields (the first detector's quality settings, spot merging and line
// detection) are edited, stored and copied like the others although no current
// detector reads them; the Reserved fields have no setting at all but are kept
// and copied with their defaults so that stored records stay compatible.
class DetectionParameters {
public:
    // The resolution of the resolution-independent record, dots per inch.
    static constexpr float kReferenceDpi = 3000.0f;

    DetectionParameters() = default;
    DetectionParameters(const DetectionParameters&) = default;
    DetectionParameters& operator=(const DetectionParameters&) = default;
    virtual ~DetectionParameters() = default;

    // Copies every field of another record (the settings' extended record
    // derives from this one and adds its own fields).
    virtual void CopyFrom(const DetectionParameters& other);

    // Converts between this working record and the resolution-independent one.
    // toIndependent false: this record takes every field of `independent` but
    // keeps its own ResolutionDpi, and the resolution-dependent fields are
    // scaled by r = ResolutionDpi / independent.ResolutionDpi (r squared for
    // IntensityLimit; integers rounded half up). toIndependent true:
    // `independent` takes every field of this record at kReferenceDpi, and each
    // scaled field is divided back unless the forward conversion already gives
    // the working value (r = 1, or a zero value). Both records stay unchanged
    // when either resolution is not a positive finite number.
    void ConvertResolution(DetectionParameters& independent, bool toIndependent);

    // The conversion of one integer field of this working record: working =
    // floor(g * independent + 0.5) with g = ResolutionDpi / independentDpi as a
    // float, or, toIndependent, independent = floor(working / g + 0.5) unless
    // the forward conversion already gives the working value. Results saturate
    // at the int range. Used by ConvertResolution only.
    void ScaleInteger(int& working, int& independent, float independentDpi, bool toIndependent) const;

    // Replaces every float or double field that is not finite (NaN or
    // infinite, e.g. from a damaged settings row) by its default, so that no
    // such value reaches an integer conversion or a comparison. Returns the
    // number of fields replaced.
    int Sanitize();

    // Field by field; NaN fields compare unequal as everywhere.
    bool operator==(const DetectionParameters&) const = default;

    // True when a resolution can be used: positive and finite.
    static bool ValidResolution(float dpi);

    // ---- image preparation
    bool CalibRotated = false;
    int BorderToAdd = 0;
    int MedianFilterRadius = 3;
    int LowPassFilterRadius = 3;
    int ManualScalingFactor = 0;
    std::array<int, 6> ReservedInts = {3, 30, 2, 3, 0, 4};
    int SpotCountWarningLimit = 5000;

    // ---- first detector's quality settings
    float QualityLimit = 0.01f;
    float InputScale = 2600.0f;
    float InputScaleDivisor = 6.0f;
    float FinalQualityLimit = 0.1f;
    float FinalIntensityLimit = 0.0f;

    // ---- spot merging
    float MergeDistanceLimit = 2.3f;
    float MergeRadiusDifference = 2.001f;
    float MergeValleyLimit = 0.95f;
    float MergeInnerOvershoot = 3.5f;
    float MergeRadiusRatio = 2.0f;
    bool ReservedFlag1 = true;

    // ---- spot detection limits, relative to the image noise
    float AnalysisContrastLimit = 0.0f;
    float ContrastLimit = 10.0f;
    float BorderContrast = 0.2f;
    float RadiusLimit = 4.0f;        // pixels; scales with the resolution
    float IntensityLimit = 2000.0f;  // square pixels x noise; scales with its square
    float ReservedFactor = 1.5f;
    float NoiseEstimate = 0.0f;      // 0 = estimate it from the image
    bool ReservedFlag2 = true;
    bool StrictRotationIndependence = false;

    // ---- crater spots
    bool CraterDetection = false;
    float CraterLowerReference = 50.0f;
    float CraterUpperReference = 99.0f;
    float CraterMinContrast = 0.25f;
    float CraterMaxRoughness = 0.5f;
    float CraterMinCenter = 60.0f;
    float CraterMinRidge = 75.0f;
    float CraterRidgeContrast = 15.0f;
    bool SpotDetection3 = false;

    // ---- line detection
    int LineMaxRadius = 8;
    float LineQualityLimit = 0.01f;
    double LineRelativeMinimum = 0.8;
    double LineDistanceFactor = 4.0;
    int LineMinSpotCount = 4;
    float LineAngleTangent = 0.25f;
    float LineSinglePenalty = 0.4f;
    float LineDoublePenalty = 0.6f;

    // ---- normalization
    float NormalizationPoint = 95.0f;
    float PreMatchNormalizationFactor = 1.0f;
    bool RunMfaNormalization = true;
    bool SkipPairMatchNormalization = false;
    bool UseSecondaryVectors = false;

    // ---- primary matcher; the shifts, radii and distortion scale with the resolution
    int MaxShiftX = 250;
    int MaxShiftY = 250;
    int PatternRadiusX = 250;
    int PatternRadiusY = 250;
    int PatternSize = 10;
    int PatternMaxDistortion = 30;
    float PatternCentreWeight = 50.0f;
    float PatternNeighbourWeight = 25.0f;
    float PatternMinIntensity = 10.0f;
    float FitQualityLimit = 0.0f;
    float FitQualityProduct = 0.0f;
    float ScalingFactor = 1.0f;
    float FilterAbsDifference = 10.0f;  // pixels; scales with the resolution
    float FilterRelDifferenceX = 20.0f;
    float FilterRelDifferenceY = 20.0f;

    // ---- mesh and secondary matcher
    int MeshMinSpots = 10;
    int MeshLogGridSize = 6;
    float SecondaryMaxDistortion = 50.0f;  // pixels; scales with the resolution
    float SecondaryIntensityWeight = 30.0f;
    float ReactivationLimit = -1.0f;

    // ---- multi-matching, storage, pick lists, scanner
    bool ThreePhaseMultiMatch = true;
    bool StoreInactiveSpots = false;
    float PickerImageScale = 0.0f;
    int PickXOffset = 0;
    int PickYOffset = 0;
    int PickRotation = 0;
    float ResolutionDpi = 300.0f;
};
