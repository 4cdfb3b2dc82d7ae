/*
 * Carves pieces out of one memory block that may change its address. The sbm functions keep all
 * their state inside the block and link it by offsets, so a copy at another address still works;
 * the mm functions put such a heap into a named block and hand out real pointers. When a piece
 * does not fit, mm_alloc grows the named block, has sbm_grow add the new tail to the free list,
 * calls the relocation callback if the address changed, and tries again. mm_release and mm_reclaim
 * bracket the times when the pointer is held.
 */
#include "scanfile/MovableHeap.h"

#include "scanfile/SfBytes.h"
#include "scanfile/SfErrors.h"
#include "scanfile/SfuMemory.h"
#include "scanfile/SfuText.h"

#include <algorithm>
#include <cstring>
#include <limits>

namespace {

// Header fields of the small-block heap (byte offsets).
constexpr uint32_t kFirstField = 0;
constexpr uint32_t kEndField = 4;
constexpr uint32_t kHeadField = 8;
constexpr uint32_t kRoverField = 12;
constexpr uint32_t kMinRemainderField = 16;
constexpr uint32_t kModeField = 20;
constexpr uint32_t kAllocCounter = 24;
constexpr uint32_t kFreeCounter = 28;
constexpr uint32_t kMergeCounter = 32;
constexpr uint32_t kGrowCounter = 36;

constexpr uint32_t kHeaderSize = 64;
// A used block: size, padding, owner (pointer-sized), data.
constexpr uint32_t kBlockHeader = 16;
// Just enough for a size, its padding and the two free-list links. A used block this small has no
// data bytes.
constexpr uint32_t kMinBlock = 16;
// The 64-byte header plus one smallest block.
constexpr std::size_t kMinHeap = 80;
// Keeps every offset and size within a positive int32_t, so the 32-bit fields and the casts in the
// log calls hold them.
constexpr std::size_t kMaxHeap = static_cast<std::size_t>(std::numeric_limits<int32_t>::max()) - 1024;

// Rounds up to a multiple of 8: 13 becomes 16, and 16 stays 16. Callers compare the size with the
// heap's end first, so the addition cannot wrap.
std::size_t Round8(std::size_t n)
{
    return (n + 7) & ~static_cast<std::size_t>(7);
}

// Access to one small-block heap; every read is range-checked by its callers
// against the header's end.
class Sbm {
public:
    explicit Sbm(uint8_t* block) : b_(block) {}

    uint32_t Get(uint32_t off) const { return sfbytes::LoadNative<uint32_t>(b_ + off); }
    void Set(uint32_t off, uint32_t v) { sfbytes::StoreNative<uint32_t>(b_ + off, v); }

    uint32_t First() const { return Get(kFirstField); }
    uint32_t End() const { return Get(kEndField); }
    uint32_t Head() const { return Get(kHeadField); }
    uint32_t Rover() const { return Get(kRoverField); }
    uint32_t MinRemainder() const { return Get(kMinRemainderField); }
    uint32_t Mode() const { return Get(kModeField); }
    void Count(uint32_t counter) { Set(counter, Get(counter) + 1); }

    // Sizes are multiples of 8, which leaves the low bits free for the used mark: a stored 49 is a
    // used block of 48 bytes.
    uint32_t Size(uint32_t blk) const { return Get(blk) & ~7u; }
    bool Used(uint32_t blk) const { return (Get(blk) & 1u) != 0; }
    // The links mean something only in a free block; in a used one the same bytes hold the owner.
    uint32_t Prev(uint32_t blk) const { return Get(blk + 8); }
    uint32_t Next(uint32_t blk) const { return Get(blk + 12); }
    void SetPrev(uint32_t blk, uint32_t v) { Set(blk + 8, v); }
    void SetNext(uint32_t blk, uint32_t v) { Set(blk + 12, v); }

    // A block header that lies inside the heap and has a sane size.
    bool WellFormed(uint32_t blk) const
    {
        // The position is tested before the size is read, so a stray offset is never followed.
        // Refusing sizes under 16 also stops a zero size from trapping a walk on one block.
        if (blk < First() || blk % 8 != 0 || blk > End() - kMinBlock)
            return false;
        const uint32_t size = Size(blk);
        return size >= kMinBlock && size <= End() - blk;
    }
    bool ValidFree(uint32_t blk) const { return WellFormed(blk) && !Used(blk); }
    // Enough steps to visit every block of the heap once.
    uint32_t StepLimit() const { return (End() - First()) / kMinBlock + 2; }

