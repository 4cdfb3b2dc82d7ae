#pragma once

#include "core/base/LazyObject.h"
#include "core/base/ObjectList.h"

// LazyList: an owner that is both a list and lazily loaded (an experiment
// holding its groups, a group holding its gels). Every access to the list
// loads the owner first; inside DoLoad the loading flag makes the hook return
// at once, so loading code may fill the list freely. Destroying the list
// never loads it.
template <class T>
class LazyList : public ObjectArrayList<T>, public LazyObject {
public:
    explicit LazyList(bool ownsItems, int initialCount = 0) : ObjectArrayList<T>(ownsItems, initialCount) {}

    // Loads the owner, then the number of items (what is in the list when the
    // load fails).
    int GetLoadedItemCount()
    {
        EnsureLoaded();
        return this->GetCount();
    }

protected:
    void OnAccess() override { EnsureLoaded(); }
};
