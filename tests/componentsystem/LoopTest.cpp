/*
 * Steps the engine's main loop by chosen amounts of real time and counts how often each class ran
 * each stage. The fixture starts the engine, builds the pools and sets up a scene; from then on
 * the components' updates write entries into the shared log, which the test tallies by class and
 * stage name.
 */
#include "Korrin/KorrinFixture.h"
#include "componentsystem/ComponentManager.h"
#include "componentsystem/TestComponents.h"
#include "core/Node.h"
#include "core/NodeManager.h"

#include <map>
#include <string>

using namespace KRN;
using namespace KRN::Test;

namespace {

// The application's main loop drives the registered classes' stages.
class ComponentLoopTest : public KorrinTest {
protected:
    void SetUp() override
    {
        KorrinTest::SetUp();
        start(); // registrations run here
        ComponentManager::recreatePools();
        NodeManager::initScene(16);
        // The log is one static list for the whole test program, so entries left by earlier tests
        // would be counted here.
        updateLog().clear();
    }

    void TearDown() override
    {
        NodeManager::deleteAll();
        KorrinTest::TearDown();
    }
};

TEST_F(ComponentLoopTest, TickStagesRunPerTickAndFrameStagesPerFrame)
{
    ASSERT_TRUE(ComponentManager::isRegistered("Tally"));
    Node* n = NodeManager::create("n", FixedSymbolize("level"));
    Tally* c = static_cast<Tally*>(n->addComponent(Tally::_info.type));
    Wheel* w = static_cast<Wheel*>(n->addComponent(Wheel::_info.type));
    ASSERT_NE(c, nullptr);
    ASSERT_NE(w, nullptr);

    // 1/60 s of real time at time scale 1 holds three ticks of 1/180 s.
    frame(1.0 / 60.0 + 1e-6);
    // Counting ignores the order of the calls. A stage that never ran has no key, so an unexpected
    // call fails the comparison too.
    std::map<std::string, int> calls;
    for (const UpdateCall& call : updateLog())
        ++calls[std::string(call.className) + " " + UpdateStage::name(call.stage)];
    EXPECT_EQ(calls, (std::map<std::string, int>{{"Tally TickLogic", 3}, {"Tally FrameDraw", 1}, {"Wheel FrameDraw", 1}}));

    // Paused: no ticks, frame stages still run.
    korrin->setPaused(true);
    updateLog().clear();
    frame(1.0 / 60.0);
    calls.clear();
    for (const UpdateCall& call : updateLog())
        ++calls[std::string(call.className) + " " + UpdateStage::name(call.stage)];
    EXPECT_EQ(calls, (std::map<std::string, int>{{"Tally FrameDraw", 1}, {"Wheel FrameDraw", 1}}));
}

} // namespace
