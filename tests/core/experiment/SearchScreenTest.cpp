// The screen of the experiment search: what it lets through for the LIKE
// patterns (whole words) and for the RLIKE expression (word starts), above
// all the values the engine matches although they look different (case,
// letters beyond ASCII), which it must never rule out.
#include "core/experiment/SearchScreen.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using Words = SearchScreen::Words;

// Builds a screen for one term only, so a non-empty result can mean nothing but that this term was
// let through. True says that the engine might match, not that it does.
bool MayMatch(const std::string& term, const std::string& value, Words words)
{
    SearchScreen screen({term}, words);
    std::vector<std::size_t> terms;
    screen.TermsThatMayMatch(value, terms);
    return !terms.empty();
}

// The Kelvin sign U+212A takes three bytes in UTF-8, and its lower case is the ASCII letter k. A
// plain byte comparison with "kelvin" would therefore fail at the first letter.
const std::string kKelvinSign = "\xE2\x84\xAA";
const std::string kSmallUUmlaut = "\xC3\xBC";

TEST(SearchScreen, LetsThroughEveryPlaceWhereTheEngineLooks)
{
    // The two flags differ where a term starts a word without filling it: "ratio" in "ratios" is
    // ruled out for Whole but not for Starts. The NUL row passes the length 10 to std::string,
    // because the literal alone would end after "head" and leave no "tail" to find. In the row
    // "a%a%a%a" the term needs four a's and the value has three.
    const struct Row {
        const char* name;
        std::string term;
        std::string value;
        bool wholeWord;  // the LIKE patterns
        bool wordStart;  // the RLIKE expression
    } rows[] = {
        {"the whole value", "ratio", "ratio", true, true},
        {"after a blank, before a line feed", "ratio", "50% ratio\nend", true, true},
        {"after a line feed, at the end", "ratio", "first\nratio", true, true},
        {"inside a longer word", "ratio", "ratios", false, true},
        {"in the middle of a word", "ratio", "oration", false, false},
        {"after punctuation", "ratio", "(ratio)", false, true},
        {"after a tab", "ratio", "x\tratio", false, true},
        {"after a letter beyond ASCII", "ratio", kSmallUUmlaut + "ratio", false, true},
        {"other case", "RaTiO", "ratio", true, true},
        {"a letter beyond ASCII may be any letter's other case", "kelvin", kKelvinSign + "elvin", true, true},
        {"a term's letter beyond ASCII is any one character", kSmallUUmlaut + "ber", "Uber", true, true},
        {"'_' is one character, of several bytes too", "gr_n", "gr" + kSmallUUmlaut + "n", true, true},
        {"'_' is not two characters", "gr_n", "gr" + kSmallUUmlaut + "un", false, false},
        {"'%' spans blanks", "a%z", "a b c z", true, true},
        {"'%' at the end: any end", "rat%", "ratios", true, true},
        {"the last run ends a word at a later place", "a%b", "ab1 b", true, true},
        {"the first run at its first word start", "ab%cd", "abx ab cd", true, true},
        {"a framed term anywhere", "%atio%", "orations", true, true},
        {"a term longer than the value", "ratios", "ratio", false, false},
        {"too few of a letter", "a%a%a%a", "a a a", false, false},
        {"a phrase with its blank", "two words", "say two words", true, true},
        {"a phrase does not match a line feed", "two words", "two\nwords", false, false},
        {"LIKE reads a value up to its NUL", "tail", std::string("head\0 tail", 10), false, true},
        {"nothing in an empty value", "a", "", false, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(MayMatch(row.term, row.value, Words::Whole), row.wholeWord);
        EXPECT_EQ(MayMatch(row.term, row.value, Words::Starts), row.wordStart);
    }
}

TEST(SearchScreen, NamesTheTermsThatMayMatchInTermOrder)
{
    // The screen reports positions in this list, from 0 for "zebra" to 4 for "gel".
    SearchScreen screen({"zebra", "sample", "%ampl%", "s_mple", "gel"}, Words::Whole);
    std::vector<std::size_t> terms;
    screen.TermsThatMayMatch("sample gels", terms);
    // "gel" at position 4 stays out although the value contains its letters: with Whole, "gels" is
    // a longer word. The framed "%ampl%" needs no word edge, and the '_' in "s_mple" stands for
    // the a.
    EXPECT_EQ(terms, (std::vector<std::size_t>{1, 2, 3}));
    screen.TermsThatMayMatch("gel", terms);
    EXPECT_EQ(terms, std::vector<std::size_t>{4}) << "the next value starts afresh";
    // The vector still holds 4 from the call before, so this shows that it is emptied even when
    // the value has no text to look at.
    screen.TermsThatMayMatch("", terms);
    EXPECT_TRUE(terms.empty());
}

TEST(SearchScreen, AWildcardAloneMayMatchEveryValue)
{
    // These terms hold no letter that a value could lack, so there is nothing to rule "x" out by;
    // "_" needs one character and gets it.
    for (const std::string term : {"%", "%%", "_"}) {
        SCOPED_TRACE(term);
        EXPECT_TRUE(MayMatch(term, "x", Words::Whole));
        EXPECT_TRUE(MayMatch(term, "x", Words::Starts));
    }
    EXPECT_TRUE(MayMatch("%", "", Words::Whole)) << "LIKE '%' matches the empty text";
    // '_' stands for exactly one character, and the empty text has none.
    EXPECT_FALSE(MayMatch("_", "", Words::Whole));
}

}  // namespace
