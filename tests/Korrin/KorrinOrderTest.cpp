// The order in which start-up, a frame and shut-down call the managers, and
// how a quit request ends the loop.
#include "KorrinFixture.h"

#include "common/TestSupport.h"
#include "components/box2d/Box2dManager.h"
#include "core/PropertyReference.h"
#include "core/tasks/TaskManager.h"
#include "gameflow/SavegameManager.h"
#include "platform/os/Logger.h"
#include "platform/window/InputEvents.h"

#include <algorithm>

using namespace KRN;
using KRN::Test::KorrinTest;

namespace {

using Steps = std::vector<std::string>;

// The tests compare whole lists with ==, so a step added, dropped or moved in start-up has to be
// changed here in the same place. The strings must match what the step observer is given, letter
// for letter.
const Steps kStartUp = {
    "createSymbolDatabase",
    "PropertyManager::initTypes",
    "Korrin properties",
    "KorrinGame::preInit",
    "Initializer::Initialize",
    "File::init",
    "Logger::start",
    "ConfigurationManager::init",
    "SteamClient::init",
    "PropertyReferenceManager::init",
    "ComponentManager::init",
    "bind window configuration",
    "RenderContext::init",
    "RenderManager::init",
    "System::logStats",
    "ErrorViewer::init",
    "File::initSave",
    "bind runtime configuration",
    "KorrinGame::initStructs",
    "KorrinGame::init",
    "Box2dManager::init",
    "InputManager::init",
    "TaskManager::init",
    "ActionManager::init",
    "SoundManager::init",
    "MusicManager::init",
    "TextureManager::init",
    "AnimationManager::init",
    "FontManager::init",
    "NameDatabase::init",
    "InputManager::checkGamepads",
    "connect quit",
    "UserBrightnessConfig::init",
    "GUIManager::init",
    "GameStateManager::init",
    "PackageManager::loadAll",
    "PackageManager::activateMaster",
    "GameStateManager::loadGameStates",
    "StatisticsManager::init",
    "UniqueObjectManager::init",
    "SavegameManager::init",
    "StatisticsManager::connect",
    "GameStateManager::changeState",
};

// What one fixed tick reports. A frame puts this list in front of the rest once for each whole
// TICK_DURATION it owes, which may be no times at all. Physics runs between the logic and the
// post-physics stage.
const Steps kOneTick = {
    "stage TickFirst", "stage TickEarly", "stage TickControl", "stage TickLogic", "Box2dManager::update",
    "stage TickPostPhysics",
};

// The part that runs once per drawn frame however many ticks came before it. It stops ahead of
// RenderManager::unlock because the debug drawing, when there is any, is reported between this
// list and kFromUnlock.
const Steps kUpToDraw = {
    "InputManager::update",     "stage FrameLogic",   "RenderManager::lock",   "stage FrameSimulate",
    "stage FrameAffect",        "stage FrameInterpolate", "RenderManager::predraw", "stage FrameAnimate",
    "stage FrameAnimateLate",   "ActionManager::update",  "NodeManager::update",    "GameStateManager::update",
    "stage FrameDraw",          "stage FrameDrawLate",
};

const Steps kFromUnlock = {
    "RenderManager::unlock", "ErrorViewer::update", "RenderContext::preDraw", "RenderManager::draw",
    "stage PostDraw",        "SoundManager::update", "MusicManager::update",  "stage PostSound",
    "GUIManager::update",    "SteamClient::update",  "RenderContext::postDraw", "TaskManager::update",
};

// A frozen frame is not a shortened normal one: the lock comes before the input update here,
// ErrorViewer::update comes last, and there are no ticks and no TaskManager::update.
const Steps kFrozen = {
    "RenderManager::lock",    "InputManager::update", "RenderManager::predraw", "stage FrameAnimate",
    "stage FrameDraw",        "RenderManager::unlock", "RenderContext::preDraw", "RenderManager::draw",
    "SoundManager::update",   "RenderContext::postDraw", "ErrorViewer::update",
};

// Shut-down is not start-up reversed, so its order is written out on its own.
// GameStateManager::onQuit must stay first, since the quit tests expect it right after the last
// input update.
const Steps kShutdown = {
    "GameStateManager::onQuit",
    "SavegameManager::shutdown",
    "UniqueObjectManager::shutdown",
    "Logger::stop",
    "GUIManager::shutdown",
    "NameDatabase::shutdown",
    "GameStateManager::shutdown",
    "SoundManager::shutdown",
    "SceneManager::shutdown",
    "SteamClient::shutdown",
    "RenderManager::shutdown",
    "ErrorViewer::shutdown",
    "FontManager::shutdown",
    "TextureAtlasManager::shutdown",
    "TextureManager::shutdown",
    "ShaderManager::shutdown",
    "MaterialManager::shutdown",
    "AnimationManager::shutdown",
    "LanguageManager::shutdown",
    "EventManager::shutdown",
    "ForceGridResourceManager::shutdown",
    "RenderContext::shutdown",
    "InputManager::shutdown",
    "Box2dManager::shutdown",
    "TaskManager::shutdown",
    "ActionManager::shutdown",
    "PropertyManager::shutdown",
    "PropertyReferenceManager::shutdown",
    "ConfigurationManager::shutdown",
    "KorrinGame::shutdown",
    "Initializer::Terminate",
    "ClearFixedSymbols",
    "ComponentManager::shutdown",
};

// Joins the lists in argument order, so an expected frame reads as its parts: two ticks are
// kOneTick given twice.
Steps concat(std::initializer_list<Steps> parts)
{
    Steps all;
    for (const Steps& part : parts)
        all.insert(all.end(), part.begin(), part.end());
    return all;
}

class KorrinOrderTest : public KorrinTest {
protected:
    void SetUp() override
    {
        KorrinTest::SetUp();
        // The observer is set before start() so that the first start-up step is recorded too. It
        // belongs to Korrin and not to one object, and it holds this fixture's address, so it must
        // not be called once the fixture is gone.
        Korrin::setStepObserver([this](const char* step) { steps.push_back(step); });
    }

