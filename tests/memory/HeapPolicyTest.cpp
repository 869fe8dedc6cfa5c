#include "memory/HeapPolicy.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

using namespace KRN;

// Small blocks freed by the thousand (as a document's or a level's are) are
// merged as they are freed, not left in fast bins for the next large
// allocation to merge.
TEST(HeapPolicy, SmallBlocksFreedByTheThousandAreNotLeftUnmerged)
{
#if !defined(__GLIBC__) || defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the C library's allocator is not the one in use";
#else
    ASSERT_TRUE(HeapPolicy::mergesFreedBlocksAtOnce());
    std::vector<void*> blocks;
    blocks.reserve(2000);
    for (size_t i = 0; i < 2000; ++i)
        blocks.push_back(std::malloc(24 + (i % 4) * 16));
    for (void* block : blocks)
        std::free(block);
    const struct mallinfo2 info = mallinfo2();
    EXPECT_EQ(info.smblks, 0u);
    EXPECT_EQ(info.fsmblks, 0u);
#endif
}
