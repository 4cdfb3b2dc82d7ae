// The table of the experiment's settings: keys, labels, tabs and help texts
// as the settings pages, the stored rows and the report show them. The texts
// are the program's own and stay as they are, spelling included: stored
// profiles and reports of older versions carry them.
#include "core/settings/SettingDefinition.h"
#include "core/settings/SettingLimits.h"

#include <limits>

namespace {

using CP = CoreParameters;
namespace limits = setting_limits;
using namespace std::string_view_literals;

// A row that names no maximum of its own gets this one, the largest finite float, about 3.4e38.
// Infinity and larger doubles lie above it, so a number that passes the check against it still
// fits a float field. Widening it to double loses nothing, since every float is exactly
// representable as a double.
constexpr double kNoMaximum = std::numeric_limits<float>::max();
// The default members give min 1 and max 0, so Exists() is false. What marks the missing range is
// min above max, not zeros: Range(0, 0) would exist and admit only 0. A row with this range can
// still be capped by its maximum, as "Normalization point" is at 100.
constexpr SettingRange kNoRange{};

// The F overloads let the compiler pick the SettingField alternative from the declared type of the
// member, so no row states its type. If a member of CoreParameters changes from int to float, its
// row follows without an edit. Pointers to members of different types do not convert into each
// other, so a member of a type without an overload stops the build instead of being read wrongly.
constexpr SettingField F(bool CP::* p) { return p; }
// An integer setting is still handled as a double outside its field, which loses nothing for a
// 32-bit int. On the way back the fraction is cut off, so 3.9 becomes 3.
constexpr SettingField F(int CP::* p) { return p; }
// Reading a float field as a double is exact, but a decimal such as 0.1 is already rounded in the
// float and shows up as about 0.1000000015 once widened.
constexpr SettingField F(float CP::* p) { return p; }
// A double field could hold more than kNoMaximum, yet it is capped there like the other types,
// because the maximum belongs to the row and not to the field's type.
constexpr SettingField F(double CP::* p) { return p; }

// Builds one row, with the arguments ordered for the table: range comes before maximum because
// many rows have a range and only two a maximum. A row with a maximum but no range must therefore
// pass kNoRange in between. A plain literal given as help is measured up to its first zero byte,
// so a text of options must be a string_view made with the sv suffix, which counts the embedded
// zeros. Without it only "#RADIO#" would arrive and the options would be lost.
SettingSpec S(const char* key, SettingField field, int tab, const char* label, std::string_view help,
              SettingRange range = kNoRange, double maximum = kNoMaximum)
{
    // The values are matched to the members of SettingSpec by position, with maximum ahead of
    // range, the reverse of the parameters. Key and label have the same type, so exchanging them
    // would still compile. Nothing is copied but pointers and lengths, so the texts must live as
    // long as the table, as string literals do.
    return {key, field, tab, label, help, maximum, range};
}

// States inclusive bounds, with the power by which they follow the resolution. Power 0 keeps them
// fixed. Power 1 is for lengths: "Radius limit" with 2 to 10 at 300 dpi allows 4 to 20 at 600 dpi.
// Power 2 is for values that grow with the area: "Intensity limit" with 0 to 5000 at 300 dpi
// allows 0 to 20000 at 600 dpi. A length given without its power would be held to the 300 dpi
// bounds at every resolution.
constexpr SettingRange Range(double min, double max, int resolutionPower = 0)
{
    // The bounds are neither sorted nor checked. Range(10, 2) would compile and give a range whose
    // Exists() is false, so the row would count as having no range instead of raising an error.
    return {min, max, resolutionPower};
}

// For rows without a help text. A default string_view has size 0 and a null data pointer, so code
// that shows the help must go by its size and not pass data() on as a C string.
constexpr std::string_view kNoHelp{};

// Options of the match-matrix mode, in value order.
constexpr std::string_view kMatchMatrixHelp =
    "#RADIO#\0"
    "Do not change the match matrix - use existing matches only\0"
    "Full - every gel with every gel\0"
    "In group only - between gels from the same group\0"
    "First group with others - between gels from the same group and the first group\0"
    "Time series - between gels from the same group and the previous group\0"
    "\0"sv;

// Lists the rows in the order in which users of the table see them, which is not the order of the
// tabs: 3, 6 and 7 stand between 13 and 14. Keys must be unique, because stored values are found
// by key alone and two rows with one key would share a value. A key must also keep its spelling,
// as in "QU_NORAMLIZ_FACTOR": under a corrected key the rows already stored would no longer be
// found, and a comparison with a profile would use the default instead.
std::vector<SettingSpec> MakeSpecs()
{
    // Both resolution rows bound the same quantity and must change together. An inch has 25400
    // micrometres, so the largest resolution, 20000 dpi, gives the smallest pixel, 1.27, and 10
    // dpi gives the largest, 2540. The match matrix value is the position of its option, from 0
    // for existing matches only to 4 for the time series. An option inserted among them would
    // change what stored numbers mean, so a new one belongs at the end, before the lone zero byte
    // that closes the list.
    return {
        // 1 Miscellaneous
        // Every length in pixels follows the resolution.
        S("MS_RESOL_DPI_DBASE", F(&CP::ResolutionDpi), 1, "Image resolution DPI",
          "Scanner resolution of the gel images in dots per inch (dpi)",
          Range(limits::kMinResolutionDpi, limits::kMaxResolutionDpi)),
        S(nullptr, MicrometresPerPixelField{}, 1, "Image resolution um/pix",
          "Scanner resolution of the gel images in micrometer per pixel",
          Range(25400.0 / limits::kMaxResolutionDpi, 25400.0 / limits::kMinResolutionDpi)),
        S("MS_CALIB_ROTATED", F(&CP::CalibRotated), 1, "MW calibration axis",
          "Use x-axis for molecular weight calibration instead of y-axis."),
        // 2 Source tuning
        S("ST_BORDER_TO_ADD", F(&CP::BorderToAdd), 2, "Border",
          "For images with usefull spots close to the borders, add 40 pixels of border",
          Range(0, limits::kMaxBorderToAdd)),
        S("ST_MEDIAN_FILT_R", F(&CP::MedianFilterRadius), 2, "Radius of circular median filter",
          "May be enlarged for very noisy or dusty images, default is '3'.", Range(0, limits::kMaxFilterRadius)),
        S("ST_LOW_PASS_FILT_R", F(&CP::LowPassFilterRadius), 2, "Maximal radius of low-pass filter",
          "May be made smaller for low-resolution (e.g. 100dpi) 8 bit images, default is '3'.",
          Range(0, limits::kMaxFilterRadius)),
        S("ST_MNL_SCL_FCTR", F(&CP::ManualScalingFactor), 2, "Manual scaling factor",
          "(0..1000) Vertical scaling factor for image data; If '0', the image data is scaled automatically to 16 "
          "bit.",
          Range(0, 1000)),
        // 4 Spot detection
        S("MS_STORE_INACTIVE", F(&CP::StoreInactiveSpots), 4, "Store inactive spots",
          "Store spots discarded during spot-detection in database, so that they can be reactivated later"),
        S("ENABLE_SD3", F(&CP::SpotDetection3), 4, "Enable Spot Detection 3", kNoHelp),
        S("SD_RADIUS_LIMIT", F(&CP::RadiusLimit), 4, "Radius limit", "(2..10) Minimum spot radius", Range(2, 10, 1)),
        S("SD_INTENSITY_LIMIT", F(&CP::IntensityLimit), 4, "Intensity limit",
          "(0..5000) Minimum intensity (volume above base level) relative to noise level", Range(0, 5000, 2)),
        S("SD_CONTRAST_LIMIT", F(&CP::ContrastLimit), 4, "Contrast limit",
          "(0..50) Minimum contrast (height above base level) relative to the noise level", Range(0, 50)),
        S("SD_AN_CONTR_LIMIT", F(&CP::AnalysisContrastLimit), 4, "Analysis contrast limit",
          "(0..50) Spots with a contrast below this limit are not analyzed or stored", Range(0, 50)),
        S("SD_BORDER_CONTRAST", F(&CP::BorderContrast), 4, "Border contrast",
          "(0..5) Minimum contrast between top and border of a spot relative to the noise level", Range(0, 5)),
        S("SD_NUM_SPOTS_LIMIT", F(&CP::SpotCountWarningLimit), 4, "Active spots warning limit",
          "Show warning message if the number of spots per gel exceeds the limit"),
        S("SD_NOISE_ESTIMATE", F(&CP::NoiseEstimate), 4, "Manual noise estimate",
          "(0..1000) If not '0', this value is used as noise estimate.", Range(0, 1000)),
        S("SD_ROTATION_INDEPEN", F(&CP::StrictRotationIndependence), 4, "Strict rotation indep.",
          "Force strict rotation Independence. This has significant effects only on artificial images."),
        // 5 Crater-spot detection
        S("ENABLE_CRATER_DETEC", F(&CP::CraterDetection), 5, "Enable crater-spot detection", kNoHelp),
        S("CD_LOWER_REFERENCE", F(&CP::CraterLowerReference), 5, "Lower Reference",
          "(50) Lower intensity reference for crater spots in % histogram"),
        S("CD_UPPER_REFERENCE", F(&CP::CraterUpperReference), 5, "Upper Reference",
          "(99) Upper intensity reference for crater spots in % histogram"),
        S("CD_MIN_CONTRAST", F(&CP::CraterMinContrast), 5, "Min Contrast",
          "(0.5) Minimum contrast of crater spots relative to the noise level"),
        S("CD_MAX_ROUGHNESS", F(&CP::CraterMaxRoughness), 5, "Max Roughness",
          "(1) Maximum roughness of crater spots relative to the noise level"),
        S("CD_MIN_CENTER", F(&CP::CraterMinCenter), 5, "Min Center",
          "(60) Minimum intensity of the crater center (0=lower, 100=upper reference)"),
        S("CD_MIN_RIDGE", F(&CP::CraterMinRidge), 5, "Min Ridge",
          "(75) Minimum intensity of the crater ridge (0=lower, 100=upper reference)"),
        S("CD_RIDGE_CONTRAST", F(&CP::CraterRidgeContrast), 5, "Ridge Contrast",
          "(15) Maximum contrast of the crater ridge in % of upper-lower reference"),
        // 8 Normalization
        S("QU_NORMALIZ_POINT", F(&CP::NormalizationPoint), 8, "Normalization point",
          "The smallest spot, that is larger than the given percentage of all spots, gets intensity 1.", kNoRange,
          100),
        S("QU_NORAMLIZ_FACTOR", F(&CP::PreMatchNormalizationFactor), 8, "Pre-match normalization factor",
          "User defined factor to scale pre-match normalization to a more appropriate range."),
        // Each of the two keeps its own key. Older versions stored both
        // under "QU_NORMALIZ_MFA" and read that row into "Skip pair match
        // normalization" only; it still goes there, so a database of theirs
        // shows and computes what it did. "Run MFA normalization" was never
        // read back then (it followed the MFA mode), so no stored row of
        // theirs can mean it.
        S("QU_NORMALIZ_MFA", F(&CP::SkipPairMatchNormalization), 8, "Skip pair match normalization",
          "Almost always 'unchecked' for non-MFA or mixed MFA/Standard experiments."),
        S(kRunMfaNormalizationKey, F(&CP::RunMfaNormalization), 8, "Run MFA normalization",
          "Almost always 'checked' for MFA experiments with IPS based normalization."),
        S("QU_NORMALIZ_USESCND", F(&CP::UseSecondaryVectors), 8, "Use secondary vectors",
          "Use secondary vectors in pair match based normalization."),
        // 9 Match matrix
        S("MS_MATCHMATRIX_MODE", F(&CP::MatchMatrixMode), 9, "Match matrix creation", kMatchMatrixHelp),
        // 10 Primary matcher
        S("PM_MAX_SHIFT_X", F(&CP::MaxShiftX), 10, "Maximum shift in X",
          "Maximum horizontal shift between two gels in pixels (half edge length of search square)",
          Range(0, limits::kMaxMatcherLength, 1)),
        S("PM_MAX_SHIFT_Y", F(&CP::MaxShiftY), 10, "Maximum shift in Y",
          "Maximum vertical shift between two gels in pixels (half edge length of search square)",
          Range(0, limits::kMaxMatcherLength, 1)),
        S("PM_PATT_RADIUS_X", F(&CP::PatternRadiusX), 10, "Pattern radius in X",
          "Maximum horizontal radius of a spot pattern (half axis of search ellipse)",
          Range(0, limits::kMaxMatcherLength, 1)),
        S("PM_PATT_RADIUS_Y", F(&CP::PatternRadiusY), 10, "Pattern radius in Y",
          "Maximum vertical radius of a spot pattern (half axis of search ellipse)",
          Range(0, limits::kMaxMatcherLength, 1)),
        S("PM_PATT_SIZE", F(&CP::PatternSize), 10, "Pattern size", "Maximum number of neighbours in a spot pattern",
          Range(0, limits::kMaxPatternSize)),
        S("PM_PATT_MIN_INTN", F(&CP::PatternMinIntensity), 10, "Pattern minimal intensity",
          "Minimum intensity of a neighbour in a pattern relative to the center spot in %"),
        S("PM_PATT_MAX_DISTORT", F(&CP::PatternMaxDistortion), 10, "Pattern maximal distortion",
          "Maximum spatial distortion of a spot pattern in pixels", Range(0, limits::kMaxMatcherLength, 1)),
        S("PM_SCALING_FACTOR", F(&CP::ScalingFactor), 10, "Scaling factor",
          "Scaling factor for different sized images"),
        S("PM_FIT_QUALITY", F(&CP::FitQualityLimit), 10, "Fit quality limit",
          "Quality level of the fit, used for both directions during mutual best fit test."),
        S("PM_FIT_QUAL_PROD", F(&CP::FitQualityProduct), 10, "Fit quality limit product",
          "Minimum product of quality levels in both directions"),
        S("PM_FILT_ABS_DIFF", F(&CP::FilterAbsDifference), 10, "Filter absolute difference",
          "Selection filter: maximum absolute difference of neighbouring vectors in pixels"),
        S("PM_FILT_REL_DIFF_X", F(&CP::FilterRelDifferenceX), 10, "Filter relativ difference in X",
          "Selection filter: maximum relative difference of neighbouring vectors in % (horizontal)"),
        S("PM_FILT_REL_DIFF_Y", F(&CP::FilterRelDifferenceY), 10, "Filter relativ difference in Y",
          "Selection filter: maximum relative difference of neighbouring vectors in % (vertical)"),
        // 11 Secondary matcher
        S("SM_MIN_NUM_SPOTS", F(&CP::MeshMinSpots), 11, "Minimum number of spots",
          "Minimum number of spots used to create one mesh vertex", Range(1, limits::kMaxMeshMinSpots)),
        S("SM_LOG_GRID_SIZE", F(&CP::MeshLogGridSize), 11, "Logarithm of grid size",
          "Base 2 logarithm of the size of the created warping mesh cells",
          Range(limits::kMinMeshLogGridSize, limits::kMaxMeshLogGridSize)),
        S("SM_MAX_DISTORTION", F(&CP::SecondaryMaxDistortion), 11, "Maximum distortion",
          "Maximum deviation of a spots position from the transformed position of the matching spot",
          Range(0, limits::kMaxMatcherLength, 1)),
        S("SM_REACTIV_LIMIT", F(&CP::ReactivationLimit), 11, "Reactivation limit",
          "Quality limit for reactivation of spots"),
        // 12 Multi matcher
        S("ENABLE_3_PHASE_MM", F(&CP::ThreePhaseMultiMatch), 12, "Use 3 Phase Multimatcher",
          "Match first inside groups and then between groups."),
        // 13 Average gels
        S("MS_ENABLE_AVERAGE", F(&CP::CreateAverageGelImages), 13, "Create average gel images", kNoHelp),
        S("MS_ENABLE_GAUSS_AVE", F(&CP::ArtificialAverageImage), 13, "Artificial average image",
          "Artificial average images are calculated by averaging the matched spots of a group."),
        S("MS_AVE_SPOT_PERCENT", F(&CP::AverageSpotPercentage), 13, "Average spot percentage",
          "Required amount (in %) of gels in a group that have to contain a spot in order to create an average spot",
          Range(0, 100), 100),
        // 3 (no name): the first detector's quality settings
        S(nullptr, F(&CP::QualityLimit), 3, "Quality Limit",
          "Minimum quality a spot must have to be stored as result"),
        S(nullptr, F(&CP::InputScale), 3, "Input scale factor",
          "Spot quality is measured in terms of an intensity difference. The difference is scales to -1..1 using "
          "spotDtct_SclInpt and ..."),
        S(nullptr, F(&CP::InputScaleDivisor), 3, "Input scale factor div.",
          "... then multiplied by spotDtct_SclFctr. The value should be chosen such, that good spots have a quality "
          "between 0.5 and 2"),
        S(nullptr, F(&CP::FinalQualityLimit), 3, "Final quality limit",
          "Quality Limit applied after merging and line detection usually larger than quality limit"),
        S(nullptr, F(&CP::FinalIntensityLimit), 3, "Final intensity limit",
          "Intensity Limit applied after merging and line detection usually larger than intensity limit"),
        // 6 SpotMerging
        S(nullptr, F(&CP::MergeDistanceLimit), 6, "Distance limit",
          "Maximum Distance of spot centers\nA value of '2.3' allows at most a chess knight's move."),
        S(nullptr, F(&CP::MergeRadiusDifference), 6, "Maximum radius difference",
          "Maximum difference of spot radii"),
        S(nullptr, F(&CP::MergeValleyLimit), 6, "Quality limit",
          "Maximum intensity valley depth between the spot centers, compared to the intensity of the fainter spot"),
        S(nullptr, F(&CP::MergeInnerOvershoot), 6, "Inner spot overshot",
          "Maximum number of pixels an inner spot may overshoot an outer spot"),
        S(nullptr, F(&CP::MergeRadiusRatio), 6, "Maximum radius",
          "Maximum size of the outer spot, compared to the inner spot"),
        // 7 (no name): line detection
        S(nullptr, F(&CP::LineMaxRadius), 7, "Maximum radius", "Maximum radius a spot may have to be part of a line"),
        S(nullptr, F(&CP::LineQualityLimit), 7, "Quality limit",
          "Mimimum quality a spot must have to be part of a line. This helps to avoid building up lines out of very "
          "faint spots in the white area"),
        S(nullptr, F(&CP::LineRelativeMinimum), 7, "Relative mininum",
          "Fraction of the mean intensity of two spots that any pixel on a straight line between the two spots must "
          "have."),
        S(nullptr, F(&CP::LineDistanceFactor), 7, "Distance factor",
          "Maximum Distance of two spots in multiples of the sum of the radii of the two spots."),
        S(nullptr, F(&CP::LineMinSpotCount), 7, "Minimum spot number", "Minimum number of connected spots in a line"),
        S(nullptr, F(&CP::LineAngleTangent), 7, "Angular deviation tangent",
          "Tangent of the maximum angular deviation of the vertical or horizontal. A value of '0.25' is approx +- 15 "
          "Deg"),
        S(nullptr, F(&CP::LineSinglePenalty), 7, "Single penalty",
          "Quality penalty for spots, that are member of a horizonzal XOR a vertical line"),
        S(nullptr, F(&CP::LineDoublePenalty), 7, "Double penalty",
          "Quality penalty for spots, that are member of a horizonzal AND a vertical line"),
        // 14 Picker interface
        S("PI_CAMERA_SCAL_FACT", F(&CP::PickerImageScale), 14, "Picker image scaling factor",
          "Factor, by which camera images are scaled up for matching.", Range(0, limits::kMaxPickerImageScale)),
        S("PI_ROT", F(&CP::PickRotation), 14, "Rotation", "Rotation for pick list export coordinates."),
        S("PI_X_OFFSET", F(&CP::PickXOffset), 14, "X-Shift",
          "Shift in x-axis for pick list export (in picker image pixels). Shifting is done after rotation."),
        S("PI_Y_OFFSET", F(&CP::PickYOffset), 14, "Y-Shift",
          "Shift in y-axis for pick list export (in picker image pixels)."),
    };
}

}  // namespace

// Gives every caller the same table. Each SettingDefinition keeps a pointer to its row, so the
// rows must stay at their addresses for as long as any definition exists; the const vector sees to
// that, since it cannot grow or be reordered.
const std::vector<SettingSpec>& SettingSpecs()
{
    // Built on the first call, not at program start, so code that runs during the static
    // initialization of another source file also gets a complete table. The language guarantees
    // that simultaneous first calls build it once, with the others waiting for the result.
    static const std::vector<SettingSpec> specs = MakeSpecs();
    // Handed out by reference: pointers to the rows of a returned copy would dangle as soon as
    // that copy was destroyed.
    return specs;
}
