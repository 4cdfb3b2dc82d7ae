// The image loading wizard without windows: profiles in the settings store,
// the relation text, the file search and the results it computes.
#include "workspace/ImageWizardData.h"

#include "core/base/MapConfigStore.h"
#include "tests/support/TestEnv.h"

#include <filesystem>
#include <fstream>
#include <optional>
#include <stdexcept>

#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

namespace {

namespace fs = std::filesystem;
using Strings = std::vector<std::string>;

// Checks the wizard's data object and the relation encoder against a settings store, without
// opening a window. Settings have to be written before the object is built, because the profile
// and its relations are expected to be there right after construction. The file tests add a
// temporary folder tree and follow a fixed order: relations and patterns, then SearchFiles, then
// ComputeResults, which works on the files found. The expected values rely on the group indices
// given here: 0 is Standard, 1 Treated and 2 Control.
WizardExperiment ThreeGroups(bool mfa = false, int largestMfa = 0)
{
    return {{"Standard", "Treated", "Control"}, mfa, largestMfa};
}

TEST(ImageWizardData, AFreshConfigurationListsDefaultAndCreatesItsEntry)
{
    MapConfigStore config;
    ImageWizardData data(ThreeGroups(), config);
    EXPECT_EQ(data.GetCurrentProfile(), "Default");
    EXPECT_EQ(data.ListProfiles(), Strings{"Default"});
    // The test never writes this key, so it can only come from building the object or from the
    // calls above.
    EXPECT_TRUE(config.Has("MFAWIZARD_PROFILES/Default"));
    // The star also accepts "gel" with no digits after it.
    EXPECT_EQ(data.GelIdPattern(), "gel[[:digit:]]*");
    // With -1 the file tests below find files in subfolders; with 1 they see the root folder
    // alone.
    EXPECT_EQ(data.RecursionDepth(), -1);
    // No stored relations: Cy2, Cy3 and Cy5 to the first three groups.
    EXPECT_EQ(data.Relations(), (std::map<std::string, std::string>{
                                    {"Cy2", "Standard"}, {"Cy3", "Treated"}, {"Cy5", "Control"}}));
}

// Each stored relation is one key, the profile in braces followed by the relation's number, with
// the text pattern{group. In the first row "standard" finds Standard despite its case, and "Old"
// names no group, so its number 1 picks the group at index 1, Treated. In the second row numbers 3
// and 4 lie past the last index 2 and both end at Control.
TEST(ImageWizardData, StoredProfilesAreReadAndMappedOntoTheGroups)
{
    const struct {
        const char* name;
        std::map<std::string, std::string> stored;
        std::map<std::string, std::string> relations;
        std::vector<bool> ips;  // per group
    } rows[] = {
        {"a group the experiment lacks maps to the group at its number",
         {{"IMGWIZ_GRPPATTERNRELCOUNT{P}", "2"},
          {"IMGWIZ_GRPPATTERNRELATION{P}0", "Cy2{standard~"},
          {"IMGWIZ_GRPPATTERNRELATION{P}1", "old{Old"}},
         {{"Cy2", "Standard"}, {"old", "Treated"}},
         {true, false, false}},
        {"beyond the last group the last one",
         {{"IMGWIZ_GRPPATTERNRELCOUNT{P}", "5"},
          {"IMGWIZ_GRPPATTERNRELATION{P}0", "a{Treated"},
          {"IMGWIZ_GRPPATTERNRELATION{P}1", "b{x"},
          {"IMGWIZ_GRPPATTERNRELATION{P}2", "c{y"},
          {"IMGWIZ_GRPPATTERNRELATION{P}3", "d{z"},
          {"IMGWIZ_GRPPATTERNRELATION{P}4", "e{gone~"}},
         {{"a", "Treated"}, {"b", "Treated"}, {"c", "Control"}, {"d", "Control"}, {"e", "Control"}},
         {false, true, true}},
        {"a missing relation number ends the relations",
         {{"IMGWIZ_GRPPATTERNRELCOUNT{P}", "5"},
          {"IMGWIZ_GRPPATTERNRELATION{P}0", "a{Treated"},
          {"IMGWIZ_GRPPATTERNRELATION{P}4", "e{gone~"}},
         {{"a", "Treated"}},
         {false, true, false}},
        {"the image type is limited to 8",
         {{"IMGWIZ_IMAGETYPE{P}", "12"}},
         {{"Cy2", "Standard"}, {"Cy3", "Treated"}, {"Cy5", "Control"}},
         {false, false, false}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        // A new store for each row, so that no key of an earlier row is read again.
        MapConfigStore config;
        // Selects the profile whose keys the rows hold. Without it the current profile would be
        // "Default" and the keys marked {P} would not apply.
        config.WriteString("IMGWIZ_DEFAULT_PROFILE", "P");
        for (const auto& [key, value] : row.stored)
            config.WriteString(key, value);
        ImageWizardData data(ThreeGroups(), config);
        EXPECT_EQ(data.Relations(), row.relations);
        for (int g = 0; g < 3; ++g)
            EXPECT_EQ(data.IsIpsGroup(g), row.ips[static_cast<std::size_t>(g)]) << "group " << g;
    }
    // The last row above only shows that the default relations stay in place; the limit itself, 12
    // becoming 8, is checked here. No profile is chosen, so the key carries {Default}.
    MapConfigStore config;
    config.WriteString("IMGWIZ_IMAGETYPE{Default}", "12");
    EXPECT_EQ(ImageWizardData(ThreeGroups(), config).ImageType(), 8);
}

// A settings store that fails the test, instead of looping on, when the
// loading reads far more relation keys than are stored.
class ReadCountingConfig : public MapConfigStore {
public:
    std::string ReadString(const std::string& key, const std::string& defaultValue) const override
    {
        // The prefix is tested first, so reads of other settings are not counted. The counter is
        // raised before the comparison, which lets 100 accesses pass and makes the 101st throw.
        if (key.starts_with("IMGWIZ_GRPPATTERNRELATION") && ++relationReads_ > kMostReads)
            throw std::runtime_error("relation keys read without end");
        return MapConfigStore::ReadString(key, defaultValue);
    }
    // Existence checks draw on the same counter as reads, so a loop that only probes for keys is
    // stopped as well.
    bool Has(const std::string& key) const override
    {
        if (key.starts_with("IMGWIZ_GRPPATTERNRELATION") && ++relationReads_ > kMostReads)
            throw std::runtime_error("relation keys read without end");
        return MapConfigStore::Has(key);
    }
    // Far more than two stored relations need, yet small enough to end a runaway loop at once.
    static constexpr int kMostReads = 100;
    // Mutable because both overrides that count are const.
    mutable int relationReads_ = 0;
};

// A hand-edited relation count of 9e18 made the loading read that many keys,
// so the image wizard never opened. The relations stored are read and the
// loading ends.
TEST(ImageWizardData, AHugeStoredRelationCountReadsOnlyTheStoredRelations)
{
    // The first count still fits a signed 64-bit integer, the second is one more than a signed
    // 32-bit integer holds, and 3 is just one more than the two relations stored.
    for (const char* count : {"9000000000000000000", "2147483648", "3"}) {
        SCOPED_TRACE(count);
        ReadCountingConfig config;
        config.WriteString("IMGWIZ_GRPPATTERNRELCOUNT{Default}", count);
        config.WriteString("IMGWIZ_GRPPATTERNRELATION{Default}0", "Cy2{Standard~");
        config.WriteString("IMGWIZ_GRPPATTERNRELATION{Default}1", "Cy5{Control");
        // An optional lets the construction run inside the assertion macro while the object stays
        // usable after it.
        std::optional<ImageWizardData> data;
        ASSERT_NO_THROW(data.emplace(ThreeGroups(), config));
        EXPECT_EQ(data->Relations(), (std::map<std::string, std::string>{{"Cy2", "Standard"}, {"Cy5", "Control"}}));
        EXPECT_TRUE(data->IsIpsGroup(0));
        EXPECT_FALSE(data->IsIpsGroup(2));
    }
}

TEST(ImageWizardData, ProfileListingSkipsDefaultInParenthesesAndRefusesSlashes)
{
    MapConfigStore config;
    config.WriteString("MFAWIZARD_PROFILES/(DEFAULT)", "");
    config.WriteString("MFAWIZARD_PROFILES/Gels", "");
    config.WriteString("MFAWIZARD_PROFILES/Scans", "");
    ImageWizardData data(ThreeGroups(), config);
    // "Default" is not listed here although it is the current profile, as the checks below show;
    // only the two named entries appear.
    EXPECT_EQ(data.ListProfiles(), (Strings{"Gels", "Scans"}));
    // Profiles are stored as keys below "MFAWIZARD_PROFILES/", where the slash separates the
    // parts, so a name containing one would not be a single entry.
    EXPECT_FALSE(data.SetCurrentProfile("a/b"));
    EXPECT_FALSE(data.AddProfile("a/b"));
    // The refused calls must leave the current profile as it was.
    EXPECT_EQ(data.GetCurrentProfile(), "Default");
    data.RemoveProfile("Gels");
    EXPECT_EQ(data.ListProfiles(), (Strings{"Scans"}));
}

// Backslash, brace and tilde are escaped with a backslash, which keeps them apart from the brace
// that separates the group and the tilde that marks IPS. For the pattern a\{b the backslash is
// doubled and the brace gets its own, giving a\\\{b before the separating brace. A group really
// named T~ is stored as T\~ and so does not read back as IPS.
TEST(ImageWizardData, RelationTextsSurviveASaveAndALoad)
{
    const struct {
        const char* name;
        std::string pattern;
        std::string group;
        bool ips;
        std::string stored;
    } rows[] = {
        {"plain IPS", "Cy2", "Standard", true, "Cy2{Standard~"},
        {"backslash before a brace", "a\\{b", "Standard", false, "a\\\\\\{b{Standard"},
        {"tilde in both", "x~y", "T~", false, "x\\~y{T\\~"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(EncodeRelation(row.pattern, row.group, row.ips), row.stored);
        // Decodes the expected literal and not the encoder's output, so matching mistakes in both
        // directions cannot cancel out.
        const DecodedRelation back = DecodeRelation(row.stored);
        EXPECT_EQ(back.pattern, row.pattern);
        EXPECT_EQ(back.group, row.group);
        EXPECT_EQ(back.ips, row.ips);
    }
    EXPECT_EQ(DecodeRelation("nobrace").group, "") << "a text without a brace has no group";

    MapConfigStore config;
    {
        // This object's scope ends before the second one is built, so the relations can reach the
        // second only through the store.
        ImageWizardData data({{"Standard", "T~"}, false, 0}, config);
        // Drops the relations that loading supplied, which would otherwise be saved with the two
        // set below.
        data.ClearRelations();
        data.SetRelation("a\\{b", "Standard");
        data.SetRelation("x~y", "T~");
        data.SaveRelations();
    }
    ImageWizardData again({{"Standard", "T~"}, false, 0}, config);
    EXPECT_EQ(again.Relations(), (std::map<std::string, std::string>{{"a\\{b", "Standard"}, {"x~y", "T~"}}));
}

// Files in a temporary tree, written empty: the wizard only looks at names.
class WizardFiles : public ::testing::Test {
protected:
    // Creates missing parent folders first, since opening a file does not make them. The temporary
    // stream closes at the end of its statement, so the one-byte file is complete on return.
    void Touch(const std::string& relative)
    {
        const fs::path file = dir / relative;
        fs::create_directories(file.parent_path());
        std::ofstream(file).put('x');
    }

    // Sets the folder, type and depth over whatever the profile gave, and clears the default
    // relations so that a test has just those it sets itself.
    ImageWizardData Data(WizardExperiment experiment)
    {
        ImageWizardData data(std::move(experiment), config);
        data.SetImageFolder(dir.Path().string());
        data.SetImageType(4);  // png
        data.SetRecursionDepth(-1);
        data.ClearRelations();
        return data;
    }

    // Column 0 is the file, 1 the gel ID, and any other number the group name.
    static Strings Column(const ImageWizardData& data, int column)
    {
        Strings values;
        for (const ImageWizardEntry& e : data.Results())
            values.push_back(column == 0 ? e.file : column == 1 ? e.gelId : data.GroupNameOf(e));
        return values;
    }

    testenv::TempDir dir;
    // Googletest builds a new fixture for each test, so settings do not pass from one test to the
    // next.
    MapConfigStore config;
};

TEST_F(WizardFiles, FilesOfOneNameAreCheckedOnceAndCheckingTheSecondUnchecksTheFirst)
{
    Touch("a/gel.png");
    Touch("b/GEL.PNG");
    Touch("c/other.png");
    Touch("c/skip.tif");
    ImageWizardData data = Data(ThreeGroups());
    data.SearchFiles();
    // The .tif file is left out because the fixture searches for png; the upper-case .PNG counts.
    ASSERT_EQ(data.Files().size(), 3u);
    EXPECT_EQ(data.Files()[0].path, "a/gel.png");
    EXPECT_TRUE(data.Files()[0].checked);
    EXPECT_FALSE(data.Files()[1].checked);
    // The names differ only in case and folder, so checking the second takes the check from the
    // first.
    data.CheckFile(1, true);
    EXPECT_FALSE(data.Files()[0].checked);
    EXPECT_TRUE(data.Files()[1].checked);
    // Checking with a selection: the other selected file follows.
    data.CheckFile(2, false, {1, 2});
    EXPECT_FALSE(data.Files()[1].checked);
    EXPECT_FALSE(data.Files()[2].checked);
    data.SetRecursionDepth(1);
    // A new search replaces the earlier list; all files lie in subfolders, so nothing remains.
    data.SearchFiles();
    EXPECT_TRUE(data.Files().empty()) << "the root folder alone holds no file";
}

TEST_F(WizardFiles, AnUnreadableSubfolderIsSkipped)
{
    // Permission bits do not stop root, so the folder would be read and the test would fail.
    if (::geteuid() == 0)
        GTEST_SKIP() << "root reads every folder";
    Touch("open/gel1.png");
    Touch("closed/gel2.png");
    fs::permissions(dir / "closed", fs::perms::none);
    ImageWizardData data = Data(ThreeGroups());
    data.SearchFiles();
    // Restored before the assertion, which may leave the test early, so that the folder can be
    // entered again for removal.
    fs::permissions(dir / "closed", fs::perms::owner_all);
    ASSERT_EQ(data.Files().size(), 1u);
    EXPECT_EQ(data.Files()[0].path, "open/gel1.png");
}

TEST_F(WizardFiles, ResultsFollowTheFirstPatternInByteOrderAndFormMfaSets)
{
    Touch("run/gel07_Cy2_Cy3.png");
    Touch("run/gel07_Cy5.png");
    Touch("run/gel08_Cy3.png");
    Touch("run/unmatched.png");
    ImageWizardData data = Data(ThreeGroups(true, 4));
    // Cy3 is set before Cy2 on purpose: the first file matches both, and it is byte order, not the
    // order of setting, that gives it to Standard.
    data.SetRelation("Cy3", "Treated");
    data.SetRelation("Cy2", "standard");
    data.SetRelation("Cy5", "Control");
    data.SetRelation("([", "Control");  // does not compile: skipped
    data.SetIpsGroup(0, true);
    data.SearchFiles();
    data.ComputeResults();
    // IPS first, then by group index.
    EXPECT_EQ(Column(data, 0), (Strings{"run/gel07_Cy2_Cy3.png", "run/gel08_Cy3.png", "run/gel07_Cy5.png"}));
    EXPECT_EQ(Column(data, 1), (Strings{"gel07", "gel08", "gel07"}));
    EXPECT_EQ(Column(data, 2), (Strings{"Standard", "Treated", "Control"})) << "Cy2 beats Cy3";
    std::vector<int> mfa;
    std::vector<bool> ips;
    for (const ImageWizardEntry& e : data.Results()) {
        mfa.push_back(e.mfaIndex);
        ips.push_back(e.ips);
    }
    // Gel07 gets 4 + 1 = 5 for both of its files and gel08 gets 6; the list follows the result
    // order, hence 5, 6, 5.
    EXPECT_EQ(mfa, (std::vector<int>{5, 6, 5})) << "two sets above the largest index 4";
    EXPECT_EQ(ips, (std::vector<bool>{true, false, false}));

    data.SortResults(0);
    EXPECT_EQ(Column(data, 0), (Strings{"run/gel07_Cy2_Cy3.png", "run/gel07_Cy5.png", "run/gel08_Cy3.png"}));
    data.SortResults(7);  // keeps the file key
    EXPECT_EQ(Column(data, 0), (Strings{"run/gel07_Cy2_Cy3.png", "run/gel07_Cy5.png", "run/gel08_Cy3.png"}));
}

TEST_F(WizardFiles, AnInvalidGelIdPatternGivesRelativePathsAndNoGroupsGiveNoResults)
{
    Touch("gel07_Cy2.png");
    ImageWizardData data = Data(ThreeGroups(true, 0));
    data.SetRelation("Cy2", "Standard");
    // The bracket is never closed, so the expression does not compile and the relative path serves
    // as gel ID.
    data.SetGelIdPattern("gel[");
    data.SearchFiles();
    data.ComputeResults();
    ASSERT_EQ(data.Results().size(), 1u);
    EXPECT_EQ(data.Results()[0].gelId, "gel07_Cy2.png");
    EXPECT_EQ(data.Results()[0].mfaIndex, 1) << "no gel has an MFA index yet";

    // The png file is still in the folder, but without a group or relation it yields no result.
    ImageWizardData none = Data({{}, false, 0});
    none.SearchFiles();
    none.ComputeResults();
    EXPECT_TRUE(none.Relations().empty());
    EXPECT_TRUE(none.Results().empty());
}

}  // namespace
