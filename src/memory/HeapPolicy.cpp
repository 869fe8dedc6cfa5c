#include "memory/HeapPolicy.h"

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace KRN::HeapPolicy {

namespace {

// glibc's fast bins keep freed small blocks unmerged until the next large
// allocation, which then merges every one of them. The engine frees small
// blocks by the ten thousand at once (a parsed document, a level at its
// unload), so that merge fell on whatever allocated next: the next level's
// load, which spent a tenth of its time there. Without fast bins a block is
// merged as it is freed, and small blocks still come back quickly through
// the per-thread cache. Set while statics are built, before the engine's
// first large allocations.
const bool g_mergesAtOnce = [] {
#if defined(__GLIBC__)
    return mallopt(M_MXFAST, 0) == 1;
#else
    return false;
#endif
}();

} // namespace

bool mergesFreedBlocksAtOnce() { return g_mergesAtOnce; }

} // namespace KRN::HeapPolicy
