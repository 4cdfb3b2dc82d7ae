#pragma once

#include <atomic>

// LinkSlot: how a lower topic reaches an object of a class above it as the
// small interface the lower topic declares. The class above implements the
// interface and installs the conversion when it makes an object, so that
// nothing can point at one of its objects before the conversion is there;
// the lower topic keeps only the pointer and never includes the class.
template <class From, class To>
class LinkSlot {
public:
    using Conversion = To* (*)(From*);

    void Install(Conversion conversion) { conversion_.store(conversion); }

    // The object as the interface; null for null or before any install.
    To* Of(From* from) const
    {
        const Conversion conversion = conversion_.load();
        return from != nullptr && conversion != nullptr ? conversion(from) : nullptr;
    }

private:
    std::atomic<Conversion> conversion_{nullptr};
};
