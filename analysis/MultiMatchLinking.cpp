#include "analysis/MultiMatchLinking.h"

#include "analysis/WorkerPool.h"

#include <algorithm>
#include <cstddef>

std::vector<std::pair<int, int>> RoundRobinPairs(int columns)
{
    std::vector<std::pair<int, int>> pairs;
    if (columns < 2)
        return pairs;
    pairs.reserve(static_cast<std::size_t>(columns) * static_cast<std::size_t>(columns - 1) / 2);
    // An odd count gets a resting place: whoever meets it sits the round out.
    const int players = columns % 2 == 0 ? columns : columns + 1;
    const int turning = players - 1;  // all but the last player turn round a circle
    const auto add = [&](int a, int b) {
        if (a < columns && b < columns)
            pairs.emplace_back(std::min(a, b), std::max(a, b));
    };
    for (int round = 0; round < turning; ++round) {
        add(round, players - 1);
        for (int k = 1; k < players / 2; ++k)
            add((round + k) % turning, (round - k + turning) % turning);
    }
    return pairs;
}

void LinkAllPairs(MultiMatchTable& table, const std::function<const PairMatch*(int, int)>& matchOf)
{
    const std::vector<std::pair<int, int>> pairs = RoundRobinPairs(table.ColumnCount());
    ParallelFor(static_cast<int>(pairs.size()), [&](int p) {
        const auto [i, j] = pairs[static_cast<std::size_t>(p)];
        MultiMatchTable::LinkByMatch(table.Column(i), table.Column(j), i, j, matchOf(i, j));
    });
}
