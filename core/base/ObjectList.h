#pragma once

#include "core/base/DynArray.h"

#include <cassert>
#include <memory>

// ObjectList: a list of object pointers behind a virtual interface, so that a
// lazily loaded owner can load itself before every access (see LazyList).
//
// Indices run 0 .. GetCount() - 1. A list that owns its items deletes them
// (through the element type's destructor, virtual where the type's is) when
// they are removed with the delete flag, by DeleteAll and by its destructor;
// a list that does not own them never deletes anything. Null items are
// allowed and never deleted.
template <class T>
class ObjectList {
public:
    virtual ~ObjectList() = default;

    // DeleteAll, then the storage is released.
    virtual void Clear() { DeleteAll(); }
    virtual int GetCount() = 0;
    // Takes the item at `from` out of the list (later items move down) and
    // inserts it at `to` of the shortened list.
    virtual void Move(int from, int to) = 0;
    // The item at index, which must lie in 0 .. GetCount() - 1.
    virtual T* Item(int index) = 0;
    // Removes the item at index (later items move down); deletes it when the
    // list owns its items, deleteItem is set and the item is not null.
    virtual void RemoveAt(int index, bool deleteItem) = 0;
    virtual bool OwnsItems() const = 0;

    // Searches from the last item to the first; the index or -1.
    int IndexOf(const T* item)
    {
        for (int i = GetCount() - 1; i >= 0; --i) {
            if (Item(i) == item)
                return i;
        }
        return -1;
    }

    // IndexOf, then RemoveAt with the flag when found. The index, or -1 when
    // the item is not in the list (nothing changes then).
    int Remove(const T* item, bool deleteItem)
    {
        const int index = IndexOf(item);
        if (index >= 0)
            RemoveAt(index, deleteItem);
        return index;
    }

    // Removes and deletes every item, last first, when the list owns them;
    // leaves a list that does not own its items unchanged.
    void DeleteAll()
    {
        if (!OwnsItems())
            return;
        for (int i = GetCount() - 1; i >= 0; --i)
            RemoveAt(i, true);
    }
};

// The array-backed list. Every call that reads or changes items runs the
// access hook OnAccess() first; here it does nothing, lazy owners load
// themselves in it. Items are kept in a DynArray, so appending doubles the
// capacity and removal never shrinks it.
template <class T>
class ObjectArrayList : public ObjectList<T> {
public:
    // With initialCount > 0 the list starts with that many null items.
    explicit ObjectArrayList(bool ownsItems, int initialCount = 0) : owns_(ownsItems)
    {
        if (initialCount > 0)
            items_.SetSize(initialCount, nullptr);
    }

    // Deletes owned items without running the access hook: destroying a lazy
    // list never loads it.
    ~ObjectArrayList() override { DeleteOwnedItems(); }

    ObjectArrayList(const ObjectArrayList&) = delete;
    ObjectArrayList& operator=(const ObjectArrayList&) = delete;

    void Clear() override
    {
        ObjectList<T>::DeleteAll();
        items_.Reallocate(0);
    }

    int GetCount() override
    {
        OnAccess();
        return items_.Count();
    }

    void Move(int from, int to) override
    {
        OnAccess();
        assert(from >= 0 && from < items_.Count());
        T* item = items_[from];
        items_.RemoveAt(from);
        items_.InsertAt(to, item);
    }

    T* Item(int index) override
    {
        OnAccess();
        return items_[index];
    }

    void RemoveAt(int index, bool deleteItem) override
    {
        OnAccess();
        T* item = items_[index];
        items_.RemoveAt(index);
        if (owns_ && deleteItem && item != nullptr)
            delete item;
    }

    bool OwnsItems() const override { return owns_; }

    // Appends an item. An owning list takes it over.
    void Append(T* item)
    {
        OnAccess();
        items_.Append(item);
    }

    // Appends an item whose ownership passes to the list; returns it. Only for
    // lists that own their items.
    T* Adopt(std::unique_ptr<T> item)
    {
        assert(owns_);
        T* raw = item.get();
        Append(raw);
        item.release();
        return raw;
    }

    // Inserts an item at index (0 .. count; count appends).
    void InsertAt(int index, T* item)
    {
        OnAccess();
        items_.InsertAt(index, item);
    }

    // Capacity of the item array, for tests of the growth rule.
    int Capacity() const { return items_.Capacity(); }

protected:
    // The access hook; lazy owners override it to load themselves.
    virtual void OnAccess() {}

private:
    void DeleteOwnedItems()
    {
        if (!owns_)
            return;
        for (int i = items_.Count() - 1; i >= 0; --i) {
            T* item = items_[i];
            items_.RemoveAt(i);
            delete item;
        }
    }

    bool owns_;
    DynArray<T*> items_;
};
