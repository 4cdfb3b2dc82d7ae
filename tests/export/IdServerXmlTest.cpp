// The identification-server messages: the writer byte for byte, the escape
// rules, the reader with what it keeps and what it refuses, and the framing
// header.
#include "export/CMVSocketClient.h"
#include "export/CMVXmlNode.h"
#include "scanfile/CMVException.h"

#include <gtest/gtest.h>

#include <cerrno>

#include <string>

namespace {

// Folds both outcomes into one string, so that accepted and refused replies can be compared by the
// same EXPECT_EQ. Only CMVException is caught: another exception type would fail the test instead
// of counting as a refusal.
std::string ParseError(const std::string& bytes)
{
    CMVXmlDocument document;
    try {
        document.Parse(bytes.data(), bytes.size());
    } catch (const CMVException& e) {
        return e.What();
    }
    return "parsed";
}

TEST(IdServerXml, TheServerInfoRequestIsNinetyBytes)
{
    CMVXmlDocument document;
    document.AddChild("command")->AddAttribute("name", "GET_SERVER_INFO");
    const std::string bytes = document.ToBytes();
    EXPECT_EQ(bytes, "<?xml version=\"1.0\" encoding=\"utf-8\" standalone=\"yes\"?>\n"
                     "<command name=\"GET_SERVER_INFO\"/>\n");
    EXPECT_EQ(bytes.size(), 90u);
    EXPECT_EQ(FormatLengthHeader(bytes.size()), "00000000000000000090");
}

// Text follows the start tag directly. A node with children then breaks the line, and each child
// ends its own. A node with text alone stays on one line, and one with neither text nor children
// closes itself. An empty attribute is still written, as empty="".
TEST(IdServerXml, NodesAreWrittenWithTextChildrenAndEmptyAttributes)
{
    CMVXmlDocument document;
    CMVXmlNode* top = document.AddChild("top");
    top->SetText("t");
    top->AddAttribute("empty", "");
    top->AddIntAttribute("n", 7, "%03d");
    top->AddChild("a")->SetInt(-4);
    top->AddChild("b")->SetDouble(1.5, "%.2f");
    top->AddChild("c");
    EXPECT_EQ(document.ToBytes(), "<?xml version=\"1.0\" encoding=\"utf-8\" standalone=\"yes\"?>\n"
                                  "<top empty=\"\" n=\"007\">t\n<a>-4</a>\n<b>1.50</b>\n<c/>\n</top>\n");
}

// The escaping is all or nothing: a '>' passes unchanged on its own, but becomes &gt; as soon as
// an '&' or '<' elsewhere in the text sets the escaping off. Quotes are left alone in either case.
TEST(IdServerXml, TextIsEscapedOnlyWhenItHoldsAnAmpersandOrALessThan)
{
    struct Row {
        const char* name;
        const char* text;
        const char* written;
    } rows[] = {
        {"greater alone", "a>b", "a>b"},
        {"with an ampersand", "a>b&c", "a&gt;b&amp;c"},
        {"less than", "x<y", "x&lt;y"},
        {"quotes stay", "say \"hi\" 'x'", "say \"hi\" 'x'"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(EscapeXmlText(row.text), row.written);
    }
}

// Unlike element text, attribute values have their double quotes escaped too, since a raw one
// would end the value early. Reading the bytes back must return the starting value, and the
// look-up by "GEL_ID" shows that attribute names match without regard to case.
TEST(IdServerXml, AttributeValuesAreAlwaysQuotedAndEscaped)
{
    // A value that begins with a quote, or holds one, stays inside its own
    // quotes.
    CMVXmlDocument document;
    CMVXmlNode* gel = document.AddChild("gel");
    gel->AddAttribute("gel_id", "\"x\" & <y> é");
    const std::string bytes = document.ToBytes();
    EXPECT_NE(bytes.find("<gel gel_id=\"&quot;x&quot; &amp; &lt;y&gt; é\"/>\n"), std::string::npos) << bytes;
    CMVXmlDocument back;
    back.Parse(bytes.data(), bytes.size());
    ASSERT_EQ(back.Children().size(), 1u);
    EXPECT_EQ(back.FindChild("gel")->GetAttribute("GEL_ID"), "\"x\" & <y> é");
}

// The parser turns "&amp;lt;" into "&lt;", and the reader's own second pass turns that into "<".
// Text of nothing but white space is dropped, as in blank and between the children of response,
// while " x " keeps its blanks because it has other content.
TEST(IdServerXml, TheReaderKeepsTextWithContentAndUnescapesItOnceMore)
{
    const std::string reply = "<?xml version=\"1.0\"?>\n<response a=\"1\" b=\"&lt;\">\n  <blank>  \n\t</blank>\n"
                              "<t>&amp;lt;</t><u>caf\xC3\xA9</u><v> x </v></response>trailing junk";
    CMVXmlDocument document;
    document.Parse(reply.data(), reply.size());
    ASSERT_EQ(document.Children().size(), 1u);
    const CMVXmlNode* response = document.FindChild("RESPONSE");
    ASSERT_NE(response, nullptr);
    EXPECT_EQ(response->GetText(), "");
    EXPECT_EQ(response->GetAttribute("b"), "<");
    EXPECT_EQ(response->GetChildText("blank"), "");
    EXPECT_EQ(response->GetChildText("t"), "<");
    EXPECT_EQ(response->GetChildText("u"), "caf\xC3\xA9");
    EXPECT_EQ(response->GetChildText("v"), " x ");
    EXPECT_EQ(document.FindNode("v")->GetParent(), response);
}

// In the first document x comes before the direct name child, so a plain depth-first walk would
// find "deep". The search looks at all direct children of a node before it descends. In the second
// document a has no such child, so its subtree is searched before b. A missing node reads as empty
// text or false.
TEST(IdServerXml, FindNodePrefersDirectChildrenThenSearchesDepthFirst)
{
    CMVXmlDocument document;
    CMVXmlNode* a = document.AddChild("a");
    a->AddChild("x")->AddChild("name")->SetText("deep");
    a->AddChild("name")->SetText("direct");
    document.AddChild("b")->AddChild("name")->SetText("later");
    EXPECT_EQ(a->GetChildText("name"), "direct");
    EXPECT_EQ(document.GetChildText("NAME"), "direct") << "a's own children come before its subtree";
    EXPECT_EQ(a->FindChild("x")->GetChildText("name"), "deep");
    CMVXmlDocument other;
    other.AddChild("a")->AddChild("x")->AddChild("name")->SetText("deep");
    other.AddChild("b")->AddChild("name")->SetText("later");
    EXPECT_EQ(other.GetChildText("name"), "deep") << "depth first, in document order";
    EXPECT_EQ(document.GetChildText("none"), "");
    EXPECT_FALSE(document.GetChildBool("none"));
}

// A first character of y, t or 1 means true, in either case for the letters. This is no test for
// non-zero, since "2" is false. The byte 0xD9 is 'Y' (0x59) with its high bit set and counts as
// true.
TEST(IdServerXml, BooleansFollowTheFirstCharacter)
{
    struct Row {
        const char* text;
        bool value;
    } rows[] = {{"yes", true}, {"True", true}, {"t", true}, {"1", true}, {"Yes", true},
                {"no", false}, {"0", false},   {"2", false}, {"", false}, {"\xD9", true}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.text);
        EXPECT_EQ(ParseXmlBool(row.text), row.value);
    }
}

// The nested row never closes its elements, yet the expected error is the depth and not a missing
// end: the limit has to strike during the parse. "Cut off" ends inside a tag and "unclosed
// element" between two tags, which gives different messages.
TEST(IdServerXml, RepliesThatAreNotOneWellFormedDocumentAreRefused)
{
    std::string nested;
    for (int i = 0; i < 10000; ++i)
        nested += "<a>";
    struct Row {
        const char* name;
        std::string bytes;
        const char* error;
    } rows[] = {
        {"entities of a document type",
         "<?xml version=\"1.0\"?><!DOCTYPE r [<!ENTITY a \"aaaa\"><!ENTITY b \"&a;&a;&a;\">]><r>&b;</r>",
         "Invalid XML reply: document type declarations are not accepted"},
        {"ten thousand nested elements", nested, "Invalid XML reply: elements nested too deeply"},
        {"cut off", "<response><samples><sample", "Invalid XML reply: unclosed token"},
        {"unclosed element", "<response><samples>", "Invalid XML reply: no element found"},
        {"empty", "", "Invalid XML reply: no element found"},
        {"mismatched", "<a></b>", "Invalid XML reply: mismatched tag"},
        {"undefined entity", "<a>&nope;</a>", "Invalid XML reply: undefined entity"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(ParseError(row.bytes), row.error);
    }
    EXPECT_EQ(ParseError("<a/><b/>"), "parsed") << "bytes after the top element are ignored";
}

// The limit itself, 16 * 1024 * 1024 = 16777216, is accepted and one more is refused. Twenty nines
// do not fit into 64 bits, so overflow must be refused and not wrap round. Signs and leading
// blanks, which the C number parsers would take, are refused as well.
TEST(IdServerXml, LengthHeadersAreTwentyDigitsOfAtMostSixteenMebibytes)
{
    struct Row {
        const char* header;
        long long length;  // -1: refused
    } rows[] = {
        {"00000000000000000090", 90},
        {"00000000000016777216", 16777216},
        {"00000000000016777217", -1},
        {"00000000000017825792", -1},
        {"0000000000000000009x", -1},
        {"99999999999999999999", -1},
        {"-0000000000000000001", -1},
        {"                  90", -1},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.header);
        try {
            // A header that should be refused but is accepted fails here, as no length equals -1.
            // One that should be accepted but throws fails in the handler.
            EXPECT_EQ(static_cast<long long>(ParseLengthHeader(row.header)), row.length);
        } catch (const CMVSocketException& e) {
            EXPECT_EQ(row.length, -1);
            EXPECT_EQ(e.What(), "SocketError: Invalid message length.");
        }
    }
}

// The kind chooses the text, and only a system error adds its code. ECONNREFUSED differs between
// platforms, so it is mapped to 10061 first. A code without a text of its own, such as 4, is still
// printed.
TEST(IdServerXml, SocketErrorTextsFollowTheirKind)
{
    EXPECT_EQ(CMVSocketException(CMVSocketException::kHostNotFound, 0).What(), "SocketError: Host not found.");
    EXPECT_EQ(CMVSocketException(CMVSocketException::kTimeout, 0).What(), "SocketError: Timeout.");
    const CMVSocketException refused(CMVSocketException::kSystemError, WinsockCodeOfErrno(ECONNREFUSED));
    EXPECT_EQ(refused.What(),
              "Socket Error: Connection refused (Is server running?). (winsock error code = 10061)");
    EXPECT_EQ(refused.SystemError(), 10061);
    EXPECT_EQ(CMVSocketException(CMVSocketException::kSystemError, 4).What(),
              "Socket Error: Unknown error. (winsock error code = 4)");
    // The short form with three parts counts as numeric too, not only the usual four.
    EXPECT_TRUE(IsNumericHostAddress("127.0.1"));
    EXPECT_FALSE(IsNumericHostAddress("localhost"));
}

}  // namespace
