#include "memory/HeapPolicy.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <string>

using namespace KRN;

namespace {

// The probe beside this executable (a program without the sanitizers), run
// with the argument given; its one line of output.
std::string runProbe(const char* argument)
{
    const std::filesystem::path probe = std::filesystem::read_symlink("/proc/self/exe").parent_path() /
                                        "krn_heap_policy_probe";
    if (!std::filesystem::exists(probe))
        return "no probe at " + probe.string();
    const std::string command = "'" + probe.string() + "' " + argument;
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe)
        return "could not start " + command;
    std::string out;
    std::array<char, 256> buffer{};
    while (fgets(buffer.data(), int(buffer.size()), pipe))
        out += buffer.data();
    const int status = pclose(pipe);
    if (status != 0)
        out += " (exit status " + std::to_string(status) + ")";
    return out;
}

} // namespace

// Small blocks freed by the thousand (as a document's or a level's are) are
// merged as they are freed, not left in fast bins for the next large
// allocation to merge, once the program asks for it at its start; a program
// that does not ask keeps the C library's default (linking the engine
// changes nothing). The probe runs without sanitizers, whose allocators
// would replace the one the policy is about.
TEST(HeapPolicy, FreedSmallBlocksAreMergedAtOnceOnlyInAProgramThatAsks)
{
#if !defined(__GLIBC__)
    GTEST_SKIP() << "the policy is glibc's";
#else
    EXPECT_EQ(runProbe("call"), "asked 0 took 1 fast-blocks 0\n");
    const std::string untouched = runProbe("");
    EXPECT_EQ(untouched.rfind("asked 0 took 0 fast-blocks ", 0), 0u) << untouched;
    EXPECT_NE(untouched, "asked 0 took 0 fast-blocks 0\n") << "the check would not see blocks left in fast bins";
#endif
}

// Under a sanitizer's allocator the call takes no effect and says so.
TEST(HeapPolicy, AnAllocatorWithoutTheChoiceIsNotClaimed)
{
#if defined(__SANITIZE_ADDRESS__)
    EXPECT_FALSE(HeapPolicy::mergeFreedBlocksAtOnce());
    EXPECT_FALSE(HeapPolicy::mergesFreedBlocksAtOnce());
#else
    GTEST_SKIP() << "the C library's allocator is in use";
#endif
}
