#include "base/Initializer.h"
#include "base/Singleton.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace KRN;

namespace {

std::vector<std::string> g_ran;

void third() { g_ran.push_back("third"); }
void second()
{
    g_ran.push_back("second");
    Initializer::AddInitializer(&third);
}
void first()
{
    g_ran.push_back("first");
    Initializer::AddInitializer(&second);
}
void late() { g_ran.push_back("late"); }

void lastTerminator() { g_ran.push_back("last"); }
void firstTerminator()
{
    g_ran.push_back("firstTerminator");
    Initializer::AddTerminator(&lastTerminator);
}

// A start-up hook stays registered for the life of the process and runs at
// every later start-up and shut-down, other tests' included: it records only
// while its test watches.
std::vector<std::string>* g_hookRan = nullptr;
void hookPreMain()
{
    if (g_hookRan)
        g_hookRan->push_back("preMain");
}
void hookPostMain()
{
    if (g_hookRan)
        g_hookRan->push_back("postMain");
}

struct Probe {
    static inline int alive = 0;
    static inline std::vector<std::string>* log = nullptr;
    Probe() { ++alive; }
    ~Probe()
    {
        --alive;
        if (log)
            log->push_back("Probe");
    }
};

struct OtherProbe {
    ~OtherProbe()
    {
        if (Probe::log)
            Probe::log->push_back("OtherProbe");
    }
};

} // namespace

TEST(Initializer, FunctionsAppendedWhileTheListRunsRunInTheSamePass)
{
    g_ran.clear();
    Initializer::AddInitializer(&first);
    Initializer::Initialize();
    EXPECT_EQ(g_ran, (std::vector<std::string>{"first", "second", "third"}));

    // The list was freed: a later function starts a new list.
    g_ran.clear();
    Initializer::AddInitializer(&late);
    EXPECT_TRUE(g_ran.empty());
    Initializer::Initialize();
    EXPECT_EQ(g_ran, std::vector<std::string>{"late"});
    Initializer::Initialize();
    EXPECT_EQ(g_ran, std::vector<std::string>{"late"});
}

TEST(Initializer, TerminatorsRunOnceInOrder)
{
    g_ran.clear();
    Initializer::Terminate(); // whatever the process registered so far
    Initializer::AddTerminator(&firstTerminator);
    Initializer::AddTerminator(&late);
    Initializer::Terminate();
    EXPECT_EQ(g_ran, (std::vector<std::string>{"firstTerminator", "late", "last"}));
    Initializer::Terminate();
    EXPECT_EQ(g_ran.size(), 3u);
}

TEST(Initializer, StartupHooksRunAtEveryStartUpAndAreNeverQueuedTwice)
{
    std::vector<std::string> ran;
    g_hookRan = &ran;
    // A repeat of this test registers the same hook again: still queued once.
    Initializer::AddStartupHook(&hookPreMain, &hookPostMain);
    Initializer::Initialize();
    Initializer::Terminate();
    EXPECT_EQ(ran, (std::vector<std::string>{"preMain", "postMain"}));

    // Queued again by the shut-down for the next start-up.
    Initializer::Initialize();
    Initializer::Terminate();
    EXPECT_EQ(ran, (std::vector<std::string>{"preMain", "postMain", "preMain", "postMain"}));

    // A shut-down without a start-up in between leaves one start-up hook queued.
    ran.clear();
    Initializer::Terminate();
    Initializer::Initialize();
    EXPECT_EQ(ran, (std::vector<std::string>{"postMain", "preMain"}));
    g_hookRan = nullptr;
}

TEST(Singleton, CreatedOnFirstUseAndDestroyedByTheTerminators)
{
    std::vector<std::string> destroyed;
    Probe::log = &destroyed;
    EXPECT_FALSE(Singleton<Probe>::exists());
    Probe* probe = Singleton<Probe>::instance();
    EXPECT_EQ(Singleton<Probe>::instance(), probe);
    EXPECT_EQ(Probe::alive, 1);

    Initializer::Terminate();
    EXPECT_FALSE(Singleton<Probe>::exists());
    EXPECT_EQ(Probe::alive, 0);
    EXPECT_EQ(destroyed, std::vector<std::string>{"Probe"});

    // Created again after the terminators ran: the next run destroys it too.
    Singleton<Probe>::instance();
    Singleton<OtherProbe>::instance();
    EXPECT_EQ(Probe::alive, 1);
    Initializer::Terminate();
    EXPECT_EQ(Probe::alive, 0);
    EXPECT_EQ(destroyed, (std::vector<std::string>{"Probe", "Probe", "OtherProbe"}));
    Probe::log = nullptr;
}

TEST(Singleton, DestroyInstanceLeavesNothingBehind)
{
    Singleton<Probe>::instance();
    Singleton<Probe>::destroyInstance();
    EXPECT_EQ(Probe::alive, 0);
    Singleton<Probe>::destroyInstance();
    EXPECT_FALSE(Singleton<Probe>::exists());
}
