#pragma once

#include <cstddef>
#include <string>

// LazyObject: base of every model object that fills itself from the database
// the first time it is used and can drop that data again.
//
// EnsureLoaded() runs DoLoad() unless the object is loaded; while it runs,
// the loading flag makes a second EnsureLoaded() on the same object (from
// inside DoLoad, or from an event handler that runs while loading yields to
// the event loop) return false at once instead of recursing. A failed load is
// not remembered: the next EnsureLoaded() tries again.
//
// Every live object is in a process-wide registry in order of construction,
// so that UnloadAllObjects() reaches the whole model. While any unload runs,
// a process-wide suppress flag keeps every object from loading, so that code
// in DoUnload() that touches lazy lists cannot start a load.
//
// The registry is an intrusive list: construction appends and destruction
// unlinks in constant time, so tearing down a model of many objects stays
// linear. Single-threaded, like the whole model.
class LazyObject {
public:
    LazyObject(const LazyObject&) = delete;
    LazyObject& operator=(const LazyObject&) = delete;

    // Loads the object unless it is loaded. True when the object is complete;
    // false when DoLoad failed or loading is not possible at the moment
    // (already loading further up the stack, or an unload is running).
    bool EnsureLoaded();

    // Drops the loaded data: DoUnload() under the suppress flag, then the
    // loaded flag is cleared.
    void Unload();

    bool IsLoaded() const { return loaded_; }
    bool IsLoading() const { return loading_; }

    // True while an unload runs anywhere; no object loads meanwhile.
    static bool LoadingSuppressed();
    // Number of live objects in the registry.
    static std::size_t RegistryCount();

protected:
    LazyObject();
    // Not virtual: objects are deleted through their own types.
    ~LazyObject();

    // Reads the object's data; true when the object is now complete.
    [[nodiscard]] virtual bool DoLoad() = 0;
    // Drops the loaded data.
    virtual void DoUnload() = 0;
    // The progress text shown while the object loads.
    virtual std::string GetLoadingText() const = 0;

    // For objects made in memory that have nothing to load (or that were
    // filled by other means, such as an import).
    void SetLoaded(bool loaded) { loaded_ = loaded; }

private:
    friend void UnloadAllObjects();
    friend struct LazyRegistry;

    void UnloadUnderSuppression();

    bool loading_ = false;
    bool loaded_ = false;
    // Registry links, in order of construction.
    LazyObject* prev_ = nullptr;
    LazyObject* next_ = nullptr;
};

// Unloads every live object in registry order. Objects that an unload
// destroys are skipped; objects that it creates are reached as well.
void UnloadAllObjects();
