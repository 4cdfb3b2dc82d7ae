#pragma once

#include <array>
#include <cstddef>
#include <memory>
#include <string>

// The exception family of the scan-file library. Every failure inside the
// library is thrown as one of these (by value); the entry points that the rest
// of the program calls catch them and turn them into a failed result.
//
// CMVException holds an optional message: a heap copy of a text. A null text,
// or a copy that cannot be allocated, leaves the exception without a message
// rather than with a partial one, so that throwing never fails a second time.
class CMVException {
public:
    explicit CMVException(const char* text = nullptr);
    explicit CMVException(const std::string& text);
    CMVException(const CMVException& other);
    CMVException& operator=(const CMVException& other);
    CMVException(CMVException&&) noexcept = default;
    CMVException& operator=(CMVException&&) noexcept = default;
    virtual ~CMVException();

    // A null text keeps the current message; otherwise it is replaced by a copy.
    void SetMessage(const char* text);
    // The message, or null when the exception has none.
    const char* Message() const { return message_.get(); }
    // The message, or an empty text.
    std::string What() const { return message_ ? std::string(message_.get()) : std::string(); }

private:
    std::unique_ptr<char[]> message_;
};

// Failed allocations and buffer claims ("Memory allocation failed.",
// "Unable to claim image buffer", ...).
class CMVMemoryException : public CMVException {
public:
    explicit CMVMemoryException(const char* text = nullptr) : CMVException(text) {}
};

// Failures of the TIFF-family reader: the message plus the reader's error code
// and one further int, always 0.
class CMVTIFFException : public CMVException {
public:
    CMVTIFFException(const std::string& text, int code) : CMVException(text), code_(code) {}
    int Code() const { return code_; }
    int Extra() const { return extra_; }

private:
    int code_ = 0;
    int extra_ = 0;
};

// Failures of the structured-file layer: an index into the library's error
// table (sf_error_text), whose text becomes the message, and a detail text of
// at most 128 bytes (the first bytes of an old-format file).
class CMVSFileException : public CMVException {
public:
    static constexpr std::size_t kDetailSize = 128;

    explicit CMVSFileException(int code);
    int Code() const { return code_; }
    // The detail as text: the stored bytes up to the first NUL.
    std::string Detail() const;
    // Keeps at most kDetailSize bytes.
    void SetDetail(const char* bytes, std::size_t count);

private:
    int code_ = 0;
    std::array<char, kDetailSize + 1> detail_{};
};

// A failed system call while a file is mapped into memory. Carries the
// system's error number (errno) of that call and no message.
class CMVWin32ErrorException : public CMVException {
public:
    explicit CMVWin32ErrorException(int systemError) : systemError_(systemError) {}
    int SystemError() const { return systemError_; }

private:
    int systemError_ = 0;
};

// Failures of the identification-server client's sockets. The kind tells
// what failed; for a system error the code is the Windows Sockets number of
// the failure (the client maps the system's errno onto those numbers, which
// the messages and any stored texts name).
class CMVSocketException : public CMVException {
public:
    static constexpr int kHostNotFound = 1;
    static constexpr int kSystemError = 2;
    // A framing header that is not a length this client accepts.
    static constexpr int kInvalidMessage = 3;
    static constexpr int kTimeout = 4;

    // The message of the kind: "SocketError: Host not found.", "Socket
    // Error: <text of the code> (winsock error code = <code>)",
    // "SocketError: Invalid message length." or "SocketError: Timeout.".
    CMVSocketException(int kind, int systemError);
    // A kind with a message of the caller's.
    CMVSocketException(int kind, const char* text) : CMVException(text), kind_(kind) {}
    int Kind() const { return kind_; }
    int Code() const { return kind_; }
    // The Windows Sockets error code for a system error, else 0.
    int SystemError() const { return systemError_; }

private:
    int kind_ = 0;
    int systemError_ = 0;
};

// The text of a Windows Sockets error code ("Connection refused (Is server
// running?)." for 10061), "Unknown error." for a code not in the table.
const char* WinsockErrorText(int code);
