/*
 * Implements the message handling of the scan-file exceptions and the texts of socket errors.
 * Constructors, copies and SetMessage get their own copy of a text through CopyText, which yields
 * null instead of throwing when memory runs out. The derived classes first obtain their text, from
 * sf_error_text by code or from SocketMessage by kind, and pass it to the base constructor.
 * WinsockErrorText supplies the wording for system errors.
 */
#include "scanfile/CMVException.h"

#include "scanfile/SfErrors.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <new>

namespace {

// A heap copy of text, or null when there is no text or no memory.
std::unique_ptr<char[]> CopyText(const char* text)
{
    if (!text)
        return nullptr;
    // Counts the terminating NUL, so the memcpy below copies it too.
    const std::size_t n = std::strlen(text) + 1;
    std::unique_ptr<char[]> copy(new (std::nothrow) char[n]);
    if (copy)
        std::memcpy(copy.get(), text, n);
    return copy;
}

}  // namespace

CMVException::CMVException(const char* text) : message_(CopyText(text)) {}

CMVException::CMVException(const std::string& text) : message_(CopyText(text.c_str())) {}

CMVException::CMVException(const CMVException& other) : message_(CopyText(other.message_.get())) {}

CMVException& CMVException::operator=(const CMVException& other)
{
    // If the copy cannot be allocated, the target ends up without a message; its old one is not
    // kept.
    if (this != &other)
        message_ = CopyText(other.message_.get());
    return *this;
}

CMVException::~CMVException() = default;

void CMVException::SetMessage(const char* text)
{
    // The copy is complete before the old message is released, so text may point into the current
    // message.
    if (text)
        message_ = CopyText(text);
}

CMVSFileException::CMVSFileException(int code) : CMVException(sf_error_text(code)), code_(code) {}

std::string CMVSFileException::Detail() const
{
    return std::string(detail_.data());
}

void CMVSFileException::SetDetail(const char* bytes, std::size_t count)
{
    // The array is one byte longer than kDetailSize, and clearing it first keeps a NUL at the end
    // for Detail(). Of 200 bytes passed, the first 128 stay. Null bytes just clear the detail.
    detail_.fill('\0');
    if (bytes)
        std::memcpy(detail_.data(), bytes, std::min(count, kDetailSize));
}

namespace {

struct WinsockText {
    int code;
    const char* text;
};

// Searched from the top, so rows need no order, but of two rows with the same code only the first
// would be found.
constexpr WinsockText kWinsockTexts[] = {
    {10013, "Permission denied."},
    {10014, "Bad address (invalid pointer)."},
    {10022, "Invalid argument."},
    {10024, "Too many open files."},
    {10035, "Resource temporarily unavailable."},
    {10036, "Operation now in progress."},
    {10037, "Operation already in progress."},
    {10038, "Socket operation on nonsocket."},
    {10039, "Destination address required."},
    {10040, "Message too long."},
    {10041, "Protocol wrong type for socket."},
    {10042, "Bad protocol option."},
    {10043, "Protocol not supported."},
    {10044, "Socket type not supported."},
    {10045, "Operation not supported."},
    {10046, "Protocol family not supported."},
    {10047, "Address family not supported by protocol family."},
    {10048, "Address already in use."},
    {10049, "Cannot assign requested address."},
    {10050, "Network is down."},
    {10051, "Network is unreachable."},
    {10052, "Network dropped connection on reset."},
    {10053, "Software caused connection abort."},
    {10054, "Connection reset by peer."},
    {10055, "No buffer space available."},
    {10056, "Socket is already connected."},
    {10057, "Socket is not connected."},
    {10058, "Cannot send after socket shutdown."},
    {10060, "Connection timed out."},
    {10061, "Connection refused (Is server running?)."},
    {10064, "Host is down."},
    {10065, "No route to host."},
    {10067, "Too many processes."},
    {10091, "Network subsystem is unavailable."},
    {10092, "Winsock.dll version out of range."},
    {10093, "Successful WSAStartup not yet performed."},
    {10101, "Graceful shutdown in progress."},
    {10109, "Class type not found."},
    {11001, "Host not found."},
    {11002, "Nonauthoritative host not found."},
    {11003, "This is a nonrecoverable error."},
    {11004, "Valid name, no data record of requested type."},
};

std::string SocketMessage(int kind, int systemError)
{
    switch (kind) {
    case CMVSocketException::kHostNotFound:
        return "SocketError: Host not found.";
    case CMVSocketException::kTimeout:
        return "SocketError: Timeout.";
    case CMVSocketException::kInvalidMessage:
        return "SocketError: Invalid message length.";
    // Takes kSystemError and also any kind without a case of its own.
    default: {
        // The fixed text has 24 characters and an int at most 11, which fits in 40 with the NUL.
        char code[40];
        std::snprintf(code, sizeof code, " (winsock error code = %d)", systemError);
        return std::string("Socket Error: ") + WinsockErrorText(systemError) + code;
    }
    }
}

}  // namespace

// Returns string literals, which stay valid for the whole run and must not be freed.
const char* WinsockErrorText(int code)
{
    for (const WinsockText& row : kWinsockTexts) {
        if (row.code == code)
            return row.text;
    }
    return "Unknown error.";
}

// The number is stored only for kSystemError; a timeout built with a nonzero systemError still
// reports 0.
CMVSocketException::CMVSocketException(int kind, int systemError)
    : CMVException(SocketMessage(kind, systemError)), kind_(kind),
      systemError_(kind == kSystemError ? systemError : 0)
{
}
