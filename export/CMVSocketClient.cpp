/*
 * Carries messages over a TCP connection, each as a header of 20 decimal digits giving the length,
 * followed by that many bytes. Open must succeed before anything is sent or received. The socket
 * never blocks: SendAll and ReceiveBytes move what they can and call WaitFor, the one place where
 * time-outs and Cancel are checked. StartMessage, ExtendMessage and Moved keep the time allowance
 * and byte count that WaitFor reads, so each message has to begin with StartMessage. On the
 * receiving side ReceiveHeader does this and must run before the body is read.
 */
#include "export/CMVSocketClient.h"

#include "core/base/OutputFile.h"
#include "core/base/ProgressScope.h"
#include "export/CMVXmlNode.h"
#include "scanfile/CMVException.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <thread>
#include <vector>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// Twenty digits hold the largest 64-bit length, so a size_t always fits the header.
constexpr std::size_t kHeaderBytes = 20;
// A peer that has closed the connection reads as empty: after this many
// empty reads 100 ms apart the message counts as timed out.
constexpr int kMaxEmptyReads = 5;
// Waits are cut into slices of this length, so that the progress dialog
// stays responsive and its Cancel ends the exchange within one slice.
constexpr int kWaitSliceMs = 100;
// The slowest transfer a message is allowed beyond the time-out: 32 KiB a
// second (a slow line still carries a gel's JPEG within a minute or two).
constexpr std::size_t kMinimumBytesPerSecond = 32 * 1024;

using Clock = std::chrono::steady_clock;

// System errors are reported with Winsock numbers, so code that handles the exception sees those
// rather than errno values.
[[noreturn]] void ThrowSystemError(int error)
{
    throw CMVSocketException(CMVSocketException::kSystemError, WinsockCodeOfErrno(error));
}

// poll that resumes after a signal; the result of poll.
int PollFor(int socket, short events, int timeoutMs)
{
    pollfd waiting{socket, events, 0};
    int ready = 0;
    do {
        // Each retry starts the full time again; WaitFor passes at most 100 ms and reads the clock
        // itself, so the delay stays small.
        ready = ::poll(&waiting, 1, timeoutMs);
    } while (ready < 0 && errno == EINTR);
    return ready;
}

bool ResolveHost(const std::string& host, in_addr& address)
{
    // A numeric address skips the resolver. Names are looked up for IPv4 only, and the first
    // address found is used.
    if (IsNumericHostAddress(host))
        return ::inet_aton(host.c_str(), &address) != 0;
    addrinfo hints{};
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    if (::getaddrinfo(host.c_str(), nullptr, &hints, &found) != 0 || found == nullptr)
        return false;
    address = reinterpret_cast<const sockaddr_in*>(found->ai_addr)->sin_addr;
    ::freeaddrinfo(found);
    return true;
}

}  // namespace

std::string FormatLengthHeader(std::size_t length)
{
    char header[32];
    // A length of 1234 becomes "00000000000000001234".
    std::snprintf(header, sizeof header, "%020zu", length);
    return std::string(header, kHeaderBytes);
}

std::size_t ParseLengthHeader(const char* header)
{
    std::size_t length = 0;
    for (std::size_t i = 0; i < kHeaderBytes; ++i) {
        const char c = header[i];
        // Only digits pass: a blank, a sign or a header that ends early makes the message invalid
        // instead of giving a wrong length.
        if (c < '0' || c > '9')
            throw CMVSocketException(CMVSocketException::kInvalidMessage, 0);
        length = length * 10 + static_cast<std::size_t>(c - '0');
        // Checked at each digit, so the sum never wraps.
        if (length > CMVSocketClient::kMaxMessageBytes)
            throw CMVSocketException(CMVSocketException::kInvalidMessage, 0);
    }
    return length;
}

bool IsNumericHostAddress(const std::string& host)
{
    return host.find_first_not_of("0123456789.") == std::string::npos;
}

