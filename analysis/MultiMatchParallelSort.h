#pragma once

#include "analysis/WorkerPool.h"

#include <algorithm>
#include <cstddef>
#include <span>
#include <vector>

// Sorts `items` ascending: pieces sorted on the workers, then merged in
// pairs, level by level; fewer than two pieces of 16,384 items are sorted on
// the calling thread. Meant for items that are all different under a total
// order (each carrying its own index, say), where every sort gives the one
// same order, whatever the number of threads.
template <class T>
void SortDistinctParallel(std::span<T> items)
{
    const std::size_t count = items.size();
    const std::size_t pieces = std::min(static_cast<std::size_t>(AnalysisThreadCount()), count / 16384);
    if (pieces <= 1) {
        std::sort(items.begin(), items.end());
        return;
    }
    std::vector<std::size_t> bound(pieces + 1);
    for (std::size_t p = 0; p <= pieces; ++p)
        bound[p] = count * p / pieces;
    const auto at = [&](std::size_t piece) { return items.begin() + static_cast<std::ptrdiff_t>(bound[piece]); };
    ParallelFor(static_cast<int>(pieces), [&](int p) {
        const auto piece = static_cast<std::size_t>(p);
        std::sort(at(piece), at(piece + 1));
    });
    for (std::size_t run = 1; run < pieces; run *= 2) {
        const std::size_t merges = (pieces + 2 * run - 1) / (2 * run);
        ParallelFor(static_cast<int>(merges), [&](int m) {
            const std::size_t first = 2 * run * static_cast<std::size_t>(m);
            const std::size_t middle = std::min(first + run, pieces);
            const std::size_t last = std::min(first + 2 * run, pieces);
            if (middle < last)
                std::inplace_merge(at(first), at(middle), at(last));
        });
    }
}
