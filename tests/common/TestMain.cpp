// Test entry point: every test process gets its own per-user folder, so no
// test reads or writes the real user's files. Death-test children inherit
// their parent's folder (and leave its removal to the parent).
#include "common/TestSupport.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <unistd.h>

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
    int result = RUN_ALL_TESTS();
    if (owner)
        KRN::Test::removeTree(root);
    return result;
}
