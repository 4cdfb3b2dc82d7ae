#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <vector>

// Links between the working spots of one detection run. Each link joins two
// spots with a kind, an orientation and a value (its cost: smaller is
// better). At the end of detection the links of each kind are resolved: a
// link that competes with a better one of the same kind at one of its spots
// is dropped, what stays connected shares a group tag, and a link left alone
// is dropped.
//
// SpotLinkNode is the part of a working spot that holds its links. A link is
// owned jointly by the lists of its two spots and goes when the second of
// them lets it go; its pointers back to the spots do not own them.

struct SpotLinkNode;

struct SpotLink {
    static constexpr int32_t kOrientation = 0x1;
    static constexpr int32_t kKind = 0x2;
    static constexpr int32_t kVisited = 0x10;
    static constexpr int32_t kRemove = 0x20;

    SpotLinkNode* spotA = nullptr;
    SpotLinkNode* spotB = nullptr;
    int32_t spare = 0;
    int32_t flags = 0;
    int16_t spare2 = 0;
    int16_t value = 0;
    int32_t groupTag = 0;

    int32_t Kind() const { return flags & kKind; }
    bool Visited() const { return (flags & kVisited) != 0; }
    // The end that is not `spot` (null when missing or when `spot` is neither).
    SpotLinkNode* OtherEnd(const SpotLinkNode* spot) const;
};

struct SpotLinkNode {
    std::vector<std::shared_ptr<SpotLink>> links;
};

// Joins two spots by a new link and adds it to both lists.
std::shared_ptr<SpotLink> LinkSpots(SpotLinkNode& a, SpotLinkNode& b, int32_t flags, int16_t value);

// The spot lets the link go: the link forgets it and leaves its list. The
// link itself goes once neither spot holds it.
void DetachSpot(SpotLink& link, SpotLinkNode& spot);

// Every link of `kind` (0 or SpotLink::kKind) reachable from the spot through
// unvisited links of that kind, depth first in list order, each marked
// visited. Uses its own stack: chains of any length are safe.
void CollectLinkGroup(SpotLinkNode& spot, int32_t kind, std::vector<std::shared_ptr<SpotLink>>& group);

// True when the spot has another link of the same kind and the same
// orientation parity ((spot is spot A) xor orientation bit) with a smaller
// value.
bool HasBetterLink(const SpotLinkNode& spot, const SpotLink& link, int32_t kind);

// Resolves the links of `kind` of every spot, in list order. Group tags are
// the low 24 bits of successive values of the random generator whose state
// is given.
void ResolveSpotLinks(std::span<SpotLinkNode* const> spots, int32_t kind, int32_t& randomState);
