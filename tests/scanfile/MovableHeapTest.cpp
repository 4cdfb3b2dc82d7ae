/*
 * Checks a heap that hands out pieces from inside one named memory block, and the small-block
 * allocator working within that block. The mm_ calls manage the block as a whole: set up, allocate
 * or resize, release, reclaim and free. The sbm_ calls take the raw bytes and name a piece by its
 * offset from the block's start, so the tests turn pointers into offsets before freeing. A heap
 * set up with a relocation callback may grow and move; the callback then counts the move in a
 * record reached through the context pointer.
 */
#include "scanfile/MovableHeap.h"

#include "scanfile/SfuMemory.h"
#include "tests/scanfile/CapturedLog.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

struct Relocations {
    int calls = 0;
    uint8_t* lastNew = nullptr;
    uint8_t* lastOld = nullptr;
};

void Record(void* context, uint8_t* newData, uint8_t* oldData)
{
    auto* r = static_cast<Relocations*>(context);
    ++r->calls;
    r->lastNew = newData;
    r->lastOld = oldData;
}

class MovableHeapTest : public ::testing::Test {
protected:
    // Runs also after a failed mm_setup() and in the test that never calls it, so mm_free() has to
    // accept a default-constructed heap.
    void TearDown() override { mm_free(&heap); }
    MMHeap heap;
    Relocations relocations;
};

}  // namespace

TEST_F(MovableHeapTest, PiecesComeFromInsideTheNamedBlock)
{
    ASSERT_EQ(mm_setup(&heap, "Dictionary", "#1", 1024, nullptr, nullptr), 0);
    auto* a = static_cast<uint8_t*>(mm_alloc(&heap, nullptr, 100, "test"));
    auto* b = static_cast<uint8_t*>(mm_alloc(&heap, nullptr, 200, "test"));
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    // The first 64 bytes of the block are never handed out, so a piece starts at offset 64 or
    // later.
    EXPECT_GE(a, heap.data + 64);
    EXPECT_LE(a + 100, heap.data + 1024);
    EXPECT_GE(b, heap.data + 64);
    EXPECT_LE(b + 200, heap.data + 1024);
    EXPECT_TRUE(a + 100 <= b || b + 200 <= a);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(a) % 8, 0u);
    std::memset(a, 0x11, 100);
    std::memset(b, 0x22, 200);
    EXPECT_EQ(a[99], 0x11);
}

TEST_F(MovableHeapTest, AFullHeapWithoutGrowthReturnsNull)
{
    ASSERT_EQ(mm_setup(&heap, "small", "heap", 256, nullptr, nullptr), 0);
    EXPECT_EQ(mm_alloc(&heap, nullptr, 1000, "test"), nullptr);
    EXPECT_NE(mm_alloc(&heap, nullptr, 100, "test"), nullptr);
    // Behind the 64-byte head lie 192 bytes; one piece of 100 leaves at most 92, so the second
    // cannot fit.
    EXPECT_EQ(mm_alloc(&heap, nullptr, 100, "test"), nullptr);
}

TEST_F(MovableHeapTest, FreedSpaceIsMergedAndReused)
{
    ASSERT_EQ(mm_setup(&heap, "reuse", "heap", 512, nullptr, nullptr), 0);
    std::vector<void*> pieces;
    // Allocates until null comes back, so that no gap of 40 bytes is left and only freed pieces
    // can serve the later request.
    for (void* p; (p = mm_alloc(&heap, nullptr, 40, "test")) != nullptr;)
        pieces.push_back(p);
    ASSERT_GE(pieces.size(), 4u);
    EXPECT_EQ(mm_alloc(&heap, nullptr, 100, "test"), nullptr);
    // Three neighbours freed merge into one free block big enough for 100.
    for (std::size_t i = 0; i < 3; ++i)
        ASSERT_EQ(sbm_free(heap.data, static_cast<uint32_t>(static_cast<uint8_t*>(pieces[i]) - heap.data)), 0);
    EXPECT_NE(mm_alloc(&heap, nullptr, 100, "test"), nullptr);
}

