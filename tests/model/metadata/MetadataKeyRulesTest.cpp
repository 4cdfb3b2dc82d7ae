/*
 * Checks the rules for comparing, merging and printing keys, and the text form in which keys are
 * written and read back. Most expectations go through Texts, which flattens a key's values into
 * one string, so order, spelling, comments, suffixes and selection are compared at once. Two
 * readers are held apart: ParseMetadataKeysText repairs odd records and accepts them where it can,
 * while ReadKeysFileText refuses the whole text and returns a message about the first bad line.
 */
#include "model/metadata/MetadataKey.h"
#include "model/metadata/MetadataKeyText.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

namespace {

// The values are stored as given, without a call to Normalize, so a blank value like " " really
// reaches the code under test.
MetadataKey Key(const std::string& name, int type, std::vector<MetadataValue> values, const std::string& comment = "",
                const std::string& prefix = "")
{
    MetadataKey key(name, kEntityGel, type);
    key.SetComment(comment);
    key.SetUrlPrefix(prefix);
    key.DefaultValues() = std::move(values);
    return key;
}

// Writes each value as text|comment|suffix, a "*" if it is selected, and ";". A selected "a" with
// comment "c" and suffix "s" becomes "a|c|s*;", an empty unselected value "||;".
std::string Texts(const MetadataKey& key)
{
    std::string out;
    for (const MetadataValue& v : key.DefaultValues())
        out += v.text + "|" + v.comment + "|" + v.urlSuffix + (v.state ? "*" : "") + ";";
    return out;
}

}  // namespace

