/*
 * Imports lists of keys into the registry and checks the result in memory, in the database and in
 * the recorded operations. The fixture stores a key "Stain" with the options o1 and o2, which
 * imported keys then match or contradict, and puts a scripted resolver in place of the conflict
 * dialog. ImportMetadataKeys hands its conflicts to that resolver, whose skip flags and return
 * value decide what is merged. The last test covers the way through a keys file instead, from the
 * registry to disk and back.
 */
#include "model/metadata/MetadataKeyImport.h"
#include "tests/model/metadata/MetadataTestFixture.h"
#include "tests/support/RecordingProgressScope.h"

#include <gtest/gtest.h>

#include <fstream>

namespace {

// Answers like the conflict dialog: records what it was shown and clears
// the skip flag of the keys named in `merge`.
class ScriptedResolver : public KeyConflictResolver {
public:
    // Conflicts that are not named in merge keep the skip flag they arrived with. Returning false
    // plays the cancelled dialog, and flags cleared before that must then have no effect.
    bool Resolve(std::vector<KeyConflict>& conflicts) override
    {
        ++calls;
        for (KeyConflict& conflict : conflicts) {
            shown.push_back(conflict.key->GetName());
            // The comparison is exact, unlike the registry's. A conflict shows the registered
            // name: an imported "stain" is found here under "Stain".
            for (const std::string& name : merge) {
                if (name == conflict.key->GetName())
                    conflict.skip = false;
            }
        }
        return confirm;
    }
    bool confirm = true;
    std::vector<std::string> merge;
    std::vector<std::string> shown;
    int calls = 0;
};

// Builds a gel key as an import would deliver it. Normalize comes last so that it sees the values
// and comment already in place.
MetadataKey Imported(const std::string& name, int type, std::vector<MetadataValue> values,
                     const std::string& comment = "")
{
    MetadataKey key(name, kEntityGel, type);
    key.SetComment(comment);
    key.DefaultValues() = std::move(values);
    key.Normalize();
    return key;
}

}  // namespace

class MetadataKeyImportTest : public MetadataFixture {
protected:
    void SetUp() override
    {
        MetadataFixture::SetUp();
        // A skipped or failed base SetUp leaves no ground for storing keys, and returning from the
        // base function does not stop this one.
        if (IsSkipped() || HasFatalFailure())
            return;
        // The resolver is shared by the whole process, so the earlier one is kept for TearDown.
        previous_ = SetKeyConflictResolver(&resolver_);
        GetMetadataRegistry();
        stainId_ = StoredKey("Stain", kEntityGel, kValueTypeSingleSelect, 2).GetId();
    }
    void TearDown() override
    {
        // Has to happen before the fixture is destroyed, or the registered pointer would outlive
        // resolver_.
        SetKeyConflictResolver(previous_);
        MetadataFixture::TearDown();
    }

    // Looks the key up again at each call, so a test sees the state after an import. The id must
    // be in the registry, because the result is dereferenced directly.
    const MetadataKey& Stain() { return *GetMetadataRegistry().FindById(kEntityGel, stainId_); }
    // Loads into a fresh key by id and so reads what is stored, not what the registry holds in
    // memory. The untouched key gives "o1;o2;".
    std::string StoredOptionsOfStain()
    {
        MetadataKey loaded;
        loaded.SetId(stainId_);
        EXPECT_TRUE(loaded.Load());
        std::string out;
        for (const MetadataValue& v : loaded.DefaultValues())
            out += v.text + ";";
        return out;
    }

    ScriptedResolver resolver_;
    KeyConflictResolver* previous_ = nullptr;
    int stainId_ = -1;
};

