/*
 * Keeps one entry per spot and, beside it, a count of spots per superspot for each byte. Set
 * changes both together, so a count always equals the number of entries with that superspot and
 * byte.
 */
#include "core/analysisset/AnalysisSetMemberMap.h"

#include "core/helpers/NumericHelpers.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <limits>

std::size_t AnalysisSetMemberMap::KeyHash::operator()(const Key& key) const
{
    // Spot ids run 1..n within a gel, so the id is spread over the buckets
    // and the gel's address separates the gels.
    const auto gelKey = static_cast<std::size_t>(std::bit_cast<std::uintptr_t>(key.gel));
    return static_cast<std::size_t>(static_cast<uint32_t>(key.spotId)) * 17u + gelKey;
}

AnalysisSetMemberMap::AnalysisSetMemberMap(std::size_t expectedSpots)
{
    Reset(expectedSpots);
}

void AnalysisSetMemberMap::Reset(std::size_t expectedSpots)
{
    spots_.clear();
    added_.clear();
    removed_.clear();
    // Without the cap, the cast to 32 bits below would wrap a larger size_t to a small number.
    const std::size_t capped = std::min<std::size_t>(expectedSpots, std::numeric_limits<uint32_t>::max());
    const std::size_t buckets = NextPrime(static_cast<uint32_t>(capped));
    spots_.rehash(buckets);
    added_.rehash(buckets);
    removed_.rehash(buckets);
}

void AnalysisSetMemberMap::Release(SuperSpotCounts& table, int32_t superSpotId)
{
    const auto found = table.find(superSpotId);
    if (found != table.end() && --found->second <= 0)
        table.erase(found);
}

void AnalysisSetMemberMap::Set(const Gel* gel, int32_t spotId, int32_t superSpotId, bool removed)
{
    const Key key{gel, spotId};
    const auto found = spots_.find(key);
    if (found != spots_.end()) {
        if (found->second.removed == removed)
            return;
        // The superspot comes from the stored entry, because that is the count the spot raised;
        // erasing first would invalidate the iterator.
        Release(TableOf(found->second.removed), found->second.superSpotId);
        spots_.erase(found);
    }
    spots_.emplace(key, Entry{superSpotId, removed});
    // A missing superspot starts at 0. With two added spots of superspot 7, marking one removed
    // leaves a count of 1 in both tables.
    ++TableOf(removed)[superSpotId];
}

std::optional<bool> AnalysisSetMemberMap::Lookup(const Gel* gel, int32_t spotId) const
{
    const auto found = spots_.find(Key{gel, spotId});
    if (found == spots_.end())
        return std::nullopt;
    return found->second.removed;
}
