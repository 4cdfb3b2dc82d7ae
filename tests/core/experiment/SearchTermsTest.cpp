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

TEST(SearchTerms, TheManagerPatternKeepsWildcardsAndLettersAndShrinksRuns)
{
    const struct {
        const char* name;
        const char* typed;
        const char* pattern;
    } rows[] = {
        {"wildcards stay", "a*b?c", "a*b?c"},
        {"blank runs shrink and ends are trimmed", "  x  y ", "x y"},
        {"star runs shrink", "**", "*"},
        {"stars around a word", "***gel**07", "*gel*07"},
        {"quotes and control characters become blanks", "O'Brien\t\"x\"", "O Brien x"},
        {"UTF-8 letters stay", "\xC3\x9C" "bersicht", "\xC3\x9C" "bersicht"},
        {"percent and underscore stay as typed", "a%b_c", "a%b_c"},
        {"only blanks", "  \t ", ""},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(ManagerSearchPattern(row.typed), row.pattern);
    }
}

TEST(SearchTerms, TheManagerWildcardsBecomeLikeWildcardsAndTypedOnesStayLiteral)
{
    const struct {
        const char* name;
        const char* pattern;
        const char* whole;    // the first, whole-value pattern of the first term
        std::size_t count;    // patterns of all terms
    } rows[] = {
        {"star and question mark", "a*b?c", "a%b_c", 9},
        {"typed percent is literal", "a%b", "a\\%b", 9},
        {"typed underscore and backslash are literal", "x_\\y", "x\\_\\\\y", 9},
        {"two terms", "gel* run", "gel%", 18},
        {"a lone star matches anything", "*", "%", 9},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const Terms patterns = WildcardLikePatterns(row.pattern);
        ASSERT_EQ(patterns.size(), row.count);
        EXPECT_EQ(patterns[0], row.whole);
    }
    EXPECT_EQ(WildcardLikePatterns("a*b")[2], "% a%b %") << "still found as a whole word";
    EXPECT_TRUE(WildcardLikePatterns("").empty());
}

}  // namespace