TEST_P(MetadataKeyImportTest, KeysThatMatchCreateNothingAndOpenNoDialog)
{
    struct Row {
        const char* name;
        MetadataKey key;
    };
    // Differences in case, blanks, option order or value type make no conflict. The Description
    // key counts as matching even with another comment and another value.
    const std::vector<Row> rows{
        {"name differing in case and blanks", Imported(" sTAIN ", 3, {{"o1", "", "", true}, {"o2", "", "", false}})},
        {"value type only", Imported("Stain", 1, {{"o2", "", "", false}, {"O1", "", "", true}})},
        {"the Description key", Imported("Description", 1, {{"other", "", "", true}}, "different")},
    };
    // Counted beforehand because creating the fixture's own key may already have recorded such
    // operations.
    const std::size_t operations = OperationsOfType("MD_KEY_CREATION").size();
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        MetadataKeyLists lists;
        lists[kEntityGel].push_back(row.key);
        EXPECT_TRUE(ImportMetadataKeys(lists, false, true));
    }
    EXPECT_EQ(resolver_.calls, 0);
    EXPECT_EQ(OperationsOfType("MD_KEY_CREATION").size(), operations);
    EXPECT_TRUE(OperationsOfType("MD_KEY_MODIFY").empty());
}

TEST_P(MetadataKeyImportTest, TwoNewKeysOfOneNameAreBothCreated)
{
    MetadataKeyLists lists;
    // Neither key is in the registry when the import starts, and the list is not searched for
    // duplicates within itself.
    lists[kEntityGel] = {Imported("Buffer", 1, {}), Imported("Buffer", 1, {})};
    EXPECT_TRUE(ImportMetadataKeys(lists, false, true));
    EXPECT_EQ(Count("SELECT COUNT(*) FROM tqt_object_info WHERE info_type = 'MDK_NAME' AND value_str = 'Buffer' AND "
                    "valid_to IS NULL"),
              2);
}

TEST_P(MetadataKeyImportTest, ManyNewKeysShowProgressAndCancelKeepsThoseMadeSoFar)
{
    MetadataKeyLists lists;
    for (int i = 0; i < 120; ++i)
        lists[kEntityGel].push_back(Imported("Key " + std::to_string(i), 1, {}));
    // The gel entity already has keys, so the check below compares the growth and not the total.
    const std::size_t before = GetMetadataRegistry().KeysOfEntity(kEntityGel).size();
    RecordingProgressScope progress;
    // Stopping at the second yield leaves 50 of 120 keys, so the expected number depends on how
    // many keys the import makes between yields. A cancelled run still answers true and keeps
    // registry and database equal.
    progress.cancelAtYield = 2;
    EXPECT_TRUE(ImportMetadataKeys(lists, false, true));
    EXPECT_EQ(Count("SELECT COUNT(*) FROM tqt_object_info WHERE info_type = 'MDK_NAME' AND value_str LIKE 'Key %' AND "
                    "valid_to IS NULL"),
              50)
        << "the keys before the cancelled step";
    EXPECT_EQ(GetMetadataRegistry().KeysOfEntity(kEntityGel).size(), before + 50);
    ASSERT_FALSE(progress.fractions.empty());
    EXPECT_EQ(progress.fractions.front(), 0.0);
}

TEST_P(MetadataKeyImportTest, ACancelledDialogDecidesWhetherNewKeysAreKept)
{
    struct Row {
        const char* name;
        bool keepNewOnCancel;
        bool answer;
        bool created;
    };
    for (const Row row : {Row{"keys file", false, false, false}, Row{"package", true, true, true}}) {
        SCOPED_TRACE(row.name);
        resolver_.confirm = false;
        // The flag for Stain is cleared although the dialog is cancelled, so a merge that ignored
        // the cancel would show up as a stored o3.
        resolver_.merge = {"Stain"};
        const std::string newName = std::string("New ") + row.name;
        MetadataKeyLists lists;
        lists[kEntityGel] = {Imported("Stain", 3, {{"o1", "", "", true}, {"o3", "", "", false}}),
                             Imported(newName, 1, {})};
        EXPECT_EQ(ImportMetadataKeys(lists, row.keepNewOnCancel, true), row.answer);
        EXPECT_EQ(GetMetadataRegistry().HasKey(newName, kEntityGel), row.created);
        const std::vector<std::string> inMemory = RegistryLines();
        // What was in memory after the import must survive a reload, whether the new key was kept
        // or dropped.
        EXPECT_EQ(ReloadedRegistryLines(), inMemory);
        EXPECT_EQ(StoredOptionsOfStain(), "o1;o2;");
    }
    // Stain appears once per row: the first cancel left it unmerged, so the second row meets the
    // same conflict.
    EXPECT_EQ(resolver_.shown, (std::vector<std::string>{"Stain", "Stain"}));
    EXPECT_TRUE(OperationsOfType("MD_KEY_MODIFY").empty());
}

