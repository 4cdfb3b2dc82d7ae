#pragma once

#include <cstddef>
#include <cstdint>
#include <new>

#include <sys/mman.h>

// LargePageBuffer: n values (uninitialised) in memory aligned to 2 MB and,
// where the system grants them on request, in pages of 2 MB. For the
// whole-gel rasters of a detection: a 7 MP raster in 4 KB pages costs
// thousands of page faults when it is first written, each dear on a
// virtual machine, and walks that read a few dozen rows of a window, each
// row of a wide gel on its own 4 KB page, lose their address translations.
// Empty (Data() null) when the memory is not there.
template <class T>
class LargePageBuffer {
public:
    explicit LargePageBuffer(std::size_t n)
    {
        if (n == 0 || n > (SIZE_MAX - kAlignment) / sizeof(T))
            return;
        bytes_ = (n * sizeof(T) + kAlignment - 1) / kAlignment * kAlignment;
        data_ = static_cast<T*>(::operator new(bytes_, std::align_val_t{kAlignment}, std::nothrow));
        if (data_ == nullptr)
            return;
#ifdef MADV_HUGEPAGE
        ::madvise(data_, bytes_, MADV_HUGEPAGE);  // advice only: small pages serve as well
#endif
    }
    ~LargePageBuffer()
    {
        if (data_ != nullptr)
            ::operator delete(data_, std::align_val_t{kAlignment});
    }
    LargePageBuffer(const LargePageBuffer&) = delete;
    LargePageBuffer& operator=(const LargePageBuffer&) = delete;

    T* Data() const { return data_; }

private:
    static constexpr std::size_t kAlignment = std::size_t(1) << 21;
    T* data_ = nullptr;
    std::size_t bytes_ = 0;
};
