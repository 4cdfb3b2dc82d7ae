#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <unordered_map>

class Gel;

// AnalysisSetMemberMap: the spots added to or removed from an analysis set
// by hand, and which superspots they belong to.
//
// A spot is keyed by its gel and its id and carries one byte: 0 added, 1
// removed. Two superspot tables answer whether a superspot has an added or
// a removed spot. Each counts the spots that put the superspot there, so a
// superspot leaves a table only when the last of its spots with that byte
// left (or changed its byte) - entering one spot of a superspot as removed
// does not make the set forget that another spot of it is still added.
//
// Bucket counts are primes (NextPrime) of the expected member count. Gels
// are keys only; the map never looks into them.
class AnalysisSetMemberMap {
public:
    // Room for about `expectedSpots` spots without rehashing.
    explicit AnalysisSetMemberMap(std::size_t expectedSpots = 0);

    // Empties the map and sizes its tables for about `expectedSpots` spots.
    void Reset(std::size_t expectedSpots);

    // Enters the spot with its superspot and byte. The same byte again
    // changes nothing; the other byte moves the spot (and its share of its
    // superspot) from one superspot table to the other.
    void Set(const Gel* gel, int32_t spotId, int32_t superSpotId, bool removed);

    // The spot's byte (true removed), or none when the spot is not in the
    // map.
    std::optional<bool> Lookup(const Gel* gel, int32_t spotId) const;

    bool HasAddedSuperSpot(int32_t superSpotId) const { return added_.contains(superSpotId); }
    bool HasRemovedSuperSpot(int32_t superSpotId) const { return removed_.contains(superSpotId); }
    // How many superspots have an added (a removed) spot.
    std::size_t AddedSuperSpotCount() const { return added_.size(); }
    std::size_t RemovedSuperSpotCount() const { return removed_.size(); }

    std::size_t SpotCount() const { return spots_.size(); }
    bool IsEmpty() const { return spots_.empty(); }

private:
    struct Key {
        const Gel* gel = nullptr;
        int32_t spotId = 0;
        friend bool operator==(const Key&, const Key&) = default;
    };
    struct KeyHash {
        std::size_t operator()(const Key& key) const;
    };
    struct Entry {
        int32_t superSpotId = 0;
        bool removed = false;
    };
    using SuperSpotCounts = std::unordered_map<int32_t, int32_t>;

    SuperSpotCounts& TableOf(bool removed) { return removed ? removed_ : added_; }
    static void Release(SuperSpotCounts& table, int32_t superSpotId);

    std::unordered_map<Key, Entry, KeyHash> spots_;
    SuperSpotCounts added_;
    SuperSpotCounts removed_;
};
