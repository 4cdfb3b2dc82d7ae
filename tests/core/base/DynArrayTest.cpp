/*
 * Pins down how DynArray manages its buffer, since count and capacity are separate and both are
 * visible to callers. SetSize and Append grow the capacity to twice its value or to the requested
 * count, whichever is larger, and shrinking never gives memory back. Reallocate and copying
 * instead yield a buffer of exactly the needed size. The tests also cover shifting on insert and
 * remove, and arguments that refer into the array's own buffer.
 */
#include "core/base/DynArray.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace {

std::vector<int> Elements(const DynArray<int>& array)
{
    return {array.begin(), array.end()};
}

TEST(DynArray, StartsEmptyWithoutABuffer)
{
    DynArray<int> array;
    EXPECT_EQ(array.Count(), 0);
    EXPECT_EQ(array.Capacity(), 0);
    EXPECT_EQ(array.Data(), nullptr);
    // A size of 0 must not allocate, whatever the fill value.
    array.SetSize(0, 7);
    EXPECT_EQ(array.Data(), nullptr);
}

TEST(DynArray, AppendingOneAtATimeGivesCapacitiesOneTwoFourFour)
{
    DynArray<int> array;
    std::vector<int> capacities;
    for (int i = 0; i < 5; ++i) {
        array.SetSize(array.Count() + 1, i);
        capacities.push_back(array.Capacity());
    }
    // The capacity doubles only when full: counts 3 and 4 share capacity 4, and count 5 raises it
    // to 8.
    EXPECT_EQ(capacities, (std::vector<int>{1, 2, 4, 4, 8}));
    EXPECT_EQ(Elements(array), (std::vector<int>{0, 1, 2, 3, 4}));
}

TEST(DynArray, GrowthTakesTheRequestedCountWhenItExceedsDoubling)
{
    struct Row {
        const char* name;
        int first;
        int second;
        int capacityAfterSecond;
    };
    // From capacity 3, doubling offers 6: enough for 4, so 6 is taken, but too little for 10, so
    // the capacity becomes exactly 10.
    const Row rows[] = {
        {"empty array gets exactly n", 0, 5, 5},
        {"doubling wins", 3, 4, 6},
        {"request wins", 3, 10, 10},
        {"fits, no growth", 6, 2, 6},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        DynArray<int> array;
        array.SetSize(row.first, 1);
        array.SetSize(row.second, 2);
        EXPECT_EQ(array.Capacity(), row.capacityAfterSecond);
        EXPECT_EQ(array.Count(), row.second);
    }
}

TEST(DynArray, ShrinkingKeepsCapacityAndRegrowingOverwritesWithTheFill)
{
    DynArray<int> array;
    for (int i = 1; i <= 4; ++i)
        array.Append(i);
    array.SetSize(1, 0);
    EXPECT_EQ(array.Count(), 1);
    EXPECT_EQ(array.Capacity(), 4);
    // The elements beyond the count stay in the buffer.
    EXPECT_EQ(array.Data()[3], 4);
    // The old 2, 3 and 4 are still in the buffer, yet growing back overwrites them with the fill.
    array.SetSize(4, 9);
    EXPECT_EQ(Elements(array), (std::vector<int>{1, 9, 9, 9}));
}

TEST(DynArray, NegativeSizeCountsAsZero)
{
    DynArray<int> array;
    array.Append(5);
    array.SetSize(-3, 0);
    EXPECT_EQ(array.Count(), 0);
    // The element is dropped but its buffer stays, as with any other shrink.
    EXPECT_EQ(array.Capacity(), 1);
}

TEST(DynArray, AppendingAnElementOfItsOwnBufferWhileGrowingCopiesItFirst)
{
    DynArray<int> array;
    array.Append(41);
    array.Append(42);
    // Capacity 2 is full, so this append reallocates while reading array[1].
    array.Append(array[1]);
    // Count 3 fits capacity 4, so nothing is reallocated, but the shift moves the very element
    // that the argument refers to. From 41, 42, 42 the result is 42, 41, 42, 42.
    array.InsertAt(0, array[2]);
    EXPECT_EQ(Elements(array), (std::vector<int>{42, 41, 42, 42}));
}

