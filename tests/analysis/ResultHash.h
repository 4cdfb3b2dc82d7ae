#pragma once

// Hashes of detection and multi-matching results, to tell whether a change
// left them as they were (tests and bench/ResultHashes.cpp). Plain code: the
// benchmarks compile it too.
#include "core/multimatch/MultiMatchTable.h"
#include "core/spot/DetailedSpot.h"
#include "tests/analysis/MatchPairs.h"
#include "tests/analysis/MultiMatchGels.h"

#include <cstddef>
#include <cstdint>

namespace resulthash {

// FNV-1a over the bytes of the values fed to it.
class Hash {
public:
    void Bytes(const void* data, std::size_t n)
    {
        const auto* p = static_cast<const unsigned char*>(data);
        for (std::size_t i = 0; i < n; ++i)
            value_ = (value_ ^ p[i]) * 0x100000001B3ull;
    }
    template <class T>
    void Add(const T& v)
    {
        Bytes(&v, sizeof v);
    }
    uint64_t Value() const { return value_; }

private:
    uint64_t value_ = 0xCBF29CE484222325ull;
};

// Every spot in list order: position, radius, flags, state, intensity,
// centre, levels, features, outline and crater pixels.
uint64_t HashSpots(const DetailedSpotList& spots);
// Every group in result order: value, conflict sum, state and each member
// as its row's index in its column (-1 for none).
uint64_t HashGroups(const MultiMatchTable& table, const MultiMatchResults& results);
// HashGroups of one-phase multi-matching of every gel of the set (each pair
// linked, one run), on the current analysis threads.
uint64_t HashOnePhaseGroups(multimatchgels::GelSet& set);
// Pair matching of a generated pair as the driver's stages run it, on the
// current analysis threads, with the reference shift that the mapping gives
// at the gel's centre: the primary vectors after the filter, both meshes
// (every node), then the vectors with the secondary ones and the spots'
// flags of gel B. A vector counts as its two spots' list indexes and its
// kind.
uint64_t HashPairMatching(const matchpairs::PairSpec& spec);

}  // namespace resulthash