    void Unlink(uint32_t blk)
    {
        const uint32_t p = Prev(blk), n = Next(blk);
        if (p)
            SetNext(p, n);
        else
            Set(kHeadField, n);
        if (n)
            SetPrev(n, p);
        // The rover must not stay on a block that leaves the list. It may become 0 here, and
        // sbm_alloc then starts at the head.
        if (Rover() == blk)
            Set(kRoverField, n);
    }

    void PushFront(uint32_t blk)
    {
        const uint32_t head = Head();
        SetPrev(blk, 0);
        SetNext(blk, head);
        if (head)
            SetPrev(head, blk);
        Set(kHeadField, blk);
    }

    // Puts `by` into the free list where `blk` was.
    void Replace(uint32_t blk, uint32_t by)
    {
        // Both links are read before anything is written, and the rover follows to the new block,
        // so the list keeps its order.
        const uint32_t p = Prev(blk), n = Next(blk);
        SetPrev(by, p);
        SetNext(by, n);
        if (p)
            SetNext(p, by);
        else
            Set(kHeadField, by);
        if (n)
            SetPrev(n, by);
        if (Rover() == blk)
            Set(kRoverField, by);
    }

    // Absorbs the free blocks that follow blk in memory.
    int MergeFollowing(uint32_t blk)
    {
        // Looks only forward in memory. A free block in front of blk is joined later, when a walk
        // of the free list reaches that one.
        for (;;) {
            const uint32_t next = blk + Size(blk);
            if (next >= End())
                return kSbmOk;
            if (!WellFormed(next))
                return kSbmCorrupted;
            if (Used(next))
                return kSbmOk;
            // The neighbour has to leave the free list before its header turns into ordinary bytes
            // inside blk.
            Unlink(next);
            // Adding to the raw word keeps blk's used bit, which sbm_realloc relies on: 49 plus a
            // free block of 32 gives 81, still used and now 80 bytes long.
            Set(blk, Get(blk) + Size(next));
            Count(kMergeCounter);
        }
    }

    // Makes a used piece of `need` bytes out of the free block blk.
    uint32_t Take(uint32_t blk, uint32_t need, uintptr_t owner)
    {
        // The caller has made sure that blk is free and holds at least `need` bytes.
        const uint32_t size = Size(blk);
        uint32_t piece = blk;
        // A rest too small to be worth keeping goes out with the piece. With a minimum remainder
        // of 16, a need of 56 takes all of a 64-byte block, while a need of 48 leaves 16 free.
        if (size < need + MinRemainder()) {
            Unlink(blk);
            need = size;
        } else if (Mode() & kSbmFrontCut) {
            // The rest starts at least 16 bytes on, so writing its size leaves blk's links intact
            // for Replace to read.
            const uint32_t rest = blk + need;
            Set(rest, size - need);
            Replace(blk, rest);
        } else {
            // Cutting from the back leaves the free block in place with its links unchanged: 128
            // bytes with a need of 48 shrink to 80, and the piece starts 80 bytes in.
            Set(blk, size - need);
            piece = blk + size - need;
            Set(kRoverField, blk);
        }
        Set(piece, need | 1u);
        Set(piece + 4, 0);
        // The owner overwrites the link fields, so this has to come after the free list was
        // updated.
        sfbytes::StoreNative<uintptr_t>(b_ + piece + 8, owner);
        Count(kAllocCounter);
        return piece + kBlockHeader;
    }

    // Checks a used piece handed back by its owner, and the blocks after it.
    bool ValidPiece(uint32_t dataOffset) const
    {
        // Confirms the piece's own header and up to three blocks behind it, which catches data
        // written past the end of the piece without walking the whole heap.
        if (dataOffset % 8 != 0 || dataOffset < First() + kBlockHeader || dataOffset >= End())
            return false;
        const uint32_t blk = dataOffset - kBlockHeader;
        if (!WellFormed(blk) || !Used(blk))
            return false;
        uint32_t next = blk + Size(blk);
        for (int i = 0; i < 3 && next < End(); ++i) {
            if (!WellFormed(next))
                return false;
            next += Size(next);
        }
        return true;
    }

private:
    uint8_t* b_;
};

void Report(const char* text)
{
    sfu_debug_printf("Moveable heap manager: %s\n", text);
}

}  // namespace

