#include "core/experiment/SearchTerms.h"

#include <gtest/gtest.h>

namespace {

using Terms = std::vector<std::string>;

TEST(SearchTerms, TextsSplitIntoTermsPhrasesAndEscapes)
{
    const struct Row {
        const char* name;
        std::string text;
        Terms terms;
        std::string error;
        int position;
    } rows[] = {
        {"words", "red  blue ", {"red", "blue"}, "", -1},
        {"phrase and word", "\"two words\" third", {"two words", "third"}, "", -1},
        {"quote ends a word", "ab\"c d\"e", {"ab", "c d", "e"}, "", -1},
        {"apostrophe stays single", "O'Brien", {"O'Brien"}, "", -1},
        {"escaped blank and quote", "a\\ b \\\"x", {"a b", "\"x"}, "", -1},
        {"escaped backslash", "a\\\\", {"a\\"}, "", -1},
        {"trailing backslash is itself", "a\\", {"a\\"}, "Empty \\", 0},
        {"unclosed phrase", "x \"open phrase", {"x", "open phrase"}, "Opening \" without closing \".", 2},
        {"lone quote", "\"", {}, "Opening \" without closing \".", 0},
        {"empty", "", {}, "", -1},
        {"blanks only", "   ", {}, "", -1},
        {"UTF-8 letters", "Größe Ölbild", {"Größe", "Ölbild"}, "", -1},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const SearchTermsParse parse = ParseSearchTerms(row.text);
        EXPECT_EQ(parse.terms, row.terms);
        EXPECT_EQ(parse.errorText, row.error);
        EXPECT_EQ(parse.errorPosition, row.position);
    }
}

TEST(SearchTerms, WildcardsTypedByTheUserAreLiteral)
{
    EXPECT_EQ(EscapeLikePattern("50%_a\\b"), "50\\%\\_a\\\\b");
    const Terms word = TermLikePatterns("a_b");
    ASSERT_EQ(word.size(), 9u);
    EXPECT_EQ(word[0], "a\\_b");
    EXPECT_EQ(word[2], "% a\\_b %");
    EXPECT_EQ(word[5], "%\na\\_b\n%");
}

TEST(SearchTerms, APercentFramedTermIsOneSubstringPattern)
{
    EXPECT_EQ(TermLikePatterns("%mid%"), Terms{"%mid%"});
    EXPECT_EQ(TermLikePatterns("%5%_%"), Terms{"%5\\%\\_%"});
    // Too short to frame anything: literal words.
    EXPECT_EQ(TermLikePatterns("%%").size(), 9u);
    EXPECT_EQ(TermLikePatterns("%").front(), "\\%");
}

TEST(SearchTerms, EveryTermGetsItsPatternsInOrder)
{
    const Terms patterns = SearchLikePatterns("\"two words\" third");
    ASSERT_EQ(patterns.size(), 18u);
    EXPECT_EQ(patterns[0], "two words");
    EXPECT_EQ(patterns[9], "third");
    EXPECT_TRUE(SearchLikePatterns("").empty());
}

}  // namespace
