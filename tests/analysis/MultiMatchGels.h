#pragma once

#include "analysis/MultiMatchComputation.h"
#include "core/gel/Gel.h"
#include "core/multimatch/MultiMatchTable.h"
#include "core/match/PairMatch.h"

#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

// Gels of one sample with known truth for multi-matching, made of plain core
// objects in memory: a master list of proteins, each gel showing every
// protein but a random share (the dropout) in shuffled list order, a few
// inactive spots, and pair matches whose vectors join the spots of the same
// protein, a share of them aimed at a wrong spot instead. Only spot lists and
// vectors are made; multi-matching reads nothing else. Plain code: the
// benchmark compiles it too.
namespace multimatchgels {

struct Spec {
    int gels = 10;
    int proteins = 1000;
    double dropout = 0.10;        // share of proteins missing on each gel
    double wrongVectors = 0.0;    // share of vectors aimed at a random other spot
    int inactivePerGel = 5;       // extra inactive spots, some with vectors
    bool allPairs = true;         // else every gel is matched to gel 0 only
    uint64_t seed = 1;
};

// A member of a group: (gel index, spot index in the gel's list).
using Member = std::pair<int, int>;
// A group as its members sorted.
using Group = std::vector<Member>;

class GelSet {
public:
    explicit GelSet(const Spec& spec);

    int GelCount() const { return static_cast<int>(gels_.size()); }
    Gel& GelAt(int index) { return *gels_[static_cast<std::size_t>(index)]; }
    // The match of gels (i, j), i < j, or null when they were not matched.
    const PairMatch* Match(int i, int j) const;
    // The groups the proteins form over the active spots (proteins on no
    // gel give none), sorted.
    std::vector<Group> Truth() const;
    // The member of a spot of gel `gel`.
    Member MemberOf(int gel, const Spot* spot);

private:
    std::vector<std::unique_ptr<Gel>> gels_;
    std::vector<std::vector<int>> proteinOf_;  // per gel and spot: protein, -1 for an inactive spot
    std::vector<std::vector<std::unique_ptr<PairMatch>>> matches_;  // [i][j] for i < j
};

// The groups of results whose members are spot rows of gel columns, where
// `gelOfColumn` gives a column's gel index; sorted.
std::vector<Group> GroupsOf(GelSet& set, const MultiMatchResults& results, const std::vector<int>& gelOfColumn);

// One-phase multi-matching of all gels of the set: one table, every pair
// linked, one run. `stats`, when given, gets the run's stages, the first
// two ("table_rows", "table_links") making the table's rows and linking
// them.
std::vector<Group> MatchOnePhase(GelSet& set, MultiMatchRunStats* stats = nullptr);

// Group-wise multi-matching: the gels split into consecutive groups of the
// given sizes, a run inside each group, the groups' columns linked through
// their spots' cross-group links, and a run between the groups.
std::vector<Group> MatchByGroups(GelSet& set, const std::vector<int>& groupSizes);

}  // namespace multimatchgels
