/*
 * Checks how a typed search text becomes database patterns. The text is split into terms at blanks
 * and quotes, with the backslash as escape, and each term then yields either LIKE patterns or one
 * regular expression. Whether a text has too many or too long words is answered separately, by a
 * message or an empty string. The manager's search box has its own mapping, which turns the whole
 * text into a single LIKE pattern. The tests compare strings and need no database.
 */
#include "core/experiment/SearchTerms.h"

#include <gtest/gtest.h>

namespace {

using Terms = std::vector<std::string>;

TEST(SearchTerms, TextsSplitIntoTermsPhrasesAndEscapes)
{
    // A position of -1 goes with an empty error text, and an unclosed phrase still yields the
    // terms read so far, with the index of its opening quote. In the row with the apostrophe, the
    // backslash is not used up by the apostrophe: the first blank after it is escaped and joins
    // the term, the second ends it, which gives "a' " and "b".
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
        {"a backslash escapes any character and is dropped", "run\\b7", {"runb7"}, "", -1},
        {"two backslashes only escape once", "a\\\\b", {"ab"}, "", -1},
        {"an apostrophe leaves the escape pending", "a\\'  b", {"a' ", "b"}, "", -1},
        {"trailing backslash", "a\\", {"a"}, "Empty \\", 0},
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

TEST(SearchTerms, AWordTermGetsItsNineWholeWordPatternsWithItsWildcards)
{
    const Terms word = TermLikePatterns("50%");
    // A word can begin at the start of the value, after a blank or after a line feed, and end at
    // the end, before a blank or before a line feed: three times three gives the nine patterns.
    // The percent sign in "50%" is kept as a wildcard, not escaped.
    EXPECT_EQ(word, (Terms{"50%", "% 50%", "% 50% %", "50% %", "50%\n%", "%\n50%\n%", "%\n50%", "%\n50% %",
                           "% 50%\n%"}));
    // Index 2 is the pattern with a blank on both sides, so the check depends on the order listed
    // above.
    EXPECT_EQ(TermLikePatterns("a_b")[2], "% a_b %") << "'_' stays the wildcard of one character";
}

TEST(SearchTerms, APercentFramedTermIsTheUsersOwnPattern)
{
    EXPECT_EQ(TermLikePatterns("%mid%"), Terms{"%mid%"});
    EXPECT_EQ(TermLikePatterns("%5_%"), Terms{"%5_%"});
    EXPECT_EQ(TermLikePatterns("%%"), Terms{"%%"});
    // A single percent sign is both the first and the last character, so it counts as framed and
    // yields one pattern instead of nine.
    EXPECT_EQ(TermLikePatterns("%"), Terms{"%"});
    EXPECT_EQ(TermLikePatterns("mid%").size(), 9u) << "framed on one side only: a word";
}

TEST(SearchTerms, EveryTermGetsItsPatternsInOrder)
{
    const Terms patterns = SearchLikePatterns("\"two words\" third");
    // Two terms with nine patterns each: the phrase takes 0 to 8 and "third" starts at 9. ASSERT
    // stops here on a wrong size, before the indexing below could run past the end.
    ASSERT_EQ(patterns.size(), 18u);
    EXPECT_EQ(patterns[0], "two words");
    EXPECT_EQ(patterns[9], "third");
    EXPECT_TRUE(SearchLikePatterns("").empty());
}

TEST(SearchTerms, EachTermIsARegexOfItsOwnThatFindsItAtAWordStartAndReadsWildcardsAsLikeDoes)
{
    // (?s) lets the dot match a line feed too, as the LIKE wildcards do. The group takes the start
    // of the value or one blank or punctuation character, so a term is found only where a word
    // starts; nothing is required after it.
    const std::string start = "(?s)(^|[[:space:][:punct:]])";
    // (?>...) is an atomic group, which keeps its first match and is not retried. (*COMMIT) makes
    // a failure after it end the whole search instead of trying later starts. A percent sign at
    // the end adds nothing, since the expression need not reach the end of the value: "a%%%b%%"
    // becomes "a", one step to the next "b", and stops.
    const struct {
        const char* name;
        const char* text;
        Terms regexes;
    } rows[] = {
        {"one word", "plasma", {start + "plasma"}},
        {"every term an expression of its own", "a \"b c\"", {start + "a", start + "b c"}},
        {"wildcards of LIKE", "%plasma% run_7", {start + "(*COMMIT)(?>.*?plasma)", start + "run.7"}},
        {"other characters stand for themselves", "(a.b)|[c]^$+{2}",
         {start + "\\(a\\.b\\)\\|\\[c\\]\\^\\$\\+\\{2\\}"}},
        {"a backslash escapes the next character", "run\\b7", {start + "runb7"}},
        {"runs of percent are one", "a%%%b%%", {start + "a(*COMMIT)(?>.*?b)"}},
        // Each part after the first is placed once, at its first place: the
        // plain ".*" of each '%' backtracked through every way of placing
        // them and ran into the server's match limit.
        {"several stars", "%a%a%a%a%a%b%",
         {start + "(*COMMIT)(?>.*?a)(?>.*?a)(?>.*?a)(?>.*?a)(?>.*?a)(?>.*?b)"}},
        {"a lone percent finds every value", "%", {start}},
        {"no term", "\"\"", {}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(SearchRegexes(row.text), row.regexes);
    }
    // The bare word start would find every value, as the row for a lone percent shows, so an empty
    // term has to give an empty expression.
    EXPECT_EQ(TermRegex(""), "");
}

// SQLite refused 112 words ("Expression tree is too large") and a word of
// 100,000 bytes ("LIKE or GLOB pattern too complex"), MariaDB the long word
// ("regular expression is too large"), each in a database error box. The
// search now says itself what it takes, at the word count and length that
// every engine runs.
TEST(SearchTerms, ATextOfTooManyOrTooLongWordsIsRefusedWithTheLimits)
{
    // Joins the words with single blanks and puts none at the ends, so the text holds exactly
    // count words.
    const auto words = [](std::size_t count, const std::string& word) {
        std::string text;
        for (std::size_t i = 0; i < count; ++i)
            text += (i > 0 ? " " : "") + word;
        return text;
    };
    const std::string longest(kLongestSearchTerm, 'x');
    // Four bytes a character: the length counts characters.
    std::string wide;
    for (std::size_t i = 0; i < kLongestSearchTerm; ++i)
        wide += "\xF0\x9F\x98\x80";
    // The phrase row is two characters over the limit only because its blank does not split it; as
    // two words, both parts would fit. The last row has 101,000 bytes but no word, so the size of
    // the text alone refuses nothing. The fixed row of 500 words needs kMostSearchTerms to stay
    // below 500, and the first row needs it to be at least 12.
    const struct {
        const char* name;
        std::string text;
        bool refused;
    } rows[] = {
        {"12 words short of the limit", words(kMostSearchTerms - 12, longest), false},
        {"the limit", words(kMostSearchTerms, longest), false},
        {"one word past the limit", words(kMostSearchTerms + 1, "x"), true},
        {"500 words", words(500, "gel"), true},
        {"a word of the longest length in four-byte characters", wide, false},
        {"one character past the longest word", longest + "x", true},
        {"a phrase is one word", "\"" + longest + " x\"", true},
        {"one word of 100 kB", std::string(100000, 'a'), true},
        {"blanks and quotes are no words", std::string(100000, ' ') + std::string(1000, '"'), false},
    };
    // Built from the two constants, so a changed limit needs no change here, while changed wording
    // does.
    const std::string refusal = "The search text is too long: at most " + std::to_string(kMostSearchTerms) +
                                " words of at most " + std::to_string(kLongestSearchTerm) +
                                " characters each are searched.";
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(SearchTextRefusal(row.text), row.refused ? refusal : "");
    }
}

TEST(SearchTerms, TheManagerPatternMapsTheBoxWildcardsAndLettersAndShrinksRuns)
{
    const struct {
        const char* name;
        const char* typed;
        const char* pattern;
    } rows[] = {
        {"star and question mark become LIKE wildcards", "a*b?c", "a%b_c"},
        {"blank runs shrink and ends are trimmed", "  x  y ", "x y"},
        {"star runs shrink", "**", "%"},
        {"percent runs shrink too", "%%gel%*07", "%gel%07"},
        {"question marks do not shrink", "??", "__"},
        {"quotes and control characters become blanks", "O'Brien\t\"x\"", "O Brien x"},
        {"UTF-8 letters stay", "Gr\xC3\xB6\xC3\x9F" "e", "Gr\xC3\xB6\xC3\x9F" "e"},
        {"percent, underscore and backslash stay as typed", "a%b_c\\d", "a%b_c\\d"},
        {"only blanks", "  \t ", ""},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(ManagerSearchPattern(row.typed), row.pattern);
    }
}

}  // namespace
