#pragma once

#include <atomic>
#include <cstdint>
#include <deque>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

// A scripted identification server on 127.0.0.1 (an ephemeral port) for
// the client's tests. Connections are taken one after the other; each reads
// one framed request (20 digits of length, then the body) and then plays
// the next scripted answer. Without a script left, a connection is closed
// at once.
class ScriptedIdServer {
public:
    struct Answer {
        std::string bytes;  // sent as they are after the request was read
        // Keep the connection open after the bytes until the client closes
        // it (a silent server); otherwise close at once.
        bool hold = false;
        // Do not read a request first (answer whatever comes).
        bool skipRequest = false;
        // Above 0: the bytes go one at a time, each after this many
        // milliseconds (a slow-drip server), until the client goes away.
        int dripMs = 0;
    };

    ScriptedIdServer();
    ~ScriptedIdServer();
    ScriptedIdServer(const ScriptedIdServer&) = delete;
    ScriptedIdServer& operator=(const ScriptedIdServer&) = delete;

    uint16_t Port() const { return port_; }
    std::string PortText() const { return std::to_string(port_); }

    // A framed reply of the body.
    void Reply(const std::string& body);
    // Bytes exactly as given (a bad header, half a message, ...).
    void ReplyRaw(const std::string& bytes, bool hold = false);
    // The framed reply of the body, one byte every `dripMs` milliseconds.
    void ReplyDripping(const std::string& body, int dripMs);
    // Bytes a dripping answer has sent so far.
    std::size_t DrippedBytes() const { return dripped_.load(); }

    // A GET_SERVER_INFO reply of a "response" with "server_info" (name,
    // type, and title when not empty).
    void ReplyServerInfo(const std::string& type = "Marvello Sarnoquel", const std::string& title = "");

    // The requests received so far as they came (header and body), in
    // order.
    std::vector<std::string> Requests();
    // Scripted answers not yet played.
    std::size_t Pending();

    // The body of a "response" with "server_info".
    static std::string ServerInfoBody(const std::string& type, const std::string& title,
                                      const std::string& extra = "");

private:
    void Serve();
    void Handle(int client);

    int listener_ = -1;
    int wake_[2] = {-1, -1};
    uint16_t port_ = 0;
    std::mutex mutex_;
    std::deque<Answer> script_;
    std::vector<std::string> requests_;
    std::atomic<std::size_t> dripped_{0};
    std::thread thread_;
};

// A port on the loopback interface that nobody listens on: a connection to
// 127.0.0.1 there is refused at once.
uint16_t ClosedLoopbackPort();
