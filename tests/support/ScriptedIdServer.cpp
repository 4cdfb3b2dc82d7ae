/*
 * Plays scripted answers to TCP clients on the loopback interface, one connection at a time, on a
 * thread the constructor starts. Tests queue answers and read back requests from their own thread;
 * the serving thread takes the front answer for a connection, reads and records the request, then
 * sends the bytes. The mutex guards the queue and the request list, which both threads touch. A
 * pipe carries the stop signal, and waits for input watch it beside their socket, so destruction
 * does not hang on a silent client.
 */
#include "tests/support/ScriptedIdServer.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// Waits for `fd` or the wake pipe; false when woken (the server stops).
bool WaitReadable(int fd, int wake, int timeoutMs = -1)
{
    // The wake pipe wins when both are readable, so a client that keeps sending cannot delay a
    // stop. To the caller, an expired timeout looks the same as a stop.
    pollfd waiting[2] = {{fd, POLLIN, 0}, {wake, POLLIN, 0}};
    for (;;) {
        const int ready = ::poll(waiting, 2, timeoutMs);
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready <= 0)
            return false;
        return (waiting[1].revents & POLLIN) == 0;
    }
}

bool ReadExactly(int fd, int wake, char* buffer, std::size_t size)
{
    std::size_t done = 0;
    while (done < size) {
        // The 5000 ms start anew with each chunk, so a slow client passes as long as it keeps
        // sending.
        if (!WaitReadable(fd, wake, 5000))
            return false;
        const ssize_t n = ::recv(fd, buffer + done, size - done, 0);
        if (n <= 0)
            return false;
        done += static_cast<std::size_t>(n);
    }
    return true;
}

void SendAll(int fd, const std::string& bytes)
{
    std::size_t done = 0;
    while (done < bytes.size()) {
        // The client may close before the answer is out; MSG_NOSIGNAL turns that into an error
        // return instead of a SIGPIPE that would end the test process.
        const ssize_t n = ::send(fd, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL);
        if (n <= 0)
            return;
        done += static_cast<std::size_t>(n);
    }
}

std::string Frame(const std::string& body)
{
    char header[32];
    // Zero-padded to 20 digits: a 5-byte body gets nineteen zeros and a 5.
    std::snprintf(header, sizeof header, "%020zu", body.size());
    return std::string(header) + body;
}

}  // namespace

ScriptedIdServer::ScriptedIdServer()
{
    listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = 0;
    socklen_t length = sizeof address;
    if (listener_ < 0 || ::bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        ::listen(listener_, 8) != 0 || ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length) != 0 ||
        ::pipe(wake_) != 0)
        throw std::runtime_error("the scripted server cannot listen");
    port_ = ntohs(address.sin_port);
    // Started last, since Serve needs the listener and the pipe at once.
    thread_ = std::thread([this] { Serve(); });
}

ScriptedIdServer::~ScriptedIdServer()
{
    const char stop = 's';
    // The byte is never read from the pipe, so it stays readable and later waits end too, however
    // deep in Handle the thread is. Descriptors are closed only after the join.
    [[maybe_unused]] const ssize_t n = ::write(wake_[1], &stop, 1);
    thread_.join();
    ::close(listener_);
    ::close(wake_[0]);
    ::close(wake_[1]);
}

void ScriptedIdServer::Reply(const std::string& body)
{
    ReplyRaw(Frame(body));
}

void ScriptedIdServer::ReplyRaw(const std::string& bytes, bool hold)
{
    std::lock_guard lock(mutex_);
    script_.push_back(Answer{bytes, hold, false, 0});
}

void ScriptedIdServer::ReplyDripping(const std::string& body, int dripMs)
{
    std::lock_guard lock(mutex_);
    script_.push_back(Answer{Frame(body), false, false, dripMs});
}

void ScriptedIdServer::ReplyServerInfo(const std::string& type, const std::string& title)
{
    Reply(ServerInfoBody(type, title));
}

std::string ScriptedIdServer::ServerInfoBody(const std::string& type, const std::string& title,
                                             const std::string& extra)
{
    std::string body = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<response>\n<server_info>\n"
                       "<name>Lab server</name>\n<type>" + type + "</type>\n";
    if (!title.empty())
        body += "<title>" + title + "</title>\n";
    return body + extra + "</server_info>\n</response>\n";
}

std::vector<std::string> ScriptedIdServer::Requests()
{
    std::lock_guard lock(mutex_);
    return requests_;
}

std::size_t ScriptedIdServer::Pending()
{
    std::lock_guard lock(mutex_);
    return script_.size();
}

void ScriptedIdServer::Serve()
{
    for (;;) {
        if (!WaitReadable(listener_, wake_[0]))
            return;
        const int client = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
        if (client < 0)
            continue;
        Handle(client);
        ::close(client);
    }
}

void ScriptedIdServer::Handle(int client)
{
    Answer answer;
    {
        // The lock covers only the queue; holding it during socket I/O would block a test calling
        // Pending or Requests. The answer is used up here, even if the request never arrives in
        // full.
        std::lock_guard lock(mutex_);
        if (script_.empty())
            return;
        answer = script_.front();
        script_.pop_front();
    }
    if (!answer.skipRequest) {
        char header[21] = {};
        if (!ReadExactly(client, wake_[0], header, 20))
            return;
        const std::size_t length = std::strtoull(header, nullptr, 10);
        std::string body(length, '\0');
        if (length > 0 && !ReadExactly(client, wake_[0], body.data(), length))
            return;
        // Recorded before anything is sent, so a client that has its answer finds its request in
        // Requests().
        std::lock_guard lock(mutex_);
        requests_.push_back(std::string(header, 20) + body);
    }
    if (answer.dripMs > 0) {
        for (const char byte : answer.bytes) {
            // A wake-up is the server stopping; the wait is the drip.
            pollfd wake{wake_[0], POLLIN, 0};
            if (::poll(&wake, 1, answer.dripMs) != 0)
                return;
            if (::send(client, &byte, 1, MSG_NOSIGNAL) != 1)
                return;
            ++dripped_;
        }
        return;
    }
    SendAll(client, answer.bytes);
    if (!answer.hold)
        return;
    // Silent until the client gives up and closes.
    char sink[256];
    while (WaitReadable(client, wake_[0]) && ::recv(client, sink, sizeof sink, 0) > 0) {
    }
}

// Binds to a port the system chooses, reads back its number and closes the socket without ever
// listening.
uint16_t ClosedLoopbackPort()
{
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
    ::close(fd);
    return ntohs(address.sin_port);
}
