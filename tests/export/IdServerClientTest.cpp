// The identification-server client against a scripted server on the
// loopback interface: the three operations, every reply shape the client
// reads, and the ways a connection or a reply can fail.
#include "export/CMVIdServerConnection.h"
#include "export/CMVIdServerExport.h"
#include "export/CMVSocketClient.h"
#include "export/CMVXmlNode.h"
#include "export/IdServerOperations.h"
#include "export/SarnoquelSettings.h"
#include "core/base/MapConfigStore.h"
#include "scanfile/CMVException.h"
#include "tests/support/RecordingProgressScope.h"
#include "tests/support/ScriptedIdServer.h"

#include <gtest/gtest.h>

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <functional>
#include <string>

namespace {

// Queues replies on a scripted server, runs the connection test, the export and the import against
// it, and compares the message each hands back. The fixture wraps the three operations; the export
// and the import ask for the server information first, so that reply is queued before the one
// under test. The server keeps the requests in order of arrival. Framed and Body add and remove
// the 20-digit length header, while SamplesReply and Sample build the XML the import reads. A few
// tests call the parsers and the settings directly, without a connection.
std::string Framed(const std::string& body)
{
    return FormatLengthHeader(body.size()) + body;
}

// The size test comes first because substr(20) throws on a shorter string; a request cut off
// inside its header gives an empty body and so a plain comparison failure.
std::string Body(const std::string& request)
{
    return request.size() >= 20 ? request.substr(20) : std::string();
}

// An empty argument still gives a samples element, just without children, which is a different
// reply from a response that has no samples element.
std::string SamplesReply(const std::string& samples)
{
    return "<response>\n<samples>\n" + samples + "</samples>\n</response>\n";
}

// With hits at 0 the curated_sample_hits element is left out altogether. Otherwise hit i carries
// the texts hi, Ei and Di, so that an expected value such as E1 also tells which hit was read.
std::string Sample(const std::string& id, const std::string& name, const std::string& status, int hits)
{
    std::string text = "<sample sample_id=\"" + id + "\">\n<status>" + status + "</status>\n<name>" + name +
                       "</name>\n";
    if (hits > 0) {
        text += "<curated_sample_hits>\n";
        for (int i = 1; i <= hits; ++i)
            text += "<curated_sample_hit><hit_id>h" + std::to_string(i) + "</hit_id><entry>E" +
                    std::to_string(i) + "</entry><description>D" + std::to_string(i) +
                    "</description></curated_sample_hit>\n";
        text += "</curated_sample_hits>\n";
    }
    return text + "</sample>\n";
}


// The time-out is set through free functions and outlives a test, so it is saved before and put
// back after each one. One second keeps the cases that wait for a silent server short; tests that
// need another value set it themselves, and TearDown still restores the saved one.
class IdServerClient : public ::testing::Test {
protected:
    void SetUp() override
    {
        previousTimeout_ = GetIdServerTimeout();
        SetIdServerTimeout(1);
    }
    void TearDown() override { SetIdServerTimeout(previousTimeout_); }

    bool Test(std::string& message) { return TestIdServer("127.0.0.1", server_.PortText(), message); }
    bool Export(std::string& message) { return ExportToIdServer(data_, "127.0.0.1", server_.PortText(), message); }
    // The gel name given here must come back unchanged in the gel_user_defined_id element of the
    // LIST_SAMPLES request.
    bool Import(std::string& message)
    {
        return ImportIdServerHits(data_, "Exp_7_ABCDEFG", "127.0.0.1", server_.PortText(), message);
    }

