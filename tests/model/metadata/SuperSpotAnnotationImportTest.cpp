#include "core/multimatch/MultiMatch.h"
#include "model/metadata/SuperSpotAnnotationImport.h"
#include "tests/model/metadata/MetadataTestFixture.h"

#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <string>
#include <vector>

class SuperSpotAnnotationImportTest : public MetadataFixture {
protected:
    void SetUp() override
    {
        MetadataFixture::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        ids_ = MakeThreeSuperSpots();
    }

    std::filesystem::path WriteFile(const std::string& text)
    {
        const std::filesystem::path path = scratch_->Dir().Path() / "annotations.csv";
        std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
        return path;
    }

    const MetadataAnnotation& Annotation(int superSpot, const std::string& key)
    {
        const auto it = GetMetadataRegistry().FindKey(key, kEntitySuperSpot);
        EXPECT_TRUE(GetMetadataRegistry().LastFindSucceeded()) << key;
        return GetObjectAnnotations(superSpot, 0, kEntitySuperSpot).Get(it->first);
    }

    int CurrentDefinitions(int superSpot)
    {
        return Count("SELECT COUNT(*) FROM tqt_object_info WHERE object_type = 'SUPERSPOT' AND object_id = ? AND "
                     "info_type = 'MD_VALUE_DEF' AND valid_to IS NULL",
                     {SqlParam::Int(superSpot)});
    }

    std::vector<int32_t> ids_;
};

TEST_P(SuperSpotAnnotationImportTest, AFileAddsValuesByNumberOrNameOnceAndCountsTheUnmatched)
{
    const std::string a = std::to_string(ids_[0]);
    const std::string b = std::to_string(ids_[1]);
    const std::string file = a + ";NewKey;v1;c1;s1\r\n" +       // a new key
                             a + ";NewKey;v1;c1;s1\r\n" +       // the same value: once
                             a + ";NewKey;v2\r\n" +             // another value
                             "Actin;Description;x\r\n" +        // by name, added to the stored one
                             b + "x;K2;v\r\n" +                 // a number and a letter: a name
                             "0;K2;v\r\n" +                     // 0: a name
                             "nomatch;K2;v\r\n" + "nomatch;K2;w\r\n" +  // counted once
                             b + "\r\n" +                       // one field: Description, empty
                             b + ";K3\r\n" +                    // no value: one empty value
                             ";ignored;x\r\n" +                 // no superspot: skipped
                             a + ";NewKey;v3;c;s;extra;more\r\n";  // fields past the fifth skipped
    const AnnotationImportResult imported = ImportAnnotationsCsv(*experiment_, WriteFile(file));
    ASSERT_EQ(imported.outcome, AnnotationImportResult::Outcome::Imported);
    EXPECT_EQ(imported.unmatched, (std::set<std::string>{b + "x", "0", "nomatch"}));
    EXPECT_EQ(AnnotationImportMessage(imported), "3 Superspots couldn't be matched.");

    const auto newKey = GetMetadataRegistry().FindKey("NewKey", kEntitySuperSpot);
    ASSERT_TRUE(GetMetadataRegistry().LastFindSucceeded());
    EXPECT_EQ(newKey->second.GetValueType(), kValueTypeMultiLine);
    EXPECT_EQ(OperationsOfType("IMP_ANNOT_CSV").size(), 1u);

    ClearMetadataCaches();  // what the database holds
    EXPECT_EQ(TextsOf(Annotation(ids_[0], "NewKey")), (std::vector<std::string>{"v1|c1|s1", "v2||", "v3|c|s"}));
    EXPECT_EQ(TextsOf(Annotation(ids_[2], "Description")), (std::vector<std::string>{"Actin||", "x||"}));
    EXPECT_EQ(TextsOf(Annotation(ids_[1], "Description")), (std::vector<std::string>{"||"}));
    EXPECT_EQ(TextsOf(Annotation(ids_[1], "K3")), (std::vector<std::string>{"||"}));
    EXPECT_FALSE(GetMetadataRegistry().HasKey("K2", kEntitySuperSpot));
    EXPECT_FALSE(GetMetadataRegistry().HasKey("ignored", kEntitySuperSpot));
    EXPECT_EQ(CurrentDefinitions(ids_[0]), 3);
    EXPECT_EQ(experiment_->GetMultiMatch().FindSuperSpot(ids_[2])->Name(), "Actin");
    EXPECT_TRUE(ui_.errors.empty());
}

