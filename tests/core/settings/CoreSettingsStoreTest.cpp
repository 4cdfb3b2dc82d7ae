// Settings stored in the experiment's object info on both engines: commits,
// the resolution-independent form, reset, profiles and what a refusal leaves.
#include "core/settings/CoreSettings.h"
#include "core/experiment/Experiment.h"
#include "core/journal/ObjectInfoRecord.h"
#include "core/settings/SettingsProfiles.h"
#include "tests/core/journal/JournalTestFixture.h"

#include <map>
#include <string>

namespace {

// Gives the tests two views of the same settings: the rows in the database, and the text a setting
// shows in a live or a reopened experiment. Most tests change a value through the live side and
// then compare both.
class CoreSettingsStoreTest : public JournalFixture {
protected:
    // The current children of the settings node: key -> value.
    std::map<std::string, double> StoredRows(Experiment& experiment)
    {
        std::map<std::string, double> rows;
        // The read also returns the settings node itself, which the type check drops so that only
        // its values remain. The map keeps one value for each key, so two current rows with the
        // same key would show up as one.
        for (const ObjectInfoRow& row : ExperimentObjectInfo(experiment).ReadValues("CORE_SETTINGS", 2, 0)) {
            if (row.infoType != "CORE_SETTINGS")
                rows[row.infoType] = row.number;
        }
        return rows;
    }

    int SettingsNodes(Experiment& experiment)
    {
        return static_cast<int>(ExperimentObjectInfo(experiment).ReadValues("CORE_SETTINGS", 1, 0).size());
    }

    // The operations of the experiment by type.
    std::vector<std::string> OperationTypes(const Experiment& experiment)
    {
        return Column("SELECT oper_type FROM tqt_operations WHERE exper_id = ? ORDER BY id",
                      {SqlParam::Int(experiment.DatabaseId())});
    }

    // A second Experiment object on the same stored experiment, as opening it
    // again would give.
    Experiment& Reopen(const Experiment& experiment)
    {
        Experiment* again = core_.NewExperiment();
        // Only the database id is handed over. Whatever the new object shows was therefore read
        // from the database or is a default; state held in memory, such as the MFA mode, is not
        // carried along.
        again->SetDatabaseId(experiment.DatabaseId());
        again->Settings().EnsureLoaded();
        return *again;
    }

    std::string Text(Experiment& experiment, const std::string& label)
    {
        // The label must be that of an existing setting, since the pointer found is used at once.
        return experiment.Settings().FindByLabel(label)->GetText();
    }