    ScriptedIdServer server_;
    CMVIdServerExport data_;
    int previousTimeout_ = 60;
};

// The header counts the document without itself: the XML declaration with its line feed is 56
// bytes and the command line with its own is 34, together 90, padded with zeros to 20 digits.
TEST_F(IdServerClient, TheServerInfoRequestTravelsAsTheNinetyByteDocumentWithItsHeader)
{
    server_.ReplyServerInfo("Marvello Sarnoquel", "Lab 3");
    std::string message;
    ASSERT_TRUE(Test(message)) << message;
    EXPECT_EQ(message, "Server title: Lab 3");
    // Checked with ASSERT because the next expectation indexes the list, which would read past its
    // end if no request had arrived.
    ASSERT_EQ(server_.Requests().size(), 1u);
    EXPECT_EQ(server_.Requests()[0], "00000000000000000090"
                                     "<?xml version=\"1.0\" encoding=\"utf-8\" standalone=\"yes\"?>\n"
                                     "<command name=\"GET_SERVER_INFO\"/>\n");
}

// The match is case-sensitive, so mascot is refused although Mascot is known. Two spellings of the
// Marvello type lead to the same displayed name. Unknown is refused like an unlisted text, even
// though it is the name of type number 0. No title is passed in these replies, and the message
// then shows the type's name in its place.
TEST_F(IdServerClient, ServerTypesAreKnownByTheirExactNames)
{
    struct Row {
        const char* type;
        const char* message;
    } rows[] = {
        {"PLODRANE LabServer", "Server title: PLODRANE LabServer"},
        {"Marvello Sarnoquel", "Server title: Marvello Sarnoquel"},
        {"Marvello SARNOQUEL", "Server title: Marvello Sarnoquel"},
        {"ProteinLynxGlobalServer 2.0", "Server title: ProteinLynxGlobalServer 2.0"},
        {"ProteinLynxGlobalServer 2.1", "Server title: ProteinLynxGlobalServer 2.1"},
        {"Mascot", "Server title: Mascot"},
        {"Sequest", "Server title: Sequest"},
        {"ProteinProspector", "Server title: ProteinProspector"},
        {"OtherServer", "Server title: OtherServer"},
        {"Unknown", "Unable to connect to specified server.\nUnsupported server type.Unknown"},
        {"mascot", "Unable to connect to specified server.\nUnsupported server type.mascot"},
        {"Something", "Unable to connect to specified server.\nUnsupported server type.Something"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.type);
        server_.ReplyServerInfo(row.type);
        std::string message;
        // The expected result follows from the expected text: rfind with position 0 can match only
        // at the start, so it returns 0 just for the rows that begin with Server title.
        EXPECT_EQ(Test(message), std::string(row.message).rfind("Server title", 0) == 0);
        EXPECT_EQ(message, row.message);
    }
    // A number that has no type gives a text of its own, distinct from the name of type 0.
    EXPECT_EQ(GetServerTypeName(5), "Unknown Server Type");
    EXPECT_EQ(GetServerTypeName(0), "Unknown");
}

// A missing supports_images element and a negative one both read as no support; HasSupportsImages
// is what tells them apart. The connection is used directly here because the operations hand back
// only a message.
TEST_F(IdServerClient, ImageSupportIsReadByTheBooleanRule)
{
    struct Row {
        const char* extra;
        bool has;
        bool supports;
    } rows[] = {
        {"<supports_images>Yes</supports_images>\n", true, true},
        {"<supports_images>0</supports_images>\n", true, false},
        {"", false, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.extra);
        server_.Reply(ScriptedIdServer::ServerInfoBody("Mascot", "", row.extra));
        CMVIdServerConnection connection;
        connection.SetTimeout(1);
        connection.GetServerInfo("127.0.0.1", server_.PortText());
        EXPECT_EQ(connection.HasSupportsImages(), row.has);
        EXPECT_EQ(connection.SupportsImages(), row.supports);
        EXPECT_FALSE(connection.HasTitle());
        EXPECT_EQ(connection.ServerName(), "Lab server");
    }
}

// The export breaks a long server error into lines below 60 characters and doubles the blank after
// a full stop. The connection test leaves the same error as it came and puts its own first line
// before it.
TEST_F(IdServerClient, ErrorRepliesAreWrappedExceptForTheServerInformation)
{
    const std::string error =
        "The plate could not be stored because a plate of the same name already exists. Rename it and send again.";
    server_.ReplyServerInfo();
    server_.Reply("<error>" + error + "</error>");
    std::string message;
    EXPECT_FALSE(Export(message));
    EXPECT_NE(message.find('\n'), std::string::npos) << message;
    std::size_t start = 0;
    // Walks the lines of the message. For the last line find returns npos, which min turns into
    // the message's size; start then becomes size + 1 and the loop ends. With "ab\ncd" the pairs
    // are 0 to 2 and 3 to 5, then start is 6.
    while (start <= message.size()) {
        const std::size_t end = std::min(message.find('\n', start), message.size());
        EXPECT_LT(end - start, 60u) << message.substr(start, end - start);
        start = end + 1;
    }
    EXPECT_NE(message.find("exists.  Rename"), std::string::npos) << "two blanks after a full stop";

    server_.Reply("<error>" + error + "</error>");
    EXPECT_FALSE(Test(message));
    EXPECT_EQ(message, "Unable to connect to specified server.\n" + error);
}

// A missing response element and a response without server_info are told apart. The import reports
// the first kind without the line about connecting, because its server information was already
// read and the failure lies in the second reply.
TEST_F(IdServerClient, ARepliesWithoutResponseFailWithTheirOwnTexts)
{
    std::string message;
    server_.Reply("<other/>");
    EXPECT_FALSE(Test(message));
    EXPECT_EQ(message, "Unable to connect to specified server.\n"
                       "Expected 'response' node not found in response document.");
    server_.Reply("<response><other/></response>");
    EXPECT_FALSE(Test(message));
    EXPECT_EQ(message, "Unable to connect to specified server.\nResponse doc missing node: server_info");
    server_.ReplyServerInfo();
    server_.Reply("<other/>");
    EXPECT_FALSE(Import(message));
    EXPECT_EQ(message, "Expected 'response' node not found in response document.");
}

// A sample without hits keeps its status and has empty hit fields. With several hits the first one
// is taken and its entry gets the suffix (more hits), so three hits give E1 (more hits). The
// sample number comes from the start of the name: 12 (gel A) gives 12 and x14 gives 0.
TEST_F(IdServerClient, HitsAreReadForNoneOneAndThreeCuratedHits)
{
    server_.ReplyServerInfo();
    server_.Reply(SamplesReply(Sample("s1", "12 (gel A)", "Queued", 0) + Sample("s2", "13", "Done", 1) +
                               Sample("s3", "x14", "Done", 3)));
    std::string message;
    ASSERT_TRUE(Import(message)) << message;
    ASSERT_EQ(data_.Hits().size(), 3u);
    const IdServerHit none = data_.GetHit(0);
    EXPECT_EQ(none.sampleId, "s1");
    EXPECT_EQ(none.status, "Queued");
    EXPECT_EQ(none.number, 12);
    EXPECT_FALSE(none.hasHit);
    EXPECT_EQ(none.entry, "");
    const IdServerHit one = data_.GetHit(1);
    EXPECT_TRUE(one.hasHit);
    EXPECT_EQ(one.number, 13);
    EXPECT_EQ(one.hitId, "h1");
    EXPECT_EQ(one.entry, "E1");
    EXPECT_EQ(one.description, "D1");
    const IdServerHit three = data_.GetHit(2);
    EXPECT_EQ(three.number, 0) << "a name that does not start with a digit";
    EXPECT_EQ(three.entry, "E1 (more hits)");
    // Index 1, because the import's first request asked for the server information.
    EXPECT_EQ(Body(server_.Requests()[1]), "<?xml version=\"1.0\" encoding=\"utf-8\" standalone=\"yes\"?>\n"
                                           "<command name=\"LIST_SAMPLES\">\n"
                                           "<gel_user_defined_id>Exp_7_ABCDEFG</gel_user_defined_id>\n"
                                           "</command>\n");

    // The hit list still holds three entries from the import above, so finding it empty also
    // proves that a successful import replaces the old hits instead of adding to them.
    server_.ReplyServerInfo();
    server_.Reply("<response/>");
    ASSERT_TRUE(Import(message)) << message;
    EXPECT_TRUE(data_.Hits().empty()) << "no samples: success without hits";
    server_.ReplyServerInfo();
    server_.Reply(SamplesReply(""));
    ASSERT_TRUE(Import(message)) << message;
    EXPECT_TRUE(data_.Hits().empty());
}

TEST_F(IdServerClient, SampleNumbersAreTheLeadingNumberOfTheName)
{
    EXPECT_EQ(ParseSampleNumber("1234 (Gel 1)"), 1234);
    EXPECT_EQ(ParseSampleNumber("77(x)"), 77);
    EXPECT_EQ(ParseSampleNumber("gel 5"), 0);
    EXPECT_EQ(ParseSampleNumber(""), 0);
    // The text has 32 characters, thirty zeros and 42. The cut to 31 drops the 2, so the digits
    // that are left read as 4.
    EXPECT_EQ(ParseSampleNumber(std::string(30, '0') + "42"), 4) << "the name is cut to 31 characters";
}

// Every way an exchange can fail ends in its own text, never in a hang or
// a crash.
TEST_F(IdServerClient, ConnectionAndReplyFailuresEndInTheirTexts)
{
    // Ten thousand opening tags and no closing one: the depth limit has to stop the parser while
    // it is still reading them, otherwise the error would be about the missing end.
    std::string nested;
    for (int i = 0; i < 10000; ++i)
        nested += "<a>";
    // Promises 90 bytes of body. The row that uses it sends only the 10 of <response> before the
    // connection closes, and the client reports that like silence, as a time-out.
    const std::string frame90 = "00000000000000000090";
    // One row per failure. The three bad lengths are answers that hold the connection open and
    // send no body, so a client that accepted the number would end in a time-out instead of the
    // length error. Twenty nines exceed what 64 bits can hold, while 17825792 is 17 times 1048576,
    // a well-formed number that is too large. The rows with an unusable port or no host expect no
    // detail after the first line and queue no answer.
    struct Row {
        const char* name;
        std::string host;
        std::string port;
        std::vector<ScriptedIdServer::Answer> answers;
        const char* text;  // after "Unable to connect to specified server.\n"
    } rows[] = {
        {"closed port", "127.0.0.1", std::to_string(ClosedLoopbackPort()), {},
         "Socket Error: Connection refused (Is server running?). (winsock error code = 10061)"},
        {"unresolvable host", "no-such-host.invalid", "4000", {}, "SocketError: Host not found."},
        {"bad dotted address", "999.1.2.3", "4000", {}, "SocketError: Host not found."},
        {"silence", "127.0.0.1", server_.PortText(), {{"", true, false}}, "SocketError: Timeout."},
        {"close mid-message", "127.0.0.1", server_.PortText(), {{frame90 + "<response>", false, false}},
         "SocketError: Timeout."},
        {"close mid-header", "127.0.0.1", server_.PortText(), {{"00000", false, false}}, "SocketError: Timeout."},
        {"header with a letter", "127.0.0.1", server_.PortText(), {{"0000000000000000009x", true, false}},
         "SocketError: Invalid message length."},
        {"twenty nines", "127.0.0.1", server_.PortText(), {{"99999999999999999999", true, false}},
         "SocketError: Invalid message length."},
        {"seventeen mebibytes", "127.0.0.1", server_.PortText(), {{"00000000000017825792", true, false}},
         "SocketError: Invalid message length."},
        {"document type entities", "127.0.0.1", server_.PortText(),
         {{Framed("<!DOCTYPE r [<!ENTITY a \"aaaa\">]><r>&a;</r>"), false, false}},
         "Invalid XML reply: document type declarations are not accepted"},
        {"nested ten thousand deep", "127.0.0.1", server_.PortText(),
         {{Framed(nested), false, false}}, "Invalid XML reply: elements nested too deeply"},
        {"truncated xml", "127.0.0.1", server_.PortText(), {{Framed("<response>"), false, false}},
         "Invalid XML reply: no element found"},
        {"port 0", "127.0.0.1", "0", {}, ""},
        {"port abc", "127.0.0.1", "abc", {}, ""},
        {"port 65536", "127.0.0.1", "65536", {}, ""},
        {"no host", "", server_.PortText(), {}, ""},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        for (const auto& answer : row.answers)
            server_.ReplyRaw(answer.bytes, answer.hold);
        std::string message;
        EXPECT_FALSE(TestIdServer(row.host, row.port, message));
        EXPECT_EQ(message, std::string("Unable to connect to specified server.\n") + row.text);
        // The rows share one server, so an answer left in the queue would be served to the next
        // row and falsify its result.
        EXPECT_EQ(server_.Pending(), 0u);
    }
}

// A server that sends one byte every 1.5 s never lets a 3 s wait run out:
// the client used to wait for every byte of the reply (minutes for a short
// one, without end for a long one). Each message must now be whole within
// the time-out plus its size's allowance, counted from its first byte.
TEST_F(IdServerClient, ASlowDripServerEndsAtTheMessagesDeadlineWithAClearMessage)
{
    // A byte every 1.5 seconds never leaves a gap of 3 seconds, so a limit on each single wait
    // would not strike. The 20 header bytes alone would take about 30 seconds, ten times the limit
    // for the message.
    SetIdServerTimeout(3);
    server_.ReplyDripping(ScriptedIdServer::ServerInfoBody("Marvello Sarnoquel", "Lab 3"), 1500);
    std::string message;
    EXPECT_FALSE(Test(message));
    EXPECT_EQ(message, "Unable to connect to specified server.\n"
                       "SocketError: Timeout. The message was not complete within 3 seconds.");
    // Bounded by the deadline, not by the server: the reply's 20-byte length
    // header was not even complete when the client gave up.
    EXPECT_LT(server_.DrippedBytes(), 20u);
}

// The exchange runs under the command's progress dialog: while a silent
// server keeps the client waiting its Cancel ends the exchange (it used to
// block in one wait of the whole time-out, with no event handled).
TEST_F(IdServerClient, CancelInTheProgressScopeEndsAWaitForASilentServer)
{
    // Long enough that a quick end can only come from Cancel and not from the time-out.
    SetIdServerTimeout(60);
    struct Row {
        const char* name;
        std::function<bool(std::string&)> exchange;
        int answers;  // server information first, then the request's own
    } rows[] = {
        {"the connection test", [this](std::string& m) { return Test(m); }, 1},
        {"the export", [this](std::string& m) { return Export(m); }, 2},
        {"the import", [this](std::string& m) { return Import(m); }, 2},
    };
    for (const Row& row : rows) {
        // The exchanges receive just the message string. They have to find the progress scope on
        // their own, as it is merely alive while they run.
        SCOPED_TRACE(row.name);
        // Starts at 1, so it queues one server information fewer than the row's answers; the
        // silent answer added afterwards is the last. The connection test has a single answer and
        // meets the silence at once.
        for (int i = 1; i < row.answers; ++i)
            server_.ReplyServerInfo();
        server_.ReplyRaw("", true);
        // The server's list grows over the rows, so the target is the count so far plus this row's
        // answers: 1, then 3, then 5.
        const std::size_t requests = server_.Requests().size() + static_cast<std::size_t>(row.answers);
        // A fresh scope for each row, because a cancelled one stays cancelled and would end the
        // next exchange before it reached the silent server.
        RecordingProgressScope scope;
        // The user presses Cancel once the silent server holds the request.
        scope.onYield = [&] {
            // Cancelling at an earlier yield could stop the exchange before its last request, and
            // the wait under test would never happen.
            if (server_.Requests().size() == requests)
                scope.Cancel();
        };
        std::string message;
        EXPECT_FALSE(row.exchange(message));
        EXPECT_NE(message.find("The exchange with the identification server was cancelled."), std::string::npos)
            << message;
        EXPECT_FALSE(scope.ShouldContinue());
        EXPECT_EQ(server_.Requests().size(), requests);
        EXPECT_EQ(server_.Pending(), 0u);
    }
}

// The port is judged before a connection is opened, which is why the server sees no request.
// Unlike the connection test, these two operations return one fixed text here.
TEST_F(IdServerClient, WithoutAUsablePortTheExportAndImportReportAnUnknownError)
{
    for (const char* port : {"0", "abc", "65536"}) {
        SCOPED_TRACE(port);
        std::string message;
        EXPECT_FALSE(ExportToIdServer(data_, "127.0.0.1", port, message));
        EXPECT_EQ(message, "Unknown export error.");
        EXPECT_FALSE(ImportIdServerHits(data_, "g", "127.0.0.1", port, message));
        EXPECT_EQ(message, "Unknown export error.");
    }
    EXPECT_TRUE(server_.Requests().empty());
}

// Reading stops at the first character that is not a digit, so 4000x gives 4000, and a leading
// blank gives 0, the value for no usable port. The low 16 bits of 65536 are 0 as well; it takes
// 70000, whose low bits are 4464, to tell a range check from a truncation.
TEST_F(IdServerClient, PortTextsGiveTheirLeadingNumber)
{
    EXPECT_EQ(ParsePortText("4000"), 4000);
    EXPECT_EQ(ParsePortText("4000x"), 4000);
    EXPECT_EQ(ParsePortText("65535"), 65535);
    EXPECT_EQ(ParsePortText("65536"), 0);
    EXPECT_EQ(ParsePortText("70000"), 0) << "not a port, rather than its low 16 bits";
    EXPECT_EQ(ParsePortText(" 1"), 0);
}

// Replies cut short and with flipped bytes: every one ends in a clean
// failure or a success, under the sanitizers.
TEST_F(IdServerClient, TruncatedAndFlippedRepliesFailCleanly)
{
    const std::string reply = SamplesReply(Sample("s1", "12 (gel A)", "Queued", 0) + Sample("s3", "x14", "Done", 3));
    std::vector<std::string> bodies;
    // Cuts at 0, 7, 14 and so on, beginning with the empty reply.
    for (std::size_t n = 0; n <= reply.size(); n += 7)
        bodies.push_back(reply.substr(0, n));
    for (std::size_t i = 0; i < reply.size(); i += 5) {
        std::string damaged = reply;
        // XOR with a non-zero value changes the byte whatever it was: the opening < (0x3C) becomes
        // f (0x66). The cast to unsigned char keeps a negative char from being sign-extended
        // first.
        damaged[i] = static_cast<char>(static_cast<unsigned char>(damaged[i]) ^ 0x5A);
        bodies.push_back(damaged);
    }
    for (const std::string& body : bodies) {
        CMVXmlDocument document;
        // A damaged reply may still parse, for example when the flip hits plain text, so success
        // is accepted. A failure has to be a CMVException with the usual prefix; an exception of
        // another type would escape and fail the test.
        try {
            document.Parse(body.data(), body.size());
        } catch (const CMVException& e) {
            EXPECT_EQ(e.What().rfind("Invalid XML reply: ", 0), 0u) << e.What();
        }
    }
    // A few of them through the whole exchange.
    for (std::size_t k = 0; k < bodies.size(); k += 9) {
        server_.ReplyServerInfo();
        server_.Reply(bodies[k]);
        std::string message;
        // Damage that leaves the XML readable lets the import succeed, so just the failures are
        // held to a rule: they must come with a text.
        if (!Import(message)) {
            EXPECT_FALSE(message.empty());
        }
    }
}

// An empty stored suffix and a missing one are treated alike: the getter returns the default and
// also writes it to the configuration. Reading back with the fallback x shows this, since x would
// appear if nothing had been stored. A suffix that is not empty is returned as it stands.
TEST(SarnoquelSettings, EmptySuffixesTakeTheirDefaultsAndKeepThem)
{
    MapConfigStore config;
    config.WriteString("Sarnoquel sample suffix", "");
    EXPECT_EQ(GetSarnoquelSampleSuffix(config), "/viewsample.aspx?sample=");
    EXPECT_EQ(config.ReadString("Sarnoquel sample suffix", "x"), "/viewsample.aspx?sample=");
    EXPECT_FALSE(config.Has("Sarnoquel hit suffix"));
    EXPECT_EQ(GetSarnoquelHitSuffix(config), "/viewhit.aspx?hit=");
    EXPECT_EQ(config.ReadString("Sarnoquel hit suffix", "x"), "/viewhit.aspx?hit=");
    config.WriteString("Sarnoquel hit suffix", "/hit/");
    EXPECT_EQ(GetSarnoquelHitSuffix(config), "/hit/");
    config.WriteString("Sarnoquel URL", "http://ids//");
    EXPECT_EQ(GetSarnoquelUrl(config), "http://ids/") << "one trailing slash goes";
}

// The settings' test gives the same message as the connection test; with the title empty the
// server's type stands in for it.
TEST_F(IdServerClient, TheSettingsTestAsksTheServerForItsInformation)
{
    server_.ReplyServerInfo("Mascot", "");
    std::string message;
    EXPECT_TRUE(TestSarnoquelConnection("127.0.0.1", server_.PortText(), message));
    EXPECT_EQ(message, "Server title: Mascot");
}

}  // namespace
