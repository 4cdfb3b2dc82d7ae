/*
 * Keeps one set of pixels in memory and counts its users. Claim picks the cheapest way to get
 * them: pixels already present, a named block given up earlier, a mapping, and last the owner's
 * prepare callback, which reads the file. Release undoes this at the last user, and Free ends
 * everything whatever the count. The callbacks come back into Alloc, Map, ReadBlock and
 * LoadThrough, which set data_ and state_; Claim then judges success by data_.
 */
#include "scanfile/CMVPixelBuffer.h"

#include "scanfile/CMVException.h"
#include "scanfile/CMVSFile.h"
#include "scanfile/CMVScan.h"
#include "scanfile/SfErrors.h"
#include "scanfile/SfuMemory.h"

bool CMVPixelBuffer::Alloc(const char* name, const char* auxName, std::size_t bytes)
{
    if (data_ || IsMapped())
        return false;
    void* data = sfu_named_alloc(name, auxName, bytes);
    if (!data)
        return false;
    data_ = static_cast<uint8_t*>(data);
    handle_ = sfu_named_lookup(data);
    bytes_ = bytes;
    state_ |= kOwnBlock | kOwnBlockExtra;
    claims_ = 1;
    return true;
}

bool CMVPixelBuffer::Map(CMVScanFileSource* source, std::size_t bytes, std::size_t alignment)
{
    if (!source || data_ || IsMapped() || bytes == 0)
        return false;
    CMVSFile* file = source->AcquireFile();
    std::unique_ptr<SFBlockHandle> block;
    try {
        // Stays null if OpenBlock throws, which is why the handler tests it before releasing.
        block = file->OpenBlock(kSfBlockPixels, 0, false);
        // OpenBlock has checked that the block lies inside the file; the
        // pixels must lie inside the block.
        const bool fits = bytes <= block->size;
        const bool aligned = alignment <= 1 || block->offset % alignment == 0;
        if (fits && aligned) {
            // The view starts at the beginning of the file, not at the block: offset 512 and 2000
            // bytes need a view of 2512. The sum is taken in 64 bits.
            mapBase_ = file->MapView(uint64_t{block->offset} + bytes);
            offset_ = block->offset;
            data_ = const_cast<uint8_t*>(mapBase_ + offset_);
            bytes_ = bytes;
            state_ |= kMapped;
        }
    } catch (...) {
        if (block)
            file->ReleaseBlock(std::move(block), false);
        source->ReleaseFile();
        throw;
    }
    // The file is given back at once while the view stays until Unmap. The claim count is left to
    // Claim.
    file->ReleaseBlock(std::move(block), false);
    source->ReleaseFile();
    return IsMapped();
}

void CMVPixelBuffer::Unmap()
{
    if (!IsMapped())
        return;
    sf_unmap_view(mapBase_);
    mapBase_ = nullptr;
    offset_ = 0;
    data_ = nullptr;
    state_ &= ~kMapped;
}

bool CMVPixelBuffer::Reclaim()
{
    if (!handle_)
        return false;
    if (void* data = sfu_named_claim(handle_)) {
        data_ = static_cast<uint8_t*>(data);
        return true;
    }
    // The block is gone, so the handle and both flags go too; InOwnBlock is then false and the
    // caller has to read the pixels again.
    sfu_named_free_handle(handle_);
    handle_ = nullptr;
    state_ &= ~(kOwnBlock | kOwnBlockExtra);
    return false;
}

int CMVPixelBuffer::Claim(bool ownRequired, const std::function<void()>& prepare, const std::function<bool()>& map)
{
    if (IsMapped()) {
        if (!ownRequired) {
            data_ = const_cast<uint8_t*>(mapBase_ + offset_);
            ++claims_;
            return 0;
        }
        Unmap();
    }
    if (data_) {
        ++claims_;
        return 0;
    }
    bool fresh = false;
    // Pixels once read into an own block are taken back from it even when a mapping would do,
    // which saves the read and keeps changes made in memory.
    if (ownRequired || InOwnBlock()) {
        if (!Reclaim()) {
            prepare();
            fresh = true;
        }
    } else if (!map()) {
        prepare();
        fresh = true;
    }
    if (!data_)
        return -1;
    // A fresh read leaves the count at 1 already.
    if (!fresh)
        ++claims_;
    return 0;
}

int CMVPixelBuffer::Release()
{
    if (claims_ <= 0)
        return -1;
    if (--claims_ > 0)
        return 0;
    // Only the last release gets here: with two claims the first call returns 0 and the second 1.
    if (IsMapped()) {
        Unmap();
    } else if (data_) {
        // The named block stays registered; only its handle is kept.
        handle_ = sfu_named_release(data_);
        data_ = nullptr;
    }
    return 1;
}

void CMVPixelBuffer::Free()
{
    // Unmapping first clears data_ of a mapping, so that it cannot reach sfu_named_free below.
    Unmap();
    // Alloc sets both handle_ and data_ for the same block, so only one of them may be used to
    // free it.
    if (handle_)
        sfu_named_free_handle(handle_);
    else if (data_)
        sfu_named_free(data_);
    handle_ = nullptr;
    data_ = nullptr;
    bytes_ = 0;
    state_ = 0;
    claims_ = 0;
}

void CMVPixelBuffer::ReadBlock(CMVSFile* file, std::size_t bytes, const std::function<bool()>& alloc)
{
    if (!file)
        throw CMVException(kSfLibraryTag);
    auto handle = file->OpenBlock(kSfBlockPixels, 0, false);
    // Checked before alloc, so a short block does not cause an allocation. A longer block is
    // accepted and only its first bytes are read.
    if (bytes == 0 || bytes > handle->size)
        throw CMVSFileException(kSfEndOfFile);
    if (IsMapped())
        throw CMVException(kSfLibraryTag);
    // A buffer that is already there is used as it is, so it must hold at least `bytes`.
    if (!data_ && !alloc())
        throw CMVSFileException(kSfMemoryFull);
    sf_read_block(*handle, data_, bytes);
    file->ReleaseBlock(std::move(handle), false);
}

void CMVPixelBuffer::LoadThrough(CMVScanFileSource* source, const std::function<void(CMVSFile*)>& read)
{
    try {
        if (!source)
            throw CMVException(kSfLibraryTag);
        CMVSFile* file = source->AcquireFile();
        // The inner handler covers only the time after AcquireFile succeeded, so a failed acquire
        // is not followed by a release.
        try {
            read(file);
        } catch (...) {
            source->ReleaseFile();
            throw;
        }
        source->ReleaseFile();
    } catch (...) {
        // This also drops a buffer made before the call, as LoadPixels does, so that a later
        // attempt can allocate again.
        Free();
        throw;
    }
}
