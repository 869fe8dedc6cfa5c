#pragma once

namespace KRN::HeapPolicy {

// Whether the C library was told at start-up to merge freed small blocks as
// they are freed (glibc without fast bins); false where there is no such
// choice.
bool mergesFreedBlocksAtOnce();

} // namespace KRN::HeapPolicy
