/*
 * Linear searches over a fixed array in which a null entry marks a free slot.
 */
#include "gui/PtrSlotTable.h"

#include <algorithm>

int PtrSlotTable::FindOrAdd(const void* p)
{
    // Null would match a free slot in the search below, so it is turned away first.
    if (!p)
        return -1;
    const auto found = std::find(slots_.begin(), slots_.end(), p);
    if (found != slots_.end())
        return static_cast<int>(found - slots_.begin());
    const auto free = std::find(slots_.begin(), slots_.end(), nullptr);
    if (free == slots_.end())
        return -1;
    *free = p;
    return static_cast<int>(free - slots_.begin());
}

bool PtrSlotTable::Contains(const void* p) const
{
    return p && std::find(slots_.begin(), slots_.end(), p) != slots_.end();
}

void PtrSlotTable::Clear() { slots_.fill(nullptr); }
