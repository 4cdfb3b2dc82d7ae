/*
 * Hashes a pair of ids to a bucket and walks that bucket's chain to insert, find or remove gel
 * pointers.
 */
#include "core/gel/GelLookupTable.h"

#include "core/helpers/NumericHelpers.h"

GelLookupTable::GelLookupTable(std::uint32_t size) : buckets_(NextPrime(size)) {}

std::size_t GelLookupTable::BucketOf(std::int32_t k0, std::int32_t k1) const
{
    // With 53 buckets, (5, 3) gives 5 + 17 x 3 = 56 and lands in bucket 3.
    const std::uint32_t hash = static_cast<std::uint32_t>(k0) + 17u * static_cast<std::uint32_t>(k1);
    return hash % buckets_.size();
}

void GelLookupTable::Insert(std::int32_t k0, std::int32_t k1, Gel* gel)
{
    buckets_[BucketOf(k0, k1)].push_front({k0, k1, gel});
    ++count_;
}

Gel* GelLookupTable::Find(std::int32_t k0, std::int32_t k1) const
{
    for (const Entry& e : buckets_[BucketOf(k0, k1)])
        if (e.k0 == k0 && e.k1 == k1)
            return e.gel;
    return nullptr;
}

void GelLookupTable::Remove(std::int32_t k0, std::int32_t k1)
{
    // remove_if returns how many entries it dropped, so count_ stays right for absent and repeated
    // keys.
    count_ -= buckets_[BucketOf(k0, k1)].remove_if([&](const Entry& e) { return e.k0 == k0 && e.k1 == k1; });
}

void GelLookupTable::Clear()
{
    for (auto& bucket : buckets_)
        bucket.clear();
    count_ = 0;
}
