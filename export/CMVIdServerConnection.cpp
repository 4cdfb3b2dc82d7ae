/*
 * Exchanges XML requests and replies with an identification server and keeps what the server says
 * about itself. GetServerInfo comes first, because it alone sets the host and port that Connect
 * needs. After that, Transact runs a whole exchange, from connecting to closing. ReceiveResponse
 * is the lower-level half: it needs a socket that is already open and leaves closing it to its
 * caller.
 */
#include "export/CMVIdServerConnection.h"

#include "export/CMVSocketClient.h"
#include "export/CMVXmlNode.h"
#include "scanfile/CMVException.h"
#include "scanfile/SfuText.h"

#include <cctype>
#include <stdexcept>
#include <vector>

namespace {

struct ServerTypeRow {
    int number;
    const char* name;
};

// Several names may share a number, and both lookups take the first matching row. Either spelling
// of the second name gives 4, but 4 always gives back "Marvello Sarnoquel", so the order of equal
// numbers matters.
constexpr ServerTypeRow kServerTypes[] = {
    {0, "Unknown"},
    {3, "PLODRANE LabServer"},
    {4, "Marvello Sarnoquel"},
    {4, "Marvello SARNOQUEL"},
    {6, "ProteinLynxGlobalServer 2.0"},
    {7, "ProteinLynxGlobalServer 2.1"},
    {8, "Mascot"},
    {9, "Sequest"},
    {10, "ProteinProspector"},
    {11, "OtherServer"},
};

// Indexed by the value of IdServerCommand, so the order must match the enum: ListSamples is 5 and
// picks "LIST_SAMPLES". A new command goes at the same position in both.
constexpr const char* kCommandNames[] = {
    "GET_SAMPLE_RESULTS", "GET_SERVER_INFO", "GET_PLATE",    "LIST_EXPERIMENTS",
    "LIST_PLATES",        "LIST_SAMPLES",    "LIST_PLATE_SAMPLES", "IMPORT_2DGEL_SAMPLES",
};

// The error text of a reply wrapped under 60 columns: words joined by one
// blank (two after a full stop), a new line before a word that would reach
// column 60 or once a line holds 58 characters.
std::string WrapErrorText(const std::string& text)
{
    constexpr int kWidth = 60;
    constexpr int kMargin = 2;
    // Each word gains at most two blanks and a line feed.
    std::vector<char> output(text.size() * 4 + 16);
    sfu_word_wrap(output.data(), output.size(), nullptr, 0, text.c_str(), kWidth, kMargin);
    return std::string(output.data());
}

}  // namespace

int GetServerTypeByName(const std::string& name)
{
    for (const ServerTypeRow& row : kServerTypes) {
        if (name == row.name)
            return row.number;
    }
    return 0;
}

std::string GetServerTypeName(int type)
{
    for (const ServerTypeRow& row : kServerTypes) {
        if (row.number == type)
            return row.name;
    }
    // Reached by numbers without a row, such as 5; type 0 has a row and gives "Unknown".
    return "Unknown Server Type";
}

uint16_t ParsePortText(const std::string& port)
{
    long number = 0;
    for (char c : port) {
        if (!std::isdigit(static_cast<unsigned char>(c)))
            break;
        // "8080/x" stops at the slash and gives 8080. "70000" grows through 7, 70, 700 and 7000 to
        // 70000, exceeds 65535 and gives 0. Returning at that point also keeps long input from
        // overflowing the number.
        number = number * 10 + (c - '0');
        // A number past the last port names no port (rather than its low 16
        // bits, which would reach some other service).
        if (number > 65535)
            return 0;
    }
    return static_cast<uint16_t>(number);
}

CMVXmlNode* AddCommandElement(CMVXmlNode& node, const std::string& command)
{
    CMVXmlNode* element = node.AddChild("command", false);
    element->AddAttribute("name", command);
    return element;
}

CMVXmlNode* AddRequestCommand(CMVXmlDocument& document, IdServerCommand kind)
{
    return AddCommandElement(document, kCommandNames[static_cast<int>(kind)]);
}

CMVIdServerConnection::CMVIdServerConnection() = default;

CMVIdServerConnection::~CMVIdServerConnection() = default;

void CMVIdServerConnection::Connect()
{
    // A missing host or port is passed over silently here; the caller notices it when OpenSocket
    // throws. A socket that is already open is kept.
    if (host_.empty() || port_ == 0 || socket_)
        return;
    auto socket = std::make_unique<CMVSocketClient>(host_, port_);
    socket->SetTimeout(timeoutSeconds_);
    socket->Open();
    // Stored only once Open has succeeded, so a failed attempt leaves socket_ null and the next
    // Connect tries again.
    socket_ = std::move(socket);
}

CMVSocketClient& CMVIdServerConnection::OpenSocket()
{
    if (!socket_)
        throw std::runtime_error("no connection to the identification server");
    return *socket_;
}

const CMVXmlNode* CMVIdServerConnection::Transact(const CMVXmlDocument& request, CMVXmlDocument& reply)
{
    Connect();
    CMVSocketClient& socket = OpenSocket();
    socket.SendXml(request);
    socket.ReceiveXml(reply);
    // Closed before the reply is examined, so an "error" reply that throws below also leaves no
    // open socket behind.
    socket_.reset();
    if (const CMVXmlNode* error = reply.FindChild("error"))
        throw CMVException(WrapErrorText(error->GetText()));
    return reply.FindChild("response");
}

const CMVXmlNode* CMVIdServerConnection::ReceiveResponse(CMVXmlDocument& reply, const std::string& name)
{
    OpenSocket().ReceiveXml(reply);
    if (const CMVXmlNode* error = reply.FindChild("error"))
        throw CMVException(error->GetText());
    const CMVXmlNode* response = reply.FindChild("response");
    if (!response)
        throw CMVException("Expected 'response' node not found in response document.");
    const CMVXmlNode* child = response->FindChild(name);
    if (!child)
        throw CMVException("Response doc missing node: " + name);
    return child;
}

void CMVIdServerConnection::GetServerInfo(const std::string& host, const std::string& port)
{
    host_ = host;
    port_ = ParsePortText(port);
    try {
        Connect();
        CMVXmlDocument request;
        AddRequestCommand(request, IdServerCommand::GetServerInfo);
        OpenSocket().SendXml(request);
        CMVXmlDocument reply;
        const CMVXmlNode* info = ReceiveResponse(reply, "server_info");
        serverName_ = info->GetChildText("name");
        const std::string type = info->GetChildText("type");
        serverType_ = GetServerTypeByName(type);
        // A server that literally reports "Unknown" is refused too, because that row carries the
        // number 0.
        if (serverType_ == 0)
            throw CMVException("Unsupported server type." + type);
        // Presence is kept apart from the text, so a title element that is present but empty still
        // takes precedence over the type name in GetServerTitle.
        hasTitle_ = info->FindChild("title") != nullptr;
        title_ = hasTitle_ ? info->GetChildText("title") : std::string();
        hasSupportsImages_ = info->FindChild("supports_images") != nullptr;
        supportsImages_ = hasSupportsImages_ && info->GetChildBool("supports_images");
        socket_.reset();
    } catch (...) {
        // Clears host and port as well as the socket, so a later Connect does nothing and Transact
        // throws until GetServerInfo has set them again.
        Disconnect();
        throw;
    }
}

void CMVIdServerConnection::Disconnect()
{
    host_.clear();
    port_ = 0;
    serverType_ = 0;
    socket_.reset();
}

std::string CMVIdServerConnection::GetServerTitle() const
{
    return hasTitle_ ? title_ : GetServerTypeName(serverType_);
}