TEST_F(MovableHeapTest, ResizingKeepsTheContent)
{
    ASSERT_EQ(mm_setup(&heap, "resize", "heap", 2048, nullptr, nullptr), 0);
    auto* a = static_cast<uint8_t*>(mm_alloc(&heap, nullptr, 32, "test"));
    auto* blocker = mm_alloc(&heap, nullptr, 32, "test");
    ASSERT_NE(blocker, nullptr);
    for (int i = 0; i < 32; ++i)
        a[i] = static_cast<uint8_t>(i + 1);
    // The piece may move, so only the returned pointer is used from here on. The 468 added bytes
    // have no defined content and are not compared.
    auto* b = static_cast<uint8_t*>(mm_alloc(&heap, a, 500, "test"));
    ASSERT_NE(b, nullptr);
    for (int i = 0; i < 32; ++i)
        ASSERT_EQ(b[i], i + 1);
}

TEST_F(MovableHeapTest, ResizingAPieceThatIsNotInUseReportsBadFreeWithTheOwner)
{
    ASSERT_EQ(mm_setup(&heap, "bad", "free", 1024, nullptr, nullptr), 0);
    auto* a = static_cast<uint8_t*>(mm_alloc(&heap, nullptr, 32, "first"));
    ASSERT_EQ(sbm_free(heap.data, static_cast<uint32_t>(a - heap.data)), 0);
    CapturedLog log;
    // The last argument is the owner named in the log line; here it differs from the owner that
    // made the piece.
    EXPECT_EQ(mm_alloc(&heap, a, 64, "dictionary reader"), nullptr);
    EXPECT_TRUE(log.Contains("Moveable heap manager: bad free from dictionary reader")) << log.lines.size();
}

TEST_F(MovableHeapTest, FreeingTwiceIsABadFree)
{
    ASSERT_EQ(mm_setup(&heap, "twice", "heap", 1024, nullptr, nullptr), 0);
    auto* a = static_cast<uint8_t*>(mm_alloc(&heap, nullptr, 32, "t"));
    const auto off = static_cast<uint32_t>(a - heap.data);
    EXPECT_EQ(sbm_free(heap.data, off), kSbmOk);
    EXPECT_EQ(sbm_free(heap.data, off), kSbmBadFree);
    // Offset 3 lies inside the head and 4096 beyond the 1024-byte block; both must be refused like
    // a piece already freed.
    EXPECT_EQ(sbm_free(heap.data, 3), kSbmBadFree);
    EXPECT_EQ(sbm_free(heap.data, 4096), kSbmBadFree);
    EXPECT_STREQ(sbm_result_text(kSbmBadFree), "bad free");
    EXPECT_STREQ(sbm_result_text(kSbmFull), "heap full");
}

TEST_F(MovableHeapTest, ReclaimOfANeverReleasedHeapReturnsZeroWithoutCallback)
{
    ASSERT_EQ(mm_setup(&heap, "reclaim", "heap", 1024, Record, &relocations), 0);
    EXPECT_EQ(mm_reclaim(&heap), 0);
    EXPECT_EQ(relocations.calls, 0);
    EXPECT_EQ(heap.moved, 0);
}

TEST_F(MovableHeapTest, ReleaseAndReclaimKeepTheHandle)
{
    ASSERT_EQ(mm_setup(&heap, "cycle", "heap", 1024, Record, &relocations), 0);
    uint8_t* before = heap.data;
    EXPECT_EQ(mm_release(&heap), 0);
    EXPECT_EQ(heap.data, nullptr);
    EXPECT_NE(heap.handle, nullptr);
    EXPECT_EQ(mm_reclaim(&heap), 0);
    // The block comes back at its old address, so no pointer has gone stale and the callback stays
    // silent.
    EXPECT_EQ(heap.data, before);
    EXPECT_EQ(relocations.calls, 0);
}

