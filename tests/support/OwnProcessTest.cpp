// The own-process runner tells the parent how the child's run of a test
// ended: a skip there must not pass here, nor a failure.
#include "common/OwnProcess.h"

namespace KRN::Test {

// Run only as children of the test below.
TEST(OwnProcessChildren, DISABLED_Passes)
{
    KRN_IN_OWN_PROCESS();
    SUCCEED();
}

TEST(OwnProcessChildren, DISABLED_Skips)
{
    KRN_IN_OWN_PROCESS();
    GTEST_SKIP() << "nothing to run on here";
}

TEST(OwnProcessRunner, TellsAPassFromASkipInTheChild)
{
    const ChildRun passed = runTestInOwnProcess("OwnProcessChildren.DISABLED_Passes");
    EXPECT_EQ(passed.outcome, ChildRun::Passed) << passed.message;

    const ChildRun skipped = runTestInOwnProcess("OwnProcessChildren.DISABLED_Skips");
    EXPECT_EQ(skipped.outcome, ChildRun::Skipped) << skipped.message;
    EXPECT_NE(skipped.message.find("nothing to run on here"), std::string::npos) << skipped.message;

    const ChildRun missing = runTestInOwnProcess("OwnProcessChildren.NoSuchTest");
    EXPECT_EQ(missing.outcome, ChildRun::Failed);
    EXPECT_NE(missing.message.find("did not run"), std::string::npos) << missing.message;
}

} // namespace KRN::Test
