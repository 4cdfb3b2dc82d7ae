/*
 * Checks XML escaping code point by code point, and the text mode that decides how line breaks are
 * written to a stream. Escaping passes a fixed set of characters, turns others into decimal
 * references and drops those XML does not allow. The text mode is not kept in the stream: setting
 * it through one stream changes what another writes, so the fixture resets it after each of its
 * tests.
 */
#include "core/helpers/XmlText.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>

namespace {

TEST(XmlEscape, KeepsOnlyThePlainPunctuationLettersAndDigits)
{
    struct Row {
        const char* name;
        std::string text;
        std::string escaped;
    };
    // Rows with a zero or control byte give their length, as a zero would otherwise end the string
    // early. The split before "b" keeps it out of the hex escape. Malformed UTF-8 falls back to
    // one reference per byte, so E2 82 gives 226 and 130, while the valid F0 9F 94 AC gives the
    // single code point 128300.
    const Row rows[] = {
        {"letters and digits", "Gel42abcXYZ", "Gel42abcXYZ"},
        {"kept punctuation", ")*+,-./:;=?@[\\]^_`{|}~", ")*+,-./:;=?@[\\]^_`{|}~"},
        {"markup", "<a href=\"x\">&'", "&#60;a&#32;href=&#34;x&#34;&#62;&#38;&#39;"},
        {"space, bang, hash, dollar, percent, open paren", " !#$%(", "&#32;&#33;&#35;&#36;&#37;&#40;"},
        {"tab, line feed, carriage return stay as references", "\t\n\r", "&#9;&#10;&#13;"},
        {"other control characters are dropped", std::string("a\x01\x08\x0B\x0C\x0E\x1F""b", 8), "ab"},
        {"delete is an XML character", "\x7F", "&#127;"},
        {"zero byte is dropped", std::string("a\0b", 3), "ab"},
        {"U+FFFE and U+FFFF are dropped", "a\xEF\xBF\xBE\xEF\xBF\xBF""b", "ab"},
        {"U+FFFD stays", "\xEF\xBF\xBD", "&#65533;"},
        {"two-byte UTF-8 is one code point", "caf\xC3\xA9", "caf&#233;"},
        {"three-byte UTF-8", "\xE2\x82\xAC", "&#8364;"},
        {"four-byte UTF-8", "\xF0\x9F\x94\xAC", "&#128300;"},
        {"lone Latin-1 byte", "caf\xE9", "caf&#233;"},
        {"stray continuation byte", "\x80x", "&#128;x"},
        {"truncated sequence", "\xE2\x82", "&#226;&#130;"},
        {"overlong slash", "\xC0\xAF", "&#192;&#175;"},
        {"encoded surrogate", "\xED\xA0\x80", "&#237;&#160;&#128;"},
        {"beyond U+10FFFF", "\xF4\x90\x80\x80", "&#244;&#144;&#128;&#128;"},
        {"empty", "", ""},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(XmlEscape(row.text), row.escaped);
    }
}

TEST(XmlEscape, EscapeCharsAppendsToTheOutput)
{
    std::string out = "<name>";
    XmlEscapeChars("a&b", out);
    EXPECT_EQ(out, "<name>a&#38;b");
}

class TextModeTest : public ::testing::Test {
protected:
    // Runs after a failed assertion too, so a test that stops early cannot leave line-break mode
    // on for the next one. Any stream will do for the reset.
    ~TextModeTest() override
    {
        std::ostringstream sink;
        StreamSetTextMode(sink, TextModeToken::Reset);
    }
    std::ostringstream out;
};

TEST_F(TextModeTest, WritesTextUnchangedByDefault)
{
    StreamWriteText(out, "line 1\r\nline 2 <b>");
    EXPECT_EQ(out.str(), "line 1\r\nline 2 <b>");
}

TEST_F(TextModeTest, LineBreakModeWritesBreaksAndDropsCarriageReturns)
{
    StreamSetTextMode(out, TextModeToken::LineBreak);
    // The CR LF pair gives one break because only the line feed counts; the lone carriage return
    // vanishes and joins c and d.
    StreamWriteText(out, "a\r\nb\nc\rd\n");
    EXPECT_EQ(out.str(), "a<br/>b<br/>cd<br/>");
}

TEST_F(TextModeTest, ResetEndsTheLineBreakModeForEveryStream)
{
    std::ostringstream other;
    StreamSetTextMode(other, TextModeToken::LineBreak);
    // Written to out although the mode was set through other.
    StreamWriteText(out, "x\ny");
    StreamSetTextMode(other, TextModeToken::Reset);
    StreamWriteText(out, "\nz");
    EXPECT_EQ(out.str(), "x<br/>y\nz");
}

TEST_F(TextModeTest, CallsChainOnTheReturnedStream)
{
    StreamWriteText(StreamSetTextMode(out, TextModeToken::LineBreak), "1\n") << "2";
    EXPECT_EQ(out.str(), "1<br/>2");
}

}  // namespace
