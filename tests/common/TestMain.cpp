// Test entry point: every test process gets a folder of its own as home, and
// every test an empty per-user data folder in it, so no test reads or writes
// the real user's files and none sees the saves, options or packages an
// earlier test in the same process left there. Death-test children
// inherit their parent's folder (and leave its clearing and removal to the
// parent).
#include "common/TestSupport.h"
#include "memory/Poison.h"
#include "platform/os/Logger.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>
#include <unistd.h>

KRN_LEAK_CHECK_READS_POISONED_POOLS

namespace {

// Empties the per-user data folder before each test, as a process of its own
// would have found it; the log stays, as the logger keeps it open for the
// whole process. Test suites keep their fixture files beside it.
class FreshUserFolder : public testing::EmptyTestEventListener {
public:
    explicit FreshUserFolder(std::string root) : m_root(std::move(root)) {}

    void OnTestStart(const testing::TestInfo&) override
    {
        const std::filesystem::path log = ::logger.path();
        clear(m_root, log);
    }

private:
    static void clear(const std::filesystem::path& folder, const std::filesystem::path& keep)
    {
        std::error_code error;
        for (const auto& entry : std::filesystem::directory_iterator(folder, error)) {
            if (entry.path() == keep)
                continue;
            if (!keep.empty() && keep.native().starts_with(entry.path().native() + "/"))
                clear(entry.path(), keep);
            else
                std::filesystem::remove_all(entry.path(), error);
        }
    }

    std::string m_root;
};

} // namespace

int main(int argc, char** argv)
{
    bool owner = false;
    std::string root;
    if (const char* inherited = std::getenv("KRN_TEST_ROOT"); inherited && *inherited) {
        root = inherited;
    } else {
        char pattern[] = "/tmp/krn-test-XXXXXX";
        if (const char* made = mkdtemp(pattern)) {
            root = made;
            owner = true;
            setenv("KRN_TEST_ROOT", made, 1);
        }
    }
    if (!root.empty()) {
        setenv("HOME", root.c_str(), 1);
        setenv("XDG_DATA_HOME", (root + "/share").c_str(), 1);
        KRN::Test::setTempRoot(root);
    }
    testing::InitGoogleTest(&argc, argv);
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    if (owner)
        testing::UnitTest::GetInstance()->listeners().Append(new FreshUserFolder(root + "/share"));
    int result = RUN_ALL_TESTS();
    if (owner)
        KRN::Test::removeTree(root);
    return result;
}
