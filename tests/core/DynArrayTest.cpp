/*
 * Grows a DynArray by one element at a time and checks that a full array doubles its capacity and
 * that earlier elements survive the growth.
 */
#include "core/DynArray.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

TEST(DynArray, AppendingOneAtATimeGivesCapacitiesOneTwoFourFour)
{
    DynArray<int> array;
    std::vector<int> capacities;
    for (int i = 0; i < 5; ++i) {
        array.SetSize(array.Count() + 1, i);
        capacities.push_back(array.Capacity());
    }
    EXPECT_EQ(capacities, (std::vector<int>{1, 2, 4, 4, 8}));
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(array[i], i);
}

}  // namespace