TEST(MetadataKeyRules, SameDefinitionComparesLooselyAndIgnoresTypeAndStates)
{
    struct Row {
        const char* name;
        MetadataKey a;
        MetadataKey b;
        bool same;
    };
    // Values are compared as a set of trimmed, case-blind texts: {"a", "B"} equals {" b", "A"}.
    // The selection state and the value type do not count, but a different comment, prefix or
    // number of non-blank values does.
    const std::vector<Row> rows{
        {"case and blanks of the name", Key("Stain", 1, {{"x", "", "", true}}), Key("  sTAIN ", 1, {{"x", "", "", true}}),
         true},
        {"value type only", Key("Stain", 1, {{"x", "", "", true}}), Key("Stain", 4, {{"x", "", "", false}}), true},
        {"values in another order and case", Key("S", 3, {{"a", "", "", true}, {"B", "", "", false}}),
         Key("S", 3, {{" b", "", "", false}, {"A", "", "", false}}), true},
        {"blank values do not count", Key("S", 3, {{"a", "", "", true}, {" ", "", "", false}}),
         Key("S", 3, {{"a", "", "", true}}), true},
        {"another comment", Key("S", 1, {}, "c1"), Key("S", 1, {}, "c2"), false},
        {"another prefix", Key("S", 1, {}, "", "http://a/"), Key("S", 1, {}, "", "http://b/"), false},
        {"another option", Key("S", 3, {{"a", "", "", true}}), Key("S", 3, {{"b", "", "", true}}), false},
        {"another option count", Key("S", 3, {{"a", "", "", true}}),
         Key("S", 3, {{"a", "", "", true}, {"b", "", "", true}}), false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(row.a.SameDefinition(row.b), row.same);
    }
}

TEST(MetadataKeyRules, MergeFromWidensTypesAndFillsGaps)
{
    struct Row {
        const char* name;
        MetadataKey existing;
        MetadataKey imported;
        int type;
        std::string values;
        std::string comment;
    };
    // The existing key wins wherever it has content, and the import fills the gaps. In the
    // case-blind row, Red gains "rc" and "rs" from red, blue keeps its comment "b" and gains just
    // the suffix "y", and green is appended. Selection states of matched options stay: Red remains
    // selected though the import has it unselected. For text types the existing text "a" stays,
    // while its empty comment and suffix are filled.
    const std::vector<Row> rows{
        {"multi-line into single line", Key("K", 1, {{"a", "", "", true}}), Key("K", 2, {{"b", "c", "s", true}}), 2,
         "a|c|s*;", "ic"},
        {"single line into multi select adds an option",
         Key("K", 4, {{"x", "", "", true}}, "mine"), Key("K", 1, {{"y", "", "", true}}, "ic"), 4, "x||*;y||*;",
         "mine"},
        {"single line into multi select with that option already",
         Key("K", 4, {{"Y", "", "", true}}), Key("K", 1, {{"y", "yc", "ys", true}}), 4, "Y|yc|ys*;", "ic"},
        {"single select meets multi select", Key("K", 3, {{"a", "", "", true}}), Key("K", 4, {{"a", "", "", false}}),
         4, "a||*;", "ic"},
        {"multi select never narrows", Key("K", 4, {{"a", "", "", true}}), Key("K", 3, {{"a", "", "", false}}), 4,
         "a||*;", "ic"},
        {"option texts differing in case keep the existing option",
         Key("K", 3, {{"Red", "", "", true}, {"blue", "b", "", false}}),
         Key("K", 3, {{"red", "rc", "rs", false}, {"BLUE", "x", "y", true}, {"green", "", "", false}}), 3,
         "Red|rc|rs*;blue|b|y;green||;", "ic"},
        {"text type from 0 or 1 changes nothing", Key("K", 2, {{"a", "", "", true}}), Key("K", 0, {{"b", "", "", true}}),
         2, "a||*;", "ic"},
    };
    // Taken by value because the loop sets a comment on the imported key and MergeFrom changes the
    // existing one.
    for (Row row : rows) {
        SCOPED_TRACE(row.name);
        // Rows that expect "ic" have no comment of their own on the existing key, so the imported
        // one must fill it. The row with "mine" sets both comments itself and shows that an
        // existing one is not overwritten.
        if (row.existing.GetComment().empty() && row.comment == "ic")
            row.imported.SetComment("ic");
        row.existing.MergeFrom(row.imported);
        EXPECT_EQ(row.existing.GetValueType(), row.type);
        EXPECT_EQ(Texts(row.existing), row.values);
        EXPECT_EQ(row.existing.GetComment(), row.comment);
        EXPECT_EQ(row.existing.GetName(), "K");
    }
}

TEST(MetadataKeyRules, DefaultValuesTextListsTheSelectedValues)
{
    // The unselected b is left out, and the labels for comment and URL appear just where the field
    // has content: c has a suffix only and gives "c/URL: S". The order is that of the values.
    const MetadataKey key =
        Key("K", 4, {{"a", "note", "P1", true}, {"b", "", "", false}, {"c", "", "S", true}, {"d", "x", "", true}});
    EXPECT_EQ(key.GetDefaultValuesText(), "a /COMMENT: note/URL: P1\nc/URL: S\nd /COMMENT: x\n");
}

TEST(MetadataKeyText, KeyRecordsRoundTripWithStarsAndSpecialCharacters)
{
    MetadataKey key("Name; \"odd\"\r\nkey", kEntitySuperSpot, kValueTypeMultiSelect);
    key.SetComment("comment;with\nbreak");
    key.SetUrlPrefix("http://x/?a=\"1\";");
    // These values cover the star marking. A selected text gets one star appended and the reader
    // removes one, so "star*" goes out as "star**" and returns whole. The blank last value must
    // survive as well.
    key.DefaultValues() = {{"plain", "", "", true},
                           {"star*", "c;\"", "s\r\n", true},
                           {"unselected*", "", "", false},
                           {"", "", "", false}};
    std::string text;
    AppendKeyRecords(text, key, "\n");
    // The key's name contains a line break itself, so the end of the first record is searched from
    // "Select Option" onwards, not from the start of the text. Quotes inside fields are doubled,
    // and breaks stay as they are within the quotes.
    EXPECT_EQ(text.substr(0, text.find('\n', text.find("Select Option"))),
              "\"SUPERSPOT\";\"Name; \"\"odd\"\"\r\nkey\";\"comment;with\nbreak\";\"http://x/?a=\"\"1\"\";\";"
              "\"Multi Select Option\"");
    EXPECT_NE(text.find("\"\";\"plain*\";\"\";\"\";\"\"\n"), std::string::npos);

    MetadataKeyLists lists;
    ASSERT_TRUE(ParseMetadataKeysText(text, lists));
    ASSERT_EQ(lists[kEntitySuperSpot].size(), 1u);
    const MetadataKey& back = lists[kEntitySuperSpot][0];
    EXPECT_EQ(back.GetName(), key.GetName());
    EXPECT_EQ(back.GetComment(), key.GetComment());
    EXPECT_EQ(back.GetUrlPrefix(), key.GetUrlPrefix());
    EXPECT_EQ(back.GetValueType(), kValueTypeMultiSelect);
    // A selected text ending in "*" comes back unchanged; an unselected one
    // loses its last "*" and comes back selected.
    EXPECT_EQ(Texts(back), "plain||*;star*|c;\"|s\r\n*;unselected||*;||;");
}

TEST(MetadataKeyText, KeyRecordsMapNamesAndRepairKeys)
{
    struct Row {
        const char* name;
        std::string text;
        int entity;
        int type;
        std::string keyName;
        std::string values;
    };
    // Object types are matched without regard to case, and an unknown one falls back to entity 0.
    // An unknown value type becomes 2, multi-line text. A key without value records gets one empty
    // selected value, shown as "||*;", and a blank name turns into "?". The lone option "a" of the
    // single select comes back selected although its record has no star.
    const std::vector<Row> rows{
        {"lower-case object type", "\"gel\";\"K\";\"\";\"\";\"single line text\"\n", 4, 1, "K", "||*;"},
        {"unknown object type", "\"PLATE\";\"K\";\"\";\"\";\"OTHER\"\n", 0, 0, "K", "||*;"},
        {"unknown type name", "\"GEL\";\"K\";\"\";\"\";\"Colour\"\n", 4, 2, "K", "||*;"},
        {"blank name", "\"GEL\";\"  \";\"\";\"\";\"Single Select Option\"\n\"\";\"a\";\"\";\"\";\"\"\n", 4, 3, "?",
         "a||*;"},
        {"CR LF line ends", "\"GEL\";\"K\";\"\";\"\";\"Multi Line Text\"\r\n\"\";\"v*\";\"c\";\"s\";\"\"\r\n", 4, 2, "K",
         "v|c|s*;"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        MetadataKeyLists lists;
        ASSERT_TRUE(ParseMetadataKeysText(row.text, lists));
        // One key must come out even of the odd records; the assertion also guards the index
        // access that follows.
        ASSERT_EQ(lists[static_cast<std::size_t>(row.entity)].size(), 1u);
        const MetadataKey& key = lists[static_cast<std::size_t>(row.entity)][0];
        EXPECT_EQ(key.GetValueType(), row.type);
        EXPECT_EQ(key.GetName(), row.keyName);
        EXPECT_EQ(Texts(key), row.values);
    }
    MetadataKeyLists lists;
    // A first field left empty marks a default value, which needs a key before it to belong to. An
    // empty text is accepted and simply holds no keys.
    EXPECT_FALSE(ParseMetadataKeysText("\"\";\"orphan\";\"\";\"\";\"\"\n", lists));
    EXPECT_TRUE(ParseMetadataKeysText("", lists));
}

// Damages a valid text in two ways and parses the result. The answers are not compared, since a
// damaged text may still be readable; the test is that parsing returns at all.
TEST(MetadataKeyText, TruncatedAndFlippedKeyTextsGiveACleanAnswer)
{
    MetadataKey key("Stain", kEntityGel, kValueTypeSingleSelect);
    key.DefaultValues() = {{"silver", "s;c", "u\"1", true}, {"coomassie", "", "", false}};
    std::string text;
    AppendKeyRecords(text, key, "\r\n");
    AppendKeyRecords(text, MetadataKey("Other", kEntityExperiment), "\r\n");
    // The upper bound is included, so the cuts run from the empty text to the complete one and
    // pass through quoted fields and line ends.
    for (std::size_t n = 0; n <= text.size(); ++n) {
        MetadataKeyLists lists;
        ParseMetadataKeysText(text.substr(0, n), lists);
    }
    for (std::size_t i = 0; i < text.size(); ++i) {
        // XOR with 0x22, 0x3B or 0x0A turns a quote, a semicolon or a line feed into a NUL, which
        // removes that delimiter. 0x01 changes a quote to "#", and 0x80 moves an ASCII character
        // out of the ASCII range.
        for (const unsigned char flip : {0x01, 0x22, 0x3B, 0x0A, 0x80}) {
            std::string damaged = text;
            damaged[i] = static_cast<char>(static_cast<unsigned char>(damaged[i]) ^ flip);
            MetadataKeyLists lists;
            ParseMetadataKeysText(damaged, lists);
        }
    }
}

namespace {

// Regression: any file given to the keys window's Load tool (3,000 random
// bytes) became keys of entity 0 whose names were raw binary bytes. The
// keys file reader takes only a keys file and names the first bad line.
TEST(MetadataKeyText, TheKeysFileReaderTakesOnlyAKeysFileAndNamesTheFirstBadLine)
{
    using namespace std::string_literals;
    // This record is 44 bytes long including its CR LF. Offsets in the refusals count from the
    // start of the whole text, from 0: the NUL in the second line follows six more bytes and is
    // reported at 50.
    const std::string key = "\"GEL\";\"Stain\";\"\";\"\";\"Single Select Option\"\r\n";
    const std::string value = "\"\";\"red*\";\"\";\"\";\"\"\r\n";
    struct Row {
        const char* name;
        std::string text;
        std::string refusal;  // empty: the file is taken
    };
    // The rows with a NUL need the s suffix on the literal, as a plain C string would end at that
    // byte. Records need five fields separated by semicolons, so a comma-separated table counts as
    // one field. SPOT is refused here although it is a known entity, and a bad third line refuses
    // the two good ones before it.
    const std::vector<Row> rows{
        {"a keys file", key + value, ""},
        {"a keys file with a byte order mark and blank lines", "\xEF\xBB\xBF" + key + "\r\n" + value + "\n", ""},
        {"a value text over two lines, in quotes", key + "\"\";\"two\r\nlines\";\"\";\"\";\"\"\r\n", ""},
        {"a NUL byte", key + "\"\";\"re\0d\";\"\";\"\";\"\"\r\n"s,
         "line 2: the control character 0x00 at offset 50 is not text"},
        {"a name that is not UTF-8", key + "\"GEL\";\"Op\xE9rateur\";\"\";\"\";\"Single Line Text\"\r\n",
         "line 2: the byte 0xE9 at offset 53 is not UTF-8 text"},
        {"a control character in a name", "\"GEL\";\"St\x1B\";\"\";\"\";\"Multi Line Text\"\r\n",
         "line 1: the control character 0x1B at offset 9 is not text"},
        {"four fields", key + "\"\";\"red*\";\"\";\"\"\r\n", "line 2: a keys file record has 5 fields, this one has 4"},
        {"six fields", "\"GEL\";\"Stain\";\"\";\"\";\"Single Line Text\";\"x\"\r\n",
         "line 1: a keys file record has 5 fields, this one has 6"},
        {"a table of another program", "name,colour,size\r\nStain,red,4\r\n",
         "line 1: a keys file record has 5 fields, this one has 1"},
        {"an object type without keys", "\"SPOT\";\"K\";\"\";\"\";\"Single Line Text\"\r\n",
         "line 1: \"SPOT\" is not a kind of object that keys are made for (EXPERIMENT, GROUP, GEL, SUPERSPOT)"},
        {"an unknown object type", key + value + "\"PLATE\";\"K\";\"\";\"\";\"OTHER\"\r\n",
         "line 3: \"PLATE\" is not a kind of object"},
        {"an unknown value type", "\"GEL\";\"K\";\"\";\"\";\"Colour\"\r\n", "line 1: \"Colour\" is not a value type"},
        {"a value before any key", value + key, "line 1: a default value comes before any key"},
        {"a value with a fifth field", key + "\"\";\"red*\";\"\";\"\";\"x\"\r\n",
         "line 2: the fifth field of a default value is not empty"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        MetadataKeyLists lists;
        const std::string refusal = ReadKeysFileText(row.text, lists);
        if (row.refusal.empty()) {
            EXPECT_EQ(refusal, "");
            ASSERT_EQ(lists[kEntityGel].size(), 1u);
            EXPECT_EQ(lists[kEntityGel][0].GetName(), "Stain");
            continue;
        }
        // Searching backwards from position 0 tests for a prefix, so a row may give just the
        // beginning of a message, as the PLATE row does.
        EXPECT_EQ(refusal.rfind(row.refusal, 0), 0u) << refusal;
        for (const auto& list : lists)
            EXPECT_TRUE(list.empty()) << "refused whole";
    }
}

TEST(MetadataKeyText, RandomBytesAreNoKeysFile)
{
    // The seed is fixed and the standard defines this generator's output, so a failing file can be
    // reproduced from its number. The generator runs on between files, which gives each one
    // different bytes.
    std::mt19937 random(100);
    for (int file = 0; file < 20; ++file) {
        SCOPED_TRACE(file);
        std::string bytes(3000, '\0');
        for (char& b : bytes)
            b = static_cast<char>(random() & 0xFF);
        MetadataKeyLists lists;
        const std::string refusal = ReadKeysFileText(bytes, lists);
        // Which line is named depends on the bytes, so just the form of the message is checked,
        // along with the lists staying empty.
        EXPECT_EQ(refusal.rfind("line ", 0), 0u) << refusal;
        for (const auto& list : lists)
            EXPECT_TRUE(list.empty());
    }
}

}  // namespace
