#pragma once

#include <cstdint>
#include <forward_list>
#include <vector>

class Gel;

// GelLookupTable: finds a gel of an experiment by a pair of ids, (source
// experiment id, gel id) or (group id, gel id), without walking every group.
//
// A hash table whose bucket count is NextPrime of the size asked for; the
// bucket of (k0, k1) is (k0 + 17 x k1) mod the bucket count, on unsigned
// 32-bit values. Each bucket is a chain with new entries in front. Insert does
// not look for duplicates, so Find returns the entry inserted last; Remove
// drops every entry of the key. The table does not own the gels.
class GelLookupTable {
public:
    explicit GelLookupTable(std::uint32_t size);

    void Insert(std::int32_t k0, std::int32_t k1, Gel* gel);
    // The first entry of the key, or null.
    Gel* Find(std::int32_t k0, std::int32_t k1) const;
    // Removes every entry of the key.
    void Remove(std::int32_t k0, std::int32_t k1);
    // Removes every entry; the buckets stay.
    void Clear();

    std::size_t Count() const { return count_; }
    std::size_t BucketCount() const { return buckets_.size(); }
    std::size_t BucketOf(std::int32_t k0, std::int32_t k1) const;

private:
    struct Entry {
        std::int32_t k0;
        std::int32_t k1;
        Gel* gel;
    };
    std::vector<std::forward_list<Entry>> buckets_;
    std::size_t count_ = 0;
};
