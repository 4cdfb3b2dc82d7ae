/*
 * Checks the heap sort against std::sort on small and medium arrays, through pointers, and with
 * comparisons that define no order. The sort works in place on a span, so each case gives it a
 * fresh copy or an array of its own.
 */
#include "analysis/HeapSort.h"

#include "tests/support/SyntheticGel.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

TEST(HeapSort, SortsAscendingInTheOrderOfTheComparison)
{
    synthgel::Random random(77);
    for (int n : {0, 1, 2, 3, 10, 257}) {
        SCOPED_TRACE(n);
        std::vector<int> items(static_cast<std::size_t>(n));
        for (int& v : items)
            v = static_cast<int>(random.Next() % 50);
        std::vector<int> expected = items;
        std::sort(expected.begin(), expected.end());

        std::vector<int> less = items;
        HeapSort(std::span<int>(less), [](int a, int b) { return a < b; });
        EXPECT_EQ(less, expected);

        std::vector<int> lessOrEqual = items;
        // This comparison is true for equal items, which std::sort does not allow; here it must
        // give the same order as the strict one. Values below 50 make duplicates certain at 257
        // items.
        HeapSort(std::span<int>(lessOrEqual), [](int a, int b) { return a <= b; });
        EXPECT_EQ(lessOrEqual, expected);

        std::vector<int> descending = items;
        HeapSort(std::span<int>(descending), [](int a, int b) { return a > b; });
        std::reverse(expected.begin(), expected.end());
        EXPECT_EQ(descending, expected);
    }
}

TEST(HeapSort, SortsPointersThroughTheirTargets)
{
    const double values[] = {3.5, -1.0, 2.0, 2.0, 10.0};
    std::vector<const double*> pointers;
    for (const double& v : values)
        pointers.push_back(&v);
    HeapSort(std::span<const double*>(pointers), [](const double* a, const double* b) { return *a < *b; });
    for (std::size_t i = 1; i < pointers.size(); ++i)
        EXPECT_LE(*pointers[i - 1], *pointers[i]);
}

TEST(HeapSort, ComparisonThatIsNotAnOrderStaysInsideTheArray)
{
    // NaN compares false with everything, so no final order is checked here.
    std::vector<float> items = {std::nanf(""), 1.0f, std::nanf(""), -3.0f, 0.5f, std::nanf("")};
    HeapSort(std::span<float>(items), [](float a, float b) { return a < b; });
    EXPECT_EQ(items.size(), 6u);
    std::vector<int> alwaysTrue = {5, 4, 3, 2, 1};
    HeapSort(std::span<int>(alwaysTrue), [](int, int) { return true; });
    // Whatever order came out, sorting it must give back the five values, so none was lost or
    // doubled.
    std::sort(alwaysTrue.begin(), alwaysTrue.end());
    EXPECT_EQ(alwaysTrue, (std::vector<int>{1, 2, 3, 4, 5}));
}

}  // namespace
