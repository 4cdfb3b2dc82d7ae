#pragma once

#include "core/multimatch/MultiMatch.h"
#include "core/multimatch/MultiMatchTable.h"

#include <functional>
#include <memory>
#include <utility>
#include <vector>

class Gel;
class PairMatch;

// Every pair (i, j), i < j, of `columns` columns once, in rounds in which no
// column appears twice (the round-robin tournament order: columns - 1 rounds
// for an even count, columns rounds for an odd one), round after round.
std::vector<std::pair<int, int>> RoundRobinPairs(int columns);

// Links every pair of the table's columns i < j through matchOf(i, j) (null:
// no links), as MultiMatchTable::LinkByMatch(Column(i), Column(j), i, j, ...)
// for each pair in turn would, but on the worker threads. Linking a pair
// reads and writes only slot j of column i's rows and slot i of column j's,
// and its own vectors in their order, so no two pairs share a memory location
// and the links are the same in any order and on any number of threads. The
// pairs are handed out in round-robin order, so that pairs running at the
// same time seldom share a column (and its rows' cache lines). matchOf is
// called from several threads at once and must only read.
void LinkAllPairs(MultiMatchTable& table, const std::function<const PairMatch*(int, int)>& matchOf);

// The linker of a one-phase table that the program's multi-matching uses
// while it reads the pairs' matches (see MultiMatchPairLinker): one thread
// of its own fills the columns, then links the pairs in the order handed
// over. At most 256 matches wait to be linked (some 12 MB of vectors for
// 2,000-spot gels); the caller waits beyond that.
std::unique_ptr<MultiMatchPairLinker> MakeThreadPairLinker(MultiMatchTable& table, const std::vector<Gel*>& gels);

// Installs MakeThreadPairLinker as the multi-match container's linker maker.
void RegisterMultiMatchPairLinking();
