#include "scanfile/SfuMemory.h"

#include "scanfile/CMVException.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>

namespace {

// The registry entry of a data pointer, found by name in the listing.
bool Listed(const std::string& name, const std::string& aux)
{
    for (const NamedBlockInfo& b : sfu_named_list())
        if (b.name == name && b.auxName == aux)
            return true;
    return false;
}

}  // namespace

TEST(SfuMemory, EmptyOrBlankNamesAreListedAsNoname)
{
    void* a = sfu_named_alloc("", "   ", 10);
    ASSERT_NE(a, nullptr);
    EXPECT_TRUE(Listed("noname", "noauxname"));
    NamedBlock* h = sfu_named_lookup(a);
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(h->requestedSize, 10);
    EXPECT_EQ(h->allocatedSize, 16 + 32);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(a) % 16, 0u);
    EXPECT_EQ(sfu_named_free(a), 0);
}

TEST(SfuMemory, LongNamesAreCutTo24Characters)
{
    void* a = sfu_named_alloc("abcdefghijklmnopqrstuvwxyz", "scn@0x1234", 1);
    ASSERT_NE(a, nullptr);
    EXPECT_TRUE(Listed("abcdefghijklmnopqrstuvwx", "scn@0x1234"));
    sfu_named_free(a);
}

TEST(SfuMemory, GrowingKeepsTheContent)
{
    auto* a = static_cast<uint8_t*>(sfu_named_alloc("grow", "test", 64));
    ASSERT_NE(a, nullptr);
    for (int i = 0; i < 64; ++i)
        a[i] = static_cast<uint8_t>(i * 3);
    auto* b = static_cast<uint8_t*>(sfu_named_grow(a, 100000));
    ASSERT_NE(b, nullptr);
    for (int i = 0; i < 64; ++i)
        ASSERT_EQ(b[i], static_cast<uint8_t>(i * 3));
    b[99999] = 7;
    EXPECT_EQ(sfu_named_lookup(b)->requestedSize, 100000);
    EXPECT_EQ(sfu_named_grow(nullptr, 10), nullptr);
    EXPECT_EQ(sfu_named_free(b), 0);
}

TEST(SfuMemory, ReleaseThenClaimGivesTheSamePointer)
{
    void* a = sfu_named_alloc("claim", "test", 32);
    int position = -1;
    NamedBlock* h = sfu_named_release(a, &position);
    ASSERT_NE(h, nullptr);
    EXPECT_GE(position, 0);
    EXPECT_EQ(sfu_named_claim(h), a);
    EXPECT_EQ(sfu_named_free_handle(h), 0);
    EXPECT_EQ(sfu_named_claim(h), nullptr);
}

TEST(SfuMemory, FreeingAnUnregisteredPointerReturnsMinusOneAndChangesNothing)
{
    const std::size_t before = sfu_named_list().size();
    int local = 0;
    EXPECT_EQ(sfu_named_free(&local), -1);
    EXPECT_EQ(sfu_named_free(nullptr), -1);
    EXPECT_EQ(sfu_named_free_handle(nullptr), -1);
    EXPECT_EQ(sfu_named_list().size(), before);
}

TEST(SfuMemory, OversizedNamedBlockIsRefusedWithoutRegistering)
{
    const std::size_t before = sfu_named_list().size();
    EXPECT_EQ(sfu_named_alloc("huge", "test", std::numeric_limits<std::size_t>::max() - 4), nullptr);
    EXPECT_EQ(sfu_named_list().size(), before);
}

TEST(SfuMemory, CheckedAllocationRaisesMemoryExceptionOnOverflow)
{
    try {
        sfu_xcalloc(std::numeric_limits<std::size_t>::max() / 2, 4, "test");
        FAIL() << "no exception";
    } catch (const CMVMemoryException& e) {
        EXPECT_STREQ(e.Message(), "Memory allocation failed.");
    }
    void* p = sfu_xcalloc(4, 4, "test");
    EXPECT_EQ(std::memcmp(p, "\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0", 16), 0);
    EXPECT_EQ(sfu_xfree(p, "test"), nullptr);
}

TEST(SfuMemory, SetStringReplacesAndNullFrees)
{
    char* slot = nullptr;
    EXPECT_STREQ(sfu_set_string(&slot, "first", "t"), "first");
    EXPECT_STREQ(sfu_set_string(&slot, "a longer second text", "t"), "a longer second text");
    EXPECT_STREQ(slot, "a longer second text");
    EXPECT_EQ(sfu_set_string(&slot, nullptr, "t"), nullptr);
    EXPECT_EQ(slot, nullptr);
}