int WinsockCodeOfErrno(int error)
{
    switch (error) {
    case EACCES: return 10013;
    case EFAULT: return 10014;
    case EINVAL: return 10022;
    case EMFILE: return 10024;
    // EWOULDBLOCK has the same value as EAGAIN on Linux, so a case of its own would be a duplicate
    // label.
    case EAGAIN: return 10035;
    case EINPROGRESS: return 10036;
    case EALREADY: return 10037;
    case ENOTSOCK: return 10038;
    case EDESTADDRREQ: return 10039;
    case EMSGSIZE: return 10040;
    case EPROTOTYPE: return 10041;
    case ENOPROTOOPT: return 10042;
    case EPROTONOSUPPORT: return 10043;
    case ESOCKTNOSUPPORT: return 10044;
    case EOPNOTSUPP: return 10045;
    case EPFNOSUPPORT: return 10046;
    case EAFNOSUPPORT: return 10047;
    case EADDRINUSE: return 10048;
    case EADDRNOTAVAIL: return 10049;
    case ENETDOWN: return 10050;
    case ENETUNREACH: return 10051;
    case ENETRESET: return 10052;
    case ECONNABORTED: return 10053;
    case ECONNRESET: return 10054;
    case ENOBUFS: return 10055;
    case EISCONN: return 10056;
    case ENOTCONN: return 10057;
    case EPIPE:
    case ESHUTDOWN: return 10058;
    case ETIMEDOUT: return 10060;
    case ECONNREFUSED: return 10061;
    case EHOSTDOWN: return 10064;
    case EHOSTUNREACH: return 10065;
    // Errors without a counterpart above keep their errno number.
    default: return error;
    }
}

CMVSocketClient::CMVSocketClient(std::string host, uint16_t port) : host_(std::move(host)), port_(port) {}

CMVSocketClient::~CMVSocketClient()
{
    if (socket_ >= 0)
        ::close(socket_);
}

void CMVSocketClient::StartMessage(std::size_t bytes)
{
    // A count of 0 means that nothing has moved yet; WaitFor then applies only the idle time-out,
    // and Moved starts the message clock at the first byte.
    messageBytes_ = 0;
    ExtendMessage(bytes);
}

void CMVSocketClient::ExtendMessage(std::size_t bytes)
{
    // A time-out of 0 or less switches off both limits; a wait then ends only by readiness, an
    // error or Cancel.
    if (timeoutSeconds_ <= 0) {
        messageSeconds_ = 0;
        return;
    }
    // The division rounds up: with a time-out of 60 s, 100000 bytes need 4 further seconds at
    // 32768 bytes each, which makes 64 s.
    messageSeconds_ = static_cast<long long>(timeoutSeconds_) +
                      static_cast<long long>((bytes + kMinimumBytesPerSecond - 1) / kMinimumBytesPerSecond);
}

void CMVSocketClient::Moved(std::size_t bytes)
{
    // The clock starts with the first byte, so the time a server takes to prepare its reply does
    // not use up the transfer allowance.
    if (messageBytes_ == 0 && bytes > 0)
        messageStart_ = Clock::now();
    messageBytes_ += bytes;
}

void CMVSocketClient::WaitFor(short events)
{
    // The idle time is measured afresh in each call, whereas messageStart_ spans all the waits of
    // one message. The first limits silence, the second a peer that sends in a trickle.
    const Clock::time_point waitStart = Clock::now();
    for (;;) {
        int sliceMs = kWaitSliceMs;
        const Clock::time_point now = Clock::now();
        if (timeoutSeconds_ > 0) {
            const auto waited = std::chrono::duration_cast<std::chrono::milliseconds>(now - waitStart).count();
            if (waited >= static_cast<long long>(timeoutSeconds_) * 1000)
                throw CMVSocketException(CMVSocketException::kTimeout, 0);
            // After 59950 ms of a 60 s time-out the slice shrinks to 50 ms, so the limit is not
            // overrun by a whole slice.
            sliceMs = static_cast<int>(std::min<long long>(sliceMs, timeoutSeconds_ * 1000LL - waited));
            // Once the message moves, it must be whole within its allowance,
            // however often a byte comes.
            if (messageBytes_ > 0) {
                const auto used = std::chrono::duration_cast<std::chrono::milliseconds>(now - messageStart_).count();
                const long long left = messageSeconds_ * 1000 - used;
                if (left <= 0) {
                    const std::string text = "SocketError: Timeout. The message was not complete within " +
                                             std::to_string(messageSeconds_) + " seconds.";
                    throw CMVSocketException(CMVSocketException::kTimeout, text.c_str());
                }
                sliceMs = static_cast<int>(std::min<long long>(sliceMs, left));
            }
        }
        const int ready = PollFor(socket_, events, sliceMs);
        if (ready < 0)
            ThrowSystemError(errno);
        // poll also reports errors and hang-ups as ready; the recv, send or getsockopt that
        // follows finds out which it was.
        if (ready > 0)
            return;
        // The status dialog's Cancel acts while the peer keeps us waiting.
        YieldForProgress();
        // Thrown as a CMVException, so the handler in Open that turns a time-out into ETIMEDOUT
        // does not catch a cancelled connect.
        if (!ProgressShouldContinue())
            throw CMVException("The exchange with the identification server was cancelled.");
    }
}

