#pragma once

#include "core/base/ObjectList.h"

#include <vector>

// Brings a lazily loaded owning list into the order of the ids just read
// from the database, keeping the objects that are still stored: each stored
// id in turn sends its object to the end of the list (an existing one is
// moved there, `make(index)` appends a new one), so the handled objects end
// up at the end in stored order; what is left in front is no longer stored
// and is removed and deleted, after `drop` saw it. Windows that point at
// surviving objects stay valid across a reload.
template <class T, class IdOf, class Make, class Drop>
void ReorderToStored(ObjectArrayList<T>& list, const std::vector<int>& storedIds, IdOf idOf, Make make, Drop drop)
{
    const int stored = static_cast<int>(storedIds.size());
    for (int i = 0; i < stored; ++i) {
        const int count = list.GetCount();
        int found = -1;
        for (int j = count - 1 - i; j >= 0; --j) {
            if (idOf(*list.Item(j)) == storedIds[static_cast<std::size_t>(i)]) {
                found = j;
                break;
            }
        }
        if (found >= 0)
            list.Move(found, count - 1);
        else
            make(static_cast<std::size_t>(i));
    }
    while (list.GetCount() > stored) {
        drop(*list.Item(0));
        list.RemoveAt(0, true);
    }
}
