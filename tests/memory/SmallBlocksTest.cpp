#include "memory/SmallBlocks.h"

#include "memory/Poison.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

using namespace KRN;

// A freed block comes back for the next request of its size class, never
// for another class; the blocks of a class are aligned and do not overlap.
TEST(SmallBlocks, AFreedBlockServesItsSizeClassAgain)
{
    struct Case {
        size_t size;
        size_t sameClass; // another size of the same class
        size_t otherClass;
    };
    for (const Case& c : {Case{1, 16, 17}, Case{17, 32, 48}, Case{100, 112, 96}, Case{512, 497, 496}}) {
        void* block = SmallBlocks::take(c.size);
        std::memset(block, 0xab, c.size);
        const size_t kept = SmallBlocks::freeCount(c.size);
        SmallBlocks::give(block, c.size);
        EXPECT_EQ(SmallBlocks::freeCount(c.sameClass), kept + 1) << c.size;
        void* other = SmallBlocks::take(c.otherClass);
        EXPECT_NE(other, block) << c.size;
        void* again = SmallBlocks::take(c.sameClass);
        EXPECT_EQ(again, block) << c.size;
        SmallBlocks::give(again, c.sameClass);
        SmallBlocks::give(other, c.otherClass);
    }
}

TEST(SmallBlocks, BlocksOfAClassAreAlignedAndApart)
{
    constexpr size_t size = 40; // a class of 48 bytes
    std::vector<uintptr_t> blocks;
    for (int i = 0; i < 1000; ++i) {
        void* block = SmallBlocks::take(size);
        std::memset(block, i & 0xff, size);
        blocks.push_back(reinterpret_cast<uintptr_t>(block));
    }
    std::vector<uintptr_t> sorted = blocks;
    std::sort(sorted.begin(), sorted.end());
    for (size_t i = 0; i < sorted.size(); ++i) {
        EXPECT_EQ(sorted[i] % alignof(std::max_align_t), 0u);
        if (i > 0) {
            EXPECT_GE(sorted[i] - sorted[i - 1], size);
        }
    }
    const size_t before = SmallBlocks::freeCount(size);
    for (uintptr_t block : blocks)
        SmallBlocks::give(reinterpret_cast<void*>(block), size);
    EXPECT_EQ(SmallBlocks::freeCount(size), before + blocks.size());
}

TEST(SmallBlocks, LargerBlocksComeFromTheHeapAndAreNotKept)
{
    const size_t size = SmallBlocks::MaxSize + 1;
    void* block = SmallBlocks::take(size);
    std::memset(block, 1, size);
    SmallBlocks::give(block, size);
    EXPECT_EQ(SmallBlocks::freeCount(size), 0u);
    SmallBlocks::give(nullptr, 8);
}

// Blocks given back in any order, across several chunks, are all handed out
// again, each once, before a new chunk is carved; with every block of the
// class free again they come in the order of a fresh carving, the order the
// first round had.
TEST(SmallBlocks, BlocksGivenBackInAnyOrderAreEachTakenOnceAgain)
{
    constexpr size_t size = 200;
    std::vector<void*> blocks;
    for (int i = 0; i < 500; ++i)
        blocks.push_back(SmallBlocks::take(size));
    const size_t before = SmallBlocks::freeCount(size);
    // A fixed shuffle: odd positions first, then the even ones backwards.
    std::vector<void*> order;
    for (size_t i = 1; i < blocks.size(); i += 2)
        order.push_back(blocks[i]);
    for (size_t i = blocks.size(); i-- > 0;)
        if (i % 2 == 0)
            order.push_back(blocks[i]);
    for (void* block : order)
        SmallBlocks::give(block, size);
    EXPECT_EQ(SmallBlocks::freeCount(size), before + blocks.size());
    std::vector<void*> again;
    for (size_t i = 0; i < blocks.size(); ++i) {
        again.push_back(SmallBlocks::take(size));
        std::memset(again.back(), int(i & 0xff), size);
    }
    EXPECT_EQ(SmallBlocks::freeCount(size), before);
    EXPECT_EQ(again, blocks);
    for (void* block : again)
        SmallBlocks::give(block, size);
}

// While one block of a class is still in use, carving never starts over:
// the others come back from the stack, none of them the held block, and new
// ones are carved past every block handed out so far.
TEST(SmallBlocks, AHeldBlockIsNeverHandedOutAgain)
{
    constexpr size_t size = 300; // 54 blocks to a chunk
    std::vector<void*> blocks;
    for (int i = 0; i < 200; ++i)
        blocks.push_back(SmallBlocks::take(size));
    for (const size_t held : {size_t(0), size_t(77), size_t(199)}) {
        for (size_t i = 0; i < blocks.size(); ++i)
            if (i != held)
                SmallBlocks::give(blocks[i], size);
        std::vector<void*> again{blocks[held]};
        for (size_t i = 0; i < blocks.size() + 60; ++i) {
            again.push_back(SmallBlocks::take(size));
            std::memset(again.back(), 0x5a, size);
        }
        std::vector<void*> sorted = again;
        std::sort(sorted.begin(), sorted.end());
        EXPECT_EQ(std::adjacent_find(sorted.begin(), sorted.end()), sorted.end()) << held;
        for (size_t i = blocks.size(); i < again.size(); ++i)
            SmallBlocks::give(again[i], size);
        blocks.assign(again.begin(), again.begin() + long(blocks.size()));
        std::sort(blocks.begin(), blocks.end());
    }
    for (void* block : blocks)
        SmallBlocks::give(block, size);
}

#if KRN_POISONS_POOLS
// In sanitizer builds a block is open only while it is taken, and only as
// far as it was asked for: a pointer kept past its release, or a write past
// the size asked, is reported.
TEST(SmallBlocksDeathTest, AFreedBlockAndTheRestOfAClassAreReportedAsUseAfterPoison)
{
    auto* block = static_cast<unsigned char*>(SmallBlocks::take(40)); // a class of 48 bytes
    block[39] = 1;
    EXPECT_FALSE(Poison::isPoisoned(block + 39));
    EXPECT_TRUE(Poison::isPoisoned(block + 40));
    EXPECT_DEATH(block[44] = 2, "use-after-poison");
    SmallBlocks::give(block, 40);
    EXPECT_TRUE(Poison::isPoisoned(block));
    EXPECT_DEATH(
        {
            volatile unsigned char read = block[0];
            (void)read;
        },
        "use-after-poison");
}
#endif
