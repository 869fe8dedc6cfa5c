// The libFuzzer entry of one harness, chosen by KRN_FUZZ_TARGET.
#include "harnesses/Harness.h"
#include "memory/Poison.h"

#include <cstdio>
#include <cstdlib>

KRN_LEAK_CHECK_READS_POISONED_POOLS

// The allocator hands freed pages back to the system every few seconds per
// size class, one madvise each, and each a TLB flush: with inputs that free
// hundreds of thousands of blocks that was 6 % of the scene fuzzer's time.
// Kept instead; the checks are the same. ASAN_OPTIONS still overrides it.
extern "C" __attribute__((used, visibility("default"))) const char* __asan_default_options()
{
    return "allocator_release_to_os_interval_ms=-1";
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const KRN::Fuzz::Harness* harness = KRN::Fuzz::findHarness(KRN_FUZZ_TARGET);
    if (!harness) {
        std::fprintf(stderr, "no fuzz harness named %s\n", KRN_FUZZ_TARGET);
        std::abort();
    }
    const std::string failure = harness->run(data, size);
    if (!failure.empty()) {
        std::fprintf(stderr, "\n%s harness: %s\n", KRN_FUZZ_TARGET, failure.c_str());
        std::abort();
    }
    return 0;
}
