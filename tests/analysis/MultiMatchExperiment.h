#pragma once

// A stored experiment made of generated multi-matching gels (MultiMatchGels):
// one group holding the set's gels, their spots stored with ids 1, 2, 3 ... in
// list order (inactive spots stay inactive), and each pair's vectors stored as
// a pair match, but for the pairs left without a match. This is what the
// program's own multi-matching reads: the spot rows and the vector rows of
// every pair. Plain code: the benchmarks compile it too.
#include "tests/analysis/MultiMatchGels.h"

#include <cstdint>
#include <string>
#include <vector>

class Core;
class DatabaseManager;
class Experiment;
class MultiMatch;

namespace multimatchexperiment {

// A new experiment of the core's database that allows every operation and
// multi-matches in one phase; null when the core made none.
Experiment* CreateOnePhaseExperiment(Core& core, const std::string& name);

// Whether the pair (i, j), i < j, of `gels` gels gets no stored match: every
// `missingEvery`-th pair in row-major order (none for 0).
bool PairMissing(int i, int j, int gels, int missingEvery);

// Stores the set into the experiment (one new group, spots, matches, each
// under its own operation and committed) and returns the experiment's gels in
// the set's order, their spot lists unloaded. The vectors' order is the set's.
std::vector<Gel*> Store(DatabaseManager& db, Experiment& experiment, multimatchgels::GelSet& set,
                        int missingEvery);

// The superspots as the multi-match holds them (loading first), in order:
// each one's stored id (with `withIds`) and, gel by gel in `gels` order, the
// id of its spot there (0 for none).
uint64_t HashSuperSpots(MultiMatch& multiMatch, const std::vector<Gel*>& gels, bool withIds = true);

}  // namespace multimatchexperiment
