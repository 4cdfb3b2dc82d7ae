#include "core/multimatch/MultiMatch.h"
#include "model/metadata/SuperSpotAnnotationImport.h"
#include "tests/model/metadata/MetadataTestFixture.h"

#include <gtest/gtest.h>

#include <fstream>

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
    std::set<std::string> unmatched;
    ASSERT_TRUE(ImportAnnotationsCsv(*experiment_, WriteFile(file), unmatched));
    EXPECT_EQ(unmatched, (std::set<std::string>{b + "x", "0", "nomatch"}));
    EXPECT_EQ(AnnotationImportMessage(true, unmatched), "3 Superspots couldn't be matched.");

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
    std::set<std::string> unmatched;
    ASSERT_TRUE(ImportAnnotationsCsv(*experiment_, WriteFile("x;K;v\r\nx;K;w\r\nx;K;z"), unmatched));
    EXPECT_EQ(AnnotationImportMessage(true, unmatched), "1 Superspots couldn't be matched.");
    unmatched.clear();
    ASSERT_TRUE(ImportAnnotationsCsv(*experiment_, WriteFile(std::to_string(ids_[0]) + ";K;v"), unmatched));
    EXPECT_EQ(AnnotationImportMessage(true, unmatched), "Imported successfully");
    EXPECT_FALSE(ImportAnnotationsCsv(*experiment_, scratch_->Dir().Path() / "missing.csv", unmatched));
    EXPECT_EQ(AnnotationImportMessage(false, unmatched), "File not valid");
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
    for (const std::string& input : inputs) {
        std::set<std::string> unmatched;
        EXPECT_TRUE(ImportAnnotationsCsv(*experiment_, WriteFile(input), unmatched));
    }
    EXPECT_TRUE(ui_.errors.empty());
}

TQ_INSTANTIATE_ENGINES(SuperSpotAnnotationImportTest);
