#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>

class CMVSFile;
class CMVScanFileSource;
struct NamedBlock;

// The pixels of a scan or a gel image and who holds them.
//
// They are in one of three states: absent; mapped read-only from the pixel
// block (block 130) of the scan file (kMapped; nothing allocated); or in an
// own buffer, a named block (kOwnBlock, with kOwnBlockExtra) that is read
// once and between uses is given up to its handle, so that the next claim
// takes it back without reading the file again. The claim count says how
// many users hold the pixels; at the last release a mapping is removed and
// an own buffer is given up.
//
// A mapping never reaches past the end of the file, and 16-bit pixels are
// mapped only at an even file offset, so that they can be read as uint16_t;
// otherwise the owner reads them into an own buffer instead.
class CMVPixelBuffer {
public:
    static constexpr uint32_t kMapped = 4;
    static constexpr uint32_t kOwnBlock = 8;
    static constexpr uint32_t kOwnBlockExtra = 16;

    CMVPixelBuffer() = default;
    ~CMVPixelBuffer() { Free(); }
    CMVPixelBuffer(const CMVPixelBuffer&) = delete;
    CMVPixelBuffer& operator=(const CMVPixelBuffer&) = delete;

    // The pixels while claimed (or just read), else null. Mapped pixels are
    // read-only: writers check IsMapped first.
    uint8_t* Data() const { return data_; }
    bool IsMapped() const { return (state_ & kMapped) != 0; }
    bool InOwnBlock() const { return (state_ & kOwnBlock) != 0; }
    uint32_t State() const { return state_; }
    int Claims() const { return claims_; }
    NamedBlock* Handle() const { return handle_; }
    std::size_t Bytes() const { return bytes_; }

    // A new named block of `bytes` with the claim count 1; false when a
    // buffer exists, the pixels are mapped or the memory cannot be had.
    bool Alloc(const char* name, const char* auxName, std::size_t bytes);
    // Maps `bytes` pixel bytes of the source's block 130, id 0; false (and
    // nothing held) when the block is shorter than that or its offset is not
    // a multiple of `alignment`. File errors raise the container's
    // exceptions with nothing held.
    bool Map(CMVScanFileSource* source, std::size_t bytes, std::size_t alignment);
    void Unmap();

    // The claim protocol shared by scans and gel images. `ownRequired` asks
    // for pixels that may be written; `prepare` reads them into an own
    // buffer (leaving the count at 1), `map` maps them (false when it
    // cannot, and then prepare runs). 0, or -1 without pixels.
    int Claim(bool ownRequired, const std::function<void()>& prepare, const std::function<bool()>& map);
    // One claim less; at the last one the mapping is removed or the own
    // buffer given up. 1 after the last claim, 0 while claims remain, -1
    // when nothing was claimed.
    int Release();
    // Ends both states: unmaps, frees the named block; count 0.
    void Free();

    // Reads `bytes` of the file's block 130, id 0, into the own buffer,
    // which `alloc` makes when there is none (false: code 10). Code 1 when
    // the block is shorter; a mapping cannot be read into.
    void ReadBlock(CMVSFile* file, std::size_t bytes, const std::function<bool()>& alloc);
    // Acquires the source's file, runs read on it and releases it; on any
    // failure the pixels are freed and the exception passed on. A null
    // source raises CMVException.
    void LoadThrough(CMVScanFileSource* source, const std::function<void(CMVSFile*)>& read);

private:
    bool Reclaim();

    uint8_t* data_ = nullptr;
    NamedBlock* handle_ = nullptr;
    const uint8_t* mapBase_ = nullptr;
    uint64_t offset_ = 0;
    std::size_t bytes_ = 0;
    uint32_t state_ = 0;
    int claims_ = 0;
};
