/*
 * Checks the hash table that finds gels by a pair of numbers: its choice of bucket, duplicates,
 * colliding keys, removal and clearing.
 */
#include "core/gel/GelLookupTable.h"

#include <gtest/gtest.h>

namespace {

// Makes distinct addresses that serve for comparison only; they point to no gel and must not be
// dereferenced.
Gel* FakeGel(std::uintptr_t n)
{
    return reinterpret_cast<Gel*>(n * 16);
}

TEST(GelLookupTable, BucketsArePrimeAndKeysHashAsK0Plus17K1)
{
    GelLookupTable table(1000);
    EXPECT_EQ(table.BucketCount(), 1009u);
    EXPECT_EQ(table.BucketOf(3, 2), (3u + 34u) % 1009u);
    // Negative keys are taken as unsigned 32-bit values.
    EXPECT_EQ(table.BucketOf(-1, 0), 0xFFFFFFFFu % 1009u);
}

TEST(GelLookupTable, FindReturnsTheLatestEntryAndRemoveDropsAllOfAKey)
{
    GelLookupTable table(10);
    table.Insert(1, 5, FakeGel(1));
    table.Insert(1, 5, FakeGel(2));
    table.Insert(5, 1, FakeGel(3));
    // Same bucket, different key: 1009-periodic collisions must not mix.
    const auto buckets = static_cast<std::int32_t>(table.BucketCount());
    // Adding the bucket count to the first key leaves the remainder unchanged, which forces the
    // collision.
    table.Insert(1 + buckets, 5, FakeGel(4));
    EXPECT_EQ(table.Count(), 4u);
    EXPECT_EQ(table.Find(1, 5), FakeGel(2));
    EXPECT_EQ(table.Find(5, 1), FakeGel(3));
    EXPECT_EQ(table.Find(1 + buckets, 5), FakeGel(4));
    EXPECT_EQ(table.Find(2, 5), nullptr);

    table.Remove(1, 5);
    EXPECT_EQ(table.Find(1, 5), nullptr);
    EXPECT_EQ(table.Find(1 + buckets, 5), FakeGel(4));
    EXPECT_EQ(table.Count(), 2u);

    table.Clear();
    EXPECT_EQ(table.Count(), 0u);
    EXPECT_EQ(table.Find(5, 1), nullptr);
    // Clearing also gives up the old size and goes back to 193 buckets.
    EXPECT_EQ(table.BucketCount(), 193u);
}

}  // namespace