TEST_P(SuperSpotAnnotationImportTest, MessagesTellSuccessTheUnmatchedAndAnInvalidFile)
{
    EXPECT_EQ(AnnotationImportMessage(ImportAnnotationsCsv(*experiment_, WriteFile("x;K;v\r\nx;K;w\r\nx;K;z"))),
              "1 Superspots couldn't be matched.");
    EXPECT_EQ(AnnotationImportMessage(ImportAnnotationsCsv(*experiment_, WriteFile(std::to_string(ids_[0]) + ";K;v"))),
              "Imported successfully");
    EXPECT_EQ(AnnotationImportMessage(ImportAnnotationsCsv(*experiment_, scratch_->Dir().Path() / "missing.csv")),
              "File not valid");
    // A folder is no file to read.
    EXPECT_EQ(AnnotationImportMessage(ImportAnnotationsCsv(*experiment_, scratch_->Dir().Path())), "File not valid");
}

TEST_P(SuperSpotAnnotationImportTest, TruncatedAndFlippedFilesImportCleanly)
{
    const std::string text = std::to_string(ids_[0]) + ";\"K;1\";\"v\"\"1\";c;s\r\nActin;;x\r\n";
    std::vector<std::string> inputs;
    for (std::size_t n = 0; n <= text.size(); ++n)
        inputs.push_back(text.substr(0, n));
    for (std::size_t i = 0; i < text.size(); i += 2) {
        std::string damaged = text;
        damaged[i] = static_cast<char>(static_cast<unsigned char>(damaged[i]) ^ 0x22);
        inputs.push_back(damaged);
    }
    for (const std::string& input : inputs)
        EXPECT_EQ(ImportAnnotationsCsv(*experiment_, WriteFile(input)).outcome,
                  AnnotationImportResult::Outcome::Imported);
    EXPECT_TRUE(ui_.errors.empty());
}

TQ_INSTANTIATE_ENGINES(SuperSpotAnnotationImportTest);

// The same import on a database whose writes the test refuses, as a full
// disk refuses them.
class SuperSpotAnnotationImportRefusalTest : public SuperSpotAnnotationImportTest {
protected:
    void SetUp() override
    {
        // The faulty connection first: the superspots are made through it.
        MetadataFixture::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        Faults();
        ids_ = MakeThreeSuperSpots();
    }

    // Everything the import could have stored: its journal rows and those of
    // the keys it creates, every annotation row, the keys' rows.
    std::vector<std::string> StoredState()
    {
        std::vector<std::string> state = Column("SELECT oper_type FROM tqt_operations ORDER BY id");
        for (const std::string& row :
             Column("SELECT info_type FROM tqt_object_info WHERE object_type IN ('SUPERSPOT', 'MD_KEY', 'MD_VALUE') "
                    "AND valid_to IS NULL ORDER BY id"))
            state.push_back(row);
        return state;
    }
    // Value definitions without their text: half of a value.
    int HalfValues()
    {
        return Count("SELECT COUNT(*) FROM tqt_object_info d WHERE d.info_type = 'MD_VALUE_DEF' AND NOT EXISTS "
                     "(SELECT 1 FROM tqt_object_info n WHERE n.object_info_id = d.id AND "
                     "n.info_type = 'MD_VALUE_NAME')");
    }
};

// Regression: a value of 10,000 characters met "Database Error!", then
// "Imported successfully", and left a value definition without its text.
// It is refused before anything is stored, with a message that names its
// line and the limit; the keys the file names before it are not made.
TEST_P(SuperSpotAnnotationImportRefusalTest, AValueTooLongForTheStoreIsRefusedBeforeAnythingIsStored)
{
    const std::string a = std::to_string(ids_[0]);
    const std::string longText(10000, 'x');
    struct Row {
        const char* name;
        std::string file;
        std::string told;
    };
    const Row rows[] = {
        {"a long value", a + ";NewKey;v1\r\n" + a + ";Description;" + longText + "\r\n",
         "Line 2 of annotations.csv: the value has 10000 characters; at most 4000 can be stored. Nothing was "
         "imported."},
        {"a long comment after a quoted line end", "\"" + a + "\";\"New\r\nKey\";v\r\n" + a + ";K;v;" + longText,
         "Line 3 of annotations.csv: the comment has 10000 characters; at most 4000 can be stored. Nothing was "
         "imported."},
        {"a long key name", a + ";" + longText + ";v\r\n",
         "Line 1 of annotations.csv: the key name has 10000 characters; at most 4000 can be stored. Nothing was "
         "imported."},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const std::vector<std::string> before = StoredState();
        const std::vector<std::string> registry = RegistryLines();
        const AnnotationImportResult imported = ImportAnnotationsCsv(*experiment_, WriteFile(row.file));
        EXPECT_EQ(imported.outcome, AnnotationImportResult::Outcome::Refused);
        EXPECT_EQ(AnnotationImportMessage(imported), row.told);
        EXPECT_TRUE(ui_.errors.empty()) << "refused before the database saw it";
        EXPECT_EQ(StoredState(), before);
        EXPECT_EQ(RegistryLines(), registry);
        EXPECT_EQ(HalfValues(), 0);
    }
    // A text of exactly the limit is stored.
    const AnnotationImportResult fits =
        ImportAnnotationsCsv(*experiment_, WriteFile(a + ";Description;" + std::string(4000, 'y') + "\r\n"));
    EXPECT_EQ(AnnotationImportMessage(fits), "Imported successfully");
    EXPECT_TRUE(ui_.errors.empty());
}

