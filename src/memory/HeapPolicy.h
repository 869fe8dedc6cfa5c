#pragma once

namespace KRN::HeapPolicy {

// Tells the C library to merge freed small blocks as they are freed (glibc
// without fast bins). A program that wants it calls it first thing in main,
// before its first large allocations; nothing does it for a program that
// merely links the engine. Returns whether the library took it: false where
// there is no such choice (another C library, or a sanitizer's allocator).
bool mergeFreedBlocksAtOnce();

// Whether an earlier mergeFreedBlocksAtOnce() took effect.
bool mergesFreedBlocksAtOnce();

} // namespace KRN::HeapPolicy
