// The debug tools: the gamepad cheats (time scale on the right stick, button
// combinations on the player) and the unattended level switcher.
#include "GameFixture.h"
#include "SessionFixture.h"

#include "Tarnvale/DefaultGame.h"
#include "Tarnvale/debug/AutoRun.h"
#include "Tarnvale/debug/Cheats.h"
#include "common/FakeGamepadBackend.h"
#include "core/ConfigurationManager.h"
#include "core/PropertyReference.h"
#include "core/TemplateManager.h"
#include "gameflow/GameStateManager.h"
#include "gameflow/LevelState.h"
#include "gamepad/GamePadHandler.h"
#include "gamepad/Gamepad.h"
#include "input/GamePadEmulator.h"
#include "input/InputManager.h"
#include "platform/window/RenderContext.h"

#include <string>
#include <vector>

using namespace KRN;
using namespace KorrinGames;

namespace {

// Counts the "damage" the player's damage director sends on its node.
struct CheatsTestDamages {
    // Lives in the fixture, because the event is connected to its address.
    int calls = 0;
    void on(void*) { ++calls; }
};

TEST(CheatsStick, TheRightStickChoosesAFactorWithinTheRange)
{
    struct Case {
        float stick;
        float factor;
    };
    // Up to 0.1 either way is a dead zone that gives 1. Beyond it the rest of the travel is spread
    // evenly: 0.55 is (0.55 - 0.1) / 0.9 = half way, so 1 + 0.5 * (5 - 1) = 3, and -0.55 gives 1 -
    // 0.5 * (1 - 0.1) = 0.55. A value of 2 is held at the maximum.
    const Case cases[] = {{-1.0f, 0.1f}, {-0.55f, 0.55f}, {-0.1f, 1.0f}, {0.0f, 1.0f},
                          {0.1f, 1.0f},  {0.55f, 3.0f},   {1.0f, 5.0f},  {2.0f, 5.0f}};
    for (const Case& c : cases)
        EXPECT_NEAR(Cheats::stickFactor(c.stick, V2f(0.1f, 5.0f)), c.factor, 1e-5f) << c.stick;
}

// Two Sixaxis pads (their buttons numbered as the engine's) and a player
// with a damage director and the health spawner.
class CheatsTest : public KorrinGames::Test::GameTest {
protected:
    void SetUp() override
    {
        GameTest::SetUp();
        the<PropertyReferenceManager>()->init();
        TiXmlDocument templates;
        // Template and node have different names on purpose: the spawner asks for "healthDebug",
        // while spawned() counts nodes called "healthItem".
        templates.Parse(R"(<root><node templateName="healthDebug" name="healthItem"/></root>)");
        the<TemplateManager>()->parseScene(templates.RootElement()->FirstChildElement(), FixedSymbolize("level"));

        // Installed before the input manager starts, so that the fake is the backend it works
        // with.
        pads = FakeGamepadBackend::install();
        Singleton<RenderContext>::instance()->setHeadless(true);
        Singleton<RenderContext>::instance()->init();
        input = Singleton<InputManager>::instance();
        input->init();
        input->checkGamepads();
        pads->plug("p0", Recorded::pad(616, 17, 4));
        pads->plug("p1", Recorded::pad(616, 17, 4));
        // Pads are looked for once per detection interval, so this many updates are sure to
        // include a detection after both were plugged in.
        for (unsigned i = 0; i < GamePadHandler::DetectionInterval; ++i)
            input->update(1.0 / 60.0);
    }
    void TearDown() override
    {
        // Goes from the user to the used: input manager, gamepad library, then the backend, with
        // the singletons destroyed once nothing works through them.
        input->shutdown();
        Gamepad_shutdown();
        Gamepad_setBackend(nullptr);
        Singleton<InputManager>::destroyInstance();
        Singleton<GamePadEmulator>::destroyInstance();
        Singleton<GamePadHandler>::destroyInstance();
        Singleton<RenderContext>::destroyInstance();
        // The request sits on the shared clock and would otherwise change the speed of later
        // tests.
        the<GameClock>()->setTimeScaleFactor(GameClock::NO_TIME_SCALE_REQUEST);
        GameTest::TearDown();
        the<PropertyReferenceManager>()->clear();
        the<TemplateManager>()->clear();
        the<ConfigurationManager>()->clear(false);
    }

