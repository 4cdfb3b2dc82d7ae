#include "model/metadata/CsvFields.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

namespace {

struct Field {
    std::string text;
    bool ok;
    bool recordEnded;
    bool operator==(const Field&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Field& f)
{
    return out << '{' << f.text << ',' << f.ok << ',' << f.recordEnded << '}';
}

// Every field of the input until the reader reports the end.
std::vector<Field> ReadAll(const std::string& input)
{
    std::istringstream in(input, std::ios::binary);
    std::vector<Field> fields;
    std::string text;
    for (int guard = 0; guard < 100; ++guard) {
        const bool ok = ReadCsvField(in, text);
        if (!ok && text.empty())
            break;
        fields.push_back({text, ok, CsvRecordEnded()});
        if (!ok)
            break;
    }
    return fields;
}

}  // namespace

TEST(CsvFields, TheReaderFollowsTheFieldSyntax)
{
    struct Row {
        const char* name;
        std::string input;
        std::vector<Field> expected;
    };
    const std::vector<Row> rows{
        {"plain, quoted with ';', doubled quote", "plain;\"a;b\";\"say \"\"hi\"\"\"\n",
         {{"plain", true, false}, {"a;b", true, false}, {"say \"hi\"", true, true}}},
        {"quotes open and close mid-field", "ab\"c;d\"ef;\n", {{"abc;def", true, false}, {"", true, true}}},
        {"empty line", "\n", {{"", true, true}}},
        {"CR LF ends a record and is no part of the field", "a;b\r\nc\r\n",
         {{"a", true, false}, {"b", true, true}, {"c", true, true}}},
        {"a lone CR stays", "a\rb\n", {{"a\rb", true, true}}},
        {"CR LF inside quotes belongs to the field", "\"x\r\ny\"\r\n", {{"x\r\ny", true, true}}},
        {"NUL is dropped", std::string("a\0b;\"c\0\"\n", 9), {{"ab", true, false}, {"c", true, true}}},
        {"no final line end", "a;last", {{"a", true, false}, {"last", false, false}}},
        {"a quote at the very end", "a\"", {{"a", false, false}}},
        {"empty input", "", {}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(ReadAll(row.input), row.expected);
    }
}

TEST(CsvFields, QuotedTextsReadBackAsOneField)
{
    for (const std::string text : {"", "plain", "a;b", "say \"hi\"", "\"", "line\r\nbreak", "lf\nonly", "cr\ronly",
                                   "semi;\"quote\";\r\n\"", "*star*"}) {
        SCOPED_TRACE(text);
        const std::string quoted = QuoteCsvField(text) + "\n";
        std::istringstream in(quoted, std::ios::binary);
        std::string field;
        EXPECT_TRUE(ReadCsvField(in, field));
        EXPECT_TRUE(CsvRecordEnded());
        EXPECT_EQ(field, text);
    }
}

TEST(CsvFields, WritersQuoteAndEndWithASemicolon)
{
    EXPECT_EQ(QuoteCsvField("a\"b;c"), "\"a\"\"b;c\"");
    std::ostringstream out;
    WriteCsvField(out, "x");
    std::string text = "<";
    AppendCsvField(text, "y\"");
    EXPECT_EQ(out.str(), "\"x\";");
    EXPECT_EQ(text, "<\"y\"\"\";");
}
