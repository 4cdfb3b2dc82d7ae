/*
 * Pins the text forms of three helpers: fields quoted for separator-delimited output, text escaped
 * for HTML, and the folder part of an executable's path. Two wrappers collect what the stream
 * writers produce into strings, so the table-driven tests can compare whole results. The last test
 * goes through a stored start path that outlives a single call, so it sets that path before
 * reading and clears it at the end.
 */
#include "core/helpers/ExecutableFolder.h"
#include "core/helpers/TextOutput.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>

namespace {

std::string Quoted(std::string_view text, char separator)
{
    std::ostringstream out;
    WriteQuotedField(out, text, separator);
    return out.str();
}

std::string Html(std::string_view text)
{
    std::ostringstream out;
    WriteHtmlText(out, text);
    return out.str();
}

TEST(WriteQuotedField, QuotesOnlyFieldsThatNeedIt)
{
    struct Row {
        const char* name;
        std::string text;
        char separator;
        std::string written;
    };
    // Quoting depends on the separator in use, so "a;b" is quoted for ';' but bare for ','. A lone
    // quote grows to four characters: the opening quote, the doubled inner one and the closing
    // one.
    const Row rows[] = {
        {"plain text is bare", "spot 12", ';', "spot 12"},
        {"separator inside", "a;b", ';', "\"a;b\""},
        {"other separator does not matter", "a;b", ',', "a;b"},
        {"tab separator", "a\tb", '\t', "\"a\tb\""},
        {"two inner quotes are doubled", "say \"hi\" now", ';', "\"say \"\"hi\"\" now\""},
        {"quote alone", "\"", ';', "\"\"\"\""},
        {"line feed", "two\nlines", ';', "\"two\nlines\""},
        {"carriage return", "a\rb", ',', "\"a\rb\""},
        {"empty", "", ';', ""},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(Quoted(row.text, row.separator), row.written);
    }
}

TEST(WriteHtmlText, EscapesEverythingButThePlainCharacters)
{
    struct Row {
        const char* name;
        std::string text;
        std::string written;
    };
    // A byte that is not valid UTF-8 stands for its own value, so 0xE9 alone gives 233. The pair
    // C3 A9 decodes to the same number: 3 * 64 + 41 = 233.
    const Row rows[] = {
        {"letters, digits and spaces pass", "Gel 12 abc XYZ", "Gel 12 abc XYZ"},
        {"less-than", "<", "&#60;"},
        {"ampersand", "&", "&#38;"},
        {"lone byte 0xE9", "\xE9", "&#233;"},
        {"UTF-8 e acute is one character", "\xC3\xA9", "&#233;"},
        {"bang to apostrophe", "!\"#$%&'", "&#33;&#34;&#35;&#36;&#37;&#38;&#39;"},
        {"less-than, equals, greater-than", "<=>", "&#60;&#61;&#62;"},
        {"bracket to backquote", "[\\]^_`", "&#91;&#92;&#93;&#94;&#95;&#96;"},
        {"kept punctuation", "()*+,-./:;?@{|}~", "()*+,-./:;?@{|}~"},
        {"control characters", "\t\n\x7F", "&#9;&#10;&#127;"},
        {"empty", "", ""},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(Html(row.text), row.written);
    }
}

TEST(ExecutableFolder, IsTheTextBeforeTheLastSlash)
{
    struct Row {
        const char* path;
        const char* folder;
    };
    // The root case keeps its slash, because an empty result already means that the path has no
    // slash at all.
    const Row rows[] = {
        {"/usr/bin/tessarune", "/usr/bin"},
        {"./tessarune", "."},
        {"build/app/tessarune", "build/app"},
        {"/tessarune", "/"},
        {"tessarune", ""},
        {"C:tessarune", ""},   // no drive letters here: an ordinary file name
        {"dir\\tessarune", ""},   // a backslash is part of a name here
        {"", ""},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.path);
        EXPECT_EQ(ExecutableFolderOf(row.path), row.folder);
    }
}

TEST(ExecutableFolder, ComesFromTheStoredStartPath)
{
    SetExecutablePath("");
    EXPECT_EQ(GetExecutableFolder(), "");
    SetExecutablePath("/opt/tessarune/bin/tessarune");
    EXPECT_EQ(GetExecutableFolder(), "/opt/tessarune/bin");
    SetExecutablePath("");
}

}  // namespace