const char* sbm_result_text(int result)
{
    switch (result) {
    case kSbmOk: return "no error";
    case kSbmCorrupted: return "heap corrupted";
    case kSbmFull: return "heap full";
    case kSbmBadFree: return "bad free";
    default: return "heap corrupted";
    }
}

// Builds a header and one free block that covers all the rest. The size is rounded down to a
// multiple of 8, so up to 7 bytes at the end go unused.
int sbm_init(uint8_t* block, std::size_t size, std::size_t minRemainder, uint32_t mode)
{
    if (!block || reinterpret_cast<uintptr_t>(block) % 8 != 0 || size < kMinHeap || size > kMaxHeap)
        return kSbmCorrupted;
    const auto end = static_cast<uint32_t>(size & ~static_cast<std::size_t>(7));
    std::memset(block, 0, kHeaderSize);
    Sbm h(block);
    h.Set(kFirstField, kHeaderSize);
    h.Set(kEndField, end);
    // Rounded down to a multiple of 8 and raised to at least 16, because any rest that is split
    // off must be able to stand as a block.
    h.Set(kMinRemainderField, static_cast<uint32_t>(std::max<std::size_t>(minRemainder & ~std::size_t{7}, 16)));
    h.Set(kModeField, mode);
    h.Set(kHeaderSize, end - kHeaderSize);
    h.SetPrev(kHeaderSize, 0);
    h.SetNext(kHeaderSize, 0);
    h.Set(kHeadField, kHeaderSize);
    h.Set(kRoverField, kHeaderSize);
    return kSbmOk;
}

// On success *dataOffset points behind the 16-byte block header; on failure it is left alone.
// Asking for 20 bytes needs a block of 24 + 16 = 40.
int sbm_alloc(uint8_t* block, std::size_t size, uintptr_t owner, uint32_t* dataOffset)
{
    Sbm h(block);
    if (size > h.End())
        return kSbmFull;
    const auto need = static_cast<uint32_t>(std::max<std::size_t>(Round8(size) + kBlockHeader, kMinBlock));
    const uint32_t start = h.Rover() ? h.Rover() : h.Head();
    // First fit from the rover to the end of the list, then once more from
    // the head; free neighbours are merged on the way.
    for (int pass = 0; pass < 2; ++pass) {
        uint32_t blk = pass == 0 ? start : h.Head();
        // The next link is read only after the merge in the body, which may have removed the block
        // it pointed to before.
        for (uint32_t steps = 0; blk != 0; blk = h.Next(blk)) {
            if (!h.ValidFree(blk) || ++steps > h.StepLimit())
                return kSbmCorrupted;
            if (const int r = h.MergeFollowing(blk); r != kSbmOk)
                return r;
            if (h.Size(blk) >= need) {
                *dataOffset = h.Take(blk, need, owner);
                return kSbmOk;
            }
        }
        // If the first pass began at the head, it has seen the whole list already.
        if (start == h.Head())
            break;
    }
    return kSbmFull;
}

int sbm_free(uint8_t* block, uint32_t dataOffset)
{
    Sbm h(block);
    if (!h.ValidPiece(dataOffset))
        return kSbmBadFree;
    const uint32_t blk = dataOffset - kBlockHeader;
    // Storing the bare size clears the used bit. The block joins the free list only after merging,
    // once its final size is known.
    h.Set(blk, h.Size(blk));
    if (const int r = h.MergeFollowing(blk); r != kSbmOk)
        return r;
    h.PushFront(blk);
    // Wipes the first 8 data bytes when there are any. They lie behind the links, so the free list
    // is not disturbed.
    if (h.Size(blk) >= kBlockHeader + 8)
        std::memset(block + dataOffset, 0, 8);
    h.Count(kFreeCounter);
    return kSbmOk;
}

