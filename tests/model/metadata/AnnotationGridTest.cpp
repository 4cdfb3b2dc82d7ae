#include "model/metadata/AnnotationGrid.h"
#include "model/metadata/AnnotationSearch.h"
#include "model/metadata/ObjectAnnotations.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

MetadataAnnotation Row(const std::string& name, std::vector<std::string> texts, bool present = true)
{
    MetadataAnnotation row;
    row.keyName = name;
    row.present = present;
    for (const std::string& text : texts)
        row.values.push_back(MetadataValue{text, "c " + text, "/" + text, false});
    return row;
}

TEST(AnnotationGrid, RowsAreOrderedByBytesAndTakeALinePerValue)
{
    const AnnotationGridLayout layout = LayOutAnnotationRows(
        {Row("apple", {"a"}), Row("Zebra", {"x", "y", "z"}), Row("Mass", {}, false), Row("empty", {})});
    ASSERT_EQ(layout.rows.size(), 4u);
    // Upper-case names before lower-case ones, whatever the letters.
    EXPECT_EQ(layout.rows[0].keyName, "Mass");
    EXPECT_EQ(layout.rows[1].keyName, "Zebra");
    EXPECT_EQ(layout.rows[2].keyName, "apple");
    EXPECT_EQ(layout.rows[3].keyName, "empty");
    EXPECT_EQ(layout.firstLines, (std::vector<int>{0, 1, 4, 5}));

    struct Case {
        const char* name;
        int line;
        int row;
        const char* value;  // null: no value on the line
    };
    const Case cases[] = {
        {"a key without annotation has one empty line", 0, 0, nullptr},
        {"the first of three values", 1, 1, "x"},
        {"the third of three values", 3, 1, "z"},
        {"the next key follows the three lines", 4, 2, "a"},
        {"a present annotation without values keeps its own line", 5, 3, nullptr},
        {"below the last row", 6, -1, nullptr},
        {"a negative line", -1, -1, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const int row = layout.RowAtLine(c.line);
        EXPECT_EQ(row, c.row);
        const MetadataValue* value = layout.ValueAtLine(row, c.line);
        if (c.value == nullptr) {
            EXPECT_EQ(value, nullptr);
        } else {
            ASSERT_NE(value, nullptr);
            EXPECT_EQ(value->text, c.value);
        }
    }
}

TEST(AnnotationGrid, OnlyHttpAndHttpsAddressesAreOpened)
{
    struct Case {
        const char* name;
        const char* prefix;
        const char* suffix;
        const char* address;  // null: nothing is opened
    };
    const Case cases[] = {
        {"no scheme gets http in front", "www.uniprot.org/", "P12345", "http://www.uniprot.org/P12345"},
        {"an https address is opened unchanged", "https://db.example/", "x", "https://db.example/x"},
        {"an upper-case scheme counts", "HTTP://db/", "1", "HTTP://db/1"},
        {"an empty address is not opened", "", "", nullptr},
        {"a file address is refused", "file:///etc/", "passwd", nullptr},
        {"a script is refused", "javascript:/", "/alert(1)", nullptr},
        {"an ftp address is refused", "ftp://host/", "f", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::optional<std::string> address = AnnotationUrlToOpen(c.prefix, c.suffix);
        if (c.address == nullptr)
            EXPECT_FALSE(address.has_value());
        else
            EXPECT_EQ(address.value_or("(none)"), c.address);
    }
}

TEST(AnnotationGrid, OptionsArePreselectedByTrimmedCaseBlindTextOrByTheKeysDefaults)
{
    MetadataKey key("Colour", kEntityGel, kValueTypeMultiSelect);
    key.DefaultValues() = {MetadataValue{"red", "", "", false}, MetadataValue{"Green", "g", "/g", true},
                           MetadataValue{"blue", "", "", false}};
    struct Case {
        const char* name;
        MetadataAnnotation annotation;
        std::vector<int> selected;
    };
    const Case cases[] = {
        {"without annotation the defaults", MetadataAnnotation{}, {1}},
        {"a value with blanks and capitals matches", Row("Colour", {" Red"}), {0}},
        {"two values select two lines", Row("Colour", {"BLUE ", "red"}), {0, 2}},
        {"a value that matches no option selects nothing", Row("Colour", {"purple"}), {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(PreselectedOptions(key, c.annotation), c.selected);
    }
    const MetadataValueList chosen = ChosenOptionValues(key, {2, 1, 7});
    ASSERT_EQ(chosen.size(), 2u);
    EXPECT_EQ(chosen[0].text, "blue");
    EXPECT_EQ(chosen[1].comment, "g");
    EXPECT_EQ(chosen[1].urlSuffix, "/g");
}

class AnnotationSearch : public ::testing::Test {
protected:
    void TearDown() override { ClearAnnotationCache(); }

    // A cached superspot annotation of key 1 with (text, comment) values.
    static void Annotate(int superSpot, std::vector<std::pair<std::string, std::string>> values)
    {
        MetadataAnnotation row;
        for (const auto& [text, comment] : values)
            row.values.push_back(MetadataValue{text, comment, "", false});
        GetObjectAnnotations(superSpot, 0, kEntitySuperSpot).Table().Set(1, row);
    }
};

TEST_F(AnnotationSearch, PatternsAndWordsFindAnnotationTextsOfTheComparedSuperSpots)
{
    Annotate(30, {{"Protein Kinase A", "liver"}});
    Annotate(12, {{"kinase B", "kinase in muscle"}});
    Annotate(99, {{"Kinase C", ""}});  // not compared
    GetObjectAnnotations(40, 7, kEntityGel).Table().Set(1, Row("x", {"kinase gel"}));
    const std::set<int32_t> compared{12, 30, 40};

    struct Case {
        const char* name;
        const char* search;
        std::vector<std::pair<int, std::string>> hits;
    };
    const Case cases[] = {
        {"a word, case-blind", "kinase",
         {{12, "kinase B"}, {12, "kinase in muscle"}, {30, "Protein Kinase A"}}},
        {"a regular expression", "kin.se a", {{30, "Protein Kinase A"}}},
        {"anchored on the trimmed text", "^protein", {{30, "Protein Kinase A"}}},
        {"an unbalanced parenthesis falls back to the plain text", "(", {}},
        {"a comment alone", "liver", {{30, "liver"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::pair<int, std::string>> found;
        for (const AnnotationSearchHit& hit : SearchSuperSpotAnnotations(c.search, compared))
            found.emplace_back(hit.superSpotId, hit.text);
        EXPECT_EQ(found, c.hits);
    }
    EXPECT_FALSE(AnnotationTextMatcher("(").IsRegularExpression());
    Annotate(31, {{"a (b", ""}});
    EXPECT_EQ(SearchSuperSpotAnnotations("(b", {31}).size(), 1u) << "the fallback finds the text itself";
}

TEST_F(AnnotationSearch, ALongAnnotationIsSearchedWithANestedPatternWithoutRecursion)
{
    // A pattern that makes a backtracking matcher recurse per character.
    std::string text(100000, 'a');
    text += 'c';
    Annotate(5, {{text, ""}});
    Annotate(6, {{std::string(100000, 'b'), ""}});
    const std::vector<AnnotationSearchHit> hits = SearchSuperSpotAnnotations("(a|b)*c", {5, 6});
    ASSERT_EQ(hits.size(), 1u);
    EXPECT_EQ(hits[0].superSpotId, 5);
}

}  // namespace
