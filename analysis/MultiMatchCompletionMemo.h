#pragma once

#include "analysis/MultiMatchAllocator.h"
#include "analysis/MultiMatchSeeding.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

// What completions of one run have learnt, shared by the threads that run
// them. A completion's next join depends on its current members only, so two
// candidates that reach the same members join the same rows from there on
// and end equal, each adding the same scores from that point. Candidates
// seeded apart from the same protein often meet halfway (on 50 gels, 46 % of
// all joins come after a state another candidate already passed); a finished
// completion leaves some of the states it passed here, and a later one that
// reaches such a state takes the finished members and the rest of the score
// at once, as joining on would have given.
//
// A state is its filled columns and their rows; its hash is a sum over the
// members, so a join adds one term. Only states whose hash falls on a
// checkpoint are kept and asked for (one in kCheckpointEvery), which keeps
// the table small: two completions that meet still meet at the next
// checkpoint. A state found is compared member by member with the finished
// candidate's, so a hash collision never joins another state. The table has
// a fixed size; once it is full, states are no longer kept (what a
// completion finds never depends on whether it was kept). Entries are only
// added, each published by its key after its content, so threads may add
// and find at the same time without locks.
class MultiMatchCompletionMemo {
public:
    static constexpr uint64_t kCheckpointEvery = 4;

    // For the candidates of `candidates` (n columns); their members must be
    // final once a completion adds a state pointing at them.
    MultiMatchCompletionMemo(const MultiMatchFlatCandidates& candidates, int columnCount);

    static std::size_t MaskWords(int columnCount) { return (static_cast<std::size_t>(columnCount) + 63) / 64; }
    // The hash term of row `row` in column `column`.
    static uint64_t Term(int column, int32_t row);
    // By the hash's top bits: its low bits choose the slot.
    static bool IsCheckpoint(uint64_t hash) { return (hash >> 56) < 256 / kCheckpointEvery; }

    // The rest of the score when a finished candidate passed the state of
    // `members` (hash `hash`, filled columns `mask`): `members` then holds
    // that candidate's final members. Else nothing, `members` unchanged.
    std::optional<int32_t> Find(uint64_t hash, std::span<const uint64_t> mask, std::span<int32_t> members) const;
    // Keeps that finished candidate `candidate` passed the state of hash
    // `hash` and filled columns `mask` and added `rest` to its score after it.
    void Add(uint64_t hash, std::span<const uint64_t> mask, uint32_t candidate, int32_t rest);

private:
    static constexpr uint64_t kEmpty = 0;
    static constexpr uint64_t kClaimed = 1;  // being written
    static uint64_t KeyOf(uint64_t hash) { return hash > kClaimed ? hash : hash + 2; }

    struct Entry {
        uint32_t candidate;
        int32_t rest;
    };

    const MultiMatchFlatCandidates& candidates_;
    std::size_t n_;
    std::size_t words_;
    std::size_t slotMask_;  // slots - 1, a power of two less one
    std::size_t most_;      // entries kept at most
    std::atomic<std::size_t> count_{0};
    // kEmpty, kClaimed or the key; read through std::atomic_ref, which
    // needs a mutable object even to load.
    mutable MultiMatchVector<uint64_t> keys_;
    MultiMatchUnfilledVector<Entry> entries_;
    MultiMatchUnfilledVector<uint64_t> masks_;  // words_ a slot
};
