/*
 * Places a run of boxes along one axis, without overlap where there is room. LabelRunLayout
 * centres the boxes on their anchors, then weighs the summed overlaps against the free pixels to
 * choose a way: repair one overlap at a time, as FirstOverlap reports it, or give up the wished
 * places and call Stack. The leader points come last, from the final positions.
 */
#include "compare/LabelRunLayout.h"

#include <algorithm>

namespace {

// The first item that starts before the end of its predecessor (item 0:
// before the minimum), with the overlap; -1 when none.
int FirstOverlap(const std::vector<int>& position, const std::vector<LabelRunItem>& items, int minimum,
                 int& overlap)
{
    int end = minimum;
    for (std::size_t i = 0; i < items.size(); ++i) {
        if (position[i] < end) {
            overlap = end - position[i];
            return static_cast<int>(i);
        }
        end = position[i] + items[i].size;
    }
    return -1;
}

// With minimum 0, maximum 50 and sizes of 20, boxes start at 0, 21 and 42; 42 + 20 reaches the
// maximum, so later boxes start at 42 too.
void Stack(std::vector<int>& position, const std::vector<LabelRunItem>& items, int minimum, int maximum)
{
    int at = minimum;
    bool full = false;
    for (std::size_t i = 0; i < items.size(); ++i) {
        position[i] = at;
        if (full)
            continue;
        if (at + items[i].size >= maximum)
            full = true;
        else
            at += items[i].size + 1;
    }
}

}  // namespace

std::vector<LabelRunPlacement> LabelRunLayout(const std::vector<LabelRunItem>& items, int minimum, int maximum)
{
    std::vector<int> position(items.size());
    for (std::size_t i = 0; i < items.size(); ++i)
        position[i] = items[i].anchor - items[i].size / 2;

    int totalOverlap = 0;
    int totalFree = 0;
    int end = minimum;
    for (std::size_t i = 0; i < items.size(); ++i) {
        if (position[i] < end)
            totalOverlap += end - position[i];
        else
            totalFree += position[i] - end;
        end = position[i] + items[i].size;
    }

    if (totalOverlap > 0) {
        bool spread = maximum - end + totalFree >= totalOverlap;
        // Every move parts two boxes for good or pushes one toward free
        // room; the cap only guards against a side too short after all.
        int moves = 0;
        const int moveLimit = 64 * static_cast<int>(items.size()) * static_cast<int>(items.size()) + 64;
        int d = 0;
        for (int i = FirstOverlap(position, items, minimum, d); spread && i >= 0;
             i = FirstOverlap(position, items, minimum, d)) {
            if (++moves > moveLimit) {
                spread = false;
                break;
            }
            if (i == 0) {
                position[0] += d;
                continue;
            }
            const auto index = static_cast<std::size_t>(i);
            // The free room between the minimum and item i - 1.
            int freeAbove = 0;
            int before = minimum;
            for (std::size_t j = 0; j < index; ++j) {
                freeAbove += std::max(0, position[j] - before);
                before = position[j] + items[j].size;
            }
            // The predecessor moves up if the room above, less one pixel per item there, exceeds
            // the overlap; otherwise item i moves down. The extra pixel leaves a gap. Boxes of 20
            // at 40 and 45 with minimum 0: d is 15, below 40 - 1, so the first moves to 24 and
            // ends at 44.
            if (d < freeAbove - i)
                position[index - 1] -= d + 1;
            else
                position[index] += d + 1;
        }
        if (!spread)
            Stack(position, items, minimum, maximum);
    }

    std::vector<LabelRunPlacement> placements(items.size());
    for (std::size_t i = 0; i < items.size(); ++i) {
        const int start = position[i];
        const int anchor = items[i].anchor;
        placements[i].position = start;
        // Kept within the box's own pixels: a box of 20 at 24 with its anchor at 50 gets 43.
        placements[i].leaderPoint = anchor < start ? start : std::min(anchor, start + items[i].size - 1);
    }
    return placements;
}