void CMVSocketClient::Open()
{
    if (socket_ >= 0) {
        ::close(socket_);
        socket_ = -1;
    }
    in_addr address{};
    if (!ResolveHost(host_, address))
        throw CMVSocketException(CMVSocketException::kHostNotFound, 0);
    // Non-blocking, so that connect, recv and send return at once and all waiting happens in
    // WaitFor, where Cancel can act.
    socket_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (socket_ < 0)
        ThrowSystemError(errno);
    // Set before connecting, because TCP settles its window scaling during the handshake. The
    // results are not checked, since the exchange also works with the system's sizes.
    const int size = kBufferBytes;
    ::setsockopt(socket_, SOL_SOCKET, SO_RCVBUF, &size, sizeof size);
    ::setsockopt(socket_, SOL_SOCKET, SO_SNDBUF, &size, sizeof size);

    sockaddr_in peer{};
    peer.sin_family = AF_INET;
    peer.sin_port = htons(port_);
    peer.sin_addr = address;
    if (::connect(socket_, reinterpret_cast<const sockaddr*>(&peer), sizeof peer) == 0)
        return;
    // EINPROGRESS is the normal answer of a non-blocking connect: the attempt goes on and is
    // awaited below.
    if (errno != EINPROGRESS)
        ThrowSystemError(errno);
    // Clears the byte count of an earlier exchange; otherwise WaitFor would hold this connect to
    // that message's allowance.
    StartMessage(0);
    try {
        WaitFor(POLLOUT);
    } catch (const CMVSocketException& e) {
        // A connection that does not come about within the time-out keeps
        // the system's word for it.
        if (e.Kind() == CMVSocketException::kTimeout)
            ThrowSystemError(ETIMEDOUT);
        throw;
    }
    int failure = 0;
    socklen_t length = sizeof failure;
    // Writable only means that the attempt has ended. SO_ERROR tells how: 0 for connected,
    // otherwise the reason, such as ECONNREFUSED.
    if (::getsockopt(socket_, SOL_SOCKET, SO_ERROR, &failure, &length) != 0)
        failure = errno;
    if (failure != 0)
        ThrowSystemError(failure);
}

// With exact set, reads until size bytes have arrived; otherwise one successful recv is enough.
// The result is the size of the last recv, not the total: 20 bytes that arrive as 12 and 8 return
// 8.
std::size_t CMVSocketClient::ReceiveBytes(char* buffer, std::size_t size, bool exact)
{
    if (socket_ < 0)
        ThrowSystemError(ENOTCONN);
    int emptyReads = 0;
    std::size_t done = 0;
    std::size_t last = 0;
    while (done < size) {
        WaitFor(POLLIN);
        const ssize_t n = ::recv(socket_, buffer + done, size - done, 0);
        if (n < 0) {
            // Readiness can prove false by the time recv runs; the loop then simply waits again.
            if (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK)
                continue;
            ThrowSystemError(errno);
        }
        if (n == 0) {
            // Five empty reads each pause for 100 ms and the sixth throws, so a closed connection
            // is reported after about half a second.
            if (++emptyReads > kMaxEmptyReads)
                throw CMVSocketException(CMVSocketException::kTimeout, 0);
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
            continue;
        }
        last = static_cast<std::size_t>(n);
        done += last;
        Moved(last);
        if (!exact)
            break;
    }
    return last;
}

void CMVSocketClient::SendAll(const char* bytes, std::size_t length)
{
    if (socket_ < 0)
        ThrowSystemError(ENOTCONN);
    std::size_t done = 0;
    while (done < length) {
        // Sends first and waits only when the socket's buffer is full. MSG_NOSIGNAL makes a closed
        // connection return EPIPE; without it SIGPIPE would by default end the program.
        const ssize_t n = ::send(socket_, bytes + done, length - done, MSG_NOSIGNAL);
        if (n >= 0) {
            done += static_cast<std::size_t>(n);
            Moved(static_cast<std::size_t>(n));
            continue;
        }
        if (errno == EINTR)
            continue;
        if (errno != EAGAIN && errno != EWOULDBLOCK)
            ThrowSystemError(errno);
        WaitFor(POLLOUT);
    }
}

std::size_t CMVSocketClient::ReceiveHeader()
{
    StartMessage(0);
    char header[kHeaderBytes];
    ReceiveBytes(header, kHeaderBytes, true);
    const std::size_t length = ParseLengthHeader(header);
    // Only the allowance grows; the byte count and start time stay, so header and body share one
    // clock that began with the header's first byte.
    ExtendMessage(length);
    return length;
}

