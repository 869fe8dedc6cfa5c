#include "memory/SmallBlocks.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace KRN::SmallBlocks {

namespace {

constexpr size_t Classes = MaxSize / Step;
// A chunk a size class carves its blocks from.
constexpr size_t ChunkBytes = 16 * 1024;

// A class's free blocks as a stack of pointers rather than a list through
// the blocks: after an unload the freed blocks lie in no useful order, and a
// list would make each take wait for a cache miss on the block it hands out
// just to find the next one. The stack is read in order, and the block the
// next take hands out is known early enough to be fetched ahead.
struct Lists {
    std::vector<void*> free[Classes];
    size_t classChunks[Classes] = {};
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

void refill(Lists& l, size_t c)
{
    const size_t blockSize = (c + 1) * Step;
    const size_t count = ChunkBytes / blockSize;
    l.chunks.emplace_back(new std::max_align_t[ChunkBytes / sizeof(std::max_align_t)]);
    auto* bytes = reinterpret_cast<unsigned char*>(l.chunks.back().get());
    std::vector<void*>& free = l.free[c];
    // Room for every block of the class: give() then never allocates.
    const size_t made = (l.classChunks[c] += 1) * count;
    free.reserve(made);
    // Pushed last block first, so that the blocks are handed out in address order.
    for (size_t i = count; i-- > 0;)
        free.push_back(bytes + i * blockSize);
}

} // namespace

void* take(size_t size)
{
    if (size == 0 || size > MaxSize)
        return ::operator new(size == 0 ? 1 : size);
    Lists& l = lists();
    const size_t c = classOf(size);
    std::vector<void*>& free = l.free[c];
    if (free.empty())
        refill(l, c);
    void* block = free.back();
    free.pop_back();
    // The next block of the class, for the object that will be written there.
    if (!free.empty()) {
        const auto* next = static_cast<const char*>(free.back());
        __builtin_prefetch(next, 1);
        if (c >= 64 / Step)
            __builtin_prefetch(next + 64, 1);
    }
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
    // Never grows: refill() made room for every block of the class.
    lists().free[classOf(size)].push_back(block);
}

size_t freeCount(size_t size)
{
    if (size == 0 || size > MaxSize)
        return 0;
    return lists().free[classOf(size)].size();
}

} // namespace KRN::SmallBlocks