// Regression: an import refused by a full disk in the middle said "File not
// valid" of a valid file and kept what came before the refusal. The import
// is one operation, the keys it creates included: nothing of it is stored,
// the registry and the cache show what is, the database's box is the one
// message, and the same file imports whole with room again.
TEST_P(SuperSpotAnnotationImportRefusalTest, AnImportRefusedMidwayStoresNothingAndSaysNothingOfTheFile)
{
    const std::string a = std::to_string(ids_[0]);
    const std::string c = std::to_string(ids_[2]);
    const std::string file = a + ";NewKey;v1;c1;s1\r\n" + c + ";Description;x\r\n" + a + ";Other;v2\r\n";
    const auto full = [](fakeodbc::Script& s) {
        // Each fault counts only the commits no fault before it refused.
        for (int k = 1; k <= 20; ++k)
            s.FailCommitEndingTransaction(1);
    };
    const int creations = static_cast<int>(OperationsOfType("MD_KEY_CREATION").size());
    struct Row {
        const char* name;
        // A condition over the new row that the store refuses, or none.
        const char* refusedRow;
        bool journalRow;
        std::function<void(fakeodbc::Script&)> fail;
    };
    const auto none = [](fakeodbc::Script&) {};
    // The file's second key is the import's second MD_KEY_CREATION.
    const std::string secondKey = "NEW.oper_type = 'MD_KEY_CREATION' AND (SELECT COUNT(*) FROM tqt_operations WHERE "
                                  "oper_type = 'MD_KEY_CREATION') > " +
                                  std::to_string(creations);
    const Row rows[] = {
        {"the first key's name row", "NEW.info_type = 'MDK_NAME'", false, none},
        {"the second record's value", "NEW.value_str = 'x'", false, none},
        {"the second key's journal row", secondKey.c_str(), true, none},
        {"the commit", nullptr, false, [](fakeodbc::Script& s) { s.FailCommit(1); }},
        {"the disk full throughout", nullptr, false, full},
    };
    const std::vector<std::string> actin = TextsOf(Annotation(ids_[2], "Description"));
    ASSERT_EQ(actin, std::vector<std::string>{"Actin||"});
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const std::vector<std::string> before = StoredState();
        const std::vector<std::string> registry = RegistryLines();
        ui_.errors.clear();
        if (row.refusedRow != nullptr)
            RefuseRowsWhere(row.refusedRow, row.journalRow);
        row.fail(Faults());
        const AnnotationImportResult imported = ImportAnnotationsCsv(*experiment_, WriteFile(file));
        Room();
        if (row.refusedRow != nullptr)
            StopRefusingRows();
        EXPECT_EQ(imported.outcome, AnnotationImportResult::Outcome::NotStored);
        EXPECT_EQ(AnnotationImportMessage(imported), "") << "a second message beside the database's box";
        EXPECT_EQ(ui_.errors.size(), 1u);
        EXPECT_EQ(StoredState(), before);
        EXPECT_EQ(RegistryLines(), registry);
        EXPECT_EQ(TextsOf(Annotation(ids_[2], "Description")), actin);
        EXPECT_EQ(experiment_->GetMultiMatch().FindSuperSpot(ids_[2])->Name(), "Actin");
        EXPECT_EQ(HalfValues(), 0);
    }

    ui_.errors.clear();
    const AnnotationImportResult imported = ImportAnnotationsCsv(*experiment_, WriteFile(file));
    EXPECT_EQ(AnnotationImportMessage(imported), "Imported successfully");
    EXPECT_TRUE(ui_.errors.empty());
    EXPECT_EQ(OperationsOfType("IMP_ANNOT_CSV").size(), 1u);
    ClearMetadataCaches();
    EXPECT_EQ(TextsOf(Annotation(ids_[0], "NewKey")), std::vector<std::string>{"v1|c1|s1"});
    EXPECT_EQ(TextsOf(Annotation(ids_[0], "Other")), std::vector<std::string>{"v2||"});
    EXPECT_EQ(TextsOf(Annotation(ids_[2], "Description")), (std::vector<std::string>{"Actin||", "x||"}));
}

TQ_INSTANTIATE_ENGINES(SuperSpotAnnotationImportRefusalTest);
