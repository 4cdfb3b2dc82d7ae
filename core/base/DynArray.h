#pragma once

#include <algorithm>
#include <cassert>
#include <cstdint>
#include <limits>
#include <memory>
#include <utility>

// DynArray: the growable array under every list and most numeric arrays.
//
// Elements are of a plain type (default-constructible, copy-assignable). The
// array keeps a capacity and a count (0 <= count <= capacity, both 32-bit);
// the buffer exists only while the capacity is above 0. Growing doubles the
// capacity, or takes the requested count when that is larger, so an empty
// array that grows one element at a time has capacities 1, 2, 4, 4, 8 ...
// Shrinking only lowers the count: the buffer and the elements beyond the
// count stay until they are overwritten by a later growth.
//
// Appending is SetSize(Count() + 1, value); Append() says the same.
template <class T>
class DynArray {
public:
    DynArray() = default;

    // A copy has capacity = count = other's count (no buffer when empty).
    DynArray(const DynArray& other) { CopyFrom(other); }
    DynArray& operator=(const DynArray& other)
    {
        if (this != &other)
            CopyFrom(other);
        return *this;
    }
    DynArray(DynArray&& other) noexcept
        : capacity_(std::exchange(other.capacity_, 0)),
          count_(std::exchange(other.count_, 0)),
          items_(std::move(other.items_))
    {
    }
    DynArray& operator=(DynArray&& other) noexcept
    {
        capacity_ = std::exchange(other.capacity_, 0);
        count_ = std::exchange(other.count_, 0);
        items_ = std::move(other.items_);
        return *this;
    }
    ~DynArray() = default;

    // Makes the count n. Elements from the old count up to n get `fill`; a
    // smaller n only lowers the count. A negative n counts as 0.
    void SetSize(int32_t n, const T& fill = T{})
    {
        const T value = fill;  // fill may be an element of the buffer freed below
        n = std::max<int32_t>(n, 0);
        if (n > capacity_) {
            // 64-bit so that doubling a capacity above 2^30 cannot overflow.
            const int64_t doubled = 2 * static_cast<int64_t>(capacity_);
            const auto wanted = static_cast<int32_t>(
                std::min<int64_t>(std::max<int64_t>(doubled, n), std::numeric_limits<int32_t>::max()));
            auto grown = std::make_unique_for_overwrite<T[]>(static_cast<std::size_t>(wanted));
            std::copy(items_.get(), items_.get() + std::min(count_, n), grown.get());
            items_ = std::move(grown);
            capacity_ = wanted;
        }
        if (n > count_)
            std::fill(items_.get() + count_, items_.get() + n, value);
        count_ = n;
    }

    void Append(const T& item) { SetSize(count_ + 1, item); }

    // Inserts item at index (0 .. Count(), Count() appends); later items move
    // up by one.
    void InsertAt(int32_t index, const T& item)
    {
        assert(index >= 0 && index <= count_);
        const T value = item;  // item may be an element of the buffer freed below
        SetSize(count_ + 1, T{});
        std::move_backward(items_.get() + index, items_.get() + count_ - 1, items_.get() + count_);
        items_[index] = value;
    }

    // Removes the item at index; later items move down by one. The capacity
    // stays.
    void RemoveAt(int32_t index)
    {
        assert(index >= 0 && index < count_);
        std::move(items_.get() + index + 1, items_.get() + count_, items_.get() + index);
        --count_;
    }

    // Frees the buffer, then capacity = count = n with n default elements
    // (value-initialised: zero for numbers, null for pointers). n = 0 leaves
    // no buffer.
    void Reallocate(int32_t n)
    {
        n = std::max<int32_t>(n, 0);
        items_.reset();
        if (n > 0)
            items_ = std::make_unique<T[]>(static_cast<std::size_t>(n));
        capacity_ = count_ = n;
    }

    int32_t Count() const { return count_; }
    int32_t Capacity() const { return capacity_; }
    bool IsEmpty() const { return count_ == 0; }

    T& operator[](int32_t index)
    {
        assert(index >= 0 && index < count_);
        return items_[index];
    }
    const T& operator[](int32_t index) const
    {
        assert(index >= 0 && index < count_);
        return items_[index];
    }

    // The buffer, null while the capacity is 0. Elements between the count
    // and the capacity are readable only where they were written before.
    T* Data() { return items_.get(); }
    const T* Data() const { return items_.get(); }
    T* begin() { return items_.get(); }
    T* end() { return items_.get() + count_; }
    const T* begin() const { return items_.get(); }
    const T* end() const { return items_.get() + count_; }

private:
    void CopyFrom(const DynArray& other)
    {
        items_.reset();
        capacity_ = count_ = other.count_;
        if (count_ > 0) {
            items_ = std::make_unique_for_overwrite<T[]>(static_cast<std::size_t>(count_));
            std::copy(other.items_.get(), other.items_.get() + count_, items_.get());
        }
    }

    int32_t capacity_ = 0;
    int32_t count_ = 0;
    std::unique_ptr<T[]> items_;
};

// The untyped pointer array of the lists and of code that needs a plain
// growing list of addresses. It never owns what it points to.
using PtrArray = DynArray<void*>;