    // Hands over the steps recorded so far and leaves the list empty, so each comparison covers
    // just what ran since the previous take(). Tests also call it and ignore the result, to drop
    // the start-up steps.
    Steps take()
    {
        Steps taken;
        taken.swap(steps);
        return taken;
    }

    Steps steps;
};

} // namespace

TEST_F(KorrinOrderTest, StartUpRunsItsStepsInOrder)
{
    start();
    EXPECT_EQ(take(), kStartUp);
    // The game's own hooks, in the same order as the KorrinGame entries of kStartUp.
    EXPECT_EQ(game.calls, (Steps{"preInit", "initStructs", "init"}));
    // A few steps leave something to see.
    ASSERT_NE(Box2dManager::world(), nullptr);
    EXPECT_FLOAT_EQ(Box2dManager::physicsScale(), 0.3f);
    EXPECT_EQ(Singleton<TaskManager>::instance()->numSlots(), 65000u);
    EXPECT_TRUE(Singleton<PropertyReferenceManager>::instance()->hasGroup(FixedSymbolize("temp")));
    EXPECT_TRUE(logger.started());
    EXPECT_TRUE(InputEvents::OnCloseWindow.isConnected(korrin));
    EXPECT_TRUE(InputEvents::OnQuit.isConnected(korrin));
}

TEST_F(KorrinOrderTest, FrameRunsTicksThenInputStagesDrawingSoundAndTasks)
{
    start();
    take();
    // One and a half ticks of time run one tick and leave half a tick over. The next frame adds
    // two, which makes 2.5: two ticks run and half a tick is left again.
    frame(Korrin::TICK_DURATION * 1.5);
    EXPECT_EQ(take(), concat({kOneTick, kUpToDraw, kFromUnlock}));
    frame(Korrin::TICK_DURATION * 2.0);
    EXPECT_EQ(take(), concat({kOneTick, kOneTick, kUpToDraw, kFromUnlock}));
}

// A frame not drawn runs every step but the drawing and the buffer swap:
// the draw stages run, the debug drawing does not, even in edit mode, and
// the faces they gave are dropped in the drawing's place.
void leaveOutTheDrawing(Steps& steps)
{
    // Both callers pass a list that holds these names. The result of find is used unchecked, so a
    // list without one of them must not be passed in.
    for (const char* drawing : {"RenderContext::preDraw", "RenderContext::postDraw"})
        steps.erase(std::find(steps.begin(), steps.end(), std::string(drawing)));
    *std::find(steps.begin(), steps.end(), std::string("RenderManager::draw")) = "RenderManager::discardFrame";
}

