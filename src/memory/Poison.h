#pragma once

#include <cstddef>

// Memory a pool keeps but nobody may use (a free slot, a free block) is
// marked for AddressSanitizer, so a stale pointer into it reads as
// use-after-poison instead of as valid, if outdated, data. Nothing at all in
// builds without the sanitizer.
#if defined(__SANITIZE_ADDRESS__)
#define KRN_POISONS_POOLS 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define KRN_POISONS_POOLS 1
#endif
#endif

#if defined(KRN_POISONS_POOLS)
#include <sanitizer/asan_interface.h>
#else
#define KRN_POISONS_POOLS 0
#endif

// A free slot's element is still a built object, and what it owns (an empty
// deque's block, say) is reached through its poisoned bytes: the leak checker
// must read pointers there, or it reports those blocks as leaks. A program
// that links the engine puts this at file scope in its main source once (the
// sanitizer runtime takes the executable's definition, not a library's).
#if KRN_POISONS_POOLS
#define KRN_LEAK_CHECK_READS_POISONED_POOLS                                                      \
    extern "C" __attribute__((used, visibility("default"))) const char* __lsan_default_options() \
    {                                                                                            \
        return "use_poisoned=1";                                                                 \
    }
#else
#define KRN_LEAK_CHECK_READS_POISONED_POOLS
#endif

namespace KRN::Poison {

inline constexpr bool enabled = KRN_POISONS_POOLS != 0;

// The sanitizer tracks memory in 8-byte granules and can only mark a
// granule's tail as poisoned: regions must start on a granule, or a
// neighbour's bytes would change state with them.
inline constexpr size_t Granule = 8;

inline void poison([[maybe_unused]] const void* begin, [[maybe_unused]] size_t bytes)
{
#if KRN_POISONS_POOLS
    ASAN_POISON_MEMORY_REGION(begin, bytes);
#endif
}

inline void unpoison([[maybe_unused]] const void* begin, [[maybe_unused]] size_t bytes)
{
#if KRN_POISONS_POOLS
    ASAN_UNPOISON_MEMORY_REGION(begin, bytes);
#endif
}

// Whether the byte is poisoned now (for tests).
inline bool isPoisoned([[maybe_unused]] const void* at)
{
#if KRN_POISONS_POOLS
    return __asan_address_is_poisoned(at) != 0;
#else
    return false;
#endif
}

} // namespace KRN::Poison
