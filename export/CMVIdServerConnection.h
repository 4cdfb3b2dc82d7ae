#pragma once

#include <cstdint>
#include <memory>
#include <string>

class CMVSocketClient;
class CMVXmlDocument;
class CMVXmlNode;

// Server types by the text of a server's "type" (exact case); 0 unknown.
int GetServerTypeByName(const std::string& name);
// The first name of a type number, "Unknown Server Type" for others.
std::string GetServerTypeName(int type);
// The port of a port text: the number its leading decimal digits spell; 0
// (no connection) when there are none or the number is not a TCP port.
uint16_t ParsePortText(const std::string& port);

// The request kinds of the protocol, by number (0 GET_SAMPLE_RESULTS ... 7
// IMPORT_2DGEL_SAMPLES).
enum class IdServerCommand {
    GetSampleResults = 0,
    GetServerInfo,
    GetPlate,
    ListExperiments,
    ListPlates,
    ListSamples,
    ListPlateSamples,
    Import2dGelSamples,
};
// A "command" child with the attribute name = the command text.
CMVXmlNode* AddCommandElement(CMVXmlNode& node, const std::string& command);
CMVXmlNode* AddRequestCommand(CMVXmlDocument& document, IdServerCommand kind);

// One server, one exchange at a time: every exchange opens its own TCP
// connection and closes it after the reply. A reply with a top-level
// "error" element becomes a CMVException with its text.
class CMVIdServerConnection {
public:
    CMVIdServerConnection();
    virtual ~CMVIdServerConnection();
    CMVIdServerConnection(const CMVIdServerConnection&) = delete;
    CMVIdServerConnection& operator=(const CMVIdServerConnection&) = delete;

    // Asks GET_SERVER_INFO and keeps name, type, title and image support;
    // throws CMVException "Unsupported server type." + the type text for a
    // type not in the table. On any failure the connection is reset.
    virtual void GetServerInfo(const std::string& host, const std::string& port);
    virtual void Disconnect();
    // The title when the server gave one, else the name of its type.
    virtual std::string GetServerTitle() const;
    virtual int GetServerType() const { return serverType_; }

    // Opens the socket when host and port are set and none is open.
    void Connect();
    // Sends the request and reads the reply on one connection, then closes
    // it. An "error" reply throws its text wrapped under 60 columns; else
    // the reply's "response" node or null.
    const CMVXmlNode* Transact(const CMVXmlDocument& request, CMVXmlDocument& reply);
    // Reads a reply on the open socket; throws the "error" text as it is, or
    // when "response" or its child of that name is missing.
    const CMVXmlNode* ReceiveResponse(CMVXmlDocument& reply, const std::string& name);

    // Seconds every connect and wait for reply data may take (60).
    void SetTimeout(int seconds) { timeoutSeconds_ = seconds; }

    const std::string& ServerName() const { return serverName_; }
    bool HasTitle() const { return hasTitle_; }
    bool HasSupportsImages() const { return hasSupportsImages_; }
    bool SupportsImages() const { return supportsImages_; }

private:
    CMVSocketClient& OpenSocket();

    std::unique_ptr<CMVSocketClient> socket_;
    std::string host_;
    uint16_t port_ = 0;
    std::string serverName_;
    int serverType_ = 0;
    bool hasTitle_ = false;
    std::string title_;
    bool hasSupportsImages_ = false;
    bool supportsImages_ = false;
    int timeoutSeconds_ = 60;
};