TEST_F(MovableHeapTest, ReclaimWithoutAHandleIsReported)
{
    CapturedLog log;
    EXPECT_EQ(mm_reclaim(&heap), -1);
    EXPECT_TRUE(log.Contains("Reclaim on unallocated heap."));
}

TEST_F(MovableHeapTest, AGrowableHeapGrowsAndReportsAMove)
{
    ASSERT_EQ(mm_setup(&heap, "growable", "heap", 128, Record, &relocations), 0);
    EXPECT_TRUE(heap.flags & kMMGrowable);
    auto* a = static_cast<uint8_t*>(mm_alloc(&heap, nullptr, 4000, "big"));
    ASSERT_NE(a, nullptr);
    EXPECT_GT(heap.size, 4000u);
    std::memset(a, 0x5A, 4000);
    // Growth may succeed in place, so a move is not demanded; if one happened, it must be reported
    // exactly once with the new base address.
    if (heap.moved) {
        EXPECT_EQ(relocations.calls, 1);
        EXPECT_EQ(relocations.lastNew, heap.data);
    }
    EXPECT_GE(a, heap.data);
    EXPECT_LE(a + 4000, heap.data + heap.size);
}

TEST_F(MovableHeapTest, ALockedHeapDoesNotGrow)
{
    ASSERT_EQ(mm_setup(&heap, "locked", "heap", 128, Record, &relocations), 0);
    // The callback made this heap growable; the lock has to win over that flag.
    heap.flags |= kMMLocked;
    EXPECT_EQ(mm_alloc(&heap, nullptr, 4000, "big"), nullptr);
}

TEST_F(MovableHeapTest, SetupRefusesABlockTooSmallForTheHeap)
{
    CapturedLog log;
    const std::size_t before = sfu_named_list().size();
    EXPECT_EQ(mm_setup(&heap, "tiny", "heap", 40, nullptr, nullptr), -1);
    EXPECT_TRUE(log.Contains("mm_setup() failed."));
    // 40 bytes cannot even hold the 64-byte head. The failed setup must also give back the named
    // block it asked for, or the list would be longer.
    EXPECT_EQ(sfu_named_list().size(), before);
}

TEST(SmallBlockHeap, FrontCutModeLeavesTheRestFreeBehindThePiece)
{
    alignas(8) uint8_t block[512] = {};
    ASSERT_EQ(sbm_init(block, sizeof block, 16, kSbmFrontCut), kSbmOk);
    uint32_t a = 0, b = 0;
    ASSERT_EQ(sbm_alloc(block, 24, 0, &a), kSbmOk);
    ASSERT_EQ(sbm_alloc(block, 24, 0, &b), kSbmOk);
    // Each piece has a 16-byte header in front: 64 + 16 = 80 for the first, 80 + 24 + 16 = 120 for
    // the second.
    EXPECT_EQ(a, 64u + 16u);
    EXPECT_EQ(b, a + 24 + 16);
    alignas(8) uint8_t back[512] = {};
    ASSERT_EQ(sbm_init(back, sizeof back, 16, 0), kSbmOk);
    ASSERT_EQ(sbm_alloc(back, 24, 0, &a), kSbmOk);
    // Without the front-cut flag the piece is taken from the end: 24 + 16 = 40 bytes, so the
    // header is at 472 and the piece at 488.
    EXPECT_EQ(a, 512u - 40u + 16u);
}

TEST(SmallBlockHeap, GrowByLessThan32BytesChangesNothing)
{
    alignas(8) uint8_t block[512] = {};
    ASSERT_EQ(sbm_init(block, 256, 16, 0), kSbmOk);
    EXPECT_EQ(sbm_grow(block, 280), kSbmFull);
    EXPECT_EQ(sbm_grow(block, 512), kSbmOk);
    uint32_t a = 0;
    // The old free space (at most 192 bytes) and the added 256 are each too small for 400, so
    // growing must join them.
    EXPECT_EQ(sbm_alloc(block, 400, 0, &a), kSbmOk);
}
