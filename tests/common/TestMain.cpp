// Test entry point: every test process gets its own per-user folder, so no
// test reads or writes the real user's files.
#include "common/TestSupport.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <unistd.h>

int main(int argc, char** argv)
{
    char pattern[] = "/tmp/krn-test-XXXXXX";
    const char* home = mkdtemp(pattern);
    if (home) {
        setenv("HOME", home, 1);
        setenv("XDG_DATA_HOME", (std::string(home) + "/share").c_str(), 1);
        KRN::Test::setTempRoot(home);
    }
    testing::InitGoogleTest(&argc, argv);
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    int result = RUN_ALL_TESTS();
    if (home)
        KRN::Test::removeTree(home);
    return result;
}