TEST_F(KorrinOrderTest, AFrameNotDrawnLeavesOutOnlyTheDrawingAndTheSwap)
{
    start();
    // The debug stage is switched on and the user set to the empty symbol, as for edit mode, so
    // that debug steps would show up in a drawn frame. Their absence below then comes from
    // frame(false) alone.
    korrin->setDebugStageActive(true);
    Singleton<SavegameManager>::instance()->setUser(FixedSymbol());
    take();
    now += Korrin::TICK_DURATION * 1.5;
    korrin->frame(false);
    Steps undrawn = concat({kFromUnlock});
    leaveOutTheDrawing(undrawn);
    EXPECT_EQ(take(), concat({kOneTick, kUpToDraw, undrawn}));
    korrin->setFrozen(true);
    // Half a second passes, yet no tick is expected, as time does not turn into ticks while
    // frozen.
    now += 0.5;
    korrin->frame(false);
    Steps frozen = kFrozen;
    leaveOutTheDrawing(frozen);
    EXPECT_EQ(take(), frozen);
    korrin->setFrozen(false);
    korrin->setDebugStageActive(false);
}

// Clocks started afresh owe no tick: however long since the last frame, the
// next one steps from the start.
TEST_F(KorrinOrderTest, ClocksStartedAfreshOweNothing)
{
    start();
    // Nine tenths of a tick is too little to run one, so it stays in the accumulator. Carried
    // over, it would make 0.9 + 1.5 = 2.4 and the last frame would run two ticks where one is
    // expected.
    now += Korrin::TICK_DURATION * 0.9;
    korrin->update();
    EXPECT_GT(korrin->tickAccumulator(), 0.0);
    now += 30.0;
    korrin->startClocks();
    EXPECT_EQ(korrin->tickAccumulator(), 0.0);
    take();
    now += Korrin::TICK_DURATION * 1.5;
    korrin->update();
    EXPECT_EQ(take(), concat({kOneTick, kUpToDraw, kFromUnlock}));
    // Real time counts from startClocks() too: neither the 0.9 tick nor the 30 seconds is in it.
    EXPECT_NEAR(korrin->realTime(), Korrin::TICK_DURATION * 1.5, 1e-9);
}

TEST_F(KorrinOrderTest, DebugStagesRunOnlyInEditMode)
{
    start();
    korrin->setDebugStageActive(true);
    korrin->setDebugStageExtraActive(true);
    take();
    // A millisecond is less than a tick, so the expected lists have no tick in them and differ
    // only in the debug steps. Both flags are on here, but without edit mode they have no effect.
    frame(0.001);
    EXPECT_EQ(take(), concat({kUpToDraw, kFromUnlock}));

    Singleton<SavegameManager>::instance()->setUser(FixedSymbol());
    frame(0.001);
    EXPECT_EQ(take(), concat({kUpToDraw, {"stage DebugDraw", "stage DebugDrawExtra", "Box2dManager::drawDebug"},
                              kFromUnlock}));
    korrin->setDebugStageActive(false);
    korrin->setDebugStageExtraActive(false);
    frame(0.001);
    // The two flags govern only their own stages; the physics debug drawing follows edit mode and
    // stays.
    EXPECT_EQ(take(), concat({kUpToDraw, {"Box2dManager::drawDebug"}, kFromUnlock}));
}

TEST_F(KorrinOrderTest, ALevelLoadDuringInputEndsThatFrameAfterTheInputUpdate)
{
    start();
    take();
    // An input handler loads a level: the game-state manager marks the frame
    // to be skipped when the load begins.
    bool loadNow = true;
    // Stands in for the input handler. Clearing loadNow first makes the mark a single event, so
    // the second frame is not skipped as well.
    Korrin::setStepObserver([&](const char* step) {
        steps.push_back(step);
        if (loadNow && std::string(step) == "InputManager::update") {
            loadNow = false;
            korrin->setSkipFrame(true);
        }
    });
    frame(Korrin::TICK_DURATION * 1.5);
    // The tick had already run before the input update, so it stays in the list; everything after
    // the input update is left out, the lock and the unlock together.
    EXPECT_EQ(take(), concat({kOneTick, {"InputManager::update"}}));
    EXPECT_TRUE(Korrin::running());

    // The next frame runs whole: the mark lasts one frame.
    frame(Korrin::TICK_DURATION);
    EXPECT_EQ(take(), concat({kOneTick, kUpToDraw, kFromUnlock}));
    EXPECT_FALSE(korrin->skipFrame());
    // The shut-down after the test outlives loadNow.
    Korrin::setStepObserver([this](const char* step) { steps.push_back(step); });
}

