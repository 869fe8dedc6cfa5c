// A program of its own, built without the sanitizers (their allocators take
// the place of the C library's): whether the heap policy is off until a
// program asks for it, and what the heap holds after small blocks are freed
// by the thousand. Run with "call" to ask for it first. Prints
//     asked <0|1> took <0|1> fast-blocks <n>
#include "memory/HeapPolicy.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

int main(int argc, char** argv)
{
    const bool before = KRN::HeapPolicy::mergesFreedBlocksAtOnce();
    const bool call = argc > 1 && std::strcmp(argv[1], "call") == 0;
    const bool took = call && KRN::HeapPolicy::mergeFreedBlocksAtOnce();
    std::vector<void*> blocks;
    blocks.reserve(2000);
    for (size_t i = 0; i < 2000; ++i)
        blocks.push_back(std::malloc(24 + (i % 4) * 16));
    for (void* block : blocks)
        std::free(block);
    unsigned long fast = 0;
#if defined(__GLIBC__)
    const struct mallinfo2 info = mallinfo2();
    fast = static_cast<unsigned long>(info.smblks + info.fsmblks);
#endif
    std::printf("asked %d took %d fast-blocks %lu\n", before ? 1 : 0, took ? 1 : 0, fast);
    return 0;
}
