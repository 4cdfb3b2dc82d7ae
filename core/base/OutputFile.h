#pragma once

#include <cstddef>
#include <memory>
#include <ostream>
#include <string>
#include <string_view>

// OutputFile: a file that appears under its name only when every byte of it
// was written. It is written under a hidden temporary name in the same
// folder ("." + name + ".XXXXXX", created exclusively, so a link planted
// there is not followed); Commit() flushes it, syncs it, closes it, checks
// each of these and renames it into place, replacing what stood under the
// name. On any failure, and when the object goes without Commit(), the
// temporary file is removed and what stood under the name stays as it was.
//
// Only a regular file or a symbolic link is replaced (the link itself, never
// what it points to). A folder, a device, a named pipe or a socket under the
// name is refused, when the object is made and again just before the rename:
// a table written onto a device node by a run as root would otherwise take
// the device away from every process of the machine ("cannot write '<path>':
// not a regular file").
//
// Bytes go through WriteAllBytes (FileWrites.h) in blocks of 64 KiB. The
// first failure is kept: later writes do nothing, the stream's badbit is
// set, and Commit() returns false with the reason in Error() ("cannot write
// '<path>': No space left on device").
class OutputFile {
public:
    // Creates the temporary file beside `path`; IsOpen() tells whether that
    // worked, Error() why not.
    explicit OutputFile(std::string path);
    ~OutputFile();
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;

    bool IsOpen() const { return fd_ >= 0; }
    // No failure so far.
    bool Ok() const { return error_.empty(); }
    const std::string& Error() const { return error_; }
    const std::string& Path() const { return path_; }
    // The temporary file's own name while it is open or finished and not
    // yet committed (empty otherwise): a child process that writes the
    // bytes itself is given this name, never the final one.
    const std::string& TemporaryPath() const { return temporary_; }
    // A binary stream into the file.
    std::ostream& Stream() { return stream_; }
    void Write(const void* data, std::size_t n);

    // Flushes, syncs and closes the temporary file; false when a write, the
    // sync or the close failed (the temporary file is then removed).
    [[nodiscard]] bool Finish();
    // Finish(), then the rename into place; false when either failed.
    [[nodiscard]] bool Commit();
    // Commit(); on a failure `error` receives Error().
    [[nodiscard]] bool Commit(std::string& error);
    // Removes the temporary file now; nothing appears under the name.
    void Discard();

private:
    class Buffer;

    bool Fail(int error, const char* what);
    // Hands bytes to the file; false after a failure.
    [[nodiscard]] bool WriteThrough(const void* data, std::size_t n);

    std::string path_;
    std::string temporary_;
    int fd_ = -1;
    std::string error_;
    std::unique_ptr<Buffer> buffer_;
    std::ostream stream_;
};

// Why nothing may be written by replacing what stands at `path`: "cannot
// write '<path>': not a regular file" when a folder, a device, a named pipe
// or a socket stands there. Empty when nothing stands there, a regular file
// or a symbolic link (which is replaced, not followed), or when the name
// cannot be looked at (the write then names the system's reason).
std::string ReplacementRefusal(const std::string& path);

// The bytes as the whole file at `path` (OutputFile); false with the reason
// in `error` ("cannot write '<path>': No space left on device").
[[nodiscard]] bool WriteWholeFile(const std::string& path, std::string_view bytes, std::string& error);

// Copies the file at `from` to `to` (OutputFile) when `from` is a regular
// file; a symbolic link there is not followed, and a folder, a device or a
// pipe is not read. False with the reason in `error`.
[[nodiscard]] bool CopyRegularFile(const std::string& from, const std::string& to, std::string& error);