    bool Commit(Experiment& experiment, const std::string& label, double value)
    {
        SettingDefinition* d = experiment.Settings().FindByLabel(label);
        // The stored values are loaded before the live value is set, so that the new value is put
        // on top of them.
        experiment.Settings().EnsureLoaded();
        d->SetLiveValue(value);
        // The result does not tell whether the value was stored. A stored radius limit gives
        // false, and so does a refused one, while an accepted change of the resolution gives true.
        return d->Commit(-1);
    }
};

TEST_P(CoreSettingsStoreTest, AnExperimentWithoutStoredSettingsHasTheDefaultsAt300Dpi)
{
    Experiment& experiment = NewStoredExperiment();
    ASSERT_TRUE(experiment.Settings().EnsureLoaded());
    // Loading writes nothing: without a commit there is not even a settings node.
    EXPECT_EQ(SettingsNodes(experiment), 0);
    EXPECT_EQ(Text(experiment, "Image resolution DPI"), "300");
    EXPECT_EQ(Text(experiment, "Radius limit"), "4");
    // The stored form refers to 3000 dpi whatever the live resolution is. A length in pixels at
    // 300 dpi is therefore stored as ten times its value, for example a radius of 4 as 40.
    EXPECT_EQ(experiment.Settings().Stored().ResolutionDpi, 3000.0f);
}

TEST_P(CoreSettingsStoreTest, CommittingRadiusLimitFiveStoresFiftyUnderOneOperation)
{
    Experiment& experiment = NewStoredExperiment();
    EXPECT_FALSE(Commit(experiment, "Radius limit", 5));
    EXPECT_EQ(OperationTypes(experiment), std::vector<std::string>{"CHANGE_CORE_PARAM"});
    // The stored value is 5 * 3000 / 300 = 50.
    EXPECT_EQ(StoredRows(experiment), (std::map<std::string, double>{{"SD_RADIUS_LIMIT", 50}}));
    const std::string op = Column("SELECT id FROM tqt_operations WHERE oper_type = 'CHANGE_CORE_PARAM'")[0];
    // The first commit has to create the settings node as well, so two rows begin under the one
    // operation: the node and its value.
    EXPECT_EQ(Count("SELECT COUNT(*) FROM tqt_object_info WHERE valid_from = ? AND info_type IN "
                    "('CORE_SETTINGS', 'SD_RADIUS_LIMIT')",
                    {SqlParam::Int(std::stoi(op))}),
              2);
    EXPECT_EQ(Text(Reopen(experiment), "Radius limit"), "5");

    // A second commit ends the first value.
    EXPECT_FALSE(Commit(experiment, "Radius limit", 6));
    // The new row holds 60 and the old one is no longer current. The node is used again, so there
    // is still just one.
    EXPECT_EQ(StoredRows(experiment), (std::map<std::string, double>{{"SD_RADIUS_LIMIT", 60}}));
    EXPECT_EQ(SettingsNodes(experiment), 1);
}

TEST_P(CoreSettingsStoreTest, AResolutionOf600KeepsSizesInMicrometresAndReadsBackTheSame)
{
    Experiment& experiment = NewStoredExperiment();
    EXPECT_TRUE(Commit(experiment, "Image resolution DPI", 600));
    EXPECT_EQ(StoredRows(experiment),
              (std::map<std::string, double>{{"MS_RESOL_DPI_USER", 600}, {"MS_RESOL_DPI_DBASE", 3000}}));
    // The live object has converted its values in memory and the reopened one from the stored
    // form; both ways must lead to the same numbers.
    for (Experiment* e : {&experiment, &Reopen(experiment)}) {
        SCOPED_TRACE(e == &experiment ? "live" : "reopened");
        EXPECT_EQ(Text(*e, "Image resolution DPI"), "600");
        // The physical size is kept, so the pixels double: the default of 4 is 40 in the stored
        // form, and 40 * 600 / 3000 = 8.
        EXPECT_EQ(Text(*e, "Radius limit"), "8");
        // This limit grows with the square of the resolution: 2000 at 300 dpi becomes 2000 * 2 * 2
        // = 8000 at 600 dpi.
        EXPECT_EQ(Text(*e, "Intensity limit"), "8000");
        EXPECT_EQ(Text(*e, "Maximum shift in X"), "500");
        // The pattern size is not a length in pixels and keeps its default at every resolution.
        EXPECT_EQ(Text(*e, "Pattern size"), "10");
        // An inch has 25400 micrometres, and 25400 / 600 = 42.3333.
        EXPECT_EQ(Text(*e, "Image resolution um/pix"), "42.3333");
    }
    // At 600 dpi a radius of 7 is stored as 35 at the reference resolution.
    EXPECT_FALSE(Commit(experiment, "Radius limit", 7));
    EXPECT_EQ(StoredRows(experiment).at("SD_RADIUS_LIMIT"), 35);
    EXPECT_EQ(Text(Reopen(experiment), "Radius limit"), "7");
}

TEST_P(CoreSettingsStoreTest, MicrometresPerPixelSetsTheResolutionAndIsNotStoredItself)
{
    Experiment& experiment = NewStoredExperiment();
    // 25400 / 254 gives 100 dpi. Like a direct change of the resolution, this commit answers true.
    EXPECT_TRUE(Commit(experiment, "Image resolution um/pix", 254));
    EXPECT_EQ(Text(experiment, "Image resolution DPI"), "100");
    // Only the resolution derived from the value is stored, so the reopened experiment has to work
    // out the micrometres again from 100 dpi.
    EXPECT_EQ(StoredRows(experiment), (std::map<std::string, double>{{"MS_RESOL_DPI_USER", 100}}));
    EXPECT_EQ(Text(Reopen(experiment), "Image resolution um/pix"), "254");
}

// Regression: both normalization flags stored under one key, and a stored
// value reached "Skip pair match normalization" only, so unticking and
// ticking "Run MFA normalization" switched the pair-match normalization off
// at the next load.
TEST_P(CoreSettingsStoreTest, EachNormalizationFlagStoresItsOwnKeyAndReopensAsLeft)
{
    struct Row {
        const char* name;
        double skip;    // committed last to "Skip pair match normalization", <0 for never
        std::vector<double> run;  // committed in turn to "Run MFA normalization"
        std::map<std::string, double> stored;
        const char* skipShown;
        const char* runShown;
    };
    const Row rows[] = {
        {"Run MFA unticked and ticked again", -1, {0, 1}, {{"QU_NORMALIZ_RUN_MFA", 1}}, "FALSE", "TRUE"},
        {"Run MFA unticked", -1, {0}, {{"QU_NORMALIZ_RUN_MFA", 0}}, "FALSE", "FALSE"},
        {"Skip ticked, Run MFA unticked", 1, {0}, {{"QU_NORMALIZ_MFA", 1}, {"QU_NORMALIZ_RUN_MFA", 0}}, "TRUE",
         "FALSE"},
        {"Skip ticked and unticked", 0, {}, {{"QU_NORMALIZ_MFA", 0}}, "FALSE", "TRUE"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        Experiment& experiment = NewStoredExperiment();
        // FALSE is already the default, so the flag is first ticked; otherwise the row would not
        // test the way back from TRUE to FALSE.
        if (row.skip == 0) {
            EXPECT_FALSE(Commit(experiment, "Skip pair match normalization", 1));
        }
        if (row.skip >= 0) {
            EXPECT_FALSE(Commit(experiment, "Skip pair match normalization", row.skip));
        }
        for (const double run : row.run)
            EXPECT_FALSE(Commit(experiment, "Run MFA normalization", run));
        // The whole map is compared, so a commit that also wrote the other flag's key would fail
        // here.
        EXPECT_EQ(StoredRows(experiment), row.stored);
        Experiment& again = Reopen(experiment);
        EXPECT_EQ(Text(again, "Skip pair match normalization"), row.skipShown);
        EXPECT_EQ(Text(again, "Run MFA normalization"), row.runShown);
        // The shown text and the value used in the computation are checked separately, since a
        // load has to set both.
        EXPECT_EQ(again.Settings().Live().SkipPairMatchNormalization, std::string(row.skipShown) == "TRUE");
    }
}

// A database of an older version holds "QU_NORMALIZ_MFA" for whichever of
// the two flags was committed last; it reached "Skip pair match
// normalization" only, and still does, so that such an experiment shows and
// computes what it did. "Run MFA normalization" keeps following the MFA mode
// there, as it always did.
TEST_P(CoreSettingsStoreTest, AnOlderSharedNormalizationRowStillReachesSkipPairMatchNormalizationOnly)
{
    for (const double stored : {0.0, 1.0}) {
        SCOPED_TRACE(stored);
        Experiment& experiment = NewStoredExperiment();
        // The row is written straight under its key, without going through either of the two
        // settings. This builds the shared row no matter which key each setting uses now.
        ASSERT_TRUE(experiment.Settings().StoreValue(Begin("CHANGE_CORE_PARAM", experiment.DatabaseId()),
                                                     std::string("QU_NORMALIZ_MFA"), stored));
        Experiment& again = Reopen(experiment);
        EXPECT_EQ(again.Settings().Live().SkipPairMatchNormalization, stored != 0);
        EXPECT_TRUE(again.Settings().Live().RunMfaNormalization) << "the default, as before";
        again.SetMfaMode(false);
        // No row exists for "Run MFA normalization" itself, so its value is free to follow the
        // mode, which was just switched off.
        again.Settings().ApplyMfaMode(true);
        EXPECT_FALSE(again.Settings().Live().RunMfaNormalization) << "follows the MFA mode, as before";
    }
}

// A stored "Run MFA normalization" is the user's: the MFA mode that a load
// follows (linked gels) no longer overrules it.
TEST_P(CoreSettingsStoreTest, TheMfaModeLeavesAStoredRunMfaNormalizationAsTheUserLeftIt)
{
    Experiment& experiment = NewStoredExperiment();
    // TRUE is also the default. The commit must store it all the same, because the stored row is
    // what keeps the mode from changing the value later.
    EXPECT_FALSE(Commit(experiment, "Run MFA normalization", 1));
    Experiment& again = Reopen(experiment);
    again.SetMfaMode(false);
    again.Settings().ApplyMfaMode(true);
    EXPECT_EQ(Text(again, "Run MFA normalization"), "TRUE");
    // This setting runs against the mode: TRUE with the MFA mode off and FALSE with it on. Nothing
    // is stored for it here, so it shows that the mode was really applied.
    EXPECT_EQ(Text(again, "Use 3 Phase Multimatcher"), "TRUE") << "still follows the mode";
    // After a reset nothing is stored, and the mode gives the value again.
    again.Settings().ResetToDefaults();
    again.Settings().ApplyMfaMode(true);
    EXPECT_EQ(Text(again, "Run MFA normalization"), "FALSE");
}

TEST_P(CoreSettingsStoreTest, AResetLeavesTheNodeWithoutValuesAndFollowsTheMfaMode)
{
    Experiment& experiment = NewStoredExperiment();
    experiment.SetMfaMode(true);
    Commit(experiment, "Radius limit", 5);
    Commit(experiment, "Image resolution DPI", 1200);
    experiment.Settings().ResetToDefaults();
    // A reset ends the values but keeps the node, so the next commit does not have to create one.
    EXPECT_EQ(SettingsNodes(experiment), 1);
    EXPECT_TRUE(StoredRows(experiment).empty());
    EXPECT_EQ(Text(experiment, "Radius limit"), "4");
    EXPECT_EQ(Text(experiment, "Image resolution DPI"), "300");
    // The experiment is in MFA mode, so the two settings that depend on it take the values of that
    // mode instead of the plain defaults.
    EXPECT_EQ(Text(experiment, "Run MFA normalization"), "TRUE");
    EXPECT_EQ(Text(experiment, "Use 3 Phase Multimatcher"), "FALSE");
    EXPECT_EQ(OperationTypes(experiment).back(), "RESET_CORE_PARAMS");
    // The MFA mode was set in memory only and the reopened object does not have it, so the same
    // setting shows its plain default here.
    EXPECT_EQ(Text(Reopen(experiment), "Use 3 Phase Multimatcher"), "TRUE");
}

TEST_P(CoreSettingsStoreTest, ARefusedOperationStoresNothing)
{
    Experiment& experiment = NewStoredExperiment();
    Commit(experiment, "Radius limit", 5);
    // Set only after the first commit, so that there is a stored value to which a refused change
    // can go back.
    experiment.SetReadOnly(true);
    const int operations = Count("SELECT COUNT(*) FROM tqt_operations");
    const int rows = Count("SELECT COUNT(*) FROM tqt_object_info");
    EXPECT_FALSE(Commit(experiment, "Radius limit", 6));
    // The value in use goes back to the stored one, which the analysis uses.
    EXPECT_EQ(Text(experiment, "Radius limit"), "5");
    // The reset is refused as well: the counts and the stored 50 below must be the same as before
    // both attempts.
    experiment.Settings().ResetToDefaults();
    EXPECT_EQ(Count("SELECT COUNT(*) FROM tqt_operations"), operations);
    EXPECT_EQ(Count("SELECT COUNT(*) FROM tqt_object_info"), rows);
    EXPECT_EQ(StoredRows(experiment), (std::map<std::string, double>{{"SD_RADIUS_LIMIT", 50}}));
    ASSERT_FALSE(core_.askCalls.empty());
    EXPECT_EQ(core_.askCalls.back().text, "This operation is not allowed in read-only mode.");
}

TEST_P(CoreSettingsStoreTest, AnOutOfRangeValueBeginsNoOperation)
{
    Experiment& experiment = NewStoredExperiment();
    const int operations = Count("SELECT COUNT(*) FROM tqt_operations");
    // The range is checked before an operation is begun. Neither value leaves an entry in the
    // journal or creates a node, and both settings go back to what they showed before. At 300 dpi
    // 6000 is outside the range, although the same setting shows 8000 at 600 dpi.
    EXPECT_FALSE(Commit(experiment, "Intensity limit", 6000));
    EXPECT_FALSE(Commit(experiment, "Image resolution DPI", 0));
    EXPECT_EQ(Count("SELECT COUNT(*) FROM tqt_operations"), operations);
    EXPECT_EQ(SettingsNodes(experiment), 0);
    EXPECT_EQ(Text(experiment, "Intensity limit"), "2000");
    EXPECT_EQ(Text(experiment, "Image resolution DPI"), "300");
}

TEST_P(CoreSettingsStoreTest, SeveralSettingsNodesAreLeftAlone)
{
    Experiment& experiment = NewStoredExperiment();
    const int op = Begin("TEST", experiment.DatabaseId());
    ExperimentObjectInfo record(experiment);
    const std::string empty;
    // Two nodes are written on purpose, which leaves open to which of them a value would belong.
    // StoreValue must then answer false and write nothing instead of choosing one.
    record.WriteValue(op, 0, "CORE_SETTINGS", 0, false, &empty);
    record.WriteValue(op, 0, "CORE_SETTINGS", 0, false, &empty);
    EXPECT_TRUE(Db().Commit());
    EXPECT_FALSE(experiment.Settings().StoreValue(op, std::string("SD_RADIUS_LIMIT"), 50));
    EXPECT_EQ(Count("SELECT COUNT(*) FROM tqt_object_info WHERE info_type = 'SD_RADIUS_LIMIT'"), 0);
}

TEST_P(CoreSettingsStoreTest, CommitValueStoresTheSettingOfALiveValue)
{
    Experiment& experiment = NewStoredExperiment();
    CoreSettings& settings = experiment.Settings();
    settings.EnsureLoaded();
    settings.Live().ManualScalingFactor = 1;
    // The setting is found by the address of its live field. The pointer must therefore lead into
    // the Live() of this same experiment; a pointer to a copy of the value would match nothing.
    EXPECT_TRUE(settings.CommitValue(-1, &settings.Live().ManualScalingFactor));
    EXPECT_EQ(StoredRows(experiment), (std::map<std::string, double>{{"ST_MNL_SCL_FCTR", 1}}));
}

TEST_P(CoreSettingsStoreTest, AProfileCarriesOneExperimentsSettingsToAnother)
{
    Experiment& source = NewStoredExperiment();
    Commit(source, "Image resolution DPI", 600);
    Commit(source, "Radius limit", 7);
    Commit(source, "Match matrix creation", 3);
    // The quote, the semicolon, the percent sign and the letters outside ASCII would damage the
    // name if it were pasted into an SQL text or stored in the wrong encoding.
    const std::string name = "Bob's; 50% Grüße";
    int profileId = 0;
    ASSERT_EQ(SaveSettingsProfile(Db(), source, name, &profileId), SaveProfileResult::Saved);
    EXPECT_EQ(SaveSettingsProfile(Db(), source, name), SaveProfileResult::DuplicateName);
    // The refused name opened no operation of its own.
    EXPECT_EQ(Count("SELECT COUNT(*) FROM tqt_operations WHERE oper_type = ?", {SqlParam::Text("SAVE_SETT_PROFILE")}),
              1);
    EXPECT_EQ(DuplicateProfileMessage(name), "A profile with name '" + name + "' already exists!");
    ASSERT_EQ(SaveSettingsProfile(Db(), source, "second"), SaveProfileResult::Saved);
    const std::vector<SettingsProfile> profiles = ListSettingsProfiles(Db());
    ASSERT_EQ(profiles.size(), 2u);
    EXPECT_EQ(profiles[0].id, profileId);
    EXPECT_EQ(profiles[0].name, name);
    EXPECT_EQ(profiles[1].name, "second");

    Experiment& target = NewStoredExperiment();
    // The source never commits this setting, so the profile has no row for it and the comparison
    // has to use the default of 10 against the 12 set here.
    Commit(target, "Pattern size", 12);
    const std::vector<ProfileDifference> differences = CompareWithProfile(Db(), target.Settings(), profileId);
    std::vector<std::string> labels;
    for (const ProfileDifference& d : differences)
        labels.push_back(d.label);
    // The resolution is not listed, although the source has 600 dpi and the target 300. The order
    // is fixed too, and the lines below rely on it when they take the first entry.
    EXPECT_EQ(labels, (std::vector<std::string>{"Radius limit", "Match matrix creation", "Pattern size"}));
    // Both numbers are in the stored form, which makes them comparable across resolutions: the
    // target's default is 4 * 10 = 40, and the source's 7 at 600 dpi is 7 * 3000 / 600 = 35.
    EXPECT_EQ(differences[0].current, 40);
    EXPECT_EQ(differences[0].profile, 35);

    target.Settings().LoadProfile(profileId);
    EXPECT_EQ(OperationTypes(target).back(), "LOAD_SETT_PROFILE");
    // Loading replaces the settings and does not merge them: the target's own pattern size is
    // gone, because the profile has no row for it.
    EXPECT_EQ(StoredRows(target), StoredRows(source));
    for (const std::string label : {"Image resolution DPI", "Radius limit", "Match matrix creation", "Pattern size"})
        EXPECT_EQ(Text(target, label), Text(source, label)) << label;
    EXPECT_TRUE(CompareWithProfile(Db(), target.Settings(), profileId).empty());

    ASSERT_TRUE(DeleteSettingsProfile(Db(), profileId));
    ASSERT_EQ(ListSettingsProfiles(Db()).size(), 1u);
    // A deleted profile is no profile: loading it begins nothing.
    const int operations = Count("SELECT COUNT(*) FROM tqt_operations");
    target.Settings().LoadProfile(profileId);
    target.Settings().LoadProfile(4711);
    EXPECT_EQ(Count("SELECT COUNT(*) FROM tqt_operations"), operations);
}

// Stored values that the settings pages would refuse (a package, a profile
// or an older version wrote them) used to reach the analysis as they were:
// a border of 32000 pixels made the next detection ask for an 8 GB image.
TEST_P(CoreSettingsStoreTest, StoredValuesOutOfRangeLoadAsTheirDefaultsAndAreNamed)
{
    struct Row {
        const char* name;
        const char* key;
        // In the form of the database. For settings that depend on the resolution this differs
        // from the live value named in the refusal.
        double stored;
        const char* label;
        const char* shown;    // the text the setting shows after the load
        const char* refusal;  // empty: accepted
    };
    // The limits are tested on the live value. A stored radius limit of 5000 is 500 at 300 dpi and
    // lies far above 10, while a stored shift of 20000 is exactly 2000 and is accepted, so the
    // upper limit itself is allowed. Settings without a resolution, such as the border, are
    // compared as stored.
    const Row rows[] = {
        {"border of 32000 pixels", "ST_BORDER_TO_ADD", 32000, "Border", "0",
         "'Border' must lie between 0 and 1000."},
        {"border of 40 pixels", "ST_BORDER_TO_ADD", 40, "Border", "40", ""},
        {"negative border", "ST_BORDER_TO_ADD", -5, "Border", "0", "'Border' must lie between 0 and 1000."},
        {"median radius 5000", "ST_MEDIAN_FILT_R", 5000, "Radius of circular median filter", "3",
         "'Radius of circular median filter' must lie between 0 and 100."},
        {"low-pass radius 101", "ST_LOW_PASS_FILT_R", 101, "Maximal radius of low-pass filter", "3",
         "'Maximal radius of low-pass filter' must lie between 0 and 100."},
        {"mesh cells of 2^40", "SM_LOG_GRID_SIZE", 40, "Logarithm of grid size", "6",
         "'Logarithm of grid size' must lie between 3 and 12."},
        {"mesh cells of 2 pixels", "SM_LOG_GRID_SIZE", 1, "Logarithm of grid size", "6",
         "'Logarithm of grid size' must lie between 3 and 12."},
        {"a pattern of ten million", "PM_PATT_SIZE", 1e7, "Pattern size", "10",
         "'Pattern size' must lie between 0 and 1000."},
        {"mesh nodes of 100000 vectors", "SM_MIN_NUM_SPOTS", 100000, "Minimum number of spots", "10",
         "'Minimum number of spots' must lie between 1 and 256."},
        // Stored at 3000 dpi: ten times the live value at 300 dpi.
        {"a shift of 10^8", "PM_MAX_SHIFT_X", 1e9, "Maximum shift in X", "250",
         "'Maximum shift in X' must lie between 0 and 2000."},
        {"a shift of 2000", "PM_MAX_SHIFT_Y", 20000, "Maximum shift in Y", "2000", ""},
        {"a camera image scaled 1000 times", "PI_CAMERA_SCAL_FACT", 1000, "Picker image scaling factor", "0",
         "'Picker image scaling factor' must lie between 0 and 10."},
        {"radius limit 500", "SD_RADIUS_LIMIT", 5000, "Radius limit", "4",
         "'Radius limit' must lie between 2 and 10."},
        {"no such option", "MS_MATCHMATRIX_MODE", 9, "Match matrix creation", "1",
         "'Match matrix creation' must be one of the 5 options."},
        {"a resolution of 10^9 dpi", "MS_RESOL_DPI_USER", 1e9, "Image resolution DPI", "300",
         "'Image resolution DPI' must lie between 10 and 20000."},
        {"a resolution of 1200 dpi", "MS_RESOL_DPI_USER", 1200, "Image resolution DPI", "1200", ""},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        Experiment& experiment = NewStoredExperiment();
        const int op = Begin("TEST", experiment.DatabaseId());
        ExperimentObjectInfo record(experiment);
        const std::string empty;
        const int node = record.WriteValue(op, 0, "CORE_SETTINGS", 0, false, &empty);
        // The id of the node just written makes this row its child. Written this way, the value
        // passes none of the checks that a commit of the setting would make.
        record.WriteValue(op, node, row.key, row.stored, false, nullptr);
        EXPECT_TRUE(Db().Commit());

        // A new object is needed, because the values are checked while they are loaded.
        CoreSettings& settings = Reopen(experiment).Settings();
        EXPECT_EQ(settings.FindByLabel(row.label)->GetText(), row.shown);
        const std::vector<RefusedSetting>& refused = settings.RefusedOnLoad();
        // For an accepted value the list must be empty, and there is nothing to drop afterwards.
        if (*row.refusal == '\0') {
            EXPECT_TRUE(refused.empty());
            continue;
        }
        // One bad value gives exactly one entry, so the settings that were not stored are not
        // reported.
        ASSERT_EQ(refused.size(), 1u);
        EXPECT_EQ(refused[0].key, row.key);
        EXPECT_EQ(refused[0].label, row.label);
        EXPECT_EQ(refused[0].reason, row.refusal);

        // Ending the refused rows leaves the default for every later load.
        const int drop = Begin("TEST", experiment.DatabaseId());
        // The rows are ended under the caller's operation, and the caller commits. Until then the
        // bad value is still stored, and only the loaded object shows the default.
        EXPECT_TRUE(settings.DropRefusedValues(drop));
        EXPECT_TRUE(Db().Commit());
        EXPECT_EQ(StoredRows(experiment).count(row.key), 0u);
        EXPECT_TRUE(Reopen(experiment).Settings().RefusedOnLoad().empty());
    }
}

TEST_P(CoreSettingsStoreTest, AProfileWithAValueOutOfRangeLoadsItsDefault)
{
    Experiment& source = NewStoredExperiment();
    Commit(source, "Radius limit", 7);
    int profileId = 0;
    ASSERT_EQ(SaveSettingsProfile(Db(), source, "wide", &profileId), SaveProfileResult::Saved);
    // A profile row written by something other than the settings pages.
    const int op = Begin("TEST", source.DatabaseId());
    // Added under the profile's id after the profile was saved, so that the profile holds one good
    // value and one bad one.
    Store().InsertDatabaseInfo(op, profileId, "ST_BORDER_TO_ADD", 32000, nullptr);
    EXPECT_TRUE(Db().Commit());

    Experiment& target = NewStoredExperiment();
    target.Settings().LoadProfile(profileId);
    // The bad border does not stop the load: the radius limit still arrives, and only the border
    // falls back to its default.
    EXPECT_EQ(Text(target, "Radius limit"), "7");
    EXPECT_EQ(Text(target, "Border"), "0");
    EXPECT_EQ(target.Settings().Live().BorderToAdd, 0);
    // A profile load fills the same list as an ordinary load, so a caller can name the refused
    // values in both cases.
    ASSERT_EQ(target.Settings().RefusedOnLoad().size(), 1u);
    EXPECT_EQ(target.Settings().RefusedOnLoad()[0].key, "ST_BORDER_TO_ADD");
}

TQ_INSTANTIATE_ENGINES(CoreSettingsStoreTest);

}  // namespace
