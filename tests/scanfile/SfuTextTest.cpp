#include "scanfile/SfuText.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

TEST(SfuText, CopyEllipsisCutsAndMarksTheCut)
{
    struct Row {
        const char* name;
        const char* text;
        std::size_t size;
        bool ellipsis;
        const char* expected;
    };
    const Row rows[] = {
        {"fits", "Hello", 8, true, "Hello"},
        {"cut with ellipsis", "Hello World", 8, true, "Hell..."},
        {"blanks before the cut are dropped", "Hello   World", 11, true, "Hello..."},
        {"cut without ellipsis", "Hello World", 8, false, "Hello W"},
        {"too small for an ellipsis", "Hello World", 5, true, "Hell"},
        {"null text", nullptr, 8, true, ""},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        char buffer[32];
        std::memset(buffer, 'Z', sizeof buffer);
        sfu_copy_ellipsis(buffer, row.text, row.size, row.ellipsis);
        EXPECT_STREQ(buffer, row.expected);
    }
    sfu_copy_ellipsis(nullptr, "x", 4, true);  // does nothing
}

TEST(SfuText, WordWrapPutsShortWordsOnOneLineWithTwoBlanksAfterAFullStop)
{
    char out[128];
    const int lines = sfu_word_wrap(out, sizeof out, nullptr, 0, "a bc. d", 40, 0);
    EXPECT_EQ(lines, 1);
    EXPECT_STREQ(out, "a bc.  d ");
}

TEST(SfuText, WordWrapBreaksLinesAndFillsTheStartArray)
{
    char out[128];
    int starts[4] = {-1, -1, -1, -1};
    const int lines = sfu_word_wrap(out, sizeof out, starts, 4, "one two three four", 10, 0);
    ASSERT_EQ(lines, 3);
    EXPECT_EQ(starts[0], 0);
    EXPECT_STREQ(out + starts[0], "one two ");
    EXPECT_STREQ(out + starts[1], "three ");
    EXPECT_STREQ(out + starts[2], "four ");

    char joined[128];
    EXPECT_EQ(sfu_word_wrap(joined, sizeof joined, nullptr, 0, "one two three four", 10, 0), 3);
    EXPECT_STREQ(joined, "one two \nthree \nfour ");
}

TEST(SfuText, WordWrapRefusesMoreLinesThanSlots)
{
    char out[128];
    int starts[2];
    EXPECT_EQ(sfu_word_wrap(out, sizeof out, starts, 2, "aaaa bbbb cccc dddd", 6, 0), -1);
}

TEST(SfuText, WordWrapNeverWritesPastItsOutput)
{
    char out[12];
    const int lines = sfu_word_wrap(out, sizeof out, nullptr, 0, "alpha beta gamma delta epsilon", 80, 0);
    EXPECT_GE(lines, 1);
    EXPECT_LT(std::strlen(out), sizeof out);
}

TEST(SfuText, ComparisonsOrderNullTexts)
{
    EXPECT_EQ(sfu_strncmp_null(nullptr, nullptr, 3), 0);
    EXPECT_EQ(sfu_strncmp_null(nullptr, "a", 3), -1);
    EXPECT_EQ(sfu_strncmp_null("a", nullptr, 3), 1);
    EXPECT_EQ(sfu_strncmp_null("abc", "abd", 2), 0);
    EXPECT_EQ(sfu_stricmp("Intel", "iNTEL"), 0);
    EXPECT_LT(sfu_stricmp("abc", "ABD"), 0);
    EXPECT_EQ(sfu_stricmp(nullptr, "x"), -1);
    EXPECT_EQ(sfu_stricmp("x", nullptr), 1);
    EXPECT_EQ(sfu_strnicmp("O.D. units", "o.d.", 4), 0);
    EXPECT_NE(sfu_strnicmp("O.D", "o.d.", 4), 0);
}

TEST(SfuText, AppendBoundedStopsOneByteBeforeTheEnd)
{
    char buffer[8];
    std::size_t left = sizeof buffer;
    char* end = sfu_append_bounded(buffer, &left, "abc");
    EXPECT_EQ(left, 5u);
    end = sfu_append_bounded(end, &left, "defghij");
    EXPECT_STREQ(buffer, "abcdefg");
    EXPECT_EQ(left, 1u);
    EXPECT_EQ(end, buffer + 7);
}

TEST(SfuText, NextWordSkipsWhiteSpaceAndReportsTheRun)
{
    char word[4];
    std::size_t length = 0;
    const char* text = "  alpha\tbeta";
    const std::size_t after = sfu_next_word(text, word, sizeof word, &length);
    EXPECT_EQ(after, 7u);
    EXPECT_EQ(length, 5u);
    EXPECT_STREQ(word, "alp");
}

TEST(SfuText, BlankAndAlphaTests)
{
    EXPECT_TRUE(sfu_is_blank(nullptr));
    EXPECT_TRUE(sfu_is_blank(" \t\r\n"));
    EXPECT_FALSE(sfu_is_blank(" x "));
    EXPECT_FALSE(sfu_is_blank(" \xA0 "));
    EXPECT_TRUE(sfu_is_alpha(""));
    EXPECT_TRUE(sfu_is_alpha("December"));
    EXPECT_FALSE(sfu_is_alpha("Dec1"));
}

TEST(SfuText, DefaultUserIsPcuser)
{
    char buffer[16];
    EXPECT_STREQ(sfu_default_user(buffer, sizeof buffer), "pcuser");
    EXPECT_STREQ(buffer, "pcuser");
    char small[4];
    sfu_default_user(small, sizeof small);
    EXPECT_STREQ(small, "pcu");
}
