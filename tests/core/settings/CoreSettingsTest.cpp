// The settings table and its values without a database: the 74 definitions,
// their defaults in live and stored form, their texts and the checks a value
// must pass before it is stored.
#include "core/settings/CoreSettings.h"
#include "core/experiment/Experiment.h"
#include "tests/support/RecordingCore.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <set>
#include <string>

namespace {

// GoogleTest builds a fresh fixture object for each test, so a value set in one test is gone in
// the next. The tests start from the settings of a new experiment, and most reach a definition by
// its label through Def.
class CoreSettingsTest : public ::testing::Test {
protected:
    CoreSettings& Settings() { return experiment_->Settings(); }
    // The label must match the table letter for letter, since it is the lookup key here. The check
    // streams the label so that a failure names the setting that was asked for. It is an EXPECT
    // because GoogleTest's ASSERT macros return without a value and cannot be used in a function
    // that returns a reference.
    SettingDefinition& Def(const std::string& label)
    {
        SettingDefinition* d = Settings().FindByLabel(label);
        EXPECT_NE(d, nullptr) << label;
        return *d;
    }

    // Must stay declared before experiment_: members are initialized in declaration order, and the
    // initializer below calls NewExperiment on this object. It also records the questions put to
    // the user, which the commit test reads back from askCalls.
    RecordingCore core_;
    // Plain pointer that the fixture does not delete.
    Experiment* experiment_ = core_.NewExperiment();
};

TEST_F(CoreSettingsTest, TheTableHasItsSeventyFourDefinitionsInOrder)
{
    const auto& defs = Settings().Definitions();
    // ASSERT rather than EXPECT, because front() and back() below are undefined on an empty
    // container.
    ASSERT_EQ(defs.size(), 74u);
    EXPECT_STREQ(defs.front().Label(), "Image resolution DPI");
    EXPECT_STREQ(defs.back().Label(), "Y-Shift");
    // Counts the definitions that have a key. With 55 of 74 keyed, 19 have a null key, so code
    // that walks the table must test Key() before using it.
    int keyed = 0;
    // A multiset keeps duplicates. Copying it into a set at the end drops them, so the two sizes
    // agree exactly when no key occurs twice.
    std::multiset<std::string> keys;
    for (const SettingDefinition& d : defs) {
        if (d.Key() != nullptr) {
            ++keyed;
            keys.insert(d.Key());
            // Keys are stored in a 20-character column.
            EXPECT_LE(std::string(d.Key()).size(), 20u) << d.Key();
        }
        EXPECT_GE(d.Tab(), 1);
        EXPECT_LE(d.Tab(), 14);
    }
    EXPECT_EQ(keyed, 55);
    // Every key is its own: a key shared by two settings stores one of them
    // into the other.
    EXPECT_EQ(std::set<std::string>(keys.begin(), keys.end()).size(), keys.size());
}

TEST_F(CoreSettingsTest, DefinitionsCarryTheirKeysTypesTabsDefaultsAndHelp)
{
    // Expected properties of one definition. helpStart is compared as a prefix only, so the rest
    // of a help text can change without touching this table.
    struct Row {
        const char* label;
        const char* key;  // "" for none
        SettingType type;
        int tab;
        const char* text;
        const char* helpStart;
    };
    // A selection from the table, with text exactly as GetText formats it: booleans as TRUE or
    // FALSE, and 84.6667 for 25400 / 300, the micrometres in an inch divided by the default dpi.
    // The rows with an empty key include those of tabs 3, 6 and 7 and the um/pix setting, which
    // expresses the same resolution as the dpi setting above it.
    const Row rows[] = {
        {"Image resolution DPI", "MS_RESOL_DPI_DBASE", SettingType::Float, 1, "300",
         "Scanner resolution of the gel images in dots per inch (dpi)"},
        {"Image resolution um/pix", "", SettingType::Float, 1, "84.6667", "Scanner resolution of the gel images in micrometer"},
        {"MW calibration axis", "MS_CALIB_ROTATED", SettingType::Bool, 1, "FALSE", "Use x-axis"},
        {"Border", "ST_BORDER_TO_ADD", SettingType::Int, 2, "0", "For images with usefull spots"},
        {"Radius of circular median filter", "ST_MEDIAN_FILT_R", SettingType::Int, 2, "3", "May be enlarged"},
        {"Manual scaling factor", "ST_MNL_SCL_FCTR", SettingType::Int, 2, "0", "(0..1000) Vertical"},
        {"Enable Spot Detection 3", "ENABLE_SD3", SettingType::Bool, 4, "FALSE", ""},
        {"Radius limit", "SD_RADIUS_LIMIT", SettingType::Float, 4, "4", "(2..10) Minimum spot radius"},
        {"Intensity limit", "SD_INTENSITY_LIMIT", SettingType::Float, 4, "2000", "(0..5000)"},
        {"Border contrast", "SD_BORDER_CONTRAST", SettingType::Float, 4, "0.2", "(0..5)"},
        {"Active spots warning limit", "SD_NUM_SPOTS_LIMIT", SettingType::Int, 4, "5000", "Show warning"},
        {"Strict rotation indep.", "SD_ROTATION_INDEPEN", SettingType::Bool, 4, "FALSE", "Force strict"},
        {"Min Contrast", "CD_MIN_CONTRAST", SettingType::Float, 5, "0.25", "(0.5) Minimum contrast"},
        {"Ridge Contrast", "CD_RIDGE_CONTRAST", SettingType::Float, 5, "15", "(15)"},
        {"Normalization point", "QU_NORMALIZ_POINT", SettingType::Float, 8, "95", "The smallest spot"},
        {"Pre-match normalization factor", "QU_NORAMLIZ_FACTOR", SettingType::Float, 8, "1", "User defined"},
        {"Skip pair match normalization", "QU_NORMALIZ_MFA", SettingType::Bool, 8, "FALSE", "Almost always 'unchecked'"},
        {"Run MFA normalization", "QU_NORMALIZ_RUN_MFA", SettingType::Bool, 8, "TRUE", "Almost always 'checked'"},
        {"Match matrix creation", "MS_MATCHMATRIX_MODE", SettingType::Int, 9, "1", "#RADIO#"},
        {"Maximum shift in X", "PM_MAX_SHIFT_X", SettingType::Int, 10, "250", "Maximum horizontal shift"},
        {"Pattern size", "PM_PATT_SIZE", SettingType::Int, 10, "10", "Maximum number of neighbours"},
        {"Pattern maximal distortion", "PM_PATT_MAX_DISTORT", SettingType::Int, 10, "30", "Maximum spatial"},
        {"Filter relativ difference in Y", "PM_FILT_REL_DIFF_Y", SettingType::Float, 10, "20", "Selection filter"},
        {"Logarithm of grid size", "SM_LOG_GRID_SIZE", SettingType::Int, 11, "6", "Base 2 logarithm"},
        {"Reactivation limit", "SM_REACTIV_LIMIT", SettingType::Float, 11, "-1", "Quality limit for reactivation"},
        {"Use 3 Phase Multimatcher", "ENABLE_3_PHASE_MM", SettingType::Bool, 12, "TRUE", "Match first inside"},
        {"Average spot percentage", "MS_AVE_SPOT_PERCENT", SettingType::Int, 13, "50", "Required amount"},
        {"Quality Limit", "", SettingType::Float, 3, "0.01", "Minimum quality a spot"},
        {"Input scale factor", "", SettingType::Float, 3, "2600", "Spot quality is measured"},
        {"Distance limit", "", SettingType::Float, 6, "2.3", "Maximum Distance of spot centers"},
        {"Maximum radius difference", "", SettingType::Float, 6, "2.001", "Maximum difference of spot radii"},
        {"Relative mininum", "", SettingType::Double, 7, "0.8", "Fraction of the mean"},
        {"Distance factor", "", SettingType::Double, 7, "4", "Maximum Distance of two spots"},
        {"Minimum spot number", "", SettingType::Int, 7, "4", "Minimum number of connected"},
        {"Double penalty", "", SettingType::Float, 7, "0.6", "Quality penalty for spots, that are member of a horizonzal AND"},
        {"Picker image scaling factor", "PI_CAMERA_SCAL_FACT", SettingType::Float, 14, "0", "Factor, by which"},
        {"Rotation", "PI_ROT", SettingType::Int, 14, "0", "Rotation for pick list"},
        {"Y-Shift", "PI_Y_OFFSET", SettingType::Int, 14, "0", "Shift in y-axis"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.label);
        SettingDefinition& d = Def(row.label);
        // EXPECT_STREQ treats a null pointer and an empty string as different, so a null key is
        // mapped to "" before the comparison.
        EXPECT_STREQ(d.Key() == nullptr ? "" : d.Key(), row.key);
        EXPECT_EQ(d.Type(), row.type);
        EXPECT_EQ(d.Tab(), row.tab);
        EXPECT_EQ(d.GetText(), row.text);
        // Cuts the help to the length of the expected start. A help text shorter than that is
        // returned whole and then fails the comparison.
        EXPECT_EQ(std::string(d.Help().substr(0, std::string(row.helpStart).size())), row.helpStart);
        // An empty helpStart would match any help text in the prefix check, so this line makes it
        // mean that there is no help at all, as for "Enable Spot Detection 3".
        EXPECT_EQ(d.Help().empty(), std::string(row.helpStart).empty());
    }
}

TEST_F(CoreSettingsTest, TabsThreeAndSevenHaveNoName)
{
    EXPECT_STREQ(SettingsTabName(1), "Miscellaneous");
    EXPECT_STREQ(SettingsTabName(6), "SpotMerging");
    EXPECT_STREQ(SettingsTabName(14), "Picker interface");
    // Two kinds of tab give null: 3 and 7, which lie inside the range 1 to 14 and do hold
    // settings, and numbers outside that range. A caller must check for null before using the name
    // as a string.
    for (int tab : {0, 3, 7, 15, -1, 16})
        EXPECT_EQ(SettingsTabName(tab), nullptr) << tab;
}

TEST_F(CoreSettingsTest, MatchMatrixCreationListsFiveOptionsAndCountsFromOneOnceAsked)
{
    // The value of this setting is an index into its options that counts from 0, so the default 1
    // selects options[1], "Full - every gel with every gel".
    SettingDefinition& d = Def("Match matrix creation");
    ASSERT_TRUE(d.IsRadio());
    const std::vector<std::string> options = d.RadioOptions();
    // Stops the test here if the list is shorter, since options[4] is read below.
    ASSERT_EQ(options.size(), 5u);
    EXPECT_EQ(options[0], "Do not change the match matrix - use existing matches only");
    EXPECT_EQ(options[1], "Full - every gel with every gel");
    EXPECT_EQ(options[4], "Time series - between gels from the same group and the previous group");
    EXPECT_EQ(d.GetText(), "1");
    // Changes how the index is shown, not which option is chosen: the untouched default reads "1"
    // before this call and "2" after it.
    d.SetOneBased(true);
    EXPECT_EQ(d.GetText(), "2");
    EXPECT_FALSE(Def("Radius limit").IsRadio());
}

TEST_F(CoreSettingsTest, OnlyNormalizationPointAndAverageSpotPercentageHaveAMaximum)
{
    for (const SettingDefinition& d : Settings().Definitions()) {
        const std::string label = d.Label();
        // FLT_MAX stands for no maximum. Maximum() is not the whole range check: "Radius limit"
        // reports FLT_MAX here, yet Validate refuses 11 for it at 300 dpi.
        const double expected =
            label == "Normalization point" || label == "Average spot percentage" ? 100.0 : double(FLT_MAX);
        EXPECT_EQ(d.Maximum(), expected) << label;
    }
}

TEST_F(CoreSettingsTest, TheMfaModeDecidesTheTwoNormalizationFlagsUntilTheNextLoad)
{
    EXPECT_EQ(Def("Run MFA normalization").GetText(), "TRUE");
    // The experiment is not in MFA mode yet, so applying the mode turns the run flag from its
    // default TRUE to FALSE and leaves the 3 phase matcher at TRUE.
    Settings().ApplyMfaMode(true);
    EXPECT_EQ(Def("Run MFA normalization").GetText(), "FALSE");
    EXPECT_EQ(Def("Use 3 Phase Multimatcher").GetText(), "TRUE");
    experiment_->SetMfaMode(true);
    // With false the run flag keeps its value although the experiment is now in MFA mode. The call
    // with true that follows is what carries the mode over, and it sets the two flags to opposite
    // values: run TRUE, 3 phase matcher FALSE.
    Settings().ApplyMfaMode(false);
    EXPECT_EQ(Def("Run MFA normalization").GetText(), "FALSE");
    Settings().ApplyMfaMode(true);
    EXPECT_EQ(Def("Run MFA normalization").GetText(), "TRUE");
    EXPECT_EQ(Def("Use 3 Phase Multimatcher").GetText(), "FALSE");
}

TEST_F(CoreSettingsTest, DefaultsAreStoredAtTheReferenceResolution)
{
    // Stored values are scaled from the live ones. At the default 300 dpi a length is multiplied
    // by 10, so a radius of 4 is stored as 40 and a shift of 250 as 2500. The intensity limit
    // grows with the square of that factor, from 2000 to 200000. A count such as PatternSize and a
    // choice such as MatchMatrixMode are stored unscaled.
    Settings().SetDefaults();
    const CoreParameters& stored = Settings().Stored();
    EXPECT_EQ(stored.ResolutionDpi, 3000.0f);
    EXPECT_FLOAT_EQ(stored.RadiusLimit, 40.0f);
    EXPECT_FLOAT_EQ(stored.IntensityLimit, 200000.0f);
    EXPECT_EQ(stored.MaxShiftX, 2500);
    EXPECT_EQ(stored.PatternMaxDistortion, 300);
    EXPECT_FLOAT_EQ(stored.FilterAbsDifference, 100.0f);
    EXPECT_FLOAT_EQ(stored.SecondaryMaxDistortion, 500.0f);
    EXPECT_EQ(stored.PatternSize, 10);
    EXPECT_EQ(stored.MatchMatrixMode, 1);
    EXPECT_TRUE(Settings().Defaults() == stored);
    EXPECT_EQ(Def("Radius limit").GetStoredValue(false), 40.0);
    EXPECT_EQ(Def("Image resolution DPI").GetStoredValue(true), 3000.0);
    // The live side keeps its own scale: storing 3000 must not change the 300 that the user sees.
    EXPECT_EQ(Settings().Live().ResolutionDpi, 300.0f);
}

TEST_F(CoreSettingsTest, StoredValuesAreConvertedToTheFieldsType)
{
    // A boolean is true for a value other than zero. Going through an integer first would cut 0.5
    // to 0 and store false.
    Def("Store inactive spots").SetStoredValue(0.5);
    EXPECT_TRUE(Settings().Stored().StoreInactiveSpots);
    // Integers are cut toward zero, not rounded: 7.9 becomes 7.
    Def("Pattern size").SetStoredValue(7.9);
    EXPECT_EQ(Settings().Stored().PatternSize, 7);
    // Converting a double that does not fit into an int is undefined in C++, so the result is
    // pinned here: a value far below the range gives the lowest 32-bit integer.
    Def("Pattern size").SetStoredValue(-1e300);
    EXPECT_EQ(Settings().Stored().PatternSize, INT32_MIN);
    // This field is a double and keeps 0.1 exactly as given, while RadiusLimit below is a float
    // and holds 0.1f. The two differ, so each comparison uses the literal of its field's type.
    // SetStoredValue also applies no resolution factor, or 0.1 would not come back.
    Def("Distance factor").SetStoredValue(0.1);
    EXPECT_EQ(Settings().Stored().LineDistanceFactor, 0.1);
    Def("Radius limit").SetStoredValue(0.1);
    EXPECT_EQ(Settings().Stored().RadiusLimit, 0.1f);
}

TEST_F(CoreSettingsTest, ValuesOutsideTheirStatedRangesAreRefusedWithAReason)
{
    // One value tried at one resolution, with the exact message expected from Validate.
    struct Row {
        const char* label;
        double value;
        double dpi;
        std::string refusal;  // empty: accepted
    };
    // Limits are inclusive: 1000 passes for the scaling factor and 1001 does not. Limits on
    // lengths follow the live dpi, so the radius range 2 to 10 at 300 dpi becomes 4 to 20 at 600,
    // and the message quotes the scaled numbers. Counts keep fixed limits. The wording shows which
    // check answers first: 0 dpi is refused as not greater than 0, while 20001 gets the range 10
    // to 20000. NaN needs a check of its own because comparisons with it are false.
    const Row rows[] = {
        {"Radius limit", 5, 300, ""},
        {"Radius limit", 11, 300, "'Radius limit' must lie between 2 and 10."},
        {"Radius limit", 1.5, 300, "'Radius limit' must lie between 2 and 10."},
        {"Radius limit", 15, 600, ""},
        {"Radius limit", 25, 600, "'Radius limit' must lie between 4 and 20."},
        {"Intensity limit", 8000, 600, ""},
        {"Intensity limit", 5001, 300, "'Intensity limit' must lie between 0 and 5000."},
        {"Manual scaling factor", 1000, 300, ""},
        {"Manual scaling factor", 1001, 300, "'Manual scaling factor' must lie between 0 and 1000."},
        {"Border contrast", -0.1, 300, "'Border contrast' must lie between 0 and 5."},
        {"Manual noise estimate", 1000, 300, ""},
        {"Normalization point", 100, 300, ""},
        {"Normalization point", 100.5, 300, "'Normalization point' must not be greater than 100."},
        {"Average spot percentage", 101, 300, "'Average spot percentage' must not be greater than 100."},
        {"Match matrix creation", 4, 300, ""},
        {"Match matrix creation", 5, 300, "'Match matrix creation' must be one of the 5 options."},
        {"Match matrix creation", -1, 300, "'Match matrix creation' must be one of the 5 options."},
        {"Image resolution DPI", 0, 300, "'Image resolution DPI' must be greater than 0."},
        {"Image resolution um/pix", -3, 300, "'Image resolution um/pix' must be greater than 0."},
        {"Fit quality limit", std::nan(""), 300, "'Fit quality limit' must be a number."},
        {"Reactivation limit", -5, 300, ""},
        // Settings from which a size or a count of work follows.
        {"Border", 40, 300, ""},
        {"Border", 32000, 300, "'Border' must lie between 0 and 1000."},
        {"Radius of circular median filter", 101, 300,
         "'Radius of circular median filter' must lie between 0 and 100."},
        {"Maximal radius of low-pass filter", -1, 300,
         "'Maximal radius of low-pass filter' must lie between 0 and 100."},
        {"Maximum shift in X", 2001, 300, "'Maximum shift in X' must lie between 0 and 2000."},
        {"Maximum shift in X", 4000, 600, ""},
        {"Pattern radius in Y", 4001, 600, "'Pattern radius in Y' must lie between 0 and 4000."},
        {"Pattern size", 1001, 300, "'Pattern size' must lie between 0 and 1000."},
        {"Pattern maximal distortion", 2001, 300, "'Pattern maximal distortion' must lie between 0 and 2000."},
        {"Maximum distortion", 4000.5, 600, "'Maximum distortion' must lie between 0 and 4000."},
        {"Maximum distortion", 4000, 600, ""},
        {"Minimum number of spots", 0, 300, "'Minimum number of spots' must lie between 1 and 256."},
        {"Logarithm of grid size", 13, 300, "'Logarithm of grid size' must lie between 3 and 12."},
        {"Logarithm of grid size", 3, 300, ""},
        {"Average spot percentage", -1, 300, "'Average spot percentage' must lie between 0 and 100."},
        {"Picker image scaling factor", 10, 300, ""},
        {"Picker image scaling factor", 11, 300, "'Picker image scaling factor' must lie between 0 and 10."},
        {"Image resolution DPI", 20000, 300, ""},
        {"Image resolution DPI", 20001, 300, "'Image resolution DPI' must lie between 10 and 20000."},
        {"Image resolution um/pix", 1.27, 300, ""},
        {"Image resolution um/pix", 2540, 300, ""},
        {"Image resolution um/pix", 3000, 300, "'Image resolution um/pix' must lie between 1.27 and 2540."},
    };
    for (const Row& row : rows) {
        // Labels repeat in the table, so the value is added to tell the rows apart in a failure.
        SCOPED_TRACE(std::string(row.label) + " " + std::to_string(row.value));
        // Starts the row from the defaults, so that neither the value nor the dpi of an earlier
        // row affects this one.
        Settings().SetDefaults();
        // Must come before SetLiveValue: in the rows that test the dpi setting itself, the value
        // under test then replaces this one instead of being overwritten by it.
        Settings().Live().ResolutionDpi = static_cast<float>(row.dpi);
        SettingDefinition& d = Def(row.label);
        // The um/pix bounds 1.27 and 2540 are 25400 / 20000 and 25400 / 10, matching the dpi
        // bounds. 1.27 has no exact binary form, so the comparison has to accept it after
        // conversion to the setting's float type.
        d.SetLiveValue(row.value);
        EXPECT_EQ(d.Validate(), row.refusal);
    }
}

TEST_F(CoreSettingsTest, ARefusedCommitTellsWhyAndPutsTheStoredValueBack)
{
    SettingDefinition& radius = Def("Radius limit");
    radius.SetLiveValue(11);
    // A refused commit returns false, reports the reason once and replaces the live value with the
    // stored one. The radius is stored as 40 and reads 4 again at 300 dpi.
    EXPECT_FALSE(radius.Commit(-1));
    ASSERT_EQ(core_.askCalls.size(), 1u);
    EXPECT_EQ(core_.askCalls[0].text, "'Radius limit' must lie between 2 and 10.");
    EXPECT_EQ(radius.GetText(), "4");

    SettingDefinition& dpi = Def("Image resolution DPI");
    // The limits and stored forms of other settings depend on the dpi, so a refused resolution
    // must not stay live.
    dpi.SetLiveValue(-300);
    EXPECT_FALSE(dpi.Commit(-1));
    EXPECT_EQ(dpi.GetText(), "300");
    SettingDefinition& um = Def("Image resolution um/pix");
    // This setting has no key, yet it must come back too. A zero left here could not be turned
    // into a dpi, since that divides 25400 by it.
    um.SetLiveValue(0);
    EXPECT_FALSE(um.Commit(-1));
    EXPECT_EQ(um.GetText(), "84.6667");
}

TEST_F(CoreSettingsTest, CommitValueFindsTheDefinitionByItsLiveValue)
{
    CoreSettings& s = Settings();
    // The lookup goes by address, so the caller must pass the live field itself. A pointer to a
    // copy holding the same number would not match.
    EXPECT_EQ(s.FindByValue(&s.Live().RadiusLimit), s.FindByLabel("Radius limit"));
    // This value is reached through the settings object rather than through Live(), and the lookup
    // covers it as well.
    EXPECT_EQ(s.FindByValue(&s.MicrometresPerPixel()), s.FindByLabel("Image resolution um/pix"));
    // The two normalization flags have their own keys and live values.
    EXPECT_EQ(s.FindByKey("QU_NORMALIZ_MFA"), s.FindByLabel("Skip pair match normalization"));
    EXPECT_EQ(s.FindByKey("QU_NORMALIZ_RUN_MFA"), s.FindByLabel("Run MFA normalization"));
    EXPECT_EQ(s.FindByValue(&s.Live().RunMfaNormalization), s.FindByLabel("Run MFA normalization"));
    // A live field can exist without a definition in the table. The lookup then gives null, which
    // callers have to handle.
    EXPECT_EQ(s.FindByValue(&s.Live().PatternCentreWeight), nullptr);
}

}  // namespace
