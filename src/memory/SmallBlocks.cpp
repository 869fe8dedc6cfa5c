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
    // Each class's chunks in the order they were carved.
    std::vector<unsigned char*> classChunks[Classes];
    // Whether the class's stack hands its blocks out in address order.
    bool ordered[Classes] = {};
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

// Pushes a chunk's blocks last first, so that they are handed out in address order.
void pushChunk(std::vector<void*>& free, unsigned char* bytes, size_t c)
{
    const size_t blockSize = (c + 1) * Step;
    for (size_t i = ChunkBytes / blockSize; i-- > 0;)
        free.push_back(bytes + i * blockSize);
}

void refill(Lists& l, size_t c)
{
    l.chunks.emplace_back(new std::max_align_t[ChunkBytes / sizeof(std::max_align_t)]);
    auto* bytes = reinterpret_cast<unsigned char*>(l.chunks.back().get());
    l.classChunks[c].push_back(bytes);
    std::vector<void*>& free = l.free[c];
    // Room for every block of the class: give() then never allocates.
    free.reserve(l.classChunks[c].size() * (ChunkBytes / ((c + 1) * Step)));
    pushChunk(free, bytes, c);
    l.ordered[c] = true;
}

// With every block of the class free again (the level they held has gone),
// the stack is laid out anew in address order: the next load then fills
// its objects one after another through the chunks instead of in the order
// the unload happened to free them.
void reorder(Lists& l, size_t c)
{
    std::vector<void*>& free = l.free[c];
    free.clear();
    for (size_t k = l.classChunks[c].size(); k-- > 0;)
        pushChunk(free, l.classChunks[c][k], c);
    l.ordered[c] = true;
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
    else if (!l.ordered[c] && free.size() == l.classChunks[c].size() * (ChunkBytes / ((c + 1) * Step)))
        reorder(l, c);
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
    Lists& l = lists();
    const size_t c = classOf(size);
    // Never grows: refill() made room for every block of the class.
    l.free[c].push_back(block);
    l.ordered[c] = false;
}

size_t freeCount(size_t size)
{
    if (size == 0 || size > MaxSize)
        return 0;
    return lists().free[classOf(size)].size();
}

} // namespace KRN::SmallBlocks
