#include "analysis/MultiMatchCompletionMemo.h"

#include "analysis/MultiMatchRowNumbers.h"

#include <algorithm>
#include <bit>

namespace {

// Slots per candidate: with one state in four kept, 50 gels keep about 2.3
// states a candidate, so the table stays about half full.
constexpr std::size_t kSlotsPerCandidate = 4;

}  // namespace

MultiMatchCompletionMemo::MultiMatchCompletionMemo(const MultiMatchFlatCandidates& candidates, int columnCount)
    : candidates_(candidates), n_(static_cast<std::size_t>(columnCount)), words_(MaskWords(columnCount))
{
    const std::size_t slots = std::bit_ceil(std::max<std::size_t>(1024, kSlotsPerCandidate * candidates.Count()));
    slotMask_ = slots - 1;
    most_ = slots / 4 * 3;
    keys_.resize(slots);
    entries_.resize(slots);
    masks_.resize(slots * words_);
}

uint64_t MultiMatchCompletionMemo::Term(int column, int32_t row)
{
    // One multiplication and a shift: the sums only need their low bits
    // (the slot) and top bits (the checkpoint) spread; a collision costs a
    // comparison, never a wrong result.
    const uint64_t x = (uint64_t{static_cast<uint32_t>(row)} << 32 | static_cast<uint32_t>(column)) * 0x9E3779B97F4A7C15ull;
    return x ^ (x >> 29);
}

std::optional<int32_t> MultiMatchCompletionMemo::Find(uint64_t hash, std::span<const uint64_t> mask,
                                                      std::span<int32_t> members) const
{
    const uint64_t key = KeyOf(hash);
    for (std::size_t slot = key & slotMask_;; slot = (slot + 1) & slotMask_) {
        const uint64_t found = std::atomic_ref<uint64_t>(keys_[slot]).load(std::memory_order_acquire);
        if (found == kEmpty)
            return std::nullopt;
        if (found != key || !std::equal(mask.begin(), mask.end(), masks_.begin() + static_cast<std::ptrdiff_t>(slot * words_)))
            continue;
        const Entry entry = entries_[slot];
        const int32_t* finished = candidates_.members.data() + entry.candidate * n_;
        bool same = true;
        for (std::size_t c = 0; c < n_ && same; ++c) {
            if (((mask[c / 64] >> (c % 64)) & 1u) != 0)
                same = members[c] == finished[c];
        }
        if (!same)
            continue;
        std::copy_n(finished, n_, members.begin());
        return entry.rest;
    }
}

void MultiMatchCompletionMemo::Add(uint64_t hash, std::span<const uint64_t> mask, uint32_t candidate, int32_t rest)
{
    if (count_.load(std::memory_order_relaxed) >= most_)
        return;
    const uint64_t key = KeyOf(hash);
    for (std::size_t slot = key & slotMask_;; slot = (slot + 1) & slotMask_) {
        std::atomic_ref<uint64_t> slotKey(keys_[slot]);
        uint64_t found = slotKey.load(std::memory_order_relaxed);
        // A state of the same hash is there already (or on its way): most
        // likely this one, reached by another candidate.
        if (found == key)
            return;
        if (found != kEmpty)
            continue;
        if (!slotKey.compare_exchange_strong(found, kClaimed, std::memory_order_relaxed))
            continue;
        entries_[slot] = {candidate, rest};
        std::copy(mask.begin(), mask.end(), masks_.begin() + static_cast<std::ptrdiff_t>(slot * words_));
        slotKey.store(key, std::memory_order_release);
        count_.fetch_add(1, std::memory_order_relaxed);
        return;
    }
}