void CMVSocketClient::Receive()
{
    const std::size_t length = ReceiveHeader();
    // The old message is dropped before the new body is read, so a failed receive leaves an empty
    // buffer of length 0, not stale or partial data.
    receiveBuffer_.reset();
    receiveLength_ = 0;
    // make_unique zeroes the array, and the extra byte is never written, so the message ends in a
    // null character that receiveLength_ does not count.
    auto buffer = std::make_unique<char[]>(length + 1);
    if (length > 0)
        ReceiveBytes(buffer.get(), length, true);
    receiveBuffer_ = std::move(buffer);
    receiveLength_ = length;
}

void CMVSocketClient::ReceiveChunks(std::ostream& out, std::size_t total, const char* writeError,
                                    const ProgressFunction& progress)
{
    // One chunk is reused throughout, so memory use does not depend on the length of the message.
    std::vector<char> chunk(kBufferBytes);
    std::size_t done = 0;
    while (done < total) {
        const std::size_t n = std::min<std::size_t>(total - done, chunk.size());
        ReceiveBytes(chunk.data(), n, true);
        out.write(chunk.data(), static_cast<std::streamsize>(n));
        // After a failed write the rest of the message is still on its way, so this connection
        // cannot carry another message.
        if (!out)
            throw CMVException(writeError);
        done += n;
        // The last call has done equal to total; an empty message makes no call at all.
        if (progress)
            progress(done, total);
    }
}

void CMVSocketClient::ReceiveFile(const std::string& path, const ProgressFunction& progress)
{
    // The file appears only when it arrived whole (OutputFile: a link
    // planted under the name is replaced, never followed).
    OutputFile out(path);
    // Opened before the header is read, so a path that cannot be written fails without taking
    // anything from the socket.
    if (!out.IsOpen())
        throw CMVException("Unable to open file: " + path + " (" + out.Error() + ")");
    const std::string writeError = "Error writing file: " + path;
    const std::size_t total = ReceiveHeader();
    ReceiveChunks(out.Stream(), total, writeError.c_str(), progress);
    if (!out.Commit())
        throw CMVException(writeError + " (" + out.Error() + ")");
}

void CMVSocketClient::ReceiveToStream(std::ostream& out, const std::function<void(std::size_t)>& start,
                                      const ProgressFunction& progress)
{
    const std::size_t total = ReceiveHeader();
    // Called once with the full length, before the first chunk is written and even when that
    // length is 0.
    if (start)
        start(total);
    ReceiveChunks(out, total, "Error writing to stream", progress);
    out.flush();
}

void CMVSocketClient::ReceiveXml(CMVXmlDocument& document)
{
    Receive();
    document.Parse(receiveBuffer_.get(), receiveLength_);
}

std::size_t CMVSocketClient::SendData(const char* bytes, std::size_t length)
{
    return Send(bytes, length);
}

std::size_t CMVSocketClient::Send(const char* bytes, std::size_t length)
{
    // The header needs no extra allowance, but its bytes are the first to move and so start the
    // message clock.
    StartMessage(length);
    const std::string header = FormatLengthHeader(length);
    SendAll(header.data(), header.size());
    SendAll(bytes, length);
    return length;
}

std::size_t CMVSocketClient::SendString(const std::string& text)
{
    return SendData(text.data(), text.size());
}

void CMVSocketClient::SendFile(const std::string& path, const ProgressFunction& progress)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        throw CMVException("Unable to open file: " + path);
    in.seekg(0, std::ios::end);
    // The size is read once and promised in the header. Bytes added to the file later are not
    // sent, and a file that has shrunk fails the gcount check below.
    const std::streamoff size = in.tellg();
    in.seekg(0, std::ios::beg);
    if (size < 0)
        throw CMVException("Error reading file: " + path);
    const auto total = static_cast<std::size_t>(size);
    StartMessage(total);
    const std::string header = FormatLengthHeader(total);
    SendAll(header.data(), header.size());
    std::vector<char> chunk(kBufferBytes);
    std::size_t done = 0;
    while (done < total) {
        const std::size_t n = std::min<std::size_t>(total - done, chunk.size());
        in.read(chunk.data(), static_cast<std::streamsize>(n));
        // A short read must end the exchange: the header has already announced total bytes, and
        // the peer would wait for the remainder.
        if (static_cast<std::size_t>(in.gcount()) != n)
            throw CMVException("Error reading file: " + path);
        SendAll(chunk.data(), n);
        done += n;
        if (progress)
            progress(done, total);
    }
}

void CMVSocketClient::SendXml(const CMVXmlDocument& document)
{
    // The whole document is turned into bytes first, because the header must state the length
    // before the body goes out.
    const std::string bytes = document.ToBytes();
    SendData(bytes.data(), bytes.size());
}
