#include "core/spot/SpotLink.h"

#include "core/helpers/NumericHelpers.h"

#include <algorithm>

namespace {

void RemoveFromList(SpotLinkNode* spot, const SpotLink* link)
{
    if (!spot)
        return;
    auto& links = spot->links;
    links.erase(std::remove_if(links.begin(), links.end(),
                               [link](const std::shared_ptr<SpotLink>& l) { return l.get() == link; }),
                links.end());
}

// Takes a link out of both its spots' lists; it goes when the last holder
// lets it go.
void Unlink(const std::shared_ptr<SpotLink>& link)
{
    RemoveFromList(link->spotA, link.get());
    RemoveFromList(link->spotB, link.get());
}

bool Parity(const SpotLinkNode& spot, const SpotLink& link)
{
    return (link.spotA == &spot) != ((link.flags & SpotLink::kOrientation) != 0);
}

// One group: the links of the spot's group are collected; a lone link goes;
// competing links go and the spots they touched are queued to be resolved
// anew (on `pending`, so that long chains need no recursion); otherwise the
// group gets one tag.
void ResolveGroup(SpotLinkNode& spot, int32_t kind, std::vector<std::shared_ptr<SpotLink>>& group,
                  std::vector<SpotLinkNode*>& pending, int32_t& randomState)
{
    group.clear();
    CollectLinkGroup(spot, kind, group);
    if (group.empty())
        return;
    if (group.size() == 1) {
        Unlink(group.front());
        return;
    }
    std::vector<std::shared_ptr<SpotLink>> marked;
    for (const auto& link : group) {
        if ((link->spotA && HasBetterLink(*link->spotA, *link, kind)) ||
            (link->spotB && HasBetterLink(*link->spotB, *link, kind))) {
            link->flags |= SpotLink::kRemove;
            marked.push_back(link);
        }
    }
    if (marked.empty()) {
        const int32_t tag = NextRandom(randomState) & 0xFFFFFF;
        for (const auto& link : group)
            link->groupTag = tag;
        return;
    }
    for (const auto& link : group)
        link->flags &= ~SpotLink::kVisited;
    for (const auto& link : marked)
        Unlink(link);
    // Resolved in the order a recursive walk would take: spot A of the first
    // marked link first.
    for (auto it = marked.rbegin(); it != marked.rend(); ++it) {
        if ((*it)->spotB)
            pending.push_back((*it)->spotB);
        if ((*it)->spotA)
            pending.push_back((*it)->spotA);
    }
    // `marked` lets the links go here.
}

}  // namespace

SpotLinkNode* SpotLink::OtherEnd(const SpotLinkNode* spot) const
{
    if (spot == spotA)
        return spotB;
    if (spot == spotB)
        return spotA;
    return nullptr;
}

std::shared_ptr<SpotLink> LinkSpots(SpotLinkNode& a, SpotLinkNode& b, int32_t flags, int16_t value)
{
    auto link = std::make_shared<SpotLink>();
    link->spotA = &a;
    link->spotB = &b;
    link->flags = flags;
    link->value = value;
    a.links.push_back(link);
    if (&b != &a)
        b.links.push_back(link);
    return link;
}

void DetachSpot(SpotLink& link, SpotLinkNode& spot)
{
    const std::shared_ptr<SpotLink> hold = [&]() -> std::shared_ptr<SpotLink> {
        for (const auto& l : spot.links)
            if (l.get() == &link)
                return l;
        return nullptr;
    }();
    if (link.spotA == &spot)
        link.spotA = nullptr;
    if (link.spotB == &spot)
        link.spotB = nullptr;
    RemoveFromList(&spot, &link);
}

void CollectLinkGroup(SpotLinkNode& spot, int32_t kind, std::vector<std::shared_ptr<SpotLink>>& group)
{
    // Each frame: a spot and the index of its next link to look at.
    struct Frame {
        SpotLinkNode* spot;
        std::size_t next;
    };
    std::vector<Frame> stack{{&spot, 0}};
    while (!stack.empty()) {
        Frame& top = stack.back();
        if (top.next >= top.spot->links.size()) {
            stack.pop_back();
            continue;
        }
        const std::shared_ptr<SpotLink> link = top.spot->links[top.next++];
        if (link->Kind() != kind || link->Visited())
            continue;
        link->flags |= SpotLink::kVisited;
        group.push_back(link);
        if (SpotLinkNode* other = link->OtherEnd(top.spot))
            stack.push_back({other, 0});
    }
}

bool HasBetterLink(const SpotLinkNode& spot, const SpotLink& link, int32_t kind)
{
    const bool parity = Parity(spot, link);
    return std::any_of(spot.links.begin(), spot.links.end(), [&](const std::shared_ptr<SpotLink>& q) {
        return q.get() != &link && q->Kind() == kind && Parity(spot, *q) == parity && q->value < link.value;
    });
}

void ResolveSpotLinks(std::span<SpotLinkNode* const> spots, int32_t kind, int32_t& randomState)
{
    for (SpotLinkNode* spot : spots)
        if (spot)
            for (const auto& link : spot->links)
                link->flags &= ~SpotLink::kVisited;
    std::vector<std::shared_ptr<SpotLink>> group;
    std::vector<SpotLinkNode*> pending;
    for (SpotLinkNode* spot : spots) {
        if (!spot)
            continue;
        pending.push_back(spot);
        while (!pending.empty()) {
            SpotLinkNode* next = pending.back();
            pending.pop_back();
            ResolveGroup(*next, kind, group, pending, randomState);
        }
    }
}
