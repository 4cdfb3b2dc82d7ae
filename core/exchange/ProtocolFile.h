#pragma once

#include <string>
#include <string_view>

// ProtocolFile: a text file written as it grows, each piece at once, so that
// it shows how far the work got even when the program does not come back
// (the batch protocol "<batch file>.out").
//
// Create makes a new, empty file under a temporary name in the folder of the
// path and renames it onto the path. Whatever stood under that name (an old
// protocol, or a symbolic link planted there to another file) is replaced
// as a directory entry; it is never opened, followed or written through.
// A folder, a device, a named pipe or a socket under the name is not
// replaced: Create fails with "not a regular file".
// Writes are not buffered, and they do not allocate, so the text of an
// ending program can still be written. A failed write is remembered; Close
// reports it.
class ProtocolFile {
public:
    ProtocolFile() = default;
    ~ProtocolFile();
    ProtocolFile(const ProtocolFile&) = delete;
    ProtocolFile& operator=(const ProtocolFile&) = delete;

    // Creates the file (closing one still open); false with the system's
    // reason in `error` when it cannot be made, and nothing is left behind.
    [[nodiscard]] bool Create(const std::string& path, std::string& error);
    bool IsOpen() const { return fd_ >= 0; }

    // Writes every byte; nothing when closed or after a failed write.
    void Write(std::string_view text) noexcept;
    // Syncs and closes the file; false when a write, the sync or the close
    // failed. True when nothing was open.
    [[nodiscard]] bool Close() noexcept;

private:
    int fd_ = -1;
    bool failed_ = false;
};
