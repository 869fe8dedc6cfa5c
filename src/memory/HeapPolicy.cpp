#include "memory/HeapPolicy.h"

// Any standard header defines __GLIBC__; without one the test below would
// depend on what a unity batch happened to include first.
#include <cstdlib>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace KRN::HeapPolicy {

namespace {

bool g_mergesAtOnce = false;

} // namespace

// glibc's fast bins keep freed small blocks unmerged until the next large
// allocation, which then merges every one of them. The engine frees small
// blocks by the ten thousand at once (a parsed document, a level at its
// unload), so that merge fell on whatever allocated next: the next level's
// load, which spent a tenth of its time there. Without fast bins a block is
// merged as it is freed, and small blocks still come back quickly through
// the per-thread cache.
bool mergeFreedBlocksAtOnce()
{
#if defined(__GLIBC__)
    // The sanitizers' allocators accept the call and ignore it (0).
    if (mallopt(M_MXFAST, 0) == 1)
        g_mergesAtOnce = true;
#endif
    return g_mergesAtOnce;
}

bool mergesFreedBlocksAtOnce() { return g_mergesAtOnce; }

} // namespace KRN::HeapPolicy
