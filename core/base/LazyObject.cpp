#include "core/base/LazyObject.h"

#include "core/base/ProgressScope.h"

// The registry and the suppress flag. Plain pointers and counters, so they are
// constant-initialised and usable from the constructors of static objects.
struct LazyRegistry {
    LazyObject* head = nullptr;
    LazyObject* tail = nullptr;
    std::size_t count = 0;
    // A depth rather than a flag: an unload inside an unload must not lift
    // the suppression of the outer one when it ends.
    int suppressDepth = 0;

    void Append(LazyObject* object)
    {
        object->prev_ = tail;
        object->next_ = nullptr;
        (tail ? tail->next_ : head) = object;
        tail = object;
        ++count;
    }

    void Unlink(LazyObject* object)
    {
        (object->prev_ ? object->prev_->next_ : head) = object->next_;
        (object->next_ ? object->next_->prev_ : tail) = object->prev_;
        object->prev_ = object->next_ = nullptr;
        --count;
    }
};

namespace {

constinit LazyRegistry registry;

LazyRegistry& Registry()
{
    return registry;
}

class SuppressLoading {
public:
    SuppressLoading() { ++Registry().suppressDepth; }
    ~SuppressLoading() { --Registry().suppressDepth; }
    SuppressLoading(const SuppressLoading&) = delete;
    SuppressLoading& operator=(const SuppressLoading&) = delete;
};

// Clears the loading flag on every exit from DoLoad, exceptions included.
class LoadingFlag {
public:
    explicit LoadingFlag(bool& flag) : flag_(flag) { flag_ = true; }
    ~LoadingFlag() { flag_ = false; }
    LoadingFlag(const LoadingFlag&) = delete;
    LoadingFlag& operator=(const LoadingFlag&) = delete;

private:
    bool& flag_;
};

}  // namespace

LazyObject::LazyObject()
{
    Registry().Append(this);
}

LazyObject::~LazyObject()
{
    Registry().Unlink(this);
}

bool LazyObject::EnsureLoaded()
{
    if (loaded_)
        return true;
    if (loading_ || LoadingSuppressed())
        return false;

    const bool hadScope = ProgressScope::Current() != nullptr;
    {
        LoadingFlag loading(loading_);
        // The loading text is only worth building when someone shows it.
        if (hadScope)
            SetProgressText(GetLoadingText());
        loaded_ = DoLoad();
    }
    // Re-post the scope's current text: this shows it again and yields once
    // more. It does not bring back a text from before the load.
    if (hadScope) {
        if (ProgressScope* scope = ProgressScope::Current())
            SetProgressText(std::string(scope->Text()));
    }
    return loaded_;
}

void LazyObject::Unload()
{
    UnloadUnderSuppression();
}

void LazyObject::UnloadUnderSuppression()
{
    SuppressLoading suppress;
    DoUnload();
    loaded_ = false;
}

bool LazyObject::LoadingSuppressed()
{
    return Registry().suppressDepth > 0;
}

std::size_t LazyObject::RegistryCount()
{
    return Registry().count;
}

void UnloadAllObjects()
{
    // The successor is read after each unload: objects that the unload
    // destroyed have left the list by then, and objects it created have
    // joined it at the end.
    for (LazyObject* object = Registry().head; object != nullptr; object = object->next_)
        object->UnloadUnderSuppression();
}