// Tries to resize in place, absorbing free blocks behind the piece, and moves it only if that is
// not enough. The stored owner changes only when the piece moves.
int sbm_realloc(uint8_t* block, uint32_t oldOffset, std::size_t size, uintptr_t owner, uint32_t* dataOffset)
{
    if (oldOffset == 0)
        return sbm_alloc(block, size, owner, dataOffset);
    Sbm h(block);
    if (!h.ValidPiece(oldOffset))
        return kSbmBadFree;
    if (size > h.End())
        return kSbmFull;
    const uint32_t blk = oldOffset - kBlockHeader;
    if (const int r = h.MergeFollowing(blk); r != kSbmOk)
        return r;
    const auto need = static_cast<uint32_t>(std::max<std::size_t>(Round8(size) + kBlockHeader, kMinBlock));
    const uint32_t have = h.Size(blk);
    if (have >= need) {
        // The piece keeps its front, so its data stays put, and the tail becomes a free block: 128
        // bytes cut to a need of 48 free 80.
        if (have - need >= h.MinRemainder()) {
            const uint32_t rest = blk + need;
            h.Set(rest, have - need);
            h.PushFront(rest);
            h.Set(blk, need | 1u);
        }
        *dataOffset = oldOffset;
        return kSbmOk;
    }
    uint32_t moved = 0;
    // A full heap leaves the old piece used and its data untouched, so mm_alloc can grow the heap
    // and retry with the same offset.
    if (const int r = sbm_alloc(block, size, owner, &moved); r != kSbmOk)
        return r;
    // The old block is smaller than the new one, so its whole data area fits. It is still marked
    // used during the allocation, so the two cannot overlap.
    std::memcpy(block + moved, block + oldOffset, have - kBlockHeader);
    sbm_free(block, oldOffset);
    *dataOffset = moved;
    return kSbmOk;
}

// Must run after the memory has been enlarged, since it writes a block header at the old end.
int sbm_grow(uint8_t* block, std::size_t newSize)
{
    Sbm h(block);
    newSize &= ~static_cast<std::size_t>(7);
    if (newSize < static_cast<std::size_t>(h.End()) + 32 || newSize > kMaxHeap) {
        sfu_log_printf("sbm_grow:  newsize = %1d, end = %1d, extragrow = %1d.\n", static_cast<int>(newSize),
                       static_cast<int>(h.End()), 32);
        return kSbmFull;
    }
    const uint32_t added = h.End();
    h.Set(added, static_cast<uint32_t>(newSize) - added);
    // The end has to move before the walk below, because WellFormed measures the new block against
    // it.
    h.Set(kEndField, static_cast<uint32_t>(newSize));
    h.PushFront(added);
    h.Count(kGrowCounter);
    uint32_t steps = 0;
    // Walking the list joins the new tail to a free block that ended at the old end, giving one
    // larger space.
    for (uint32_t blk = h.Head(); blk != 0; blk = h.Next(blk)) {
        if (!h.ValidFree(blk) || ++steps > h.StepLimit())
            return kSbmCorrupted;
        if (const int r = h.MergeFollowing(blk); r != kSbmOk)
            return r;
    }
    return kSbmOk;
}

// On success the heap is left claimed and ready for mm_alloc. A block that is too small,
// misaligned or refused by sbm_init is freed again.
int mm_setup(MMHeap* heap, const char* name, const char* auxName, std::size_t size, MMRelocate relocate,
             void* context)
{
    if (!heap)
        return -1;
    *heap = MMHeap{};
    auto* data = static_cast<uint8_t*>(sfu_named_alloc(name, auxName, size));
    if (!data)
        return -1;
    if (size < kMinHeap || reinterpret_cast<uintptr_t>(data) % 8 != 0 ||
        sbm_init(data, size, 16, 0) != kSbmOk) {
        Report("mm_setup() failed.");
        sfu_named_free(data);
        return -1;
    }
    heap->data = data;
    // The handle outlives the data pointer, and mm_reclaim needs it to get the block back.
    heap->handle = sfu_named_lookup(data);
    heap->relocate = relocate;
    heap->lastData = data;
    heap->size = size;
    heap->context = context;
    heap->flags = relocate ? kMMGrowable : 0;
    sfu_copy_ellipsis(heap->name, name, sizeof heap->name, false);
    sfu_copy_ellipsis(heap->auxName, auxName, sizeof heap->auxName, false);
    return 0;
}

