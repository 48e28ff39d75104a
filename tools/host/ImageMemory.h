// Memory for whole images and the buffers the host serves: handed out as
// the system gives it, never filled only to be overwritten, and in huge
// pages where the system has them, so that first touching a large image
// costs a fault per 2 MiB rather than per 4 KiB.
#pragma once

#include <cstddef>
#include <new>
#include <utility>
#include <vector>

namespace testhost {

// Throws std::bad_alloc.
void* AllocateImageMemory(std::size_t bytes);
void ReleaseImageMemory(void* block) noexcept;

// A vector's allocator over image memory whose elements, made without a
// value, are left as they are: `resize` does not fill, `assign` still does.
template <typename T>
struct ImageAllocator {
    using value_type = T;

    ImageAllocator() = default;
    template <typename U>
    ImageAllocator(ImageAllocator<U> const&) {}

    T* allocate(std::size_t n) {
        if (n > static_cast<std::size_t>(-1) / sizeof(T)) throw std::bad_alloc();
        return static_cast<T*>(AllocateImageMemory(n * sizeof(T)));
    }
    void deallocate(T* p, std::size_t) noexcept { ReleaseImageMemory(p); }

    template <typename U>
    void construct(U* p) {
        ::new (static_cast<void*>(p)) U;
    }
    template <typename U, typename... Args>
    void construct(U* p, Args&&... args) {
        ::new (static_cast<void*>(p)) U(std::forward<Args>(args)...);
    }

    template <typename U>
    bool operator==(ImageAllocator<U> const&) const { return true; }
    template <typename U>
    bool operator!=(ImageAllocator<U> const&) const { return false; }
};

using ImageBytes = std::vector<unsigned char, ImageAllocator<unsigned char>>;

}  // namespace testhost
