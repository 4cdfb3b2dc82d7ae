#pragma once

#include <algorithm>
#include <memory>
#include <span>
#include <utility>

// CountedArray: a fixed-size buffer that knows its count, for the scratch
// arrays of image filters, calibration and matching. Resize discards the
// contents (the new elements are zero); copies are deep. A count below 1
// gives an empty array.
template <class T>
class CountedArray {
public:
    CountedArray() = default;
    explicit CountedArray(int count) { Resize(count); }
    CountedArray(const CountedArray& other) : CountedArray(other.count_)
    {
        std::copy_n(other.data_.get(), count_, data_.get());
    }
    CountedArray& operator=(const CountedArray& other)
    {
        if (this != &other) {
            Resize(other.count_);
            std::copy_n(other.data_.get(), count_, data_.get());
        }
        return *this;
    }
    CountedArray(CountedArray&& other) noexcept
        : count_(std::exchange(other.count_, 0)), data_(std::move(other.data_)) {}
    CountedArray& operator=(CountedArray&& other) noexcept
    {
        count_ = std::exchange(other.count_, 0);
        data_ = std::move(other.data_);
        return *this;
    }

    // Frees the buffer and allocates count elements; old contents are lost.
    void Resize(int count)
    {
        data_.reset();
        count_ = std::max(count, 0);
        if (count_ > 0)
            data_ = std::make_unique<T[]>(static_cast<std::size_t>(count_));
    }
    void Fill(T value) { std::fill_n(data_.get(), count_, value); }

    int Count() const { return count_; }
    T* Data() { return data_.get(); }
    const T* Data() const { return data_.get(); }
    T& operator[](int i) { return data_[i]; }
    const T& operator[](int i) const { return data_[i]; }
    std::span<T> Span() { return {data_.get(), static_cast<std::size_t>(count_)}; }
    std::span<const T> Span() const { return {data_.get(), static_cast<std::size_t>(count_)}; }

private:
    int count_ = 0;
    std::unique_ptr<T[]> data_;
};

using IntArray = CountedArray<int>;
using ByteArray = CountedArray<unsigned char>;