    // Builds the player and the cheats node and starts the level. The configuration entry is
    // written before the cheats node loads, so it is in place when the component looks for it.
    Cheats* level(bool cheatsEnabled)
    {
        if (cheatsEnabled)
            the<ConfigurationManager>()->setValue("cheatsEnabled", true, "game");
        Node* player = load(R"(<node name="thePlayer"><DamageDirector/>
            <SpawnOnEvent name="spawnHealthDebug" templateName="healthDebug"/></node>)");
        EXPECT_NE(player, nullptr);
        // Connected before the level starts, so that no damage event sent from then on is missed.
        if (player)
            the<EventManager>()->getEvent(player, "damage")->connectMethod<CheatsTestDamages, &CheatsTestDamages::on>(&damages);
        Node* n = load(R"(<node name="cheats"><Cheats/></node>)");
        start();
        startLevel();
        return n->getComponent<Cheats>();
    }
    // The button's new state counts from the second input update.
    void button(const char* pad, Joy::Button b, bool down)
    {
        // Button cookies are consecutive from ButtonCookie, so the engine's number of the button
        // can be added directly.
        pads->value(pad, Recorded::ButtonCookie + unsigned(b), down ? 1 : 0);
        input->update(0.0);
        input->update(0.0);
    }

    CheatsTestDamages damages;
    FakeGamepadBackend* pads = nullptr;
    InputManager* input = nullptr;
    // How many nodes the health spawner made.
    static size_t spawned()
    {
        size_t count = 0;
        const auto& nodes = NodeManager::nodes();
        // The node pool may have gaps; usedIds turns the running number k into the id of an
        // occupied slot.
        for (u32 k = 0; k < nodes.count(); ++k)
            count += nodes[nodes.usedIds()[k]].name() == Symbolize("healthItem");
        return count;
    }
};

TEST_F(CheatsTest, CrossWithL3AndR3HeldSpawnsHealthOnThatPadOnlyAndSelectDamages)
{
    Cheats* cheats = level(true);
    ASSERT_TRUE(cheats->enabled());
    button("p0", Joy::L3, true);
    button("p0", Joy::R3, true);
    ASSERT_TRUE(input->isGamepadButtonDown(0, Joy::L3));
    ASSERT_TRUE(input->isGamepadButtonDown(0, Joy::R3));
    // The cheats are tied to buttons through property references on their owner. Checking that the
    // one for Cross exists separates a missing link from a combination that fails.
    ASSERT_NE(the<PropertyReferenceManager>()->find(cheats->owner(), Cheats::pathFor(Joy::Cross)), nullptr);
    // Holding L3 and R3 only arms the combination; it takes a further button to act.
    EXPECT_EQ(spawned(), 0u);
    button("p0", Joy::Cross, true);
    EXPECT_EQ(spawned(), 1u);
    button("p0", Joy::Start, true);
    // Pad 0 still holds L3 and R3 here, so this shows that buttons of different pads are not
    // combined.
    button("p1", Joy::Cross, true);
    EXPECT_EQ(spawned(), 1u) << "Start does nothing, nor another pad's Cross";
    button("p0", Joy::Select, true);
    EXPECT_EQ(damages.calls, 1);
    button("p0", Joy::R3, false);
    // Select is still down from the earlier check and has to be released first, or the next line
    // would not be a new press.
    button("p0", Joy::Select, false);
    button("p0", Joy::Select, true);
    EXPECT_EQ(damages.calls, 1) << "L3 alone";
}

TEST_F(CheatsTest, WithoutTheConfigurationEntryNothingWorks)
{
    Cheats* cheats = level(false);
    EXPECT_FALSE(cheats->enabled());
    button("p0", Joy::L3, true);
    button("p0", Joy::R3, true);
    button("p0", Joy::Cross, true);
    // Set by hand, bypassing the stick, to show that even a changed factor is not passed to the
    // clock while the cheats are disabled.
    cheats->timeScaleFactor = 0.5f;
    cheats->update(UpdateStage::FrameLogic);
    EXPECT_EQ(spawned(), 0u);
    EXPECT_EQ(the<GameClock>()->timeScaleFactor(), GameClock::NO_TIME_SCALE_REQUEST);
}

TEST_F(CheatsTest, ACentredStickWithBothTriggersSetsOneAndStopsTheRequests)
{
    Cheats* cheats = level(true);
    cheats->timeScaleFactor = 0.55f;
    cheats->update(UpdateStage::FrameLogic);
    EXPECT_FLOAT_EQ(the<GameClock>()->timeScaleFactor(), 0.55f) << "kept without the triggers";
    // Clears the request left by the first update, so that the final check shows whether the
    // second update makes one.
    the<GameClock>()->setTimeScaleFactor(GameClock::NO_TIME_SCALE_REQUEST);
    button("p0", Joy::L2, true);
    button("p0", Joy::R2, true);
    cheats->update(UpdateStage::FrameLogic);
    EXPECT_EQ(cheats->timeScaleFactor, 1.0f);
    // A factor of 1 ends up as no request at all, which leaves the clock free for other time
    // scaling.
    EXPECT_EQ(the<GameClock>()->timeScaleFactor(), GameClock::NO_TIME_SCALE_REQUEST);
}

// A level state of a kind that loads no scene.
struct AutoRunQuietLevel : LevelState {
    // The kind is the first part of the state's name, so "pond" is loaded as "Singleplayer.pond".
    AutoRunQuietLevel() : LevelState({}) { setKind(FixedSymbolize("Singleplayer")); }
    void onEnter() override { ++entered; }
    void onExit() override {}
    // Static, so the count runs on across levels and tests; compare it with a value taken earlier,
    // not with a fixed number.
    static inline int entered = 0;
};

class AutoRunTest : public KorrinGames::Test::SessionTest {
protected:
    void SetUp() override
    {
        SessionTest::SetUp();
        DefaultGame().init();
        the<GameClock>()->reset();
        states = the<GameStateManager>();
        // The order of registration gives the level index: meadow 0, pond 1, marsh 2.
        for (const char* name : {"meadow", "pond", "marsh"})
            states->registerLevel(name, new AutoRunQuietLevel());
    }
    void TearDown() override
    {
        the<GameClock>()->reset();
        SessionTest::TearDown();
    }
    // Jumps the clock to an absolute time and then runs the tasks that are due, so seconds pass
    // without real waiting or frames.
    static void at(double t)
    {
        the<GameClock>()->setCurrentTime(t);
        the<TaskManager>()->update();
    }
    void runIn(const char* name) { states->loadLevel(FixedSymbolize(name)); }
    std::string current() const { return states->currentStateName().c_str(); }
    static void roundStarts() { the<EventManager>()->getEvent(Symbolize("roundStarts"))->emit(nullptr); }

