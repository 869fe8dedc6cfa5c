#include "memory/SmallBlocks.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace KRN::SmallBlocks {

namespace {

constexpr size_t Classes = MaxSize / Step;
// A chunk a size class carves its blocks from.
constexpr size_t ChunkBytes = 16 * 1024;

struct FreeBlock {
    FreeBlock* next;
};

struct Lists {
    FreeBlock* free[Classes] = {};
    size_t freeCount[Classes] = {};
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
    // Linked last block first, so that the blocks are handed out in address order.
    for (size_t i = count; i-- > 0;) {
        auto* block = reinterpret_cast<FreeBlock*>(bytes + i * blockSize);
        block->next = l.free[c];
        l.free[c] = block;
    }
    l.freeCount[c] += count;
}

} // namespace

void* take(size_t size)
{
    if (size == 0 || size > MaxSize)
        return ::operator new(size == 0 ? 1 : size);
    Lists& l = lists();
    const size_t c = classOf(size);
    if (!l.free[c])
        refill(l, c);
    FreeBlock* block = l.free[c];
    l.free[c] = block->next;
    --l.freeCount[c];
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
    auto* freed = static_cast<FreeBlock*>(block);
    freed->next = l.free[c];
    l.free[c] = freed;
    ++l.freeCount[c];
}

size_t freeCount(size_t size)
{
    if (size == 0 || size > MaxSize)
        return 0;
    return lists().freeCount[classOf(size)];
}

} // namespace KRN::SmallBlocks
