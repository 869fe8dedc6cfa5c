#pragma once

#include <cstddef>
#include <new>

namespace KRN {

// Blocks for the small objects a level load makes by the ten thousand and
// frees all together at the unload (nodes' saved Defs, components' Defs,
// template links): a freed block is kept for its size class and handed out
// again, so a load after an unload takes its blocks from lists instead of
// the heap, and blocks made together sit together. Sizes up to MaxSize, in
// steps of Step; larger ones go to the heap. The blocks are never returned
// to the heap. Not thread-safe: scenes are built on one thread.
//
// A class takes its objects from here with
//     static void* operator new(size_t n) { return SmallBlocks::allocate(n); }
//     static void operator delete(void* p, size_t n) noexcept { SmallBlocks::release(p, n); }
// (with a virtual destructor, delete passes the size of the most derived class).
namespace SmallBlocks {

constexpr size_t Step = 16;
constexpr size_t MaxSize = 512;

// Always from the lists (or the heap, above MaxSize).
void* take(size_t size);
void give(void* block, size_t size) noexcept;
// Blocks of that size class kept for reuse now (for tests).
size_t freeCount(size_t size);

// What the classes use: under the address sanitizer plain heap blocks, so
// that it still sees each object's leaks and uses after free.
inline void* allocate(size_t size)
{
#if defined(__SANITIZE_ADDRESS__)
    return ::operator new(size);
#else
    return take(size);
#endif
}

inline void release(void* block, size_t size) noexcept
{
#if defined(__SANITIZE_ADDRESS__)
    ::operator delete(block, size);
#else
    give(block, size);
#endif
}

} // namespace SmallBlocks

} // namespace KRN
