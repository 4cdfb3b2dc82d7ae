/*
 * Checks the text forms an XML report is built from: escaped strings, multi-line text, numbers,
 * truth values and colours. The stream writers return their stream, so the tests chain separators
 * onto them and compare one joined line. The line-break mode used for multi-line text is shared
 * between streams, so the tests also check that it ends with the text that needed it.
 */
#include "core/helpers/XmlText.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

TEST(XmlTextReport, EscapingWritesEverythingOutsideTheSafeSetAsReferences)
{
    EXPECT_EQ(XmlEscape("A&B <1>"), "A&#38;B&#32;&#60;1&#62;");
    EXPECT_EQ(XmlEscape(""), "");
}

TEST(XmlTextReport, MultilineEscapingKeepsOneLineFeedPerRunOfBreaks)
{
    struct Row {
        const char* name;
        std::string text;
        std::string escaped;
        std::string written;
    };
    // The first row has four break characters in one run, and they shrink to a single line feed.
    // The escaped string keeps that line feed raw; the stream writer turns it into <br/>.
    const std::vector<Row> rows{
        {"blank line between paragraphs", "a\r\n\r\nb", "a\nb", "a<br/>b"},
        {"CR LF", "a\r\nb", "a\nb", "a<br/>b"},
        {"trailing breaks", "a b\r\n\r\n", "a&#32;b\n", "a&#32;b<br/>"},
        {"leading break", "\nx", "\nx", "<br/>x"},
        {"no break", "x<y", "x&#60;y", "x&#60;y"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(XmlEscapeMultiline(row.text), row.escaped);
        std::ostringstream out;
        StreamWriteMultilineText(out, row.text) << "\n";
        EXPECT_EQ(out.str(), row.written + "\n");  // the mode is reset after the text
    }
}

TEST(XmlTextReport, NumbersTruthAndColoursHaveTheirReportForms)
{
    std::ostringstream out;
    StreamWriteInt(out, -12) << ' ';
    StreamWriteInt(out, 0) << ' ';
    StreamWriteBool(out, true) << ' ';
    StreamWriteBool(out, false) << ' ';
    StreamWriteFloat(out, 0.5) << ' ';
    StreamWriteFloat(out, 2.0) << ' ';
    StreamWriteFloat(out, 1.25e-7) << ' ';
    // Each component becomes two upper-case hex digits: 255 is FF, 128 is 80 and 0 is 00.
    StreamWriteColour(out, 255, 128, 0);
    EXPECT_EQ(out.str(), "-12 0 TRUE FALSE 0.5 2 1.25e-07 #FF8000");
    EXPECT_EQ(FormatHexByte(0), "00");
    EXPECT_EQ(FormatHexByte(171), "AB");
}

TEST(XmlTextReport, AStreamWhoseFileCouldNotBeOpenedTakesWritesQuietly)
{
    std::ofstream out("/nonexistent-folder/for/sure/x.xml", std::ios::binary);
    ASSERT_FALSE(out);
    StreamWriteInt(out, 1);
    StreamWriteColour(out, 1, 2, 3);
    StreamWriteMultilineText(out, "a\nb");
    // A second, working stream is needed here, since the failed one shows nothing of the mode left
    // behind.
    std::ostringstream probe;
    StreamWriteText(probe, "a\nb");
    EXPECT_EQ(probe.str(), "a\nb");  // the line-break mode ended with the text
}
