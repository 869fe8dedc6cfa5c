#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <type_traits>

namespace KRN {

// A growable array of vertex floats or 16-bit indices that keeps its storage:
// it grows to twice the asked size and never shrinks, so after a few frames
// registering a frame's faces allocates nothing. New elements are not
// initialised.
template <typename T>
class RawRenderData {
    static_assert(std::is_trivially_copyable_v<T>, "raw render data holds plain values");

public:
    RawRenderData() = default;
    ~RawRenderData() { delete[] begin; }
    RawRenderData(const RawRenderData&) = delete;
    RawRenderData& operator=(const RawRenderData&) = delete;

    // Drops the contents and allocates exactly n elements.
    void reserve(size_t n)
    {
        delete[] begin;
        begin = n ? new T[n] : nullptr;
        end = begin;
        capacity_ = n;
    }

    // Below the capacity only the end moves; otherwise the storage doubles
    // past n and the contents move along.
    void resize(size_t n)
    {
        if (n < capacity_) {
            end = begin + n;
            return;
        }
        const size_t used = size();
        T* grown = new T[2 * n];
        if (used)
            std::memcpy(grown, begin, used * sizeof(T));
        delete[] begin;
        begin = grown;
        capacity_ = 2 * n;
        end = begin + n;
    }

    void clear() { end = begin; }
    size_t size() const { return size_t(end - begin); }
    size_t capacity() const { return capacity_; }
    bool empty() const { return end == begin; }
    T* data() const { return begin; }
    T& operator[](size_t i) { return begin[i]; }
    const T& operator[](size_t i) const { return begin[i]; }

    // The render manager brackets the frame's registration with these.
    void lock() {}
    void unlock() {}

    T* begin = nullptr;
    T* end = nullptr;

private:
    size_t capacity_ = 0;
};

} // namespace KRN