TEST_F(KorrinOrderTest, FrozenFrameOnlyDrawsTakesInputAndSounds)
{
    start();
    korrin->setFrozen(true);
    take();
    frame(0.5);
    EXPECT_EQ(take(), kFrozen);
}

TEST_F(KorrinOrderTest, ShutDownRunsItsStepsInOrderAndClosesTheLogWhereItShould)
{
    start();
    frame(0.02);
    take();
    // Every step leaves a line in the log.
    Korrin::setStepObserver([this](const char* step) {
        steps.push_back(step);
        KRN_LOG("step %s", step);
    });
    const std::string log = logger.path();
    shutdown();
    EXPECT_EQ(take(), kShutdown);
    EXPECT_EQ(game.calls.back(), "shutdown");

    const std::vector<std::string> lines = KRN::Test::readLines(log);
    // Gives the index of the first line that starts with the prefix, or lines.size() when there is
    // none. The checks below are chained so that a missing line fails one of them.
    auto at = [&](const std::string& prefix) {
        return std::find_if(lines.begin(), lines.end(), [&](const std::string& l) { return l.rfind(prefix, 0) == 0; }) -
               lines.begin();
    };
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(at("--- Log begins on"), 0);
    EXPECT_LT(at("step UniqueObjectManager::shutdown"), at("step Logger::stop"));
    EXPECT_LT(at("step Logger::stop"), at("--- Log ends on"));
    // The closing banner directly follows the line of Logger::stop's own step and comes directly
    // before the next step's line, so a step is reported before it does its work.
    EXPECT_EQ(at("--- Log ends on") + 1, at("step GUIManager::shutdown"));
    EXPECT_EQ(lines.back(), "step ComponentManager::shutdown"); // later lines still reach the file
}

namespace {
enum class QuitBy { SystemExit, WindowClosed };
}

class QuitDuringInput : public KorrinOrderTest, public ::testing::WithParamInterface<QuitBy> {};

TEST_P(QuitDuringInput, EndsTheFrameBeforeFrameLogicAndShutsDownOnce)
{
    int inputUpdates = 0;
    Korrin::setStepObserver([&](const char* step) {
        steps.push_back(step);
        // run() loops by itself, so the test clock has to move from inside the observer.
        // TaskManager::update is the last step of a full frame, which gives each frame a sixtieth
        // of a second.
        if (std::string(step) == "TaskManager::update")
            now += 1.0 / 60.0;
        // The counter goes up only on input updates, because the left side of the || ends the test
        // for other steps. The first two return here and the third asks to quit.
        if (std::string(step) != "InputManager::update" || ++inputUpdates < 3)
            return;
        if (GetParam() == QuitBy::SystemExit)
            System::exit(); // what SIGINT and SIGTERM do
        else
            InputEvents::OnCloseWindow.emit();
    });
    Korrin* app = korrin;
    korrin = nullptr; // run() shuts down and destroys it
    EXPECT_EQ(app->run(&game, 0, nullptr), 0);

    const Steps all = take();
    // base() of a reverse iterator points one past the element found, so this is the first step
    // after the last input update.
    const auto lastInput = std::find(all.rbegin(), all.rend(), std::string("InputManager::update")).base();
    ASSERT_NE(lastInput, all.end());
    EXPECT_EQ(*lastInput, "GameStateManager::onQuit");
    // Frames one and two reached FrameLogic; the third ended at its input update.
    EXPECT_EQ(std::count(all.begin(), all.end(), "stage FrameLogic"), 2);
    EXPECT_EQ(std::count(all.begin(), all.end(), "GameStateManager::onQuit"), 1);
    EXPECT_EQ(Steps(lastInput, all.end()), kShutdown);
    EXPECT_EQ(game.calls.back(), "shutdown");
    EXPECT_FALSE(Korrin::running());
}

INSTANTIATE_TEST_SUITE_P(Requests, QuitDuringInput, ::testing::Values(QuitBy::SystemExit, QuitBy::WindowClosed),
                         [](const ::testing::TestParamInfo<QuitBy>& info) {
                             return std::string(info.param == QuitBy::SystemExit ? "SystemExit" : "WindowClosed");
                         });