TEST(DynArray, InsertAtAndRemoveAtShiftTheLaterItems)
{
    DynArray<int> array;
    for (int i = 0; i < 3; ++i)
        array.Append(i);
    array.InsertAt(1, 7);
    EXPECT_EQ(Elements(array), (std::vector<int>{0, 7, 1, 2}));
    array.InsertAt(4, 8);  // index == count appends
    EXPECT_EQ(Elements(array), (std::vector<int>{0, 7, 1, 2, 8}));
    const int capacity = array.Capacity();
    array.RemoveAt(0);
    // The first removal left 7, 1, 2, 8, so index 3 is now the last item, 8.
    array.RemoveAt(3);
    EXPECT_EQ(Elements(array), (std::vector<int>{7, 1, 2}));
    EXPECT_EQ(array.Capacity(), capacity);
}

TEST(DynArray, PtrArrayInsertGrowsWithNull)
{
    int a = 0;
    int b = 0;
    PtrArray pointers;
    pointers.InsertAt(0, &a);
    // Inserting at the front of a full array of one: it grows to 2 and moves &a to index 1.
    pointers.InsertAt(0, &b);
    ASSERT_EQ(pointers.Count(), 2);
    EXPECT_EQ(pointers[0], &b);
    EXPECT_EQ(pointers[1], &a);
    EXPECT_EQ(pointers.Capacity(), 2);
}

TEST(DynArray, ReallocateGivesExactlyNZeroedElements)
{
    DynArray<uint8_t> bytes;
    bytes.Append(3);
    bytes.Append(4);
    bytes.Append(5);
    // Unlike SetSize this keeps no contents: 3, 4, 5 in a buffer of 4 become two zeros in a buffer
    // of 2.
    bytes.Reallocate(2);
    EXPECT_EQ(bytes.Capacity(), 2);
    ASSERT_EQ(bytes.Count(), 2);
    EXPECT_EQ(bytes[0], 0);
    EXPECT_EQ(bytes[1], 0);
    // Zero elements release the buffer altogether, back to the state of a new array.
    bytes.Reallocate(0);
    EXPECT_EQ(bytes.Capacity(), 0);
    EXPECT_EQ(bytes.Data(), nullptr);
}

TEST(DynArray, CopyHasCapacityEqualToTheCount)
{
    DynArray<float> source;
    for (int i = 0; i < 5; ++i)
        source.Append(static_cast<float>(i) / 2);
    // Five appends leave spare room, without which the copy's capacity of 5 would prove nothing.
    ASSERT_EQ(source.Capacity(), 8);

    DynArray<float> copy(source);
    EXPECT_EQ(copy.Capacity(), 5);
    EXPECT_EQ(copy.Count(), 5);
    EXPECT_EQ(copy[4], 2.0f);

    DynArray<float> assigned;
    assigned.Append(9);
    // Assigning an empty array must also drop the buffer that the target had.
    assigned = DynArray<float>();
    EXPECT_EQ(assigned.Capacity(), 0);
    EXPECT_EQ(assigned.Data(), nullptr);
    assigned = source;
    EXPECT_EQ(assigned.Capacity(), 5);
    // Changing the source afterwards shows that the two arrays do not share a buffer; the copy
    // keeps 0 / 2 = 0.
    source[0] = 7;
    EXPECT_EQ(assigned[0], 0.0f);
}

TEST(DynArray, MoveLeavesTheSourceEmpty)
{
    DynArray<int> source;
    source.Append(1);
    DynArray<int> target(std::move(source));
    EXPECT_EQ(target.Count(), 1);
    EXPECT_EQ(source.Count(), 0);     // NOLINT(bugprone-use-after-move): moved-from state is specified
    EXPECT_EQ(source.Capacity(), 0);  // NOLINT(bugprone-use-after-move)
}

TEST(DynArray, PackedColourArrayFillsNewElementsWithNoColour)
{
    DynArray<int32_t> colours;
    // The fill is the value given, -1, and not zeroed memory.
    colours.SetSize(3, -1);
    EXPECT_EQ(colours[0], -1);
    EXPECT_EQ(colours[2], -1);
}

}  // namespace