TEST_P(MetadataKeyImportTest, AnUncheckedConflictIsMergedAndStored)
{
    resolver_.merge = {"Stain"};
    MetadataKeyLists lists;
    // Type 4 widens the stored single select to multi select, and the empty comment is filled.
    // "O1" matches o1 apart from its case, so the stored spelling stays and just o3 is added.
    lists[kEntityGel] = {Imported("stain", 4, {{"O1", "c1", "", false}, {"o3", "", "s3", false}}, "imported")};
    EXPECT_TRUE(ImportMetadataKeys(lists, false, true));
    EXPECT_EQ(OperationsOfType("MD_KEY_MODIFY").size(), 1u);
    EXPECT_EQ(Stain().GetValueType(), kValueTypeMultiSelect);
    EXPECT_EQ(Stain().GetComment(), "imported");
    EXPECT_EQ(Stain().GetName(), "Stain");
    EXPECT_EQ(StoredOptionsOfStain(), "o1;o2;o3;");
    // The imported key lost the option that matched.
    ASSERT_EQ(lists[kEntityGel][0].DefaultValues().size(), 1u);
    EXPECT_EQ(lists[kEntityGel][0].DefaultValues()[0].text, "o3");
}

TEST_P(MetadataKeyImportTest, TheKeysFileRoundTripsAndAnUnwritableFileIsRefused)
{
    MetadataKey special("Remark; \"quoted\"", kEntitySuperSpot, kValueTypeMultiSelect);
    special.SetUrlPrefix("http://x/?a=1;b=\"2\"");
    // The text ending in "*" matters because the keys file marks a selected value with a star.
    // Semicolons, quotes and a line break inside fields test the quoting.
    special.DefaultValues() = {{"a*", "c;1", "s\"1", true}, {"b", "line\r\nbreak", "", false}};
    ASSERT_TRUE(special.Create());
    GetMetadataRegistry().File(special);
    StoredKey("Hidden", kEntitySpot, kValueTypeSingleLine);

    const std::filesystem::path file = scratch_->Dir().Path() / "keys.csv";
    ASSERT_TRUE(GetMetadataRegistry().SaveKeysCsv(file));
    // Binary mode keeps the CR LF pairs intact for the search below.
    std::ifstream in(file, std::ios::binary);
    const std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    EXPECT_EQ(text.find("Hidden"), std::string::npos);  // spots are not listed
    EXPECT_NE(text.find("\"Multi Select Option\"\r\n"), std::string::npos);

    MetadataKeyLists lists;
    ASSERT_TRUE(LoadKeysCsvFile(file, lists));
    ASSERT_EQ(lists[kEntitySuperSpot].size(), 2u);  // Description and the special key
    const MetadataKey& back = lists[kEntitySuperSpot][1];
    EXPECT_TRUE(back.SameDefinition(special));
    EXPECT_EQ(back.DefaultValues()[0].text, "a*");
    EXPECT_EQ(back.DefaultValues()[1].comment, "line\r\nbreak");
    EXPECT_EQ(lists[kEntityGel].size(), 2u);
    EXPECT_TRUE(lists[kEntitySpot].empty());

    // Saving does not create missing folders, and loading a missing file is reported by the return
    // value.
    EXPECT_FALSE(GetMetadataRegistry().SaveKeysCsv(scratch_->Dir().Path() / "no-such-folder" / "keys.csv"));
    EXPECT_FALSE(LoadKeysCsvFile(scratch_->Dir().Path() / "missing.csv", lists));
}

// TEST_P bodies run through an instantiation like this one.
TQ_INSTANTIATE_ENGINES(MetadataKeyImportTest);
