#pragma once
// A test that needs a process of its own (the process's first start-up of
// something, a signal handler, a state that no earlier test may have touched)
// gets one from its fixture: the test executable runs again as a child,
// filtered to that one test, and the test passes or fails with it. The test
// executable itself stays one process that runs every test, in any order.
//
//   class MenusOwnProcess : public KRN::Test::OwnProcess<Workshop> {};
//   TEST_F(MenusOwnProcess, Something)
//   {
//       KRN_IN_OWN_PROCESS();
//       ...
//   }
//
// The fixture's SetUp and TearDown run in the child only.
#include <gtest/gtest.h>

#include <string>

namespace KRN::Test {

// True in the child that runs the current test.
bool inOwnProcess();
// Runs the current test in a child process and waits for it; its output goes
// to this process's, and a failure, a crash or a child that did not run the
// test fails the current test, a skip in the child skips it.
void runInOwnProcess();

struct ChildRun {
    enum Outcome { Passed, Skipped, Failed } outcome = Failed;
    std::string message; // why it failed, or the skip's own message
};
// Runs the named test ("Suite.Name", disabled ones too) in a child process
// and tells how it ended there.
ChildRun runTestInOwnProcess(const std::string& test);

template <class Fixture>
class OwnProcess : public Fixture {
protected:
    void SetUp() override
    {
        if (inOwnProcess())
            Fixture::SetUp();
    }
    void TearDown() override
    {
        if (inOwnProcess())
            Fixture::TearDown();
    }
};

} // namespace KRN::Test

// The first statement of an own-process test's body: in the parent it runs
// the child and returns.
#define KRN_IN_OWN_PROCESS()                                                                                           \
    do {                                                                                                               \
        if (!::KRN::Test::inOwnProcess()) {                                                                            \
            ::KRN::Test::runInOwnProcess();                                                                            \
            return;                                                                                                    \
        }                                                                                                              \
    } while (false)
