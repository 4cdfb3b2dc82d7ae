#pragma once

#include <cstdint>
#include <string>

// MappedFile: a read-only memory mapping of (part of) a file, used for gel
// image files too large to copy.
//
// Open() opens the file; SetRange() chooses the byte range [offset,
// offset + size) that Map() returns. The view is mapped from byte 0 with length
// offset + size, so Map() returns the view's address plus offset. Offsets and
// sizes are 64-bit. A range that runs past the end of the file is refused
// rather than mapped (touching such pages would kill the process). An empty
// range maps to an empty, non-null view without touching the system.
//
// Failures are reported as warnings through the log and leave the object
// usable; the last one's text stays for callers that tell the user why an
// image could not be read. The view is never written to.
class MappedFile {
public:
    MappedFile() = default;
    ~MappedFile();

    MappedFile(const MappedFile&) = delete;
    MappedFile& operator=(const MappedFile&) = delete;

    // Remembers the path and opens the existing file for reading.
    [[nodiscard]] bool Open(const std::string& path);
    void SetRange(uint64_t offset, uint64_t size);
    // Maps the range; null when it cannot. A second Map while a view exists
    // reports a warning and returns the existing view plus the offset, or null
    // when the current range no longer lies inside that view.
    const uint8_t* Map();
    // Unmaps the view; a warning when nothing is mapped.
    void Unmap();
    // Closes the file. It does not unmap a view (the view stays valid).
    void Close();

    bool IsOpen() const { return fd_ >= 0; }
    bool IsMapped() const { return view_ != nullptr; }
    uint64_t FileSize() const { return fileSize_; }
    uint64_t Offset() const { return offset_; }
    uint64_t Size() const { return size_; }
    const std::string& Path() const { return path_; }
    // The warning of the last Open or Map that failed; empty after one that
    // succeeded.
    const std::string& LastError() const { return lastError_; }

    // Tests: every later Map fails as mmap would with `error` (ENOMEM: no
    // address space left); 0 maps again. Returns the previous setting.
    static int FailMapsWith(int error);

private:
    // Logs the warning and keeps it as the last error.
    void Fail(std::string text);

    int fd_ = -1;
    void* view_ = nullptr;
    uint64_t viewLength_ = 0;   // bytes mapped from the start of the file
    uint64_t fileSize_ = 0;
    uint64_t offset_ = 0;
    uint64_t size_ = 0;
    std::string path_;
    std::string lastError_;
};