    GameStateManager* states = nullptr;
};

TEST_F(AutoRunTest, TheDefaultsReloadTheRunningLevelFiveSecondsAfterEachRound)
{
    runIn("Singleplayer.pond");
    Node* n = node(R"(<node name="auto"><AutoRun/></node>)");
    const AutoRun* run = n->getComponent<AutoRun>();
    ASSERT_EQ(run->kinds().size(), 1u);
    EXPECT_STREQ(run->kinds()[0].c_str(), "Singleplayer");
    // Taken after the level was first entered, so that just the reload is counted.
    const int entered = AutoRunQuietLevel::entered;
    roundStarts();
    // The clock was reset to zero in SetUp and the round starts there, so the default delay of 5 s
    // is bracketed by 4.9 and 5.0.
    at(4.9);
    EXPECT_EQ(AutoRunQuietLevel::entered, entered);
    at(5.0);
    EXPECT_EQ(AutoRunQuietLevel::entered, entered + 1) << "loaded again";
    EXPECT_EQ(current(), "Singleplayer.pond");
}

TEST_F(AutoRunTest, EverythingMovesOnAndWrapsFromTheLastLevelToTheFirst)
{
    runIn("Singleplayer.marsh");
    // Makes sure that marsh is the last of the three, without which the step to the next level
    // would not have to wrap.
    ASSERT_EQ(states->currentLevelIndex(), 2u);
    node(R"(<node name="auto"><AutoRun repeatLevel="false" everything="true" duration="1"/></node>)");
    roundStarts();
    at(1.0);
    // After index 2 there is no level 3, so the choice returns to index 0.
    EXPECT_EQ(current(), "Singleplayer.meadow");
}

} // namespace
