#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <ostream>
#include <string>

class CMVXmlDocument;

// The 20 characters of "%020d" for a body length (no terminator).
std::string FormatLengthHeader(std::size_t length);
// The length that 20 header characters spell. Throws CMVSocketException of
// kind kInvalidMessage ("SocketError: Invalid message length.") unless all
// 20 are decimal digits and the length is at most kMaxMessageBytes, so that
// a peer cannot make the client allocate what it likes.
std::size_t ParseLengthHeader(const char* header);
// True when every character is one of "0123456789.".
bool IsNumericHostAddress(const std::string& host);

// A blocking TCP client for one connection to an identification server.
// Every message travels as 20 ASCII digits of body length followed by the
// body. Failures throw CMVSocketException: kHostNotFound for a name that
// does not resolve, kSystemError with the Windows Sockets number of the
// failing call's errno (ECONNREFUSED is 10061), kTimeout when the peer sends
// nothing within the time-out or closes the connection mid-message.
//
// Connecting, sending and every wait for reply data are bounded by the
// time-out (seconds; 0 or less waits without limit). Each message as a whole
// must also be complete within the time-out plus one second for every 32 KiB
// of its body, counted from its first byte on the wire, so that a peer that
// sends a byte now and then cannot hold the client: past that it ends with
// kTimeout ("SocketError: Timeout. The message was not complete within N
// seconds."). Waits run in slices of
// 100 ms that yield to the current progress scope; when its Cancel was
// pressed the exchange ends with CMVException "The exchange with the
// identification server was cancelled.". Sends loop until every byte is out
// and never raise SIGPIPE. The connection closes with the object.
class CMVSocketClient {
public:
    static constexpr std::size_t kMaxMessageBytes = 16u << 20;
    static constexpr int kBufferBytes = 40960;
    static constexpr int kDefaultTimeoutSeconds = 60;

    using ProgressFunction = std::function<void(std::size_t done, std::size_t total)>;

    CMVSocketClient(std::string host, uint16_t port);
    virtual ~CMVSocketClient();
    CMVSocketClient(const CMVSocketClient&) = delete;
    CMVSocketClient& operator=(const CMVSocketClient&) = delete;

    // Resolves the host (dotted digits without a look-up) and connects.
    void Open();

    void SetTimeout(int seconds) { timeoutSeconds_ = seconds; }
    int Timeout() const { return timeoutSeconds_; }
    const std::string& Host() const { return host_; }
    uint16_t Port() const { return port_; }

    // Receives one message into the receive buffer.
    virtual void Receive();
    // Receives one message straight into a file; CMVException "Unable to
    // open file: " / "Error writing file: " + path.
    virtual void ReceiveFile(const std::string& path, const ProgressFunction& progress = {});
    // Receives one message into a stream; `start` learns the total first.
    virtual void ReceiveToStream(std::ostream& out, const std::function<void(std::size_t total)>& start = {},
                                 const ProgressFunction& progress = {});
    // Receives one message and parses it into the document.
    virtual void ReceiveXml(CMVXmlDocument& document);
    virtual std::size_t SendData(const char* bytes, std::size_t length);
    // Sends one framed message; the number of body bytes sent.
    virtual std::size_t Send(const char* bytes, std::size_t length);
    virtual std::size_t SendString(const std::string& text);
    // Sends a whole file as one message; CMVException "Unable to open file: "
    // / "Error reading file: " + path.
    virtual void SendFile(const std::string& path, const ProgressFunction& progress = {});
    virtual void SendXml(const CMVXmlDocument& document);

    // The body of the last received message (a zero byte follows it).
    const char* ReceivedBytes() const { return receiveBuffer_.get(); }
    std::size_t ReceivedLength() const { return receiveLength_; }

private:
    // Reads up to `size` bytes (all of them with `exact`); the count of the
    // last read.
    std::size_t ReceiveBytes(char* buffer, std::size_t size, bool exact);
    void SendAll(const char* bytes, std::size_t length);
    std::size_t ReceiveHeader();
    // Receives `total` bytes in chunks into the stream; CMVException with
    // `writeError` when the stream fails.
    void ReceiveChunks(std::ostream& out, std::size_t total, const char* writeError,
                       const ProgressFunction& progress);
    // Begins one message of `bytes` body bytes (0 while a receive knows only
    // its header), or gives a received body its share of the allowance.
    void StartMessage(std::size_t bytes);
    void ExtendMessage(std::size_t bytes);
    // Counts bytes of the message on the wire; the first starts its clock.
    void Moved(std::size_t bytes);
    // Waits until the socket is ready for `events`, within the time-out and
    // the message's deadline, yielding to the progress scope between slices.
    void WaitFor(short events);

    std::string host_;
    uint16_t port_ = 0;
    int socket_ = -1;
    std::unique_ptr<char[]> receiveBuffer_;
    std::size_t receiveLength_ = 0;
    int timeoutSeconds_ = kDefaultTimeoutSeconds;
    std::chrono::steady_clock::time_point messageStart_{};
    long long messageSeconds_ = 0;  // the message's whole allowance; 0 without limit
    std::size_t messageBytes_ = 0;  // bytes of the message moved so far
};

// The Windows Sockets number that stands for a system errno in messages
// (ECONNREFUSED 10061, ETIMEDOUT 10060, ...); an errno without one is
// passed through.
int WinsockCodeOfErrno(int error);
