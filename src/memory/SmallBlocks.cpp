#include "memory/SmallBlocks.h"

#include "memory/Poison.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace KRN::SmallBlocks {

namespace {

constexpr size_t Classes = MaxSize / Step;
// A chunk a size class carves its blocks from.
constexpr size_t ChunkBytes = 16 * 1024;

// A class carves its chunks in address order, one block after another, and
// keeps the blocks given back as a stack of pointers rather than a list
// through the blocks: a list would make each take wait for a cache miss on
// the block it hands out just to find the next one. Once every block carved
// is free again (the level that held them has gone) the stack is dropped and
// carving starts over at the first chunk: the next load then fills its
// objects one after another through the chunks, reading no stack at all,
// instead of in the order the unload happened to free them.
struct SizeClass {
    std::vector<void*> free;
    // The chunks in the order they were carved.
    std::vector<unsigned char*> chunks;
    // Blocks carved since carving last started over; those not in use are
    // on the stack.
    size_t carved = 0;
    // The current chunk's rest; `current` indexes chunks (none: -1).
    unsigned char* next = nullptr;
    unsigned char* end = nullptr;
    size_t current = size_t(-1);
};

struct Lists {
    SizeClass classes[Classes];
    std::vector<std::unique_ptr<std::max_align_t[]>> chunks;
};

// Never destroyed: objects held in statics may be freed after every
// static destructor of this file has run.
Lists& lists()
{
    static Lists* instance = new Lists;
    return *instance;
}

size_t classOf(size_t size) { return (size + Step - 1) / Step - 1; }
size_t blockSizeOf(size_t c) { return (c + 1) * Step; }
size_t blocksPerChunk(size_t c) { return ChunkBytes / blockSizeOf(c); }

// The block the class hands out next, for the object that will be written there.
[[gnu::always_inline]] inline void prefetchBlock(const void* block, size_t c)
{
    __builtin_prefetch(block, 1);
    if (c >= 64 / Step)
        __builtin_prefetch(static_cast<const char*>(block) + 64, 1);
}

// Moves carving to the next chunk, making one when the class has no more.
void nextChunk(Lists& l, SizeClass& k, size_t c)
{
    if (++k.current == k.chunks.size()) {
        l.chunks.emplace_back(new std::max_align_t[ChunkBytes / sizeof(std::max_align_t)]);
        k.chunks.push_back(reinterpret_cast<unsigned char*>(l.chunks.back().get()));
        // Room for every block of the class: give() then never allocates.
        k.free.reserve(k.chunks.size() * blocksPerChunk(c));
    }
    k.next = k.chunks[k.current];
    k.end = k.next + blocksPerChunk(c) * blockSizeOf(c);
    // Blocks not carved yet are nobody's; each is opened as it is taken.
    Poison::poison(k.next, size_t(k.end - k.next));
}

} // namespace

void* take(size_t size)
{
    if (size == 0 || size > MaxSize)
        return ::operator new(size == 0 ? 1 : size);
    Lists& l = lists();
    const size_t c = classOf(size);
    SizeClass& k = l.classes[c];
    if (!k.free.empty()) {
        void* block = k.free.back();
        k.free.pop_back();
        if (!k.free.empty())
            prefetchBlock(k.free.back(), c);
        Poison::unpoison(block, size);
        return block;
    }
    if (k.next == k.end)
        nextChunk(l, k, c);
    void* block = k.next;
    k.next += blockSizeOf(c);
    ++k.carved;
    if (k.next != k.end)
        prefetchBlock(k.next, c);
    Poison::unpoison(block, size);
    return block;
}

void give(void* block, size_t size) noexcept
{
    if (!block)
        return;
    if (size == 0 || size > MaxSize) {
        ::operator delete(block);
        return;
    }
    const size_t c = classOf(size);
    SizeClass& k = lists().classes[c];
    Poison::poison(block, blockSizeOf(c));
    // Never grows: nextChunk() made room for every block of the class.
    k.free.push_back(block);
    if (k.free.size() == k.carved) {
        k.free.clear();
        k.carved = 0;
        k.next = k.end = nullptr;
        k.current = size_t(-1);
    }
}

size_t freeCount(size_t size)
{
    if (size == 0 || size > MaxSize)
        return 0;
    const size_t c = classOf(size);
    const SizeClass& k = lists().classes[c];
    return k.free.size() + k.chunks.size() * blocksPerChunk(c) - k.carved;
}

} // namespace KRN::SmallBlocks