void* mm_alloc(MMHeap* heap, void* old, std::size_t size, const char* owner)
{
    if (!heap || !heap->data)
        return nullptr;
    heap->moved = 0;
    const auto ownerValue = reinterpret_cast<uintptr_t>(owner);
    // Kept as an offset, because growing may move the block between the two rounds and leave `old`
    // pointing at the former place. Offset 0 lies in the header, so it can stand for no piece.
    const uint32_t oldOffset = old ? static_cast<uint32_t>(static_cast<uint8_t*>(old) - heap->data) : 0;
    std::size_t newSize = heap->size;
    for (int round = 0; round < 2; ++round) {
        uint32_t offset = 0;
        const int r = old ? sbm_realloc(heap->data, oldOffset, size, ownerValue, &offset)
                          : sbm_alloc(heap->data, size, ownerValue, &offset);
        if (r == kSbmOk)
            return heap->data + offset;
        // Only a full heap is worth growing; anything else is reported and ends the call.
        if (r != kSbmFull) {
            char text[160];
            std::snprintf(text, sizeof text, "%s from %s", sbm_result_text(r), owner ? owner : "unknown");
            Report(text);
            return nullptr;
        }
        if (!(heap->flags & kMMGrowable) || (heap->flags & kMMLocked))
            return nullptr;
        // Grows by an eighth or by the request, whichever is more. The extra 32 bytes cover the
        // block header and rounding: a heap of 8000 asked for 100 goes to 9032, asked for 5000 to
        // 13032.
        newSize = heap->size + std::max(heap->size / 8, size) + 32;
        if (newSize > kMaxHeap)
            return nullptr;
        auto* grown = static_cast<uint8_t*>(sfu_named_grow(heap->data, newSize));
        // An unchanged address does not prove that the block grew, so its recorded size is checked
        // as well.
        if (!grown || (grown == heap->data && sfu_named_lookup(grown)->requestedSize != static_cast<int32_t>(newSize)))
            return nullptr;
        sbm_grow(grown, newSize);
        if (grown != heap->data) {
            uint8_t* before = heap->data;
            // The descriptor already holds the new address when the callback runs. The old address
            // is passed so that pointers can be shifted by the difference; the callback should not
            // read through it.
            heap->data = grown;
            heap->lastData = grown;
            heap->handle = sfu_named_lookup(grown);
            if (heap->relocate)
                heap->relocate(heap->context, grown, before);
            heap->moved = 1;
        }
        heap->size = newSize;
    }
    sfu_log_printf("Falling out of realloc's loop.  newsize = %1d, ret = %1d.\n", static_cast<int>(newSize), 2);
    sfu_log_flush();
    return nullptr;
}

// Leaves lastData as it was, so that mm_reclaim can tell whether the block moved in the meantime.
int mm_release(MMHeap* heap)
{
    if (!heap)
        return -1;
    if (heap->data) {
        sfu_named_release(heap->data);
        heap->data = nullptr;
    }
    heap->moved = 0;
    heap->flags &= static_cast<uint16_t>(~kMMLocked);
    return 0;
}

int mm_reclaim(MMHeap* heap)
{
    if (!heap)
        return -1;
    heap->moved = 0;
    // Claiming a heap that is already held succeeds without calling the callback.
    if (heap->data)
        return 0;
    if (!heap->handle) {
        Report("Reclaim on unallocated heap.");
        return -1;
    }
    auto* data = static_cast<uint8_t*>(sfu_named_claim(heap->handle));
    if (!data)
        return -1;
    if (data != heap->lastData) {
        // Here heap->data is still null during the callback, unlike in mm_alloc, so the callback
        // has to work from its arguments.
        if (heap->relocate)
            heap->relocate(heap->context, data, heap->lastData);
        heap->lastData = data;
        heap->moved = 1;
    }
    heap->data = data;
    return 0;
}

void mm_free(MMHeap* heap)
{
    if (!heap)
        return;
    // The handle is preferred because it is there even while the heap is released and has no data
    // pointer.
    if (heap->handle)
        sfu_named_free_handle(heap->handle);
    else if (heap->data)
        sfu_named_free(heap->data);
    *heap = MMHeap{};
}
